// Stage 26's small kinds: ARROW's glow pulsing once a second (by pixels) and
// its variant by trunc(|scale z|) mod 3; VASE as the lion head's carried
// kind with its own shapes and value; NOREN drawn and passed through;
// WARPCOLI started by a touch of either player, moving player 0 to its
// destination facing 0x4000 minus its exit angle at frame 75 and giving
// control back at 116; NOCOLSKULL the common object without collision; and
// the rows of the stage's list.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "src/kernel/fade.h"
#include "src/kernel/hud_state.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/object/comobj.h"
#include "src/object/o_carry.h"
#include "src/object/set.h"
#include "src/object/stage_lights.h"
#include "src/stagecommon/chamber_machines.h"
#include "src/stagecommon/lion_head.h"
#include "src/stagecommon/object_list.h"
#include "src/stagecommon/stage_helpers.h"
#include "src/stagecommon/warp_sequence.h"
#include "src/stg26/small_kinds.h"
#include "src/stg26/stg26.h"
#include "src/stg26/stg26_data.h"
#include "tests/support/colour_chunk_square.h"
#include "tests/support/scenery_scene.h"
#include "tests/support/stage_draw_scene.h"

namespace stg26_small_kinds_test {

using namespace stg26;

// ---- ARROW

// The brightness: n x 0.25 x 255 over the first five frames of a second,
// then (59 - n) / 54 x 255, truncated.
TEST(Stg26ArrowTest, TheGlowRisesOverFiveFramesAndFallsToZeroAt59) {
    struct Case {
        uint32_t frame;
        int32_t level;
    } const cases[] = {{0, 0},  {1, 63}, {2, 127}, {3, 191},  {4, 255},  {5, 255}, {32, 127},
                       {58, 4}, {59, 0}, {60, 0},  {64, 255}, {92, 127}, {119, 0}, {0xFFFFFFFFu, 207}};
    for (const Case& c : cases) EXPECT_EQ(ArrowGlowLevel(c.frame), c.level) << c.frame;
}

TEST(Stg26ArrowTest, TheVariantTruncatesTheMagnitudeWithAnUnsignedRemainder) {
    struct Case {
        float z;
        int32_t variant;
    } const cases[] = {{-4.0f, 1}, {2.9f, 2}, {3.0f, 0}, {std::numeric_limits<float>::quiet_NaN(), 2}, {1e20f, 2}};
    for (const Case& c : cases) EXPECT_EQ(ArrowVariant(c.z), c.variant) << c.z;
}

constexpr uint32_t kRed = 0xE02020u, kGreen = 0x20E020u, kBlue = 0x2020E0u;

class Stg26SmallKindsDrawTest : public stagetest::StageDrawScene<Stg26DataOverride> {
protected:
    void SetUp() override {
        StageDrawScene::SetUp();
        savedFrame_ = StageFrameCounter;
    }
    void TearDown() override {
        StageFrameCounter = savedFrame_;
        StageDrawScene::TearDown();
    }
    Task* Loaded(TaskCallback load, VxVector parameters, VxAngle3 ang = {0, 0, 0}, uint32_t works = kTaskWorkObject) {
        Task* t = CreateTaskWithWorks(works, 2, load, "kind");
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
    uint32_t savedFrame_ = 0;
};

// The glow (a white triangle of the glow model, drawn at 10 times its size
// over black) shows the brightness in each channel; the base (a mesh quad to
// its right) stays lit whatever the frame.
TEST_F(Stg26SmallKindsDrawTest, TheArrowGlowPulsesOnceASecond) {
    modeltest::ColourChunkSquare glow{0.03f, 0xFFFFFFu};
    stagetest::ColourQuadNode base{0.05f, 0.09f, -0.02f, 0.02f, 0xE0, 0x20, 0x20};
    std::array<ChamberModelRow, 3> glows{}, bases{};
    for (ChamberModelRow& r : glows) r.node = &glow.node;
    for (ChamberModelRow& r : bases) r.node = &base.node;
    Stg26DataOverride[int(Stg26Data::ArrowGlows)] = glows.data();
    Stg26DataOverride[int(Stg26Data::ArrowBases)] = bases.data();
    Task* t = Loaded(&LoadObjectArrow, {0.0f, 0.0f, 0.0f});
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->exec, CheckRangeOutExec);
    EXPECT_EQ(t->objectWork->collision, nullptr);
    struct Case {
        uint32_t frame;
        int grey;
    } const cases[] = {{0, 0}, {4, 255}, {5, 255}, {32, 127}, {59, 0}, {60 * 7 + 32, 127}};
    for (const Case& c : cases) {
        StageFrameCounter = c.frame;
        const std::vector<uint8_t> frame = Draw(t->display, t);
        const uint32_t at = At(frame, 0.0f, 0.1f);
        EXPECT_TRUE(stagetest::NearGrey(at, c.grey, 8)) << c.frame << " " << std::hex << at;
        EXPECT_TRUE(modeltest::Near(At(frame, 0.7f, 0.0f), kRed, 24)) << c.frame;
    }
    FreeTask(t);
}

TEST_F(Stg26SmallKindsDrawTest, TheArrowBaseShowsItsVariant) {
    stagetest::ColourQuadNode b0{-0.04f, 0.04f, -0.04f, 0.04f, 0xE0, 0x20, 0x20};
    stagetest::ColourQuadNode b1{-0.04f, 0.04f, -0.04f, 0.04f, 0x20, 0xE0, 0x20};
    stagetest::ColourQuadNode b2{-0.04f, 0.04f, -0.04f, 0.04f, 0x20, 0x20, 0xE0};
    std::array<ChamberModelRow, 3> bases{};
    bases[0].node = &b0.node;
    bases[1].node = &b1.node;
    bases[2].node = &b2.node;
    Stg26DataOverride[int(Stg26Data::ArrowBases)] = bases.data();
    StageFrameCounter = 0;  // the glow dark
    struct Case {
        float z;
        int variant;
    } const cases[] = {{-4.0f, 1}, {5.5f, 2}, {3.0f, 0}};
    for (const Case& c : cases) {
        Task* t = Loaded(&LoadObjectArrow, {0.0f, 0.0f, c.z});
        EXPECT_EQ(Which(At(Draw(t->display, t), 0.2f, 0.2f), {kRed, kGreen, kBlue}), c.variant) << c.z;
        FreeTask(t);
    }
}

// ---- VASE, NOREN, NOCOLSKULL by pixels

TEST_F(Stg26SmallKindsDrawTest, TheVaseAndTheCurtainDrawTheirModels) {
    modeltest::ColourChunkSquare vase{0.3f, kGreen};
    stagetest::ColourQuadNode noren{-0.3f, 0.3f, -0.3f, 0.3f, 0x20, 0x20, 0xE0};
    Stg26DataOverride[int(Stg26Data::VaseModel)] = &vase.node;
    Stg26DataOverride[int(Stg26Data::NorenModel)] = &noren.node;
    Task* v = Loaded(&LoadObjectVase, {0.0f, 0.0f, 0.0f}, {0, 0, 0}, kTaskWorkVelocity | kTaskWorkObject);
    ASSERT_NE(v, nullptr);
    EXPECT_TRUE(modeltest::Near(At(Draw(v->display, v), 0.0f, 0.0f), kGreen, 24));
    FreeTask(v);
    Task* n = Loaded(&LoadObjectNoren, {0.0f, 0.0f, 0.0f});
    ASSERT_NE(n, nullptr);
    EXPECT_TRUE(modeltest::Near(At(Draw(n->display, n), 0.0f, 0.0f), kBlue, 24));
    // Turned a quarter about Y it is seen edge on.
    n->objectWork->ang.y = 0x4000;
    EXPECT_EQ(At(Draw(n->display, n), 0.1f, 0.1f), 0u);
    FreeTask(n);
}

// ---- VASE, NOREN, WARPCOLI, NOCOLSKULL in play

class Stg26SmallKindsTest : public scenerytest::SceneryScene {
protected:
    void SetUp() override {
        SceneryScene::SetUp();
        if (HasFatalFailure()) return;
        for (auto& o : Stg26DataOverride) o = nullptr;
        savedLights_ = StageLightIndexes;
        Idle();
    }
    void TearDown() override {
        StageLightIndexes = savedLights_;
        Idle();
        for (auto& o : Stg26DataOverride) o = nullptr;
        SceneryScene::TearDown();
    }
    static void Idle() {
        HudVisible = 1;
        PauseLocked = 0;
        FadeColour = 0;
    }
    Task* Load(TaskCallback load, VxVector at, VxAngle3 ang, VxVector parameters = {0, 0, 0},
               uint32_t works = kTaskWorkObject) {
        Task* t = Place(load, at, ang, works);
        if (t == nullptr) return nullptr;
        t->objectWork->scale = parameters;
        t->exec(t);
        return t;
    }
    // Steps until the warp's counter reads n (at most a warp's length).
    bool RunToCount(Task* w, int32_t n) {
        for (int i = 0; i <= kWarpControlBackFrame + 2 && WarpColiCounter(w) != n; ++i) Step();
        return WarpColiCounter(w) == n;
    }
    StageLightState savedLights_{};
};

TEST_F(Stg26SmallKindsTest, TheVaseIsTheLionHeadsCarriedKindWithItsOwnShapesAndValue) {
    Task* t = Load(&LoadObjectVase, {0.0f, 0.0f, 0.0f}, {0, 0, 0x1215}, {}, kTaskWorkVelocity | kTaskWorkObject);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->exec, &ObjectLionHeadExec);
    EXPECT_EQ(t->display, &ObjectVaseDisplay);
    EXPECT_EQ(t->objectWork->character, 0x15) << "the animal byte";
    EXPECT_EQ(t->objectWork->kind, 10) << "carriable";
    ASSERT_NE(GetObjectMoveWork(t), nullptr);
    EXPECT_FLOAT_EQ(GetObjectMoveWork(t)->floorRestitution, 0.39f);
    EXPECT_NE(GetObjectMoveWork(t)->flags & kCarryMayRest, 0u);
    EXPECT_EQ(reinterpret_cast<const int32_t*>(t->velocityWork->data)[12], 4096);
    const CollisionRecord* r = t->objectWork->collision;
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->shapeCount, 3);
    EXPECT_EQ(r->collisionClass, 4);
    struct Shape {
        uint8_t form, mask;
        uint32_t flags;
        float centreY, a, b;
    } const shapes[3] = {{kShapeCylinder, 0x70, 0x2400, 2.0f, 15.0f, 4.0f},
                         {kShapeCylinder, 0x27, 0x2000, 2.0f, 0.2f, 4.5f},
                         {kShapeSphere, 0x77, 0x0, 2.25f, 2.25f, 0.0f}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(r->shapes[i].form, shapes[i].form);
        EXPECT_EQ(r->shapes[i].classMask, shapes[i].mask);
        EXPECT_EQ(r->shapes[i].strength, 0);
        EXPECT_EQ(r->shapes[i].flags, shapes[i].flags);
        EXPECT_FLOAT_EQ(r->shapes[i].centre.y, shapes[i].centreY);
        EXPECT_FLOAT_EQ(r->shapes[i].a, shapes[i].a);
        EXPECT_FLOAT_EQ(r->shapes[i].b, shapes[i].b);
    }
    // Held, it turns to 0x4000 less its carrier's angle Y.
    player_->objectWork->ang.y = 0x1000;
    t->objectWork->flags = uint16_t(t->objectWork->flags | kObjectFlagHeld);
    works_[0].carriedObject = t;
    t->exec(t);
    EXPECT_EQ(t->objectWork->ang.y & 0xFFFF, 0x3000);
    t->objectWork->flags = uint16_t(t->objectWork->flags & ~kObjectFlagHeld);
    works_[0].carriedObject = nullptr;
}

TEST_F(Stg26SmallKindsTest, TheCurtainAndTheSkullHaveNoCollision) {
    Task* n = Load(&LoadObjectNoren, {0.0f, 0.0f, 0.0f}, {0, 0x1000, 0});
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->exec, CheckRangeOutExec);
    EXPECT_EQ(n->objectWork->collision, nullptr);
    Task* s = Load(&LoadObjectNoColSkull, {10.0f, 0.0f, 0.0f}, {0, 0x1000, 0});
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->exec, &ComObjExec);
    EXPECT_EQ(s->objectWork->collision, nullptr);
    EXPECT_NE(s->objectWork->action & kComObjRangeCheck, 0) << "a range test every frame";
    Step();
    EXPECT_EQ(CollisionWasHit(n), 0);
    // Out of every viewer's range, the skull is freed by its exec.
    s->objectWork->pos = {5000.0f, 0.0f, 0.0f};
    for (int i = 0; i < 2; ++i) Step();
    SweepDeferredFree(1);
    EXPECT_FALSE(TaskAlive(s));
}

// The toucher inside the volume (the cylinder from 20 below the volume's
// place to its place), the other player off it.
TEST_F(Stg26SmallKindsTest, TheWarpVolumeStartsOnEitherPlayersTouchAndMovesPlayerZero) {
    constexpr VxVector kTo = {300.0f, 20.0f, -150.0f};
    struct Case {
        int toucher;
        int16_t exit;
        int32_t facing;
    } const cases[] = {{0, 0x4000, 0}, {1, 0x4000, 0}, {1, 0, 0x4000}, {0, 0x1000, 0x3000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.toucher);
        SCOPED_TRACE(c.exit);
        ResetWorld();
        Idle();
        MakePlayer(1);
        StageLightIndexes.defaultIndex = 2;
        StageLightIndexes.player[0] = 7;
        StageLightIndexes.player[1] = 7;
        const VxVector far = {0.0f, 0.0f, 200.0f};  // within range, off the volume
        players_[0]->objectWork->pos = far;
        players_[1]->objectWork->pos = far;
        Task* w = Load(&LoadObjectWarpColi, {0.0f, 0.0f, 0.0f}, {0, 0, c.exit}, kTo);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->display, &EmptyFunction) << "nothing drawn";
        EXPECT_EQ(w->objectWork->ang.z, 0);
        EXPECT_EQ(WarpColiExit(w), uint16_t(c.exit));
        Step();
        EXPECT_EQ(WarpColiCounter(w), 0) << "nobody inside";
        players_[c.toucher]->objectWork->pos = {0.0f, -8.0f, 0.0f};
        ASSERT_TRUE(RunToCount(w, 1));
        EXPECT_EQ(HudVisible, 0);
        EXPECT_EQ(PauseLocked, 1);
        ASSERT_TRUE(RunToCount(w, kWarpMoveFrame - 1));
        EXPECT_NE(players_[0]->objectWork->pos.x, kTo.x) << "not yet";
        Step();
        ASSERT_EQ(WarpColiCounter(w), kWarpMoveFrame);
        const VxVector at = players_[0]->objectWork->pos;
        EXPECT_FLOAT_EQ(at.x, kTo.x);
        EXPECT_FLOAT_EQ(at.y, kTo.y);
        EXPECT_FLOAT_EQ(at.z, kTo.z);
        EXPECT_EQ(players_[0]->objectWork->ang.y & 0xFFFF, c.facing);
        EXPECT_EQ(FadeColour, 0xFF000000u);
        EXPECT_EQ(StageLightIndexes.player[0], 2);
        EXPECT_EQ(StageLightIndexes.player[1], 2);
        if (c.toucher == 1) {
            // Player 1 stays where he touched it.
            EXPECT_FLOAT_EQ(players_[1]->objectWork->pos.y, -8.0f);
            EXPECT_FLOAT_EQ(players_[1]->objectWork->pos.x, 0.0f);
        }
        // Control comes back at 116, the volume idle again.
        ASSERT_TRUE(RunToCount(w, 0));
        EXPECT_EQ(HudVisible, 1);
        EXPECT_EQ(PauseLocked, 0);
    }
}

// A running warp is never range-freed, and touches while it runs do not
// start it again.
TEST_F(Stg26SmallKindsTest, ARunningWarpIsNotRangeFreed) {
    Task* w = Load(&LoadObjectWarpColi, {0.0f, 0.0f, 0.0f}, {0, 0, 0x4000}, {10.0f, 0.0f, 10.0f});
    ASSERT_NE(w, nullptr);
    players_[0]->objectWork->pos = {0.0f, -8.0f, 0.0f};
    ASSERT_TRUE(RunToCount(w, 2));
    // Every viewer far away: the volume lives on while it runs.
    w->objectWork->pos = {9000.0f, 0.0f, 0.0f};
    ASSERT_TRUE(RunToCount(w, kWarpMoveFrame + 1));
    EXPECT_TRUE(TaskAlive(w));
}

// ---- The rows

TEST(Stg26SmallKindsRowsTest, TheStageListBindsTheKinds) {
    std::array<ObjectListRow, kStage26ObjectRows> rows{};
    BuildStage26ObjectRows(rows.data());
    struct Row {
        int index;
        TaskCallback load;
        uint8_t workFlags;
    } const expected[] = {{kNorenRow, &LoadObjectNoren, 0x02},
                          {kArrowRow, &LoadObjectArrow, 0x02},
                          {kVaseRow, &LoadObjectVase, 0x03},
                          {kWarpColiRow, &LoadObjectWarpColi, 0x02},
                          {kNoColSkullRow, &LoadObjectNoColSkull, 0x02}};
    for (const Row& r : expected) {
        EXPECT_EQ(rows[size_t(r.index)].load, r.load) << r.index;
        EXPECT_EQ(rows[size_t(r.index)].workFlags, r.workFlags) << r.index;
        EXPECT_EQ(rows[size_t(r.index)].flags, 0) << r.index;
    }
}

}  // namespace stg26_small_kinds_test
