// The sample tree's test stage played as the program plays it: the scripted
// front end ("mode:stg00") reaches play, the set's placements near the start
// have spawned while the far ones wait, the HUD counts the set's rings, and the
// stage has loaded the common effect textures its particles draw with.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include "port/qtx_controller.h"
#include "port/qtx_datadll.h"
#include "port/vx_texlist.h"
#include "src/frontend/advertise.h"
#include "src/kernel/game_flow.h"
#include "src/frontend/hud.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/kernel/mode.h"
#include "src/object/common_textures.h"
#include "src/object/ef_particles.h"
#include "src/object/o_levelupdai.h"
#include "src/player/score.h"
#include "src/kernel/sequence.h"
#include "src/object/set.h"
#include "src/kernel/stage_session.h"
#include "src/kernel/task.h"
#include "support/play_session.h"
#include "support/sdl_test_input.h"
#include "tests/support/stage_frame.h"
#include "tools/fixture/sample_enemies.h"
#include "tools/fixture/sample_stage0.h"
#include "tools/fixture/sample_stage0_flyers.h"
#include "tools/fixture/sample_stage0_ghosts.h"
#include "tools/fixture/sample_stage0_gimmicks.h"
#include "tools/fixture/sample_stage0_objects.h"
#include "tools/fixture/sample_stage0_cylinder.h"
#include "tools/fixture/sample_stage0_road.h"
#include "tools/fixture/sample_stage0_robots.h"

namespace {

// The global texture table and its records, as the program sets them up.
VxTexTableEntry g_textureTable[kVxTextureTableSize];
VxTexInfo g_texturePool[kVxTextureTableSize];

testing::Environment* const g_sdl = testing::AddGlobalTestEnvironment(new sdltest::SdlEnvironment);

TEST(Stage0Play, ModeScriptPlaysTheSampleSetWithItsRingsAndEffectTextures) {
    FrontEndScript script;
    ASSERT_TRUE(ParseFrontEndScript("mode:stg00:5", &script));
    testplay::StartAtFrontEndEntry(script);
    // As the program does at start.
    vxInitTextureTable(g_textureTable);
    vxInitTextureInfoPool(g_texturePool);
    ASSERT_EQ(LoadDataModule(), 1);
    for (int i = 0; i < 600 && !(GameMainState == MainStatePlay && SequenceState == 16); ++i) stagetest::MainFrame();
    ASSERT_EQ(SequenceState, 16);
    for (int i = 0; i < 5; ++i) stagetest::MainFrame();

    // The rings and the pedestal, then the road to the goal.
    ASSERT_EQ(SetObjectSlotsInUse, fixture::kStage0PlacementCount + fixture::kStage0RoadPlacementCount +
                                       fixture::kStage0DoskCount + fixture::kStage0ObjectPlacementCount +
                                       fixture::kStage0GimmickPlacementCount + fixture::kStage0RobotPlacementCount +
                                       fixture::Stage0GhostPlacementCount() + fixture::Stage0FlyerPlacementCount() +
                                       int(fixture::Stage0CylinderSetEntries().size()));
    for (int i = 0; i < fixture::kStage0PlacementCount; ++i) {
        const fixture::Stage0Placement& p = fixture::kStage0Placements[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(SetObjectSlots[i].flags, p.nearStart ? 0x8001 : 0x8000);
        if (p.nearStart) {
            EXPECT_NE(SetObjectSlots[i].task, nullptr);
        }
    }
    EXPECT_EQ(HudStageRingTotal, fixture::kStage0SetRings);
    EXPECT_TRUE(CommonEffectTexturesLoaded());
    ASSERT_NE(CommonEffectTexrun("ring"), nullptr);
    EXPECT_NE(CommonEffectTexrun("ring")->textures[0].entry, nullptr);
    EXPECT_TRUE(MelodyTexlistLoaded());
    EXPECT_TRUE(SparkleTexlistLoaded());

    if (CurrentModeRow != nullptr) FreeCurrentMode();
    FreeAllTasks();
    ClearFrontEndScript();
    QTXControllerManager::DestroyInstance();
    ReleaseDataModule();
    vxReleaseAllTextures();
    EXPECT_FALSE(CommonEffectTexturesLoaded());
}

}  // namespace
