#include "tests/support/sample_scene.h"

#include <string>

#include "port/qtx_datadll.h"
#include "port/vx_dlist.h"
#include "port/vx_texlist.h"
#include "src/game_flow.h"
#include "src/land.h"
#include "src/landcoll.h"
#include "src/memory.h"
#include "src/mode.h"
#include "src/player.h"
#include "src/stage_session.h"
#include "src/task.h"
#include "tools/fixture/sample_tree.h"

namespace sampletest {

namespace {

// The global texture table and its records, as the program sets them up.
VxTexTableEntry g_textureTable[kVxTextureTableSize];
VxTexInfo g_texturePool[kVxTextureTableSize];

void ReleaseGame() {
    ResetStageSession();
    if (CurrentModeRow != nullptr) FreeCurrentMode();
    FreeAllTasks();
    StopLandManager();
    LandFreeBuffers();
    InitLandPolygonCache();
    vxClearDisplayListCache();
    ReleaseDataModule();
    SweepDeferredFree(1);
    vxReleaseAllTextures();
    DemoMode = 0;
    PlayerCharacter[0] = 0;
    LandPointLightMode = 0;
}

}  // namespace

void SampleTreeScene::SetUp() {
    ModelScene::SetUp();
    if (HasFatalFailure()) return;
    InstallAllocatorTable();
    if (CurrentModeRow != nullptr) FreeCurrentMode();
    FreeAllTasks();
    SweepDeferredFree(1);
    InitPlayerCommon();
    LandInitBuffers();
    InitLandPolygonCache();
    LandPointLightMode = 0;  // as at program start: entries draw as chunk models
    vxClearDisplayListCache();
    vxInitTextureTable(g_textureTable);
    vxInitTextureInfoPool(g_texturePool);
    tree_ = std::make_unique<testtree::ResourceTree>();
    std::string error;
    ASSERT_TRUE(WriteSampleTree(tree_->Root(), SampleTreeOptions(), &error)) << error;
    ASSERT_EQ(LoadDataModule(), 1);
}

void SampleTreeScene::TearDown() {
    ReleaseGame();
    tree_.reset();
    ModelScene::TearDown();
}

}  // namespace sampletest
