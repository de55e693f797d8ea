// The result screen (rank, record, save, the end of play), the boss totals and
// the stage-name display, with the panels drawn off-screen.
#include "src/frontend/result_screen.h"

#include <gtest/gtest.h>

#include <cstring>

#include "src/frontend/card.h"
#include "src/frontend/front_end_table.h"
#include "src/kernel/game_flow.h"
#include "src/frontend/hud.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/player/player.h"
#include "src/frontend/save_data.h"
#include "src/player/score.h"
#include "src/kernel/sequence.h"
#include "src/sound/sound.h"
#include "src/player/stage_clear.h"
#include "src/kernel/task.h"
#include "src/kernel/stage_session.h"
#include "tests/support/level_tasks.h"
#include "tests/support/screen_scene.h"

namespace {

class ResultScreen : public screentest::ScreenScene {
protected:
    void SetUp() override {
        ScreenScene::SetUp();
        InstallAllocatorTable();
        FreeAllTasks();
        ResetSequenceState();
        ResetSaveDataState();
        ResetCardState();
        ResetStageClearState();
        InitSound();
        InitSaveData();
        GameMainState = MainStatePlay;
        TwoPlayerMode = 0;
        MissionNumber = 0;
        StoryNumber = 0;
        CurrentStage = 13;
        PlayInterruptCode = 0;
        ActiveSaveSlot = -1;
        ResetStageCounters();
        std::memset(&player, 0, sizeof player);
        PlayerObjectWorks[0] = &player;
    }
    void TearDown() override {
        PlayerObjectWorks[0] = nullptr;
        FreeAllTasks();
        ExitSound();
        ResetSequenceState();
        ResetSaveDataState();
        ResetCardState();
        SweepDeferredFree(1);
        ScreenScene::TearDown();
    }
    // Lit pixels of a colour in a band of rows.
    int Count(const std::vector<uint8_t>& frame, int y0, int y1, uint32_t color) const {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = 0; x < 640; ++x)
                if (screentest::NearColor(Pixel(frame, x, y) | 0xFF000000u, color, 12)) ++n;
        return n;
    }
    ObjectWork player;
};

TEST_F(ResultScreen, RanksRecordsSavesAndEndsPlayOnce) {
    struct Case {
        int32_t score;
        uint8_t grade;  // the rank + 1 that the stage record keeps
    } const cases[] = {{0, 1}, {4999, 1}, {5000, 2}, {12000, 3}, {25000, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.score);
        FreeAllTasks();
        InitSaveData();
        ResetStageClearState();
        PlayInterruptCode = 0;
        LiveCounters.score = c.score;
        LiveCounters.rings[0] = 42;
        LiveCounters.minutes = 1;
        HudClockFlag = 1;
        StartResultScreen(0);
        EXPECT_EQ(ResultPoseActive, 1);
        EXPECT_EQ(HudClockFlag, 0);
        EXPECT_EQ(StageRecordOf(13)[0], c.grade);
        EXPECT_EQ(SaveGameData[save_offset::kLastStage], 13);
        // A second start while the panel is up changes nothing: play still ends
        // kResultScreenFrames after the first.
        for (int i = 0; i < 10; ++i) ExecAllTaskLevels();
        StartResultScreen(0);
        for (int i = 10; i < kResultScreenFrames - 1; ++i) ExecAllTaskLevels();
        EXPECT_EQ(PlayInterruptCode, 0);
        ExecAllTaskLevels();
        EXPECT_EQ(PlayInterruptCode, InterruptFinished);
    }
}

// A play left before its panel ended it (a demo stops at its goal, its player
// no longer under control) takes the panel with it when its session ends: the
// next play's frames are not ended by it, and that play's own clear shows a
// panel of its own again.
TEST_F(ResultScreen, ASessionLeftBeforeItsPanelEndedItTakesThePanelWithIt) {
    StartResultScreen(0);
    for (int i = 0; i < 30; ++i) ExecAllTaskLevels();
    ASSERT_EQ(PlayInterruptCode, 0);
    EndStageSession();
    EXPECT_EQ(stagetest::CountTasks(0, "ResultScreenExec"), 0);
    for (int i = 0; i < 2 * kResultScreenFrames; ++i) ExecAllTaskLevels();
    EXPECT_EQ(PlayInterruptCode, 0);
    ResetStageClearState();
    StartResultScreen(0);
    EXPECT_EQ(stagetest::CountTasks(0, "ResultScreenExec"), 1);
    for (int i = 0; i < kResultScreenFrames; ++i) ExecAllTaskLevels();
    EXPECT_EQ(PlayInterruptCode, InterruptFinished);
}

TEST_F(ResultScreen, PanelShowsItsTitleAndLines) {
    LiveCounters.score = 1234;
    StartResultScreen(0);
    DisplayAllTasks();
    const auto frame = Frame();
    EXPECT_GT(Count(frame, 136, 160, 0xFFFFD040u), 20);  // the yellow title
    EXPECT_GT(Count(frame, 194, 330, 0xFFFFFFFFu), 80);  // four white lines
    EXPECT_EQ(Pixel(frame, 60, 240) & 0x00FFFFFFu, 0u);  // outside the panel
}

// The kart course (stage 70) shows its total time alone: the title and one
// line, where another stage shows its four.
TEST_F(ResultScreen, KartCourseShowsTheTotalTimeAlone) {
    SetStageTime(1, 23, 30);
    LiveCounters.score = 1234;
    CurrentStage = 70;
    StartResultScreen(0);
    DisplayAllTasks();
    const auto kart = Frame();
    EXPECT_GT(Count(kart, 136, 160, 0xFFFFD040u), 20);  // the title
    EXPECT_GT(Count(kart, 194, 222, 0xFFFFFFFFu), 20);  // the time
    EXPECT_EQ(Count(kart, 228, 330, 0xFFFFFFFFu), 0);   // nothing more
    EXPECT_EQ(PlayInterruptCode, 0);
    for (int i = 0; i < kResultScreenFrames; ++i) ExecAllTaskLevels();
    EXPECT_EQ(PlayInterruptCode, InterruptFinished);

    FreeAllTasks();
    ClearFrame();
    PlayInterruptCode = 0;
    CurrentStage = 13;
    StartResultScreen(0);
    DisplayAllTasks();
    EXPECT_GT(Count(Frame(), 228, 330, 0xFFFFFFFFu), 40);
}

TEST_F(ResultScreen, BossTotalsOnlyAfterTheLastBossOfAStory) {
    struct Case {
        uint8_t story;
        int16_t stage;
        bool shown;
    } const cases[] = {{12, 42, true}, {13, 42, true}, {14, 66, true}, {14, 42, false}, {11, 42, false}};
    for (const Case& c : cases) {
        FreeAllTasks();
        StoryNumber = c.story;
        CurrentStage = c.stage;
        PlayInterruptCode = 0;
        StartTotalBossScore();
        for (int i = 0; i < kResultScreenFrames; ++i) ExecAllTaskLevels();
        EXPECT_EQ(PlayInterruptCode, c.shown ? InterruptFinished : 0) << int(c.story) << " " << c.stage;
    }
    StoryNumber = 0;
}

TEST_F(ResultScreen, StageNameShowsThenReportsDone) {
    CurrentStage = 0;
    ASSERT_NE(CreateStageNameDisplay(), nullptr);
    DisplayAllTasks();
    const auto frame = Frame();
    EXPECT_GT(Count(frame, 214, 240, 0xFFFFE040u), 20);  // the name
    EXPECT_GT(Count(frame, 252, 280, 0xFFFFFFFFu), 20);  // the mission
    for (int i = 0; i < kStageNameFrames - 1; ++i) ExecAllTaskLevels();
    EXPECT_EQ(PlayInterruptCode, 0);
    ExecAllTaskLevels();
    EXPECT_EQ(PlayInterruptCode, InterruptStageNameDone);
    // Ended early: nothing is left to report.
    PlayInterruptCode = 0;
    CreateStageNameDisplay();
    EndStageNameDisplay();
    for (int i = 0; i < kStageNameFrames + 2; ++i) ExecAllTaskLevels();
    EXPECT_EQ(PlayInterruptCode, 0);
}

}  // namespace
