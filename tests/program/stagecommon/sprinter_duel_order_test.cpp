// When the sprinters' duel control writes player 1's pad in a logic step: a
// call log of the step (the pads read, a level-0 task ahead of the control,
// the level-1 player task) shows the writes after the input update and before
// the player tasks; while play is held (the hold flag, a mini event, bit 1 of
// the freeze byte, an ended stage) nothing is written and the count stands.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "port/qtx_file.h"
#include "port/shell_state.h"
#include "src/camera/camera.h"
#include "src/event/mini_event.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/kernel/sequence.h"
#include "src/kernel/stage_session.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/player/player.h"
#include "src/player/player_input.h"
#include "src/player/score.h"
#include "src/stagecommon/duel_pad.h"
#include "src/stagecommon/road_lights.h"
#include "src/stagecommon/sprinter_duel_control.h"
#include "support/player_slots.h"
#include "support/resource_tree.h"
#include "tools/fixture/mini_event_writer.h"
#include "tools/fixture/prs_compress.h"

namespace {

std::vector<std::string> g_sprinterOrderLog;

std::string SprinterPadLine(const char* who) {
    char line[96];
    std::snprintf(line, sizeof line, "%s %d %.2f %d%d", who, int(AnalogInput[1].angle),
                  double(AnalogInput[1].magnitude), int(ActionButtons[1].aPressed), int(ActionButtons[1].aHeld));
    return line;
}
void SprinterLevelZeroProbe(Task*) { g_sprinterOrderLog.push_back(SprinterPadLine("level0")); }
void SprinterPlayerProbe(Task*) { g_sprinterOrderLog.push_back(SprinterPadLine("player")); }

// The bearing from (0, 0) to (30, 40) worked out in double precision:
// 0x4000 - trunc(atan2(30, 40) x 65536 / 2 pi) = 16384 - 6711.
constexpr int32_t kBearingToHero = 9673;

class SprinterOrderTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        CameraResetLayers(0);
        aside_.Take(true, true);
        for (int p = 0; p < 2; ++p) {
            objects_[p] = ObjectWork{};
            works_[p] = PlayerWork{};
            velocities_[p] = PlayerVelocityWork{};
            works_[p].playerNumber = int8_t(p);
            works_[p].physics.runSpeed = 2.3f;
            works_[p].probes[0].floorHeight = kRingFloor;
            PlayerObjectWorks[p] = &objects_[p];
            PlayerWorks[p] = &works_[p];
            PlayerVelocityWorks[p] = &velocities_[p];
        }
        works_[1].characterId = 1;
        works_[1].kind = 1;
        // The hero in the air 50 from the opponent; the opponent facing away
        // (no opening).
        objects_[0].pos = {30.0f, kRingFloor, 40.0f};
        objects_[0].flags = 0;
        objects_[1].pos = {0.0f, kRingFloor, 0.0f};
        objects_[1].flags = 1;
        objects_[1].ang.y = DuelSteerAngle(objects_[1].pos, objects_[0].pos) + 0x8000;
        g_sprinterOrderLog.clear();
        SequenceState = 16;
        StageFrameCounter = 1;
        WorldFreeze = 0;
        PlayHoldFlag = 0;
        StageEnded = 0;
        PlayerInputEnabled = 1;
        PlayerControlEnabled[0] = 1;
        PlayerControlEnabled[1] = 0;
        // A level-0 task ahead of the control, the control, a player task.
        ASSERT_NE(CreateTask(0, &SprinterLevelZeroProbe, "SprinterLevelZeroProbe"), nullptr);
        control_ = CreateSprinterDuelControl(kSprinterDuelRing, nullptr);
        ASSERT_NE(control_, nullptr);
        c_ = DuelControlWorkOf(control_);
        ASSERT_NE(c_, nullptr);
        PlayerTasks[0] = CreateTask(1, &SprinterPlayerProbe, "SprinterPlayerProbe");
        PlayerTasks[1] = PlayerTasks[0];
        c_->state = kRingChase;
        c_->count = 3;
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        CameraResetLayers(0);
        ResetMiniEventState();
        aside_.Restore();
        SequenceState = 0;
        StageFrameCounter = 0;
        WorldFreeze = 0;
        PlayHoldFlag = 0;
        StageEnded = 0;
        PlayerControlEnabled[0] = PlayerControlEnabled[1] = 1;
        std::memset(AnalogInput, 0, sizeof AnalogInput);
        std::memset(ActionButtons, 0, sizeof ActionButtons);
        QTX_ChangeDataDir("..");
    }
    // One logic step as the frame runs it: the input update, then levels 0 to
    // 5. What the last step left in player 1's pad is spoiled first, so that
    // only this step's writes can reach the player task.
    void Step() {
        AnalogInput[1] = {0x1234, 0.5f};
        ActionButtons[1].aPressed = ActionButtons[1].aHeld = 1;
        g_sprinterOrderLog.push_back("input");
        UpdatePlayerInput();
        for (int level = 0; level <= 5; ++level) ExecTaskLevel(level);
        ++StageFrameCounter;
    }
    std::string Written() const {
        char line[64];
        std::snprintf(line, sizeof line, "player %d 1.00 00", int(kBearingToHero));
        return line;
    }

    sampletest::PlayerSlotsAside aside_;
    ObjectWork objects_[2]{};
    PlayerWork works_[2]{};
    PlayerVelocityWork velocities_[2]{};
    Task* control_ = nullptr;
    DuelControlWork* c_ = nullptr;
};

// The step's log: the input update clears player 1's pad (input off for
// player 1), a level-0 task before the control still sees it empty, and the
// player task of level 1 sees the control's stick towards the hero.
TEST_F(SprinterOrderTest, ThePadIsWrittenAfterTheInputUpdateAndBeforeThePlayers) {
    Step();
    Step();
    const std::vector<std::string> expected = {"input", "level0 0 0.00 00", Written(),
                                               "input", "level0 0 0.00 00", Written()};
    EXPECT_EQ(g_sprinterOrderLog, expected);
    EXPECT_EQ(c_->count, 5);
}

// Each hold in turn: the player task sees the empty pad and the count stands;
// bit 0 of the freeze byte alone is no hold; once the hold ends the control
// writes and counts again.
TEST_F(SprinterOrderTest, NothingIsWrittenAndNothingCountsWhilePlayIsHeld) {
    struct Hold {
        const char* what;
        uint8_t* flag;
        uint8_t value;
        bool holds;
    } const holds[] = {
        {"the play-hold flag", &PlayHoldFlag, 1, true},
        {"bit 1 of the freeze byte", &WorldFreeze, 2, true},
        {"bits 0 and 1 of the freeze byte", &WorldFreeze, 3, true},
        {"the stage ended", &StageEnded, 1, true},
        {"bit 0 of the freeze byte alone", &WorldFreeze, 1, false},
    };
    for (const Hold& h : holds) {
        SCOPED_TRACE(h.what);
        c_->state = kRingChase;
        c_->count = 3;
        *h.flag = h.value;
        for (int i = 0; i < 3; ++i) {
            g_sprinterOrderLog.clear();
            Step();
            ASSERT_EQ(g_sprinterOrderLog.size(), 3u);
            EXPECT_EQ(g_sprinterOrderLog[2], h.holds ? std::string("player 0 0.00 00") : Written());
            EXPECT_EQ(c_->count, h.holds ? 3 : 4 + i);
            EXPECT_EQ(c_->state, kRingChase);
        }
        *h.flag = 0;
        g_sprinterOrderLog.clear();
        const int16_t before = c_->count;
        Step();
        EXPECT_EQ(g_sprinterOrderLog.back(), Written());
        EXPECT_EQ(c_->count, before + 1);
    }
}

// A mini event holds play while it plays: the flag is set when it starts and
// cleared when its scene ends, and the control stands still meanwhile.
TEST_F(SprinterOrderTest, AMiniEventHoldsTheControlWhileItPlays) {
    testtree::ResourceTree tree;
    tree.WriteData("EVENT/me0001.prs", PrsCompress(fixture::MakeMiniEventScene(20)));
    tree.WriteData("EVENT/me0001_1.scr", fixture::MakeMiniEventCues({}, {}));
    TextLanguage = 1;
    ASSERT_TRUE(LoadMiniEvent(1));
    ASSERT_EQ(StartMiniEvent(), 0);
    EXPECT_EQ(PlayHoldFlag, 1);
    int heldSteps = 0;
    for (int i = 0; i < 40 && PlayHoldFlag != 0; ++i) {
        g_sprinterOrderLog.clear();
        Step();
        if (PlayHoldFlag == 0) break;  // the scene ended in this step's level 2
        ++heldSteps;
        ASSERT_EQ(g_sprinterOrderLog[2], "player 0 0.00 00") << i;
        ASSERT_EQ(c_->count, 3) << i;
    }
    EXPECT_EQ(PlayHoldFlag, 0);
    EXPECT_EQ(MiniEventTask, nullptr);
    EXPECT_GE(heldSteps, 18);
    g_sprinterOrderLog.clear();
    Step();
    EXPECT_EQ(g_sprinterOrderLog.back(), Written());
}

}  // namespace
