// Stage 15's module over the sample tree: the init's steps in order with
// stage 15's values (the music starter first; the sorted queue of 128 in the
// light-centre mode; the texture table without a land pair, the land's list
// bound as the sixteenth entry of the first texture-list group, through
// which the land's texture resolves; the set-file pair; stage 12's bank;
// the smoke tasks, one a present player); the battle track requested at
// frame 29 of the start effect's phase 1 while both pose, stopped before it
// and in other phases; the water rebuilt with the shared count over an empty
// ripple array; a view the hide-objects mode hides drawing neither sky nor
// water (frame capture); the 83-row list; 600 frames of two players; the
// refusal without the land or its texture list.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "port/qtx_datadll.h"
#include "port/vx_math.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/camera/camera.h"
#include "src/figure/walker/walker_display.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/mode.h"
#include "src/kernel/sequence.h"
#include "src/kernel/task.h"
#include "src/kernel/texture.h"
#include "src/kernel/vx_sortqueue.h"
#include "src/land/land.h"
#include "src/object/ef_fog.h"
#include "src/object/ef_ground.h"
#include "src/object/ef_water.h"
#include "src/object/o_itembox.h"
#include "src/object/objects.h"
#include "src/object/set.h"
#include "src/object/stage_messages.h"
#include "src/player/player.h"
#include "src/sound/adx.h"
#include "src/sound/sound.h"
#include "src/stagecommon/object_list.h"
#include "src/stagecommon/shuttles.h"
#include "src/stagecommon/stage_execs.h"
#include "src/stagecommon/stage_skeleton.h"
#include "src/stagecommon/water_surface.h"
#include "src/stg12/stg12.h"
#include "src/stg12/stg12_data.h"
#include "src/stg12/stg15.h"
#include "src/stg12/target_figures.h"
#include "src/stg12/yard_fixtures.h"
#include "tests/support/debug_lines.h"
#include "tests/support/first_stage_module_scene.h"
#include "tests/support/level_tasks.h"
#include "tests/support/stage_frame.h"
#include "tests/support/object_list_rows.h"
#include "tools/fixture/sample_stage12.h"
#include "tools/fixture/sample_stage15.h"

namespace {

using stagetest::CountTasks;

const char* const kStg15InitSteps[21] = {
    "Early tasks",  "Land",   "Light centre",  "Visibility map", "Texture lists", "Objects",     "Cameras",
    "Particles",    "Lights", "Music",         "Paths",          "Background",    "Death zones", "Stage motions",
    "Object hooks", "Fog",    "Object lights", "Messages",       "Stage hooks",   "Sound bank",  "Extras",
};

class Stg15Test : public stagetest::FirstStageModuleScene {
protected:
    void SetUp() override {
        FirstStageModuleScene::SetUp();
        if (HasFatalFailure()) return;
        FireballDrawHook = nullptr;
    }
    void TearDown() override {
        HideObjectsMode = 0;
        FireballDrawHook = nullptr;
        SharedWaterRipples.count = 0;
        FirstStageModuleScene::TearDown();
    }
    bool StartStage(bool twoPlayers = true) { return StartStageAsSession(15, &Stg15Mode, twoPlayers); }
    void RewriteDataModule(const fixture::Stage15Leave& leave) {
        RewriteDataModuleWith(fixture::WriteSampleStage15, leave);
    }
    static void SetEye(float x, float y, float z) {
        CameraCurrent = 0;
        CurrentViewportIndex = 0;
        VxView& v = CameraBlocks[0].view;
        v.px = x;
        v.py = y;
        v.pz = z;
    }
};

// The land's texture list bound as the sixteenth entry of the first group
// takes the land's texture from the stage's archive; without the binding no
// table would hand it out (the list is in no other group, and the table has
// no land pair).
TEST_F(Stg15Test, InitRunsItsStepsAndTheLandsListResolvesThroughTheSixteenthGroupEntry) {
    WriteMessageSystemTables();
    ASSERT_TRUE(StartStage());
    stagetest::ExpectStepLinesInOrder("stg15", "init", kStg15InitSteps, 1, 21);
    ASSERT_EQ(CountTasks(0, "BgmStart"), 1);
    EXPECT_EQ(stagetest::FindTask(0, "BgmStart")->exec, &BgmStartBattle15);
    EXPECT_EQ(SortQueueCapacity, 128);
    EXPECT_EQ(LandLightCentreMode, 1);
    // The group: fifteen lists, the land's, the end.
    VxTexlist* land = LookUpStageLandTexlist(15);
    ASSERT_NE(land, nullptr);
    for (int i = 0; i < kStg15GroupLists; ++i) {
        EXPECT_NE(Stg15FirstGroup[i].get(), nullptr) << i;
        EXPECT_NE(Stg15FirstGroup[i].get(), land) << i;
    }
    EXPECT_EQ(Stg15FirstGroup[15].get(), land);
    EXPECT_EQ(Stg15FirstGroup[16].get(), nullptr);
    ASSERT_GE(land->count, 1u);
    const VxTexTableEntry* ground = land->textures[0].entry.get();
    ASSERT_NE(ground, nullptr);
    EXPECT_NE(ground->info, nullptr);
    // No land pair: the table's three archives, then its end.
    const TexlistPair* table = Stg15Frame().objectTextures;
    ASSERT_NE(table, nullptr);
    EXPECT_STREQ(table[0].name, "efftex_common");
    EXPECT_STREQ(table[1].name, "objtex_common");
    EXPECT_STREQ(table[2].name, "objtex_stg15p");
    EXPECT_EQ(table[3].list, nullptr);
    // The pair of set files, the 83 rows; no music asked for; the fog task
    // with the fog off; stage 12's shuttles' look-ups; the hint boxes.
    ASSERT_NE(SetObjectList, nullptr);
    EXPECT_EQ(SetObjectList->count, 83u);
    EXPECT_EQ(SoundCallCount("RequestBgm"), 0);
    EXPECT_NE(FogTask, nullptr);
    EXPECT_EQ(vxFogSettings.enable, 0);
    EXPECT_EQ(ShuttleStageLooks, Stg12ShuttleLooks());
    EXPECT_NE(StageMessageTable, nullptr);
    EXPECT_NE(HintBoxMessageTable, nullptr);
    EXPECT_EQ(CommonObjectHooks[kHookWaterSurface], reinterpret_cast<CommonObjectHook>(&StartWaterSurfaceEffect));
    EXPECT_EQ(FireballDrawHook, &DrawBombFireball);
    // Two players: a smoke task each.
    EXPECT_EQ(CountTasks(1, "BrokenDownSmokeExec"), 2);
    ASSERT_NE(Stg15SmokeTasks[0], nullptr);
    ASSERT_NE(Stg15SmokeTasks[1], nullptr);
    EXPECT_EQ(Stg15SmokeTasks[0]->objectWork->character, 0);
    EXPECT_EQ(Stg15SmokeTasks[1]->objectWork->character, 1);
    Stg15Free();
    EXPECT_EQ(ground->info, nullptr) << "released with the tables";
    EXPECT_EQ(Stg15FirstGroup[15].get(), nullptr);
    for (int slot = 0; slot < kCommonObjectHookCount; ++slot) EXPECT_EQ(CommonObjectHooks[slot], nullptr) << slot;
    EXPECT_EQ(FireballDrawHook, nullptr);
    EndStage();
}

TEST_F(Stg15Test, OnePlayerGetsOneSmokeTask) {
    ASSERT_TRUE(StartStage(false));
    EXPECT_EQ(PlayerObjectWorks[1], nullptr);
    EXPECT_EQ(CountTasks(1, "BrokenDownSmokeExec"), 1);
    ASSERT_NE(Stg15SmokeTasks[0], nullptr);
    EXPECT_EQ(Stg15SmokeTasks[1], nullptr);
    EXPECT_EQ(Stg15SmokeTasks[0]->objectWork->character, 0);
    EndStage();
}

// While both pose in the play sequence: phase 1 frame 29 asks for the battle
// track; phase 1 past 29 changes nothing; before 29, or in another phase, the
// music stops.
TEST_F(Stg15Test, TheBattleTrackStartsAtPhase1Frame29) {
    ASSERT_TRUE(StartStage());
    ASSERT_NE(PlayerObjectWorks[1], nullptr);
    struct Case {
        int16_t sequence;
        bool bothPose;
        int32_t phase, frame;
        int stops, requests;
    } const cases[] = {
        {16, true, 1, 29, 0, 1},  {16, true, 1, 30, 0, 0},  {16, true, 1, 120, 0, 0}, {16, true, 1, 28, 1, 0},
        {16, true, 0, 29, 1, 0},  {16, true, 2, 29, 1, 0},  {16, true, 2, 40, 1, 0},  {16, true, -1, 0, 1, 0},
        {16, false, 1, 29, 0, 0}, {16, false, 1, 10, 0, 0}, {7, true, 1, 29, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.sequence) + " " + std::to_string(c.bothPose) + " " + std::to_string(c.phase) +
                     " " + std::to_string(c.frame));
        SetBgm("none.adx");
        ResetSoundCallRecord();
        SequenceState = c.sequence;
        PlayerObjectWorks[0]->action = 54;
        PlayerObjectWorks[1]->action = c.bothPose ? 54 : 0;
        PoseEffect2PPhase = c.phase;
        PoseEffect2PFrame = c.frame;
        BgmStartBattle15(nullptr);
        EXPECT_EQ(SoundCallCount("StopBgm"), c.stops);
        EXPECT_EQ(SoundCallCount("RequestBgm"), c.requests);
        EXPECT_EQ(SoundCallCount("FadeInBgm"), c.requests);
        EXPECT_EQ(CurrentBgmName(), c.requests != 0 ? fixture::kStage15Music : "none.adx");
    }
    PlayerObjectWorks[0]->action = PlayerObjectWorks[1]->action = 0;
    PoseEffect2PPhase = -1;
    PoseEffect2PFrame = 0;
    SequenceState = 0;
    EndStage();
}

// The water takes the shared list's count but no ripple of it: with three
// high ripples in the shared list every rebuilt vertex stays at the model's
// height, as with none.
TEST_F(Stg15Test, TheWaterTakesTheSharedCountOverAnEmptyRippleArray) {
    ASSERT_TRUE(StartStage());
    SharedWaterRipples = WaterRippleList{};
    for (int i = 0; i < 3; ++i) SharedWaterRipples.ripples[i] = {0.0f, 0.0f, 500.0f, 900, 40 + 10 * i, 200};
    SharedWaterRipples.count = 3;
    // The shared rebuild itself would raise the grid's middle.
    VxObject* sea = Stg12ChunkNode(Stg12Data::Stage15Sea);
    ASSERT_NE(sea, nullptr);
    ASSERT_EQ(RebuildWaterSurface(sea->chunkModel(), &SharedWaterRipples, 800.0f, 0), WaterRebuild::Rebuilt);
    auto heights = [] {
        const int32_t* chunk = WaterScratchChunk();
        const uint32_t n = static_cast<uint32_t>(chunk[1]) >> 16;
        float most = 0.0f;
        for (uint32_t v = 0; v < n; ++v) {
            float y;
            std::memcpy(&y, &chunk[2 + v * 4 + 1], 4);
            most = std::max(most, std::fabs(y));
        }
        return most;
    };
    EXPECT_GT(heights(), 1.0f);
    SetEye(0.0f, 300.0f, 0.0f);
    PlaceTestCamera({0.0f, 300.0f, 0.0f}, {0.2f, -1.0f, 0.0f});
    DrawRippledWaterSurfaceStage15();
    EXPECT_EQ(heights(), 0.0f);
    EndStage();
}

// The background task's two passes drawn into a cleared frame: the sky's
// colour looking up, the water's blue looking down; with the hide-objects
// mode 3 neither shows in either view, with mode 1 only view 1 shows them.
TEST_F(Stg15Test, HideObjectsMode3DrawsNeitherSkyNorWater) {
    ASSERT_TRUE(StartStage());
    Task* bg = StageFrameNow.backgroundTask;
    ASSERT_NE(bg, nullptr);
    auto shoot = [&](int view, const VxVector& look) {
        ClearFrame();
        CameraCurrent = view;
        CurrentViewportIndex = view;
        VxView& v = CameraBlocks[view].view;
        v.px = 100.0f;
        v.py = 300.0f;
        v.pz = 100.0f;
        PlaceTestCamera({100.0f, 300.0f, 100.0f}, look);
        bg->display(bg);
        bg->sortedDisplay(bg);
        return Pixel(Frame(), 320, 240) & 0x00FFFFFFu;
    };
    auto water = [](uint32_t rgb) {
        const int r = int(rgb >> 16 & 0xFF), g = int(rgb >> 8 & 0xFF), b = int(rgb & 0xFF);
        return b > 80 && b > r + 60 && b > g + 40;
    };
    struct Case {
        uint8_t mode;
        int view;
        bool shown;
    } const cases[] = {{0, 0, true}, {0, 1, true}, {3, 0, false}, {3, 1, false}, {1, 0, false}, {1, 1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + " view " + std::to_string(c.view));
        HideObjectsMode = c.mode;
        const uint32_t up = shoot(c.view, {0.3f, 1.0f, 0.0f});
        EXPECT_EQ(modeltest::Near(up, fixture::kStage15SkyColour & 0x00FFFFFFu, 8), c.shown) << std::hex << up;
        const uint32_t down = shoot(c.view, {0.3f, -1.0f, 0.0f});
        EXPECT_EQ(water(down), c.shown) << std::hex << down;
        if (!c.shown) {
            EXPECT_EQ(up, 0u);
            EXPECT_EQ(down, 0u);
        }
    }
    HideObjectsMode = 0;
    CameraCurrent = 0;
    CurrentViewportIndex = 0;
    EndStage();
}

// 600 frames of the play sequence from the two-player start: the battle
// track is asked for once, at frame 29 of the start's phase 1.
TEST_F(Stg15Test, SixHundredFramesOfTwoPlayersStartTheBattleTrackOnce) {
    ASSERT_TRUE(StartStage());
    ResetSoundCallRecord();
    SequenceState = 16;
    {
        stagetest::UndrawnFrames undrawn;
        for (int f = 0; f < 600; ++f) stagetest::StageFrame();
    }
    EXPECT_EQ(SoundCallCount("RequestBgm"), 1);
    EXPECT_GE(SoundCallCount("StopBgm"), 1);
    EXPECT_EQ(CurrentBgmName(), fixture::kStage15Music);
    EXPECT_EQ(CountTasks(1, "BgExec"), 1);
    SequenceState = 0;
    EndStage();
}

// The 83 rows: stage 12's own objects from row 63, the target figures with
// work flags 0x02, no FIG_QY2; the balloon generator last.
TEST(Stg15ListTest, TheRowsTakeStage12sObjectsWithStage15sFlags) {
    const ObjectList* list = Stg15ObjectList();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count, 83u);
    for (uint32_t i = 0; i < list->count; ++i) EXPECT_EQ(list->rows[i].level, 2) << i;
    const stagetest::ExpectedListRow rows[] = {
        {63, "FIG_QY", 0x02, 1, 250000.0f, FigureQyLoad},
        {64, "FIG_ENE", 0x02, 1, 2250000.0f, FigureEneLoad},
        {65, "SHUT", 0x02, 1, 1000000.0f, ShutterLoad},
        {66, "STOPPER", 0x06, 1, 640000.0f, StopperLoad},
        {67, "SIGNAL", 0x02, 1, 640000.0f, YardSignalLoad},
        {68, "RADER", 0x02, 1, 4000000.0f, YardRadarLoad},
        {69, "SHUTS", 0x02, 1, 1000000.0f, ShutterSmallLoad},
        {70, "CONTA", 0x06, 1, 640000.0f, ContALoad},
        {71, "CONTB", 0x06, 1, 640000.0f, ContBLoad},
        {72, "CONTC", 0x06, 1, 640000.0f, ContCLoad},
        {73, "TRUCK", 0x06, 1, 640000.0f, TruckLoad12},
        {74, "WALL", 0x02, 1, 2560000.0f, YardWallLoad},
        {75, "LIGHT", 0x02, 0, 0.0f, YardLightLoad},
        {76, "DUMMY", 0x02, 1, 9000000.0f, YardSignLoad},
        {77, "SIGN", 0x02, 0, 0.0f, YardSignLoad},
        {78, "RADERS", 0x02, 1, 1000000.0f, YardSmallRadarLoad},
        {79, "SIGNL", 0x02, 1, 640000.0f, SearchlightTowerLoad},
        {80, "LIGHTW", 0x02, 0, 0.0f, YardLightWideLoad},
    };
    stagetest::ExpectListRows(list, rows);
    EXPECT_STREQ(list->rows[62].name, "LIGHT SW");
    EXPECT_STREQ(list->rows[81].name, "E PELA");
    EXPECT_STREQ(list->rows[82].name, "ITEMBOXBAL GEN");
    EXPECT_EQ(list->rows[82].load, FindObjectLoadFunction("ITEMBOXBAL GEN"));
    EXPECT_NE(list->rows[82].load, &PlaceholderObjectExec);
    for (uint32_t i = 0; i < list->count; ++i) EXPECT_STRNE(list->rows[i].name, "FIG_QY2") << i;
}

TEST_F(Stg15Test, WithoutTheLandOrItsTextureListTheModeIsRefused) {
    struct Case {
        const char* what;
        fixture::Stage15Leave leave;
        const char* symbol;
    } const cases[] = {
        {"land table", {.landTable = true}, "objLandTable0015"},
        {"land texture list", {.landTexlist = true}, "texlist_landtx15"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(RewriteDataModule(c.leave));
        ASSERT_EQ(QTX_GetDataDllSymbol(c.symbol), nullptr);
        StageStepLog().clear();
        CurrentStage = 15;
        EXPECT_FALSE(LoadModeByName("stg15", 0));
        EXPECT_EQ(CurrentModeRow, nullptr);
        EXPECT_TRUE(StageStepLog().empty());
    }
}

}  // namespace
