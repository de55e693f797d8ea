// Stage 9's module over the sample tree: the init and free steps in their
// order, 3,000 frames keeping the clear colour and the hook slots 0, 2 and
// 10, black after the free; the background that draws nothing and the empty
// path list; the demo's music; the visibility map read with the ten-row table
// as its bound and released by the free; the 99-row object list, the
// fourteen-row effect table and the lights; the refusal without the land
// table and a stage without its stage data.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/win_debug.h"
#include "port/qtx_datadll.h"
#include "port/vx_view.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/mode.h"
#include "src/kernel/sequence.h"
#include "src/kernel/task.h"
#include "src/land/land.h"
#include "src/land/pathctrl.h"
#include "src/object/ef_fog.h"
#include "src/object/o_itembox.h"
#include "src/object/objects.h"
#include "src/object/set.h"
#include "src/object/stage_lights.h"
#include "src/object/stage_messages.h"
#include "src/sound/sound.h"
#include "src/stagecommon/object_list.h"
#include "src/stagecommon/stage_skeleton.h"
#include "src/stg09/cage.h"
#include "src/stg09/elevator.h"
#include "src/stg09/fixtures.h"
#include "src/stg09/lamps.h"
#include "src/stg09/stg09.h"
#include "src/stg09/stg09_data.h"
#include "src/stg09/tank.h"
#include "tests/support/debug_lines.h"
#include "tests/support/first_stage_module_scene.h"
#include "tests/support/level_tasks.h"
#include "tests/support/sample_scene.h"
#include "tests/support/stage_exit.h"
#include "tests/support/stage_frame.h"
#include "tools/fixture/land_writer.h"
#include "tools/fixture/pe_writer.h"
#include "tools/fixture/sample_stage9.h"
#include "tools/fixture/sample_stage_files.h"
#include "tools/fixture/stage_files_writer.h"

namespace {

using stagetest::CountTasks;

// The clear colour while the stage runs: red 0x25, green 0x0D, blue 0.
constexpr uint32_t kStg09ModuleClear = 0x00250D00u;

void Stg09ModuleOtherHook() {}

// The tasks on a level of the task ring, whatever their names.
int Stg09ModuleTasksOn(int level) {
    int n = 0;
    const Task* first = TaskLevelHeads[level];
    if (first == nullptr) return 0;
    const Task* t = first;
    do {
        ++n;
        t = t->next;
    } while (t != nullptr && t != first);
    return n;
}

class Stg09ModuleTest : public stagetest::FirstStageModuleScene {
protected:
    void TearDown() override {
        LandFreeVisibilityMap();
        FirstStageModuleScene::TearDown();
    }

    bool StartStage(bool twoPlayer = false) { return StartStageAsSession(9, &Stg09Mode, twoPlayer); }
    // The tree's data module written again from stage 9's writer alone.
    void RewriteDataModule(const fixture::Stage9Leave& leave) {
        RewriteDataModuleWith(fixture::WriteSampleStage9, leave);
    }
};

// ---- The steps

// The init runs the frame's steps 1 to 18 in order, each said under its name;
// the free its steps 1 to 10. The stage's messages, its hint-box texts and
// the visibility map are there while it runs and gone after; the fog is read
// and held off; the music faded in and asked for once.
TEST_F(Stg09ModuleTest, InitAndFreeRunTheirStepsInOrder) {
    WriteMessageSystemTables();
    ASSERT_TRUE(StartStage());
    stagetest::ExpectStepsSaidInOrder("stg09", true);
    EXPECT_EQ(SoundCallCount("FadeInBgm"), 1);
    EXPECT_EQ(SoundCallCount("SetBgm"), 1);
    EXPECT_EQ(CurrentBgmName(), fixture::kStage9Music);
    EXPECT_NE(StageMessageTable, nullptr);
    EXPECT_NE(HintBoxMessageTable, nullptr);
    EXPECT_TRUE(LandVisibilityMapLoaded());
    EXPECT_EQ(LandHeightLights, 1);
    EXPECT_EQ(vxFogSettings.enable, 0);
    EXPECT_EQ(ClearColour, kStg09ModuleClear);

    StageStepLog().clear();
    stagetest::DebugLines.clear();
    EndStage();
    stagetest::ExpectStepsSaidInOrder("stg09", false);
    EXPECT_EQ(StageMessageTable, nullptr);
    EXPECT_EQ(HintBoxMessageTable, nullptr);
    EXPECT_FALSE(LandVisibilityMapLoaded());
    EXPECT_EQ(ClearColour, 0u);
}

// 3,000 frames: the clear colour (0x25, 0x0D, 0) every frame; only the hook
// slots 0 and 2 (the common routines) and 10 (the glow sphere) filled, and
// the free empties them and leaves the clear colour black.
TEST_F(Stg09ModuleTest, ThreeThousandFramesKeepTheClearColourAndTheHooks) {
    ClearColour = 0xFF000000u;
    ASSERT_TRUE(StartStage());
    EXPECT_EQ(ClearColour, kStg09ModuleClear);
    int wrongColour = 0;
    {
        stagetest::UndrawnFrames undrawn;
        for (int f = 0; f < 3000; ++f) {
            ClearColour = 0x00FFFFFFu;  // what the stage's exec must put back each frame
            stagetest::StageFrame();
            if (ClearColour != kStg09ModuleClear) ++wrongColour;
        }
    }
    EXPECT_EQ(wrongColour, 0);
    for (int slot = 0; slot < kCommonObjectHookCount; ++slot) {
        SCOPED_TRACE(slot);
        if (slot == 0 || slot == 2) EXPECT_EQ(CommonObjectHooks[slot], CommonObjectHookDefaults[slot]);
        else if (slot == 10) EXPECT_EQ(CommonObjectHooks[slot], reinterpret_cast<CommonObjectHook>(&DrawGlowSphere));
        else EXPECT_EQ(CommonObjectHooks[slot], nullptr);
    }
    EndStage();
    for (int slot = 0; slot < kCommonObjectHookCount; ++slot) EXPECT_EQ(CommonObjectHooks[slot], nullptr) << slot;
    EXPECT_EQ(ClearColour, 0u);
}

// Routines another module put in slots 2 and 10 stay, through the init and
// the free.
TEST_F(Stg09ModuleTest, TheInitFillsOnlyItsEmptyHookSlots) {
    const auto other = reinterpret_cast<CommonObjectHook>(&Stg09ModuleOtherHook);
    CommonObjectHooks[2] = other;
    CommonObjectHooks[10] = other;
    ASSERT_TRUE(StartStage());
    EXPECT_EQ(CommonObjectHooks[0], CommonObjectHookDefaults[0]);
    EXPECT_EQ(CommonObjectHooks[2], other);
    EXPECT_EQ(CommonObjectHooks[10], other);
    EndStage();
    for (int slot = 0; slot < kCommonObjectHookCount; ++slot)
        EXPECT_EQ(CommonObjectHooks[slot], slot == 2 || slot == 10 ? other : nullptr) << slot;
}

// No sky: the background task "BgExec" (level 1) runs and draws nothing. No
// paths: the path manager runs over an empty list and makes no path task.
TEST_F(Stg09ModuleTest, TheBackgroundDrawsNothingAndThereAreNoPaths) {
    ASSERT_TRUE(StartStage());
    ASSERT_EQ(CountTasks(1, "BgExec"), 1);
    const Task* bg = stagetest::FindTask(1, "BgExec");
    EXPECT_EQ(bg->exec, &EmptyFunction);
    EXPECT_EQ(bg->display, &EmptyFunction);
    EXPECT_NE(bg->objectWork, nullptr);
    ASSERT_NE(ManagePathTask, nullptr);
    EXPECT_EQ(CountTasks(0, "ManagePath"), 1);
    EXPECT_EQ(CountTasks(0, "exec"), 0);
    EndStage();
}

// The music: the stage's own stream in play (one player or two: there is no
// music starter), the demo stream while a demo plays or records.
TEST_F(Stg09ModuleTest, TheDemoPlaysTheSecondStream) {
    struct Case {
        uint8_t demo;
        const char* track;
    } const cases[] = {{0, fixture::kStage9Music},
                       {1, fixture::kStage9DemoMusic},
                       {2, fixture::kStage9DemoMusic},
                       {3, fixture::kStage9DemoMusic}};
    for (const Case& c : cases) {
        DemoMode = c.demo;
        ASSERT_NE(Stg09MusicTrack(), nullptr) << int(c.demo);
        EXPECT_STREQ(Stg09MusicTrack(), c.track) << int(c.demo);
    }
    DemoMode = 0;
    ASSERT_TRUE(StartStageDemo("stg09", 9, 7));
    EXPECT_EQ(CurrentBgmName(), fixture::kStage9DemoMusic);
    EndStage();
    DemoMode = 0;
    ASSERT_TRUE(StartStage(true));
    EXPECT_EQ(SoundCallCount("SetBgm"), 1);
    EXPECT_EQ(CurrentBgmName(), fixture::kStage9Music);
    EXPECT_EQ(CountTasks(0, "BgmStart"), 0);
    EndStage();
}

// ---- The visibility map

// Each palette colour of the stage's picture is looked up in the ten-row
// table: a picture of one colour makes that colour's bits visible; a colour
// the table lacks (the wide picture has twelve, its cells of the twelfth)
// keeps the mask the land asked with. Cells lie from the corner (-4900.1577,
// 755.0) along +x and -z, 10.03937 by 9.953704 units.
TEST_F(Stg09ModuleTest, TheVisibilityMapIsReadWithTheTablesTenRows) {
    const uint32_t colours[10] = {0x000000u, 0x00FF00u, 0xFFFF00u, 0xFFFFFFu, 0xFF0000u,
                                  0x0000FFu, 0x00FFFFu, 0x006700u, 0x800000u, 0xFF00FFu};
    const uint32_t masks[10] = {0xFFFFFFFFu, 0x22, 0x6E, 0x44, 0x8C, 0x08, 0x18, 0x10, 0x30, 0xC0};
    const StageFrame& frame = Stg09Frame();
    int32_t rows = 0;
    const LandVisibilityColour* table = frame.visibilityColours(false, &rows);
    ASSERT_EQ(rows, 10);
    ASSERT_NE(table, nullptr);
    EXPECT_FLOAT_EQ(frame.visibilityOrigin.x, -4900.1577f);
    EXPECT_FLOAT_EQ(frame.visibilityOrigin.z, 755.0f);
    EXPECT_FLOAT_EQ(frame.visibilityCell.x, 10.03937f);
    EXPECT_FLOAT_EQ(frame.visibilityCell.z, 9.953704f);
    // A point in the third column and fourth row of cells.
    const float x = -4900.1577f + 2.5f * 10.03937f, z = 755.0f - 3.5f * 9.953704f;
    const std::vector<uint32_t> palette(std::begin(colours), std::end(colours));
    for (int k = 0; k < 10; ++k) {
        SCOPED_TRACE(k);
        tree_->Write("resource/gd_PC/STG09ONE.BMP", fixture::FilledVisibilityPicture(8, 8, palette, uint8_t(k)));
        ASSERT_EQ(LandLoadVisibilityMap("STG09ONE.BMP", table, rows, &frame.visibilityCell, &frame.visibilityOrigin),
                  1);
        EXPECT_EQ(LandVisibilityAt(0x5A5A5A5Au, x, z), masks[k]);
    }
    ASSERT_EQ(
        LandLoadVisibilityMap(fixture::kStage9WidePicture, table, rows, &frame.visibilityCell, &frame.visibilityOrigin),
        1);
    EXPECT_EQ(LandVisibilityAt(0x5A5A5A5Au, x, z), 0x5A5A5A5Au);
    LandFreeVisibilityMap();
    // The stage's own picture names the tree's file.
    ASSERT_NE(Stg09PictureName(), nullptr);
    EXPECT_STREQ(Stg09PictureName(), fixture::kStage9Picture);
}

// ---- The object list, the effect table, the lights

// 99 rows at level 2 with the stage's names (trailing blanks kept), work
// flags, row flags and ranges; the stage's own objects take this folder's
// loaders, the others the common loaders by their names without the blanks.
TEST(Stg09ModuleListTest, TheRowsCarryTheStagesNamesFlagsAndRanges) {
    const char* const names[99] = {
        "RING   ",
        "RING_LINEAR",
        "RING_CIRCLE",
        "SPRA   ",
        "SPRB   ",
        "3SPRING",
        "BIGJUMP   ",
        "KASOKU ",
        "SAVEPOINT",
        "SWITCH   ",
        "ITEMBOX   ",
        "ITEMBOXAIR   ",
        "ITEMBOXBALLOON",
        "LEVUPDAI",
        "GOALRING",
        "GEMSTONE",
        "UDREEL",
        "ORI",
        "DYNAMITE",
        "CONTWOOD",
        "CONTIRON",
        "ROCKET   ",
        "ROCKETMISSSILE",
        "SCHBOX",
        "HINTBOX",
        "MSGER",
        "SSS",
        "SOLIDBOX",
        "DMYOBJ",
        "SOAP SW",
        "SKULL",
        "PSKULL",
        "POMUPIPE",
        "MINIMAL",
        "WSMMLS",
        "CONTPOMU",
        "STOPLSD",
        "BRKDAI",
        "VAZEDID",
        "KDWARPHOLE",
        "KDDOOR",
        "KDITEMBOX",
        "KDDRNGL",
        "KDDRNGC",
        "KDSPRING",
        "KDSPRINGB",
        "SPHERE",
        "CCYL",
        "CCUBE",
        "CWALL",
        "CCIRCLE",
        "MODMOD ",
        "EFFOBJ0",
        "EFLENSF0",
        "BUNCHIN",
        "IRONBALL2",
        "E DOSK",
        "E OLB",
        "E UZ",
        "E VIRLA",
        "ELV",
        "FENCEL",
        "FENCES",
        "BRIDGE",
        "SIREN",
        "FLUO",
        "CAM",
        "MLIFT",
        "TANK",
        "MECHA",
        "SIGNA",
        "PANEL",
        "SEARCHLIGHT",
        "BOMBE",
        "CAGED",
        "CAGE",
        "CAGEB",
        "CAGEC",
        "WALL",
        "MSGER_F",
        "E PELA",
        "E PELA_F",
        "E DOSK_F",
        "E OLB_F",
        "E UZ_F",
        "E VIRLA_F",
        "E PELA_N",
        "E DOSK_N",
        "E OLB_N",
        "E UZ_N",
        "E VIRLA_N",
        "STOPLOCKON",
        "ROLL",
        "LIGHT SW",
        "MOX THE CAT",
        "E PATH",
        "LINKLINK",
        "E GOLD",
        "SE",
    };
    // The rows of non-zero flags, by name.
    struct Rule {
        std::vector<std::string> rows;
        uint16_t flags;
        float range;
    } const rules[] = {
        {{"RING   "}, 0x0010, 0},
        {{"RING_LINEAR", "RING_CIRCLE", "KDDRNGL", "KDDRNGC"}, 0x0020, 0},
        {{"ITEMBOX   ", "ITEMBOXAIR   ", "ITEMBOXBALLOON", "KDITEMBOX"}, 0x0030, 0},
        {{"GEMSTONE", "KDWARPHOLE", "E OLB", "E UZ", "E VIRLA", "E PELA", "E GOLD"}, 0x0004, 0},
        {{"ORI", "BRKDAI", "ELV"}, 0x0001, 810000},
        {{"EFLENSF0"}, 0x0002, 0},
        {{"E DOSK"}, 0x0005, 90000},
        {{"BRIDGE"}, 0x0001, 360000},
        {{"E PELA_F", "E DOSK_F", "E OLB_F", "E UZ_F", "E VIRLA_F"}, 0x0005, 360000},
        {{"E PELA_N", "E DOSK_N", "E OLB_N", "E UZ_N", "E VIRLA_N"}, 0x0005, 40000},
        {{"STOPLOCKON"}, 0x0001, 640000},
        {{"MOX THE CAT"}, 0x0004, 640000},
        {{"E PATH"}, 0x0005, 1000000},
    };
    const std::vector<std::string> workThree = {"MSGER", "SSS", "PSKULL", "MSGER_F"};
    const std::vector<std::string> workSix = {"BIGJUMP   ", "ROCKET   ", "ROCKETMISSSILE", "BRKDAI",
                                              "VAZEDID",    "KDDOOR",    "BUNCHIN",        "ELV",
                                              "BRIDGE",     "MLIFT",     "PANEL"};
    const ObjectList* list = Stg09ObjectList();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count, 99u);
    for (int i = 0; i < 99; ++i) {
        const ObjectListRow& row = list->rows[i];
        SCOPED_TRACE(std::to_string(i) + " " + names[i]);
        ASSERT_NE(row.name, nullptr);
        EXPECT_STREQ(row.name, names[i]);
        EXPECT_EQ(row.level, 2);
        EXPECT_NE(row.load, nullptr);
        uint16_t flags = 0;
        float range = 0;
        for (const Rule& r : rules)
            for (const std::string& n : r.rows)
                if (n == names[i]) flags = r.flags, range = r.range;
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
        const char* name;
        TaskCallback load;
    } const own[] = {
        {"CAGEB", CageBLoad},       {"CAGEC", CageCLoad},
        {"CAGE", CageLoad},         {"CAGED", CageDLoad},
        {"WALL", WallLoad},         {"ELV", ElevatorLoad},
        {"MLIFT", LiftLoad},        {"BRIDGE", BridgeLoad},
        {"TANK", Stg09TankLoad},    {"CAM", SecurityCameraLoad},
        {"BOMBE", Stg09CrateLoad},  {"FLUO", FluoLoad},
        {"SIGNA", SignaLoad},       {"SEARCHLIGHT", SearchlightLoad},
        {"SIREN", SirenLoad},       {"MECHA", MechaLoad},
        {"FENCES", FenceShortLoad}, {"FENCEL", FenceLongLoad},
        {"PANEL", PanelLoad},       {"ROLL", RollLoad},
        {"SE", SoundSpotLoad},
    };
    for (const Own& o : own) {
        int at = -1;
        for (int i = 0; i < 99; ++i)
            if (std::string(names[i]) == o.name) at = i;
        ASSERT_GE(at, 0) << o.name;
        EXPECT_EQ(list->rows[at].load, o.load) << o.name;
    }
    // Common objects by their names without the trailing blanks; rows not
    // built yet keep to their range.
    const std::pair<int, const char*> common[] = {{0, "RING"},    {9, "SWITCH"},  {14, "GOALRING"},
                                                  {56, "E DOSK"}, {95, "E PATH"}, {51, "MODMOD"}};
    for (const auto& [row, name] : common) EXPECT_EQ(list->rows[row].load, FindObjectLoadFunction(name)) << row;
}

// The effect table: ids 0x00-0x09 cues 0-9 of slot 5, 0x0A and 0x0B cues 51
// and 52 of slot 5, 0x0C and 0x0D cues 0 and 1 of slot 6, at the default
// range.
TEST(Stg09ModuleListTest, TheEffectTableHoldsFourteenRows) {
    const SeTable* table = Stg09SeTable();
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->count, 14u);
    for (int i = 0; i < 14; ++i) {
        SCOPED_TRACE(i);
        const int slot = i < 12 ? 5 : 6;
        const int cue = i < 10 ? i : (i < 12 ? 51 + (i - 10) : i - 12);
        EXPECT_EQ(table->rows[i].slot, slot);
        EXPECT_EQ(table->rows[i].cue, cue);
        EXPECT_EQ(table->rows[i].range, 0);
    }
}

// The two default lights: the main light towards (0.3, 0.1, 1.0), ambient
// 1.0, diffuse 0.45, white; the second ambient 0.5, diffuse 0.43.
TEST(Stg09ModuleListTest, TheDefaultLights) {
    const StageLight& a = kStg09DefaultLights[0];
    const StageLight& b = kStg09DefaultLights[1];
    EXPECT_FLOAT_EQ(a.dir[0], 0.3f);
    EXPECT_FLOAT_EQ(a.dir[1], 0.1f);
    EXPECT_FLOAT_EQ(a.dir[2], 1.0f);
    EXPECT_FLOAT_EQ(a.ambient, 1.0f);
    EXPECT_FLOAT_EQ(a.diffuse, 0.45f);
    EXPECT_FLOAT_EQ(b.ambient, 0.5f);
    EXPECT_FLOAT_EQ(b.diffuse, 0.43f);
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(a.rgb[i], 1.0f);
        EXPECT_FLOAT_EQ(b.rgb[i], 1.0f);
    }
}

// Every item of the stage data has a name of its own under "korvaleStg09";
// past the last item there is none.
TEST(Stg09ModuleListTest, EveryStageDataItemHasItsOwnName) {
    std::map<std::string, int> seen;
    for (int i = 0; i < kStg09DataCount; ++i) {
        const char* name = Stg09DataName(Stg09Data(i));
        ASSERT_NE(name, nullptr) << i;
        EXPECT_EQ(std::string(name).rfind("korvaleStg09", 0), 0u) << name;
        EXPECT_GT(std::string(name).size(), std::string("korvaleStg09").size()) << i;
        EXPECT_EQ(seen.count(name), 0u) << name << " is also item " << seen[name];
        seen[name] = i;
    }
    EXPECT_EQ(Stg09DataName(Stg09Data::Count), nullptr);
    EXPECT_STREQ(Stg09DataName(Stg09Data::ModelArrays), "korvaleStg09ModelArrays");
}

// ---- Refusal and missing data

// Without "objLandTable0009" the mode is refused, said, before any step; the
// session goes back as for a missing mode file.
TEST_F(Stg09ModuleTest, WithoutTheLandTableTheModeIsRefused) {
    ASSERT_NO_FATAL_FAILURE(RewriteDataModule({.landTable = true}));
    ASSERT_EQ(QTX_GetDataDllSymbol("objLandTable0009"), nullptr);
    const int tasksBefore = Stg09ModuleTasksOn(2);
    CurrentStage = 9;
    EXPECT_FALSE(LoadModeByName("stg09", 0));
    EXPECT_EQ(CurrentModeRow, nullptr);
    EXPECT_EQ(stagetest::Said("stg09: objLandTable0009 is not in the data module: the stage is refused\n"), 1);
    EXPECT_TRUE(StageStepLog().empty());
    EXPECT_EQ(Stg09ModuleTasksOn(2), tasksBefore);
    // The frame refuses it too when asked directly.
    EXPECT_FALSE(RunStageInit(Stg09Frame()));
    EXPECT_TRUE(StageStepLog().empty());
}

// Without its light and fog files the stage still builds and plays.
TEST_F(Stg09ModuleTest, WithoutTheLightAndFogFilesTheStageStillPlays) {
    tree_->Remove("resource/gd_PC/stg09_light.bin");
    tree_->Remove("resource/gd_PC/stg09_fog.bin");
    ASSERT_TRUE(StartStage());
    EXPECT_EQ(StageStepLog().size(), 18u);
    {
        stagetest::UndrawnFrames undrawn;
        stagetest::StageFrames(30);
    }
    EXPECT_EQ(ClearColour, kStg09ModuleClear);
    EndStage();
    EXPECT_EQ(ClearColour, 0u);
}

// Without the stage data the stage still builds and plays: the objects stand
// as plain shapes, the missing picture leaves no map, and what is missing is
// said once however many frames run, over two plays.
TEST_F(Stg09ModuleTest, WithoutTheStageDataTheStageStillPlays) {
    ASSERT_NO_FATAL_FAILURE(RewriteDataModule({.stageData = true}));
    for (int play = 0; play < 2; ++play) {
        ASSERT_TRUE(StartStage());
        EXPECT_FALSE(LandVisibilityMapLoaded());
        stagetest::StageFrames(10);
        EXPECT_EQ(StageStepLog().size(), 18u);
        EXPECT_EQ(ClearColour, kStg09ModuleClear);
        EndStage();
        StageStepLog().clear();
    }
    stagetest::ExpectPlainShapesSaidOnce(false);
}

}  // namespace
