#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/crt.h"
#include "platform/win_window.h"
#include "port/qtx_datadll.h"
#include "port/qtx_file.h"
#include "port/qtx_path.h"
#include "port/vx_view.h"
#include "src/frontend/advertise.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/main_gc.h"
#include "src/frontend/save_data.h"
#include "src/kernel/sequence.h"
#include "src/kernel/memory.h"
#include "src/kernel/mode.h"
#include "src/player/player.h"
#include "src/sound/sound.h"
#include "src/player/stage_clear.h"
#include "src/kernel/task.h"
#include "support/game_dir.h"

namespace {

// The first values of the generator seeded with 0xDEAD0CAB, worked out from
// x = x * 214013 + 2531011 (mod 2^32), result (x >> 16) & 0x7FFF.
const int kSeededSequence[] = {381, 6838, 4475, 20368, 12565, 28779, 8493, 13130};

bool RandRepeatsSeededSequence() {
    for (int expected : kSeededSequence)
        if (crt::rand() != expected) return false;
    return true;
}

// A mode of the test's own: counts its calls and returns a scripted exec result.
int g_mainGcInits = 0, g_mainGcFrees = 0, g_mainGcExecs = 0;
int32_t g_execResult = 0;
void StubInit() { ++g_mainGcInits; }
void StubFree() { ++g_mainGcFrees; }
int32_t StubExec() {
    ++g_mainGcExecs;
    return g_execResult;
}
ModeDescriptor g_stub = {{'S', 'T', 'U', 'B', ' ', ' ', ' ', ' '}, ModeKindScreens, StubInit, StubFree, StubExec};

class MainStateTest : public ::testing::Test {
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
        FinalChainActive = 0;
        PomuKeyTaken = 0;
        FrontEndGameType = 0;
        CardWarningActive = 0;
        PendingCharacterChoice = -2;
        PendingCharacterEnabled = 0;
        PlayerCharacter[0] = 0;
        SequenceState = 0;
        std::memset(SaveGameData, 0, sizeof SaveGameData);
        g_mainGcInits = g_mainGcFrees = g_mainGcExecs = 0;
        g_execResult = 0;
        FrontEndScript idle;
        SetFrontEndScript(idle);
        win::ResetMessageQueue();
    }
    void TearDown() override {
        if (CurrentModeRow != nullptr) FreeCurrentMode();
        FreeAllTasks();
        FreePlayerCommon();
        ClearFrontEndScript();
        win::ResetMessageQueue();
    }
    // Makes the stub the running mode of an exec state.
    void RunStubIn(int32_t state) {
        SetCurrentMode(&g_stub);
        CurrentModeRow = nullptr;
        ModeInHeap = 0;
        GameMainState = state;
    }
    static bool NameIs(const char* name8) {
        return CurrentMode != nullptr && std::memcmp(CurrentMode->name, name8, 8) == 0;
    }
};

TEST_F(MainStateTest, FirstFrontEndEntryShowsTheLogoScreenThenEntersTheFrontEnd) {
    SaveGameData[100] = 0x5A;      // anything: the first entry clears the save data
    EXPECT_EQ(GameMainStep(), 0);  // 0: random start, no direct entry
    EXPECT_EQ(GameMainState, MainStateToFrontEnd);
    EXPECT_EQ(GameMainStep(), 0);
    EXPECT_EQ(GameMainState, MainStateFrontEndEntry);

    EXPECT_EQ(GameMainStep(), 0);  // the logo test: the count is 0
    EXPECT_EQ(GameMainState, MainStateEnterOtherPrint);
    EXPECT_EQ(GameNextState, MainStateFrontEndEntry);
    EXPECT_EQ(GameReturnState, MainStateFrontEndEntry);
    EXPECT_EQ(OtherPrintKind, 1);
    EXPECT_EQ(FrontEndEntryCount, 1);
    EXPECT_EQ(SaveGameData[100], 0);
    EXPECT_EQ(SaveDataClearPending, 0);
    EXPECT_EQ(ActiveSaveSlotByte, 0xFF);

    EXPECT_EQ(GameMainStep(), 0);  // the logo screen is loaded
    EXPECT_EQ(GameMainState, MainStateOtherPrint);
    EXPECT_TRUE(NameIs("OTHERPRI"));

    // The logo screen's exec runs until it reports the end (two logos: about
    // 370 frames); the state then goes back to the front-end entry.
    for (int i = 0; i < 400 && GameMainState == MainStateOtherPrint; ++i) EXPECT_EQ(GameMainStep(), 0);
    EXPECT_EQ(GameMainState, MainStateFrontEndEntry);

    EXPECT_EQ(GameMainStep(), 0);  // now the front end itself
    EXPECT_EQ(GameMainState, MainStateFrontEnd);
    EXPECT_TRUE(NameIs("ADVERTIZ"));
    EXPECT_EQ(CurrentMode->kind, ModeKindFrontEnd);
    EXPECT_EQ(FrontEndEntryCount, 2);
    EXPECT_EQ(ShowTipsPanel, 1);
    EXPECT_EQ(FirstFrontEndLoad, 0);
    EXPECT_EQ(LogoScreenAllowed, 1);
    EXPECT_EQ(MiniEventEnabled, 1);
}

TEST_F(MainStateTest, LogoTestAtEveryThirdEntryAndSkippedAfterAReturnToTitle) {
    struct Case {
        int32_t count;
        int32_t returned;
        int32_t logoAllowed;
        int32_t resumePage;
        int32_t state;      // after one step
        int32_t nextState;  // -1: not checked
        int32_t countAfter;
    };
    const Case cases[] = {
        {3, 0, 1, 0, MainStateEnterOtherPrint, MainStateFrontEndEntry, 4},
        {6, 1, 1, 0, MainStateFrontEndEntry, MainStatePrepareGame, 7},  // logo skipped, state stays
        {4, 0, 1, 0, MainStateFrontEnd, -1, 5},
        {3, 0, 0, 0, MainStateFrontEnd, -1, 3},  // logo not allowed: no count, no test
        {3, 0, 1, 2, MainStateFrontEnd, -1, 3},  // a resume page suppresses the test
    };
    for (const Case& c : cases) {
        SetUp();
        SaveDataClearPending = 0;
        FrontEndEntryCount = c.count;
        ReturnedToTitle = c.returned;
        LogoScreenAllowed = static_cast<uint8_t>(c.logoAllowed);
        FrontEndResumePage = c.resumePage;
        GameNextState = 99;
        GameMainState = MainStateFrontEndEntry;
        EXPECT_EQ(GameMainStep(), 0);
        EXPECT_EQ(GameMainState, c.state) << "count " << c.count;
        if (c.nextState >= 0) EXPECT_EQ(GameNextState, c.nextState) << "count " << c.count;
        EXPECT_EQ(FrontEndEntryCount, c.countAfter) << "count " << c.count;
        if (c.count % 3 == 0 && c.logoAllowed && !c.resumePage) EXPECT_EQ(ReturnedToTitle, 0);
        TearDown();
    }
}

TEST_F(MainStateTest, ExecStateResultsAndTheRandomRestartAfterEveryModeEnd) {
    struct Case {
        int32_t state;
        int32_t result;
        uint8_t demo;
        uint8_t direct;
        int32_t stepResult;
        int32_t stateAfter;
        bool modeFreed;
    };
    const int32_t next = MainStatePrepareGame, ret = MainStateFrontEndEntry;
    const Case cases[] = {
        {MainStateFrontEnd, -2, 0, 0, 0, MainStateToFrontEnd, true},
        {MainStateFrontEnd, 1, 0, 0, 0, next, true},
        {MainStateFrontEnd, 1, 0, 1, 0, MainStateFrontEndEntry, true},
        {MainStateFrontEnd, 0, 0, 0, 0, MainStateFrontEnd, false},
        {MainStateFrontEnd, 5, 0, 0, 0, MainStateFrontEnd, false},
        {MainStateEvent, -2, 1, 0, 1, MainStateToFrontEnd, true},  // a demo's event ends the program
        {MainStateEvent, -2, 0, 0, 0, MainStateToFrontEnd, true},
        {MainStateEvent, -1, 0, 0, 0, next, true},
        {MainStateEnding, 1, 0, 0, 0, next, true},
        {MainStateEnding, -2, 0, 0, 0, MainStateToFrontEnd, true},
        {MainStateEmblem, -1, 0, 0, 0, ret, true},
        {MainStateCardWarning, -2, 0, 0, 1, MainStateCardWarning, true},  // ends the program, state stays
        {MainStateCardWarning, 1, 0, 0, 0, MainStateTitleCheck, true},
        {MainStateOtherPrint, -3, 0, 0, 1, MainStateToFrontEnd, true},
        {MainStateOtherPrint, -2, 0, 0, 1, MainStateToFrontEnd, true},
        {MainStateOtherPrint, 1, 0, 0, 0, ret, true},
        {MainStateCardWarning2, 1, 0, 0, 0, MainStateTitleCheck2, true},
        {MainStateCardWarning2, -2, 0, 0, 1, MainStateCardWarning2, true},
    };
    for (const Case& c : cases) {
        SetUp();
        DemoMode = c.demo;
        FrontEndDirectEntry = c.direct;
        GameNextState = next;
        GameReturnState = ret;
        ShownEmblemCount = 0;  // equal to the saved count: no emblem screen
        RunStubIn(c.state);
        g_execResult = c.result;
        crt::srand(12345);
        crt::rand();
        EXPECT_EQ(GameMainStep(), c.stepResult) << "state " << c.state << " result " << c.result;
        EXPECT_EQ(GameMainState, c.stateAfter) << "state " << c.state << " result " << c.result;
        EXPECT_EQ(g_mainGcExecs, 1);
        EXPECT_EQ(g_mainGcFrees, c.modeFreed ? 1 : 0) << "state " << c.state << " result " << c.result;
        if (c.modeFreed) EXPECT_TRUE(RandRepeatsSeededSequence()) << "state " << c.state << " result " << c.result;
        TearDown();
    }
}

TEST_F(MainStateTest, FrontEndQuitChoiceSetsQuitTakenAndKeepsTheState) {
    RunStubIn(MainStateFrontEnd);
    g_execResult = -1;
    EXPECT_EQ(GameMainStep(), 0);
    EXPECT_EQ(QuitTaken, 1);
    EXPECT_EQ(GameMainState, MainStateFrontEnd);
    EXPECT_EQ(g_mainGcFrees, 1);
}

TEST_F(MainStateTest, EndingRestartsTheEntryCountSoTheLogoComesBack) {
    FrontEndEntryCount = 7;
    LogoScreenAllowed = 0;
    GameNextState = MainStateFrontEndEntry;
    RunStubIn(MainStateEnding);
    g_execResult = 1;
    GameMainStep();
    EXPECT_EQ(FrontEndEntryCount, 0);
    EXPECT_EQ(LogoScreenAllowed, 1);
    SaveDataClearPending = 0;
    GameMainStep();  // state 13 with count 0: the logo test
    EXPECT_EQ(GameMainState, MainStateEnterOtherPrint);
}

TEST_F(MainStateTest, RunFrameReturnsOneExactlyOnce) {
    // The card warning keeps returning -2: every step asks for the end of the
    // program, the frame driver passes it on once.
    RunStubIn(MainStateCardWarning);
    g_execResult = -2;
    int ones = 0;
    for (int i = 0; i < 5; ++i) {
        SetCurrentMode(&g_stub);
        ones += RunFrame() == 1 ? 1 : 0;
    }
    EXPECT_EQ(ones, 1);
    EXPECT_EQ(QuitTaken, 1);
}

TEST_F(MainStateTest, QuitTakenByTheFrontEndMeansRunFrameNeverEnds) {
    QuitTaken = 1;
    RunStubIn(MainStateOtherPrint);
    g_execResult = -2;
    EXPECT_EQ(RunFrame(), 0);
}

TEST_F(MainStateTest, CheckEmblemGet) {
    struct Case {
        uint8_t gameType;
        uint8_t twoPlayer;
        uint8_t story;
        uint8_t saved;
        uint16_t shown;
        int32_t stateAfter;
        int32_t returnAfter;
    };
    const int32_t from = MainStateToFrontEnd;
    const Case cases[] = {
        {0, 0, 0, 3, 2, MainStateEnterEmblem, from},
        {0, 0, 0, 3, 3, from, 77},
        {0, 0, 15, 3, 2, from, 77},  // the last story never shows it here
        {6, 1, 0, 3, 2, MainStateEnterOtherPrint, MainStateFrontEndEntry},
        {6, 0, 0, 3, 2, from, 77},
        {0, 0, 0, 0, 256, MainStateEnterEmblem, from},  // compared as 16 bits
    };
    for (const Case& c : cases) {
        SetUp();
        FrontEndGameType = c.gameType;
        TwoPlayerMode = c.twoPlayer;
        StoryNumber = c.story;
        SaveGameData[save_offset::kEmblemCount] = c.saved;
        ShownEmblemCount = c.shown;
        GameMainState = from;
        GameReturnState = 77;
        CheckEmblemGet();
        EXPECT_EQ(GameMainState, c.stateAfter) << int(c.gameType) << " " << int(c.story);
        EXPECT_EQ(GameReturnState, c.returnAfter) << int(c.gameType) << " " << int(c.story);
        if (c.gameType == 6 && c.twoPlayer) {
            EXPECT_EQ(OtherPrintKind, 2);
            EXPECT_EQ(LogoScreenAllowed, 0);
        }
        TearDown();
    }
}

TEST_F(MainStateTest, StateZeroTakesThePendingCharacterAndSeeds) {
    PendingCharacterEnabled = 1;
    PendingCharacterChoice = 5;
    FrontEndDirectEntry = 1;
    crt::srand(1);
    EXPECT_EQ(GameMainStep(), 0);
    EXPECT_EQ(PlayerCharacter[0], 5);
    EXPECT_EQ(PendingCharacterChoice, -2);
    EXPECT_EQ(GameMainState, MainStateFrontEndEntry);  // direct entry
    EXPECT_EQ(LogoScreenAllowed, 0);
    EXPECT_TRUE(RandRepeatsSeededSequence());
}

TEST_F(MainStateTest, PlayEndsWithTheNextStateRules) {
    struct Case {
        uint8_t finalChain;
        int16_t stage;
        int32_t pendingEnabled;
        int32_t pending;
        uint8_t garden;
        uint8_t story;
        int32_t stateAfter;
        int8_t character;  // expected player 1 character (start value 9)
    };
    const Case cases[] = {
        {1, 34, 0, -2, 0, 0, MainStatePrepareNext, 0},
        {1, 35, 0, -2, 0, 0, MainStatePrepareNext, 7},
        {1, 36, 0, -2, 0, 0, MainStatePrepareNext, 6},
        {1, 37, 0, -2, 0, 0, MainStatePrepareNext, 5},
        {1, 38, 0, -2, 0, 0, MainStatePrepareNext, 4},
        {1, 36, 1, 2, 0, 0, MainStatePrepareNext, 2},  // the pending choice wins
        {1, 36, 0, 2, 0, 0, MainStatePrepareNext, 6},  // not in force
        {0, 12, 0, -2, 1, 0, MainStatePrepareNext, 9},
        {0, 12, 0, -2, 0, 4, MainStateStory, 9},
        {0, 12, 0, -2, 0, 0, MainStateToFrontEnd, 9},
    };
    for (const Case& c : cases) {
        SetUp();
        // The session ends at its last state: the mode is unloaded and the next stage
        // becomes current; stages 34 to 38 keep the final chain going.
        FinalChainActive = c.finalChain;
        SequenceState = 19;
        NextStage = c.stage;
        PendingCharacterEnabled = c.pendingEnabled;
        PendingCharacterChoice = c.pending;
        PomuKeyTaken = c.garden;
        StoryNumber = c.story;
        PlayerCharacter[0] = 9;
        GameMainState = MainStatePlay;
        LogoScreenAllowed = 1;
        int steps = 0;
        while (GameMainState == MainStatePlay && steps < 10) {
            EXPECT_EQ(GameMainStep(), 0);
            ++steps;
        }
        EXPECT_EQ(GameMainState, c.stateAfter) << "stage " << c.stage;
        EXPECT_EQ(PlayerCharacter[0], c.character) << "stage " << c.stage;
        if (c.stateAfter == MainStateToFrontEnd) EXPECT_EQ(LogoScreenAllowed, 0);
        EXPECT_TRUE(RandRepeatsSeededSequence());
        TearDown();
    }
}

TEST_F(MainStateTest, PrepareStatesClearTheResultBytes) {
    StageResultBytes[0] = 7;
    StageResultBytes[1] = 7;
    StageResultBytes[2] = 7;
    FinalChainActive = 1;
    GameMainState = MainStatePrepareGame;
    GameMainStep();
    EXPECT_EQ(GameMainState, MainStatePlay);
    EXPECT_EQ(StageResultBytes[0], 0);
    EXPECT_EQ(StageResultBytes[1], 0);
    EXPECT_EQ(StageResultBytes[2], 0xFF);
    EXPECT_EQ(FinalChainActive, 0);
    EXPECT_EQ(ShowTipsPanel, 1);

    StageResultBytes[0] = 7;
    GameMainState = MainStatePrepareNext;
    GameMainStep();
    EXPECT_EQ(GameMainState, MainStatePlay);
    EXPECT_EQ(StageResultBytes[0], 7);

    MissionNumber = 3;
    TipFrame = 40;
    GameMainState = MainStatePrepareDemo;
    GameMainStep();
    EXPECT_EQ(GameMainState, MainStateDemo);
    EXPECT_EQ(MissionNumber, 0);
    EXPECT_EQ(StageResultBytes[0], 0);
    EXPECT_EQ(TipFrame, 40);  // the demo keeps the tips frame
}

TEST_F(MainStateTest, ViewDefaultsAfterAModeEnd) {
    VxScreen odd = vxScreen;
    odd.w = 100.0f;
    odd.h = 50.0f;
    odd.cx = 7.0f;
    vxSetScreen(&odd);
    vxSetClipRange(-10.0f, -20.0f);
    ClearColour = 0xFF102030u;
    RunStubIn(MainStateEmblem);
    g_execResult = 1;
    GameMainStep();
    EXPECT_EQ(vxScreen.w, 640.0f);
    EXPECT_EQ(vxScreen.h, 480.0f);
    EXPECT_EQ(vxScreen.cx, 320.0f);
    EXPECT_EQ(vxScreen.cy, 240.0f);
    EXPECT_EQ(vxClipNear, 3.0f);  // kept as positive distances
    EXPECT_EQ(vxClipFar, 3000.0f);
    EXPECT_EQ(ClearColour, 0u);
}

TEST_F(MainStateTest, StatesWithoutWorkAndNumbersOutOfRangeDoNothing) {
    for (int32_t state : {3, 11, 26, -1, 1000}) {
        GameMainState = state;
        EXPECT_EQ(GameMainStep(), 0);
        EXPECT_EQ(GameMainState, state);
    }
}

TEST_F(MainStateTest, ScriptedFrontEndHandsAStageToPlay) {
    FrontEndScript script;
    // Stage 19 (a stand-in, which needs no data).
    ASSERT_TRUE(ParseFrontEndScript("stage:19:2", &script));
    SetFrontEndScript(script);
    SaveDataClearPending = 0;
    LogoScreenAllowed = 0;  // straight into the front end
    GameMainState = MainStateFrontEndEntry;
    bool reachedPlay = false, loadedStage = false;
    for (int i = 0; i < 40; ++i) {
        GameMainStep();
        if (GameMainState == MainStatePlay) reachedPlay = true;
        if (CurrentMode != nullptr && std::memcmp(CurrentMode->name, "STG19   ", 8) == 0) loadedStage = true;
    }
    EXPECT_TRUE(reachedPlay);
    EXPECT_TRUE(loadedStage);
    EXPECT_EQ(CurrentStage, 19);
}

TEST_F(MainStateTest, ScriptedStoryPlaysItsStageAndReturnsToTheTitle) {
    FrontEndScript script;
    // Stage 21, from the sample tree's data module, then the title.
    ASSERT_EQ(LoadDataModule(), 1);
    ASSERT_TRUE(ParseFrontEndScript("story:10:1", &script));
    SetFrontEndScript(script);
    SaveDataClearPending = 0;
    LogoScreenAllowed = 0;
    GameMainState = MainStateFrontEndEntry;
    std::vector<int32_t> visited;
    int playFrames = 0;
    for (int i = 0; i < 1000; ++i) {  // the stage's fades and name display and the emblem screen take their frames
        GameMainStep();
        // The stage is cleared as its goal would clear it, on its third play
        // frame (the test stage has no goal of its own).
        if (GameMainState == MainStatePlay && SequenceState == 16 && ++playFrames == 3) StageClear(0);
        if (visited.empty() || visited.back() != GameMainState) visited.push_back(GameMainState);
    }
    // Front end, the story step, play, the emblem screen (the cleared mission
    // earned an emblem), the story step again (the story ends), the title; the
    // front end's entry left the logo allowed with a count of 0, so the logo
    // screen comes first.
    const std::vector<int32_t> expected = {
        MainStateFrontEnd, MainStateStory, MainStatePrepareGame, MainStatePlay,          MainStateEnterEmblem,
        MainStateEmblem,   MainStateStory, MainStateToFrontEnd,  MainStateFrontEndEntry, MainStateEnterOtherPrint};
    ReleaseDataModule();
    ASSERT_GE(visited.size(), expected.size());
    EXPECT_EQ(std::vector<int32_t>(visited.begin(), visited.begin() + expected.size()), expected);
}

TEST_F(MainStateTest, FrontEndScripts) {
    struct Case {
        const char* text;
        bool ok;
        FrontEndScript::Kind kind;
        int32_t value;
        int32_t after;
    };
    const Case cases[] = {
        {"idle", true, FrontEndScript::Idle, 0, 60},        {"stage:3", true, FrontEndScript::Stage, 3, 60},
        {"stage:12:5", true, FrontEndScript::Stage, 12, 5}, {"story:1:0", true, FrontEndScript::Story, 1, 0},
        {"quit:30", true, FrontEndScript::Quit, 0, 30},     {"title", true, FrontEndScript::Title, 0, 60},
        {"stage", false, FrontEndScript::Idle, 0, 0},       {"stage:-1", false, FrontEndScript::Idle, 0, 0},
        {"stage:100", false, FrontEndScript::Idle, 0, 0},   {"story:16", false, FrontEndScript::Idle, 0, 0},
        {"quit:1:2", false, FrontEndScript::Idle, 0, 0},    {"stage:3:4:5", false, FrontEndScript::Idle, 0, 0},
        {"dance", false, FrontEndScript::Idle, 0, 0},       {"", false, FrontEndScript::Idle, 0, 0},
    };
    for (const Case& c : cases) {
        FrontEndScript s;
        s.kind = FrontEndScript::Title;
        s.value = -5;
        const bool ok = ParseFrontEndScript(c.text, &s);
        EXPECT_EQ(ok, c.ok) << c.text;
        if (ok) {
            EXPECT_EQ(s.kind, c.kind) << c.text;
            EXPECT_EQ(s.value, c.value) << c.text;
            EXPECT_EQ(s.afterFrames, c.after) << c.text;
        } else {
            EXPECT_EQ(s.value, -5) << c.text;  // untouched
        }
    }
}

TEST(FrontEndScriptText, StagesTakeATwoPlayerFlag) {
    struct Case {
        const char* text;
        bool ok;
        bool twoPlayer;
        int32_t stage, after;
    } cases[] = {{"stage:39:10:2p", true, true, 39, 10}, {"stage:39:2p", true, true, 39, 60},
                 {"stage:39:10", true, false, 39, 10},   {"stage:39:10:2p:1", false, false, 0, 0},
                 {"story:1:2p", false, false, 0, 0},     {"quit:2p", false, false, 0, 0}};
    for (const Case& c : cases) {
        FrontEndScript s;
        EXPECT_EQ(ParseFrontEndScript(c.text, &s), c.ok) << c.text;
        if (!c.ok) continue;
        EXPECT_EQ(s.twoPlayer, c.twoPlayer) << c.text;
        EXPECT_EQ(s.value, c.stage) << c.text;
        EXPECT_EQ(s.afterFrames, c.after) << c.text;
    }
}

TEST_F(MainStateTest, FrontEndQuitScriptPostsTheQuitMessage) {
    FrontEndScript script;
    script.kind = FrontEndScript::Quit;
    script.afterFrames = 1;
    SetFrontEndScript(script);
    SaveDataClearPending = 0;
    LogoScreenAllowed = 0;
    GameMainState = MainStateFrontEndEntry;
    GameMainStep();
    ASSERT_EQ(GameMainState, MainStateFrontEnd);
    // The script walks the menus to QUIT and confirms it; the front end's own quit
    // is taken, not passed on.
    for (int i = 0; i < 60 && QuitTaken == 0; ++i) EXPECT_EQ(RunFrame(), 0);
    EXPECT_EQ(QuitTaken, 1);
    win::Msg msg;
    ASSERT_TRUE(win::PeekMessage(&msg));
    EXPECT_EQ(win::GetMessage(&msg), 0);
    EXPECT_EQ(msg.message, win::WM_QUIT);
}

bool DieBeforeRename(QTXSaveWriteStep step) {
    if (step == QTXSaveWriteStep::Rename) raise(SIGKILL);
    return false;
}

std::vector<std::string> SortedNames(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A save write killed before its rename leaves its temporary file in SAVEDATA;
// the next start-up removes it, and only it: the save and a user's own file stay.
TEST_F(MainStateTest, StartUpRemovesTheTemporaryFileOfAKilledSaveWrite) {
    namespace fs = std::filesystem;
    const char* save = "./resource/gd_PC/SAVEDATA/QELVINX__S03";
    ASSERT_EQ(QTX_WriteSaveFile(save, "the old save", 12), 0);
    const std::string folder = QTX_ResolvePath("./resource/gd_PC/SAVEDATA");
    std::ofstream(folder + "/readme.txt") << "mine";
    const std::vector<std::string> before = SortedNames(folder);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        QTX_SetSaveWriteProbe(DieBeforeRename);
        QTX_WriteSaveFile(save, "a write that dies", 17);
        _exit(0);  // not reached
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_EQ(SortedNames(folder).size(), before.size() + 1);  // the leftover

    SweepDeferredFree(1);
    const size_t blocks = GameBlocksHeld();
    GameInit();
    EXPECT_EQ(SortedNames(folder), before);
    char back[12] = {};
    EXPECT_EQ(QTX_ReadSaveFile(save, back, sizeof back), 0);
    EXPECT_EQ(std::string(back, sizeof back), "the old save");
    GameShutdown();
    SweepDeferredFree(1);
    EXPECT_EQ(GameBlocksHeld(), blocks);
    fs::remove(folder + "/QELVINX__S03");
    fs::remove(folder + "/readme.txt");
    QTX_FlushPathCache();
}

TEST_F(MainStateTest, GameInitAndShutdownLeaveNoGameBlock) {
    SweepDeferredFree(1);
    const size_t before = GameBlocksHeld();
    GameInit();
    EXPECT_EQ(GameMainState, 0);
    EXPECT_NE(TextureTableBuffer, nullptr);
    EXPECT_NE(MatrixStackBuffer, nullptr);
    EXPECT_NE(EffectBuffer, nullptr);
    EXPECT_TRUE(SoundStarted());
    // Run into the front end and a little further, then shut down mid-mode.
    for (int i = 0; i < 10; ++i) RunFrame();
    GameShutdown();
    EXPECT_EQ(TextureTableBuffer, nullptr);
    EXPECT_EQ(EffectBuffer, nullptr);
    EXPECT_EQ(VoiceArchiveLanguage, 0xFF);
    SweepDeferredFree(1);
    EXPECT_EQ(GameBlocksHeld(), before);
}

}  // namespace
