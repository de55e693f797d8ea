// The bungee vine of stages 3 and 4 and the shared vine geometry, with
// stand-in players: the chain's fixed shape (2606 units: scale X 0 puts its
// end 6 below the placement), the grab test, a touch in the 120-frame wait
// (stage 3 restarts it, stage 4 ignores it), a standing grab's tiny random
// sway, stage 3's 65-frame hold and snap beyond 1600 (or at 2600 with jump
// held) with its vibration values, the rebound's release into one launch
// flight and the vine freeing itself, the placement manager making it afresh,
// stage 4's three full-length stops, its launch and its zero launch vector,
// the time stop, the destructor's slot, and the swing solver.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <list>
#include <vector>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_math.h"
#include "port/vx_object.h"
#include "src/kernel/memory.h"
#include "src/kernel/sequence.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/player/player_flags.h"
#include "src/player/player_input.h"
#include "src/player/score.h"
#include "src/sound/sound.h"
#include "src/stg03/bungee_vine.h"
#include "src/stg03/launch_flight.h"
#include "src/stg03/stg03.h"
#include "src/stg03/stg03_data.h"
#include "src/stg03/vine_geometry.h"
#include "port/vx_dlist.h"
#include "tests/support/effect_scene.h"
#include "tests/support/model_scene.h"
#include "tests/support/plain_sound_table.h"
#include "tests/support/player_slots.h"
#include "tools/fixture/stage_files_writer.h"

namespace {

class BungeeVineRig : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        baseHeld_ = GameBlocksHeld();
        slots_.Take(true, true);
        LandInitBuffers();
        CollisionResetAll();
        sound_.Start({0}, 64);
        ResetSoundCallRecord();
        crt::srand(0xDEAD0CABu);
        TimeStopMask = 0;
        StageEnded = 0;
        for (int p = 0; p < 2; ++p) ControlRecords[p].held = ControlRecords[p].pressed = 0;
        SetBungeeVineModels(3, nullptr, 0);
        SetBungeeVineModels(4, nullptr, 0);
        MakePlayer(0, {300.0f, 0.0f, 0.0f});
    }
    void TearDown() override {
        sound_.Stop();
        FreeAllTasks();
        SweepDeferredFree(1);
        for (int p = 0; p < 2; ++p) {
            PlayerTasks[p] = nullptr;
            PlayerObjectWorks[p] = nullptr;
            PlayerWorks[p] = nullptr;
            PlayerVelocityWorks[p] = nullptr;
            ControlRecords[p].held = ControlRecords[p].pressed = 0;
        }
        TimeStopMask = 0;
        LandFreeBuffers();
        slots_.Restore();
        SweepDeferredFree(1);
        EXPECT_EQ(GameBlocksHeld(), baseHeld_);
    }
    // Player p: a body sphere of radius 4 centred on its position, with a
    // velocity work.
    Task* MakePlayer(int p, VxVector pos) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject | kTaskWorkVelocity, 1, &EmptyFunction, "player");
        if (t == nullptr) return nullptr;
        static const CollisionShape body = {0, kShapeSphere, 0, 0, 0, {0, 0, 0}, 4, 0, 0, 0, 0, 0};
        CollisionInit(t, &body, 1, 0);
        t->objectWork->pos = pos;
        works_[p] = PlayerWork{};
        works_[p].playerNumber = int8_t(p);
        PlayerTasks[p] = t;
        PlayerObjectWorks[p] = t->objectWork;
        PlayerWorks[p] = &works_[p];
        PlayerVelocityWorks[p] = t->velocityWork;
        return t;
    }
    // A placed vine of the stage, its loader run.
    Task* Vine(int stage, VxVector scale, VxAngle3 ang = {0, 0, 0}, VxVector at = {0, 0, 0}, bool runLoader = true) {
        TaskCallback load = stage == 4 ? &BungeeVineLoadStage4 : &BungeeVineLoad;
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, load, "BANGIETUTA");
        if (t == nullptr) return nullptr;
        t->objectWork->pos = at;
        t->objectWork->ang = ang;
        t->objectWork->scale = scale;
        SetObjectSlot& slot = placements_.emplace_back();
        slot.flags = kSetSlotLoaded | kSetSlotActive;
        slot.task = t;
        t->setEntry = &slot;
        if (runLoader) t->exec(t);
        return t;
    }
    static void Frame(Task* t) { t->exec(t); }
    // Player 0 put on the vine's tip (its grab point).
    void TouchTip(Task* vine, int p = 0) { PlayerObjectWorks[p]->pos = BungeeVineWorkOf(vine)->tip; }
    static int CountTasksNamed(const char* name) {
        int n = 0;
        for (Task* x = TaskLevelHeads[2]; x != nullptr;) {
            if (x->name != nullptr && std::strcmp(x->name, name) == 0) ++n;
            x = x->next;
            if (x == TaskLevelHeads[2]) break;
        }
        return n;
    }
    static bool SnapSounding() {
        for (const SoundChannel& c : SoundChannels)
            if ((c.state & kChannelUsed) != 0 && c.effect == kBungeeSoundSnap) return true;
        return false;
    }

    size_t baseHeld_ = 0;
    sampletest::PlayerSlotsAside slots_;
    soundtest::PlainSoundTables sound_;
    std::list<SetObjectSlot> placements_;
    PlayerWork works_[2]{};
};

// ---- Geometry ----

// The chain's fixed shape: 23 nodes, laid straight 2606 units along X.
TEST_F(BungeeVineRig, ChainShapesHaveTheirNodeCountsAndLengths) {
    struct ShapeCase {
        const VineChainShape* shape;
        int nodes;
        float length;
    } cases[] = {{&kBungeeVineChain, 23, 2606.0f},
                 {&kRollingVineChain, 8, 132.0f + 9.0f + 9.0f},
                 {&kLoopingVineChain, 17, 285.0f + 135.0f + 60.0f + 7.0f + 8.0f}};
    for (const ShapeCase& c : cases) {
        VxObject* chain = VineStaticChain(*c.shape, 3, nullptr, 0);
        ASSERT_NE(chain, nullptr);
        EXPECT_EQ(CountVineNodes(chain), c.nodes);
        float sum = 0.0f;
        for (const VxObject* n = chain; n != nullptr; n = n->child)
            if ((n->flags & kVxNodeNoTranslate) == 0) sum += n->pos[0];
        EXPECT_FLOAT_EQ(sum, c.length);
    }
    EXPECT_EQ(VineStaticChain(kBungeeVineChain, 5, nullptr, 0), nullptr);
}

// A straight chain solved from (0, 2600, 0) (the anchor of a placement at
// the origin, shown length 0) ends 6 below the placement; node 21 (the grab
// point) 8 above that; the end points straight down: angle A 0, angle B
// +-0x8000 (atan2(0, -1)).
TEST_F(BungeeVineRig, StraightChainEndsSixBelowThePlacement) {
    Task* holder = CreateTaskWithWorks(kTaskWorkObject, 2, &EmptyFunction, "solver");
    VxObject* copy = CopyVineChain(VineStaticChain(kBungeeVineChain, 3, nullptr, 0), kBungeeVineNodes);
    ASSERT_NE(copy, nullptr);
    VxVector tip{};
    int32_t a = 1, b = 1;
    SolveVineTip(holder, {0.0f, 2600.0f, 0.0f}, copy, 23, &tip, &a, &b);
    EXPECT_NEAR(tip.x, 0.0f, 1e-3);
    EXPECT_NEAR(tip.y, -6.0f, 1e-2);
    SolveVineTip(holder, {0.0f, 2600.0f, 0.0f}, copy, 22, &tip, &a, &b);
    EXPECT_NEAR(tip.y, 2.0f, 1e-2);
    EXPECT_EQ(a, 0);
    EXPECT_LE(std::abs(int32_t(uint16_t(b)) - 0x8000), 1) << b;
    FreeVineChain(copy);
}

// The live vine with scale X 0: drop 2600, shown length 0, its tip on node
// 21 (2 above the placement) within the sway's reach.
TEST_F(BungeeVineRig, ScaleXZeroPutsTheEndAtThePlacement) {
    for (int stage : {3, 4}) {
        Task* v = Vine(stage, {0, 0, 0});
        Frame(v);
        const BungeeVineWork* w = BungeeVineWorkOf(v);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->stage, stage);
        EXPECT_EQ(w->nodeCount, 23);
        EXPECT_FLOAT_EQ(w->drop, 2600.0f);
        EXPECT_FLOAT_EQ(w->shownLength, 0.0f);
        EXPECT_NEAR(w->tip.y, 2.0f, 0.05f);
        EXPECT_NEAR(w->tip.x, 0.0f, 1.0f);
        EXPECT_EQ(v->setEntry->savedByte, 1);
        FreeTask(v);
        SweepDeferredFree(1);
    }
}

// The grab test: strictly within the squared radius, player 0 first, a
// missing player skipped.
TEST_F(BungeeVineRig, FindPlayerAtPointTakesTheFirstPlayerStrictlyWithin) {
    MakePlayer(1, {0.0f, 0.0f, 5.0f});
    const VxVector at = {300.0f, 0.0f, 0.0f};
    EXPECT_EQ(FindPlayerAtPoint(&at, 1.0f), 0);
    const VxVector near1 = {0.0f, 0.0f, 0.0f};
    EXPECT_EQ(FindPlayerAtPoint(&near1, 25.0f), -1);  // 5^2 is not below 25
    EXPECT_EQ(FindPlayerAtPoint(&near1, 25.01f), 1);
    PlayerObjectWorks[0] = nullptr;
    EXPECT_EQ(FindPlayerAtPoint(&at, 1.0f), -1);
    const VxVector a = {1, 2, 3}, b = {4, 6, 3};
    EXPECT_FLOAT_EQ(SquaredDistance(&a, &b), 25.0f);
}

// ---- Grab ----

// A touch in the 120-frame wait: stage 3 starts the wait over, stage 4
// ignores it; after the wait either grabs.
TEST_F(BungeeVineRig, TouchDuringTheWaitRestartsItOnStage3Only) {
    struct WaitCase {
        int stage;
        int32_t after;
    } cases[] = {{3, 1}, {4, 51}};
    for (const WaitCase& c : cases) {
        Task* v = Vine(c.stage, {1000, 0, 0});
        Frame(v);
        BungeeVineWork* w = BungeeVineWorkOf(v);
        w->grabTimer = 50;
        TouchTip(v);
        Frame(v);
        EXPECT_EQ(w->grabTimer, c.after) << "stage " << c.stage;
        w->grabTimer = 120;
        TouchTip(v);
        Frame(v);
        EXPECT_EQ(w->grabTimer, -1) << "stage " << c.stage;
        EXPECT_EQ(v->objectWork->nextAction, 0);
        FreeTask(v);
        SweepDeferredFree(1);
    }
}

// A standing grab: action 9 with 189, sway speeds tiny random values within
// +-0.0005 (not both zero); stage 4's drop speed 2.0, stage 3's unchanged.
TEST_F(BungeeVineRig, StandingGrabSwaysByATinyRandomAmount) {
    for (int stage : {3, 4}) {
        Task* v = Vine(stage, {1000, 0, 0});
        BungeeVineWork* w = BungeeVineWorkOf(v);
        w->grabTimer = 120;
        Frame(v);
        TouchTip(v);
        PlayerVelocityOf(PlayerVelocityWorks[0])->velocity = {0.0f, -3.0f, 0.0f};
        const float speedBefore = w->dropSpeed;
        Frame(v);
        ASSERT_EQ(w->grabTimer, -1) << stage;
        EXPECT_EQ(PlayerObjectWorks[0]->nextAction, kBungeeActionHang);
        EXPECT_NE(PlayerObjectWorks[0]->flags & kPlayerFlagActionRequest, 0);
        EXPECT_EQ(works_[0].actionArgument, kBungeeMotionGrab);
        EXPECT_LE(std::fabs(w->swaySpeedA), 0.0005f);
        EXPECT_LE(std::fabs(w->swaySpeedB), 0.0005f);
        EXPECT_TRUE(w->swaySpeedA != 0.0f || w->swaySpeedB != 0.0f);
        if (stage == 4) EXPECT_FLOAT_EQ(w->dropSpeed, 2.0f);
        else EXPECT_FLOAT_EQ(w->dropSpeed, speedBefore - w->drop * 0.000014f);
        FreeTask(v);
        SweepDeferredFree(1);
        PlayerObjectWorks[0]->pos = {300.0f, 0.0f, 0.0f};
        PlayerObjectWorks[0]->nextAction = 0;
    }
}

// A moving player's velocity, turned into the vine's frame, is the sway.
TEST_F(BungeeVineRig, MovingGrabSwaysByTheTurnedVelocity) {
    Task* v = Vine(3, {1000, 0, 0}, {0, 0x4000, 0});
    Frame(v);
    TouchTip(v);
    PlayerVelocityOf(PlayerVelocityWorks[0])->velocity = {0.1f, 5.0f, 0.0f};
    Frame(v);
    const BungeeVineWork* w = BungeeVineWorkOf(v);
    ASSERT_EQ(w->grabTimer, -1);
    // (0.1, 0, 0) turned a quarter turn about Y lies along Z.
    EXPECT_NEAR(w->swaySpeedA, 0.0f, 1e-6);
    EXPECT_NEAR(std::fabs(w->swaySpeedB), 0.1f, 1e-6);
}

// ---- Stage 3: hold, snap, release ----

// Held without jump: the drop holds 65 frames, then runs at 2.0 (the grab
// frame's 0.2 and spring on top); beyond 1600 it snaps (speed -0.3 x |speed|,
// effect 0x3, one vibration more), the rebound releases the rider (action
// 15) into one "ObjectVantuJump" and the vine frees itself.
TEST_F(BungeeVineRig, Stage3HoldsSnapsAndLaunchesIntoOneFlight) {
    Task* v = Vine(3, {1000, 0, 0});
    BungeeVineWork* w = BungeeVineWorkOf(v);
    Frame(v);
    TouchTip(v);
    Frame(v);  // the grab
    ASSERT_EQ(w->grabTimer, -1);
    EXPECT_EQ(SoundCallCount("Vibrate"), 1);
    // The grab's rumble: value 15, 2 frames, strength 2, for the holder.
    EXPECT_EQ(VibrateCallRecord(), (std::vector<VibrateCall>{{0, 15, 2, 2}}));
    for (int f = 1; f <= 64; ++f) {
        Frame(v);
        EXPECT_FLOAT_EQ(w->drop, 1600.0f) << f;
        EXPECT_EQ(w->framesHeld, f);
    }
    Frame(v);  // frames held becomes 65: speed 2.0, + 0.2, less the spring
    EXPECT_EQ(w->framesHeld, 65);
    EXPECT_FLOAT_EQ(w->drop, 1600.0f);
    EXPECT_FLOAT_EQ(w->dropSpeed, 2.0f + 0.2f - 1600.0f * 0.000014f);
    EXPECT_EQ(v->objectWork->character, 0);
    ResetSoundCallRecord();
    Frame(v);  // beyond 1600 moving down: the snap, and the rebound at once
    // The drop (1600 + speed) is below the snapped floor 2450 - scale Z (0):
    // it is put there (the snap's speed alone: see the next test).
    EXPECT_FLOAT_EQ(w->drop, 2450.0f);
    EXPECT_EQ(v->objectWork->character, 1);
    EXPECT_EQ(v->objectWork->spare, 1);
    EXPECT_TRUE(SnapSounding());
    EXPECT_EQ(SoundCallCount("Vibrate"), 2);  // the snap and the launch
    // The snap's value 18, 0 frames, strength 4; the launch's 15, 0, 4.
    EXPECT_EQ(VibrateCallRecord(), (std::vector<VibrateCall>{{0, 18, 0, 4}, {0, 15, 0, 4}}));
    EXPECT_EQ(PlayerObjectWorks[0]->nextAction, kBungeeActionRelease);
    EXPECT_EQ(works_[0].actionArgument, 0);
    EXPECT_EQ(w->grabTimer, 1);  // released (0), then counted in the same frame
    EXPECT_EQ(CountTasksNamed("ObjectVantuJump"), 1);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(&v->spare[1])[2], 1);
    EXPECT_EQ(v->exec, &FreeTask);
}

// The vine's placement row (always spawned) through the placement manager:
// the launched vine frees itself, which empties its slot, and the manager's
// next pass makes a fresh vine there, its hold and snap undone.
TEST_F(BungeeVineRig, PlacementBringsAFreedVineBackFresh) {
    std::vector<uint8_t> data =
        fixture::SetFileBytes({{kStg03RowBangieTuta, {0, 0, 0}, {0.0f, 0.0f, 0.0f}, {1000.0f, 0.0f, 0.0f}}});
    const uint32_t count = 1;  // the merged data's header count is in host order
    std::memcpy(data.data(), &count, sizeof count);
    const int16_t savedRings = StageRingTotal, savedHudRings = HudStageRingTotal;
    ASSERT_EQ(CreateSetObject(const_cast<ObjectList*>(Stg03ObjectList()), data.data()), 1);
    SetObjectSlot& slot = SetObjectSlots[0];
    ExecTaskLevel(0);
    ASSERT_NE(slot.flags & kSetSlotLoaded, 0);
    EXPECT_EQ(slot.spawnCount, 1);
    Task* v = slot.task;
    Frame(v);  // the loader
    ASSERT_EQ(v->exec, &BungeeVineExec);
    const int32_t timerAtLoad = BungeeVineWorkOf(v)->grabTimer;
    Frame(v);
    TouchTip(v);
    Frame(v);  // the grab
    ASSERT_EQ(BungeeVineWorkOf(v)->grabTimer, -1);
    for (int f = 0; f < 200 && v->exec != &FreeTask; ++f) Frame(v);
    ASSERT_EQ(v->exec, &FreeTask);
    EXPECT_EQ(CountTasksNamed("ObjectVantuJump"), 1);
    ExecTaskLevel(0);  // still there: nothing new
    EXPECT_EQ(slot.spawnCount, 1);
    Frame(v);  // frees it
    SweepDeferredFree(1);
    EXPECT_EQ(slot.flags & kSetSlotLoaded, 0);
    EXPECT_NE(slot.flags & kSetSlotActive, 0);
    ExecTaskLevel(0);
    ASSERT_NE(slot.flags & kSetSlotLoaded, 0);
    EXPECT_EQ(slot.spawnCount, 2);
    Task* again = slot.task;
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->setEntry, &slot);
    Frame(again);  // its loader
    const BungeeVineWork* w = BungeeVineWorkOf(again);
    ASSERT_NE(w, nullptr);
    EXPECT_FLOAT_EQ(w->drop, 2600.0f - 1000.0f);
    EXPECT_FLOAT_EQ(w->dropSpeed, 0.0f);
    EXPECT_EQ(w->grabTimer, timerAtLoad);
    EXPECT_EQ(w->framesHeld, 0);
    EXPECT_EQ(again->objectWork->character, 0);  // not snapped
    EXPECT_EQ(again->objectWork->spare, 0);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(&again->spare[1])[2], 0);  // not launched
    EXPECT_EQ(slot.savedByte, 1);
    // Grabbed again, it holds as the first did.
    Frame(again);
    TouchTip(again);
    Frame(again);
    EXPECT_EQ(w->grabTimer, -1);
    FreeSetObject();
    StageRingTotal = savedRings;
    HudStageRingTotal = savedHudRings;
}

// With scale Z 1000 the snapped floor (1450) and the release limit (1600)
// lie below the snapped drop: the snap's -0.3 x |speed| stands, the rider
// still held (+ 0.2) and the snapped spring pulling.
TEST_F(BungeeVineRig, Stage3SnapTurnsTheSpeedToMinusThreeTenthsOfItself) {
    Task* v = Vine(3, {1000, 0, 1000});
    BungeeVineWork* w = BungeeVineWorkOf(v);
    Frame(v);
    TouchTip(v);
    Frame(v);
    ASSERT_EQ(w->grabTimer, -1);
    for (int f = 1; f <= 65; ++f) Frame(v);
    ASSERT_EQ(v->objectWork->character, 0);
    const float before = w->dropSpeed, dropBefore = w->drop;
    ASSERT_GT(before, 0.0f);
    Frame(v);
    EXPECT_EQ(v->objectWork->character, 1);
    EXPECT_FLOAT_EQ(w->drop, dropBefore + before);
    EXPECT_FLOAT_EQ(w->dropSpeed, -0.3f * std::fabs(before) + 0.2f - (dropBefore + before) * 0.00014f);
    EXPECT_EQ(w->grabTimer, -1);
}

// With jump held the snap waits for 2600: the drop is stopped there.
TEST_F(BungeeVineRig, Stage3SnapsAt2600WithJumpHeld) {
    Task* v = Vine(3, {1000, 0, 0});
    BungeeVineWork* w = BungeeVineWorkOf(v);
    Frame(v);
    TouchTip(v);
    Frame(v);
    ControlRecords[0].held = kBungeeJumpButton;
    float most = 0.0f;
    for (int f = 0; f < 1000 && v->objectWork->character == 0; ++f) {
        Frame(v);
        most = std::fmax(most, w->drop);
        if (v->objectWork->character == 0) EXPECT_LE(w->drop, 2600.0f);
    }
    ASSERT_EQ(v->objectWork->character, 1);
    EXPECT_GT(most, 1600.0f);
    // Stopped at 2600 and, snapped within 2600 - scale Z, let go at once.
    EXPECT_FLOAT_EQ(w->drop, 2600.0f);
    EXPECT_EQ(PlayerObjectWorks[0]->nextAction, kBungeeActionRelease);
    EXPECT_EQ(works_[0].actionArgument, 0);
}

// Hurt (status 0x4000) releases the holder without a flight.
TEST_F(BungeeVineRig, Stage3LetsAHurtHolderGo) {
    Task* v = Vine(3, {1000, 0, 0});
    Frame(v);
    TouchTip(v);
    Frame(v);
    works_[0].status = kPlayerStatusMissed;
    Frame(v);
    EXPECT_EQ(BungeeVineWorkOf(v)->grabTimer, 1);  // released (0), then counted
    EXPECT_EQ(PlayerObjectWorks[0]->nextAction, kBungeeActionRelease);
    EXPECT_EQ(CountTasksNamed("ObjectVantuJump"), 0);
}

// Stage 3 under a time stop: a vine grabbed before it freezes (frames held
// stay), one grabbed during it keeps counting; stage 4 ignores the stop.
TEST_F(BungeeVineRig, TimeStopFreezesOnlyAVineGrabbedBeforeIt) {
    struct StopCase {
        int stage;
        bool grabInStop;
        bool moves;
    } cases[] = {{3, false, false}, {3, true, true}, {4, false, true}};
    for (const StopCase& c : cases) {
        Task* v = Vine(c.stage, {1000, 0, 0});
        BungeeVineWork* w = BungeeVineWorkOf(v);
        w->grabTimer = 120;
        Frame(v);
        TouchTip(v);
        TimeStopMask = c.grabInStop ? 1 : 0;
        Frame(v);
        ASSERT_EQ(w->grabTimer, -1);
        TimeStopMask = 1;
        const float swayBefore = w->swayA;
        const int32_t heldBefore = w->framesHeld;
        const float dropSpeedBefore = w->dropSpeed;
        Frame(v);
        const bool moved = w->swayA != swayBefore || w->framesHeld != heldBefore || w->dropSpeed != dropSpeedBefore;
        EXPECT_EQ(moved, c.moves) << "stage " << c.stage << " grab in stop " << c.grabInStop;
        TimeStopMask = 0;
        FreeTask(v);
        SweepDeferredFree(1);
        PlayerObjectWorks[0]->pos = {300.0f, 0.0f, 0.0f};
    }
}

// ---- Stage 4 ----

// Three full-length stops count (drop stopped at 2600); from then on the
// limit is 2600 - scale Z and nothing more counts.
TEST_F(BungeeVineRig, Stage4CountsThreeStopsBeforeTheShorterLimit) {
    Task* v = Vine(4, {1000, 0, 100});
    BungeeVineWork* w = BungeeVineWorkOf(v);
    Frame(v);
    for (int stop = 1; stop <= 4; ++stop) {
        w->drop = 2599.0f;
        w->dropSpeed = 5.0f;
        Frame(v);
        const float limit = stop <= 3 ? 2600.0f : 2500.0f;
        EXPECT_FLOAT_EQ(w->drop, limit) << stop;
        EXPECT_EQ(v->objectWork->spare, stop <= 3 ? stop : 3);
        EXPECT_EQ(v->objectWork->character, 1);
        EXPECT_FLOAT_EQ(w->dropSpeed, 0.0f - limit * 0.00014f);
    }
}

// A jump press launches along (Z angle x 0.1, |drop speed| + scale Y, 0)
// turned by the Y angle; a zero vector releases without a push.
TEST_F(BungeeVineRig, Stage4LaunchesAlongItsVectorAndNotAlongAZeroOne) {
    struct LaunchCase {
        int16_t zAngle;
        float scaleY;
        bool pushes;
    } cases[] = {{30, 10.0f, true}, {0, -0.5f, false}};
    for (const LaunchCase& c : cases) {
        Task* v = Vine(4, {1000, c.scaleY, 0}, {0, 0, c.zAngle});
        BungeeVineWork* w = BungeeVineWorkOf(v);
        w->grabTimer = 120;
        Frame(v);
        TouchTip(v);
        Frame(v);
        ASSERT_EQ(w->grabTimer, -1);
        w->drop = 2000.0f;
        w->dropSpeed = 0.5f;
        ControlRecords[0].pressed = kBungeeJumpButton;
        PlayerVelocityOf(PlayerVelocityWorks[0])->velocity = {0, 0, 0};
        Frame(v);
        ControlRecords[0].pressed = 0;
        EXPECT_EQ(w->grabTimer, 1);  // released (0), then counted
        const VxVector vel = PlayerVelocityOf(PlayerVelocityWorks[0])->velocity;
        if (c.pushes) {
            EXPECT_EQ(PlayerObjectWorks[0]->nextAction, 7);  // the launch's own request
            EXPECT_NEAR(vel.x, 3.0f, 1e-4);
            EXPECT_NEAR(vel.y, 10.5f, 1e-4);
            EXPECT_NEAR(vel.z, 0.0f, 1e-4);
        } else {
            EXPECT_EQ(PlayerObjectWorks[0]->nextAction, kBungeeActionRelease);
            EXPECT_FALSE(std::isnan(vel.x) || std::isnan(vel.y) || std::isnan(vel.z));
            EXPECT_EQ(vel.y, 0.0f);
        }
        EXPECT_FLOAT_EQ(w->dropSpeed, -0.4f - 2000.5f * 0.000014f);
        FreeTask(v);
        SweepDeferredFree(1);
        PlayerObjectWorks[0]->pos = {300.0f, 0.0f, 0.0f};
    }
}

// ---- Lifecycle ----

// A cleared saved byte frees the vine; the destructor frees the node copies
// and the record and clears the slot; nothing is done with no player near.
TEST_F(BungeeVineRig, SavedByteZeroFreesAndTheDestructorClearsTheSlot) {
    Task* v = Vine(3, {1000, 0, 0});
    Frame(v);
    PlayerObjectWorks[0]->pos = {5000.0f, 0.0f, 0.0f};
    const BungeeVineWork before = *BungeeVineWorkOf(v);
    Frame(v);
    EXPECT_EQ(std::memcmp(&before, BungeeVineWorkOf(v), sizeof before), 0);
    v->setEntry->savedByte = 0;
    Frame(v);
    EXPECT_EQ(v->exec, &FreeTask);
    BungeeVineDestructor(v);
    EXPECT_EQ(v->userWork, nullptr);
    v->destructor = nullptr;
}

// A failed allocation (the record, then the node copies) leaves the loader
// in place to try again next frame, holding nothing; the next frame loads.
TEST_F(BungeeVineRig, FailedAllocationRetriesNextFrame) {
    for (int32_t allowed : {0, 1}) {
        Task* v = Vine(3, {1000, 0, 0}, {0, 0, 0}, {0, 0, 0}, false);
        ASSERT_NE(v, nullptr);
        SweepDeferredFree(1);
        const size_t held = GameBlocksHeld();
        SetAllocationFailureAfter(allowed);
        Frame(v);
        SetAllocationFailureAfter(-1);
        EXPECT_EQ(v->exec, &BungeeVineLoad) << allowed;
        EXPECT_EQ(v->userWork, nullptr);
        SweepDeferredFree(1);
        EXPECT_EQ(GameBlocksHeld(), held);
        Frame(v);
        EXPECT_EQ(v->exec, &BungeeVineExec);
        ASSERT_NE(BungeeVineWorkOf(v), nullptr);
        EXPECT_NE(BungeeVineWorkOf(v)->nodes, nullptr);
        FreeTask(v);
        SweepDeferredFree(1);
    }
}

// ---- Stage 4's vertical vine solver ----

// The ellipse vector is 1 long at angle 0 and |factor| long at a quarter
// turn; at swing 0 the vine hangs 206.5 straight below its position; the
// snap byte fixes the length at 100 degrees' (0x471C).
TEST_F(BungeeVineRig, SwingSolverHangsAndSwings) {
    float length = 0.0f;
    int32_t angle = 0;
    EllipseSwingVector(0, 2.0f, &length, &angle);
    EXPECT_FLOAT_EQ(length, 1.0f);
    EXPECT_EQ(angle, 0);
    EllipseSwingVector(0x4000, 2.0f, &length, &angle);
    EXPECT_NEAR(length, 2.0f, 1e-5);
    EXPECT_NEAR(angle, 0x4000, 2);
    Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, &EmptyFunction, "TATETUTA");
    t->objectWork->pos = {10.0f, 500.0f, 20.0f};
    VxVector tip{};
    int32_t a = 0, b = 0;
    SolveSwingVineTip(t, 0, 1.0f, 0, &tip, &a, &b, &length, &angle);
    EXPECT_NEAR(tip.x, 10.0f, 1e-3);
    EXPECT_NEAR(tip.y, 500.0f - kSwingVineDrop, 1e-3);
    EXPECT_NEAR(tip.z, 20.0f, 1e-3);
    t->objectWork->character = 1;
    SolveSwingVineTip(t, 0, 2.0f, 0, &tip, &a, &b, &length, &angle);
    const double r = 100.0 * 3.14159265358979 / 180.0;
    EXPECT_NEAR(length, std::hypot(std::cos(r), 2.0 * std::sin(r)), 1e-3);
    EXPECT_EQ(angle, 0);
}

// ---- Drawing ----

// The vine drawn with a green quad on every model node: placed 2 below the
// origin with scale X 0 its grab piece (node 21) lies on the origin, the
// piece above it 6 higher (out of view) and the end node has no model; moved
// along X the quad moves with it; with no player within 4000 nothing is drawn.
class BungeeVineDrawTest : public effecttest::EffectDrawScene {
protected:
    void SetUp() override {
        EffectDrawScene::SetUp();
        if (HasFatalFailure()) return;
        vxClearDisplayListCache();
        slots_.Take(true, true);
        player_ = CreateTaskWithWorks(kTaskWorkObject, 1, &EmptyFunction, "player");
        ASSERT_NE(player_, nullptr);
        static const CollisionShape body = {0, kShapeSphere, 0, 0, 0, {0, 0, 0}, 4, 0, 0, 0, 0, 0};
        CollisionInit(player_, &body, 1, 0);
        player_->objectWork->pos = {0.0f, 0.0f, 300.0f};
        PlayerObjectWorks[0] = player_->objectWork;
        PlayerWorks[0] = &work_;
        for (VxChunkModel*& m : models_) m = &quad_.model;
        SetBungeeVineModels(3, models_, kBungeeVineNodes);
    }
    void TearDown() override {
        SetBungeeVineModels(3, nullptr, 0);
        FreeAllTasks();
        SweepDeferredFree(1);
        PlayerObjectWorks[0] = nullptr;
        PlayerWorks[0] = nullptr;
        slots_.Restore();
        EffectDrawScene::TearDown();
    }
    uint32_t At(const std::vector<uint8_t>& frame, float x, float y) const {
        int px = 0, py = 0;
        Project(x, y, &px, &py);
        return Pixel(frame, px, py) & 0x00FFFFFFu;
    }
    std::vector<uint8_t> DrawVine(Task* t) {
        vxClearDisplayListCache();
        ClearFrame();
        BungeeVineDisplay(t);
        return Frame();
    }
    Task* LoadedVine(VxVector at) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, &BungeeVineLoad, "BANGIETUTA");
        t->objectWork->pos = at;
        t->exec(t);
        return t;
    }

    sampletest::PlayerSlotsAside slots_;
    Task* player_ = nullptr;
    PlayerWork work_{};
    modeltest::ColourQuad quad_{0, 255, 0, 0.4f, 0.4f, 1.0f};
    VxChunkModel* models_[kBungeeVineNodes] = {};
};

TEST_F(BungeeVineDrawTest, TheGrabPieceIsDrawnAtTheChainsEnd) {
    Task* t = LoadedVine({0.0f, -2.0f, 0.0f});
    ASSERT_NE(BungeeVineWorkOf(t), nullptr);
    auto frame = DrawVine(t);
    EXPECT_TRUE(modeltest::Near(At(frame, 0.0f, 0.0f), 0x00FF00u, 8)) << std::hex << At(frame, 0.0f, 0.0f);
    EXPECT_EQ(At(frame, 0.0f, 1.5f), 0u);
    EXPECT_EQ(At(frame, 0.0f, -1.5f), 0u);
    EXPECT_EQ(At(frame, 1.5f, 0.0f), 0u);
    t->objectWork->pos.x = 1.5f;
    BungeeVineWorkOf(t)->anchor.x = 1.5f;
    frame = DrawVine(t);
    EXPECT_TRUE(modeltest::Near(At(frame, 1.5f, 0.0f), 0x00FF00u, 8)) << std::hex << At(frame, 1.5f, 0.0f);
    EXPECT_EQ(At(frame, 0.0f, 0.0f), 0u);
    player_->objectWork->pos = {0.0f, 0.0f, 5000.0f};
    frame = DrawVine(t);
    EXPECT_EQ(At(frame, 1.5f, 0.0f), 0u);
}

}  // namespace
