// Stage 25's machines and furnishings: SPINNER's and SHAFT's motion frame
// (frame + speed, past 100 less 100, and 0 when still past), the fan's spin
// from its random start, STORE's solid body (the template turned and scaled,
// counted only within 67.8 of a player whatever its size, and none at all
// without a free land node), and the variants of MECHA and the colours of
// PAINTING and STORE picked by trunc(|scale z|) with an unsigned remainder,
// by pixels.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "platform/crt.h"
#include "src/boss/common/boss_land_object.h"
#include "src/land/land.h"
#include "src/stagecommon/fire_kinds.h"
#include "src/stagecommon/object_list.h"
#include "src/stg25/o_bat.h"
#include "src/stg25/o_decorations.h"
#include "src/stg25/o_machines.h"
#include "src/stg25/o_sandglass.h"
#include "src/stg25/o_shrine.h"
#include "src/stg25/o_timed_door.h"
#include "src/stg25/o_wall_map.h"
#include "src/stg25/o_warp_pad.h"
#include "src/stg25/stg25.h"
#include "src/stg25/stg25_objects_data.h"
#include "tests/support/colour_chunk_square.h"
#include "tests/support/scenery_scene.h"
#include "tests/support/stage_draw_scene.h"

namespace {

using namespace stg25;

class MachinesTest : public scenerytest::SceneryScene {
protected:
    void SetUp() override {
        SceneryScene::SetUp();
        if (HasFatalFailure()) return;
        for (auto& o : Stg25ObjDataOverride) o = nullptr;
    }
    void TearDown() override {
        for (auto& o : Stg25ObjDataOverride) o = nullptr;
        SceneryScene::TearDown();
    }
    // A placement loaded by its row's load function (the loader's work done).
    Task* Load(TaskCallback load, VxVector at = {0.0f, 0.0f, 0.0f}, VxAngle3 ang = {0, 0, 0},
               VxVector parameters = {0.0f, 0.0f, 0.0f}) {
        Task* t = Place(load, at, ang);
        if (t == nullptr) return nullptr;
        t->objectWork->scale = parameters;
        t->exec(t);
        return t;
    }
};

TEST_F(MachinesTest, TheMotionFrameAdvancesBySpeedAndStartsAgainWhenTooFast) {
    struct Case {
        TaskCallback load;
        float speedMinusOne, from, to;
    } const cases[] = {
        {&LoadObjectSpinner, 150.0f, 0.0f, 51.0f},  // 0 + 151 - 100
        {&LoadObjectSpinner, 150.0f, 60.0f, 0.0f},  // 211 - 100 is still 111
        {&LoadObjectSpinner, 0.0f, 98.0f, 99.0f},  {&LoadObjectSpinner, 0.0f, 99.0f, 0.0f},
        {&LoadObjectShaft, 1.5f, 99.0f, 1.5f},     {&LoadObjectShaft, 98.0f, 2.0f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        Task* t = Load(c.load, {0, 0, 0}, {0, 0, 0}, {0.0f, c.speedMinusOne, 7.0f});
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->objectWork->scale.z, 0.0f) << "the loader starts at frame 0";
        t->objectWork->scale.z = c.from;
        t->exec(t);
        EXPECT_FLOAT_EQ(t->objectWork->scale.z, c.to);
        FreeTask(t);
    }
}

TEST_F(MachinesTest, TheFanSpinsByAngleZFromARandomStartAndStandsWithoutIt) {
    for (int16_t spin : {int16_t(0), int16_t(0x300), int16_t(-0x80)}) {
        SCOPED_TRACE(spin);
        crt::srand(77);
        const int32_t start = int32_t(std::trunc(double(crt::rand()) / 32768.0 * 65535.0));
        crt::srand(77);
        Task* t = Load(&LoadObjectFan, {0, 0, 0}, {0, 0, spin});
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(FanSpinAngle(t) & 0xFFFF, start & 0xFFFF);
        for (int f = 1; f <= 5; ++f) {
            t->exec(t);
            EXPECT_EQ(FanSpinAngle(t) & 0xFFFF, (start + f * spin) & 0xFFFF);
        }
        FreeTask(t);
    }
}

// The selector of every kind: trunc(|v|) mod n, read unsigned so that NaN,
// infinities and huge values (INT32_MIN from the float-to-int helper:
// 2^31 mod 3 = 2, mod 2 = 0) pick a row too.
TEST(ChamberSelectorTest, TruncatesTheMagnitudeWithAnUnsignedRemainder) {
    struct Case {
        float v;
        int32_t count, expected;
    } const cases[] = {
        {3.7f, 2, 1},
        {5.0f, 3, 2},
        {-5.9f, 3, 2},
        {0.99f, 3, 0},
        {2.0f, 2, 0},
        {-1.0f, 2, 1},
        {std::numeric_limits<float>::quiet_NaN(), 3, 2},
        {1e20f, 3, 2},
        {std::numeric_limits<float>::infinity(), 2, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(ChamberSelector(c.v, c.count), c.expected) << c.v;
}

class StoreTest : public MachinesTest {
protected:
    void SetUp() override {
        MachinesTest::SetUp();
        if (HasFatalFailure()) return;
        Stg25ObjDataOverride[int(Stg25ObjData::StoreSolid)] = &solid_.node;
    }
    void PlayerAt(float x) { player_->objectWork->pos = {x, 0.0f, 0.0f}; }
    scenerytest::SolidSquare solid_{8.0f, 20.0f, 12.0f};
};

TEST_F(StoreTest, TheBodyIsTheTemplateTurnedAndScaledAndCountsOnlyNearAPlayer) {
    for (float sizeMinusOne : {0.0f, 3.0f}) {
        SCOPED_TRACE(sizeMinusOne);
        PlayerAt(300.0f);
        Task* t = Load(&LoadObjectStore, {0, 0, 0}, {0x1000, 0x2000, 0x3000}, {sizeMinusOne, 0.0f, 1.0f});
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->destructor, &FreeTaskLandObject);
        LandObjectNode* n = TaskLandObject(t);
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(AttributeOf(t), kStoreSolidAttributes);
        EXPECT_EQ(n->node.model.get(), solid_.node.model.get());
        EXPECT_EQ(n->node.ang[0], 0x1000);
        EXPECT_EQ(n->node.ang[1], 0x2000);
        EXPECT_EQ(n->node.ang[2], 0x3000);
        for (float s : n->node.scl) EXPECT_FLOAT_EQ(s, sizeMinusOne + 1.0f);
        EXPECT_EQ(n->node.flags & 0x7u, 0u);
        // The radius is 67.8 whatever the size.
        struct Step {
            float x;
            bool solid;
        } const steps[] = {{300.0f, false}, {67.5f, true}, {68.1f, false}, {-67.0f, true}, {100.0f, false}};
        for (const Step& s : steps) {
            PlayerAt(s.x);
            t->exec(t);
            EXPECT_EQ((t->objectWork->flags & kStoreSolidFlag) != 0, s.solid) << s.x;
        }
        FreeTask(t);
        SweepDeferredFree(1);
        EXPECT_EQ(EntryOf(t), nullptr);
    }
}

TEST_F(StoreTest, WithoutAFreeLandNodeItStandsWithoutItsBody) {
    std::vector<LandObjectNode*> taken;
    while (LandObjectNode* n = AllocLandObject()) taken.push_back(n);
    ASSERT_FALSE(taken.empty());
    PlayerAt(10.0f);
    Task* t = Load(&LoadObjectStore);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->userWork, nullptr);
    EXPECT_EQ(EntryOf(t), nullptr);
    for (int f = 0; f < 3; ++f) t->exec(t);
    EXPECT_EQ(t->objectWork->flags & kStoreSolidFlag, 0);
    EXPECT_EQ(t->exec, &ObjectStoreExec);
    for (LandObjectNode* n : taken) FreeLandObject(n);
    // Nor without a template.
    Stg25ObjDataOverride[int(Stg25ObjData::StoreSolid)] = nullptr;
    Task* bare = Load(&LoadObjectStore, {30, 0, 0});
    ASSERT_NE(bare, nullptr);
    bare->exec(bare);
    EXPECT_EQ(EntryOf(bare), nullptr);
    EXPECT_EQ(bare->objectWork->flags & kStoreSolidFlag, 0);
}

// The chamber and fire rows of stages 25 and 59 take stage 25's own loaders.
TEST(ChamberRowsTest, BothStagesBindTheChamberLoaders) {
    struct Row {
        int index;
        TaskCallback load;
    } const rows[] = {
        {57, &ObjectSandglass},    {58, &ObjectTimedDoor},    {66, &LoadObjectShrine},   {68, &LoadObjectStore},
        {69, &LoadObjectPainting}, {70, &LoadObjectShade},    {71, &LoadObjectBatFlock}, {73, &LoadObjectWarp},
        {74, &LoadObjectWarp2},    {75, &LoadObjectFan},      {76, &LoadObjectMecha},    {77, &LoadObjectShaft},
        {78, &LoadObjectSpinner},  {79, &LoadObjectLionHead}, {80, &LoadObjectBiribiri}, {81, &ObjectDoorLight},
        {84, &LoadObjectWallMap},  {90, &LoadObjectScorpion}, {91, &LoadObjectInsect},
    };
    for (bool stage59 : {false, true}) {
        SCOPED_TRACE(stage59);
        std::array<ObjectListRow, kStage25ObjectRows> list{};
        BuildStage25ObjectRows(list.data(), stage59);
        for (const Row& r : rows) EXPECT_EQ(list[size_t(r.index)].load, r.load) << r.index;
        const TaskCallback fire[] = {&LoadObjectFirePotStage25, &LoadObjectMouthStage25, &LoadObjectTorchStage25,
                                     &LoadObjectTorch2Stage25, &LoadObjectTaimatsuStage25};
        const int fireRows[] = {62, 63, 64, 65, 72};
        for (int i = 0; i < 5; ++i) EXPECT_EQ(list[size_t(fireRows[i])].load, fire[i]) << fireRows[i];
    }
}

// ---- The variants by pixels

constexpr uint32_t kRed = 0xE02020u, kGreen = 0x20E020u, kBlue = 0x2020E0u;

class MachinesDrawTest : public stagetest::StageDrawScene<Stg25ObjDataOverride> {
protected:
    Task* Loaded(TaskCallback load, float scaleZ, VxAngle3 ang = {0, 0, 0}) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, load, "kind");
        slot_ = SetObjectSlot{};
        slot_.flags = kSetSlotLoaded | kSetSlotActive | kSetSlotKeepLoaded;
        slot_.task = t;
        t->setEntry = &slot_;
        t->objectWork->ang = ang;
        t->objectWork->scale = {0.0f, 0.0f, scaleZ};
        t->exec(t);
        return t;
    }
    // Which of the colours the pixel shows (-1: none).
    static int Which(uint32_t c, const std::vector<uint32_t>& colours) {
        for (size_t i = 0; i < colours.size(); ++i)
            if (modeltest::Near(c, colours[i], 24)) return int(i);
        return -1;
    }
    SetObjectSlot slot_{};
};

TEST_F(MachinesDrawTest, MechaShowsVariantTruncOfScaleZModTwo) {
    modeltest::ColourChunkSquare v0{0.4f, kRed}, v1{0.4f, kGreen};
    std::array<Stg25ModelRow, 2> rows{};
    rows[0].node = &v0.node;
    rows[1].node = &v1.node;
    Stg25ObjDataOverride[int(Stg25ObjData::MechaModels)] = rows.data();
    struct Case {
        float z;
        int variant;
    } const cases[] = {{3.7f, 1}, {-3.7f, 1}, {2.2f, 0}, {std::numeric_limits<float>::quiet_NaN(), 0}};
    for (const Case& c : cases) {
        Task* t = Loaded(&LoadObjectMecha, c.z);
        EXPECT_EQ(Which(At(Draw(t->display, t), 0.0f, 0.0f), {kRed, kGreen}), c.variant) << c.z;
        FreeTask(t);
    }
}

TEST_F(MachinesDrawTest, PaintingAndStoreShowColourTruncOfScaleZModThree) {
    stagetest::ColourQuadNode c0{-0.4f, 0.4f, -0.4f, 0.4f, 0xE0, 0x20, 0x20};
    stagetest::ColourQuadNode c1{-0.4f, 0.4f, -0.4f, 0.4f, 0x20, 0xE0, 0x20};
    stagetest::ColourQuadNode c2{-0.4f, 0.4f, -0.4f, 0.4f, 0x20, 0x20, 0xE0};
    std::array<Stg25ModelRow, 3> rows{};
    rows[0].node = &c0.node;
    rows[1].node = &c1.node;
    rows[2].node = &c2.node;
    Stg25ObjDataOverride[int(Stg25ObjData::PaintingModels)] = rows.data();
    Stg25ObjDataOverride[int(Stg25ObjData::StoreModels)] = rows.data();
    struct Case {
        float z;
        int colour;
    } const cases[] = {{5.0f, 2}, {-4.2f, 1}, {3.0f, 0}, {std::numeric_limits<float>::infinity(), 2}};
    for (TaskCallback load : {&LoadObjectPainting, &LoadObjectStore})
        for (const Case& c : cases) {
            Task* t = Loaded(load, c.z);
            EXPECT_EQ(Which(At(Draw(t->display, t), 0.0f, 0.0f), {kRed, kGreen, kBlue}), c.colour) << c.z;
            FreeTask(t);
        }
}

// A tilted STORE is drawn upright (turned about Y only): a quarter turn
// about X would show the quad edge on.
TEST_F(MachinesDrawTest, AStoreIsDrawnUprightWhateverItsTilt) {
    stagetest::ColourQuadNode c0{-0.4f, 0.4f, -0.4f, 0.4f, 0xE0, 0x20, 0x20};
    std::array<Stg25ModelRow, 3> rows{};
    for (Stg25ModelRow& r : rows) r.node = &c0.node;
    Stg25ObjDataOverride[int(Stg25ObjData::StoreModels)] = rows.data();
    Stg25ObjDataOverride[int(Stg25ObjData::PaintingModels)] = rows.data();
    Task* store = Loaded(&LoadObjectStore, 0.0f, {0x4000, 0, 0});
    EXPECT_TRUE(modeltest::Near(At(Draw(store->display, store), 0.0f, 0.0f), kRed, 24));
    // The painting does take angle X: edge on, nothing shows.
    Task* painting = Loaded(&LoadObjectPainting, 0.0f, {0x4000, 0, 0});
    EXPECT_EQ(At(Draw(painting->display, painting), 0.0f, 0.0f), 0u);
}

}  // namespace
