// Stage 6's module over the sample tree: the init and free steps in their
// order, the music in one- and two-player play and the two-player music
// starter's countdown, the visibility map's colours, no exec task of its
// own, the common object hooks of slots 0 to 4, the stage messages alone, the
// refusal without the land table, and off-screen pictures of the sky of each
// viewport of a split screen.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/win_debug.h"
#include "port/qtx_datadll.h"
#include "src/figure/brakkon/hunt_manager.h"
#include "src/frontend/message_window.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/mode.h"
#include "src/kernel/screen_viewport.h"
#include "src/kernel/sequence.h"
#include "src/kernel/stage_session.h"
#include "src/kernel/task.h"
#include "src/object/set.h"
#include "src/land/land.h"
#include "src/object/objects.h"
#include "src/object/stage_messages.h"
#include "src/player/player.h"
#include "src/player/player_effects.h"
#include "src/player/playerload.h"
#include "src/player/player_miss.h"
#include "src/sound/sound.h"
#include "src/stagecommon/object_list.h"
#include "src/stagecommon/stage_helpers.h"
#include "src/stagecommon/stage_skeleton.h"
#include "src/stg06/stg06.h"
#include "tests/support/debug_lines.h"
#include "tests/support/level_tasks.h"
#include "tests/support/sample_scene.h"
#include "tests/support/stage_exit.h"
#include "tests/support/stage_frame.h"
#include "tools/fixture/pe_writer.h"
#include "tools/fixture/sample_stage6.h"
#include "tools/fixture/sample_stage_files.h"
#include "tools/fixture/stage_files_writer.h"

namespace {

using stagetest::CountTasks;

// The init's steps, numbered as they are: 0 the two-player music starter,
// then the common pattern's 1 to 18; the free's steps 2 to 10 (the stage has
// no hint-box texts).
const char* const kInitSteps[19] = {
    "Music starter", "Land",     "Texture lists", "Placement",   "Cameras",       "Particles",    "Lights",
    "Music",         "Paths",    "Background",    "Death zones", "Stage motions", "Object hooks", "Fog",
    "Object lights", "Messages", "Smoke",         "Stage hooks", "Sound bank",
};
const char* const kFreeSteps[10] = {
    "Hint-box texts", "Messages",  "Fog",  "Object hooks", "Particles",
    "Texture lists",  "Placement", "Land", "Players",      "Stage motions",
};

void Stg06OtherHook() {}

// Every task on a level.
int Stg06TasksOnLevel(int level) {
    int n = 0;
    Task* first = TaskLevelHeads[level];
    if (first == nullptr) return 0;
    const Task* t = first;
    do {
        ++n;
        t = t->next;
    } while (t != nullptr && t != first);
    return n;
}

class Stg06ModuleTest : public sampletest::SampleTreeScene {
protected:
    void SetUp() override {
        SampleTreeScene::SetUp();
        if (HasFatalFailure()) return;
        StageStepLog().clear();
        stagetest::DebugLines.clear();
        win::SetDebugOutputSink(&stagetest::CaptureDebugLine, nullptr);
        for (CommonObjectHook& hook : CommonObjectHooks) hook = nullptr;
    }
    void TearDown() override {
        win::SetDebugOutputSink(nullptr, nullptr);
        for (CommonObjectHook& hook : CommonObjectHooks) hook = nullptr;
        HideObjectsMode = 0;
        TwoPlayerMode = 0;
        DemoMode = 0;
        SequenceState = 0;
        CurrentViewportIndex = 0;
        VersusStartCountdown = 0;
        for (ObjectWork*& o : PlayerObjectWorks) o = nullptr;
        SampleTreeScene::TearDown();
    }

    // Stage 6 loaded, initialised and started as the session does, the hero
    // as player 0 (and player 1 in two-player play).
    bool StartStage(bool twoPlayer = false) { return StartStageAsSession(6, &Stg06Mode, twoPlayer); }
    static void EndStage() {
        stagetest::LeaveStage();
        TwoPlayerMode = 0;
    }
    static std::vector<std::string> LinesAfter(const std::string& prefix) { return stagetest::DebugLinesAfter(prefix); }
    // The tree's data module written again from stage 6's writer alone.
    void RewriteDataModule(const fixture::Stage6Leave& leave) {
        fixture::PeDataModuleBuilder b;
        b.Export("sample_tree_version", b.AddWords({1}));
        ASSERT_TRUE(fixture::WriteSampleStage6(b, tree_->Root() + "/resource/gd_PC", nullptr, leave));
        ReleaseDataModule();
        tree_->Write("resource/gd_PC/DLL/Win32/Data_DLL.dll", b.Build());
        ASSERT_EQ(LoadDataModule(), 1);
    }
};

// ---- The steps

// One player: the init runs steps 0 to 18 in order, each said in the debug
// output under its name; the free steps 2 to 10. No music starter is made;
// the init asks for the stage's music itself.
TEST_F(Stg06ModuleTest, InitAndFreeRunTheirStepsInOrder) {
    // The common message file the stage messages load with.
    const std::vector<std::optional<std::string>> common = {std::string("common")};
    for (const char* folder : {"Message", "MessageK"})
        for (char letter : std::string("jefsgi"))
            tree_->Write(std::string("resource/gd_PC/") + folder + "/mhsys" + letter + ".prs",
                         fixture::MessageTableFile(common));
    ASSERT_TRUE(StartStage());
    std::vector<std::string> wantLog, wantLines;
    for (int n = 0; n <= 18; ++n) {
        wantLog.push_back("init " + std::to_string(n));
        wantLines.push_back(std::to_string(n) + " " + kInitSteps[n]);
    }
    EXPECT_EQ(StageStepLog(), wantLog);
    EXPECT_EQ(LinesAfter("stg06 init: "), wantLines);
    EXPECT_EQ(CountTasks(0, "BgmStart"), 0);
    EXPECT_EQ(SoundCallCount("FadeInBgm"), 1);
    EXPECT_EQ(SoundCallCount("SetBgm"), 1);
    // No hint messages, piece hints or hint-box texts: the stage messages alone.
    EXPECT_NE(StageMessageTable, nullptr);
    EXPECT_GT(StageMessageCount, 0);
    EXPECT_EQ(HintBoxMessageTable, nullptr);
    EXPECT_EQ(HuntHintRows, nullptr);

    StageStepLog().clear();
    stagetest::DebugLines.clear();
    EndStage();
    std::vector<std::string> wantFree, wantFreeLines;
    for (int n = 2; n <= 10; ++n) {
        wantFree.push_back("free " + std::to_string(n));
        wantFreeLines.push_back(std::to_string(n) + " " + kFreeSteps[n - 1]);
    }
    EXPECT_EQ(StageStepLog(), wantFree);
    EXPECT_EQ(LinesAfter("stg06 free: "), wantFreeLines);
    EXPECT_EQ(StageMessageTable, nullptr);
}

// Two players: the music starter ("BgmStart", level 0) is there with the
// stage's exec, and the init asks for no music.
TEST_F(Stg06ModuleTest, TwoPlayersGetTheMusicStarterAndNoMusicFromTheInit) {
    ASSERT_TRUE(StartStage(true));
    ASSERT_EQ(CountTasks(0, "BgmStart"), 1);
    EXPECT_EQ(stagetest::FindTask(0, "BgmStart")->exec, &Stg06BgmStart);
    EXPECT_EQ(SoundCallCount("SetBgm"), 0);
    EXPECT_EQ(SoundCallCount("RequestBgm"), 0);
    EndStage();
}

// The starter: while the game plays and both players hold the start pose
// (action 54), the music is stopped each frame the countdown stands above
// 198, faded in and asked for at 198, left alone below; nothing when either
// player is out of the pose or the game is not playing.
TEST_F(Stg06ModuleTest, TheMusicStarterWaitsForTheCountdownToReach198) {
    ObjectWork a{}, b{};
    PlayerObjectWorks[0] = &a;
    PlayerObjectWorks[1] = &b;
    struct Case {
        int16_t sequence;
        uint8_t action0, action1;
        int32_t countdown;
        int stops, fades, requests;
    } const cases[] = {
        {16, 54, 54, 304, 1, 0, 0}, {16, 54, 54, 244, 1, 0, 0}, {16, 54, 54, 199, 1, 0, 0},
        {16, 54, 54, 198, 0, 1, 1}, {16, 54, 54, 197, 0, 0, 0}, {16, 54, 54, 0, 0, 0, 0},
        {16, 54, 1, 250, 0, 0, 0},  {16, 1, 54, 198, 0, 0, 0},  {15, 54, 54, 250, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.sequence) + " " + std::to_string(c.action0) + "/" + std::to_string(c.action1) +
                     " at " + std::to_string(c.countdown));
        SequenceState = c.sequence;
        a.action = c.action0;
        b.action = c.action1;
        VersusStartCountdown = c.countdown;
        ResetSoundCallRecord();
        Stg06BgmStart(nullptr);
        EXPECT_EQ(SoundCallCount("StopBgm"), c.stops);
        EXPECT_EQ(SoundCallCount("FadeInBgm"), c.fades);
        EXPECT_EQ(SoundCallCount("RequestBgm"), c.requests);
    }
}

// Counted down frame by frame from 304 (a sprinter among the players), the
// music is stopped on the 106 frames above 198 and asked for once, at 198.
TEST_F(Stg06ModuleTest, ACountdownFrom304StopsTheMusic106TimesThenAsksOnce) {
    ObjectWork a{}, b{};
    a.action = b.action = 54;
    PlayerObjectWorks[0] = &a;
    PlayerObjectWorks[1] = &b;
    SequenceState = 16;
    ResetSoundCallRecord();
    for (VersusStartCountdown = 304; VersusStartCountdown > 150; --VersusStartCountdown) Stg06BgmStart(nullptr);
    EXPECT_EQ(SoundCallCount("StopBgm"), 304 - 198);
    EXPECT_EQ(SoundCallCount("RequestBgm"), 1);
}

// ---- The stage's tables

// The eighteen rails of the sample tree are all taken, and its four death
// zones each take every character (flags 0x3FFFF).
TEST_F(Stg06ModuleTest, TheRailsAndTheDeathZonesAreTaken) {
    ASSERT_TRUE(StartStage());
    EXPECT_EQ(Stg06PathCount, 18);
    const DeathZoneEntry* zones = FindStageDeathZones(6);
    ASSERT_NE(zones, nullptr);
    int count = 0;
    for (; count < 8 && zones[count].model != nullptr; ++count) EXPECT_EQ(zones[count].flags, 0x3FFFFu) << count;
    EXPECT_EQ(count, 4);
    EndStage();
}

// The object list: 85 rows at level 2, named as the stage's placements name
// them (trailing blanks kept), the work flags, row flags and ranges of the
// stage's table; every other row takes work flags 2, flags 0 and range 0.
TEST(Stg06ObjectListTest, TheRowsCarryTheStagesNamesFlagsAndRanges) {
    const char* const names[85] = {
        "RING   ",       "SPRA   ",    "SPRB   ",    "KASOKU ",     "SAVEPOINT",   "SWITCH   ", "ITEMBOX   ",
        "ITEMBOXAIR   ", "IRONBALL2",  "BIGJUMP   ", "ROCKET   ",   "E DOSK",      "MODMOD ",   "ITEMBOXBALLOON",
        "GOALRING",      "GEMSTONE",   "BUNCHIN",    "RING_LINEAR", "RING_CIRCLE", "3SPRING",   "DYNAMITE",
        "UDREEL",        "POMUPIPE",   "ORI",        "CONTWOOD",    "CONTIRON",    "LEVUPDAI",  "ROCKETMISSSILE",
        "SKULL",         "E OLB",      "E GOLD",     "SCHBOX",      "HINTBOX",     "BRKDAI",    "LIGHT SW",
        "SOLIDBOX",      "DMYOBJ",     "SOAP SW",    "PNP",         "E VIRLA",     "TIM",       "PSKULL",
        "DRMCN",         "FIRZIZ",     "MOTOOL",     "MOASIBA",     "WOODEAD",     "KAKASI",    "KUSA",
        "FENCE",         "RCROSS",     "RAILOBJA",   "RAILOBJBL",   "RAILOBJBR",   "MOVENT",    "MINIMAL",
        "RAILOBJCL",     "RAILOBJCR",  "WSMMLS",     "MOVENTF",     "MOTOOLF",     "MOASIBAF",  "TIMF",
        "VAZEDID",       "KDWARPHOLE", "KDDOOR",     "KDITEMBOX",   "STOPLSD",     "CONTPOMU",  "KDDRNGL",
        "KDDRNGC",       "KDSPRING",   "KDSPRINGB",  "EFFOBJ0",     "SPHERE",      "CCYL",      "CCUBE",
        "CWALL",         "CCIRCLE",    "MSGER",      "EFLENSF0",    "MOX THE CAT", "LINKLINK",  "E PATH",
        "KAZANI",
    };
    struct Special {
        const char* name;
        uint8_t work;
        uint16_t flags;
        float range;
    } const specials[] = {
        {"RING   ", 2, 0x10, 0},
        {"ITEMBOX   ", 2, 0x30, 0},
        {"ITEMBOXAIR   ", 2, 0x30, 0},
        {"ITEMBOXBALLOON", 2, 0x30, 0},
        {"KDITEMBOX", 2, 0x30, 0},
        {"RING_LINEAR", 2, 0x20, 0},
        {"RING_CIRCLE", 2, 0x20, 0},
        {"KDDRNGL", 2, 0x20, 0},
        {"KDDRNGC", 2, 0x20, 0},
        {"E DOSK", 2, 0x04, 0},
        {"GEMSTONE", 2, 0x04, 0},
        {"E OLB", 2, 0x04, 0},
        {"E GOLD", 2, 0x04, 0},
        {"E VIRLA", 2, 0x04, 0},
        {"KDWARPHOLE", 2, 0x04, 0},
        {"BRKDAI", 6, 0x01, 1000000},
        {"RAILOBJA", 6, 0x01, 810000},
        {"RAILOBJBL", 2, 0x01, 810000},
        {"RAILOBJBR", 2, 0x01, 810000},
        {"RAILOBJCL", 2, 0x01, 810000},
        {"RAILOBJCR", 2, 0x01, 810000},
        {"MOVENTF", 6, 0x01, 810000},
        {"MOTOOLF", 2, 0x01, 810000},
        {"MOASIBAF", 6, 0x01, 810000},
        {"TIMF", 2, 0x01, 810000},
        {"EFLENSF0", 2, 0x02, 0},
        {"MOX THE CAT", 2, 0x04, 1000000},
        {"E PATH", 2, 0x05, 1000000},
        {"KAZANI", 2, 0x05, 1690000},
        {"SAVEPOINT", 14, 0, 0},
        {"PSKULL", 3, 0, 0},
        {"MSGER", 3, 0, 0},
        {"BIGJUMP   ", 6, 0, 0},
        {"ROCKET   ", 6, 0, 0},
        {"BUNCHIN", 6, 0, 0},
        {"ROCKETMISSSILE", 6, 0, 0},
        {"MOASIBA", 6, 0, 0},
        {"MOVENT", 6, 0, 0},
        {"VAZEDID", 6, 0, 0},
        {"KDDOOR", 6, 0, 0},
    };
    const ObjectList* list = Stg06ObjectList();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count, 85u);
    for (int i = 0; i < 85; ++i) {
        const ObjectListRow& row = list->rows[i];
        SCOPED_TRACE(std::to_string(i) + " " + names[i]);
        ASSERT_NE(row.name, nullptr);
        EXPECT_STREQ(row.name, names[i]);
        EXPECT_EQ(row.level, 2);
        EXPECT_NE(row.load, nullptr);
        Special want{names[i], 2, 0, 0};
        for (const Special& sp : specials)
            if (std::string(sp.name) == names[i]) want = sp;
        EXPECT_EQ(row.workFlags, want.work);
        EXPECT_EQ(row.flags, want.flags);
        EXPECT_EQ(row.rangeSquared, want.range);
    }
    // The stage's own flyers and float take this folder's loaders, an object
    // the program lacks the placeholder.
    EXPECT_EQ(list->rows[38].load, FindObjectLoadFunction("PNP"));
    EXPECT_NE(list->rows[38].load, &PlaceholderObjectExec);
    EXPECT_NE(list->rows[84].load, &PlaceholderObjectExec);
    EXPECT_EQ(list->rows[63].load, &PlaceholderObjectExec);  // "VAZEDID" has no object yet
}

// ---- The visibility map

// "SKY.BMP" holds the nine colours in bands across x; a camera standing on a
// band's pixels sees the land groups the stage's table gives its colour: red
// (the start's band) 0x32, black none, and so on.
TEST_F(Stg06ModuleTest, EachColourOfTheSkyPictureShowsItsLandGroups) {
    ASSERT_TRUE(StartStage());
    ASSERT_TRUE(LandVisibilityMapLoaded());
    struct Row {
        uint32_t rgb, groups;
    } const table[9] = {{0x000000u, 0x00}, {0xFF0000u, 0x32}, {0xFFFF00u, 0x26}, {0x00FFFFu, 0x0C}, {0x0000FFu, 0xCC},
                        {0xFF00FFu, 0x88}, {0x00FF00u, 0x18}, {0xFF6400u, 0x10}, {0x006400u, 0x60}};
    const float cellX = 21.73913f, originX = -4000.0f;
    for (int band = 0; band < 9; ++band) {
        const uint32_t rgb = fixture::kStage6PicturePalette[band];
        uint32_t want = 0xFFFFFFFFu;
        for (const Row& r : table)
            if (r.rgb == rgb) want = r.groups;
        ASSERT_NE(want, 0xFFFFFFFFu) << std::hex << rgb;
        const float x = originX + cellX * (float(band * fixture::kStage6PictureBand) + 20.5f);
        SCOPED_TRACE(std::to_string(band) + " at x " + std::to_string(x));
        EXPECT_EQ(LandVisibilityAt(0xABCDu, x, 0.0f), want);
        EXPECT_EQ(LandVisibilityAt(0xABCDu, x, 5000.0f), want);
    }
    // The start stands on red.
    EXPECT_EQ(LandVisibilityAt(0xABCDu, 0.0f, 0.0f), 0x32u);
    // Beyond the picture (past its far edge in z): the default.
    EXPECT_EQ(LandVisibilityAt(0xABCDu, 0.0f, 10393.7256f + 10.0f), 0xABCDu);
    EndStage();
}

// A picture with a tenth colour the table does not know: where it lies the
// default groups are shown; the table's colours still map.
TEST_F(Stg06ModuleTest, AColourBeyondTheTableShowsTheDefault) {
    std::vector<uint32_t> palette(fixture::kStage6PicturePalette, fixture::kStage6PicturePalette + 9);
    palette.push_back(0x123456u);
    for (const auto& [fill, want] : {std::pair<uint8_t, uint32_t>{9, 0xABCDu}, {4, 0x32u}}) {
        SCOPED_TRACE(int(fill));
        tree_->Write("resource/gd_PC/SKY.BMP", fixture::FilledVisibilityPicture(64, 64, palette, fill));
        ASSERT_TRUE(StartStage());
        // The 64-cell picture reaches from x -4000 to about -2609.
        EXPECT_EQ(LandVisibilityAt(0xABCDu, -3000.0f, 10000.0f), want);
        EndStage();
    }
}

// ---- The exec, the hooks

// The stage makes no task of its own for its exec: the mode's exec does
// nothing, and no stage manager appears on any level over a few frames.
TEST_F(Stg06ModuleTest, TheStageHasNoExecTask) {
    ASSERT_TRUE(StartStage());
    int before[6] = {};
    for (int level = 0; level < 6; ++level) before[level] = Stg06TasksOnLevel(level);
    EXPECT_EQ(Stg06Exec(), 0);
    for (int level = 0; level < 6; ++level) EXPECT_EQ(Stg06TasksOnLevel(level), before[level]) << level;
    stagetest::StageFrames(5);
    for (int level = 0; level < 6; ++level) EXPECT_EQ(CountTasks(level, "ObjSetManExec"), 0) << level;
    EndStage();
}

// Slots 0 to 4 take the common routines where empty; a routine another module
// put in slot 2 stays, as does one in slot 6; slots 5, 7 and 8 are left
// empty. The free clears what the init put in and keeps the others'.
TEST_F(Stg06ModuleTest, TheInitFillsHookSlotsZeroToFourWhenEmpty) {
    const auto other = reinterpret_cast<CommonObjectHook>(&Stg06OtherHook);
    CommonObjectHooks[2] = other;
    CommonObjectHooks[6] = other;
    ASSERT_TRUE(StartStage());
    for (int slot = 0; slot < kCommonObjectHookCount; ++slot) {
        SCOPED_TRACE(slot);
        if (slot == 2 || slot == 6) EXPECT_EQ(CommonObjectHooks[slot], other);
        else if (slot <= 4) EXPECT_EQ(CommonObjectHooks[slot], CommonObjectHookDefaults[slot]);
        else EXPECT_EQ(CommonObjectHooks[slot], nullptr);
    }
    EndStage();
    for (int slot = 0; slot < kCommonObjectHookCount; ++slot) {
        SCOPED_TRACE(slot);
        EXPECT_EQ(CommonObjectHooks[slot], slot == 2 || slot == 6 ? other : nullptr);
    }
}

// ---- The refusal

// Without "objLandTable0006" the stage's row refuses the mode, said in the
// debug output, as for a missing mode file; nothing is built.
TEST_F(Stg06ModuleTest, WithoutTheLandTableTheModeIsRefused) {
    ASSERT_NO_FATAL_FAILURE(RewriteDataModule({.landTable = true}));
    ASSERT_EQ(QTX_GetDataDllSymbol("objLandTable0006"), nullptr);
    CurrentStage = 6;
    EXPECT_FALSE(LoadModeByName("stg06", 0));
    EXPECT_EQ(CurrentModeRow, nullptr);
    EXPECT_EQ(stagetest::Said("stg06: objLandTable0006 is not in the data module: the stage is refused\n"), 1);
    EXPECT_TRUE(StageStepLog().empty());
}

// Without the stage data the stage still builds: its sky's absence is said
// once, whatever the number of frames drawn, and so is the float's plain
// stand-in.
TEST_F(Stg06ModuleTest, WithoutTheStageDataTheSkyIsMissingSaidOnce) {
    ASSERT_NO_FATAL_FAILURE(RewriteDataModule({.stageData = true}));
    ASSERT_TRUE(StartStage());
    stagetest::StageFrames(3);
    EXPECT_EQ(stagetest::SaidContaining("stg06: the sky's models are not in the data module"), 1);
    // The float stands as a plain shape, said once.
    EXPECT_EQ(stagetest::SaidContaining("no propeller float model"), 1);
    for (VxObject* sky : Stg06Sky) EXPECT_EQ(sky, nullptr);
    EndStage();
}

// ---- The sky on a split screen

class Stg06SkyPictureTest : public Stg06ModuleTest {
protected:
    void SetUp() override {
        Stg06ModuleTest::SetUp();
        if (HasFatalFailure()) return;
        InitPlayerCommon();
        PlayerObjectWorks[0] = &players_[0];
        PlayerObjectWorks[1] = &players_[1];
        CurrentStage = 6;
        TwoPlayerMode = 1;
        ASSERT_TRUE(LoadModeByName("stg06", 0));
        ASSERT_EQ(CurrentMode, &Stg06Mode);
        CurrentMode->init();
    }
    void TearDown() override {
        ResetScreenViewport();
        if (CurrentModeRow != nullptr) FreeCurrentMode();
        FreeAllTasks();
        SweepDeferredFree(1);
        FreePlayerCommon();
        Stg06ModuleTest::TearDown();
    }
    // The two viewports (top and bottom halves) drawn by the sky's main
    // display, viewport v seen from eyes[v] looking up and along +x with
    // player v at height playerY[v].
    std::vector<uint8_t> DrawSplitSky(const VxVector eyes[2], const float playerY[2]) {
        ClearFrame();
        for (int v = 0; v < 2; ++v) {
            const float top = 240.0f * float(v);
            const ScreenViewportRecord half = {0.0f,   top,          640.0f, top + 240.0f,
                                               320.0f, top + 120.0f, 320.0f, top + 120.0f};
            SetScreenViewport(&half);
            ApplyScreenViewport(1);
            CurrentViewportIndex = v;
            players_[v].pos = {eyes[v].x, playerY[v], eyes[v].z};
            PlaceTestCamera(eyes[v], {1.0f, 1.0f, 0.0f});
            LandViewCameras[v] = {eyes[v], {0, 0, 0}};
            Stg06BgDisplay(nullptr);
        }
        CurrentViewportIndex = 0;
        ResetScreenViewport();
        return Frame();
    }
    // Sky-blue pixels of a half (blue well above red), on a grid.
    int SkyPixels(const std::vector<uint8_t>& picture, int half) const {
        int n = 0;
        for (int y = 240 * half + 20; y < 240 * half + 220; y += 20)
            for (int x = 40; x < 600; x += 40) {
                const uint32_t p = Pixel(picture, x, y);
                const int r = int((p >> 16) & 0xFF), b = int(p & 0xFF);
                if (b > r + 40) ++n;
            }
        return n;
    }
    ObjectWork players_[2] = {};
};

// Each viewport draws the sky round its own camera at its own player's height
// + 400: a camera far out along x still sees it above; a player far below his
// camera takes the sky down below it, so that looking up sees none; swapped,
// the other half shows it.
TEST_F(Stg06SkyPictureTest, EachViewportDrawsTheSkyRoundItsCameraAtItsPlayersHeight) {
    const VxVector eyes[2] = {{0.0f, 50.0f, 0.0f}, {30000.0f, 50.0f, 0.0f}};
    const float near[2] = {0.0f, 0.0f};
    const std::vector<uint8_t> both = DrawSplitSky(eyes, near);
    EXPECT_GT(SkyPixels(both, 0), 100);
    EXPECT_GT(SkyPixels(both, 1), 100);

    // Player 1 far below: the sky round him lies under viewport 1's camera.
    const float lowSecond[2] = {0.0f, -20000.0f};
    const std::vector<uint8_t> second = DrawSplitSky(eyes, lowSecond);
    EXPECT_GT(SkyPixels(second, 0), 100);
    EXPECT_EQ(SkyPixels(second, 1), 0);
    const float lowFirst[2] = {-20000.0f, 0.0f};
    const std::vector<uint8_t> first = DrawSplitSky(eyes, lowFirst);
    EXPECT_EQ(SkyPixels(first, 0), 0);
    EXPECT_GT(SkyPixels(first, 1), 100);

    // The display-skip byte hides one viewport's sky (1 the first, 2 the
    // second) or both (3).
    struct Case {
        uint8_t mode;
        bool top, bottom;
    } const cases[] = {{1, false, true}, {2, true, false}, {3, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.mode));
        HideObjectsMode = c.mode;
        const std::vector<uint8_t> hidden = DrawSplitSky(eyes, near);
        EXPECT_EQ(SkyPixels(hidden, 0) > 100, c.top);
        EXPECT_EQ(SkyPixels(hidden, 0) == 0, !c.top);
        EXPECT_EQ(SkyPixels(hidden, 1) > 100, c.bottom);
        EXPECT_EQ(SkyPixels(hidden, 1) == 0, !c.bottom);
    }
    HideObjectsMode = 0;
}

// The layers' texture shifts: (0, F mod 512) and (0, 2F mod 512), wrapping.
TEST(Stg06LayerShiftTest, TheLayersShiftByOnceAndTwiceTheFrameCounterModulo512) {
    struct Case {
        uint32_t frame;
        int32_t first, second;
    } const cases[] = {{0, 0, 0},       {1, 1, 2},   {255, 255, 510},  {256, 256, 0},
                       {511, 511, 510}, {512, 0, 0}, {1000, 488, 464}, {0xFFFFFFFFu, 511, 510}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        EXPECT_EQ(Stg06LayerShift(1, c.frame), c.first);
        EXPECT_EQ(Stg06LayerShift(2, c.frame), c.second);
        EXPECT_EQ(Stg06LayerShift(3, c.frame), 0);
    }
}

}  // namespace
