// Stage 18's warp holes, frame by frame with a stand-in player diving in:
// the size selector (mod 3) and the kept X angle bits; only actions 65 to 67
// from the tenth motion frame start a warp, a second touch while it runs is
// ignored; the player is moved at 75 (turned, asked for action 15), bursts of
// 32 come at 59 and 67 at the destination and 33 at 75 round the player only
// while the sparkle hook (slot 1) is set; the clock and the pause come back
// at 116; and by pixels the hole's look at its size.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <vector>

#include "port/vx_chunk.h"
#include "port/vx_object.h"
#include "src/kernel/fade.h"
#include "src/kernel/hud_state.h"
#include "src/kernel/stage_session.h"
#include "src/land/c_colli.h"
#include "src/object/objects.h"
#include "src/object/set.h"
#include "src/player/player_flags.h"
#include "src/stagecommon/stage_execs.h"
#include "src/stagecommon/warp_sequence.h"
#include "src/stg18/stg18_data.h"
#include "src/stg18/warp_hole.h"
#include "tests/support/colour_chunk_square.h"
#include "tests/support/scenery_scene.h"
#include "tests/support/stage_draw_scene.h"

namespace {

std::vector<VxVector> HoleBursts;

ParticleNode* CountHoleBurst(const VxVector* position, const VxVector*, float) {
    HoleBursts.push_back(*position);
    return nullptr;
}

class Stg18WarpRig : public scenerytest::SceneryScene {
protected:
    void SetUp() override {
        SceneryScene::SetUp();
        if (HasFatalFailure()) return;
        for (auto& o : Stg18DataOverride) o = nullptr;
        savedHook_ = CommonObjectHooks[kHookSparkle];
        CommonObjectHooks[kHookSparkle] = reinterpret_cast<CommonObjectHook>(&CountHoleBurst);
        Idle();
        HoleBursts.clear();
    }
    void TearDown() override {
        CommonObjectHooks[kHookSparkle] = savedHook_;
        Idle();
        for (auto& o : Stg18DataOverride) o = nullptr;
        SceneryScene::TearDown();
    }
    static void Idle() {
        HudClockFlag = 1;
        HudVisible = 1;
        PauseLocked = 0;
        FadeColour = 0;
    }
    Task* Hole(uint16_t angleX = 0, uint16_t angleZ = 0) {
        Task* t = Place(&stg18::ObjectWarp_stg18, {0.0f, 0.0f, 0.0f}, {angleX, 0, angleZ});
        if (t == nullptr) return nullptr;
        t->objectWork->scale = kTo;
        t->exec(t);
        return t;
    }
    void Dive(uint8_t action, float frame) {
        players_[0]->objectWork->action = action;
        works_[0].motion.frame = frame;
        players_[0]->objectWork->pos = {0.0f, -8.0f, 0.0f};
    }
    bool StepsUntilStarted(Task* hole, int n = 4) {
        for (int i = 0; i < n; ++i) {
            Step();
            if (WarpCounter(hole) != 0) return true;
        }
        return false;
    }
    static constexpr VxVector kTo = {120.0f, 30.0f, -60.0f};
    CommonObjectHook savedHook_ = nullptr;
};

// Selector (X angle bits 0-3) mod 3 gives 60, 50, 40; 3 gives 60 again. The
// X angle keeps bits 0-4, the Z angle goes into the facing word, and the
// hole's box is 10 x size / 60 each way, centred that far below the hole.
TEST_F(Stg18WarpRig, TheSizeSelectorModThreeGivesTheSize) {
    struct Case {
        uint16_t angleX;
        int size;
        int32_t kept;
    };
    const Case cases[] = {{0, 60, 0}, {1, 50, 1},       {2, 40, 2},       {3, 60, 3},
                          {5, 40, 5}, {0x13, 60, 0x13}, {0x1F, 60, 0x1F}, {0xFFE4, 50, 0x04}};
    for (const Case& c : cases) {
        ResetWorld();
        Task* t = Hole(c.angleX, 0x2345);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->exec, &ObjectWarpExec);
        EXPECT_EQ(int(t->objectWork->character), c.size) << c.angleX;
        EXPECT_EQ(stg18::WarpHoleSize(c.angleX), c.size);
        EXPECT_EQ(t->objectWork->ang.x, c.kept) << c.angleX;
        EXPECT_EQ(t->objectWork->ang.z, 0);
        EXPECT_EQ(t->objectWork->spare, 0x2345);
        ASSERT_NE(t->objectWork->collision, nullptr);
        const CollisionShape& box = t->objectWork->collision->shapes[0];
        const float h = 10.0f * float(c.size) / 60.0f;
        EXPECT_FLOAT_EQ(box.a, h);
        EXPECT_FLOAT_EQ(box.c, h);
        EXPECT_FLOAT_EQ(box.centre.y, -h);
    }
}

// Only a dive in actions 65 to 67 from the tenth motion frame starts a warp.
TEST_F(Stg18WarpRig, OnlyActions65To67FromTheTenthFrameStartAWarp) {
    struct Case {
        uint8_t action;
        float frame;
        bool starts;
    };
    const Case cases[] = {{65, 10.0f, true},  {66, 25.0f, true},  {67, 10.5f, true},  {65, 9.9f, false},
                          {64, 20.0f, false}, {68, 20.0f, false}, {15, 30.0f, false}, {67, 0.0f, false}};
    for (const Case& c : cases) {
        ResetWorld();
        Idle();
        Task* t = Hole();
        ASSERT_NE(t, nullptr);
        Dive(c.action, c.frame);
        EXPECT_EQ(StepsUntilStarted(t), c.starts) << int(c.action) << " " << c.frame;
        EXPECT_EQ(HudClockFlag, c.starts ? 0 : 1);
        EXPECT_EQ(PauseLocked, c.starts ? 1 : 0);
    }
}

// The player is set down at 75 (not before), facing 0x4000 minus the Z
// angle, asked for action 15; bursts of 32 at the destination on 59 and 67,
// 33 round the player on 75, none on other frames; a touch during the warp
// changes nothing; clock and pause come back at 116.
TEST_F(Stg18WarpRig, ThePlayerMovesAt75BurstsAt59And67AndTheClockReturnsAt116) {
    const uint16_t facing = 0x0C00;
    Task* t = Hole(1, facing);
    Dive(66, 12.0f);
    ASSERT_TRUE(StepsUntilStarted(t));
    ASSERT_EQ(WarpCounter(t), 1);
    std::map<int, size_t> bursts;
    HoleBursts.clear();
    while (WarpCounter(t) < 74) {
        Step();
        if (!HoleBursts.empty()) bursts[WarpCounter(t)] = HoleBursts.size();
        for (const VxVector& b : HoleBursts) {
            EXPECT_EQ(b.x, kTo.x);
            EXPECT_EQ(b.z, kTo.z);
        }
        HoleBursts.clear();
        EXPECT_EQ(HudClockFlag, 0);
    }
    EXPECT_NE(players_[0]->objectWork->pos.x, kTo.x);
    Step();  // 75
    ASSERT_EQ(WarpCounter(t), 75);
    bursts[75] = HoleBursts.size();
    HoleBursts.clear();
    const ObjectWork* p = players_[0]->objectWork;
    EXPECT_EQ(p->pos.x, kTo.x);
    EXPECT_EQ(p->pos.y, kTo.y);
    EXPECT_EQ(p->pos.z, kTo.z);
    EXPECT_EQ(uint16_t(p->ang.y), uint16_t(0x4000 - facing));
    EXPECT_EQ(p->nextAction, 15);
    EXPECT_NE(p->flags & kPlayerFlagActionRequest, 0);
    EXPECT_EQ(FadeColour, 0xFF000000u);
    EXPECT_EQ(bursts, (std::map<int, size_t>{{59, 32}, {67, 32}, {75, 33}}));
    // Back in the hole in a diving action: ignored while the warp runs.
    Dive(65, 20.0f);
    while (WarpCounter(t) != 0 && WarpCounter(t) < 115) {
        Step();
        EXPECT_EQ(HudClockFlag, 0);
        EXPECT_EQ(PauseLocked, 1);
        EXPECT_TRUE(HoleBursts.empty());
    }
    ASSERT_EQ(WarpCounter(t), 115);
    SetPlayer(0, 0, {300.0f, 0.0f, 0.0f});
    Step();
    EXPECT_EQ(WarpCounter(t), 0);
    EXPECT_EQ(HudClockFlag, 1);
    EXPECT_EQ(PauseLocked, 0);
}

// Without the sparkle hook the warp runs the same, without bursts.
TEST_F(Stg18WarpRig, WithoutTheHookNoBurstsComeAndThePlayerStillMoves) {
    CommonObjectHooks[kHookSparkle] = nullptr;
    Task* t = Hole();
    Dive(67, 10.0f);
    ASSERT_TRUE(StepsUntilStarted(t));
    while (WarpCounter(t) < 75) Step();
    EXPECT_EQ(players_[0]->objectWork->pos.x, kTo.x);
    while (WarpCounter(t) != 0) Step();
    EXPECT_TRUE(HoleBursts.empty());
    EXPECT_EQ(HudClockFlag, 1);
}

// By pixels: the hole's look (X angle bit 4) scaled by size / 60 across, a
// plain box without its model.
class Stg18WarpDrawTest : public stagetest::StageDrawScene<Stg18DataOverride> {};

TEST_F(Stg18WarpDrawTest, TheHoleDrawsItsLookAtItsSize) {
    modeltest::ColourChunkSquare look0(1.5f, 0xFF0000);
    modeltest::ColourChunkSquare look1(1.5f, 0x0000FF);
    Stg18DataOverride[int(Stg18Data::WarpModel0)] = &look0.node;
    Stg18DataOverride[int(Stg18Data::WarpModel1)] = &look1.node;
    Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, &EmptyFunction, "hole");
    ASSERT_NE(t, nullptr);
    struct Case {
        int32_t angleX;
        uint8_t size;
        uint32_t colour;
    };
    for (const Case c : {Case{0, 60, 0xFF0000u}, Case{0x10, 60, 0x0000FFu}, Case{0x12, 30, 0x0000FFu}}) {
        t->objectWork->ang.x = c.angleX;
        t->objectWork->character = c.size;
        const std::vector<uint8_t> frame = Draw(&stg18::ObjectWarpDisplay_stg18, t);
        const float edge = 1.5f * float(c.size) / 60.0f;
        EXPECT_EQ(At(frame, 0.0f, 0.0f), c.colour) << c.angleX;
        EXPECT_EQ(At(frame, edge - 0.2f, 0.0f), c.colour) << c.angleX;
        EXPECT_NE(At(frame, edge + 0.25f, 0.0f), c.colour) << c.angleX;
    }
    FreeTask(t);
}

}  // namespace
