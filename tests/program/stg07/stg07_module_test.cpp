// Stage 7's module over the sample tree: the init and free steps in their
// order, the object list, the fog records switched and the debris shown or
// hidden by whether the camera's eye lies under the water, the drips (every
// third frame, three in ten, only above the water), the common object hooks
// (slots 0 to 4, the ripple and the water-surface splash) and the splash
// textures, two players' smoke and splash, the switches cleared, the refusal
// without the land table and a stage without its stage data.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/crt.h"
#include "platform/win_debug.h"
#include "port/qtx_datadll.h"
#include "port/vx_view.h"
#include "src/camera/camera.h"
#include "src/figure/brakkon/hunt_manager.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/kernel/message_window.h"
#include "src/kernel/mode.h"
#include "src/kernel/sequence.h"
#include "src/kernel/stage_session.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/land/land.h"
#include "src/object/ef_fog.h"
#include "src/object/ef_ground.h"
#include "src/object/ef_water.h"
#include "src/object/o_gemstone.h"
#include "src/object/o_switch.h"
#include "src/object/objects.h"
#include "src/object/set.h"
#include "src/object/stage_messages.h"
#include "src/player/player.h"
#include "src/sound/sound.h"
#include "src/stagecommon/fire_statue.h"
#include "src/stagecommon/object_list.h"
#include "src/stagecommon/scenery_objects.h"
#include "src/stagecommon/stage_skeleton.h"
#include "src/stg07/raft.h"
#include "src/stg07/stg07.h"
#include "src/stg07/stg07_data.h"
#include "src/stg07/stg07_objects.h"
#include "src/stg07/water.h"
#include "tests/support/debug_lines.h"
#include "tests/support/first_stage_module_scene.h"
#include "tests/support/level_tasks.h"
#include "tests/support/sample_scene.h"
#include "tests/support/stage_exit.h"
#include "tests/support/stage_frame.h"
#include "tools/fixture/pe_writer.h"
#include "tools/fixture/sample_stage7.h"
#include "tools/fixture/sample_stage7_objects.h"
#include "tools/fixture/stage_files_writer.h"

namespace {

using stagetest::CountTasks;

void Stg07ModuleOtherHook() {}

// The game's generator, written out from its rule: x = x * 214013 + 2531011,
// result (x >> 16) & 0x7FFF.
struct Stg07ModuleRand {
    uint32_t x;
    int Next() {
        x = x * 214013u + 2531011u;
        return int((x >> 16) & 0x7FFFu);
    }
};

class Stg07ModuleTest : public stagetest::FirstStageModuleScene {
protected:
    // Stage 7 loaded, initialised and started as the session does, the hero
    // as player 0 (and player 1 in two-player play).
    bool StartStage(bool twoPlayer = false) { return StartStageAsSession(7, &Stg07Mode, twoPlayer); }
    // The tree's data module written again from stage 7's writer alone.
    void RewriteDataModule(const fixture::Stage7Leave& leave) {
        RewriteDataModuleWith(fixture::WriteSampleStage7, leave);
    }
    // The viewport camera's eye put at `eye`, then the background's display.
    static void DisplayWithEyeAt(const VxVector& eye) {
        CameraState* camera = CameraStates[0];
        ASSERT_NE(camera, nullptr);
        camera->eye = eye;
        CurrentViewportIndex = 0;
        ASSERT_NE(StageFrameNow.backgroundTask, nullptr);
        Stg07BgDisplay(StageFrameNow.backgroundTask);
    }
};

// ---- The steps

// The init runs steps 1 to 18 in order, each said under its name; the free
// steps 1 to 10. The stage's messages, hint-box texts and hint key table
// are there while it runs and gone after.
TEST_F(Stg07ModuleTest, InitAndFreeRunTheirStepsInOrder) {
    WriteMessageSystemTables();
    ASSERT_TRUE(StartStage());
    stagetest::ExpectStepsSaidInOrder("stg07", true);
    EXPECT_EQ(SoundCallCount("FadeInBgm"), 1);
    EXPECT_NE(StageMessageTable, nullptr);
    EXPECT_NE(HintBoxMessageTable, nullptr);
    ASSERT_NE(HuntHintRows, nullptr);
    EXPECT_EQ(HuntHintRowCount, 8);
    ASSERT_NE(HuntPiecePaths, nullptr);
    EXPECT_EQ(HuntPiecePaths->count, 8);
    // The water manager and the background task run; the level starts at 0.
    EXPECT_NE(SuimenManagerTask, nullptr);
    EXPECT_EQ(WaterLevel, 0);
    EXPECT_EQ(CountTasks(1, "BgExec"), 1);
    EXPECT_NE(Stg07DebrisTask, nullptr);

    StageStepLog().clear();
    stagetest::DebugLines.clear();
    EndStage();
    stagetest::ExpectStepsSaidInOrder("stg07", false);
    EXPECT_EQ(StageMessageTable, nullptr);
    EXPECT_EQ(HintBoxMessageTable, nullptr);
    EXPECT_EQ(HuntHintRows, nullptr);
    EXPECT_EQ(SuimenManagerTask, nullptr);
    EXPECT_EQ(Stg07DebrisTask, nullptr);
    EXPECT_EQ(WaterHeightHook, nullptr);
    EXPECT_FALSE(LandVisibilityMapLoaded());
}

// The mode's exec keeps one fog manager: the first frame of play makes it,
// later frames make no second one.
TEST_F(Stg07ModuleTest, TheExecKeepsOneFogManager) {
    ASSERT_TRUE(StartStage());
    stagetest::StageFrames(3);
    ASSERT_NE(FogTask, nullptr);
    Task* manager = FogTask;
    EXPECT_EQ(Stg07Exec(), 0);
    stagetest::StageFrames(3);
    EXPECT_EQ(FogTask, manager);
    EndStage();
}

// ---- The frame's in-between work

std::vector<std::string> gStg07ModuleWork;
void Stg07ModuleAfterInit(int step) {
    gStg07ModuleWork.push_back("after init " + std::to_string(step) + " (log ends " + StageStepLog().back() + ")");
}
void Stg07ModuleAfterFree(int step) {
    gStg07ModuleWork.push_back("after free " + std::to_string(step) + " (log ends " + StageStepLog().back() + ")");
}

// The first stages' frame runs the stage's own work after each step, before
// the next is said: after init steps 1 to 18 and free steps 1 to 10. Fog read
// from files only fills the frame's two records (A from the file, B from its
// "B" twin) and leaves the fog as it stood: no fog task, not switched off.
TEST_F(Stg07ModuleTest, TheFrameRunsTheStagesWorkAfterEachStep) {
    StageFrame frame = Stg07Frame();
    frame.afterInitStep = Stg07ModuleAfterInit;
    frame.afterFreeStep = Stg07ModuleAfterFree;
    gStg07ModuleWork.clear();
    CurrentStage = 7;
    vxFogSettings.enable = 1;
    vxFogSettings.end = 1234.0f;
    ASSERT_TRUE(RunStageInit(frame));
    std::vector<std::string> want;
    for (int n = 1; n <= 18; ++n)
        want.push_back("after init " + std::to_string(n) + " (log ends init " + std::to_string(n) + ")");
    EXPECT_EQ(gStg07ModuleWork, want);
    EXPECT_EQ(FogTask, nullptr);
    EXPECT_EQ(vxFogSettings.enable, 1);
    EXPECT_EQ(vxFogSettings.end, 1234.0f);
    EXPECT_EQ(StageFrameNow.fog.farDistance, fixture::kStage7FogAFar);
    EXPECT_EQ(StageFrameNow.fogB.farDistance, fixture::kStage7FogBFar);

    gStg07ModuleWork.clear();
    RunStageFree();
    want.clear();
    for (int n = 1; n <= 10; ++n)
        want.push_back("after free " + std::to_string(n) + " (log ends free " + std::to_string(n) + ")");
    EXPECT_EQ(gStg07ModuleWork, want);
    FreeAllTasks();
    SweepDeferredFree(1);
}

// ---- The object list

// 111 rows at level 2 with the stage's names (trailing blanks kept), work
// flags, row flags and ranges; the stage's own objects take this folder's
// loaders and the statue the shared one; the short-range lower-case rows
// load as their upper-case rows.
TEST(Stg07ModuleListTest, TheRowsCarryTheStagesNamesFlagsAndRanges) {
    const char* const names[111] = {
        "RING   ",       "SPRA   ",    "SPRB   ",     "KASOKU ",     "SAVEPOINT",  "SWITCH   ",      "ITEMBOX   ",
        "ITEMBOXAIR   ", "IRONBALL2",  "BIGJUMP   ",  "ROCKET   ",   "MODMOD ",    "ITEMBOXBALLOON", "GOALRING",
        "GEMSTONE",      "BUNCHIN",    "RING_LINEAR", "RING_CIRCLE", "3SPRING",    "DYNAMITE",       "UDREEL",
        "POMUPIPE",      "ORI",        "CONTWOOD",    "CONTIRON",    "LEVUPDAI",   "ROCKETMISSSILE", "SKULL",
        "SCHBOX",        "HINTBOX",    "BRKDAI",      "SSS",         "E OLB",      "E GHOST",        "E DOSK",
        "KSKULL",        "PIC",        "DRMCN",       "FIRZIZ",      "BUBBLE",     "BUBBLES",        "UKIASIBA",
        "MIMOCL",        "MINIMAL",    "WSMMLS",      "VAZEDID",     "KDWARPHOLE", "KDDOOR",         "KDITEMBOX",
        "MSGER",         "MIKILN",     "CONTPOMU",    "MITOOL",      "MIBAR",      "MILIFT",         "MIRING",
        "MILUMP",        "MIFENCE",    "KDDRNGL",     "KDDRNGC",     "KDSPRING",   "KDSPRINGB",      "MIINFO",
        "MIFRAME",       "MIWOOD",     "MIRAIL",      "MILATTI",     "MIZUKUSA",   "MITRUCK",        "MITRUCKP",
        "MIKUSA",        "MIWOODY",    "EFFOBJ0",     "SPHERE",      "CCYL",       "CCUBE",          "CWALL",
        "CCIRCLE",       "SGSPRING",   "SGSPRINGB",   "SGSPRING",    "SGSPRINGB",  "SGRING",         "SGITEMBOX",
        "SGSCHBOX",      "GEMSTONE_F", "MOX THE CAT", "LINKLINK",    "E PATH",     "E GOLD",         "CMDOOR",
        "SIGN",          "NOCOLSKULL", "searchbox",   "minimal",     "pomupipe",   "contwood",       "contiron",
        "contpomu",      "itemboxair", "drmcun",      "firziz",      "milump",     "mifence",        "miwood",
        "mirail",        "mizukusa",   "mitruck",     "mitruckp",    "mikusa",     "miwoody",
    };
    struct Rule {
        std::vector<int> rows;
        uint16_t flags;
        float range;
    } const rules[] = {
        {{0, 82}, 0x0010, 0},
        {{5, 46}, 0x0004, 0},
        {{6, 7, 12, 48, 83}, 0x0030, 0},
        {{14}, 0x0084, 0},
        {{16, 17, 58, 59}, 0x0020, 0},
        {{32, 33, 34, 89}, 0x0005, 62500},
        {{88}, 0x0005, 1000000},
        {{85}, 0x0085, 1000000},
        {{86}, 0x0004, 1000000},
        {{42, 45, 52, 55, 62, 63}, 0x0001, 1000000},
        {{50, 57, 66, 68, 69}, 0x0001, 810000},
        {{93, 94, 95, 100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110}, 0x0001, 40000},
        {{99}, 0x0031, 40000},
        {{96, 97, 98}, 0x0001, 62500},
    };
    const std::vector<std::string> workThree = {"SSS", "KSKULL", "PIC", "MSGER"};
    const std::vector<std::string> workSix = {
        "BIGJUMP   ", "ROCKET   ", "BUNCHIN", "ROCKETMISSSILE", "UKIASIBA", "MIMOCL", "VAZEDID", "KDDOOR",
        "MIKILN",     "MITOOL",    "MIBAR",   "MILIFT",         "MILUMP",   "MIINFO", "MIFRAME", "MIWOOD",
        "MITRUCK",    "MIWOODY",   "milump",  "miwood",         "mitruck",  "miwoody"};
    const ObjectList* list = Stg07ObjectList();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count, 111u);
    for (int i = 0; i < 111; ++i) {
        const ObjectListRow& row = list->rows[i];
        SCOPED_TRACE(std::to_string(i) + " " + names[i]);
        ASSERT_NE(row.name, nullptr);
        EXPECT_STREQ(row.name, names[i]);
        EXPECT_EQ(row.level, 2);
        EXPECT_NE(row.load, nullptr);
        uint16_t flags = 0;
        float range = 0;
        for (const Rule& r : rules)
            for (int at : r.rows)
                if (at == i) flags = r.flags, range = r.range;
        EXPECT_EQ(row.flags, flags);
        EXPECT_EQ(row.rangeSquared, range);
        uint8_t work = 2;
        if (std::string(names[i]) == "SAVEPOINT") work = 14;
        for (const std::string& n : workThree)
            if (n == names[i]) work = 3;
        for (const std::string& n : workSix)
            if (n == names[i]) work = 6;
        EXPECT_EQ(row.workFlags, work);
    }
    struct Own {
        int row;
        TaskCallback load;
    } const own[] = {{52, MitoolLoad},     {68, MitruckLoad},  {56, MilumpLoad},  {50, MikilnLoad},
                     {62, MiinfoLoad},     {90, CmdoorLoad},   {91, SignLoad},    {41, UkiasibaLoad},
                     {38, FireStatueLoad}, {107, MitruckLoad}, {102, MilumpLoad}, {101, FireStatueLoad}};
    for (const Own& o : own) EXPECT_EQ(list->rows[o.row].load, o.load) << o.row;
    // The other short-range rows load as their upper-case rows.
    const std::pair<int, int> same[] = {{93, 28},  {94, 43},  {95, 21},  {96, 23},  {97, 24},
                                        {98, 51},  {99, 7},   {100, 37}, {103, 57}, {104, 64},
                                        {105, 65}, {106, 67}, {108, 69}, {109, 70}, {110, 71}};
    for (const auto& [lower, upper] : same) EXPECT_EQ(list->rows[lower].load, list->rows[upper].load) << lower;
    // The scenery the stage shares and the lift the water places.
    EXPECT_EQ(list->rows[54].load, FindSceneryLoadFunction("MILIFT"));
    EXPECT_EQ(list->rows[37].load, FindSceneryLoadFunction("DRMCN"));
}

// The effect table: ids 0x00-0x06 are cues 0-6 of cue-sheet slot 5, at the
// table's priority and the default range.
TEST(Stg07ModuleListTest, TheEffectTableHoldsSevenCuesOfSlotFive) {
    const SeTable* table = Stg07SeTable();
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->count, 7);
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(table->rows[i].slot, 5);
        EXPECT_EQ(table->rows[i].cue, i);
        EXPECT_EQ(table->rows[i].range, 0);
    }
}

// ---- The visibility map

// "WATER.BMP" holds the five colours: black (all groups) round the deck, then
// bands of red (0x66), green (0xC0), orange (0x20) and blue (0x3E) far out
// along +x; the map's corner is (-800, 500) and its cells 5.390625 wide.
TEST_F(Stg07ModuleTest, EachColourOfTheWaterPictureShowsItsLandGroups) {
    ASSERT_TRUE(StartStage());
    ASSERT_TRUE(LandVisibilityMapLoaded());
    const uint32_t want[5] = {0xFFFFFFFFu, 0x66u, 0xC0u, 0x20u, 0x3Eu};
    const float cell = 5.390625f, originX = -800.0f;
    EXPECT_EQ(LandVisibilityAt(0xABCDu, 0.0f, 0.0f), want[0]);
    for (int band = 1; band <= 4; ++band) {
        const float column = float(fixture::kStage7PictureFirstBand + (band - 1) * fixture::kStage7PictureBand) + 3.5f;
        const float x = originX + cell * column;
        SCOPED_TRACE(std::to_string(band) + " at x " + std::to_string(x));
        EXPECT_EQ(LandVisibilityAt(0xABCDu, x, 0.0f), want[band]);
    }
    EndStage();
}

// ---- The fog and the debris

// The background's display looks at the viewport camera's eye: under the
// water (below the surface over it) fog A becomes the fog manager's record
// with no blend, the debris is shown (action 0) and the drips stop
// (next-action 1); above it, or where no surface covers the eye, fog B, the
// debris hidden (action 1) and the drips on. The fog task applies the record
// in its next run: the far distances of the two files.
TEST_F(Stg07ModuleTest, DivingSwitchesTheFogAndShowsTheDebris) {
    ASSERT_TRUE(StartStage());
    stagetest::StageFrames(8);
    ASSERT_NE(FogWorkerTask, nullptr);
    ASSERT_NE(Stg07DebrisTask, nullptr);
    ASSERT_NE(Stg07DebrisTask->objectWork, nullptr);
    // The two records read at the init: two colours.
    EXPECT_EQ(Stg07FogA()->colour & 0xFFFFFFu, fixture::kStage7FogAColour);
    EXPECT_EQ(Stg07FogB()->colour & 0xFFFFFFu, fixture::kStage7FogBColour);
    ObjectWork* bg = StageFrameNow.backgroundTask->objectWork;
    ASSERT_NE(bg, nullptr);

    struct Case {
        VxVector eye;
        bool under;
    } const cases[] = {
        {{0.0f, fixture::kStage7DeckY + 40.0f, 0.0f}, false},
        {{0.0f, 60.0f, 0.0f}, true},
        {{0.0f, 119.9f, 10.0f}, true},
        {{0.0f, 120.0f, 10.0f}, false},      // on the surface counts as above
        {{2000.0f, 60.0f, 2000.0f}, false},  // no surface over the eye
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.eye.x) + "," + std::to_string(c.eye.y) + "," + std::to_string(c.eye.z));
        FogControl.b = Stg07FogA();
        FogControl.blend = 0.5f;
        ASSERT_NO_FATAL_FAILURE(DisplayWithEyeAt(c.eye));
        EXPECT_EQ(FogControl.a, c.under ? Stg07FogA() : Stg07FogB());
        EXPECT_EQ(FogControl.b, nullptr);
        EXPECT_EQ(Stg07DebrisTask->objectWork->action, c.under ? 0 : 1);
        EXPECT_EQ(bg->nextAction, c.under ? 1 : 0);
        FogTaskExec(FogWorkerTask);
        EXPECT_EQ(vxFogSettings.end, c.under ? fixture::kStage7FogAFar : fixture::kStage7FogBFar);
    }
    EndStage();
}

// ---- The drips

// On every third frame of the stage, with probability 0.3 (a fresh random
// number below 0.3), effect 0x06 plays near player 0: within 150 across and
// 100 up or down. Under water (next-action 1) none plays.
TEST_F(Stg07ModuleTest, DripsFallOnEveryThirdFrameThreeTimesInTenAboveTheWater) {
    ASSERT_TRUE(StartStage());
    stagetest::StageFrames(4);
    Task* bg = StageFrameNow.backgroundTask;
    ASSERT_NE(bg, nullptr);
    ASSERT_NE(PlayerObjectWorks[0], nullptr);
    const VxVector player = PlayerObjectWorks[0]->pos;
    const uint32_t savedFrame = StageFrameCounter;

    bg->objectWork->nextAction = 0;
    crt::srand(12345);
    Stg07ModuleRand rand{crt::RandState()};
    int want = 0;
    ResetSoundCallRecord();
    for (uint32_t f = 600; f < 900; ++f) {
        StageFrameCounter = f;
        // The drips' channels of earlier frames set free.
        for (SoundChannel& c : SoundChannels)
            if (c.effect == kStg07DripEffect) c.state = 0, c.effect = -1;
        Stg07BgExec(bg);
        bool played = false;
        if (f % 3 == 0 && float(rand.Next()) / 32768.0f < 0.3f) {
            played = true;
            ++want;
            const float r1 = float(rand.Next()) / 32768.0f, r2 = float(rand.Next()) / 32768.0f,
                        r3 = float(rand.Next()) / 32768.0f;
            const VxVector at = {player.x + (r1 - 0.5f) * 300.0f, player.y + (r2 - 0.5f) * 200.0f,
                                 player.z + (r3 - 0.5f) * 300.0f};
            bool found = false;
            for (const SoundChannel& c : SoundChannels)
                if ((c.state & kChannelUsed) != 0 && c.effect == kStg07DripEffect && c.position.x == at.x &&
                    c.position.y == at.y && c.position.z == at.z)
                    found = true;
            EXPECT_TRUE(found) << "frame " << f;
        }
        EXPECT_EQ(SoundCallCount("PlaySoundEffectAt"), want) << "frame " << f << (played ? " (a drip)" : "");
    }
    // About three in ten of the hundred frames that may drip.
    EXPECT_GT(want, 15);
    EXPECT_LT(want, 45);

    // Under water: no drip, whatever the numbers.
    bg->objectWork->nextAction = 1;
    ResetSoundCallRecord();
    for (uint32_t f = 900; f < 1200; ++f) {
        StageFrameCounter = f;
        Stg07BgExec(bg);
    }
    EXPECT_EQ(SoundCallCount("PlaySoundEffectAt"), 0);
    StageFrameCounter = savedFrame;
    EndStage();
}

// ---- The hooks

// Slots 0 to 4 take the common routines, slot 7 the ripple and slot 9 the
// water-surface splash, each only where empty: a routine another module put
// in slots 2 and 9 stays, slots 5, 6 and 8 are left alone. The splash
// textures are loaded with them. The free clears what the init put in and
// keeps the others'.
TEST_F(Stg07ModuleTest, TheInitFillsTheHookSlotsWhenEmpty) {
    const auto other = reinterpret_cast<CommonObjectHook>(&Stg07ModuleOtherHook);
    CommonObjectHooks[2] = other;
    CommonObjectHooks[9] = other;
    CommonObjectHooks[6] = other;
    ASSERT_TRUE(StartStage());
    for (int slot = 0; slot < kCommonObjectHookCount; ++slot) {
        SCOPED_TRACE(slot);
        if (slot == 2 || slot == 6 || slot == 9) EXPECT_EQ(CommonObjectHooks[slot], other);
        else if (slot <= 4) EXPECT_EQ(CommonObjectHooks[slot], CommonObjectHookDefaults[slot]);
        else if (slot == 7) EXPECT_EQ(CommonObjectHooks[slot], reinterpret_cast<CommonObjectHook>(&StartWaterRipple));
        else EXPECT_EQ(CommonObjectHooks[slot], nullptr);
    }
    EXPECT_GT(SplashTexlist.count, 0u);
    EndStage();
    for (int slot = 0; slot < kCommonObjectHookCount; ++slot) {
        SCOPED_TRACE(slot);
        EXPECT_EQ(CommonObjectHooks[slot], slot == 2 || slot == 6 || slot == 9 ? other : nullptr);
    }

    // All empty: slot 9 takes the water-surface splash.
    for (CommonObjectHook& hook : CommonObjectHooks) hook = nullptr;
    ASSERT_TRUE(StartStage());
    EXPECT_EQ(CommonObjectHooks[9], reinterpret_cast<CommonObjectHook>(&StartWaterSurfaceEffect));
    EndStage();
    EXPECT_EQ(CommonObjectHooks[9], nullptr);
}

// ---- Players, switches

// Two players: each gets a smoke task and a splash task; one player only
// the first.
TEST_F(Stg07ModuleTest, TwoPlayersGetTwoSmokeAndTwoSplashTasks) {
    for (const bool two : {false, true}) {
        SCOPED_TRACE(two);
        ASSERT_TRUE(StartStage(two));
        EXPECT_NE(GroundEffectTasks[kGroundSmoke][0], nullptr);
        EXPECT_NE(SplashTasks[0], nullptr);
        EXPECT_EQ(GroundEffectTasks[kGroundSmoke][1] != nullptr, two);
        EXPECT_EQ(SplashTasks[1] != nullptr, two);
        EXPECT_NE(GroundEffectTasks[kGroundMuddy][0], nullptr);
        EndStage();
    }
}

// Switches left on by an earlier stage are all off when stage 7 starts, and
// the water stands at level 0.
TEST_F(Stg07ModuleTest, TheSwitchesStartOffAndTheWaterAtLevelZero) {
    for (uint8_t& s : SwitchChannelStates) s = kSwitchChannelOn;
    WaterLevel = 2;
    ASSERT_TRUE(StartStage());
    for (int i = 0; i < kSwitchChannelCount; ++i) EXPECT_EQ(SwitchChannelStates[i], 0) << i;
    EXPECT_EQ(WaterLevel, 0);
    EndStage();
}

// ---- The refusal, the stage without its data

// Without "objLandTable0007" the stage's row refuses the mode, said in the
// debug output, and nothing is built.
TEST_F(Stg07ModuleTest, WithoutTheLandTableTheModeIsRefused) {
    ASSERT_NO_FATAL_FAILURE(RewriteDataModule({.landTable = true}));
    ASSERT_EQ(QTX_GetDataDllSymbol("objLandTable0007"), nullptr);
    CurrentStage = 7;
    EXPECT_FALSE(LoadModeByName("stg07", 0));
    EXPECT_EQ(CurrentModeRow, nullptr);
    EXPECT_EQ(stagetest::Said("stg07: objLandTable0007 is not in the data module: the stage is refused\n"), 1);
    EXPECT_TRUE(StageStepLog().empty());
}

// Without the stage data the stage still builds and plays: no water anywhere,
// the objects stand as plain shapes, and what is missing is said once however
// many frames run, over two plays of the stage.
TEST_F(Stg07ModuleTest, WithoutTheStageDataThereIsNoWater) {
    ASSERT_NO_FATAL_FAILURE(RewriteDataModule({.stageData = true}));
    ASSERT_TRUE(StartStage());
    stagetest::StageFrames(10);
    for (const VxVector& p : {VxVector{0.0f, 0.0f, 0.0f}, VxVector{-374.0f, 100.0f, -244.0f}}) {
        EXPECT_EQ(GetWaterSurfaceHeight(&p), kNoWaterHeight);
        if (WaterHeightHook != nullptr) EXPECT_EQ(WaterHeightHook(&p), kNoWaterHeight);
    }
    EXPECT_EQ(stagetest::SaidContaining("stg07: the hint key table is not in the stage data"), 1);
    EndStage();
    ASSERT_TRUE(StartStage());
    stagetest::StageFrames(3);
    EXPECT_EQ(stagetest::SaidContaining("stg07: the hint key table is not in the stage data"), 1);
    // The objects without their models stand as plain shapes, each said once
    // through both plays.
    stagetest::ExpectPlainShapesSaidOnce(true);
    EndStage();
}

}  // namespace
