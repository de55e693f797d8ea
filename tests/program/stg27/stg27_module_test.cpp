// Stage 27's module over the sample stage 27 alone: the "stg27" row selects
// it and a run frees cleanly (motion slot 86 back as it was, the explosion
// hook, the unfogged flag and the light-calculation mode put back); without
// the lamp table the stage runs with no lamps, said once; a lamp count
// running past the data module's end is cut there, said once; without the
// fog files both fog records are off (far 100000).
#include <gtest/gtest.h>

#include <string>

#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/kernel/mode.h"
#include "src/kernel/task.h"
#include "src/land/land.h"
#include "src/object/ef_fog.h"
#include "src/object/ef_tint.h"
#include "src/object/objects.h"
#include "src/player/player.h"
#include "src/player/playersub.h"
#include "src/stagecommon/stage_skeleton.h"
#include "src/stg27/stg27.h"
#include "src/stg27/stg27_bg.h"
#include "tests/support/debug_lines.h"
#include "tests/support/stage_module_test.h"
#include "tools/fixture/sample_stage27.h"
#include "tools/fixture/stage_files_writer.h"

namespace {

VxTexTableEntry g_stg27TextureTable[kVxTextureTableSize];
VxTexInfo g_stg27TexturePool[kVxTextureTableSize];

using stagetest::SaidContaining;

class Stg27ModuleTest : public stagetest::StageModuleTest {
protected:
    void SetUp() override {
        StageModuleTest::SetUp();
        vxInitTextureTable(g_stg27TextureTable);
        vxInitTextureInfoPool(g_stg27TexturePool);
        CurrentStage = 27;
        TwoPlayerMode = 0;
        DemoMode = 0;
        MiniEventPending = 0;
        StoryNumber = 0;
        StageFrameCounter = 0;
        for (CommonObjectHook& hook : CommonObjectHooks) hook = nullptr;
        ResetCharacterTables();
    }
    void TearDown() override {
        for (CommonObjectHook& hook : CommonObjectHooks) hook = nullptr;
        ResetCharacterTables();
        vxUnlockFog();
        StageModuleTest::TearDown();
    }
    std::string Data() const { return tree_.Root() + "/resource/gd_PC"; }
    void WriteStage(const fixture::Stage27Leave& leave = {}) {
        WriteCommonMessages();
        fixture::PeDataModuleBuilder b;
        ASSERT_TRUE(fixture::WriteSampleStage27(b, Data(), nullptr, leave));
        tree_.Write("resource/gd_PC/DLL/Win32/Data_DLL.dll", b.Build());
        ASSERT_EQ(LoadDataModule(), 1);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            Stage27Exec();
            ExecAllTaskLevels();
            ++StageFrameCounter;
        }
    }
    void EndRun(size_t heldBefore) {
        CurrentMode->free();
        FreeAllTasks();
        SweepDeferredFree(1);
        EXPECT_EQ(GameBlocksHeld(), heldBefore) << "no block of the stage is left";
        CurrentMode = nullptr;
    }
};

TEST_F(Stg27ModuleTest, TheRowSelectsTheModuleAndARunFreesCleanly) {
    WriteStage();
    ASSERT_EQ(CharacterMotionTable[86].motion, nullptr);
    size_t heldBefore = 0;
    ASSERT_NO_FATAL_FAILURE(stagetest::SelectModeRowAndInit("stg27", Stage27Mode, "STG27   ", &heldBefore));
    EXPECT_EQ(StageStepLog().size(), 21u);
    EXPECT_NE(LandManagerTask, nullptr);
    ASSERT_NE(stg27::BgTask, nullptr);
    ASSERT_NE(CharacterMotionTable[86].motion, nullptr);
    EXPECT_EQ(CharacterMotionTable[86].nodeCount, 33);
    EXPECT_EQ(UnfoggedItemsFlag, 1);
    EXPECT_EQ(ExplosionHook, &Stage27LightBombHook);
    EXPECT_EQ(Stage27DataNow.lampCount, 2);
    Frames(120);
    EXPECT_EQ(VxLightAttenCode, 1);
    // An explosion beside the camera makes a bomb the free takes away.
    const VxVector at = LandViewCameras[0].pos, still{0, 0, 0};
    Stage27LightBombHook(&at, &still, 10.0f, 0.0f);
    EXPECT_NE(stg27::LightBombSlots[3], nullptr);
    Frames(5);
    EndRun(heldBefore);
    EXPECT_EQ(CharacterMotionTable[86].motion, nullptr) << "slot 86 is back as it was";
    EXPECT_EQ(ExplosionHook, nullptr);
    EXPECT_EQ(UnfoggedItemsFlag, 0);
    EXPECT_EQ(VxLightAttenCode, 2);
    EXPECT_EQ(stg27::BgTask, nullptr);
    EXPECT_EQ(stg27::LightBombInUse, 0u);
}

TEST_F(Stg27ModuleTest, WithoutTheLampTableTheStageRunsWithNoLampsSaidOnce) {
    fixture::Stage27Leave leave;
    leave.lamps = true;
    WriteStage(leave);
    size_t heldBefore = 0;
    ASSERT_NO_FATAL_FAILURE(stagetest::SelectModeRowAndInit("stg27", Stage27Mode, "STG27   ", &heldBefore));
    EXPECT_EQ(Stage27DataNow.lampCount, 0);
    Frames(30);
    EXPECT_EQ(SaidContaining("ligc_stg27 or its count is not in the data module"), 1);
    EndRun(heldBefore);
}

TEST_F(Stg27ModuleTest, ALampCountPastTheDataModuleIsCutThereSaidOnce) {
    fixture::Stage27Leave leave;
    leave.lampCountExtra = 100000;
    WriteStage(leave);
    size_t heldBefore = 0;
    ASSERT_NO_FATAL_FAILURE(stagetest::SelectModeRowAndInit("stg27", Stage27Mode, "STG27   ", &heldBefore));
    // The two rows written last, and nothing past the module's end.
    EXPECT_GE(Stage27DataNow.lampCount, 2);
    EXPECT_LT(Stage27DataNow.lampCount, int32_t(kStage27LampCapacity));
    EXPECT_TRUE(InsideDataModule(Stage27DataNow.lamps, sizeof(Stage27LampRecord) * size_t(Stage27DataNow.lampCount)));
    EXPECT_FALSE(InsideDataModule(Stage27DataNow.lamps + Stage27DataNow.lampCount, sizeof(Stage27LampRecord)));
    Frames(30);
    EXPECT_EQ(SaidContaining("ligc_stg27 runs past the data module"), 1);
    EndRun(heldBefore);
}

TEST_F(Stg27ModuleTest, WithoutTheFogFilesBothFogsAreOff) {
    fixture::Stage27Leave leave;
    leave.fogFiles = true;
    WriteStage(leave);
    size_t heldBefore = 0;
    ASSERT_NO_FATAL_FAILURE(stagetest::SelectModeRowAndInit("stg27", Stage27Mode, "STG27   ", &heldBefore));
    EXPECT_GE(Stage27FogA()->farDistance, kFogOffDistance);
    EXPECT_GE(Stage27FogB()->farDistance, kFogOffDistance);
    Frames(10);
    EndRun(heldBefore);
}

}  // namespace
