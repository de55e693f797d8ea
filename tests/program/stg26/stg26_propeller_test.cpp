// Stage 26's propellers: the variant picked by trunc(|scale x|) mod 3 with an
// unsigned remainder (by pixels), the collision only while scale y is
// exactly 0, the shape's centre height and sizes grown by scale z + 1
// (PROPELLER2's record radius 3 x k), the model drawn at k times its size,
// and the rows 77 and 88 of the stage's list.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "src/land/c_colli.h"
#include "src/object/set.h"
#include "src/stagecommon/chamber_machines.h"
#include "src/stagecommon/object_list.h"
#include "src/stg26/propeller.h"
#include "src/stg26/stg26.h"
#include "src/stg26/stg26_data.h"
#include "tests/support/colour_chunk_square.h"
#include "tests/support/scenery_scene.h"
#include "tests/support/stage_draw_scene.h"

namespace stg26_propeller_test {

using namespace stg26;

class Stg26PropellerTest : public scenerytest::SceneryScene {
protected:
    void SetUp() override {
        SceneryScene::SetUp();
        if (HasFatalFailure()) return;
        for (auto& o : Stg26DataOverride) o = nullptr;
    }
    void TearDown() override {
        for (auto& o : Stg26DataOverride) o = nullptr;
        SceneryScene::TearDown();
    }
    Task* Load(TaskCallback load, VxVector parameters, VxAngle3 ang = {0, 0, 0}) {
        Task* t = Place(load, {0.0f, 0.0f, 0.0f}, ang);
        if (t == nullptr) return nullptr;
        t->objectWork->scale = parameters;
        t->exec(t);
        return t;
    }
    // Whether the last pass met the task with player 0 standing inside it.
    static bool Touched(const Task* t) { return t->objectWork->collision != nullptr && CollisionWasHit(t) != 0; }
};

TEST_F(Stg26PropellerTest, OnlyAScaleYOfExactlyZeroMakesItSolid) {
    for (TaskCallback load : {&LoadObjectPropeller, &LoadObjectPropeller2})
        for (float y : {0.0f, 0.5f, -0.0001f, 1.0f}) {
            SCOPED_TRACE(y);
            Task* t = Load(load, {0.0f, y, 0.0f});
            ASSERT_NE(t, nullptr);
            EXPECT_EQ(t->exec, &ObjectPropellerExec);
            EXPECT_EQ(t->objectWork->collision != nullptr, y == 0.0f);
            // Player 0 stands at the origin, inside both shapes.
            Step();
            EXPECT_EQ(Touched(t), y == 0.0f);
            FreeTask(t);
            SweepDeferredFree(1);
        }
}

// PROPELLER's capsule (centre (0, 25, 0), a 0.75, b 25) and PROPELLER2's
// sphere (2.5) grown by k = scale z + 1; PROPELLER2's record radius is 3 k,
// PROPELLER's the computed one, 1.01 x (centre distance + extent).
TEST_F(Stg26PropellerTest, TheShapeGrowsWithScaleZ) {
    struct Case {
        float z;
        float centreY, a, b;
    } const propeller[] = {{0.0f, 25.0f, 0.75f, 25.0f}, {1.0f, 50.0f, 1.5f, 50.0f}, {2.0f, 75.0f, 2.25f, 75.0f}};
    for (const Case& c : propeller) {
        SCOPED_TRACE(c.z);
        Task* t = Load(&LoadObjectPropeller, {0.0f, 0.0f, c.z});
        ASSERT_NE(t, nullptr);
        const CollisionRecord* r = t->objectWork->collision;
        ASSERT_NE(r, nullptr);
        ASSERT_EQ(r->shapeCount, 1);
        const CollisionShape& s = r->shapes[0];
        EXPECT_EQ(s.form, kShapeCapsule);
        EXPECT_EQ(s.classMask, 0x77);
        EXPECT_EQ(s.strength, 0x0C);
        EXPECT_EQ(s.flags, 0x2000u);
        EXPECT_EQ(r->collisionClass, 4);
        EXPECT_FLOAT_EQ(s.centre.x, 0.0f);
        EXPECT_FLOAT_EQ(s.centre.y, c.centreY);
        EXPECT_FLOAT_EQ(s.centre.z, 0.0f);
        EXPECT_FLOAT_EQ(s.a, c.a);
        EXPECT_FLOAT_EQ(s.b, c.b);
        EXPECT_GT(r->radius, c.centreY);
        FreeTask(t);
    }
    struct Case2 {
        float z;
        float a, radius;
    } const propeller2[] = {{0.0f, 2.5f, 3.0f}, {1.0f, 5.0f, 6.0f}, {-0.5f, 1.25f, 1.5f}};
    for (const Case2& c : propeller2) {
        SCOPED_TRACE(c.z);
        Task* t = Load(&LoadObjectPropeller2, {0.0f, 0.0f, c.z});
        ASSERT_NE(t, nullptr);
        const CollisionRecord* r = t->objectWork->collision;
        ASSERT_NE(r, nullptr);
        const CollisionShape& s = r->shapes[0];
        EXPECT_EQ(s.form, kShapeSphere);
        EXPECT_FLOAT_EQ(s.a, c.a);
        EXPECT_FLOAT_EQ(s.centre.y, 0.0f);
        EXPECT_FLOAT_EQ(r->radius, c.radius);
        FreeTask(t);
    }
}

// The variant: trunc(|x|) mod 3, read unsigned (NaN and huge values come
// from the float-to-int helper as INT32_MIN: 2^31 mod 3 = 2).
TEST(Stg26PropellerVariantTest, TruncatesTheMagnitudeWithAnUnsignedRemainder) {
    struct Case {
        float x;
        int32_t variant;
    } const cases[] = {{4.7f, 1},
                       {-2.2f, 2},
                       {3.0f, 0},
                       {0.99f, 0},
                       {std::numeric_limits<float>::quiet_NaN(), 2},
                       {-1e30f, 2},
                       {std::numeric_limits<float>::infinity(), 2}};
    for (const Case& c : cases) EXPECT_EQ(PropellerVariant(c.x), c.variant) << c.x;
}

TEST(Stg26PropellerRowsTest, TheStageListBindsBothKinds) {
    std::array<ObjectListRow, kStage26ObjectRows> rows{};
    BuildStage26ObjectRows(rows.data());
    EXPECT_EQ(rows[size_t(kPropellerRow)].load, &LoadObjectPropeller);
    EXPECT_EQ(rows[size_t(kPropeller2Row)].load, &LoadObjectPropeller2);
    for (int r : {kPropellerRow, kPropeller2Row}) {
        EXPECT_EQ(rows[size_t(r)].workFlags, 0x02) << r;
        EXPECT_EQ(rows[size_t(r)].flags, 0) << r;
    }
}

// ---- By pixels

constexpr uint32_t kRed = 0xE02020u, kGreen = 0x20E020u, kBlue = 0x2020E0u;

class Stg26PropellerDrawTest : public stagetest::StageDrawScene<Stg26DataOverride> {
protected:
    Task* Loaded(TaskCallback load, VxVector parameters, VxAngle3 ang = {0, 0, 0}) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, load, "propeller");
        slot_ = SetObjectSlot{};
        slot_.flags = kSetSlotLoaded | kSetSlotActive | kSetSlotKeepLoaded;
        slot_.task = t;
        t->setEntry = &slot_;
        t->objectWork->ang = ang;
        t->objectWork->scale = parameters;
        t->exec(t);
        return t;
    }
    static int Which(uint32_t c, const std::vector<uint32_t>& colours) {
        for (size_t i = 0; i < colours.size(); ++i)
            if (modeltest::Near(c, colours[i], 24)) return int(i);
        return -1;
    }
    SetObjectSlot slot_{};
};

TEST_F(Stg26PropellerDrawTest, EachKindShowsItsVariantAtKTimesItsSize) {
    modeltest::ColourChunkSquare v0{0.3f, kRed}, v1{0.3f, kGreen}, v2{0.3f, kBlue};
    std::array<ChamberModelRow, 3> rows{};
    rows[0].node = &v0.node;
    rows[1].node = &v1.node;
    rows[2].node = &v2.node;
    for (bool second : {false, true}) {
        SCOPED_TRACE(second);
        for (auto& o : Stg26DataOverride) o = nullptr;
        Stg26DataOverride[int(second ? Stg26Data::Propeller2Models : Stg26Data::PropellerModels)] = rows.data();
        const TaskCallback load = second ? &LoadObjectPropeller2 : &LoadObjectPropeller;
        struct Case {
            float x;
            int variant;
        } const cases[] = {{4.7f, 1}, {-2.2f, 2}, {3.0f, 0}, {std::numeric_limits<float>::quiet_NaN(), 2}};
        for (const Case& c : cases) {
            Task* t = Loaded(load, {c.x, 1.0f, 0.0f});
            EXPECT_EQ(Which(At(Draw(t->display, t), 0.0f, 0.0f), {kRed, kGreen, kBlue}), c.variant) << c.x;
            FreeTask(t);
        }
        // Scale z 0: the model as built (0.3 either side); scale z 1 doubles it.
        for (float z : {0.0f, 1.0f}) {
            Task* t = Loaded(load, {0.0f, 1.0f, z});
            const std::vector<uint8_t> frame = Draw(t->display, t);
            EXPECT_TRUE(modeltest::Near(At(frame, 0.2f, 0.2f), kRed, 24)) << z;
            EXPECT_EQ(modeltest::Near(At(frame, 0.45f, 0.45f), kRed, 24), z == 1.0f) << z;
            EXPECT_EQ(At(frame, 0.7f, 0.7f), 0u) << z;
            FreeTask(t);
        }
    }
}

// The turns: Z, then X, then Y, each skipped when 0. A quarter turn about
// Y shows the square edge on; a quarter turn about Z leaves it facing.
TEST_F(Stg26PropellerDrawTest, TheAnglesTurnTheModel) {
    modeltest::ColourChunkSquare v0{0.3f, kRed};
    std::array<ChamberModelRow, 3> rows{};
    for (ChamberModelRow& r : rows) r.node = &v0.node;
    Stg26DataOverride[int(Stg26Data::PropellerModels)] = rows.data();
    Task* facing = Loaded(&LoadObjectPropeller, {0.0f, 1.0f, 0.0f}, {0, 0, 0x4000});
    EXPECT_TRUE(modeltest::Near(At(Draw(facing->display, facing), 0.0f, 0.0f), kRed, 24));
    FreeTask(facing);
    Task* edge = Loaded(&LoadObjectPropeller, {0.0f, 1.0f, 0.0f}, {0, 0x4000, 0});
    EXPECT_EQ(At(Draw(edge->display, edge), 0.1f, 0.1f), 0u);
    FreeTask(edge);
}

}  // namespace stg26_propeller_test
