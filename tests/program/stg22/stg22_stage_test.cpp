// Stage 22's module over the sample tree's stage 22: the "stg22" row selects
// it; the init runs the skeleton's twenty-one steps with the stage's tables and
// the free its eleven; after 600 headless frames the free leaves motion slots,
// hooks, hint boxes, fog and the marker's record as they were; the defaults
// hold without light and fog files; and without its land the stage runs with
// the land off, said once.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/win_debug.h"
#include "port/qtx_datadll.h"
#include "port/vx_motion.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/kernel/game_flow.h"
#include "src/land/land.h"
#include "src/kernel/memory.h"
#include "src/kernel/mode.h"
#include "src/object/stage_lights.h"
#include "src/object/stage_messages.h"
#include "src/object/objects.h"
#include "src/kernel/particlecore.h"
#include "src/player/player.h"
#include "src/player/playersub.h"
#include "src/player/score.h"
#include "src/object/set.h"
#include "src/stagecommon/stage_motions.h"
#include "src/stagecommon/stage_skeleton.h"
#include "src/stg22/gravity_boxes.h"
#include "src/stg22/poison_barrier.h"
#include "src/stg22/rails_pistons.h"
#include "src/stg22/shutter22.h"
#include "src/stg22/signal_crates.h"
#include "src/stg22/small_kinds22.h"
#include "src/stg22/stg22.h"
#include "src/stagecommon/ditch.h"
#include "src/stagecommon/laser_fence.h"
#include "src/kernel/task.h"
#include "tests/support/land_scene.h"
#include "tests/support/debug_lines.h"
#include "tests/support/level_tasks.h"
#include "tests/support/stage_module_test.h"
#include "tools/fixture/sample_stage22.h"
#include "tools/fixture/stage_files_writer.h"
#include "tests/support/low_object.h"

namespace {

using stagetest::CountTasks;

VxTexTableEntry g_textureTable[kVxTextureTableSize];
VxTexInfo g_texturePool[kVxTextureTableSize];

using stagetest::CaptureDebugLine;
using stagetest::DebugLines;
using stagetest::SaidContaining;

void OtherHook() {}
void RingDefault() {}
void PanelDefault() {}

class Stg22StageTest : public stagetest::StageModuleTest {
protected:
    void SetUp() override {
        StageModuleTest::SetUp();
        vxInitTextureTable(g_textureTable);
        vxInitTextureInfoPool(g_texturePool);
        CurrentStage = 22;
        TwoPlayerMode = 0;
        DemoMode = 0;
        MiniEventPending = 0;
        StageLogicFrames = 0;
        StageStepLog().clear();
        for (CommonObjectHook& hook : CommonObjectHooks) hook = nullptr;
        saved_[0] = CommonObjectHookDefaults[kHookRingLoss];
        saved_[1] = CommonObjectHookDefaults[kHookItemPanel];
        CommonObjectHookDefaults[kHookRingLoss] = reinterpret_cast<CommonObjectHook>(&RingDefault);
        CommonObjectHookDefaults[kHookItemPanel] = reinterpret_cast<CommonObjectHook>(&PanelDefault);
        ResetCharacterTables();
    }
    void TearDown() override {
        for (CommonObjectHook& hook : CommonObjectHooks) hook = nullptr;
        CommonObjectHookDefaults[kHookRingLoss] = saved_[0];
        CommonObjectHookDefaults[kHookItemPanel] = saved_[1];
        ResetCharacterTables();
        vxUnlockFog();
        StageModuleTest::TearDown();
    }
    std::string Data() const { return tree_.Root() + "/resource/gd_PC"; }
    void WriteStage(const fixture::Stage22Leave& leave = {}) {
        WriteCommonMessages();
        fixture::PeDataModuleBuilder b;
        ASSERT_TRUE(fixture::WriteSampleStage22(b, Data(), nullptr, leave));
        tree_.Write("resource/gd_PC/DLL/Win32/Data_DLL.dll", b.Build());
        ASSERT_EQ(LoadDataModule(), 1);
    }
    // One headless frame: the mode's exec, then every task level.
    void Frame() {
        Stage22Exec();
        ExecAllTaskLevels();
        ++StageLogicFrames;
    }
    void Free() {
        FreeStage22();
        FreeAllTasks();
        SweepDeferredFree(1);
    }
    CommonObjectHook saved_[2] = {};
};

TEST_F(Stg22StageTest, TheRowSelectsTheModuleAndTheStageRunsAndStandsDown) {
    WriteStage();
    // Motion slot 201 filled first by another module keeps its own.
    lowtest::LowObject<VxMotion> theirsRecord;  // below 4 GiB: motion tables may refer in 32 bits
    VxMotion& theirs = *theirsRecord;
    CharacterMotionTable[201] = {201, 5, &theirs};
    const auto other = reinterpret_cast<CommonObjectHook>(&OtherHook);
    CommonObjectHooks[kHookItemPanel] = other;

    size_t heldBefore = 0;
    ASSERT_NO_FATAL_FAILURE(stagetest::SelectModeRowAndInit("stg22", Stage22Mode, "STG22   ", &heldBefore));
    EXPECT_EQ(StageStepLog().size(), 21u);
    EXPECT_NE(LandManagerTask, nullptr);
    EXPECT_NE(SetObjectTask, nullptr);
    EXPECT_NE(ParticleCoreTaskPtr, nullptr);
    EXPECT_EQ(CountTasks(1, "BgExec"), 1);
    for (int16_t id : {86, 200}) {
        ASSERT_NE(CharacterMotionTable[id].motion, nullptr) << id;
        EXPECT_EQ(CharacterMotionTable[id].nodeCount, 62) << id;
    }
    EXPECT_EQ(CharacterMotionTable[201].motion, &theirs);
    EXPECT_EQ(CommonObjectHooks[kHookRingLoss], reinterpret_cast<CommonObjectHook>(&RingDefault));
    EXPECT_EQ(CommonObjectHooks[kHookItemPanel], other);
    EXPECT_NE(HintBoxMessageTable, nullptr);
    EXPECT_EQ(vxFogSettings.enable, 1);
    // The light file's record replaces light 0.
    EXPECT_FLOAT_EQ(StageLights[0].diffuse, fixture::kStage22LightDiffuse);

    for (int f = 0; f < 600; ++f) Frame();
    EXPECT_NE(Stage22Manager, nullptr);
    ASSERT_NE(Stage22BgTask, nullptr);
    GroundMarkerWork* marker = Stage22GroundMarker(Stage22BgTask);
    ASSERT_NE(marker, nullptr);

    CurrentMode->free();
    EXPECT_EQ(CharacterMotionTable[86].motion, nullptr);
    EXPECT_EQ(CharacterMotionTable[200].motion, nullptr);
    EXPECT_EQ(CharacterMotionTable[201].motion, &theirs);
    EXPECT_EQ(CommonObjectHooks[kHookRingLoss], nullptr);
    EXPECT_EQ(CommonObjectHooks[kHookItemPanel], other);
    EXPECT_EQ(HintBoxMessageTable, nullptr);
    EXPECT_EQ(vxFogSettings.enable, 0);
    EXPECT_EQ(LandManagerTask, nullptr);
    EXPECT_EQ(SetObjectTask, nullptr);
    FreeAllTasks();
    SweepDeferredFree(1);
    EXPECT_FALSE(FreeTagged(marker, "test", 1)) << "the marker's record went with its task: a second free is refused";
    EXPECT_EQ(GameBlocksHeld(), heldBefore) << "no block of the stage is left";
    EXPECT_EQ(Stage22BgTask, nullptr);
    EXPECT_EQ(Stage22Manager, nullptr);
    CurrentMode = nullptr;
}

TEST_F(Stg22StageTest, WithoutLightAndFogFilesTheDefaultsHold) {
    fixture::Stage22Leave leave;
    leave.lightAndFog = true;
    WriteStage(leave);
    InitStage22();
    // Light A (1.0, 0.45) in slots 0, 2 and 3; light B (0.5, 0.43) in slot 1.
    for (int slot : {0, 2, 3}) {
        EXPECT_FLOAT_EQ(StageLights[slot].diffuse, 1.0f) << slot;
        EXPECT_FLOAT_EQ(StageLights[slot].ambient, 0.45f) << slot;
        EXPECT_FLOAT_EQ(StageLights[slot].dir[0], 0.3f) << slot;
        EXPECT_FLOAT_EQ(StageLights[slot].dir[1], 0.1f) << slot;
        EXPECT_FLOAT_EQ(StageLights[slot].dir[2], 1.0f) << slot;
    }
    EXPECT_FLOAT_EQ(StageLights[1].diffuse, 0.5f);
    EXPECT_FLOAT_EQ(StageLights[1].ambient, 0.43f);
    EXPECT_FLOAT_EQ(StageFrameNow.fog.farDistance, 100000.0f);
    Free();
}

TEST_F(Stg22StageTest, WithoutItsLandTheStageRunsWithTheLandOff) {
    fixture::Stage22Leave leave;
    leave.land = true;
    leave.stageData = true;
    WriteStage(leave);
    for (int round = 0; round < 2; ++round) {
        InitStage22();
        EXPECT_EQ(StageStepLog().size(), 21u);
        EXPECT_EQ(LandManagerTask, nullptr);
        EXPECT_NE(SetObjectTask, nullptr);
        for (int f = 0; f < 10; ++f) Frame();
        EXPECT_NE(Stage22BgTask, nullptr);
        Free();
        StageStepLog().clear();
    }
    EXPECT_EQ(SaidContaining("objLandTable0022 is not in the data module: the land is off"), 2) << "said by each start";
    EXPECT_EQ(SaidContaining("objLandTable0022_uv is not in the data module"), 1) << "said once";
    EXPECT_EQ(SaidContaining("korvaleStg22Sky"), 1);
}

TEST_F(Stg22StageTest, TheObjectListKeepsItsRows) {
    const ObjectList* list = Stage22ObjectList();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count, 79u);
    struct Case {
        int row;
        const char* name;
        uint8_t workFlags;
        uint16_t flags;
        float range;
    };
    const Case cases[] = {{17, "ORI", 0x02, 0x0001, 1000},     {19, "CGWOOD", 0x02, 0x0001, 2000},
                          {20, "CGIRON", 0x02, 0x0001, 2000},  {25, "SGOLID", 0x02, 0x0001, 2000},
                          {65, "SHUTTER", 0x02, 0x0001, 1000}, {67, "KAZ3", 0x02, 0x0001, 1000},
                          {68, "GSWITCH2", 0x06, 0, 0},        {69, "POISON", 0x02, 0x0001, 1000},
                          {75, "LAZER", 0x06, 0, 0},           {76, "PIC", 0x03, 0, 0},
                          {78, "EECONT", 0x02, 0x0001, 1000},  {59, "SWDRNGC", 0x02, 0, 0},
                          {0, "RING", 2, 0x0011, 600}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        const ObjectListRow& r = list->rows[c.row];
        EXPECT_STREQ(r.name, c.name);
        EXPECT_EQ(r.workFlags, c.workFlags);
        EXPECT_EQ(r.level, 2);
        EXPECT_EQ(r.flags, c.flags);
        EXPECT_FLOAT_EQ(r.rangeSquared, c.range * c.range);
        EXPECT_NE(r.load, nullptr);
    }
}

// The stage's own kinds load through their own functions.
TEST_F(Stg22StageTest, TheKindRowsTakeTheirLoaders) {
    const ObjectList* list = Stage22ObjectList();
    ASSERT_NE(list, nullptr);
    struct Case {
        int row;
        TaskCallback load;
    };
    const Case cases[] = {
        {17, &stg22::LoadSignalCrate},
        {19, &LoadWoodContainer},
        {20, &LoadIronContainer},
        {25, &LoadGravityBox},
        {65, &stg22::LoadShutter},
        {66, &LoadGrindRail},
        {67, &LoadModelObjectKaz3},
        {69, &stg22::LoadPoisonBarrier},
        {70, &stg22::LoadLightA},
        {71, &stg22::LoadLightBcde},
        {72, &LoadDitch},
        {73, &LoadPistonMachine},
        {74, &stg22::LoadCapsule},
        {75, &LoadLaserFence},
        {76, &stg22::LoadPickObject},
        {77, &stg22::LoadArrowSign},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        EXPECT_EQ(list->rows[c.row].load, c.load);
    }
}

}  // namespace
