// Stage 3's interim module over the sample tree: the init and free steps in
// their order; the music in one-player play only; only the common object
// hook of slot 0; the land's three texture lists bound to their pairs and let
// go by the free; the eleven stage motions; 600 frames of play; the 89-row
// object list with this folder's loaders and the placeholder; the refusal
// without the land table and a stage without its stage data.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "port/qtx_datadll.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/mode.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/task.h"
#include "src/land/land.h"
#include "src/object/ef_fog.h"
#include "src/object/objects.h"
#include "src/object/set.h"
#include "src/object/stage_messages.h"
#include "src/player/player.h"
#include "src/sound/sound.h"
#include "src/stagecommon/object_list.h"
#include "src/stagecommon/stage_skeleton.h"
#include "src/stg03/bungee_vine.h"
#include "src/stg03/cliff.h"
#include "src/stg03/jungle_platforms.h"
#include "src/stg03/jungle_trees.h"
#include "src/stg03/looping_vine.h"
#include "src/stg03/rolling_vine.h"
#include "src/stg03/stg03.h"
#include "src/stg03/stg03_data.h"
#include "src/stg03/twining_vine.h"
#include "tests/support/debug_lines.h"
#include "tests/support/first_stage_module_scene.h"
#include "tests/support/level_tasks.h"
#include "tests/support/sample_scene.h"
#include "tests/support/stage_exit.h"
#include "tests/support/stage_frame.h"
#include "tools/fixture/sample_stage3.h"

namespace {

using stagetest::CountTasks;

void Stg03ModuleOtherHook() {}

// The tasks on a level of the task ring, whatever their names.
int Stg03ModuleTasksOn(int level) {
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

class Stg03ModuleTest : public stagetest::FirstStageModuleScene {
protected:
    bool StartStage(bool twoPlayer = false) { return StartStageAsSession(3, &Stg03Mode, twoPlayer); }
    // The tree's data module written again from stage 3's writer alone.
    void RewriteDataModule(const fixture::Stage3Leave& leave) {
        RewriteDataModuleWith(fixture::WriteSampleStage3, leave);
    }
};

// ---- The steps

// The init runs the frame's steps 1 to 18 in order, each said under its name;
// the free its steps 2 to 10 (the interim stage has no two-player music
// starter and no hint-box texts). The stage's messages are there while it
// runs and gone after; the fog is read and held off; the stage's music set
// and played once.
TEST_F(Stg03ModuleTest, InitAndFreeRunTheirStepsInOrder) {
    WriteMessageSystemTables();
    ASSERT_TRUE(StartStage());
    stagetest::ExpectStepsSaidInOrder("stg03", true);
    EXPECT_EQ(SoundCallCount("SetBgm"), 1);
    EXPECT_EQ(CurrentBgmName(), fixture::kStage3Music);
    EXPECT_NE(StageMessageTable, nullptr);
    EXPECT_EQ(vxFogSettings.enable, 0);
    EXPECT_EQ(CountTasks(0, "BgmStart"), 0);
    ASSERT_EQ(CountTasks(1, "BgExec"), 1);

    StageStepLog().clear();
    stagetest::DebugLines.clear();
    EndStage();
    stagetest::ExpectStepsSaidInOrder("stg03", false, 2);
    EXPECT_EQ(StageMessageTable, nullptr);
}

// Two-player play asks for no music (the starter comes with the complete
// module) and makes no music task.
TEST_F(Stg03ModuleTest, TwoPlayerPlayStartsNoMusic) {
    ASSERT_TRUE(StartStage(true));
    EXPECT_EQ(SoundCallCount("SetBgm"), 0);
    EXPECT_EQ(CountTasks(0, "BgmStart"), 0);
    EXPECT_EQ(Stg03MusicTrack(), nullptr);
    EndStage();
    ASSERT_NE(Stg03MusicTrack(), nullptr);
    EXPECT_STREQ(Stg03MusicTrack(), fixture::kStage3Music);
}

// Only the ring scatter of slot 0 is filled, and only when empty; the free
// empties only what it filled.
TEST_F(Stg03ModuleTest, OnlyHookSlotZeroIsFilled) {
    ASSERT_TRUE(StartStage());
    for (int slot = 0; slot < kCommonObjectHookCount; ++slot)
        EXPECT_EQ(CommonObjectHooks[slot], slot == 0 ? CommonObjectHookDefaults[0] : nullptr) << slot;
    EndStage();
    for (int slot = 0; slot < kCommonObjectHookCount; ++slot) EXPECT_EQ(CommonObjectHooks[slot], nullptr) << slot;

    const auto other = reinterpret_cast<CommonObjectHook>(&Stg03ModuleOtherHook);
    CommonObjectHooks[0] = other;
    ASSERT_TRUE(StartStage());
    EXPECT_EQ(CommonObjectHooks[0], other);
    EndStage();
    EXPECT_EQ(CommonObjectHooks[0], other);
    CommonObjectHooks[0] = nullptr;
}

// The object table's pairs in order; "landtx03" takes
// "texlist_landtx03_main", "landtx03_suimen" "texlist_landtx03_suimen" and
// the nameless pair "texlist_landtx03" while the stage runs; the free lets
// go of all three. The background table is "bgtex03".
TEST_F(Stg03ModuleTest, TheLandsThreeListsAreBoundToTheirPairs) {
    ASSERT_TRUE(StartStage());
    const StageFrame& frame = Stg03Frame();
    ASSERT_NE(frame.objectTextures, nullptr);
    const char* const names[8] = {"objtex_stg03",    "efftex_common",  "objtex_common", "landtx03",
                                  "landtx03_suimen", "levupdai_thtex", "testtex03",     nullptr};
    for (int i = 0; i < 8; ++i) {
        if (names[i] == nullptr) EXPECT_EQ(frame.objectTextures[i].name, nullptr) << i;
        else EXPECT_STREQ(frame.objectTextures[i].name, names[i]) << i;
    }
    EXPECT_EQ(frame.objectTextures[3].list, QTX_GetDataDllSymbol("texlist_landtx03_main"));
    EXPECT_EQ(frame.objectTextures[4].list, QTX_GetDataDllSymbol("texlist_landtx03_suimen"));
    EXPECT_EQ(frame.objectTextures[7].list, QTX_GetDataDllSymbol("texlist_landtx03"));
    ASSERT_NE(frame.objectTextures[7].list, nullptr);
    ASSERT_NE(frame.backgroundTextures, nullptr);
    EXPECT_STREQ(frame.backgroundTextures[0].name, "bgtex03");
    EndStage();
    EXPECT_EQ(frame.objectTextures[3].list, nullptr);
    EXPECT_EQ(frame.objectTextures[4].list, nullptr);
    EXPECT_EQ(frame.objectTextures[7].list, nullptr);
}

// The eleven stage motions of 62 nodes (the vines' hold motions, the flight
// motions and 86) land in their character motion slots.
TEST_F(Stg03ModuleTest, TheElevenStageMotionsAreInstalled) {
    ASSERT_TRUE(StartStage());
    ASSERT_NE(StageFrameNow.motions, nullptr);
    const int16_t ids[11] = {185, 186, 187, 188, 189, 194, 195, 196, 197, 198, 86};
    int n = 0;
    for (const StageMotionList* m = StageFrameNow.motions; m->id != kStageMotionListEnd; ++m, ++n) {
        ASSERT_LT(n, 11);
        EXPECT_EQ(m->id, ids[n]);
        EXPECT_EQ(m->nodeCount, 62);
        EXPECT_NE(m->motion.get(), nullptr);
    }
    EXPECT_EQ(n, 11);
    EndStage();
}

// 600 frames of play with the sample placements: nothing is said missing
// twice, and the free leaves no task of the stage's behind.
TEST_F(Stg03ModuleTest, SixHundredFramesPlayAndTheFreeLeavesNoTask) {
    const int before = Stg03ModuleTasksOn(2);
    ASSERT_TRUE(StartStage());
    {
        stagetest::UndrawnFrames undrawn;
        stagetest::StageFrames(600);
    }
    EXPECT_GT(Stg03ModuleTasksOn(2), before) << "the placements made objects";
    EndStage();
    EXPECT_EQ(Stg03ModuleTasksOn(2), 0);
    std::map<std::string, int> said;
    for (const std::string& line : stagetest::DebugLines)
        if (line.find("stage 3: ") == 0) ++said[line];
    for (const auto& [line, times] : said) EXPECT_EQ(times, 1) << line;
}

// ---- The object list

// 89 rows at level 2 with the stage's names (trailing blanks kept), work
// flags, row flags and ranges.
TEST(Stg03ModuleListTest, TheRowsCarryTheStagesNamesFlagsAndRanges) {
    const char* const names[89] = {
        "RING   ",     "SPRA   ",   "SPRB   ",        "KASOKU ",    "SAVEPOINT",  "SWITCH   ",   "ITEMBOX   ",
        "ITEMBOXAIR",  "IRONBALL2", "ROLTUTA   ",     "BIGJUMP   ", "ROCKET   ",  "E DOSK",      "ROLTUTAT ",
        "MODMOD",      "SHOUKOU ",  "GAKE ",          "KARAMI ",    "TOBOKU ",    "BANGIETUTA ", "JP ",
        "JP_FAR",      "JO ",       "JO_FAR",         "TESTWOOD",   "LIGHT SW",   "TOBOKU_FAR",  "SHOUKOUK ",
        "E OLB",       "E UZ",      "ITEMBOXBALLOON", "GOALRING",   "GEMSTONE",   "BUNCHIN",     "RING_LINEAR",
        "RING_CIRCLE", "3SPRING",   "DYNAMITE",       "UDREEL",     "POMUPIPE",   "ORI",         "CONTWOOD",
        "CONTIRON",    "LEVUPDAI",  "ROCKETMISSSILE", "SKULL",      "MINIMAL",    "WSMMLS",      "PSKULL",
        "SCHBOX",      "HINTBOX",   "BRKDAI",         "VAZEDID",    "KDWARPHOLE", "KDDOOR",      "KDITEMBOX",
        "SOLIDBOX",    "DMYOBJ",    "CONTPOMU",       "SOAP SW",    "STOPLSD",    "KDDRNGL",     "KDDRNGC",
        "KDSPRING",    "KDSPRINGB", "EFFOBJ0",        "SPHERE",     "CCYL",       "CCUBE",       "CWALL",
        "CCIRCLE",     "MSGER",     "MOX THE CAT",    "LINKLINK",   "E PATH",     "E GOLD",      "SAKU",
        "DFLY",        "PIC",       "KAZANI",         "BOXSHOUKOU", "YAJI",       "YAJI2",       "WIND",
        "WIND2",       "SWDRNGL",   "SWDRNGC",        "G LIGHT SW", "TEST",
    };
    // The rows of non-zero flags, by row.
    struct Rule {
        std::vector<int> rows;
        uint16_t flags;
        float range;
    } const rules[] = {
        {{1, 2, 3, 4, 5, 10, 31, 36, 41, 42, 43}, 0x0001, 360000},
        {{0}, 0x0010, 0},
        {{6, 7}, 0x0031, 360000},
        {{8}, 0x0001, 4000000},
        {{9, 13, 17, 19}, 0x0002, 0},
        {{12, 28, 29, 75}, 0x0004, 0},
        {{15, 26, 27}, 0x0001, 640000},
        {{16}, 0x0001, 25000000},
        {{21, 23}, 0x0001, 1960000},
        {{24, 80}, 0x0001, 4000000},
        {{30, 55}, 0x0030, 0},
        {{34, 35, 61, 62}, 0x0020, 0},
        {{51}, 0x0001, 1000000},
        {{53}, 0x0004, 0},
        {{72}, 0x0004, 1000000},
        {{74}, 0x0005, 1000000},
        {{77}, 0x0001, 640000},
        {{78}, 0x0001, 160000},
        {{79}, 0x0001, 2250000},
        {{83, 84, 87, 88}, 0x0001, 1000000},
    };
    const std::vector<std::string> workThree = {"PSKULL", "MSGER", "PIC"};
    const std::vector<std::string> workSix = {
        "BIGJUMP   ", "ROCKET   ", "SHOUKOU ", "GAKE ",          "KARAMI ", "TOBOKU ", "JO ",    "JO_FAR",
        "TOBOKU_FAR", "SHOUKOUK ", "BUNCHIN",  "ROCKETMISSSILE", "BRKDAI",  "VAZEDID", "KDDOOR", "BOXSHOUKOU"};
    const ObjectList* list = Stg03ObjectList();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count, 89u);
    for (int i = 0; i < 89; ++i) {
        const ObjectListRow& row = list->rows[i];
        SCOPED_TRACE(std::to_string(i) + " " + names[i]);
        ASSERT_NE(row.name, nullptr);
        EXPECT_STREQ(row.name, names[i]);
        EXPECT_EQ(row.level, 2);
        EXPECT_NE(row.load, nullptr);
        uint16_t flags = 0;
        float range = 0;
        for (const Rule& r : rules)
            for (int n : r.rows)
                if (n == i) flags = r.flags, range = r.range;
        EXPECT_EQ(row.flags, flags);
        EXPECT_EQ(row.rangeSquared, range);
        uint8_t work = 2;
        if (std::string(names[i]) == "SAVEPOINT") work = 10;
        for (const std::string& n : workThree)
            if (n == names[i]) work = 3;
        for (const std::string& n : workSix)
            if (n == names[i]) work = 6;
        EXPECT_EQ(row.workFlags, work);
    }
}

// The rows of this folder's objects load them; the common objects load by
// their names without the trailing blanks; rows not built yet keep to their
// range (the placeholder).
TEST(Stg03ModuleListTest, TheStagesOwnRowsLoadThisFoldersObjects) {
    const ObjectList* list = Stg03ObjectList();
    ASSERT_NE(list, nullptr);
    struct Own {
        int row;
        TaskCallback load;
    } const own[] = {
        {9, RolTutaLoad},   {13, RolTutaTLoad},      {15, ShoukouLoad},    {16, CliffLoad},         {17, KaramiLoad},
        {18, TobokuLoad},   {19, BungeeVineLoad},    {22, JungleTreeLoad}, {23, JungleTreeFarLoad}, {26, TobokuFarLoad},
        {27, ShoukouKLoad}, {78, PickableFruitLoad}, {80, BoxShoukouLoad},
    };
    for (const Own& o : own) EXPECT_EQ(list->rows[o.row].load, o.load) << o.row;
    const std::pair<int, const char*> common[] = {{0, "RING"}, {5, "SWITCH"}, {31, "GOALRING"}, {12, "E DOSK"}};
    for (const auto& [row, name] : common) {
        EXPECT_EQ(list->rows[row].load, FindObjectLoadFunction(name)) << row;
        EXPECT_NE(list->rows[row].load, &PlaceholderObjectExec) << row;
    }
    for (int row : {20, 21, 76, 88}) EXPECT_EQ(list->rows[row].load, &PlaceholderObjectExec) << row;
}

// Every item of the stage data has a name of its own under "korvaleStg03";
// past the last item there is none.
TEST(Stg03ModuleListTest, EveryStageDataItemHasItsOwnName) {
    std::map<std::string, int> seen;
    for (int i = 0; i < kStg03DataCount; ++i) {
        const char* name = Stg03DataName(Stg03Data(i));
        ASSERT_NE(name, nullptr) << i;
        EXPECT_EQ(std::string(name).rfind("korvaleStg03", 0), 0u) << name;
        EXPECT_GT(std::string(name).size(), std::string("korvaleStg03").size()) << i;
        EXPECT_EQ(seen.count(name), 0u) << name << " is also item " << seen[name];
        seen[name] = i;
    }
    EXPECT_EQ(Stg03DataName(Stg03Data::Count), nullptr);
    EXPECT_STREQ(Stg03DataName(Stg03Data::ModelArrays), "korvaleStg03ModelArrays");
}

// ---- Refusal and missing data

// Without "objLandTable0003" the mode is refused, said, before any step.
TEST_F(Stg03ModuleTest, WithoutTheLandTableTheModeIsRefused) {
    ASSERT_NO_FATAL_FAILURE(RewriteDataModule({.landTable = true}));
    ASSERT_EQ(QTX_GetDataDllSymbol("objLandTable0003"), nullptr);
    const int tasksBefore = Stg03ModuleTasksOn(2);
    CurrentStage = 3;
    EXPECT_FALSE(LoadModeByName("stg03", 0));
    EXPECT_EQ(CurrentModeRow, nullptr);
    EXPECT_EQ(stagetest::Said("stg03: objLandTable0003 is not in the data module: the stage is refused\n"), 1);
    EXPECT_TRUE(StageStepLog().empty());
    EXPECT_EQ(Stg03ModuleTasksOn(2), tasksBefore);
    EXPECT_FALSE(RunStageInit(Stg03Frame()));
    EXPECT_TRUE(StageStepLog().empty());
}

// Without the stage data, the light and the fog files the stage still builds
// and plays, over two plays.
TEST_F(Stg03ModuleTest, WithoutTheStageDataTheStageStillPlays) {
    ASSERT_NO_FATAL_FAILURE(RewriteDataModule({.stageData = true}));
    tree_->Remove("resource/gd_PC/stg03_light.bin");
    tree_->Remove("resource/gd_PC/stg03_fog.bin");
    for (int play = 0; play < 2; ++play) {
        ASSERT_TRUE(StartStage());
        EXPECT_EQ(StageFrameNow.motions, nullptr);
        {
            stagetest::UndrawnFrames undrawn;
            stagetest::StageFrames(30);
        }
        EXPECT_EQ(StageStepLog().size(), 18u);
        EndStage();
        StageStepLog().clear();
    }
}

}  // namespace
