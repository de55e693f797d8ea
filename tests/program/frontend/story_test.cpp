// The story sequence's commands and the mini events: their files, their cues
// on time, and refusal of damaged files.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "port/app_shell.h"
#include "port/qtx_file.h"
#include "src/kernel/fade.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/event/mini_event.h"
#include "src/player/player.h"
#include "src/player/score.h"
#include "src/kernel/sequence.h"
#include "src/sound/sound.h"
#include "src/frontend/story.h"
#include "src/kernel/task.h"
#include "support/resource_tree.h"
#include "tools/fixture/mini_event_writer.h"
#include "tools/fixture/prs_compress.h"

namespace {

using testtree::ResourceTree;

class StoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        FreeAllTasks();
        ResetSequenceState();
        ResetMiniEventState();
        InitSound();
        ResetSoundCallRecord();
        StartMessageSystem();
        TextLanguage = 1;
        StoryNumber = 0;
        StoryStep = 0;
        MiniEventPending = 0;
        PendingCharacterEnabled = 0;
        PendingCharacterChoice = -2;
        GameMainState = MainStateStory;
        std::memset(&player, 0, sizeof player);
        PlayerObjectWorks[0] = &player;
    }
    void TearDown() override {
        PlayerObjectWorks[0] = nullptr;
        FreeAllTasks();
        ResetMiniEventState();
        StopMessageSystem();
        ExitSound();
        ResetSequenceState();
        StoryNumber = 0;
        StoryStep = 0;
        QTX_ChangeDataDir("..");
        SweepDeferredFree(1);
    }
    // Mini event n in the tree's EVENT folder.
    void WriteMiniEvent(int n, const std::vector<uint8_t>& scene, const std::vector<uint8_t>& cues) {
        char name[32];
        std::snprintf(name, sizeof name, "EVENT/me%04d.prs", n);
        tree.WriteData(name, PrsCompress(scene));
        std::snprintf(name, sizeof name, "EVENT/me%04d_1.scr", n);
        tree.WriteData(name, cues);
    }
    ObjectWork player;
    ResourceTree tree;
};

TEST_F(StoryTest, StoryOneQueuesItsFirstEventThenPlaysStageThirteen) {
    StoryNumber = 1;
    StepStorySequence();
    EXPECT_EQ(EventQueue[0], 0);
    EXPECT_EQ(GameMainState, MainStateEnterEvent);
    EXPECT_EQ(GameNextState, MainStateStory);
    StoryStep = 1;
    CurrentStage = 5;
    StepStorySequence();
    EXPECT_EQ(GameMainState, MainStatePrepareGame);
    EXPECT_EQ(CurrentStage, 13);
    EXPECT_EQ(PreviousStage, 5);
    EXPECT_EQ(PlayerCharacter[0], 0);
    EXPECT_EQ(StoryPreviousStep, 1);
    // An event with follow-ups queues them behind it.
    StoryStep = 3;
    StepStorySequence();
    EXPECT_EQ(EventQueueCount, 2);
    EXPECT_EQ(EventQueue[0], 2);
    EXPECT_EQ(EventQueue[1], 3);
}

TEST_F(StoryTest, FinalChainStagesPrepareWithoutClearingTheResults) {
    struct Case {
        uint8_t stage;
        int32_t state;
    };
    for (const Case& c : {Case{36, MainStatePrepareGame}, Case{35, MainStatePrepareNext},
                          Case{38, MainStatePrepareNext}, Case{13, MainStatePrepareGame}}) {
        TwoPlayerMode = 1;
        RunStoryCommand(StoryCommand{1, 4, c.stage, 0, -1, {-1, -1, -1}});
        EXPECT_EQ(GameMainState, c.state) << int(c.stage);
        EXPECT_EQ(TwoPlayerMode, 0);
        EXPECT_EQ(PlayerCharacter[0], 4);
    }
}

TEST_F(StoryTest, TheEndingEventCanBeTheInEngineEnding) {
    const StoryCommand ending{0, 0, 0, 0, 360, {-1, -1, -1}};
    unsetenv("KORVALE_INGAME_ENDING");
    RunStoryCommand(ending);
    EXPECT_EQ(EventQueue[0], 360);
    setenv("KORVALE_INGAME_ENDING", "0", 1);
    RunStoryCommand(ending);
    EXPECT_EQ(EventQueue[0], 401);
    unsetenv("KORVALE_INGAME_ENDING");
}

TEST_F(StoryTest, AClearedStepPlaysTheMiniEventOfTheStageAndCharacter) {
    struct Case {
        uint8_t character;
        int32_t miniEvent;
    };
    for (const Case& c : {Case{0, 7}, Case{1, 117}}) {
        WriteMiniEvent(c.miniEvent, fixture::MakeMiniEventScene(50), fixture::MakeMiniEventCues({}, {}));
        StoryNumber = 1;
        MiniEventPending = 1;
        CurrentStage = 19;
        player.kind = player.character = c.character;
        EXPECT_EQ(IsMiniEventPending(), 1);
        StartPendingMiniEvent();
        EXPECT_EQ(MiniEventPending, 0);
        EXPECT_EQ(CurrentMiniEvent().number, c.miniEvent);
        EXPECT_EQ(CurrentMiniEvent().length, 50);
        EXPECT_EQ(MiniEventActive, 1);
        FreeAllTasks();
        EXPECT_EQ(MiniEventActive, 0);
    }
    // No row for the pair: nothing plays.
    MiniEventPending = 1;
    CurrentStage = 13;
    EXPECT_EQ(IsMiniEventPending(), 0);
}

TEST_F(StoryTest, CuesFireOnTheirFrames) {
    fixture::TimelineCueSpec fade;
    fade.frame = 2;
    fade.fade = 1;
    fixture::TimelineCueSpec buzz;
    buzz.frame = 20;
    buzz.vibration = 1234567;
    fixture::TimelineCueSpec music;
    music.frame = 5;
    music.music = "bgm_sky";
    WriteMiniEvent(1, fixture::MakeMiniEventScene(30), fixture::MakeMiniEventCues({{10, 0}}, {fade, buzz, music}));
    tree.WriteData("EVENT/evmesH1.prs", PrsCompress(fixture::MakeSubtitleFile(1, {"The sky opens."})));
    ASSERT_TRUE(LoadMiniEvent(1));
    ASSERT_EQ(CurrentMiniEvent().texts.size(), 1u);
    EXPECT_EQ(CurrentMiniEvent().texts[0], "The sky opens.");
    ASSERT_EQ(StartMiniEvent(), 0);
    FadeColour = 0;
    const int windows = OpenMessageWindowCount();
    uint32_t alpha = 0;
    for (int frame = 1; frame <= 30; ++frame) {
        ExecAllTaskLevels();
        SCOPED_TRACE(frame);
        if (frame == 1) EXPECT_EQ(FadeColour, 0u);
        // Opaque black at the cue, then fading in from the same frame on.
        if (frame == 2) EXPECT_GT(FadeColour >> 24, 0xF0u) << std::hex << FadeColour;
        if (frame == 3) EXPECT_LT(FadeColour >> 24, alpha);
        alpha = FadeColour >> 24;
        if (frame == 4) EXPECT_EQ(CurrentBgmName(), "");
        if (frame == 5) EXPECT_EQ(CurrentBgmName(), "bgm_sky");
        EXPECT_EQ(OpenMessageWindowCount() - windows, frame >= 10 ? 1 : 0);
        EXPECT_EQ(SoundCallCount("Vibrate"), frame >= 20 ? 1 : 0);
    }
    // The scene's end frees the task.
    EXPECT_EQ(MiniEventTask, nullptr);
    EXPECT_EQ(MiniEventActive, 0);
    EXPECT_EQ(MiniEventFinished, 1);
    int32_t args[4];
    EXPECT_FALSE(VibrationArguments(1234567, args));
    EXPECT_EQ(std::vector<int32_t>(args, args + 4), (std::vector<int32_t>{67, 45, 1, 23}));
    EXPECT_TRUE(VibrationArguments(11234567, args));
    EXPECT_EQ(std::vector<int32_t>(args, args + 4), (std::vector<int32_t>{1, 23, 45, 67}));
}

TEST_F(StoryTest, DamagedMiniEventFilesAreRefused) {
    std::vector<uint8_t> badMask = fixture::MakeMiniEventScene(30);
    badMask[2] = 0x02;  // cast slot 9 and beyond
    std::vector<uint8_t> badHeader = fixture::MakeMiniEventScene(30);
    badHeader[7] = 200;  // scene header past the file
    std::vector<uint8_t> badCast = fixture::MakeMiniEventScene(30);
    badCast[11] = 100;  // cast record past the file
    std::vector<uint8_t> shortScene = fixture::MakeMiniEventScene(30);
    shortScene.resize(40);
    std::vector<uint8_t> longCues = fixture::MakeMiniEventCues({}, {});
    longCues.resize(12289);
    struct Case {
        const char* name;
        std::vector<uint8_t> scene, cues;
    };
    const Case cases[] = {{"cast mask", badMask, fixture::MakeMiniEventCues({}, {})},
                          {"scene header", badHeader, fixture::MakeMiniEventCues({}, {})},
                          {"cast offset", badCast, fixture::MakeMiniEventCues({}, {})},
                          {"short scene", shortScene, fixture::MakeMiniEventCues({}, {})},
                          {"cue file too large", fixture::MakeMiniEventScene(30), longCues}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteMiniEvent(8, c.scene, c.cues);
        EXPECT_FALSE(LoadMiniEvent(8));
    }
    tree.Remove("resource/gd_PC/EVENT/me0008.prs");
    EXPECT_FALSE(LoadMiniEvent(8));
    // Subtitle indexes whose offsets leave the file give no texts.
    std::vector<uint8_t> subtitles = fixture::MakeSubtitleFile(8, {"a", "b"});
    std::vector<std::string> texts;
    EXPECT_TRUE(FindEventTexts(subtitles.data(), subtitles.size(), 8, &texts));
    EXPECT_EQ(texts.size(), 2u);
    subtitles[11] = 200;  // 200 texts
    EXPECT_FALSE(FindEventTexts(subtitles.data(), subtitles.size(), 8, &texts));
    subtitles = fixture::MakeSubtitleFile(8, {"abc"});
    subtitles.pop_back();  // the text's end is cut off
    EXPECT_FALSE(FindEventTexts(subtitles.data(), subtitles.size(), 8, &texts));
}

}  // namespace
