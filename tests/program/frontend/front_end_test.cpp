// The front end's menus run headless from scripts: the story, a stage with its
// character and mission, the garden, a kart course, the options, a damaged save
// and the menu voices; and the title drawn off-screen.
#include "src/frontend/advertise.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cri/adx/adxm.h"
#include "cri/adx/adxt.h"
#include "cri/audio/stream_decoders.h"
#include "cri/sofdec/mwply.h"
#include "cri/sofdec/sfd.h"
#include "platform/win_debug.h"
#include "platform/win_window.h"
#include "port/qtx_path.h"
#include "port/qtx_asyn.h"
#include "port/pad.h"
#include "port/qtx_movie.h"
#include "src/sound/adx.h"
#include "src/player/player_input.h"
#include "src/frontend/card.h"
#include "src/frontend/front_end_table.h"
#include "src/frontend/pause_menu.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/kernel/mode.h"
#include "src/player/player.h"
#include "src/frontend/save_data.h"
#include "src/player/score.h"
#include "src/kernel/sequence.h"
#include "src/sound/sound.h"
#include "src/kernel/stage_session.h"
#include "src/frontend/story.h"
#include "src/kernel/task.h"
#include "support/game_dir.h"
#include "tools/fixture/loop_movie_writer.h"
#include "tools/fixture/movie_writer.h"
#include "tools/fixture/save_writer.h"

namespace {

namespace fs = std::filesystem;

class FrontEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnterSampleGameDir();
        InstallAllocatorTable();
        if (CurrentModeRow != nullptr) FreeCurrentMode();
        FreeAllTasks();
        ResetMainStateForStart();
        DemoMode = 0;
        TwoPlayerMode = 0;
        StoryNumber = 0;
        MissionNumber = 0;
        PendingCharacterChoice = -2;
        PendingCharacterEnabled = 0;
        PlayerCharacter[0] = 0;
        SequenceState = 0;
        SaveDataClearPending = 0;
        LogoScreenAllowed = 0;
        InitSaveData();
        win::ResetMessageQueue();
        ResetSoundCallRecord();
    }
    void TearDown() override {
        if (CurrentModeRow != nullptr) FreeCurrentMode();
        FreeAllTasks();
        FreePlayerCommon();
        ClearFrontEndScript();
        win::ResetMessageQueue();
        ActiveSaveSlot = -1;
        for (PadState& pad : PadStates) pad = PadState{};
        PadSwapPlayer = 0;
        AttractDemoWaitFrames = kAttractDemoWaitFrames;
        DemoMode = 0;
    }
    static void Script(const char* text) {
        FrontEndScript script;
        ASSERT_TRUE(ParseFrontEndScript(text, &script)) << text;
        SetFrontEndScript(script);
        GameMainState = MainStateFrontEndEntry;
    }
    // Steps the main state machine until `done` holds (at most `limit` frames).
    template <typename Done>
    static bool RunUntil(Done done, int limit = 200) {
        for (int i = 0; i < limit; ++i) {
            GameMainStep();
            if (done()) return true;
        }
        return false;
    }
};

TEST_F(FrontEndTest, StoryOneQueuesItsFirstEventWithTheStoryStepNext) {
    Script("story:1:1");
    ASSERT_TRUE(RunUntil([] { return GameMainState == MainStateEnterEvent; }));
    EXPECT_EQ(StoryNumber, 1);
    EXPECT_EQ(EventQueue[0], 0);
    EXPECT_EQ(GameNextState, MainStateStory);
}

TEST_F(FrontEndTest, MenusHandTheirChoicesToPlay) {
    struct Case {
        const char* script;
        int16_t stage;
        uint8_t twoPlayer;
        int32_t garden, kart;  // -1: not checked
        int8_t character;
        uint8_t mission;
    } const cases[] = {
        {"garden:1:1", 90, 0, 1, -1, 0, 0},  {"kart:1:1", 71, 0, -1, 1, 0, 0},
        {"kart:2:1:2p", 71, 1, -1, 2, 0, 0}, {"stage:12:1:c2:m3", 12, 0, -1, -1, 2, 3},
        {"stage:5:1", 5, 0, -1, -1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        SetUp();
        GardenEntryKind = 9;
        KartRaceMenuSelection = 9;
        Script(c.script);
        ASSERT_TRUE(RunUntil([] { return GameMainState == MainStatePlay; }));
        EXPECT_EQ(CurrentStage, c.stage);
        EXPECT_EQ(TwoPlayerMode, c.twoPlayer);
        if (c.garden >= 0) {
            EXPECT_EQ(GardenEntryKind, c.garden);
        }
        if (c.kart >= 0) {
            EXPECT_EQ(KartRaceMenuSelection, c.kart);
        }
        EXPECT_EQ(PlayerCharacter[0], c.character);
        EXPECT_EQ(MissionNumber, c.mission);
        TearDown();
    }
}

// A demo that names its character ("cN", as the stage form does) plays it;
// without the name the character stays as it was.
TEST_F(FrontEndTest, DemoFormNamesItsCharacter) {
    struct Case {
        const char* script;
        int8_t character;
    } const cases[] = {{"demo:stg00:1:c3", 3}, {"demo:stg00:1", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        SetUp();
        Script(c.script);
        ASSERT_TRUE(RunUntil([] { return GameMainState == MainStatePlay; }));
        EXPECT_EQ(DemoMode, 1);
        EXPECT_EQ(CurrentStage, 0);
        EXPECT_EQ(PlayerCharacter[0], c.character);
        TearDown();
    }
    FrontEndScript script;
    EXPECT_FALSE(ParseFrontEndScript("demo:stg00:1:c8", &script));
    EXPECT_FALSE(ParseFrontEndScript("demo:stg00:1:c3:c2", &script));
    EXPECT_FALSE(ParseFrontEndScript("mode:stg00:1:c3", &script));
}

// A mode played by name is played, not played back, whatever the session
// before it was: a demo that ended at its goal leaves the demo flag raised,
// and the mode that follows it plays with the flag down.
TEST_F(FrontEndTest, ModeFormPlaysAfterADemoWithoutDemoPlayback) {
    DemoMode = 1;  // as a demo ended at its goal leaves it
    Script("mode:stg00:1");
    ASSERT_TRUE(RunUntil([] { return GameMainState == MainStatePlay; }));
    EXPECT_EQ(DemoMode, 0);
    EXPECT_EQ(CurrentStage, 0);
}

// A demo with "2p" plays both players, handed over as a two-player start from
// the menus hands over (two-player mode, the versus rule); the mode form takes
// no "2p".
TEST_F(FrontEndTest, TwoPlayerDemoFormPlaysBothPlayers) {
    Script("demo:stg00:1:2p");
    ASSERT_TRUE(RunUntil([] { return GameMainState == MainStatePlay; }));
    EXPECT_EQ(DemoMode, 1);
    EXPECT_EQ(TwoPlayerMode, 1);
    EXPECT_EQ(BattleRule, 1);
    EXPECT_EQ(CurrentStage, 0);
    // The one-player rule back for the tests after this one.
    BattleRule = 0;
    FrontEndScript script;
    ASSERT_TRUE(ParseFrontEndScript("demo:stg59:2p", &script));
    EXPECT_TRUE(script.twoPlayer);
    EXPECT_EQ(script.value, 59);
    EXPECT_FALSE(ParseFrontEndScript("demo:stg59:2p:2p", &script));
    EXPECT_FALSE(ParseFrontEndScript("mode:stg59:2p", &script));
}

// "fxE@P" plays sound effect E once, at play frame P of the stage, and says how
// far the sound output had got then and two frames later.
TEST_F(FrontEndTest, ScriptedEffectPlaysOnceAtItsPlayFrame) {
    struct Form {
        const char* text;
        int32_t effect, frame;  // effect -1: refused
    } const forms[] = {{"mode:stg00:10:fx1@120", 1, 120},   {"stage:3:5:c2:m1:2p:fx4097@30", 4097, 30},
                       {"demo:stg00:1:fx2@7", 2, 7},        {"mode:stg00:1:fx1@0", -1, 0},
                       {"mode:stg00:1:fx1", -1, 0},         {"mode:stg00:1:fx70000@5", -1, 0},
                       {"mode:stg00:1:fx1@5:fx2@6", -1, 0}, {"garden:1:1:fx1@5", -1, 0}};
    for (const Form& f : forms) {
        FrontEndScript script;
        ASSERT_EQ(ParseFrontEndScript(f.text, &script), f.effect >= 0) << f.text;
        if (f.effect < 0) continue;
        EXPECT_EQ(script.effect, f.effect) << f.text;
        EXPECT_EQ(script.effectFrame, f.frame) << f.text;
    }
    FrontEndScript plain;
    ASSERT_TRUE(ParseFrontEndScript("mode:stg00:1", &plain));
    EXPECT_EQ(plain.effect, -1);

    Script("mode:stg00:1:fx1@3");
    ASSERT_TRUE(RunUntil([] { return GameMainState == MainStatePlay; }));
    static std::vector<std::string> said;
    said.clear();
    win::SetDebugOutputSink([](const char* text, void*) { said.emplace_back(text); }, nullptr);
    ResetSoundCallRecord();
    const auto count = [](const char* text) {
        int n = 0;
        for (const std::string& line : said) n += line.find(text) != std::string::npos ? 1 : 0;
        return n;
    };
    for (uint32_t frame : {1u, 2u, 3u, 3u, 4u, 5u, 3u, 6u}) {
        StageLogicFrames = frame;
        StepScriptedEffect();
    }
    win::SetDebugOutputSink(nullptr, nullptr);
    EXPECT_EQ(SoundCallCount("PlaySoundEffect"), 1);
    EXPECT_EQ(count("frontend: effect 0x0001 at play frame 3 on channel "), 1);
    EXPECT_EQ(count("two frames later the sound output had handed "), 1);
    // The later report follows the first by two calls.
    ASSERT_EQ(said.size(), 2u);
    EXPECT_NE(said[0].find("at play frame 3"), std::string::npos);
}

// "clear@P" clears each stage the script plays at its play frame P, as a goal
// would; no frame count ends a stage otherwise.
TEST_F(FrontEndTest, ClearSwitchClearsTheStageAtItsPlayFrame) {
    struct Form {
        const char* text;
        int32_t frame;  // -1: refused
    } const forms[] = {{"stage:3:5:clear@300", 300},    {"story:1:5:clear@20", 20},
                       {"mode:stg00:1:clear@7", 7},     {"stage:3:5", 0},
                       {"demo:stg00:1:clear@7", -1},    {"stage:3:5:clear@0", -1},
                       {"stage:3:clear@", -1},          {"garden:1:1:clear@5", -1},
                       {"stage:3:clear@5:clear@6", -1}, {"stage:3:clear@x5", -1}};
    for (const Form& f : forms) {
        FrontEndScript script;
        ASSERT_EQ(ParseFrontEndScript(f.text, &script), f.frame >= 0) << f.text;
        if (f.frame >= 0) {
            EXPECT_EQ(script.clearFrame, f.frame) << f.text;
        }
    }

    // The stage frame counter runs from the stage's start (its fade-in
    // included); the clear comes in play, at the counter's frame 120.
    Script("mode:stg00:1:clear@120");
    ASSERT_TRUE(RunUntil([] { return GameMainState == MainStatePlay && SequenceState == 16; }, 400));
    ASSERT_LT(StageLogicFrames, 120u);
    uint32_t clearedAt = 0;
    for (int i = 0; i < 200 && StageEnded == 0; ++i) {
        const uint32_t frame = StageLogicFrames;
        StepScriptedStageClear();
        if (StageEnded != 0) clearedAt = frame;
        GameMainStep();
    }
    EXPECT_EQ(clearedAt, 120u);
    EXPECT_EQ(StageEnded, 1);
    // The clear ends the stage: the session leaves play by its own path.
    ASSERT_TRUE(RunUntil([] { return SequenceState != 16; }, 1500));
}

// "miss@P" makes player 0 miss once, at play frame P of the stage the script
// plays: the miss runs its course (the stage's session fades out and retries
// the stage), and the retry passes frame P again without a second miss.
TEST_F(FrontEndTest, MissSwitchMakesPlayerZeroMissOnceAndTheRetryPlaysOn) {
    struct Form {
        const char* text;
        int32_t frame;  // -1: refused
    } const forms[] = {{"stage:3:5:miss@300", 300},   {"mode:stg00:1:miss@7", 7},
                       {"demo:stg00:1:c4:miss@9", 9}, {"stage:3:5", 0},
                       {"story:1:5:miss@20", -1},     {"stage:3:5:miss@0", -1},
                       {"stage:3:miss@", -1},         {"garden:1:1:miss@5", -1},
                       {"stage:3:miss@5:miss@6", -1}, {"stage:3:miss@x5", -1}};
    for (const Form& f : forms) {
        FrontEndScript script;
        ASSERT_EQ(ParseFrontEndScript(f.text, &script), f.frame >= 0) << f.text;
        if (f.frame >= 0) {
            EXPECT_EQ(script.missFrame, f.frame) << f.text;
        }
    }

    static std::vector<std::string> said;
    said.clear();
    win::SetDebugOutputSink([](const char* text, void*) { said.emplace_back(text); }, nullptr);
    const auto misses = [] {
        int n = 0;
        for (const std::string& line : said) n += line.find("frontend: player 0 misses") != std::string::npos ? 1 : 0;
        return n;
    };
    Script("mode:stg00:1:miss@60");
    ASSERT_TRUE(RunUntil([] { return GameMainState == MainStatePlay && SequenceState == 16; }, 400));
    ASSERT_LT(StageLogicFrames, 60u);
    const int16_t retries = RetryCount;
    uint32_t missedAt = 0;
    bool retried = false;
    for (int i = 0; i < 600 && !retried; ++i) {
        const uint32_t frame = StageLogicFrames;
        const int before = misses();
        StepScriptedStageClear();
        if (misses() > before) missedAt = frame;
        GameMainStep();
        retried = RetryCount != retries;
    }
    ASSERT_TRUE(retried) << "the miss never ended in a retry";
    EXPECT_EQ(missedAt, 60u);
    EXPECT_EQ(misses(), 1);
    EXPECT_EQ(StageEnded, 0);
    // The retry plays on past frame 60 without another miss.
    ASSERT_TRUE(RunUntil([] { return SequenceState == 16; }, 400));
    for (int i = 0; i < 200; ++i) {
        StepScriptedStageClear();
        GameMainStep();
    }
    win::SetDebugOutputSink(nullptr, nullptr);
    EXPECT_GT(StageLogicFrames, 60u);
    EXPECT_EQ(SequenceState, 16);
    EXPECT_EQ(RetryCount, retries + 1);
    EXPECT_EQ(misses(), 1);
}

// Quitting from the pause menu ("EXIT GAME", then yes) returns to the title and
// gives the script up: the mode it played does not start again, and its clear
// never comes, however long the title waits.
TEST_F(FrontEndTest, APauseQuitReturnsToTheTitleAndTheScriptFiresNoMore) {
    AttractDemoWaitFrames = 0;  // the title waits for the user alone
    Script("mode:stg00:1:clear@300");
    ASSERT_TRUE(RunUntil([] { return GameMainState == MainStatePlay && SequenceState == 16; }, 400));
    ASSERT_LT(StageLogicFrames, 300u);
    const int32_t starts = FrontEndStarts();
    // One press on pad 0 for one frame, then a frame with nothing held.
    auto press = [](uint32_t bits) {
        PadStates[0].support = 0x1F07FEu;
        PadStates[0].pressed = PadStates[0].held = bits;
        StepScriptedStageClear();
        GameMainStep();
        PadStates[0].pressed = PadStates[0].held = 0;
        StepScriptedStageClear();
        GameMainStep();
    };
    press(0x8);  // START: the pause menu
    ASSERT_EQ(SequenceState, 17);
    press(0x10);  // up from RESUME GAME to EXIT GAME
    press(0x4);   // A: the quit box
    ASSERT_EQ(QuitConfirmOpen, 1);
    press(0x40);  // left: yes
    press(0x4);   // A
    PadStates[0] = PadState{};
    ASSERT_TRUE(RunUntil([] { return GameMainState == MainStateFrontEnd; }, 600));
    EXPECT_EQ(FrontEndStarts(), starts + 1);
    EXPECT_EQ(FrontEndCurrentPage(), PageTitle);
    EXPECT_EQ(StageEnded, 0);
    for (int i = 0; i < 600; ++i) {
        StepScriptedStageClear();
        GameMainStep();
        ASSERT_EQ(GameMainState, MainStateFrontEnd) << "frame " << i;
    }
    EXPECT_EQ(FrontEndStarts(), starts + 1);
    EXPECT_EQ(FrontEndCurrentPage(), PageTitle);
    EXPECT_EQ(StageEnded, 0);
    // A script set afresh is armed again.
    Script("mode:stg00:1");
    ASSERT_TRUE(RunUntil([] { return GameMainState == MainStatePlay; }, 400));
}

// Besides its choice, a start of play hands over the play sub-mode, the
// two-player rule, hunt variant and game type, the karts, and the now-loading
// screen for the loads that follow.
TEST_F(FrontEndTest, StartsHandOverTheTwoPlayerRuleGameTypeAndKarts) {
    struct Case {
        const char* script;
        uint8_t rule, hunt, gameType;
        uint8_t kart0;
    } const cases[] = {
        {"stage:12:1:c2", 0, 0, 0, 2},
        {"stage:12:1:2p", 1, 1, 6, 0},
        {"kart:1:1:2p", 1, 1, 6, 0},
        {"garden:0:1", 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        SetUp();
        BattleRule = 9;
        HuntVariantByte = 9;
        PlaySubModeByte = 9;
        FrontEndGameType = 9;
        KartVariantBytes[0] = 9;
        LoadingScreenMode = 0;
        Script(c.script);
        ASSERT_TRUE(RunUntil([] { return GameMainState == MainStatePlay; }));
        EXPECT_EQ(BattleRule, c.rule);
        EXPECT_EQ(HuntVariantByte, c.hunt);
        EXPECT_EQ(PlaySubModeByte, 0);
        EXPECT_EQ(FrontEndGameType, c.gameType);
        EXPECT_EQ(KartVariantBytes[0], c.kart0);
        EXPECT_EQ(LoadingScreenMode, 1);
        TearDown();
    }
    BattleRule = 0;
    FrontEndGameType = 0;
    TwoPlayerMode = 0;
}

// The front end makes the card indicator when none exists, takes a pending
// return-to-title request (back to the title page, result -2), and B on the
// title page ends it with FrontEndDirectEntry set, back to the title's entry.
TEST_F(FrontEndTest, TitleRequestsCardIndicatorAndDirectEntry) {
    Script("idle");
    ASSERT_TRUE(RunUntil([] { return GameMainState == MainStateFrontEnd; }));
    EXPECT_NE(CardIndicatorTask, nullptr);
    PadStates[0].pressed = pad_bits::kStart;
    GameMainStep();
    PadStates[0].pressed = 0;
    GameMainStep();
    ASSERT_EQ(FrontEndCurrentPage(), PageMain);
    ReturnToTitleRequest = 1;
    SaveStatus = 0;
    GameMainStep();
    EXPECT_EQ(ReturnToTitleRequest, 0);
    EXPECT_EQ(GameMainState, MainStateToFrontEnd);
    EXPECT_EQ(FrontEndCurrentPage(), PageTitle);

    // Back through the title's entry (and its logos) into the front end.
    ASSERT_TRUE(RunUntil([] { return GameMainState == MainStateFrontEnd; }, 3000)) << GameMainState;
    EXPECT_EQ(FrontEndCurrentPage(), PageTitle);
    const int32_t starts = FrontEndStarts();
    PadStates[0].pressed = pad_bits::kB;
    GameMainStep();
    PadStates[0].pressed = 0;
    // The front end ended and went straight to the title's entry, which clears
    // the flag on its way back into the front end.
    EXPECT_EQ(FrontEndDirectEntry, 0);
    EXPECT_EQ(GameMainState, MainStateFrontEndEntry);
    ASSERT_TRUE(RunUntil([&] { return FrontEndStarts() > starts; }, 3000));
}

// START on pad port 1 in the two-player pages sets the swap to 2; leaving the
// pages sets it back to 0.
TEST_F(FrontEndTest, SecondPlayersStartInTheTwoPlayerPagesSetsTheSwap) {
    PadSwapPlayer = 0;
    Script("idle");
    ASSERT_TRUE(RunUntil([] { return GameMainState == MainStateFrontEnd; }));
    auto press = [](uint32_t bits) {
        PadStates[0].pressed = bits;
        GameMainStep();
        PadStates[0].pressed = 0;
        GameMainStep();
    };
    press(pad_bits::kStart);  // title -> main
    for (int i = 0; i < 3; ++i) press(pad_bits::kDown);
    press(pad_bits::kA);  // kart race
    ASSERT_EQ(FrontEndCurrentPage(), PageKart);
    PadStates[1].pressed = pad_bits::kStart;  // not a two-player page yet
    GameMainStep();
    EXPECT_EQ(PadSwapPlayer, 0);
    PadStates[1].pressed = 0;
    press(pad_bits::kA);  // course 1 -> players
    ASSERT_EQ(FrontEndCurrentPage(), PageKartPlayers);
    PadStates[1].pressed = pad_bits::kStart;
    GameMainStep();
    PadStates[1].pressed = 0;
    EXPECT_EQ(PadSwapPlayer, 2);
    press(pad_bits::kB);  // back to the courses
    EXPECT_EQ(FrontEndCurrentPage(), PageKart);
    EXPECT_EQ(PadSwapPlayer, 0);
}

TEST_F(FrontEndTest, MonoOptionWritesTheSaveByteAndLowersTheMusic) {
    InitSound();
    CreateAdxTask();
    ASSERT_NE(GetAdxTaskWork(), nullptr);
    Script("option:0:1:1");
    ASSERT_TRUE(RunUntil([] { return SaveGameData[save_offset::kSoundOutput] == 1; }));
    EXPECT_EQ(SoundMonoOutput, 1);
    EXPECT_EQ(SoundCallCount("FadeInBgm"), 1);
    EXPECT_EQ(GetAdxTaskWork()->targetLevel, -kBgmMonoOffset);
    // The script goes back to the main menu.
    ASSERT_TRUE(RunUntil([] { return FrontEndCurrentPage() == PageMain; }, 20));
    SoundMonoOutput = 0;
    FreeTask(AdxTask);
    ExitSound();
}

TEST_F(FrontEndTest, DamagedSaveLeavesANewGameLiveAndTheFileAlone) {
    SaveRecordFixture fx;
    fx.Set32(52, 77);
    const std::vector<uint8_t> file = PackSaveFile(fx, SaveFileVariant::BadChecksum);
    const std::string host = "resource/gd_PC/SAVEDATA/QELVINX__S03";
    fs::create_directories("resource/gd_PC/SAVEDATA");
    std::ofstream(host, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), file.size());
    QTX_FlushPathCache();
    // The new-game record, made independently of the menus.
    InitSaveData();
    std::vector<uint8_t> fresh(SaveGameData, SaveGameData + kSaveGameDataSize);
    std::memset(SaveGameData, 0x5A, kSaveGameDataSize);

    Script("continue:3:1");
    ASSERT_TRUE(RunUntil([] { return FrontEndNotice()[0] != '\0'; }));
    EXPECT_STREQ(FrontEndNotice(), FrontEndTexts().damagedSaveNotice);
    EXPECT_EQ(FrontEndCurrentPage(), PageMain);
    // Stamps aside (the frame counter), the live record is the new game's.
    for (size_t i = 0; i < kSaveGameDataSize; ++i) {
        if (i >= save_offset::kGameStamp && i < save_offset::kGameStamp + 4) continue;
        if (i < save_offset::kGameStamp) continue;  // checksum
        ASSERT_EQ(SaveGameData[i], fresh[i]) << i;
    }
    std::ifstream in(host, std::ios::binary);
    const std::vector<uint8_t> after((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(after, file);
    fs::remove(host);
    QTX_FlushPathCache();
}

TEST_F(FrontEndTest, MenuVoicesOnlyInsideTheirTable) {
    InitSound();
    struct Case {
        int32_t line;
        uint8_t character;
        bool plays;
    } const cases[] = {{0, 0, true}, {17, 9, true}, {-1, 0, false}, {18, 0, false}, {3, 10, false}, {3, 11, false}};
    for (const Case& c : cases) {
        SaveGameData[save_offset::kMenuVoiceCharacter] = c.character;
        ResetSoundCallRecord();
        PlayMenuCharacterVoice(c.line);
        EXPECT_EQ(SoundCallCount("PlayVoice"), c.plays ? 1 : 0) << c.line << " " << int(c.character);
    }
    ExitSound();
    // Unlock notices 1-19 have messages; others none.
    EXPECT_NE(UnlockMessageTable(1), nullptr);
    EXPECT_NE(UnlockMessageTable(19), nullptr);
    EXPECT_EQ(UnlockMessageTable(0), nullptr);
    EXPECT_EQ(UnlockMessageTable(20), nullptr);
}

}  // namespace

// Unscripted, the title left alone hands a demo of stage 0 over through main
// state 9; the demo's end comes back to the title, which waits again.
TEST_F(FrontEndTest, TitleLeftAloneHandsOverADemoThatReturnsToTheTitle) {
    ClearFrontEndScript();
    AttractDemoWaitFrames = 30;
    FrontEndEntryCount = 1;  // not a logo pass when the demo comes back
    CurrentStage = 7;
    MissionNumber = 2;
    TwoPlayerMode = 1;
    GameMainState = MainStateFrontEndEntry;
    const int32_t starts = FrontEndStarts();
    ASSERT_TRUE(RunUntil([] { return GameMainState == MainStatePrepareDemo; }));
    EXPECT_EQ(FrontEndFrames(), 30);
    EXPECT_EQ(FrontEndStarts(), starts + 1);
    EXPECT_EQ(GameNextState, MainStatePrepareDemo);
    EXPECT_EQ(DemoMode, 1);
    EXPECT_EQ(CurrentStage, 0);
    EXPECT_EQ(MissionNumber, 0);
    EXPECT_EQ(TwoPlayerMode, 0);
    EXPECT_EQ(StoryNumber, 0);

    ASSERT_TRUE(RunUntil([] { return GameMainState == MainStateDemo; }, 5));
    TitleEntryKind = 1;  // the demo's end clears it
    // The demo plays on until start is pressed (its input lasts far longer
    // than this test runs).
    bool playedStageZero = false;
    int demoFrames = 0;
    ASSERT_TRUE(RunUntil(
        [&] {
            if (CurrentMode != nullptr && std::memcmp(CurrentMode->name, "STG00   ", 8) == 0 && DemoMode == 1) {
                playedStageZero = true;
                ++demoFrames;
            }
            // Start is pressed from the demo's 60th frame on.
            const bool press = demoFrames >= 60 && DemoMode == 1;
            PadStates[0].support = press ? 0x1F07FEu : 0u;
            PadStates[0].pressed = press ? 0x8u : 0u;
            PadStates[0].held = press ? 0x8u : 0u;
            return GameMainState == MainStateToFrontEnd;
        },
        600));
    PadStates[0] = PadState{};
    EXPECT_TRUE(playedStageZero);
    EXPECT_GE(demoFrames, 60);
    EXPECT_EQ(DemoMode, 0);
    EXPECT_EQ(TitleEntryKind, 0);
    ASSERT_TRUE(RunUntil([] { return GameMainState == MainStateFrontEnd; }, 10));
    EXPECT_EQ(FrontEndStarts(), starts + 2);
    EXPECT_EQ(FrontEndCurrentPage(), PageTitle);

    // The title waits the plain wait again after a demo.
    ASSERT_TRUE(RunUntil([] { return GameMainState == MainStatePrepareDemo; }));
    EXPECT_EQ(FrontEndFrames(), 30);
}

// Input on the title restarts the wait; back from a game (TitleEntryKind 1) the
// title waits twice as long; a scripted front end never starts a demo.
TEST_F(FrontEndTest, TitleWaitRestartsOnInputAndDoublesAfterAGame) {
    ClearFrontEndScript();
    AttractDemoWaitFrames = 20;
    struct Case {
        uint8_t entryKind;
        int holdFrom, holdTo;  // frames of the front end with a button held
        int32_t demoAt;        // front-end frame of the hand-over
    } const cases[] = {
        {0, 0, 0, 20},
        {1, 0, 0, 40},
        {2, 0, 0, 40},
        {0, 10, 15, 35},  // held through frame 15: the wait counts from frame 16
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << int(c.entryKind) << " hold " << c.holdFrom);
        SetUp();
        ClearFrontEndScript();
        TitleEntryKind = c.entryKind;
        GameMainState = MainStateFrontEndEntry;
        ASSERT_TRUE(RunUntil([] { return GameMainState == MainStateFrontEnd; }, 5));
        int32_t handedAt = -1;
        for (int i = 0; i < 100 && handedAt < 0; ++i) {
            const int32_t frame = FrontEndFrames() + 1;
            PadStates[0].held = (frame >= c.holdFrom && frame <= c.holdTo && c.holdTo > 0) ? 0x100u : 0u;
            GameMainStep();
            if (GameMainState == MainStatePrepareDemo) handedAt = FrontEndFrames();
        }
        EXPECT_EQ(handedAt, c.demoAt);
        EXPECT_EQ(FrontEndCurrentPage(), PageTitle);
    }
    SetUp();
    Script("title:200");
    for (int i = 0; i < 100; ++i) GameMainStep();
    EXPECT_EQ(GameMainState, MainStateFrontEnd);
    EXPECT_EQ(DemoMode, 0);
}

namespace {

TEST(FrontEndScriptTest, MovieNamesAreLettersDigitsAndThreeMarks) {
    struct Case {
        const char* text;
        const char* name;  // null: refused
        int32_t after;
        bool loop = false;
    } const cases[] = {
        {"movie:sample.sfd", "sample.sfd", 60},
        {"movie:Op_1-a.SFD:5", "Op_1-a.SFD", 5},
        {"movie:", nullptr, 0},
        {"movie:../x.sfd", nullptr, 0},
        {"movie:a/b.sfd", nullptr, 0},
        {"movie:a\\b", nullptr, 0},
        {"movie:..", nullptr, 0},
        {"movie:a b", nullptr, 0},
        {"movie:x.sfd:5:6", nullptr, 0},
        // Files back to back, joined by '+'; a loop of one file.
        {"movie:a.sfd+B.sfd+c:3", "a.sfd+B.sfd+c", 3},
        {"movieloop:loop.sfd:4", "loop.sfd", 4, true},
        {"movieloop:loop.sfd", "loop.sfd", 60, true},
        {"movie:a.sfd+", nullptr, 0},
        {"movie:+a.sfd", nullptr, 0},
        {"movie:a++b", nullptr, 0},
        {"movie:a+..", nullptr, 0},
        {"movie:a+b/c", nullptr, 0},
        {"movieloop:a+b", nullptr, 0},
        {"movieloop:", nullptr, 0},
    };
    for (const Case& c : cases) {
        FrontEndScript s;
        s.value = 77;
        EXPECT_EQ(ParseFrontEndScript(c.text, &s), c.name != nullptr) << c.text;
        if (c.name == nullptr) {
            EXPECT_EQ(s.value, 77) << c.text;  // untouched
            continue;
        }
        EXPECT_EQ(s.kind, FrontEndScript::Movie) << c.text;
        EXPECT_STREQ(s.movieName, c.name);
        EXPECT_EQ(s.afterFrames, c.after) << c.text;
        EXPECT_EQ(s.movieLoop, c.loop) << c.text;
    }
    FrontEndScript s;
    EXPECT_FALSE(ParseFrontEndScript(("movie:" + std::string(64, 'a')).c_str(), &s));
    EXPECT_FALSE(ParseFrontEndScript(("movie:" + std::string(31, 'a') + "+" + std::string(32, 'b')).c_str(), &s));
}

uint64_t g_movieTicks = 0;
uint64_t MovieClock() { return g_movieTicks * 1000; }

// The movie the script names plays once (its name taken lower-cased), then the
// title waits; the player is gone.
TEST_F(FrontEndTest, ScriptedMoviePlaysToItsEndThenTheTitleWaits) {
    const fixture::MuxedMovie m = fixture::MakeMv320(2);
    if (m.file.empty()) GTEST_SKIP() << "no ffmpeg";
    std::ofstream("resource/gd_PC/sample.sfd", std::ios::binary)
        .write(reinterpret_cast<const char*>(m.file.data()), static_cast<std::streamsize>(m.file.size()));
    g_movieTicks = 0;
    sfd_SetTimerSource(MovieClock, 60000);
    StartSoundFramework(nullptr, false, SoundOutput::None);
    criAudio_InstallStreamDecoders();
    ASSERT_TRUE(GetMovieManager()->manager->Initialize(nullptr, nullptr));
    AttractDemoWaitFrames = 0;
    Script("movie:SAMPLE.SFD:2");
    std::vector<int32_t> states;
    int ended = -1;
    for (int frame = 0; frame < 900; ++frame) {
        ++g_movieTicks;
        for (int i = 0; i < 16 && MWSFSVR_IdleThrdProc(nullptr) == 1; ++i) {}
        std::vector<float> out(800 * 2);
        ADXT_RenderOutput(out.data(), 800, 2);
        GameMainStep();
        const int32_t s = FrontEndMovieState();
        if (states.empty() || states.back() != s) states.push_back(s);
        if (states.size() > 2 && s == 0) {
            ended = frame;
            break;
        }
    }
    EXPECT_EQ(states, (std::vector<int32_t>{0, 3, 0}));
    // Its 90 pictures at 29.97 a second take 180 ticks.
    EXPECT_GE(ended, 180);
    EXPECT_LT(ended, 260);
    EXPECT_EQ(GetMovieManager()->current, nullptr);
    EXPECT_EQ(FrontEndCurrentPage(), PageTitle);
    for (int frame = 0; frame < 30; ++frame) GameMainStep();
    EXPECT_EQ(FrontEndCurrentPage(), PageTitle);  // waiting
    EXPECT_EQ(FrontEndMovieState(), 0);
    // A name with no file: nothing plays and the title waits.
    Script("movie:none.sfd:1");
    for (int frame = 0; frame < 10; ++frame) GameMainStep();
    EXPECT_EQ(FrontEndMovieState(), 0);
    EXPECT_EQ(GetMovieManager()->current, nullptr);
    EXPECT_EQ(FrontEndCurrentPage(), PageTitle);
    DestroyMovieManager();
    StopSoundFramework();
    sfd_SetTimerSource(nullptr, 0);
}

// Two files named with '+' play one after the other, then the title waits; a
// looped file plays on past its end.
TEST_F(FrontEndTest, ScriptedMoviesPlayBackToBackOrInALoop) {
    const fixture::MuxedMovie first = fixture::MakeMv320(2);
    const fixture::MuxedMovie loop = fixture::MakeLoopMovie();
    if (first.file.empty() || loop.file.empty()) GTEST_SKIP() << "no ffmpeg";
    for (const auto& [name, m] : {std::pair<const char*, const fixture::MuxedMovie*>{"sample.sfd", &first},
                                  std::pair<const char*, const fixture::MuxedMovie*>{"loop.sfd", &loop}})
        std::ofstream(std::string("resource/gd_PC/") + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(m->file.data()), static_cast<std::streamsize>(m->file.size()));
    g_movieTicks = 0;
    sfd_SetTimerSource(MovieClock, 60000);
    StartSoundFramework(nullptr, false, SoundOutput::None);
    criAudio_InstallStreamDecoders();
    ASSERT_TRUE(GetMovieManager()->manager->Initialize(nullptr, nullptr));
    AttractDemoWaitFrames = 0;
    // Runs frames until the movie has played and stopped (or the limit): the
    // states seen, and the frame it stopped on (-1: still playing).
    const auto run = [&](int limit, std::vector<int32_t>* states) {
        for (int frame = 0; frame < limit; ++frame) {
            ++g_movieTicks;
            for (int i = 0; i < 16 && MWSFSVR_IdleThrdProc(nullptr) == 1; ++i) {}
            std::vector<float> out(800 * 2);
            ADXT_RenderOutput(out.data(), 800, 2);
            GameMainStep();
            const int32_t s = FrontEndMovieState();
            if (states->empty() || states->back() != s) states->push_back(s);
            if (states->size() > 2 && s == 0) return frame;
        }
        return -1;
    };
    Script("movie:SAMPLE.SFD+loop.sfd:2");
    std::vector<int32_t> states;
    const int ended = run(900, &states);
    EXPECT_EQ(states, (std::vector<int32_t>{0, 3, 0}));
    // 180 pictures at 29.97 a second take 360 ticks.
    EXPECT_GE(ended, 360);
    EXPECT_LT(ended, 440);
    EXPECT_EQ(GetMovieManager()->current, nullptr);
    EXPECT_EQ(FrontEndCurrentPage(), PageTitle);
    // The loop: playing still at twice its length.
    Script("movieloop:loop.sfd:1");
    states.clear();
    EXPECT_EQ(run(400, &states), -1);
    EXPECT_EQ(states, (std::vector<int32_t>{0, 3}));
    ASSERT_NE(GetMovieManager()->current, nullptr);
    EXPECT_GT(GetMovieManager()->current->GetTimeMs(), 0.0f);
    DestroyMovieManager();
    StopSoundFramework();
    sfd_SetTimerSource(nullptr, 0);
}

}  // namespace
