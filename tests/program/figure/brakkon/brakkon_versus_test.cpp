// The digger family's sunglasses and two-player specials: the sunglasses
// turn on over 30 + 8 manager runs (mask bit and tint from the 39th run, the
// same byte the rings and item boxes read) and a jump press takes them off;
// the earthquake hits when its task ends (not in the first 60 frames of play,
// after a stage clear or in a time stop; an airborne victim is shaken but
// stays up); the earthflame's hit on its 25th run remaps the victim's stick
// (720 steps for the bat's alternative) until the task's end clears it, and
// outside versus play misses a victim at or above its jog speed; the power
// flash's durations, its input switch and one flash per attacker at a time.
// Drawn off-screen: the sunglasses tint and the power flash's quad.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "port/pad.h"
#include "port/shell_state.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/camera/camera.h"
#include "src/figure/brakkon/brakkon.h"
#include "src/figure/brakkon/brakkon_versus.h"
#include "src/figure/vantu/vantu_versus.h"
#include "src/kernel/game_flow.h"
#include "src/frontend/hud.h"
#include "src/kernel/memory.h"
#include "src/object/o_ring.h"
#include "src/land/pathctrl.h"
#include "src/player/player.h"
#include "src/player/player_actions.h"
#include "src/player/player_input.h"
#include "src/player/score.h"
#include "src/kernel/screen_viewport.h"
#include "src/kernel/sequence.h"
#include "src/sound/sound.h"
#include "src/kernel/stage_session.h"
#include "src/kernel/task.h"
#include "tests/support/game_dir.h"
#include "tests/support/screen_scene.h"

namespace {

Task* BrakkonVersusFindTask(const char* name) {
    for (Task* head : TaskLevelHeads) {
        if (head == nullptr) continue;
        Task* t = head;
        do {
            if (t->name != nullptr && t->exec != &FreeTask && std::string(t->name) == name) return t;
            t = t->next;
        } while (t != nullptr && t != head);
    }
    return nullptr;
}

// Runs the named task's exec until it is freed: the number of runs (0: still
// there after `limit`).
int RunsUntilFreed(const char* name, int limit) {
    for (int run = 1; run <= limit; ++run) {
        Task* task = BrakkonVersusFindTask(name);
        if (task == nullptr) return 0;
        task->exec(task);
        if (BrakkonVersusFindTask(name) == nullptr) return run;
    }
    return 0;
}

void RunTask(Task* task, int runs) {
    for (int i = 0; i < runs; ++i) task->exec(task);
}

int8_t IdOf(int8_t kind) { return kind == kBrakkonKindDigger || kind == kBrakkonKindDiggerAlt ? 4 : 5; }

// Two bare digger-family players standing on the ground: records in the
// per-player tables, no tasks.
struct TwoDiggers {
    ObjectWork objects[2]{};
    BrakkonWork brakkon[2]{};
    PlayerVelocityWork velocity[2]{};
    void Enter(int8_t kind0, int8_t kind1) {
        const int8_t kinds[2] = {kind0, kind1};
        for (int p = 0; p < 2; ++p) {
            brakkon[p] = {};
            PlayerWork& w = brakkon[p].player;
            w.playerNumber = int8_t(p);
            w.kind = kinds[p];
            w.characterId = IdOf(kinds[p]);
            w.physics = PlayerPhysicsTable[kinds[p]];
            objects[p] = {};
            objects[p].flags = kPlayerFlagOnGround;
            velocity[p] = {};
            PlayerObjectWorks[p] = &objects[p];
            PlayerWorks[p] = &w;
            PlayerVelocityWorks[p] = &velocity[p];
        }
    }
    void Leave() {
        for (int p = 0; p < 2; ++p) {
            PlayerObjectWorks[p] = nullptr;
            PlayerWorks[p] = nullptr;
            PlayerVelocityWorks[p] = nullptr;
        }
    }
    PlayerWork& W(int p) { return brakkon[p].player; }
};

void BrakkonVersusResetVersusState() {
    TwoPlayerMode = 1;
    CurrentStage = 10;
    StageEnded = 0;
    TimeStopOwner = 0;
    FrozenPlayersMask = 0;
    SessionLogicSteps = 1000;
    SunglassesMask = 0;
    PowerFlashTasks[0] = PowerFlashTasks[1] = nullptr;
    std::memset(SpecialReady, 0, sizeof SpecialReady);
    std::memset(SpecialCooldown, 0, sizeof SpecialCooldown);
    std::memset(ControlRecords, 0, sizeof ControlRecords);
    std::memset(ActionButtons, 0, sizeof ActionButtons);
    std::memset(AnalogInput, 0, sizeof AnalogInput);
    PlayerControlEnabled[0] = PlayerControlEnabled[1] = 1;
    SetVersusHandicapLevel(0, 0);
    SetVersusHandicapLevel(1, 0);
    for (CameraBlock& c : CameraBlocks) {
        c.shakeState = 0;
        c.shakeTimer = 0;
        c.shakeAmplitude = 0.0f;
    }
}

class BrakkonSpecialTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        BrakkonVersusResetVersusState();
        players_.Enter(kBrakkonKindDigger, kBrakkonKindBat);
    }
    void TearDown() override {
        SetAllocationFailureAfter(-1);
        FreeAllTasks();
        SweepDeferredFree(1);
        players_.Leave();
        BrakkonVersusResetVersusState();
        TwoPlayerMode = 0;
        CurrentStage = 0;
        SessionLogicSteps = 0;
    }
    int32_t Check(int p) { return CheckBrakkon2PSpecialAttack(&players_.W(p), &players_.objects[p]); }

    TwoDiggers players_;
};

// ---- The trigger and the dispatch ----

// Versus play (or stage 33), no hold-off, no stage clear, standing or
// running; level 3 (85) before 2 (84) before 1 (83). Level 3 waits (1, no
// request) only for the same player's running power flash.
TEST_F(BrakkonSpecialTest, TheCheckPushesTheHighestEarnedLevel) {
    struct Case {
        const char* what;
        uint8_t mode;
        int16_t stage;
        uint8_t cooldown, ended, action;
        uint8_t levels[3];
        int flashOf;  // -1 none, else the attacker whose power flash runs
        int32_t result;
        int8_t request;  // 0: none pushed
    };
    const Case cases[] = {
        {"levels 3 and 2", 1, 10, 0, 0, 0, {0, 1, 1}, -1, 1, 85},
        {"levels 2 and 1", 1, 10, 0, 0, 1, {1, 1, 0}, -1, 1, 84},
        {"level 1", 1, 10, 0, 0, 0, {1, 0, 0}, -1, 1, 83},
        {"nothing earned", 1, 10, 0, 0, 0, {0, 0, 0}, -1, 0, 0},
        {"one-player stage 33", 0, 33, 0, 0, 0, {1, 0, 0}, -1, 1, 83},
        {"one-player stage 42", 0, 42, 0, 0, 0, {1, 1, 1}, -1, 0, 0},
        {"hold-off", 1, 10, 1, 0, 0, {1, 1, 1}, -1, 0, 0},
        {"stage cleared", 1, 10, 0, 1, 0, {1, 1, 1}, -1, 0, 0},
        {"jumping", 1, 10, 0, 0, 6, {1, 1, 1}, -1, 0, 0},
        {"own flash running", 1, 10, 0, 0, 0, {1, 1, 1}, 0, 1, 0},
        {"other's flash running", 1, 10, 0, 0, 0, {0, 0, 1}, 1, 1, 85},
    };
    Task dummy{};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BrakkonVersusResetVersusState();
        players_.Enter(kBrakkonKindDigger, kBrakkonKindBat);
        TwoPlayerMode = c.mode;
        CurrentStage = c.stage;
        SpecialCooldown[0] = c.cooldown;
        StageEnded = c.ended;
        players_.objects[0].action = c.action;
        std::memcpy(SpecialReady[0], c.levels, 3);
        if (c.flashOf >= 0) PowerFlashTasks[c.flashOf] = &dummy;
        EXPECT_EQ(Check(0), c.result);
        EXPECT_EQ(players_.W(0).requestCount, c.request != 0 ? 1 : 0);
        if (c.request != 0) {
            EXPECT_EQ(players_.W(0).requests[0], c.request);
        }
        PowerFlashTasks[0] = PowerFlashTasks[1] = nullptr;
    }
}

// The request handler starts each special on the action button: 82 the
// sunglasses, 83-85 the three specials, each using up its level.
TEST_F(BrakkonSpecialTest, TheActionButtonStartsTheQueuedSpecial) {
    struct Case {
        int8_t request;
        const char* task;
    };
    const Case cases[] = {{82, "BrakkonSunglassesMan"},
                          {83, "Brakkon2PEarthquakeMan"},
                          {84, "Brakkon2PEarthflameMan"},
                          {85, "Brakkon2PPowerFlashMan"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.task);
        FreeAllTasks();
        SweepDeferredFree(1);
        BrakkonVersusResetVersusState();
        players_.Enter(kBrakkonKindDigger, kBrakkonKindBat);
        PlayerWork& w = players_.W(0);
        if (c.request == 82) {
            PushActionRequest(&w, 82);
        } else {
            SpecialReady[0][c.request - 83] = 1;
            ASSERT_EQ(Check(0), 1);
        }
        ASSERT_EQ(w.requestCount, 1);
        // Not without the button.
        EXPECT_EQ(TakeBrakkonActionRequest(&players_.objects[0], &players_.velocity[0], &w, &players_.brakkon[0]), 0);
        EXPECT_EQ(BrakkonVersusFindTask(c.task), nullptr);
        ActionButtons[0].actionPressed = 1;
        EXPECT_EQ(TakeBrakkonActionRequest(&players_.objects[0], &players_.velocity[0], &w, &players_.brakkon[0]), 1);
        EXPECT_NE(BrakkonVersusFindTask(c.task), nullptr);
        EXPECT_EQ(SpecialReady[0][0] | SpecialReady[0][1] | SpecialReady[0][2], 0);
    }
}

// ---- Sunglasses ----

// The counter runs from the start; once it was above 30 before a run the
// angle turns 0x400 a run: 0x400 on the 32nd run, 0x2000 and the mask bit
// on the 39th. The mask is the byte the rings and item boxes read.
TEST_F(BrakkonSpecialTest, SunglassesComeOnAtTheThirtyNinthRun) {
    PlayerWork& w = players_.W(0);
    w.upgrades = kPlayerUpgradeDiggerSunglasses;
    StartBrakkonSunglasses(&w, &players_.objects[0]);
    EXPECT_EQ(players_.objects[0].action, 53);
    EXPECT_EQ(w.motion.requested, 135);
    Task* task = BrakkonVersusFindTask("BrakkonSunglassesMan");
    ASSERT_NE(task, nullptr);
    RunTask(task, 31);
    EXPECT_EQ(players_.brakkon[0].sunglassesAngle, 0);
    RunTask(task, 1);
    EXPECT_EQ(players_.brakkon[0].sunglassesAngle, 0x400);
    RunTask(task, 6);  // 38 runs
    EXPECT_EQ(players_.brakkon[0].sunglassesAngle, 0x1C00);
    EXPECT_EQ(SunglassesMask & 1, 0);
    EXPECT_EQ(HiddenObjectMask & 1, 0);
    RunTask(task, 1);  // the 39th
    EXPECT_EQ(players_.brakkon[0].sunglassesAngle, 0x2000);
    EXPECT_EQ(SunglassesMask, 1);
    EXPECT_EQ(HiddenObjectMask, 1);
    RunTask(task, 100);
    EXPECT_EQ(SunglassesMask, 1);
    EXPECT_NE(BrakkonVersusFindTask("BrakkonSunglassesMan"), nullptr);

    // The bat (player 1) turns to its own motion and its own bit.
    StartBrakkonSunglasses(&players_.W(1), &players_.objects[1]);
    EXPECT_EQ(players_.W(1).motion.requested, 177);
}

// A jump press, a stage's end or the player's object gone take them off:
// mask bit clear, angle 0.
TEST_F(BrakkonSpecialTest, AJumpPressEndsTheSunglasses) {
    for (int how = 0; how < 3; ++how) {
        SCOPED_TRACE(how);
        BrakkonVersusResetVersusState();
        players_.Enter(kBrakkonKindDigger, kBrakkonKindBat);
        StartBrakkonSunglasses(&players_.W(1), &players_.objects[1]);
        Task* task = BrakkonVersusFindTask("BrakkonSunglassesMan");
        ASSERT_NE(task, nullptr);
        RunTask(task, 39);
        ASSERT_EQ(SunglassesMask, 2);
        ActionButtons[0].aPressed = 1;  // the other player's jump does nothing
        RunTask(task, 1);
        ASSERT_NE(BrakkonVersusFindTask("BrakkonSunglassesMan"), nullptr);
        ActionButtons[0].aPressed = 0;
        if (how == 0) ActionButtons[1].aPressed = 1;
        else if (how == 1) StageEnded = 1;
        else PlayerObjectWorks[1] = nullptr;
        EXPECT_EQ(RunsUntilFreed("BrakkonSunglassesMan", 1), 1);
        EXPECT_EQ(SunglassesMask, 0);
        EXPECT_EQ(players_.brakkon[1].sunglassesAngle, 0);
    }
}

// ---- Earthquake ----

// The attacker poses (action 64, motion 138, speed zeroed); 60 frames later
// the task ends and the grounded victim's camera shakes (state 1, 60 frames,
// 3.0), it is knocked down (request 24, argument 123, no control 120, 300
// for the bat's alternative) and both pads rumble.
TEST_F(BrakkonSpecialTest, TheEarthquakeHitsWhenItsTaskEnds) {
    for (int8_t kind : {kBrakkonKindDigger, kBrakkonKindBatAlt}) {
        SCOPED_TRACE(int(kind));
        FreeAllTasks();
        SweepDeferredFree(1);
        BrakkonVersusResetVersusState();
        players_.Enter(kind, kBrakkonKindDigger);
        PlayerInputWay[0] = PlayerInputWay[1] = 1;
        VibrationEnabled = 1;
        DemoMode = 0;
        SoundPauseFlag = 0;
        StopAllVibration();
        PlayerWork& w = players_.W(0);
        w.localSpeed = {2.0f, 0.5f, 0.0f};
        PlayerVelocityOf(&players_.velocity[0])->velocity = {1.0f, 0.5f, 1.0f};
        SpecialReady[0][0] = 1;
        StartBrakkon2PEarthquake(&players_.objects[0], &players_.velocity[0], &w);
        EXPECT_EQ(SpecialReady[0][0], 0);
        EXPECT_EQ(players_.objects[0].action, 64);
        EXPECT_EQ(w.motion.requested, kind == kBrakkonKindDigger ? 138 : 178);
        EXPECT_EQ(w.localSpeed.x, 0.0f);
        EXPECT_EQ(PlayerVelocityOf(&players_.velocity[0])->velocity.y, 0.0f);
        Task* task = BrakkonVersusFindTask("Brakkon2PEarthquakeMan");
        ASSERT_NE(task, nullptr);
        RunTask(task, 60);
        EXPECT_EQ(CameraBlocks[1].shakeState, 0);
        EXPECT_EQ(players_.objects[1].flags & kPlayerFlagActionRequest, 0);
        EXPECT_EQ(RunsUntilFreed("Brakkon2PEarthquakeMan", 5), 1);
        EXPECT_EQ(CameraBlocks[1].shakeState, 1);
        EXPECT_EQ(CameraBlocks[1].shakeTimer, 60);
        EXPECT_EQ(CameraBlocks[1].shakeAmplitude, 3.0f);
        EXPECT_EQ(CameraBlocks[0].shakeState, 0);
        EXPECT_NE(players_.objects[1].flags & kPlayerFlagActionRequest, 0);
        EXPECT_EQ(players_.objects[1].nextAction, 24);
        EXPECT_EQ(players_.W(1).actionArgument, 123);
        EXPECT_EQ(players_.W(1).noControlTimer, kind == kBrakkonKindBatAlt ? 300 : 120);
        EXPECT_GT(VibrationFramesLeft(1), 0);
        EXPECT_GT(VibrationFramesLeft(0), 0);
        StopAllVibration();
    }
    PlayerInputWay[0] = PlayerInputWay[1] = 0;
}

// No hit when the task ends in the first 60 frames of play, after a stage
// clear or while one player runs alone: no shake, no knock, no rumble. At
// frame 60 it hits.
TEST_F(BrakkonSpecialTest, AnEarthquakeEarlyAfterAClearOrInATimeStopDoesNotHit) {
    struct Case {
        const char* what;
        uint32_t steps;
        uint8_t ended, timeStop;
        bool hits;
    };
    const Case cases[] = {{"frame 59", 59, 0, 0, false},
                          {"frame 60", 60, 0, 0, true},
                          {"stage cleared", 1000, 1, 0, false},
                          {"time stop", 1000, 0, 2, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FreeAllTasks();
        SweepDeferredFree(1);
        BrakkonVersusResetVersusState();
        players_.Enter(kBrakkonKindDigger, kBrakkonKindBat);
        PlayerInputWay[0] = PlayerInputWay[1] = 1;
        VibrationEnabled = 1;
        DemoMode = 0;
        SoundPauseFlag = 0;
        StopAllVibration();
        StartBrakkon2PEarthquake(&players_.objects[0], &players_.velocity[0], &players_.W(0));
        Task* task = BrakkonVersusFindTask("Brakkon2PEarthquakeMan");
        ASSERT_NE(task, nullptr);
        RunTask(task, 60);
        SessionLogicSteps = c.steps;
        StageEnded = c.ended;
        TimeStopOwner = c.timeStop;
        EXPECT_EQ(RunsUntilFreed("Brakkon2PEarthquakeMan", 5), 1);
        EXPECT_EQ(CameraBlocks[1].shakeState, c.hits ? 1 : 0);
        EXPECT_EQ((players_.objects[1].flags & kPlayerFlagActionRequest) != 0, c.hits);
        EXPECT_EQ(VibrationFramesLeft(1) > 0, c.hits);
        StopAllVibration();
    }
    PlayerInputWay[0] = PlayerInputWay[1] = 0;
}

// Off the ground the victim's camera shakes and the pads rumble, but it is
// not knocked down; an airborne attacker does not pose.
TEST_F(BrakkonSpecialTest, AnAirborneVictimIsShakenButNotKnockedDown) {
    PlayerInputWay[0] = PlayerInputWay[1] = 1;
    VibrationEnabled = 1;
    DemoMode = 0;
    SoundPauseFlag = 0;
    StopAllVibration();
    players_.objects[0].flags = 0;
    players_.objects[0].action = 6;
    players_.objects[1].flags = 0;
    players_.objects[1].action = 6;
    StartBrakkon2PEarthquake(&players_.objects[0], &players_.velocity[0], &players_.W(0));
    EXPECT_EQ(players_.objects[0].action, 6);
    EXPECT_EQ(RunsUntilFreed("Brakkon2PEarthquakeMan", 100), 61);
    EXPECT_EQ(CameraBlocks[1].shakeState, 1);
    EXPECT_EQ(CameraBlocks[1].shakeAmplitude, 3.0f);
    EXPECT_EQ(players_.objects[1].flags & kPlayerFlagActionRequest, 0);
    EXPECT_EQ(players_.objects[1].action, 6);
    EXPECT_EQ(players_.W(1).noControlTimer, 0);
    EXPECT_GT(VibrationFramesLeft(1), 0);
    EXPECT_GT(VibrationFramesLeft(0), 0);
    StopAllVibration();
    PlayerInputWay[0] = PlayerInputWay[1] = 0;
}

// ---- Earthflame ----

// The hit on the 25th run: the damage bit and 720 steps of remapped stick
// for the bat's alternative (600 for the digger); the task ends on its
// 626th run and its end sets the timer back to 0.
TEST_F(BrakkonSpecialTest, AKindSixteenEarthflameRemapsFor720StepsUntilItsEnd) {
    for (int8_t kind : {kBrakkonKindBatAlt, kBrakkonKindDigger}) {
        SCOPED_TRACE(int(kind));
        FreeAllTasks();
        SweepDeferredFree(1);
        BrakkonVersusResetVersusState();
        players_.Enter(kind, kBrakkonKindDigger);
        SpecialReady[0][1] = 1;
        StartBrakkon2PEarthflame(&players_.objects[0], &players_.W(0));
        EXPECT_EQ(SpecialReady[0][1], 0);
        Task* task = BrakkonVersusFindTask("Brakkon2PEarthflameMan");
        ASSERT_NE(task, nullptr);
        RunTask(task, 24);
        EXPECT_EQ(players_.W(1).viewRemapTimer, 0);
        EXPECT_EQ(players_.objects[1].flags & kPlayerFlagDamaged, 0);
        RunTask(task, 1);
        EXPECT_EQ(players_.W(1).viewRemapTimer, kind == kBrakkonKindBatAlt ? 720 : 600);
        EXPECT_NE(players_.objects[1].flags & kPlayerFlagDamaged, 0);
        EXPECT_EQ(RunsUntilFreed("Brakkon2PEarthflameMan", 1000), 626 - 25);
        EXPECT_EQ(players_.W(1).viewRemapTimer, 0);
    }
}

// With game mode 0 (stage 33) the hit needs the victim below its jog speed
// (1.39 for the digger), not in the glide and not steering its run; a
// digging victim is missed in any mode.
TEST_F(BrakkonSpecialTest, OutsideVersusTheEarthflameMissesAVictimAtItsJogSpeed) {
    ASSERT_FLOAT_EQ(PlayerPhysicsTable[kBrakkonKindDigger].jogSpeed, 1.39f);
    struct Case {
        const char* what;
        uint8_t mode;
        float speed;
        uint8_t action;
        bool steering;
        bool hit;
    };
    const Case cases[] = {
        {"standing", 0, 0.0f, 0, false, true},           {"just below", 0, 1.38f, 1, false, true},
        {"at the jog speed", 0, 1.39f, 1, false, false}, {"above it", 0, 2.5f, 1, false, false},
        {"gliding", 0, 0.5f, 59, false, false},          {"steering the run", 0, 0.5f, 1, true, false},
        {"digging", 1, 0.0f, 61, false, false},          {"versus, fast", 1, 2.5f, 1, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FreeAllTasks();
        SweepDeferredFree(1);
        BrakkonVersusResetVersusState();
        players_.Enter(kBrakkonKindBat, kBrakkonKindDigger);
        TwoPlayerMode = c.mode;
        CurrentStage = 33;
        PlayerWork& v = players_.W(1);
        // The speed split over two axes: its length counts.
        v.localSpeed = {c.speed * 0.6f, 0.0f, c.speed * 0.8f};
        if (c.speed == 1.39f) v.localSpeed = {1.39f, 0.0f, 0.0f};
        players_.objects[1].action = c.action;
        if (c.steering) {
            v.motion.current = 23;
            AnalogInput[1].magnitude = 0.5f;
        }
        StartBrakkon2PEarthflame(&players_.objects[0], &players_.W(0));
        Task* task = BrakkonVersusFindTask("Brakkon2PEarthflameMan");
        ASSERT_NE(task, nullptr);
        RunTask(task, 25);
        EXPECT_EQ((players_.objects[1].flags & kPlayerFlagDamaged) != 0, c.hit);
        if (c.mode == 0) {
            EXPECT_EQ(v.viewRemapTimer, 0);
        }
    }
}

// Started in the first 60 frames of play the earthflame ends before its hit.
TEST_F(BrakkonSpecialTest, AnEarthflameInTheFirstSixtyFramesEndsAtOnce) {
    SessionLogicSteps = 59;
    StartBrakkon2PEarthflame(&players_.objects[0], &players_.W(0));
    EXPECT_EQ(RunsUntilFreed("Brakkon2PEarthflameMan", 30), 1);
    EXPECT_EQ(players_.objects[1].flags & kPlayerFlagDamaged, 0);
}

// ---- Power flash ----

// Duration: 1800 for the bat's alternative, 300 for the bat in costume 1,
// else 600; 600 more at handicap 4 or 7. The victim's input goes on the 21st
// run and comes back when the task ends after duration + 21 runs.
TEST_F(BrakkonSpecialTest, PowerFlashDurationsFollowTheKindCostumeAndHandicap) {
    struct Case {
        int8_t kind;
        int8_t costume;
        int32_t handicap;
        int duration;
    };
    const Case cases[] = {
        {kBrakkonKindBatAlt, 0, 0, 1800}, {kBrakkonKindBat, 1, 0, 300},       {kBrakkonKindBat, 0, 0, 600},
        {kBrakkonKindDigger, 1, 0, 600},  {kBrakkonKindDiggerAlt, 0, 0, 600}, {kBrakkonKindBatAlt, 1, 4, 2400},
        {kBrakkonKindBat, 1, 7, 900},     {kBrakkonKindDigger, 0, 4, 1200},   {kBrakkonKindDigger, 0, 3, 600},
        {kBrakkonKindDigger, 0, 5, 600},  {kBrakkonKindDigger, 0, 6, 600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.kind) << " costume " << int(c.costume) << " handicap " << c.handicap);
        FreeAllTasks();
        SweepDeferredFree(1);
        BrakkonVersusResetVersusState();
        players_.Enter(c.kind, kBrakkonKindDigger);
        players_.W(0).costume = c.costume;
        SetVersusHandicapLevel(0, c.handicap);
        SpecialReady[0][2] = 1;
        StartBrakkon2PPowerFlash(&players_.objects[0], &players_.W(0));
        EXPECT_EQ(SpecialReady[0][2], 0);
        Task* task = BrakkonVersusFindTask("Brakkon2PPowerFlashMan");
        ASSERT_NE(task, nullptr);
        EXPECT_EQ(PowerFlashTasks[0], task);
        RunTask(task, 20);
        EXPECT_EQ(PlayerControlEnabled[1], 1);
        RunTask(task, 1);
        EXPECT_EQ(PlayerControlEnabled[1], 0);
        EXPECT_EQ(PlayerControlEnabled[0], 1);
        EXPECT_EQ(RunsUntilFreed("Brakkon2PPowerFlashMan", 5000), c.duration);
        EXPECT_EQ(PlayerControlEnabled[1], 1);
        EXPECT_EQ(PowerFlashTasks[0], nullptr);
    }
}

// Mashing every frame after the lead-in: 600 / 6 runs. A stage clear ends
// the flash and leaves the victim without control.
TEST_F(BrakkonSpecialTest, MashingShortensTheFlashAndAClearLeavesTheInputOff) {
    StartBrakkon2PPowerFlash(&players_.objects[0], &players_.W(0));
    Task* task = BrakkonVersusFindTask("Brakkon2PPowerFlashMan");
    ASSERT_NE(task, nullptr);
    RunTask(task, 21);
    ControlRecords[1].pressed = 0x4u;
    EXPECT_EQ(RunsUntilFreed("Brakkon2PPowerFlashMan", 2000), 100);
    ControlRecords[1].pressed = 0;

    StartBrakkon2PPowerFlash(&players_.objects[0], &players_.W(0));
    task = BrakkonVersusFindTask("Brakkon2PPowerFlashMan");
    ASSERT_NE(task, nullptr);
    RunTask(task, 21);
    EXPECT_EQ(PlayerControlEnabled[1], 0);
    StageEnded = 1;
    EXPECT_EQ(RunsUntilFreed("Brakkon2PPowerFlashMan", 10), 1);
    EXPECT_EQ(PlayerControlEnabled[1], 0);
    EXPECT_EQ(PowerFlashTasks[0], nullptr);
}

// While player 0's flash runs its level 3 waits, but player 1 may run its
// own flash at the same time; each end clears only its own entry.
TEST_F(BrakkonSpecialTest, ASecondFlashBySamePlayerWaitsWhileTheOtherMayRunOne) {
    SpecialReady[0][2] = 1;
    StartBrakkon2PPowerFlash(&players_.objects[0], &players_.W(0));
    Task* first = PowerFlashTasks[0];
    ASSERT_NE(first, nullptr);
    // The attacker back on its feet after the pose.
    players_.objects[0].action = 0;
    SpecialReady[0][2] = 1;
    EXPECT_EQ(Check(0), 1);
    EXPECT_EQ(players_.W(0).requestCount, 0);
    SpecialReady[1][2] = 1;
    EXPECT_EQ(Check(1), 1);
    ASSERT_EQ(players_.W(1).requestCount, 1);
    EXPECT_EQ(players_.W(1).requests[0], 85);
    StartBrakkon2PPowerFlash(&players_.objects[1], &players_.W(1));
    players_.objects[1].action = 0;
    Task* second = PowerFlashTasks[1];
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    RunTask(first, 21);
    RunTask(second, 21);
    EXPECT_EQ(PlayerControlEnabled[0], 0);
    EXPECT_EQ(PlayerControlEnabled[1], 0);
    // Player 1's flash (the bat: 600) ends first; player 0's stays.
    for (int i = 0; i < 700 && PowerFlashTasks[1] != nullptr; ++i) second->exec(second);
    EXPECT_EQ(PowerFlashTasks[1], nullptr);
    EXPECT_EQ(PowerFlashTasks[0], first);
    EXPECT_EQ(PlayerControlEnabled[0], 1);
    EXPECT_EQ(PlayerControlEnabled[1], 0);
    // Only when player 0's ends may its level fire again.
    FreeTask(first);
    SweepDeferredFree(1);
    EXPECT_EQ(PowerFlashTasks[0], nullptr);
    EXPECT_EQ(PlayerControlEnabled[1], 1);
    EXPECT_EQ(Check(0), 1);
    ASSERT_EQ(players_.W(0).requestCount, 1);
    EXPECT_EQ(players_.W(0).requests[0], 85);
}

// A start whose task or work cannot be made drops the special but uses up
// its level; a failed power flash holds nothing back.
TEST_F(BrakkonSpecialTest, AFailedStartUsesUpTheLevel) {
    struct Case {
        int level;
        void (*start)(TwoDiggers&);
        const char* task;
    };
    const Case cases[] = {
        {0, [](TwoDiggers& p) { StartBrakkon2PEarthquake(&p.objects[0], &p.velocity[0], &p.W(0)); },
         "Brakkon2PEarthquakeMan"},
        {1, [](TwoDiggers& p) { StartBrakkon2PEarthflame(&p.objects[0], &p.W(0)); }, "Brakkon2PEarthflameMan"},
        {2, [](TwoDiggers& p) { StartBrakkon2PPowerFlash(&p.objects[0], &p.W(0)); }, "Brakkon2PPowerFlashMan"},
    };
    for (const Case& c : cases) {
        for (int32_t allowed : {0, 1}) {  // the task, then its work
            SCOPED_TRACE(testing::Message() << c.task << " " << allowed);
            BrakkonVersusResetVersusState();
            players_.Enter(kBrakkonKindDigger, kBrakkonKindBat);
            SpecialReady[0][c.level] = 1;
            SetAllocationFailureAfter(allowed);
            c.start(players_);
            SetAllocationFailureAfter(-1);
            EXPECT_EQ(SpecialReady[0][c.level], 0);
            EXPECT_EQ(BrakkonVersusFindTask(c.task), nullptr);
            EXPECT_EQ(PowerFlashTasks[0], nullptr);
            SpecialReady[0][2] = 1;
            EXPECT_EQ(Check(0), 1);
            EXPECT_EQ(players_.W(0).requestCount, 1);
        }
    }
}

// ---- Sounds ----

// The family's effect rows 0x2000-0x201F, so that its effects play.
SeEntry kFamilyRows[32];
const SeTable kFamilyTable{32, kFamilyRows};

class BrakkonSpecialSoundTest : public BrakkonSpecialTest {
protected:
    void SetUp() override {
        BrakkonSpecialTest::SetUp();
        EnterSampleGameDir();
        InitSound();
        for (int i = 0; i < 32; ++i) kFamilyRows[i] = {5, 10, 0, 0, int16_t(i + 1), 0};
        SoundEffectTables[2] = &kFamilyTable;
        SoundListeners[0] = VxVector{0, 0, 0};
    }
    void TearDown() override {
        StopAllSoundEffects();
        SoundEffectTables[2] = nullptr;
        ExitSound();
        BrakkonSpecialTest::TearDown();
    }
    // The channel sounding `effect` for `owner`, or null.
    static const SoundChannel* Sounding(int32_t effect, const void* owner) {
        for (const SoundChannel& c : SoundChannels)
            if ((c.state & kChannelUsed) != 0 && c.effect == effect &&
                c.owner == uint32_t(reinterpret_cast<uintptr_t>(owner)))
                return &c;
        return nullptr;
    }
};

// The earthquake's rumble 0x2011 sounds for 60 frames on the victim when the
// task ends, whether the victim stands or is in the air; not when the hit is
// held back.
TEST_F(BrakkonSpecialSoundTest, TheEarthquakeSoundsOnTheVictim) {
    for (int how = 0; how < 3; ++how) {
        SCOPED_TRACE(how);
        StopAllSoundEffects();
        FreeAllTasks();
        SweepDeferredFree(1);
        BrakkonVersusResetVersusState();
        players_.Enter(kBrakkonKindDigger, kBrakkonKindBat);
        if (how == 1) players_.objects[1].flags = 0;  // in the air
        StartBrakkon2PEarthquake(&players_.objects[0], &players_.velocity[0], &players_.W(0));
        if (how == 2) StageEnded = 1;
        EXPECT_EQ(RunsUntilFreed("Brakkon2PEarthquakeMan", 100), 61);
        const SoundChannel* rumble = Sounding(0x2011, &players_.objects[1]);
        if (how == 2) {
            EXPECT_EQ(rumble, nullptr);
            continue;
        }
        ASSERT_NE(rumble, nullptr);
        EXPECT_EQ(rumble->life, 60);
    }
}

// The power flash's sound starts with the victim's lock for the flash's
// duration (0x201D for the bat's alternative, else 0x2014), owned by the
// task, and stops when the flash ends.
TEST_F(BrakkonSpecialSoundTest, ThePowerFlashSoundLastsAsLongAsTheFlash) {
    for (int8_t kind : {kBrakkonKindDigger, kBrakkonKindBatAlt}) {
        SCOPED_TRACE(int(kind));
        StopAllSoundEffects();
        FreeAllTasks();
        SweepDeferredFree(1);
        BrakkonVersusResetVersusState();
        players_.Enter(kind, kBrakkonKindBat);
        StartBrakkon2PPowerFlash(&players_.objects[0], &players_.W(0));
        Task* task = BrakkonVersusFindTask("Brakkon2PPowerFlashMan");
        ASSERT_NE(task, nullptr);
        const int32_t effect = kind == kBrakkonKindBatAlt ? 0x201D : 0x2014;
        RunTask(task, 20);
        EXPECT_EQ(Sounding(effect, task), nullptr);
        RunTask(task, 1);
        const SoundChannel* hum = Sounding(effect, task);
        ASSERT_NE(hum, nullptr);
        EXPECT_EQ(hum->life, kind == kBrakkonKindBatAlt ? 1800 : 600);
        EXPECT_GT(RunsUntilFreed("Brakkon2PPowerFlashMan", 3000), 0);
        EXPECT_EQ(Sounding(effect, task), nullptr);
    }
}

// ---- Drawn off-screen ----

constexpr uint32_t kBrakkonVersusBackground = 0xFF404040u;
// Source alpha / one minus source alpha: 0x80 of 0x000060 over 0x404040.
constexpr uint32_t kDiggerTint = 0xFF202050u;
constexpr uint32_t kBatTint = 0xFF205020u;

class BrakkonSpecialDrawTest : public screentest::ScreenScene {
protected:
    void SetUp() override {
        ScreenScene::SetUp();
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        BrakkonVersusResetVersusState();
        players_.Enter(kBrakkonKindDigger, kBrakkonKindBat);
        ScreenWidth = 640.0f;
        ScreenHeight = 480.0f;
        SplitScreen = 0;
        CurrentViewportIndex = 0;
        HudMargin = 0.0f;
        HudDigitOffset = kHudDigitOffset;
        HudDigitTexlist = nullptr;
        vxSetBackBufferSize(640.0f, 480.0f);
        ResetScreenViewport();
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        players_.Leave();
        BrakkonVersusResetVersusState();
        TwoPlayerMode = 0;
        CurrentStage = 0;
        CurrentViewportIndex = 0;
        ReleaseHudTexts();  // the overlay's numbers drew with the HUD's digits
        ScreenScene::TearDown();
    }
    std::vector<uint8_t> Draw(Task* task, int view) {
        ClearFrame(kBrakkonVersusBackground);
        CurrentViewportIndex = view;
        if (task->display4 != nullptr) task->display4(task);
        return Frame();
    }
    bool Is(const std::vector<uint8_t>& frame, int x, int y, uint32_t colour) {
        return screentest::NearColor(Pixel(frame, x, y) | 0xFF000000u, colour, 3);
    }

    TwoDiggers players_;
};

// Nothing through the 38th run; from the 39th the wearer's half is tinted
// (blue for the digger, green for the bat), in either view; the whole screen
// outside versus play; nothing while one player runs alone.
TEST_F(BrakkonSpecialDrawTest, TheSunglassesTintIsDrawnFromTheThirtyNinthRun) {
    StartBrakkonSunglasses(&players_.W(0), &players_.objects[0]);
    Task* task = BrakkonVersusFindTask("BrakkonSunglassesMan");
    ASSERT_NE(task, nullptr);
    RunTask(task, 38);
    auto frame = Draw(task, 0);
    EXPECT_TRUE(Is(frame, 100, 240, kBrakkonVersusBackground));
    RunTask(task, 1);
    for (int view : {0, 1}) {
        frame = Draw(task, view);
        for (int y : {2, 240, 477}) {
            EXPECT_TRUE(Is(frame, 1, y, kDiggerTint)) << view << " " << y;
            EXPECT_TRUE(Is(frame, 318, y, kDiggerTint)) << view << " " << y;
            EXPECT_TRUE(Is(frame, 322, y, kBrakkonVersusBackground)) << view << " " << y;
            EXPECT_TRUE(Is(frame, 600, y, kBrakkonVersusBackground)) << view << " " << y;
        }
    }
    ASSERT_NE(vxRenderState, nullptr);
    EXPECT_EQ(vxRenderState->materialB >> 29, 4u);
    EXPECT_EQ((vxRenderState->materialB >> 26) & 7u, 5u);
    TimeStopOwner = 1;
    frame = Draw(task, 0);
    EXPECT_TRUE(Is(frame, 100, 240, kBrakkonVersusBackground));
    TimeStopOwner = 0;
    TwoPlayerMode = 0;
    frame = Draw(task, 0);
    EXPECT_TRUE(Is(frame, 1, 240, kDiggerTint));
    EXPECT_TRUE(Is(frame, 638, 240, kDiggerTint));
    TwoPlayerMode = 1;

    // The bat, player 1: its right half, green.
    StartBrakkonSunglasses(&players_.W(1), &players_.objects[1]);
    Task* bat = nullptr;
    for (Task* head : TaskLevelHeads) {
        if (head == nullptr) continue;
        Task* t = head;
        do {
            if (t != task && t->exec == &BrakkonSunglassesMan) bat = t;
            t = t->next;
        } while (t != nullptr && t != head);
    }
    ASSERT_NE(bat, nullptr);
    RunTask(bat, 39);
    frame = Draw(bat, 1);
    EXPECT_TRUE(Is(frame, 322, 240, kBatTint));
    EXPECT_TRUE(Is(frame, 638, 240, kBatTint));
    EXPECT_TRUE(Is(frame, 318, 240, kBrakkonVersusBackground));
}

// The flash's quad from its 21st run, only in the victim's view, added to
// the screen in the attacker's colour: 0x987060 for the digger, 0x508080
// for the bat's alternative.
TEST_F(BrakkonSpecialDrawTest, ThePowerFlashLightsTheVictimsHalfInTheAttackersColour) {
    struct Case {
        int8_t kind;
        uint32_t lit;
    };
    const Case cases[] = {{kBrakkonKindDigger, 0xFFD8B0A0u}, {kBrakkonKindBatAlt, 0xFF90C0C0u}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.kind));
        FreeAllTasks();
        SweepDeferredFree(1);
        BrakkonVersusResetVersusState();
        players_.Enter(c.kind, kBrakkonKindDigger);
        StartBrakkon2PPowerFlash(&players_.objects[0], &players_.W(0));
        TimeStopOwner = 0;  // the attacker's pose would hold the stage
        Task* task = BrakkonVersusFindTask("Brakkon2PPowerFlashMan");
        ASSERT_NE(task, nullptr);
        RunTask(task, 20);
        auto frame = Draw(task, 1);
        EXPECT_TRUE(Is(frame, 500, 100, kBrakkonVersusBackground));
        RunTask(task, 1);
        frame = Draw(task, 1);
        for (int y : {2, 100, 477}) {
            EXPECT_TRUE(Is(frame, 322, y, c.lit)) << y;
            EXPECT_TRUE(Is(frame, 638, y, c.lit)) << y;
            EXPECT_TRUE(Is(frame, 318, y, kBrakkonVersusBackground)) << y;
        }
        frame = Draw(task, 0);
        EXPECT_TRUE(Is(frame, 500, 100, kBrakkonVersusBackground));
        EXPECT_TRUE(Is(frame, 100, 100, kBrakkonVersusBackground));
    }
}

}  // namespace
