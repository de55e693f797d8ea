// Stage 57's module over the sample tree in two-player play: the init's steps
// in order with stage 57's values (the music starter and the background
// task first, player 0's footsteps on it; the land manager alone with an
// empty sorted queue of 128 and no light-centre mode; the visibility map of
// its picture; stage 10's fog files, lights, messages and motions); the
// battle track requested when the start countdown reads 185 while both
// players pose, the music stopped above it; the sky flags on stage 10's
// globals with the first track set again up to frame 56; a sea that never
// freezes or hides (pixels); views the hide-objects mode hides drawing
// neither sky nor sea (pixels); the 93-row list with its shorter ranges and
// its two rows that only keep to their range; 600 frames of two players;
// the refusal without the land or its texture list.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "port/qtx_datadll.h"
#include "port/vx_math.h"
#include "port/vx_view.h"
#include "src/camera/camera.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/mode.h"
#include "src/kernel/sequence.h"
#include "src/kernel/task.h"
#include "src/kernel/vx_sortqueue.h"
#include "src/kernel/world_freeze.h"
#include "src/land/land.h"
#include "src/object/ef_fog.h"
#include "src/object/o_asioto.h"
#include "src/object/set.h"
#include "src/object/stage_messages.h"
#include "src/player/player.h"
#include "src/player/player_effects.h"
#include "src/player/playersub.h"
#include "src/sound/adx.h"
#include "src/sound/sound.h"
#include "src/stagecommon/object_list.h"
#include "src/stagecommon/stage_skeleton.h"
#include "src/stagecommon/water_surface.h"
#include "src/stg10/dock_state.h"
#include "src/stg10/stg10.h"
#include "src/stg10/stg10_data.h"
#include "src/stg10/stg57.h"
#include "tests/support/debug_lines.h"
#include "tests/support/first_stage_module_scene.h"
#include "tests/support/level_tasks.h"
#include "tests/support/stage_frame.h"
#include "tools/fixture/sample_stage10.h"

namespace {

using stagetest::CountTasks;

const char* const kStg57InitSteps[21] = {
    "Early tasks",  "Land",   "Light centre",  "Visibility map", "Texture lists", "Objects",     "Cameras",
    "Particles",    "Lights", "Music",         "Paths",          "Background",    "Death zones", "Stage motions",
    "Object hooks", "Fog",    "Object lights", "Messages",       "Stage hooks",   "Sound bank",  "Extras",
};

class Stg57Test : public stagetest::FirstStageModuleScene {
protected:
    void TearDown() override {
        HideObjectsMode = 0;
        VersusStartCountdown = 0;
        FirstStageModuleScene::TearDown();
    }
    bool StartStage() { return StartStageAsSession(57, &Stg57Mode, true); }
    void RewriteDataModule(const fixture::Stage10Leave& leave) {
        RewriteDataModuleWith(fixture::WriteSampleStage57, leave);
    }
    static Task* Background() { return StageFrameNow.backgroundTask; }
    static void SetEye(int view, float x, float y, float z) {
        CameraCurrent = view;
        CurrentViewportIndex = view;
        VxView& v = CameraBlocks[view].view;
        v.px = x;
        v.py = y;
        v.pz = z;
    }
    // The sea's blue (its colour over the sample's white texture).
    static bool SeaBlue(uint32_t rgb) {
        const int r = int(rgb >> 16 & 0xFF), g = int(rgb >> 8 & 0xFF), b = int(rgb & 0xFF);
        return b > 60 && b > r + 40 && b > g + 20;
    }
    // The sea drawn below view `view`'s camera at (x, z): seen or not.
    bool SeaSeen(int view, float x, float z) {
        ClearFrame();
        SetEye(view, x, 200.0f, z);
        PlaceTestCamera({x, 200.0f, z}, {0.2f, -1.0f, 0.0f});
        DrawDockSea57(Background());
        return SeaBlue(Pixel(Frame(), 320, 240) & 0x00FFFFFFu);
    }
    // The sky drawn above view `view`'s camera: seen or not.
    bool SkySeen(int view) {
        ClearFrame();
        SetEye(view, 0.0f, 1800.0f, 0.0f);
        PlaceTestCamera({0.0f, 1800.0f, 0.0f}, {0.3f, 1.0f, 0.0f});
        DrawDockSky57(Background());
        return modeltest::Near(Pixel(Frame(), 320, 240) & 0x00FFFFFFu, fixture::kStage10SkyColour & 0x00FFFFFFu, 8);
    }
};

void Stg57TestMissileGone(Task* task) {
    if (DockMissile == task) DockMissile = nullptr;
}

TEST_F(Stg57Test, InitRunsItsStepsWithStage57sValues) {
    WriteMessageSystemTables();
    ASSERT_TRUE(StartStage());
    stagetest::ExpectStepLinesInOrder("stg57", "init", kStg57InitSteps, 1, 21);
    // The early tasks: the music starter (level 0), then the background
    // (level 1) with player 0's footsteps.
    ASSERT_EQ(CountTasks(0, "BgmStart"), 1);
    EXPECT_EQ(stagetest::FindTask(0, "BgmStart")->exec, &BgmStartBattle57);
    ASSERT_EQ(CountTasks(1, "BgExec"), 1);
    Task* bg = Background();
    ASSERT_NE(bg, nullptr);
    EXPECT_EQ(bg->exec, &BgDockExec57);
    EXPECT_EQ(bg->display, &DrawDockSky57);
    EXPECT_EQ(bg->sortedDisplay, &DrawDockSea57);
    ASSERT_NE(bg->child, nullptr);
    EXPECT_EQ(bg->child->exec, &ObjectAsiotoExec);
    EXPECT_EQ(bg->child->objectWork->nextAction, 0);
    // The land manager alone, an empty sorted queue of 128, no light-centre
    // mode; the visibility map of the picture.
    EXPECT_NE(LandManagerTask, nullptr);
    EXPECT_NE(EpTask, nullptr);
    EXPECT_EQ(SortQueueCapacity, 128);
    EXPECT_EQ(LandLightCentreMode, 0);
    EXPECT_TRUE(LandVisibilityMapLoaded());
    // The two-player set file's placements, the 93 rows.
    ASSERT_NE(SetObjectList, nullptr);
    EXPECT_EQ(SetObjectList->count, 93u);
    // No music asked for at the init; stage 10's fog records, the fog off;
    // "mh0010"; the motions of "header_stg10".
    EXPECT_EQ(SoundCallCount("RequestBgm"), 0);
    EXPECT_EQ(StageFrameNow.fog.colour & 0x00FFFFFFu, fixture::kStage10FogAColour);
    EXPECT_EQ(StageFrameNow.fogB.colour & 0x00FFFFFFu, fixture::kStage10FogBColour);
    EXPECT_EQ(vxFogSettings.enable, 0);
    EXPECT_NE(StageMessageTable, nullptr);
    EXPECT_NE(CharacterMotionAt(fixture::kStage10MotionId), nullptr);
    EXPECT_NE(DockWaterModel, nullptr);
    EndStage();
    EXPECT_EQ(CharacterMotionAt(fixture::kStage10MotionId), nullptr);
    EXPECT_FALSE(LandVisibilityMapLoaded());
}

// While both players pose in the play sequence: above 185 the music stops,
// at 185 the battle track fades in and is asked for, below it nothing; not
// both posing, or outside the play sequence, nothing.
TEST_F(Stg57Test, TheBattleTrackStartsWhenTheCountdownReads185WhileBothPose) {
    ASSERT_TRUE(StartStage());
    ASSERT_NE(PlayerObjectWorks[0], nullptr);
    ASSERT_NE(PlayerObjectWorks[1], nullptr);
    struct Case {
        int16_t sequence;
        uint8_t action0, action1;
        int32_t countdown;
        int stops, requests;
    } const cases[] = {
        {16, 54, 54, 300, 1, 0}, {16, 54, 54, 186, 1, 0}, {16, 54, 54, 185, 0, 1}, {16, 54, 54, 184, 0, 0},
        {16, 54, 0, 185, 0, 0},  {16, 0, 54, 300, 0, 0},  {7, 54, 54, 185, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.sequence) + " " + std::to_string(c.action0) + " " + std::to_string(c.action1) +
                     " " + std::to_string(c.countdown));
        SetBgm("none.adx");
        ResetSoundCallRecord();
        SequenceState = c.sequence;
        PlayerObjectWorks[0]->action = c.action0;
        PlayerObjectWorks[1]->action = c.action1;
        VersusStartCountdown = c.countdown;
        BgmStartBattle57(nullptr);
        EXPECT_EQ(SoundCallCount("StopBgm"), c.stops);
        EXPECT_EQ(SoundCallCount("RequestBgm"), c.requests);
        EXPECT_EQ(SoundCallCount("FadeInBgm"), c.requests);
        EXPECT_EQ(CurrentBgmName(), c.requests != 0 ? fixture::kStage57Music : "none.adx");
    }
    PlayerObjectWorks[0]->action = PlayerObjectWorks[1]->action = 0;
    SequenceState = 0;
    EndStage();
}

// The flags follow stage 10's globals; the sky takes no point (0x4 stays);
// the first track's name is set again up to frame 56; the sea is drawn at
// each view's camera whatever the flags, the sky not with 0x1.
TEST_F(Stg57Test, TheSeaNeverFreezesOrHidesAndTheSkyGoesWithTheLaunch) {
    ASSERT_TRUE(StartStage());
    Task* bg = Background();
    ASSERT_NE(bg, nullptr);
    Task* missile = CreateTaskWithWorks(kTaskWorkObject, 2, &EmptyFunction, "stand-in missile");
    ASSERT_NE(missile, nullptr);
    missile->destructor = &Stg57TestMissileGone;
    missile->objectWork->action = kMissileCountdown;
    DockMissile = missile;
    StageFrameCounter = 100;
    BgDockExec57(bg);
    EXPECT_EQ(bg->objectWork->nextAction, kDockSkyCapture);
    EXPECT_EQ(DockWaterRippleCap, 800.0f);
    EXPECT_TRUE(SkySeen(0));
    EXPECT_EQ(bg->objectWork->nextAction, kDockSkyCapture) << "the sky takes no point";
    // With a frozen point far away the sea is still at the camera.
    DockFrozenSkyPoint = {50000.0f, -0.1f, 50000.0f};
    bg->objectWork->nextAction = kDockSkyFrozen;
    EXPECT_TRUE(SeaSeen(0, 0.0f, 0.0f));
    // Launched: the sky goes, the sea stays.
    missile->objectWork->action = kMissileLaunchRider;
    missile->objectWork->spare = 300;
    BgDockExec57(bg);
    EXPECT_EQ(bg->objectWork->nextAction, kDockSkyHidden);
    EXPECT_EQ(DockWaterRippleCap, 2000.0f);
    EXPECT_FALSE(SkySeen(0));
    EXPECT_TRUE(SeaSeen(0, 0.0f, 0.0f));
    EXPECT_TRUE(SeaSeen(1, 3000.0f, -2000.0f));
    FreeTask(missile);
    BgDockExec57(bg);
    EXPECT_EQ(bg->objectWork->nextAction, 0);

    // The first track up to frame 56.
    for (const auto& [frame, again] : {std::pair<uint32_t, bool>{0, true}, {56, true}, {57, false}}) {
        SCOPED_TRACE(frame);
        SetBgm("recorded.adx");
        StageFrameCounter = frame;
        BgDockExec57(bg);
        EXPECT_EQ(CurrentBgmName(), again ? fixture::kStage10FirstTrack : "recorded.adx");
    }
    EndStage();
}

// The hide-objects mode: 1 hides view 0, 2 view 1, 3 both; a hidden view
// draws neither sky nor sea.
TEST_F(Stg57Test, AViewTheHideObjectsModeHidesDrawsNeitherSkyNorSea) {
    ASSERT_TRUE(StartStage());
    struct Case {
        uint8_t mode;
        bool view0, view1;
    } const cases[] = {{0, true, true}, {1, false, true}, {2, true, false}, {3, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.mode));
        HideObjectsMode = c.mode;
        EXPECT_EQ(SkySeen(0), c.view0);
        EXPECT_EQ(SeaSeen(0, 0.0f, 0.0f), c.view0);
        EXPECT_EQ(SkySeen(1), c.view1);
        EXPECT_EQ(SeaSeen(1, 0.0f, 0.0f), c.view1);
    }
    HideObjectsMode = 0;
    CurrentViewportIndex = 0;
    CameraCurrent = 0;
    EndStage();
}

// 600 frames of the play sequence from the two-player start: the start
// poses run, the music stops while the countdown is above 185 and the battle
// track is asked for once, when it reads 185; the mode's exec keeps the fog
// manager.
TEST_F(Stg57Test, SixHundredFramesOfTwoPlayersStartTheBattleTrackOnce) {
    ASSERT_TRUE(StartStage());
    ResetSoundCallRecord();
    SequenceState = 16;
    {
        stagetest::UndrawnFrames undrawn;
        for (int f = 0; f < 600; ++f) stagetest::StageFrame();
    }
    EXPECT_EQ(SoundCallCount("RequestBgm"), 1);
    EXPECT_GE(SoundCallCount("StopBgm"), 1);
    EXPECT_EQ(CurrentBgmName(), fixture::kStage57Music);
    EXPECT_EQ(CountTasks(1, "BgExec"), 1);
    EXPECT_NE(FogTask, nullptr);
    ASSERT_NE(PlayerObjectWorks[0], nullptr);
    ASSERT_NE(PlayerObjectWorks[1], nullptr);
    SequenceState = 0;
    EndStage();
}

// The list: stage 10's rows with stage 57's ranges; MINIMAL and E PATH only
// keep to their range.
TEST(Stg57ListTest, TheRowsTakeStage57sRangesAndTwoOnlyKeepToTheirRange) {
    const ObjectList* list = Stg57ObjectList();
    const ObjectList* stage10 = Stg10ObjectList();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count, 93u);
    struct Row {
        int row;
        const char* name;
        float range;
    } const rows[] = {
        {60, "E UZ", 2250000.0f},      {89, "E PELA", 490000.0f},     {62, "QDMISSILE", 1000000.0f},
        {66, "MSBRILONG", 490000.0f},  {67, "MSBRISHORT", 250000.0f}, {68, "MSBRIMINI", 360000.0f},
        {69, "MSBRISLOPE", 360000.0f}, {71, "COVER", 640000.0f},      {72, "RADER", 2250000.0f},
        {74, "CBRI", 1000000.0f},      {75, "DAMMY", 2250000.0f},     {78, "BOAB", 1000000.0f},
        {79, "STOPPER", 360000.0f},    {83, "KAMOME", 810000.0f},     {84, "QDCONT_F", 490000.0f},
        {85, "SIGNAL_F", 490000.0f},   {86, "QDCONT0_F", 490000.0f},  {87, "ISLAND", 4000000.0f},
        {88, "TANK", 490000.0f},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_STREQ(list->rows[r.row].name, r.name);
        EXPECT_EQ(list->rows[r.row].rangeSquared, r.range);
        EXPECT_EQ(list->rows[r.row].flags & 1u, 1u);
        EXPECT_EQ(list->rows[r.row].load, stage10->rows[r.row].load);
    }
    for (int row : {kStg10RowMinimal, kStg10RowEPath}) {
        SCOPED_TRACE(row);
        EXPECT_EQ(list->rows[row].load, &PlaceholderObjectExec);
        EXPECT_NE(stage10->rows[row].load, &PlaceholderObjectExec);
        EXPECT_STREQ(list->rows[row].name, stage10->rows[row].name);
    }
    // Every other row as stage 10's.
    int same = 0;
    for (uint32_t i = 0; i < list->count; ++i) {
        bool listed = int(i) == kStg10RowMinimal || int(i) == kStg10RowEPath;
        for (const Row& r : rows) listed = listed || r.row == int(i);
        if (listed) continue;
        EXPECT_STREQ(list->rows[i].name, stage10->rows[i].name) << i;
        EXPECT_EQ(list->rows[i].rangeSquared, stage10->rows[i].rangeSquared) << i;
        EXPECT_EQ(list->rows[i].load, stage10->rows[i].load) << i;
        ++same;
    }
    EXPECT_EQ(same, 93 - 2 - int(sizeof rows / sizeof rows[0]));
}

TEST_F(Stg57Test, WithoutTheLandOrItsTextureListTheModeIsRefused) {
    struct Case {
        const char* what;
        fixture::Stage10Leave leave;
        const char* symbol;
    } const cases[] = {
        {"land table", {.landTable = true}, "objLandTable0057"},
        {"land texture list", {.landTexlist = true}, "texlist_landtx57"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(RewriteDataModule(c.leave));
        ASSERT_EQ(QTX_GetDataDllSymbol(c.symbol), nullptr);
        StageStepLog().clear();
        CurrentStage = 57;
        EXPECT_FALSE(LoadModeByName("stg57", 0));
        EXPECT_EQ(CurrentModeRow, nullptr);
        EXPECT_TRUE(StageStepLog().empty());
    }
}

}  // namespace
