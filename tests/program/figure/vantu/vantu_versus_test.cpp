// The hero family's two-player specials: the check that turns an earned level
// into a request (level 3 first, the level waiting while a time stop or a
// flash runs), the speed-up's physics words (x 4 and x 2.5, back to the
// row's at its end, also overlapped or after the water rule), the wind
// cutter's hit on its 40th run (not in the first 60 play frames, not on a
// victim in action 87), the time stop's length (600 frames, 300 for the
// rival in costume 1, more by handicap, 5 frames less per mashed frame) and
// its freeze, which a failed start never sets, and the flash's input switch.
// Drawn off-screen: the time-stop quad over the victim's half of the screen
// and the countdown of seconds at x 128 or 448.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "port/shell_state.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/figure/vantu/vantu.h"
#include "src/figure/vantu/vantu_support.h"
#include "src/figure/vantu/vantu_versus.h"
#include "src/kernel/game_flow.h"
#include "src/frontend/hud.h"
#include "src/kernel/memory.h"
#include "src/land/pathctrl.h"
#include "src/player/player.h"
#include "src/player/player_input.h"
#include "src/player/player_powerup.h"
#include "src/player/score.h"
#include "src/kernel/screen_viewport.h"
#include "src/kernel/sequence.h"
#include "src/kernel/stage_session.h"
#include "src/kernel/task.h"
#include "tests/support/screen_scene.h"
#include "tests/support/level_tasks.h"

namespace {

// Two bare players: records in the per-player tables, no tasks.
struct TwoPlayers {
    ObjectWork objects[2]{};
    VantuWork vantu[2]{};
    void Enter(int8_t kind0, int8_t kind1) {
        const int8_t kinds[2] = {kind0, kind1};
        for (int p = 0; p < 2; ++p) {
            PlayerWork& w = vantu[p].player;
            w = {};
            w.playerNumber = int8_t(p);
            w.kind = kinds[p];
            w.characterId = kinds[p] == kVantuKindRival || kinds[p] == kVantuKindDouble ? 1 : 0;
            w.physics = PlayerPhysicsTable[kinds[p]];
            objects[p] = {};
            PlayerObjectWorks[p] = &objects[p];
            PlayerWorks[p] = &w;
        }
    }
    void Leave() {
        for (int p = 0; p < 2; ++p) {
            PlayerObjectWorks[p] = nullptr;
            PlayerWorks[p] = nullptr;
        }
    }
    PlayerWork& W(int p) { return vantu[p].player; }
};

void VantuVersusResetVersusState() {
    TwoPlayerMode = 1;
    CurrentStage = 10;
    StageEnded = 0;
    TimeStopOwner = 0;
    FrozenPlayersMask = 0;
    SessionLogicSteps = 1000;
    CurrentTamskFlashTask = nullptr;
    std::memset(SpecialReady, 0, sizeof SpecialReady);
    std::memset(SpecialCooldown, 0, sizeof SpecialCooldown);
    std::memset(ControlRecords, 0, sizeof ControlRecords);
    PlayerControlEnabled[0] = PlayerControlEnabled[1] = 1;
    SetVersusHandicapLevel(0, 0);
    SetVersusHandicapLevel(1, 0);
}

class VantuVersusTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        VantuVersusResetVersusState();
        players_.Enter(kVantuKindHero, kVantuKindRival);
    }
    void TearDown() override {
        SetAllocationFailureAfter(-1);
        FreeAllTasks();
        SweepDeferredFree(1);
        players_.Leave();
        VantuVersusResetVersusState();
        TwoPlayerMode = 0;
        CurrentStage = 0;
        SessionLogicSteps = 0;
    }
    // Runs the task's exec until it is freed; the number of runs (0: still
    // there after `limit`).
    static int RunsUntilFreed(const char* name, int limit) {
        for (int run = 1; run <= limit; ++run) {
            Task* task = stagetest::FindTaskOnAnyLevel(name);
            if (task == nullptr) return 0;
            task->exec(task);
            if (stagetest::FindTaskOnAnyLevel(name) == nullptr) return run;
        }
        return 0;
    }
    int32_t Special(int p, int32_t request) {
        return StartVantu2PSpecial(request, &players_.objects[p], &players_.W(p), &players_.vantu[p]);
    }

    TwoPlayers players_;
};

// The check in its order: versus play (or stage 42), not the robot double, no
// hold-off, no stage clear, standing or running; then level 3 before 2
// before 1. A running time stop (any frozen player) or flash makes level 3
// wait: 1 without a request.
TEST_F(VantuVersusTest, TheCheckPushesTheHighestEarnedLevel) {
    struct Case {
        const char* what;
        uint8_t mode;
        int16_t stage;
        int8_t kind;
        uint8_t cooldown, ended, action;
        uint8_t levels[3];
        bool blocker;  // a time stop (a flash for the pink sprinter) runs
        int32_t result;
        int8_t request;  // 0: none pushed
    };
    const Case cases[] = {
        {"levels 3 and 2", 1, 10, kVantuKindHero, 0, 0, 0, {0, 1, 1}, false, 1, 86},
        {"level 2", 1, 10, kVantuKindHero, 0, 0, 1, {1, 1, 0}, false, 1, 85},
        {"level 1", 1, 10, kVantuKindRival, 0, 0, 0, {1, 0, 0}, false, 1, 84},
        {"nothing earned", 1, 10, kVantuKindHero, 0, 0, 0, {0, 0, 0}, false, 0, 0},
        {"one-player stage 42", 0, 42, kVantuKindHero, 0, 0, 0, {1, 0, 0}, false, 1, 84},
        {"one-player play", 0, 10, kVantuKindHero, 0, 0, 0, {1, 1, 1}, false, 0, 0},
        {"robot double", 1, 10, kVantuKindDouble, 0, 0, 0, {1, 1, 1}, false, 0, 0},
        {"hold-off", 1, 10, kVantuKindHero, 1, 0, 0, {1, 1, 1}, false, 0, 0},
        {"stage cleared", 1, 10, kVantuKindHero, 0, 1, 0, {1, 1, 1}, false, 0, 0},
        {"in the air", 1, 10, kVantuKindHero, 0, 0, 6, {1, 1, 1}, false, 0, 0},
        {"time stop running", 1, 10, kVantuKindHero, 0, 0, 0, {1, 1, 1}, true, 1, 0},
        {"flash running", 1, 10, kVantuKindSprinter, 0, 0, 1, {0, 0, 1}, true, 1, 0},
        {"time stop, sprinter", 1, 10, kVantuKindSprinter, 0, 0, 1, {0, 0, 1}, false, 1, 86},
    };
    Task dummy{};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VantuVersusResetVersusState();
        players_.Enter(c.kind, kVantuKindHero);
        TwoPlayerMode = c.mode;
        CurrentStage = c.stage;
        SpecialCooldown[0] = c.cooldown;
        StageEnded = c.ended;
        players_.objects[0].action = c.action;
        std::memcpy(SpecialReady[0], c.levels, 3);
        if (c.blocker) {
            if (c.kind == kVantuKindSprinter) CurrentTamskFlashTask = &dummy;
            else FrozenPlayersMask = 0x2;
        }
        // The time stop of the sprinter's case: another player is frozen, but
        // only a flash holds the sprinter's level back.
        if (std::string(c.what) == "time stop, sprinter") FrozenPlayersMask = 0x2;
        PlayerWork& w = players_.W(0);
        EXPECT_EQ(CheckVantu2PSpecialAttack(&players_.objects[0], &w, &players_.vantu[0]), c.result);
        EXPECT_EQ(w.requestCount, c.request != 0 ? 1 : 0);
        if (c.request != 0) {
            EXPECT_EQ(w.requests[0], c.request);
        }
        CurrentTamskFlashTask = nullptr;
    }
}

// Unmashed a time stop runs 600 times; mashed every frame (counter from 1,
// +5 +1 a run) it ends on its 100th run; the rival in costume 1 stops time
// for 300, and handicap levels 3 and 6 add 600 and 1200. The victim stays
// frozen until the end.
TEST_F(VantuVersusTest, TheTimeStopLastsByCostumeHandicapAndMashing) {
    struct Case {
        const char* what;
        int8_t kind, costume;
        int32_t handicap;
        bool mash;
        int runs;
    };
    const Case cases[] = {
        {"hero", kVantuKindHero, 0, 0, false, 600},
        {"hero mashed", kVantuKindHero, 0, 0, true, 100},
        {"rival costume 1", kVantuKindRival, 1, 0, false, 300},
        {"rival costume 0", kVantuKindRival, 0, 0, false, 600},
        {"handicap 3", kVantuKindHero, 0, 3, false, 1200},
        {"handicap 6", kVantuKindHero, 0, 6, false, 1800},
        {"handicap 5", kVantuKindHero, 0, 5, false, 600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VantuVersusResetVersusState();
        players_.Enter(c.kind, kVantuKindHero);
        players_.W(0).costume = c.costume;
        SetVersusHandicapLevel(0, c.handicap);
        SpecialReady[0][2] = 1;
        EXPECT_EQ(Special(0, 86), 1);
        EXPECT_EQ(SpecialReady[0][2], 0);
        ASSERT_EQ(stagetest::CountLiveTasks("Vantu2PTimeStopMan"), 1);
        EXPECT_EQ(FrozenPlayersMask, 0x2);  // player 1, the victim
        Task* stop = stagetest::FindTaskOnAnyLevel("Vantu2PTimeStopMan");
        int runs = 0;
        for (int run = 1; run <= 2000 && stagetest::FindTaskOnAnyLevel("Vantu2PTimeStopMan") == stop; ++run) {
            ControlRecords[1].pressed = c.mash ? 0x4u : 0u;  // the jump button goes down
            EXPECT_EQ(FrozenPlayersMask, 0x2) << run;
            stop->exec(stop);
            runs = run;
        }
        EXPECT_EQ(runs, c.runs);
        EXPECT_EQ(FrozenPlayersMask, 0);
        FreeAllTasks();
        SweepDeferredFree(1);
    }
}

// A pressed button outside the mash bits does not shorten it; the victim's
// task gone or a stage clear ends it at once.
TEST_F(VantuVersusTest, TheTimeStopEndsWithTheVictimOrTheClear) {
    SpecialReady[1][2] = 1;
    Special(1, 86);  // the rival stops player 0
    EXPECT_EQ(FrozenPlayersMask, 0x1);
    ControlRecords[0].pressed = 0x1u;  // not a mash bit
    EXPECT_EQ(RunsUntilFreed("Vantu2PTimeStopMan", 2000), 600);
    Special(1, 86);
    PlayerObjectWorks[0] = nullptr;
    EXPECT_EQ(RunsUntilFreed("Vantu2PTimeStopMan", 10), 1);
    EXPECT_EQ(FrozenPlayersMask, 0);
    PlayerObjectWorks[0] = &players_.objects[0];
    Special(1, 86);
    EXPECT_EQ(RunsUntilFreed("Vantu2PTimeStopMan", 5), 0);
    StageEnded = 1;
    EXPECT_EQ(RunsUntilFreed("Vantu2PTimeStopMan", 10), 1);
    EXPECT_EQ(FrozenPlayersMask, 0);
}

// When the task or its work cannot be made nobody is frozen, and the level is
// used up all the same; the request handler still counts it as a special.
TEST_F(VantuVersusTest, AFailedTimeStopFreezesNobody) {
    for (int32_t allowed : {0, 1}) {  // the task, then its work
        SCOPED_TRACE(allowed);
        SpecialReady[0][2] = 1;
        SetAllocationFailureAfter(allowed);
        EXPECT_EQ(Special(0, 86), 1);
        SetAllocationFailureAfter(-1);
        EXPECT_EQ(FrozenPlayersMask, 0);
        EXPECT_EQ(SpecialReady[0][2], 0);
        EXPECT_EQ(stagetest::CountLiveTasks("Vantu2PTimeStopMan"), 0);
        // The victim acts: the check of the other player is not held back.
        SpecialReady[1][2] = 1;
        EXPECT_EQ(CheckVantu2PSpecialAttack(&players_.objects[1], &players_.W(1), &players_.vantu[1]), 1);
        EXPECT_EQ(players_.W(1).requestCount, 1);
        players_.W(1).requestCount = 0;
        SpecialReady[1][2] = 0;
    }
}

// The wind cutter hits on its 40th run and is gone after its 61st; started in
// the first 60 play frames it is freed on its first run; a victim in action
// 87 is not hit; handicap 5 adds 300 frames without control, the hero in
// costume 1 180. Outside versus play only a victim slower than its run speed
// (word 11) is hit.
TEST_F(VantuVersusTest, TheWindCutterHitsOnItsFortiethRun) {
    struct Case {
        const char* what;
        uint8_t mode;
        uint32_t playFrames;
        uint8_t victimAction;
        float victimSpeed;
        int32_t handicap;
        int8_t costume;
        bool hit;
        int16_t noControl;
    };
    const Case cases[] = {
        {"plain", 1, 1000, 1, 5.0f, 0, 0, true, 0},
        {"first second", 1, 59, 1, 0.0f, 0, 0, false, 0},
        {"victim jet-boosting", 1, 1000, 87, 0.0f, 0, 0, false, 0},
        {"handicap 5", 1, 1000, 1, 0.0f, 5, 0, true, 300},
        {"costume 1", 1, 1000, 1, 0.0f, 0, 1, true, 180},
        {"one-player slow", 0, 1000, 1, 2.2f, 0, 0, true, 0},
        {"one-player fast", 0, 1000, 1, 2.4f, 0, 0, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VantuVersusResetVersusState();
        players_.Enter(kVantuKindHero, kVantuKindHero);  // the victim's run speed 2.3
        TwoPlayerMode = c.mode;
        SessionLogicSteps = c.playFrames;
        SetVersusHandicapLevel(0, c.handicap);
        players_.W(0).costume = c.costume;
        players_.objects[1].action = c.victimAction;
        players_.W(1).localSpeed.x = c.victimSpeed;
        SpecialReady[0][1] = 1;
        EXPECT_EQ(Special(0, 85), 1);
        EXPECT_EQ(SpecialReady[0][1], 0);
        Task* cutter = stagetest::FindTaskOnAnyLevel("Vantu2PWindCutterMan");
        ASSERT_NE(cutter, nullptr);
        int hitOn = 0, freedOn = 0;
        for (int run = 1; run <= 100 && freedOn == 0; ++run) {
            cutter->exec(cutter);
            if (stagetest::FindTaskOnAnyLevel("Vantu2PWindCutterMan") == nullptr) freedOn = run;
            else if (hitOn == 0 && (players_.objects[1].flags & kPlayerFlagDamaged) != 0) hitOn = run;
        }
        if (c.playFrames < 60) {
            EXPECT_EQ(freedOn, 1);
        } else {
            EXPECT_EQ(freedOn, 61);
        }
        EXPECT_EQ(hitOn, c.hit ? 40 : 0);
        EXPECT_EQ(players_.W(1).noControlTimer, c.noControl);
        FreeAllTasks();
        SweepDeferredFree(1);
    }
}

// The speed-up multiplies word 15 by 4 and words 4 and 26 by 2.5 and doubles
// a running player's forward speed; when its task ends (601 runs) the words
// are the row's again, also when the water rule put word 15 back to the
// row's meanwhile, and when an item speed-up overlapped it.
TEST_F(VantuVersusTest, TheSpeedUpsWordsAreTheRowsOnceItEnds) {
    const PlayerPhysicsParams& row = PlayerPhysicsTable[0];
    PlayerWork& w = players_.W(0);
    players_.objects[0].action = 1;
    w.localSpeed.x = 3.0f;
    SpecialReady[0][0] = 1;
    EXPECT_EQ(Special(0, 84), 1);
    EXPECT_EQ(SpecialReady[0][0], 0);
    EXPECT_FLOAT_EQ(w.physics.groundAcceleration, row.groundAcceleration * 4.0f);
    EXPECT_FLOAT_EQ(w.physics.freeRunSpeed, row.freeRunSpeed * 2.5f);
    EXPECT_FLOAT_EQ(w.physics.holdingFriction, row.holdingFriction * 2.5f);
    EXPECT_FLOAT_EQ(w.localSpeed.x, 6.0f);
    // The water rule: word 15 back to the row's value on leaving water.
    w.physics.groundAcceleration = row.groundAcceleration;
    EXPECT_EQ(RunsUntilFreed("Vantu2PSpeedUpMan", 1000), 601);
    EXPECT_EQ(w.physics.groundAcceleration, row.groundAcceleration);
    EXPECT_EQ(w.physics.freeRunSpeed, row.freeRunSpeed);
    EXPECT_EQ(w.physics.holdingFriction, row.holdingFriction);

    // Overlapped by an item speed-up that ends first, then last.
    for (bool itemEndsFirst : {true, false}) {
        SCOPED_TRACE(itemEndsFirst);
        SpecialReady[0][0] = 1;
        players_.objects[0].action = 0;
        w.localSpeed.x = 0.0f;
        Special(0, 84);
        EXPECT_EQ(w.localSpeed.x, 0.0f);  // standing: no speed to double
        Task* versus = stagetest::FindTaskOnAnyLevel("Vantu2PSpeedUpMan");
        ASSERT_NE(versus, nullptr);
        StartPlayerSpeedUp(0);
        Task* item = stagetest::FindTaskOnAnyLevel("PlayerSpeedUp");
        ASSERT_NE(item, nullptr);
        item->exec(item);  // its first run doubles the words
        EXPECT_FLOAT_EQ(w.physics.freeRunSpeed, row.freeRunSpeed * 5.0f);
        FreeTask(itemEndsFirst ? item : versus);
        FreeTask(itemEndsFirst ? versus : item);
        SweepDeferredFree(1);
        EXPECT_EQ(w.physics.groundAcceleration, row.groundAcceleration);
        EXPECT_EQ(w.physics.freeRunSpeed, row.freeRunSpeed);
        EXPECT_EQ(w.physics.holdingFriction, row.holdingFriction);
    }
}

// The flash takes the victim's control away on its 21st run and gives it back
// at its end (1200 frames after the lead-in; mashing shortens it), but not at
// a stage clear; one flash at a time.
TEST_F(VantuVersusTest, TheFlashTakesTheVictimsControlUntilItEnds) {
    players_.Enter(kVantuKindSprinter, kVantuKindHero);
    SpecialReady[0][2] = 1;
    EXPECT_EQ(Special(0, 86), 1);
    Task* flash = stagetest::FindTaskOnAnyLevel("Tamsk2PTamskFlashMan");
    ASSERT_NE(flash, nullptr);
    EXPECT_EQ(CurrentTamskFlashTask, flash);
    EXPECT_EQ(FrozenPlayersMask, 0);
    // A second flash waits (the attacker back on its feet after the pose).
    SpecialReady[0][2] = 1;
    players_.objects[0].action = 0;
    players_.W(0).requestCount = 0;
    EXPECT_EQ(CheckVantu2PSpecialAttack(&players_.objects[0], &players_.W(0), &players_.vantu[0]), 1);
    EXPECT_EQ(players_.W(0).requestCount, 0);
    for (int run = 1; run <= 20; ++run) flash->exec(flash);
    EXPECT_EQ(PlayerControlEnabled[1], 1);
    flash->exec(flash);  // the 21st run: counter 20
    EXPECT_EQ(PlayerControlEnabled[1], 0);
    EXPECT_EQ(PlayerControlEnabled[0], 1);
    EXPECT_EQ(RunsUntilFreed("Tamsk2PTamskFlashMan", 2000), 1200);
    EXPECT_EQ(PlayerControlEnabled[1], 1);
    EXPECT_EQ(CurrentTamskFlashTask, nullptr);

    // Mashed every frame after the lead-in: 1200 / 6 runs.
    Special(0, 86);
    flash = stagetest::FindTaskOnAnyLevel("Tamsk2PTamskFlashMan");
    for (int run = 1; run <= 21; ++run) flash->exec(flash);
    ControlRecords[1].pressed = 0x2u;
    EXPECT_EQ(RunsUntilFreed("Tamsk2PTamskFlashMan", 2000), 200);
    ControlRecords[1].pressed = 0;

    // At a stage clear the victim's control stays off.
    Special(0, 86);
    flash = stagetest::FindTaskOnAnyLevel("Tamsk2PTamskFlashMan");
    for (int run = 1; run <= 21; ++run) flash->exec(flash);
    EXPECT_EQ(PlayerControlEnabled[1], 0);
    StageEnded = 1;
    EXPECT_EQ(RunsUntilFreed("Tamsk2PTamskFlashMan", 10), 1);
    EXPECT_EQ(PlayerControlEnabled[1], 0);
    EXPECT_EQ(CurrentTamskFlashTask, nullptr);
}

// ---- Drawn off-screen ----

constexpr uint32_t kVantuVersusBackground = 0xFF404040u;
// The time stop's quad (0xFF808080) blends as source x destination colour
// plus the destination: 0x40 x (1 + 0x80 / 255) = 0x60.
constexpr uint32_t kStopped = 0xFF606060u;

class VantuVersusDrawTest : public screentest::ScreenScene {
protected:
    void SetUp() override {
        ScreenScene::SetUp();
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        VantuVersusResetVersusState();
        players_.Enter(kVantuKindHero, kVantuKindHero);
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
        VantuVersusResetVersusState();
        TwoPlayerMode = 0;
        CurrentStage = 0;
        CurrentViewportIndex = 0;
        ReleaseHudTexts();  // the overlay's numbers drew with the HUD's digits
        ScreenScene::TearDown();
    }
    // A time stop of player `attacker` whose counter is `counter`, drawn in
    // viewport `view` over the grey background.
    std::vector<uint8_t> DrawTimeStop(int attacker, int counter, int view) {
        FreeAllTasks();
        SweepDeferredFree(1);
        FrozenPlayersMask = 0;
        StartVantu2PTimeStop(&players_.W(attacker));
        TimeStopOwner = 0;  // the attacker's pose would hold the stage; drawn after it
        Task* stop = stagetest::FindTaskOnAnyLevel("Vantu2PTimeStopMan");
        EXPECT_NE(stop, nullptr);
        if (stop == nullptr) return {};
        reinterpret_cast<TimeStopWork*>(stop->userWork)->counter = uint16_t(counter);
        ClearFrame(kVantuVersusBackground);
        CurrentViewportIndex = view;
        stop->display4(stop);
        return Frame();
    }
    bool Is(const std::vector<uint8_t>& frame, int x, int y, uint32_t colour) {
        return screentest::NearColor(Pixel(frame, x, y) | 0xFF000000u, colour, 3);
    }
    // The leftmost column, within rows y0-y1, of a pixel that is neither the
    // quad nor the background (the countdown's digits); -1 when none.
    int DigitsLeft(const std::vector<uint8_t>& frame, int y0, int y1) {
        for (int x = 0; x < width; ++x)
            for (int y = y0; y < y1; ++y)
                if (!Is(frame, x, y, kStopped) && !Is(frame, x, y, kVantuVersusBackground)) return x;
        return -1;
    }

    TwoPlayers players_;
};

// Victim 1 (player 0 attacks): x 321-640 in viewport 1; victim 0: x 0-320 in
// viewport 0; nothing in the other viewport or while a pose holds the stage;
// outside versus play the whole screen. The blend codes end as 4 and 5.
TEST_F(VantuVersusDrawTest, TheQuadCoversTheVictimsHalf) {
    auto frame = DrawTimeStop(0, 1, 1);
    for (int y : {2, 240, 477}) {
        EXPECT_TRUE(Is(frame, 322, y, kStopped)) << y;
        EXPECT_TRUE(Is(frame, 600, y, kStopped)) << y;
        EXPECT_TRUE(Is(frame, 638, y, kStopped)) << y;
        EXPECT_TRUE(Is(frame, 319, y, kVantuVersusBackground)) << y;
        EXPECT_TRUE(Is(frame, 10, y, kVantuVersusBackground)) << y;
    }
    ASSERT_NE(vxRenderState, nullptr);
    EXPECT_EQ(vxRenderState->materialB >> 29, 4u);
    EXPECT_EQ((vxRenderState->materialB >> 26) & 7u, 5u);

    frame = DrawTimeStop(1, 1, 0);
    for (int y : {2, 240, 477}) {
        EXPECT_TRUE(Is(frame, 1, y, kStopped)) << y;
        EXPECT_TRUE(Is(frame, 318, y, kStopped)) << y;
        EXPECT_TRUE(Is(frame, 322, y, kVantuVersusBackground)) << y;
    }
    // Not in the attacker's viewport.
    frame = DrawTimeStop(1, 1, 1);
    EXPECT_TRUE(Is(frame, 100, 240, kVantuVersusBackground));
    EXPECT_TRUE(Is(frame, 500, 240, kVantuVersusBackground));
    // Not while only one player runs.
    FreeAllTasks();
    SweepDeferredFree(1);
    StartVantu2PTimeStop(&players_.W(1));
    Task* stop = stagetest::FindTaskOnAnyLevel("Vantu2PTimeStopMan");
    ASSERT_NE(stop, nullptr);
    TimeStopOwner = 2;
    ClearFrame(kVantuVersusBackground);
    CurrentViewportIndex = 0;
    stop->display4(stop);
    frame = Frame();
    EXPECT_TRUE(Is(frame, 100, 240, kVantuVersusBackground));
    TimeStopOwner = 0;
    // One-player play: the whole screen.
    TwoPlayerMode = 0;
    frame = DrawTimeStop(1, 1, 0);
    EXPECT_TRUE(Is(frame, 1, 240, kStopped));
    EXPECT_TRUE(Is(frame, 638, 240, kStopped));
}

// The countdown shows ceil((duration - counter) / 60) seconds: 10 (counter 1
// of 600) at x 128 for victim 0 and 448 for victim 1; 9 (counter 61) 32 to
// the left.
TEST_F(VantuVersusDrawTest, TheCountdownStandsAtTheVictimsSide) {
    const int digit = int(HudDigitWidth() * 2.0f);
    ASSERT_GT(digit, 0);
    struct Case {
        int attacker, counter, x;
        int32_t value;
    };
    const Case cases[] = {{1, 1, 128, 10}, {0, 1, 448, 10}, {1, 61, 96, 9}, {0, 61, 416, 9}, {1, 540, 96, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.attacker << " " << c.counter);
        const auto frame = DrawTimeStop(c.attacker, c.counter, 1 - c.attacker);
        EXPECT_EQ(TimeStopCountdown.value, c.value);
        const int left = DigitsLeft(frame, 224, 330);
        EXPECT_GE(left, c.x);
        EXPECT_LT(left, c.x + digit);
    }
}

}  // namespace
