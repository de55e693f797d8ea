// Stage 17's module over the sample tree: the init's steps and values (the
// sorted queue of 128, the 85 rows, hooks 0 and 2 only, "mh0017" and the
// hint-box texts "bh0017", the 17-row effect table, motion 86, player 0's
// broken-down smoke), the battle stream at once in two-player play, the
// height miss below -260, the sky (886.5248 above each view's camera, fog
// off, in every view) and the visibility map of the nine colours in
// pictures, 600 frames of play with one and two players, and the refusal
// without the land table or its texture list.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/crt.h"
#include "port/qtx_datadll.h"
#include "port/vx_chunk.h"
#include "port/vx_math.h"
#include "port/vx_object.h"
#include "port/vx_view.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/mode.h"
#include "src/kernel/task.h"
#include "src/kernel/vx_sortqueue.h"
#include "src/kernel/world_freeze.h"
#include "src/land/land.h"
#include "src/object/objects.h"
#include "src/object/set.h"
#include "src/object/stage_messages.h"
#include "src/player/player.h"
#include "src/player/playersub.h"
#include "src/sound/adx.h"
#include "src/sound/sound.h"
#include "src/stagecommon/object_list.h"
#include "src/stagecommon/stage_skeleton.h"
#include "src/object/ef_ground.h"
#include "src/player/player_flags.h"
#include "src/player/player_miss.h"
#include "src/stg13/stg17.h"
#include "src/stg13/stg14_roadside.h"
#include "src/stg13/stg17_data.h"
#include "src/stg13/stg17_parked_cars.h"
#include "src/stg13/stg17_props.h"
#include "src/stagecommon/shaking_lanes.h"
#include "src/stg13/stg17_lanes.h"
#include "tests/program/stg13/road_module_scene.h"
#include "tests/support/colour_chunk_square.h"
#include "tests/support/debug_lines.h"
#include "tests/support/first_stage_module_scene.h"
#include "tests/support/height_miss.h"
#include "tests/support/level_tasks.h"
#include "tests/support/low_object.h"
#include "tests/support/stage_frame.h"
#include "tools/fixture/land_writer.h"
#include "tools/fixture/model_writer.h"
#include "tools/fixture/sample_stage14.h"
#include "tools/fixture/sample_stage17.h"

namespace {

using stagetest::CountTasks;

const char* const kStg17ModuleInitSteps[21] = {
    "Early tasks",  "Land",   "Light centre",  "Visibility map", "Texture lists", "Objects",     "Cameras",
    "Particles",    "Lights", "Music",         "Paths",          "Background",    "Death zones", "Stage motions",
    "Object hooks", "Fog",    "Object lights", "Messages",       "Stage hooks",   "Sound bank",  "Extras",
};

class Stg17ModuleTest : public roadmoduletest::RoadModuleScene {
protected:
    Stg17ModuleTest() : RoadModuleScene(17, &Stg17Mode) {}
    void TearDown() override {
        HideObjectsMode = 0;
        for (const void*& own : Stg17DataOverride) own = nullptr;
        RoadModuleScene::TearDown();
    }
};

// ---- The init

TEST_F(Stg17ModuleTest, TheInitRunsItsStepsWithTheStagesValues) {
    WriteMessageSystemTables();
    ASSERT_TRUE(StartStage());
    stagetest::ExpectStepLinesInOrder("stg17", "init", kStg17ModuleInitSteps, 1, 21);
    EXPECT_EQ(SortQueueCapacity, 128);
    ASSERT_NE(SetObjectList, nullptr);
    ASSERT_EQ(SetObjectList->count, 85u);
    const roadmoduletest::ListRow rows[] = {
        {14, "GOALRING", 2, 1, 1210000},   {17, "ORI", 2, 1, 1210000},       {58, "HAMMER", 0x0e, 1, 1000000},
        {59, "HAMMER3", 0x0f, 1, 1000000}, {64, "CARKAZ", 0x02, 1, 1000000}, {65, "SCOL", 0x02, 2, 0},
        {76, "POLEOBJ", 0x02, 1, 810000},  {82, "SLANE2", 0x06, 1, 1000000}, {84, "SE_TOPPU", 0x02, 0, 0},
    };
    roadmoduletest::ExpectListRows(rows);
    // The stage's own rows (58, 59, 64 to 84 but the enemies' 75) all run
    // their objects, none the range-keeping stand-in; the lanes, the props,
    // the parked cars and the panel by their loads.
    for (int index : {58, 59, 64, 65, 66, 67, 68, 69, 70, 71, 72, 73, 74, 76, 78, 80, 82, 83, 84})
        EXPECT_NE(SetObjectList->rows[index].load, &PlaceholderObjectExec) << SetObjectList->rows[index].name;
    const roadmoduletest::ListLoad loads[] = {
        {64, ObjectCarKaz17}, {65, ObjectShakeTrigger}, {66, ObjectShakeLane},  {67, ObjectBuffer17},
        {68, ObjectRObj17},   {70, ObjectFun17},        {72, ObjectPanel17},    {73, ObjectSbS17},
        {74, ObjectSbL17},    {76, ObjectPoleObj17},    {82, ObjectShakeLane2},
    };
    roadmoduletest::ExpectListLoads(loads);
    roadmoduletest::ExpectHooksZeroAndTwoOnly();
    // "mh0017", and "bh0017" as the hint-box texts when none were loaded.
    EXPECT_NE(StageMessageTable, nullptr);
    EXPECT_NE(HintBoxMessageTable, nullptr);
    // The bank with the 17-row table: ids 0-12 cues 0-12 of slot 5, ids
    // 13-16 cues 0-3 of slot 6.
    EXPECT_TRUE(SoundBankLoaded(fixture::kStage17Bank));
    EXPECT_EQ(Stg17Frame().seTable, Stg17SeTable());
    ASSERT_NO_FATAL_FAILURE(roadmoduletest::ExpectTwoSlotEffectTable(Stg17SeTable(), 17u, 13));
    // Motion 86 of 33 nodes; player 0's smoke task; the stage's music.
    EXPECT_NE(CharacterMotionAt(86), nullptr);
    ASSERT_NE(Stg17SmokeTask, nullptr);
    EXPECT_EQ(GroundEffectTasks[kGroundBrokenDownSmoke][0], Stg17SmokeTask);
    EXPECT_EQ(CurrentBgmName(), fixture::kStage17Music);
    EXPECT_EQ(CountTasks(0, "BgmStart"), 0);
    EXPECT_EQ(CountTasks(1, "BgExec"), 1);
    // The lanes take the stage's look-ups and rules for the play, and lose
    // them with the free.
    ASSERT_NO_FATAL_FAILURE(roadmoduletest::ExpectShakeLaneLooksTaken(Stg17ShakeLaneLooks(), 17));
    EndStage();
    EXPECT_EQ(ShakeLaneStageLooks, nullptr);
    EXPECT_EQ(CharacterMotionAt(86), nullptr);
    EXPECT_EQ(HintBoxMessageTable, nullptr);
}

// Two players hear the battle stream from the init on, without a music task.
TEST_F(Stg17ModuleTest, TwoPlayersHearTheBattleStreamAtOnce) {
    ASSERT_TRUE(StartStage(true));
    EXPECT_EQ(CurrentBgmName(), fixture::kStage14BattleMusic);
    EXPECT_EQ(CountTasks(0, "BgmStart"), 0);
    EndStage();
}

// ---- The height miss

// Below -260 the hero misses (a miss task under the death-zone watcher); at
// -260 he does not; nor when already missing, nor while a miss runs. After
// five frames on the road no miss runs yet (the sample's zones of the
// "anywhere" kind, which catch a player above any of their polygons, lie
// away from the road).
TEST_F(Stg17ModuleTest, APlayerBelowMinus260MissesOnceButNotAt260) {
    ASSERT_TRUE(StartStage());
    stagetest::StageFrames(5);
    ASSERT_NO_FATAL_FAILURE(stagetest::ExpectHeightMissCases(-260.0f, -260.5f, &Stg17Exec, 2));
    EndStage();
}

// ---- The sky

// The background task's display draws the sky tree at the current view's
// camera raised by 886.5248, with the fog off and on again afterwards, in
// every view whatever the hide-objects mode. The near square's top edge lies
// 886.5248 below the tree's origin: raised as it should be, it lies level
// with the camera, so 800 ahead the picture shows the square four rows below
// the centre row and the cleared frame four rows above it (a rise 6 units
// off moves the edge past one of them). The far square stands 2,500 ahead,
// deep in a strong white fog the test turns on, and keeps its own colour. Each view's camera
// stands far from the other's, so a sky drawn at the other view's camera is
// out of the picture.
TEST_F(Stg17ModuleTest, TheSkyStands886AboveEachViewsCameraUnfoggedInEveryView) {
    constexpr uint32_t kNear = 0x3CB4DCu, kFar = 0xDC8C28u;
    constexpr float kRise = 886.5248f;
    modeltest::ColourChunkSquare nearSky(400.0f, kNear, {0.0f, -kRise - 400.0f, -800.0f});
    modeltest::ColourChunkSquare farSky(200.0f, kFar, {1000.0f, -kRise + 300.0f, -2500.0f});
    nearSky.node.sibling = &farSky.node;
    Stg17DataOverride[int(Stg17Data::Sky)] = &nearSky.node;
    ASSERT_TRUE(StartStage(true));
    Task* bg = StageFrameNow.backgroundTask;
    ASSERT_NE(bg, nullptr);
    ASSERT_NE(bg->display, nullptr);
    const VxFogSettings fog = vxFogSettings;
    struct Case {
        uint8_t mode;
        int view;
    } const cases[] = {{0, 0}, {0, 1}, {1, 0}, {2, 1}, {3, 0}, {3, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + " view " + std::to_string(c.view));
        HideObjectsMode = c.mode;
        const std::vector<uint8_t> picture = ShootSkyInView(bg, c.view);
        const VxVector& eye = roadmoduletest::kSkyCameras[c.view];
        for (int x : {220, 320, 420}) {
            SCOPED_TRACE(x);
            EXPECT_TRUE(roadmoduletest::SkyColourNear(Pixel(picture, x, 244), kNear))
                << std::hex << Pixel(picture, x, 244);
            EXPECT_EQ(Pixel(picture, x, 236) & 0x00FFFFFFu, 0u) << std::hex << Pixel(picture, x, 236);
        }
        int px = 0, py = 0;
        ProjectWorldPoint(eye, roadmoduletest::kSkyLook, {eye.x + 1000.0f, eye.y + 300.0f, eye.z - 2500.0f}, &px, &py);
        EXPECT_TRUE(roadmoduletest::SkyColourNear(Pixel(picture, px, py), kFar)) << std::hex << Pixel(picture, px, py);
        EXPECT_EQ(vxFogSettings.enable, 1);
    }
    EndSkyPictures(fog);
    EndStage();
}

// ---- The visibility map

// The picture's cells as they are stored, x along the columns from -1500, -z
// along the rows from 1898.113281, 18.163265 by 18.160378 units; its palette
// holds the table's nine colours in another order and the cells take them by
// a stride of two. Every cell gets its colour's mask (black's is 0), with
// one player and with two (one table serves both).
TEST_F(Stg17ModuleTest, APictureOfTheNineColoursGivesEachCellItsColoursMask) {
    const roadmoduletest::PictureColour colours[9] = {{0xff000000u, 0},    {0xffff0000u, 0x22}, {0xffffff00u, 0x66},
                                                      {0xff00ffffu, 0x44}, {0xff0000ffu, 0xcc}, {0xffff00ffu, 0x8},
                                                      {0xff00ff00u, 0x18}, {0xffff6400u, 0x10}, {0xff006400u, 0x30}};
    ExpectEachCellGetsItsColoursMask(colours,
                                     {4, 2, -1500.0f, 1898.113281f, 18.163265f, 18.160378f, "road17_own_map.bmp"},
                                     &Stg17DataOverride[int(Stg17Data::VisibilityPicture)]);
}

// ---- Play

// 600 frames with one and with two players: the stage keeps running, the
// background task stays, no player misses, and the free leaves no background
// task behind it.
TEST_F(Stg17ModuleTest, SixHundredFramesPlayWithOneAndTwoPlayers) { ExpectSixHundredFramesPlay(-1); }

// ---- Refusal

TEST_F(Stg17ModuleTest, WithoutTheLandOrItsTextureListTheModeIsRefused) {
    struct Case {
        const char* what;
        fixture::RoadStageLeave leave;
        const char* symbol;
    } const cases[] = {
        {"land table", {.landTable = true}, "objLandTable0017"},
        {"land texture list", {.landTexlist = true}, "texlist_landtx17"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(ExpectModeRefusedWithout(fixture::WriteSampleStage17, c.leave, 17, "stg17", c.symbol));
    }
}

}  // namespace
