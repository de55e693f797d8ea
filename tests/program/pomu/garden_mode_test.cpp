// The garden mode: its entry and start area, the motion module's start, the
// mode's init and free, the area table and area switching, the placement of
// the player, the restart in the same area, the mode task's quit states, the
// exit-time list and the per-area texture-list bookkeeping.
#include <gtest/gtest.h>

#include <filesystem>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <cstring>
#include <string>
#include <vector>

#include "platform/crt.h"
#include "port/qtx_controller.h"
#include "port/vx_view.h"
#include "platform/win_debug.h"
#include "port/qtx_datadll.h"
#include "port/vx_texlist.h"
#include "src/frontend/advertise.h"
#include "src/land/c_colli.h"
#include "src/camera/camera.h"
#include "src/land/land.h"
#include "src/land/landcoll.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/kernel/fade.h"
#include "src/kernel/game_flow.h"
#include "src/frontend/hud.h"
#include "src/kernel/mode.h"
#include "src/object/o_trail.h"
#include "src/object/objects.h"
#include "src/player/player.h"
#include "src/player/player_input.h"
#include "src/pomu/pomu_mode.h"
#include "src/pomu/garden_title.h"
#include "src/kernel/screen_viewport.h"
#include "src/pomu/pomu_standins.h"
#include "src/kernel/sequence.h"
#include "src/sound/sound.h"
#include "src/kernel/stage_session.h"
#include "src/kernel/task.h"
#include "support/play_session.h"
#include "support/sdl_test_input.h"
#include "tests/support/model_scene.h"
#include "tests/support/sample_scene.h"
#include "platform/win_time.h"
#include "support/resource_tree.h"
#include "tests/support/garden_save_file.h"
#include "tests/support/stage_frame.h"
#include "tools/fixture/pe_writer.h"
#include "tools/fixture/sample_garden.h"
#include "tools/fixture/sample_tree.h"

namespace {

testing::Environment* const g_sdl = testing::AddGlobalTestEnvironment(new sdltest::SdlEnvironment);

std::string g_debug;
void CollectDebug(const char* text, void*) { g_debug += text; }

std::vector<int32_t> g_effects;
void RecordEffect(int32_t effect) { g_effects.push_back(effect); }

int CountOf(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

void DummyHook() {}

class GardenModeTest : public ::testing::Test {
protected:
    void SetUp() override {
        testplay::ResetPlaySession();
        unsetenv("KORVALE_GARDEN_AREA");
        AL_CurrentArea = AL_NextArea = AL_PreviousArea = kAreaNone;
        AL_GardenLoaded = 0;
        AL_ModeTask = nullptr;
        AL_ExitTaskCount = 0;
        for (Task*& t : AL_ExitTasks) t = nullptr;
        ResetGardenStandIns();
        std::memset(GardenSaveData, 0, sizeof GardenSaveData);
        gardenfile::PlaceGardenRecord(GardenSaveData);  // the garden the confirm-load reads
        AL_GardenSaveAllowed = 0;
        GardenEntryKind = 0;
        StoryNumber = 0;
        SequenceState = 16;
        PlayInterruptCode = 0;
        g_effects.clear();
        AL_EffectPlayer = RecordEffect;
        g_debug.clear();
        win::SetDebugOutputSink(CollectDebug, nullptr);
        PlayerObjectWorks[0] = &player_;
        player_ = ObjectWork{};
    }
    void TearDown() override {
        win::SetDebugOutputSink(nullptr, nullptr);
        PlayerObjectWorks[0] = nullptr;
        unsetenv("KORVALE_GARDEN_AREA");
        StoryNumber = 0;
        FreeAllTasks();
        ReleaseDataModule();
        testplay::ResetPlaySession();
    }
    // A mode task as the stage session makes it: level 2, with an object record.
    Task* MakeModeTask(uint8_t state) {
        Task* task = CreateTaskWithWorks(kTaskWorkObject, 2, EmptyFunction, "pfo->exec.subprgmanager");
        if (task != nullptr) task->objectWork->action = state;
        return task;
    }
    // Runs the mode task until it reaches the state (at most `frames` frames).
    void RunUntil(Task* task, uint8_t state, int frames = 20) {
        for (int i = 0; i < frames && task->objectWork->action != state; ++i) {
            PomuMainExecTask(task);
            gardenfile::FinishConfirmLoad();  // the garden file's load runs beside the mode
        }
    }
    bool LoadModuleWithExport() {
        fixture::PeDataModuleBuilder b;
        b.Export("objGardenProbe", b.AddWords({1, 2, 3}));
        tree_.Write("resource/gd_PC/DLL/Win32/Data_DLL.dll", b.Build());
        return LoadDataModule() == 1;
    }
    testtree::ResourceTree tree_;
    ObjectWork player_{};
};

// The front end's entry kind picks the first area; each enters its module
// once when the mode task loads the area.
TEST_F(GardenModeTest, EntryKindsEnterTheirFirstAreaOnce) {
    struct Case {
        uint8_t kind;
        const char* env;  // KORVALE_GARDEN_AREA, null when unset
        const char* module;
        int32_t area;
    };
    const Case cases[] = {
        {0, nullptr, "PomuStgLobby", 7}, {1, nullptr, "PomuStgEntrance", 8}, {2, nullptr, "PomuStgKarate", 11},
        {7, nullptr, "PomuStgLobby", 7}, {0, "1", "PomuStgNeut", 1},         {2, "3", "PomuStgDark", 3},
        {1, "x", "PomuStgEntrance", 8},  // not a number: the entry kind holds
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.module);
        if (c.env != nullptr) setenv("KORVALE_GARDEN_AREA", c.env, 1);
        else unsetenv("KORVALE_GARDEN_AREA");
        g_debug.clear();
        GardenEntryKind = c.kind;
        PomuMainConstructor();
        Task* task = MakeModeTask(kModeStart);
        ASSERT_NE(task, nullptr);
        RunUntil(task, kModePlay);
        EXPECT_EQ(task->objectWork->action, kModePlay);
        EXPECT_EQ(AL_CurrentArea, c.area);
        EXPECT_EQ(CountOf(g_debug, std::string("\nLoading ") + c.module + "\n"), 1) << g_debug;
        // One area module (the palette files say their own "Loading" lines).
        EXPECT_EQ(CountOf(g_debug, "\nLoading PomuStg"), 1);
        FreeTask(task);
        PomuMainDestructor();
        EXPECT_EQ(AL_CurrentArea, kAreaNone);
        FreeAllTasks();
    }
}

TEST_F(GardenModeTest, MotionPrologRunsOncePerEntryOnlyWithADataModule) {
    GardenMotionModuleStarts = 0;
    ASSERT_EQ(QTX_GetDataDllSymbol("prolog_motion"), nullptr);
    PomuMainProlog();
    EXPECT_EQ(CurrentMode, &PomuMainMode);
    EXPECT_EQ(GardenMotionModuleStarts, 0);
    EXPECT_EQ(AL_AreaModules[kMotionModuleRow].prolog, nullptr);

    ASSERT_TRUE(LoadModuleWithExport());
    PomuMainProlog();
    EXPECT_EQ(GardenMotionModuleStarts, 1);
    EXPECT_EQ(GardenMotionModuleStarted, 1);
    // The areas of the entry do not start it again.
    PomuMainConstructor();
    Task* task = MakeModeTask(kModeStart);
    RunUntil(task, kModePlay);
    EXPECT_EQ(GardenMotionModuleStarts, 1);
    PomuMainProlog();  // a second mode entry
    EXPECT_EQ(GardenMotionModuleStarts, 2);
    FreeTask(task);
    PomuMainDestructor();

    ReleaseDataModule();
    PomuMainProlog();
    EXPECT_EQ(GardenMotionModuleStarts, 2);
}

TEST_F(GardenModeTest, InitLoadsTheElevenListsAndLendsItsHooksFreeTakesThemBack) {
    for (StageHook& hook : StageHooks) hook = DummyHook;
    for (uint8_t& flag : HudPartFlags) flag = 1;
    ScreenFadeDepth = 0.999f;
    PomuMainConstructor();
    const char* const names[11] = {
        "AL_MINI_PARTS_TEX", "AL_BODY",       "AL_jewel",       "AL_ICON",   "AL_EYE", "AL_MOUTH",
        "AL_COMMON_TEX",     "AL_TEX_COMMON", "AL_MINIMAL_TEX", "AL_OBJECT", "AL_TOY"};
    for (int i = 0; i < 11; ++i) {
        SCOPED_TRACE(i);
        ASSERT_NE(AL_TexlistSlots[0][i].name, nullptr);
        EXPECT_STREQ(AL_TexlistSlots[0][i].name, names[i]);
        EXPECT_NE(AL_TexlistSlots[0][i].list, nullptr);
    }
    EXPECT_EQ(AL_TexlistSlots[0][11].list, nullptr);
    EXPECT_EQ(AL_TexlistSlots[1][0].list, nullptr);
    EXPECT_EQ(StageHooks[1], reinterpret_cast<StageHook>(&AllocTrail));
    EXPECT_EQ(StageHooks[2], reinterpret_cast<StageHook>(&DrawTrail));
    EXPECT_EQ(StageHooks[3], reinterpret_cast<StageHook>(&FreeTrail));
    EXPECT_EQ(StageHooks[6], reinterpret_cast<StageHook>(&AL_GetCurrentArea));
    EXPECT_NE(StageHooks[7], nullptr);
    EXPECT_NE(StageHooks[7], DummyHook);
    EXPECT_EQ(StageHooks[8], reinterpret_cast<StageHook>(&AL_ChangeArea));
    EXPECT_EQ(StageHooks[9], reinterpret_cast<StageHook>(&AL_RunExitTasks));
    for (int slot : {0, 4, 5, 10, 11, 12, 13}) EXPECT_EQ(StageHooks[slot], nullptr) << slot;
    for (uint8_t flag : HudPartFlags) EXPECT_EQ(flag, 0);
    EXPECT_EQ(ScreenFadeDepth, 1.0f);

    PomuMainDestructor();
    for (int slot = 0; slot < kStageHookCount; ++slot) EXPECT_EQ(StageHooks[slot], nullptr) << slot;
    for (uint8_t flag : HudPartFlags) EXPECT_EQ(flag, 1);
    EXPECT_EQ(ScreenFadeDepth, 0.999f);
    EXPECT_EQ(AL_TexlistSlots[0][0].list, nullptr);
}

TEST_F(GardenModeTest, HooksAnswerTheSequenceController) {
    PomuMainConstructor();
    AL_CurrentArea = 4;
    EXPECT_EQ(reinterpret_cast<int32_t (*)()>(StageHooks[6])(), 4);
    AL_CurrentArea = 7;
    reinterpret_cast<void (*)(int32_t)>(StageHooks[8])(2);
    EXPECT_EQ(AL_NextArea, 2);
    EXPECT_EQ(PlayInterruptCode, InterruptReload);
    PomuMainDestructor();
}

using GardenModeDeathTest = GardenModeTest;
TEST_F(GardenModeDeathTest, AnAreaModuleOutsideTheTableStopsTheProgram) {
    EXPECT_DEATH(AL_LoadModuleByName("PomuStgNowhere", 1), "PomuStgNowhere");
}

TEST_F(GardenModeTest, ChangingAreaAsksTheSequenceForAReloadWithItsSound) {
    struct Case {
        const char* what;
        int32_t current, target;
        uint8_t story;
        int16_t code;
        int32_t previous, next;
        std::vector<int32_t> effects;
        uint8_t modeState;  // the mode task's state after (8 = untouched)
    };
    const std::vector<Case> cases = {
        {"lobby to the neutral garden", 7, 1, 0, 4, 7, 1, {0x1032}, 8},
        {"lobby to the race", 7, 4, 0, 4, 7, 4, {}, 8},
        {"hero garden to the lobby", 2, 7, 0, 4, 2, 7, {0x1032}, 8},
        {"garden to the lobby in a story", 2, 7, 1, 0, 2, -1, {0x8012}, 11},
        {"the lobby to the lobby in a story", 7, 7, 1, 4, -1, -1, {0x1032}, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AL_CurrentArea = c.current;
        AL_PreviousArea = AL_NextArea = -1;
        StoryNumber = c.story;
        PlayInterruptCode = 0;
        g_effects.clear();
        Task* task = MakeModeTask(kModePlay);
        AL_ModeTask = task;
        AL_ChangeArea(c.target);
        EXPECT_EQ(PlayInterruptCode, c.code);
        EXPECT_EQ(AL_PreviousArea, c.previous);
        EXPECT_EQ(AL_NextArea, c.next);
        EXPECT_EQ(g_effects, c.effects);
        EXPECT_EQ(task->objectWork->action, c.modeState);
        FreeTask(task);
        AL_ModeTask = nullptr;
    }
}

TEST_F(GardenModeTest, PlayerZeroIsPlacedOnThreeFramesByAreaAndPreviousArea) {
    struct Case {
        int32_t current, previous;
        bool placed;
        float x, y, z;
        int32_t angle;
    };
    const Case cases[] = {
        {7, 2, true, 22.0f, 51.0f, -120.0f, 0x1000},
        {1, 12, true, 71.6f, 11.4f, 26.8f, 0x2000},
        {7, -1, true, 0.0f, 0.0f, 0.0f, 0x2000},
        {7, 6, true, -80.0f, 0.0f, -80.0f, 0x2000},
        {1, 9, true, -127.7f, 4.0f, -98.0f, 0x0AEF},
        {3, 1, true, -105.0f, 0.0f, 70.0f, 0xF000},
        {7, 5, false, 0, 0, 0, 0},
        {4, 7, false, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.current << " after " << c.previous);
        AL_CurrentArea = c.current;
        AL_PreviousArea = c.previous;
        AL_CreatePlayerControlManager();  // made, or its placement restarted
        Task* manager = AL_PlayerControlManagerTask;
        ASSERT_NE(manager, nullptr);
        for (int frame = 0; frame < 4; ++frame) {
            player_.pos = {500.0f, 500.0f, 500.0f};
            player_.ang.y = 0x7777;
            manager->exec(manager);
            const bool expectPlaced = c.placed && frame < 3;
            if (expectPlaced) {
                EXPECT_FLOAT_EQ(player_.pos.x, c.x) << frame;
                EXPECT_FLOAT_EQ(player_.pos.y, c.y) << frame;
                EXPECT_FLOAT_EQ(player_.pos.z, c.z) << frame;
                EXPECT_EQ(player_.ang.y, c.angle) << frame;
            } else {
                EXPECT_FLOAT_EQ(player_.pos.x, 500.0f) << frame;
                EXPECT_EQ(player_.ang.y, 0x7777) << frame;
            }
        }
    }
}

TEST_F(GardenModeTest, KindergartenTakesJumpAndActionLobbyOnlyAction) {
    struct Case {
        int32_t area;
        bool jumpKept, actionKept;
    };
    AL_CreatePlayerControlManager();
    Task* manager = AL_PlayerControlManagerTask;
    ASSERT_NE(manager, nullptr);
    for (Case c : {Case{6, false, false}, Case{7, true, false}, Case{1, true, true}}) {
        SCOPED_TRACE(c.area);
        AL_CurrentArea = c.area;
        ActionButtons[0] = {1, 1, 0, 0, 1, 1, 0, 0};
        ActionButtons[1] = {1, 1, 0, 0, 1, 1, 0, 0};
        manager->exec(manager);
        EXPECT_EQ(ActionButtons[0].aHeld, c.jumpKept ? 1 : 0);
        EXPECT_EQ(ActionButtons[0].aPressed, c.jumpKept ? 1 : 0);
        EXPECT_EQ(ActionButtons[0].actionHeld, c.actionKept ? 1 : 0);
        EXPECT_EQ(ActionButtons[0].actionPressed, c.actionKept ? 1 : 0);
        EXPECT_EQ(ActionButtons[1].actionPressed, 1);  // player 1 untouched
    }
    std::memset(ActionButtons, 0, sizeof ActionButtons);
}

TEST_F(GardenModeTest, ARestartInTheSameAreaEntersNoModuleButReloadsBankAndTitle) {
    struct Case {
        const char* what;
        int32_t previous, next;
        int loads;              // "Loading" lines
        int32_t title, frames;  // -1: no title
    };
    const Case cases[] = {
        {"lobby again", 7, 7, 0, 0, 60},
        {"lobby from the hero garden", 2, 7, 1, 0, 60},
        {"race entrance after the stadium", 9, 5, 1, 4, 30},
        {"race entrance from the lobby", 7, 5, 1, -1, 0},
        {"race entrance from the front end after the stadium", 9, 8, 1, 4, 30},
        {"the neutral garden", 7, 1, 1, 1, 60},
        {"the kindergarten", 7, 6, 1, 5, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetGardenStandIns();
        ResetSoundCallRecord();
        g_debug.clear();
        AL_CurrentArea = AL_PreviousArea = c.previous;
        AL_NextArea = c.next;
        AL_LoadArea();
        EXPECT_EQ(AL_CurrentArea, c.next);
        EXPECT_EQ(CountOf(g_debug, "\nLoading "), c.loads);
        EXPECT_EQ(SoundCallCount("LoadSoundBank"), 1);  // the area's bank
        Task* title = AL_StageTitleTask();
        if (c.title < 0) {
            EXPECT_EQ(title, nullptr);
        } else {
            ASSERT_NE(title, nullptr);
            const auto* banner = reinterpret_cast<const AL_StageTitleWork*>(title->auxWork);
            EXPECT_EQ(banner->kind, c.title);
            EXPECT_EQ(banner->hold, c.frames);
        }
        FreeAllTasks();
    }
}

// Every mode-task start after the first reseeds the generator with 0 and
// throws two values away: 38 and 7,719 are drawn, 21,238 comes next.
TEST_F(GardenModeTest, ALaterAreaStartBeginsTheSameRandomSequence) {
    crt::srand(0xDEAD0CAB);
    crt::rand();
    AL_GardenLoaded = 1;
    Task* task = MakeModeTask(kModeStart);
    PomuMainExecTask(task);
    EXPECT_EQ(task->objectWork->action, kModeLoadArea);
    EXPECT_EQ(crt::rand(), 21238);
    EXPECT_EQ(AL_ExitTaskCount, 1);
    EXPECT_EQ(AL_ExitTasks[0], task);

    // The first start goes through the confirm-load instead.
    AL_GardenLoaded = 0;
    crt::srand(5);
    const int expected = [] {
        crt::srand(5);
        return crt::rand();
    }();
    crt::srand(5);
    task->objectWork->action = kModeStart;
    PomuMainExecTask(task);
    EXPECT_EQ(task->objectWork->action, kModeConfirmLoad);
    EXPECT_EQ(crt::rand(), expected);
}

TEST_F(GardenModeTest, QuitRunsTheSaveAndWhiteFadeStatesAndEndsTheGarden) {
    struct Case {
        const char* what;
        uint8_t saveAllowed, story;
        std::vector<int> states;
    };
    const std::vector<Case> cases = {
        {"saving allowed", 1, 0, {11, 12, 13, 14}},
        {"no saving", 0, 0, {11, 13, 14}},
        {"saving allowed in a story", 1, 1, {11, 12, 10, 13, 14}},
        {"no saving in a story", 0, 1, {11, 10, 13, 14}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AL_CurrentArea = 1;
        AL_PreviousArea = 7;
        AL_GardenLoaded = 1;
        AL_GardenSaveAllowed = c.saveAllowed;
        StoryNumber = c.story;
        FadeColour = 0;
        PlayInterruptCode = 0;
        Task* task = MakeModeTask(kModePlay);
        SequenceState = 16;
        PomuMainExecTask(task);
        EXPECT_EQ(task->objectWork->action, kModePlay);  // play goes on
        SequenceState = 29;
        std::vector<int> seen;
        // The confirm-save runs beside the mode task, a frame of 100 ms of the
        // test clock at a time.
        const std::string file = tree_.Root() + "/resource/gd_PC/SAVEDATA/QELVINX__ALF";
        std::filesystem::remove(file);
        int64_t clock = int64_t(10000) * 1000000000;
        bool saveMade = false;
        for (int frame = 0; frame < 200 && task->objectWork->action != kModeDone; ++frame) {
            win::SetTestClock(clock += 100000000);
            PomuMainExecTask(task);
            saveMade = saveMade || AL_ConfirmSaveTask != nullptr;
            gardenfile::FinishConfirmSave(1);
            if (seen.empty() || seen.back() != task->objectWork->action) seen.push_back(task->objectWork->action);
        }
        win::SetTestClock(-1);
        EXPECT_EQ(seen, c.states);
        EXPECT_EQ(std::filesystem::exists(file), c.saveAllowed != 0);  // the garden was written
        EXPECT_EQ(PlayInterruptCode, InterruptFinished);
        EXPECT_EQ(AL_CurrentArea, -1);
        EXPECT_EQ(AL_PreviousArea, -1);
        EXPECT_EQ(AL_GardenLoaded, 0);
        EXPECT_EQ(saveMade, c.saveAllowed != 0);
        if (c.story != 0) EXPECT_EQ(FadeColour, 0xFFFFFFFFu);  // the screen is white
        else EXPECT_EQ(FadeColour, 0u);
        ResetGardenStandIns();
        FreeTask(task);
    }
}

std::vector<int> g_ran;
void ExecA(Task*) { g_ran.push_back(1); }
void ExecB(Task*) { g_ran.push_back(2); }
void ExecC(Task*) { g_ran.push_back(3); }

TEST_F(GardenModeTest, ExitTasksRunInOrderSkipNullsAndRefuseAFifth) {
    Task* a = CreateTask(2, ExecA, "a");
    Task* b = CreateTask(2, ExecB, "b");
    Task* c = CreateTask(2, ExecC, "c");
    Task* noExec = CreateTask(2, ExecC, "none");
    noExec->exec = nullptr;
    g_ran.clear();
    ASSERT_TRUE(AL_AddExitTask(b));
    ASSERT_TRUE(AL_AddExitTask(nullptr));
    ASSERT_TRUE(AL_AddExitTask(noExec));
    ASSERT_TRUE(AL_AddExitTask(a));
    EXPECT_FALSE(AL_AddExitTask(c));
    EXPECT_EQ(AL_ExitTaskCount, 4);
    AL_RunExitTasks();
    EXPECT_EQ(g_ran, (std::vector<int>{2, 1}));
    AL_RemoveExitTask(nullptr);
    AL_RemoveExitTask(noExec);
    EXPECT_EQ(AL_ExitTaskCount, 2);
    ASSERT_TRUE(AL_AddExitTask(c));
    g_ran.clear();
    AL_RunExitTasks();
    EXPECT_EQ(g_ran, (std::vector<int>{2, 1, 3}));
}

TEST_F(GardenModeTest, AFullTexlistSlotLoadsUnrecordedAndReleaseStopsAtTheFirstFreeRecord) {
    static VxTexlist lists[258] = {};
    for (int i = 0; i < 257; ++i) AL_LoadTexlist(2, "AL_none", &lists[i]);
    EXPECT_EQ(AL_TexlistSlots[2][255].list, &lists[255]);
    for (int s : {0, 1, 3}) EXPECT_EQ(AL_TexlistSlots[s][0].list, nullptr);
    // The 257th is nowhere.
    for (int slot = 0; slot < kTexlistSlotCount; ++slot)
        for (const AL_TexlistRecord& r : AL_TexlistSlots[slot]) EXPECT_NE(r.list, &lists[256]);
    AL_LoadTexlist(4, "AL_none", &lists[257]);  // no such slot
    AL_LoadTexlist(-1, "AL_none", &lists[257]);
    AL_ReleaseTexlists(2);
    for (const AL_TexlistRecord& r : AL_TexlistSlots[2]) EXPECT_EQ(r.list, nullptr);
}

TEST_F(GardenModeTest, GardensHoldThePlayerInTheirHeightBand) {
    struct Case {
        int32_t area;
        float y, after;
    };
    for (Case c : {Case{1, 120.0f, 110.0f}, Case{2, -11.0f, 0.5f}, Case{3, 50.0f, 50.0f}, Case{3, -10.0f, -10.0f},
                   Case{7, 120.0f, 120.0f}, Case{7, -11.0f, -11.0f}}) {
        SCOPED_TRACE(testing::Message() << c.area << " " << c.y);
        AL_CurrentArea = c.area;
        player_.pos.y = c.y;
        AL_ClampPlayerHeight();
        EXPECT_FLOAT_EQ(player_.pos.y, c.after);
    }
}

// The first load cleans the 24 creature slots (kinds above 25 are zeroed)
// and asks for the first eggs when no creature lives in an open garden.
TEST_F(GardenModeTest, FirstLoadCleansTheSlotsAndAsksForFirstEggsWhenNoCreatureCounts) {
    auto slot = [](int i) { return GardenSaveData + 2660 + i * 2048; };
    struct Case {
        const char* what;
        uint8_t kind, garden;
        uint32_t flags;
        int eggs;
    };
    const Case cases[] = {
        {"every slot above 25", 26, 1, 0, 1}, {"a creature in the neutral garden", 3, 1, 0, 0},
        {"hero garden closed", 3, 2, 0, 1},   {"hero garden open", 3, 2, 0x10, 0},
        {"dark garden open", 25, 3, 0x40, 0}, {"dark garden closed, hero open", 25, 3, 0x10, 1},
        {"garden byte 4", 3, 4, 0x50, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::memset(GardenSaveData, 0, sizeof GardenSaveData);
        for (int i = 0; i < 24; ++i) {
            slot(i)[128] = 26 + uint8_t(i);  // all above 25 (26..49)
            slot(i)[129] = 1;
            slot(i)[5] = 0x5A;
        }
        slot(23)[128] = c.kind;
        slot(23)[129] = c.garden;
        GardenSaveData[12] = uint8_t(c.flags);
        ResetGardenStandIns();
        gardenfile::PlaceGardenRecord(GardenSaveData);  // the garden the confirm-load reads
        Task* task = MakeModeTask(kModeConfirmLoad);
        RunUntil(task, kModeLoadArea);
        EXPECT_EQ(AL_GardenLoaded, 1);
        // The first eggs: slots 0-3 eggs of gardens 1, 1, 2 and 3, every other
        // slot blank.
        const bool eggs = slot(0)[128] == 1 && slot(1)[128] == 1 && slot(2)[128] == 1 && slot(3)[128] == 1 &&
                          slot(0)[129] == 1 && slot(1)[129] == 1 && slot(2)[129] == 2 && slot(3)[129] == 3;
        EXPECT_EQ(eggs ? 1 : 0, c.eggs);
        for (int i = c.eggs != 0 ? 4 : 0; i < 23; ++i) {
            EXPECT_EQ(slot(i)[128], 0) << i;
            EXPECT_EQ(slot(i)[5], 0) << i;
        }
        EXPECT_EQ(slot(23)[128], c.kind > 25 || c.eggs != 0 ? 0 : c.kind);
        EXPECT_EQ(GardenSaveData[2660 + 24 * 2048], 0);  // nothing past the slots
        FreeTask(task);
    }
}

// ---- The garden of the sample tree ----

VxTexTableEntry g_textureTable[kVxTextureTableSize];
VxTexInfo g_texturePool[kVxTextureTableSize];

// The garden's tasks still linked in any level ring.
std::vector<std::string> LiveGardenTasks() {
    std::vector<std::string> names;
    for (Task* head : TaskLevelHeads) {
        if (head == nullptr) continue;
        Task* t = head;
        do {
            if (t->name != nullptr) {
                const std::string n(t->name);
                if (n.rfind("AL_", 0) == 0 || n.rfind("AlItem", 0) == 0 || n.rfind("PomuStg", 0) == 0)
                    names.push_back(n);
            }
            t = t->next;
        } while (t != nullptr && t != head);
    }
    return names;
}

// "demo:POMUMAIN" from the scripted front end: the lobby is entered once, the
// player starts at the origin facing 0x2000 and walks; the demo's jump reaches
// him, its action presses do not; when the demo is over nothing of the garden
// is left.
TEST(GardenSampleRun, TheDemoWalksThePlayerThroughTheLobby) {
    FrontEndScript script;
    ASSERT_TRUE(ParseFrontEndScript("demo:POMUMAIN:5", &script));
    EXPECT_EQ(script.value, 90);
    testplay::StartAtFrontEndEntry(script);
    vxInitTextureTable(g_textureTable);
    vxInitTextureInfoPool(g_texturePool);
    ASSERT_EQ(LoadDataModule(), 1);
    g_debug.clear();
    win::SetDebugOutputSink(CollectDebug, nullptr);
    PlayerCharacter[0] = 0;

    bool played = false, placed = false, walked = false, jumped = false, jumpSeen = false;
    int actionSeen = 0, frames = 0;
    bool listsLoaded = false;
    const int demoSteps = int(fixture::SampleGardenDemo().size());
    int playFrames = 0;
    for (; frames < 3000; ++frames) {
        stagetest::MainFrame();
        const bool inPlay = GameMainState == MainStatePlay && CurrentStage == 90 && AL_CurrentArea == kAreaLobby &&
                            PlayerObjectWorks[0] != nullptr;
        if (!inPlay) {
            if (played) break;  // the garden is over
            continue;
        }
        // After the demo's own steps a viewer's START ends it.
        if (++playFrames == demoSteps + 20) sdltest::TapKey(SDL_SCANCODE_RETURN, stagetest::MainFrame);
        if (!played) listsLoaded = GardenTexlist(1) != nullptr && GardenTexlist(1)->textures[0].entry != nullptr;
        played = true;
        const ObjectWork& o = *PlayerObjectWorks[0];
        const ObjectWork* manager =
            AL_PlayerControlManagerTask != nullptr ? AL_PlayerControlManagerTask->objectWork : nullptr;
        // The manager's third placement frame: where the lobby puts him.
        if (manager != nullptr && manager->action == 3 && !placed) {
            placed = true;
            EXPECT_NEAR(o.pos.x, 0.0f, 0.5f);
            EXPECT_NEAR(o.pos.y, 0.0f, 0.5f);
            EXPECT_NEAR(o.pos.z, 0.0f, 0.5f);
            EXPECT_EQ(o.ang.y & 0xFFFF, 0x2000);
        }
        if (placed && std::hypot(o.pos.x, o.pos.z) > 20.0f) walked = true;
        if (ActionButtons[0].aPressed != 0) jumpSeen = true;
        if (jumpSeen && o.pos.y > 5.0f) jumped = true;
        if ((ControlRecords[0].held & 0x402) != 0) ++actionSeen;
        EXPECT_EQ(ActionButtons[0].actionPressed, 0) << frames;
        EXPECT_EQ(ActionButtons[0].actionHeld, 0) << frames;
    }
    // The freed tasks' last frame sweeps.
    for (int i = 0; i < 5; ++i) stagetest::MainFrame();
    win::SetDebugOutputSink(nullptr, nullptr);
    EXPECT_TRUE(played);
    EXPECT_TRUE(listsLoaded);
    EXPECT_TRUE(placed);
    EXPECT_TRUE(walked);
    EXPECT_TRUE(jumpSeen);
    EXPECT_TRUE(jumped);
    EXPECT_GT(actionSeen, 0);  // the presses were there
    EXPECT_EQ(CountOf(g_debug, "\nLoading PomuStgLobby\n"), 1) << g_debug;
    EXPECT_LT(frames, 3000);
    EXPECT_TRUE(CurrentModeRow == nullptr || std::strcmp(CurrentModeRow->name, "POMUMAIN") != 0);
    EXPECT_EQ(AL_CurrentArea, kAreaNone);
    EXPECT_EQ(LiveGardenTasks(), std::vector<std::string>{});
    EXPECT_EQ(AL_PlayerControlManagerTask, nullptr);

    if (CurrentModeRow != nullptr) FreeCurrentMode();
    FreeAllTasks();
    ClearFrontEndScript();
    QTXControllerManager::DestroyInstance();
    ReleaseDataModule();
    vxReleaseAllTextures();
}

struct Rgb {
    int r, g, b;
};
Rgb Channels(uint32_t c) { return {int((c >> 16) & 0xFF), int((c >> 8) & 0xFF), int(c & 0xFF)}; }

// The lobby drawn off-screen after the demo's first steps: its floor, its red
// block and the player standing at the origin.
class GardenPictureTest : public sampletest::SampleTreeScene {
protected:
    // The garden entered from the title, one player, as the session starts it.
    static void StartGarden(int32_t demo) {
        SetNamedStageMode("POMUMAIN", 90);
        CurrentStage = 90;
        GardenEntryKind = 0;
        DemoMode = demo;
        TwoPlayerMode = 0;
        PlayerCharacter[0] = 0;
        AL_CurrentArea = AL_NextArea = AL_PreviousArea = kAreaNone;
        AL_GardenLoaded = 0;
        PrepareGameSequence();
        ASSERT_TRUE(LoadStageMode());
        InitStageMode();
        StartStageMode();
    }
};

TEST_F(GardenPictureTest, TheLobbyShowsItsLandAndThePlayer) {
    StartGarden(1);
    ASSERT_FALSE(HasFatalFailure());
    // The demo's first still steps: the lobby is loaded, the player placed.
    stagetest::StageFrames(fixture::kGardenDemoStandSteps - 5);
    ASSERT_EQ(AL_CurrentArea, kAreaLobby);
    ASSERT_NE(PlayerObjectWorks[0], nullptr);
    const VxVector hero = PlayerObjectWorks[0]->pos;
    EXPECT_NEAR(hero.x, 0.0f, 0.5f);
    EXPECT_NEAR(hero.z, 0.0f, 0.5f);

    // From behind the red block, beside it, down on the player.
    const VxVector eye{60.0f, 60.0f, 240.0f};
    const VxVector look{-60.0f, -54.0f, -240.0f};
    const int32_t cameras = CameraCountInUse;
    CameraCountInUse = 0;
    FadeColour = 0;  // as the sequence's fade-in leaves it
    ClearFrame();
    SetScreenViewport(&FullScreenViewportRecord);  // the test's camera sees the whole screen
    ApplyScreenViewport(0);
    PlaceTestCamera(eye, look);
    DisplayAllTasks();
    const std::vector<uint8_t> picture = Frame();
    CameraCountInUse = cameras;
    sampletest::DumpPicturesWhenAsked("KORVALE_GARDEN_PICTURE", {&picture});

    const fixture::GardenLand lobby = fixture::SampleLobbyLand();
    // The floor between the camera and the player, clear of the blocks.
    int px = 0, py = 0;
    ProjectWorldPoint(eye, look, {40.0f, 0.0f, 60.0f}, &px, &py);
    ASSERT_TRUE(px >= 0 && px < 640 && py >= 0 && py < 480);
    const Rgb floor = Channels(Pixel(picture, px, py));
    EXPECT_GT(floor.b, floor.r + 20) << std::hex << Pixel(picture, px, py);
    EXPECT_GT(floor.b, floor.g + 10) << std::hex << Pixel(picture, px, py);
    // The red block, the middle of its face towards the camera.
    const fixture::GardenBlock& block = lobby.blocks[0];
    ProjectWorldPoint(eye, look, {block.x, block.height / 2, block.z + block.half}, &px, &py);
    ASSERT_TRUE(px >= 0 && px < 640 && py >= 0 && py < 480);
    const Rgb red = Channels(Pixel(picture, px, py));
    EXPECT_GT(red.r, red.g + 60) << std::hex << Pixel(picture, px, py);
    EXPECT_GT(red.r, red.b + 60) << std::hex << Pixel(picture, px, py);
    // The player: the hero's body colour (green and blue alike, over red)
    // round his position.
    ProjectWorldPoint(eye, look, {hero.x, hero.y + 6.0f, hero.z}, &px, &py);
    int body = 0;
    for (int dy = -20; dy <= 20; ++dy)
        for (int dx = -20; dx <= 20; ++dx) {
            const int x = px + dx, y = py + dy;
            if (x < 0 || x >= 640 || y < 0 || y >= 480) continue;
            const Rgb c = Channels(Pixel(picture, x, y));
            if (c.g > c.r + 80 && c.b > c.r + 80 && std::abs(c.g - c.b) < 40) ++body;
        }
    EXPECT_GT(body, 20);
    EndStageSession();
    UnloadStageMode();
}

// The neutral garden played as the session plays "mode:POMUMAIN": the garden
// runs two cameras, yet draws one view over the whole screen. A frame drawn by
// the game's own display step over a cleared frame shows the garden's land in
// both halves of the screen, not in the left one alone, and the cameras keep
// the one-view field of view.
TEST_F(GardenPictureTest, TheNeutralGardenFillsBothHalvesOfTheScreen) {
    setenv("KORVALE_GARDEN_AREA", "1", 1);
    StartGarden(0);
    ASSERT_FALSE(HasFatalFailure());
    stagetest::StageFrames(120);
    unsetenv("KORVALE_GARDEN_AREA");
    ASSERT_EQ(AL_CurrentArea, kAreaNeutralGarden);
    EXPECT_EQ(CameraCountInUse, 2);
    FadeColour = 0;  // as the sequence's fade-in leaves it
    // A new drawn frame, as the frame driver counts them: the camera's display
    // starts again from camera 0.
    ++DrawnFrameCount;
    ClearFrame();
    DisplayGameFrameOnly();
    const std::vector<uint8_t> picture = Frame();
    sampletest::DumpPicturesWhenAsked("KORVALE_GARDEN_PICTURE", {&picture});
    // The lower half of the screen looks down on the land round the player:
    // drawn (not the cleared black) in each half alike.
    int drawn[2] = {0, 0};
    for (int y = 300; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            if ((Pixel(picture, x, y) & 0xFFFFFFu) != 0) ++drawn[x < 320 ? 0 : 1];
    const int area = 320 * 180;
    EXPECT_GT(drawn[0], area * 9 / 10) << "left half";
    EXPECT_GT(drawn[1], area * 9 / 10) << "right half";
    // The camera looks at the player: his body's colour (green and blue alike,
    // over red) gathers round the middle of the whole screen, not of its left
    // half.
    long sumX = 0;
    int body = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            const Rgb c = Channels(Pixel(picture, x, y));
            if (c.g > c.r + 80 && c.b > c.r + 80 && std::abs(c.g - c.b) < 40) {
                sumX += x;
                ++body;
            }
        }
    ASSERT_GT(body, 200) << "the player's body";
    EXPECT_NEAR(double(sumX) / body, 320.0, 60.0);
    // The camera kept the one-view field of view (0x31C7), not the narrower
    // one of two views side by side.
    EXPECT_EQ(CameraBlocks[0].wantedFieldOfView, 0x31C7);
    EndStageSession();
    UnloadStageMode();
}

}  // namespace
