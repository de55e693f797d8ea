// Stage 25's warp pads, frame by frame with stand-in players on the pad: the
// flat pad starts only while player 0 is in action 61, 62, 63 or 78 from
// trigger value 0.5, the upright pad only in 65 to 67 from 10.0; player 0 is
// moved at frame 75 facing 0x4000 minus the exit and control returns at
// 116; |angle X| mod 3 gives the size; touches during a warp do nothing and a
// running warp is never range-freed; the upright pad makes both players'
// lights the scene light; and sparkles spray at the destination as the count
// leaves 58 and 66.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <vector>

#include "src/kernel/fade.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/hud_state.h"
#include "src/kernel/stage_session.h"
#include "src/land/c_colli.h"
#include "src/object/objects.h"
#include "src/object/set.h"
#include "src/object/stage_lights.h"
#include "src/player/player_flags.h"
#include "src/stagecommon/stage_execs.h"
#include "src/stagecommon/warp_sequence.h"
#include "src/stg25/o_warp_pad.h"
#include "src/stg25/stg25_objects_data.h"
#include "port/vx_math.h"
#include "port/vx_object.h"
#include "tests/support/colour_chunk_square.h"
#include "tests/support/scenery_scene.h"
#include "tests/support/stage_draw_scene.h"

namespace {

struct PadSpray {
    int32_t counter;
    VxVector at, direction;
};
std::vector<PadSpray> PadSprays;
const Task* SprayingPad = nullptr;

ParticleNode* RecordPadSpray(const VxVector* position, const VxVector* velocity, float) {
    PadSprays.push_back({WarpCounter(SprayingPad), *position, *velocity});
    return nullptr;
}

class Stg25WarpPadRig : public scenerytest::SceneryScene {
protected:
    void SetUp() override {
        SceneryScene::SetUp();
        if (HasFatalFailure()) return;
        for (auto& o : Stg25ObjDataOverride) o = nullptr;
        savedHook_ = CommonObjectHooks[kHookSparkle];
        CommonObjectHooks[kHookSparkle] = reinterpret_cast<CommonObjectHook>(&RecordPadSpray);
        savedTwo_ = TwoPlayerMode;
        savedLights_ = StageLightIndexes;
        TwoPlayerMode = 0;
        Idle();
    }
    void TearDown() override {
        CommonObjectHooks[kHookSparkle] = savedHook_;
        TwoPlayerMode = savedTwo_;
        StageLightIndexes = savedLights_;
        Idle();
        SprayingPad = nullptr;
        for (auto& o : Stg25ObjDataOverride) o = nullptr;
        SceneryScene::TearDown();
    }
    static void Idle() {
        HudVisible = 1;
        PauseLocked = 0;
        FadeColour = 0;
        PadSprays.clear();
    }
    // A pad at the origin sending to kTo, loaded by one step.
    Task* Pad(TaskCallback load, int16_t angleX = 0, int16_t exit = 0, VxVector to = kTo) {
        Task* t = Place(load, {0.0f, 0.0f, 0.0f}, {angleX, 0, exit});
        if (t == nullptr) return nullptr;
        t->objectWork->scale = to;
        SprayingPad = t;
        Step();
        return t;
    }
    // Player 0 on the pad's box (the upright pad's lies 10 f below it).
    void OnPad(uint8_t action, float trigger, bool upright = false, int p = 0) {
        SetPlayer(0, action, {0.0f, upright ? -10.0f : 0.0f, 0.0f}, p);
        works_[p].motion.frame = trigger;
    }
    bool StartsWithin(Task* pad, int frames = 4) {
        for (int i = 0; i < frames; ++i) {
            Step();
            if (WarpCounter(pad) != 0) return true;
        }
        return false;
    }
    // Steps until the warp is idle again, at most a warp's length; whether it got there.
    bool RunToIdle(Task* pad) {
        for (int i = 0; i <= kWarpControlBackFrame && WarpCounter(pad) != 0; ++i) Step();
        return WarpCounter(pad) == 0;
    }
    // Steps until the counter reads n, at most a warp's length.
    bool RunToCount(Task* pad, int32_t n) {
        for (int i = 0; i <= kWarpControlBackFrame && WarpCounter(pad) != n; ++i) Step();
        return WarpCounter(pad) == n;
    }
    static constexpr VxVector kTo = {30.0f, 5.0f, 45.0f};
    CommonObjectHook savedHook_ = nullptr;
    uint8_t savedTwo_ = 0;
    StageLightState savedLights_{};
};

struct TriggerCase {
    uint8_t action;
    float trigger;
    bool starts;
};

TEST_F(Stg25WarpPadRig, TheFlatPadStartsOnlyInActions61To63And78FromHalf) {
    const TriggerCase cases[] = {{61, 0.5f, true},   {62, 3.0f, true},  {63, 0.5f, true},  {78, 40.0f, true},
                                 {61, 0.49f, false}, {78, 0.0f, false}, {60, 5.0f, false}, {64, 5.0f, false},
                                 {65, 20.0f, false}, {77, 5.0f, false}, {79, 5.0f, false}, {0, 5.0f, false}};
    for (const TriggerCase& c : cases) {
        ResetWorld();
        Idle();
        Task* pad = Pad(&LoadObjectWarp2);
        ASSERT_NE(pad, nullptr);
        ASSERT_EQ(pad->exec, &stg25::ObjectWarp2Exec);
        OnPad(c.action, c.trigger);
        EXPECT_EQ(StartsWithin(pad), c.starts) << int(c.action) << " " << c.trigger;
        EXPECT_EQ(HudVisible, c.starts ? 0 : 1) << int(c.action);
        EXPECT_EQ(PauseLocked, c.starts ? 1 : 0) << int(c.action);
    }
    // In a trigger action but off the pad: nothing.
    ResetWorld();
    Task* pad = Pad(&LoadObjectWarp2);
    OnPad(61, 5.0f);
    players_[0]->objectWork->pos = {0.0f, 0.0f, 40.0f};
    EXPECT_FALSE(StartsWithin(pad, 8));
}

TEST_F(Stg25WarpPadRig, TheUprightPadStartsOnlyInActions65To67From10) {
    const TriggerCase cases[] = {{65, 10.0f, true},  {66, 12.0f, true},  {67, 30.0f, true},
                                 {65, 9.9f, false},  {67, 0.5f, false},  {61, 20.0f, false},
                                 {64, 20.0f, false}, {68, 20.0f, false}, {78, 20.0f, false}};
    for (const TriggerCase& c : cases) {
        ResetWorld();
        Idle();
        Task* pad = Pad(&LoadObjectWarp);
        ASSERT_NE(pad, nullptr);
        ASSERT_EQ(pad->exec, &ObjectWarpExec);
        OnPad(c.action, c.trigger, true);
        EXPECT_EQ(StartsWithin(pad), c.starts) << int(c.action) << " " << c.trigger;
    }
}

// The flat pad with exits 0 and 0x1234: player 0 stays put to frame 74
// while the screen darkens, at 75 stands at the destination facing 0x4000
// minus the exit with action 15 asked for, the word after its status
// cleared and the screen black; the flat pad leaves the lights alone; the
// screen clears from 76, and HUD and pause come back at 116 (counter 0).
TEST_F(Stg25WarpPadRig, PlayerZeroMovesAt75AndControlReturnsAt116) {
    for (const uint16_t exit : {uint16_t(0), uint16_t(0x1234)}) {
        ResetWorld();
        Idle();
        StageLightIndexes.defaultIndex = 3;
        StageLightIndexes.player[0] = 5;
        StageLightIndexes.player[1] = 6;
        Task* pad = Pad(&LoadObjectWarp2, 0, int16_t(exit));
        OnPad(62, 1.0f);
        works_[0].actionArgument = 7;
        ASSERT_TRUE(StartsWithin(pad));
        ASSERT_EQ(WarpCounter(pad), 1);
        int lastAlpha = int(FadeColour >> 24);
        for (int guard = 0; WarpCounter(pad) < 74 && guard < kWarpControlBackFrame; ++guard) {
            Step();
            const int alpha = int(FadeColour >> 24);
            EXPECT_GE(alpha, lastAlpha);
            lastAlpha = alpha;
            ASSERT_EQ(players_[0]->objectWork->pos.x, 0.0f);
            ASSERT_EQ(players_[0]->objectWork->flags & kPlayerFlagActionRequest, 0);
        }
        Step();
        ASSERT_EQ(WarpCounter(pad), 75);
        const ObjectWork* p = players_[0]->objectWork;
        EXPECT_EQ(p->pos.x, kTo.x);
        EXPECT_EQ(p->pos.y, kTo.y);
        EXPECT_EQ(p->pos.z, kTo.z);
        EXPECT_EQ(uint16_t(p->ang.y), uint16_t(0x4000 - exit)) << exit;
        EXPECT_EQ(p->ang.x, 0);
        EXPECT_EQ(p->ang.z, 0);
        EXPECT_NE(p->flags & kPlayerFlagActionRequest, 0);
        EXPECT_EQ(p->nextAction, 15);
        EXPECT_EQ(works_[0].actionArgument, 0);
        EXPECT_EQ(FadeColour, 0xFF000000u);
        EXPECT_EQ(StageLightIndexes.player[0], 5);
        EXPECT_EQ(StageLightIndexes.player[1], 6);
        for (int i = 0; i < 5; ++i) Step();
        EXPECT_LT(int(FadeColour >> 24), 255);
        for (int guard = 0; WarpCounter(pad) != 0 && WarpCounter(pad) < 115 && guard < kWarpControlBackFrame; ++guard) {
            Step();
            ASSERT_EQ(HudVisible, 0);
            ASSERT_EQ(PauseLocked, 1);
        }
        ASSERT_EQ(WarpCounter(pad), 115);
        Step();
        EXPECT_EQ(WarpCounter(pad), 0);
        EXPECT_EQ(HudVisible, 1);
        EXPECT_EQ(PauseLocked, 0);
    }
}

// The upright pad makes both players' lights the scene light at 75.
TEST_F(Stg25WarpPadRig, TheUprightPadMakesBothPlayersLightsTheSceneLight) {
    StageLightIndexes.defaultIndex = 3;
    StageLightIndexes.player[0] = 5;
    StageLightIndexes.player[1] = 6;
    Task* pad = Pad(&LoadObjectWarp, 0, 0x2000);
    OnPad(66, 10.0f, true);
    ASSERT_TRUE(StartsWithin(pad));
    ASSERT_TRUE(RunToCount(pad, 74));
    EXPECT_EQ(StageLightIndexes.player[0], 5);
    Step();
    EXPECT_EQ(StageLightIndexes.player[0], 3);
    EXPECT_EQ(StageLightIndexes.player[1], 3);
    EXPECT_EQ(uint16_t(players_[0]->objectWork->ang.y), 0x2000);
}

// |angle X| mod 3: 60, 50, 40; the box's half sizes are 10 s / 60, so a
// player's sphere (radius 4) at 10 s / 60 + 3.5 across touches it and one at
// + 4.5 does not. Angle X becomes 0; angle Z moves to the spare word.
TEST_F(Stg25WarpPadRig, AngleXModThreePicksTheSize) {
    struct Case {
        int16_t angleX;
        int size;
    };
    const Case cases[] = {{0, 60}, {1, 50}, {2, 40}, {3, 60}, {4, 50}, {-4, 50}, {-1, 50}, {-2, 40}, {5, 40}};
    for (const Case& c : cases) {
        for (const bool inside : {true, false}) {
            ResetWorld();
            Idle();
            Task* pad = Pad(&LoadObjectWarp2, c.angleX, 0x2345);
            ASSERT_NE(pad, nullptr);
            const ObjectWork* o = pad->objectWork;
            EXPECT_EQ(o->kind, c.size) << c.angleX;
            EXPECT_EQ(o->ang.x, 0);
            EXPECT_EQ(o->ang.z, 0);
            EXPECT_EQ(o->spare, 0x2345);
            const float half = 10.0f * float(c.size) / 60.0f;
            OnPad(61, 1.0f);
            players_[0]->objectWork->pos.x = half + (inside ? 3.5f : 4.5f);
            EXPECT_EQ(StartsWithin(pad), inside) << c.angleX << " " << inside;
        }
    }
}

// Standing on the pad in a trigger action all through the warp restarts
// nothing before it ends; sent far off, the pad is not range-freed while it
// runs, and goes on its first idle frame.
TEST_F(Stg25WarpPadRig, TouchesDuringAWarpDoNothingAndItIsNotRangeFreed) {
    const VxVector far = {3000.0f, 0.0f, 0.0f};
    Task* pad = Pad(&LoadObjectWarp2, 0, 0, far);
    OnPad(63, 2.0f);
    ASSERT_TRUE(StartsWithin(pad));
    for (int32_t n = 2; n <= 115; ++n) {
        // Moved far beyond the pad's range at 75; from 101 back on the pad
        // in a trigger action.
        if (n > 100) OnPad(63, 2.0f);
        Step();
        if (n >= 75 && n <= 100) {
            ASSERT_EQ(players_[0]->objectWork->pos.x, far.x) << n;
        }
        ASSERT_TRUE(TaskAlive(pad)) << n;
        ASSERT_EQ(WarpCounter(pad), n);
    }
    Step();
    EXPECT_EQ(WarpCounter(pad), 0);
    // Idle again and touched: the next frame starts anew.
    Step();
    EXPECT_EQ(WarpCounter(pad), 1);
    // Away from the pad (beyond its range) once idle: freed.
    ASSERT_TRUE(RunToIdle(pad));
    ASSERT_TRUE(TaskAlive(pad));
    ASSERT_EQ(players_[0]->objectWork->pos.x, far.x);
    Step();
    Step();
    EXPECT_FALSE(TaskAlive(pad));
}

// A touch by player 1 starts the warp only while player 0 is in a trigger
// action, and the warp moves player 0.
TEST_F(Stg25WarpPadRig, PlayerOnesTouchNeedsPlayerZeroInATriggerAction) {
    TwoPlayerMode = 1;
    MakePlayer(1);
    Task* pad = Pad(&LoadObjectWarp2);
    OnPad(61, 2.0f, false, 1);
    SetPlayer(0, 0, {200.0f, 0.0f, 0.0f}, 0);
    works_[0].motion.frame = 2.0f;
    EXPECT_FALSE(StartsWithin(pad, 6));
    players_[0]->objectWork->action = 62;
    ASSERT_TRUE(StartsWithin(pad));
    ASSERT_TRUE(RunToIdle(pad));
    EXPECT_EQ(players_[0]->objectWork->pos.x, kTo.x);
    EXPECT_EQ(players_[0]->objectWork->pos.z, kTo.z);
    EXPECT_EQ(players_[1]->objectWork->pos.x, 0.0f);
}

// 32 sparkles at the destination on the frames that leave 58 and 66 (the
// counter then reads 59 and 67), heading (sin a r1, r2, cos a r3) for
// angles 2,048 apart; at 75, 32 at the player's place and one along his up
// axis; none at any other frame, none without the hook.
TEST_F(Stg25WarpPadRig, SparklesSprayAtTheDestinationAsTheCountLeaves58And66) {
    Task* pad = Pad(&LoadObjectWarp2);
    OnPad(61, 1.0f);
    ASSERT_TRUE(StartsWithin(pad));
    PadSprays.clear();
    ASSERT_TRUE(RunToIdle(pad));
    std::map<int32_t, std::vector<PadSpray>> byCount;
    for (const PadSpray& s : PadSprays) byCount[s.counter].push_back(s);
    ASSERT_EQ(byCount.size(), 3u);
    ASSERT_EQ(byCount[59].size(), 32u);
    ASSERT_EQ(byCount[67].size(), 32u);
    ASSERT_EQ(byCount[75].size(), 33u);
    for (const int32_t n : {59, 67, 75}) {
        const std::vector<PadSpray>& sprays = byCount[n];
        for (size_t i = 0; i < sprays.size(); ++i) {
            const PadSpray& s = sprays[i];
            EXPECT_EQ(s.at.x, kTo.x);
            EXPECT_EQ(s.at.y, kTo.y);
            EXPECT_EQ(s.at.z, kTo.z);
            if (n == 75 && i == 32) {
                // The player stands upright: his up axis.
                EXPECT_NEAR(s.direction.x, 0.0f, 1e-5f);
                EXPECT_NEAR(s.direction.y, 1.0f, 1e-5f);
                EXPECT_NEAR(s.direction.z, 0.0f, 1e-5f);
                continue;
            }
            EXPECT_GE(s.direction.y, 0.0f);
            EXPECT_LT(s.direction.y, 1.0f);
            EXPECT_LE(std::fabs(s.direction.x), 1.0f);
            EXPECT_LE(std::fabs(s.direction.z), 1.0f);
        }
        // The horizontal headings turn once round: x follows sin and z cos,
        // so of 32 angles a sixteenth of a turn apart, about half have each sign.
        int positiveX = 0, positiveZ = 0;
        for (size_t i = 0; i < 32; ++i) {
            positiveX += sprays[i].direction.x > 0.0f;
            positiveZ += sprays[i].direction.z > 0.0f;
        }
        EXPECT_NEAR(positiveX, 16, 2) << n;
        EXPECT_NEAR(positiveZ, 16, 2) << n;
    }
    // Without the hook the warp runs all the same.
    ResetWorld();
    Idle();
    CommonObjectHooks[kHookSparkle] = nullptr;
    pad = Pad(&LoadObjectWarp2);
    OnPad(61, 1.0f);
    ASSERT_TRUE(StartsWithin(pad));
    ASSERT_TRUE(RunToIdle(pad));
    EXPECT_TRUE(PadSprays.empty());
    EXPECT_EQ(players_[0]->objectWork->pos.x, kTo.x);
}

// ---- Drawn ----

class Stg25WarpPadDraw : public stagetest::StageDrawScene<Stg25ObjDataOverride> {
protected:
    Task* Loaded(TaskCallback load, int16_t angleX) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, load, "warp pad");
        slot_ = SetObjectSlot{};
        slot_.flags = kSetSlotKeepLoaded | kSetSlotLoaded | kSetSlotActive;
        t->setEntry = &slot_;
        t->objectWork->ang.x = angleX;
        t->exec(t);
        return t;
    }
    // The pad drawn, seen from above when `fromAbove` (the view turned a
    // quarter turn about X first); the draw flags as they were after.
    std::vector<uint8_t> Drawn(Task* t, bool fromAbove) {
        vxClearDisplayListCache();
        ClearFrame();
        const uint32_t flags = VxDrawFlags;
        vxPushMatrix();
        if (fromAbove) vxRotateX(vxCurrentMatrix(), 0x4000);
        t->display(t);
        vxPopMatrix();
        EXPECT_EQ(VxDrawFlags, flags);
        return Frame();
    }
    modeltest::ColourChunkSquare flat_{1.5f, 0x20C060u};
    stagetest::ColourQuadNode upright_{-1.5f, 1.5f, -1.5f, 1.5f, 0x30, 0x90, 0xE0};
    SetObjectSlot slot_{};
};

// The flat pad's model (upright in its own frame) lies down: edge-on to a
// level view it shows nothing, seen from above it covers f x its half size
// (size 40: 1.0; size 60: 1.5).
TEST_F(Stg25WarpPadDraw, TheFlatPadLiesFlatAtItsSize) {
    Stg25ObjDataOverride[int(Stg25ObjData::WarpFlatPad)] = &flat_.node;
    struct Case {
        int16_t angleX;
        float half;
    };
    for (const Case c : {Case{2, 1.0f}, Case{0, 1.5f}, Case{-4, 1.25f}}) {
        Task* t = Loaded(&LoadObjectWarp2, c.angleX);
        ASSERT_EQ(t->display, &stg25::ObjectWarp2Display);
        const auto level = Drawn(t, false);
        EXPECT_TRUE(modeltest::Near(At(level, 0.0f, 0.5f), 0u, 8)) << std::hex << At(level, 0.0f, 0.5f);
        const auto above = Drawn(t, true);
        EXPECT_TRUE(modeltest::Near(At(above, c.half - 0.15f, 0.0f), 0x20C060u, 8))
            << c.angleX << std::hex << " " << At(above, c.half - 0.15f, 0.0f);
        EXPECT_TRUE(modeltest::Near(At(above, c.half + 0.2f, 0.0f), 0u, 8)) << c.angleX;
        FreeTask(t);
    }
}

// The upright pad's lit mesh stands facing the view, f x its size across
// and up (size 40: 1.0 of 1.5).
TEST_F(Stg25WarpPadDraw, TheUprightPadStandsAtItsSize) {
    Stg25ObjDataOverride[int(Stg25ObjData::WarpPadMesh)] = &upright_.node;
    Task* t = Loaded(&LoadObjectWarp, 2);
    ASSERT_EQ(t->display, &stg25::ObjectWarpDisplay);
    ASSERT_EQ(t->exec, &ObjectWarpExec);
    const auto picture = Drawn(t, false);
    const uint32_t inside = At(picture, 0.85f, 0.0f);
    EXPECT_NE(inside, 0u) << std::hex << inside;
    EXPECT_TRUE(modeltest::Near(At(picture, 0.0f, 0.85f), inside, 8)) << std::hex << At(picture, 0.0f, 0.85f);
    EXPECT_TRUE(modeltest::Near(At(picture, 1.2f, 0.0f), 0u, 8)) << std::hex << At(picture, 1.2f, 0.0f);
    EXPECT_TRUE(modeltest::Near(At(picture, 0.0f, 1.2f), 0u, 8)) << std::hex << At(picture, 0.0f, 1.2f);
    FreeTask(t);
}

}  // namespace
