// Stage 30's module over its sample stage: the "stg30" row selects it; the
// init runs the frame's twenty-one steps with the stage's tables, and the
// stage's own settings (draw distance, low-gravity debris, the fog records and
// the fog task's blend) stand after it; 600 frames run and the free gives back
// every block and motion slot 86; the land animation's texture coordinates and
// pulse colours follow the stage clock; and a data module without the
// stage's land, animation table or stage data still runs the stage.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/win_debug.h"
#include "port/qtx_datadll.h"
#include "port/vx_chunk.h"
#include "port/vx_motion.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/camera/camera.h"
#include "src/kernel/game_flow.h"
#include "src/land/land.h"
#include "src/kernel/memory.h"
#include "src/kernel/mode.h"
#include "src/object/crash3d.h"
#include "src/object/ef_fog.h"
#include "src/object/stage_lights.h"
#include "src/object/stage_messages.h"
#include "src/object/objects.h"
#include "src/kernel/particlecore.h"
#include "src/player/player.h"
#include "src/player/playersub.h"
#include "src/player/score.h"
#include "src/object/set.h"
#include "src/kernel/stage_data.h"
#include "src/stagecommon/stage_skeleton.h"
#include "src/stg30/stg30.h"
#include "src/stg30/stg30_bg.h"
#include "src/kernel/task.h"
#include "src/kernel/vx_sortqueue.h"
#include "src/kernel/world_freeze.h"
#include "tests/support/land_scene.h"
#include "tests/support/debug_lines.h"
#include "tests/support/level_tasks.h"
#include "tests/support/stage_module_test.h"
#include "tools/fixture/sample_stage30.h"
#include "tools/fixture/stage_files_writer.h"

namespace {

using stagetest::CountTasks;

VxTexTableEntry g_stg30StageTextureTable[kVxTextureTableSize];
VxTexInfo g_stg30StageTexturePool[kVxTextureTableSize];

using stagetest::CaptureDebugLine;
using stagetest::DebugLines;
using stagetest::SaidContaining;

// The spec's scroll offset, worked out here: a = (35 f) mod 65536, the
// product speed x a kept to 16 bits, then its remainder by 512.
int32_t ExpectedOffsetUnsigned(int32_t speed, uint32_t f) {
    const uint32_t a = (35u * f) % 65536u;
    const uint32_t product = uint32_t(speed * int64_t(a)) & 0xFFFFu;
    return int32_t(product % 512u);
}

// Each colour channel of the blend from 0x10 to 0xFF by 0.5 + 0.5 sin(512 f)
// (65536 angle units a turn); the alpha stays 0xFF.
int ExpectedPulseGrey(uint32_t f) {
    const double t = 0.5 + 0.5 * std::sin(double(512u * f % 65536u) * 2.0 * 3.14159265358979 / 65536.0);
    return int(0x10 + (0xFF - 0x10) * t);
}

class Stg30StageTest : public stagetest::StageModuleTest {
protected:
    void SetUp() override {
        StageModuleTest::SetUp();
        vxInitTextureTable(g_stg30StageTextureTable);
        vxInitTextureInfoPool(g_stg30StageTexturePool);
        CurrentStage = 30;
        TwoPlayerMode = 0;
        DemoMode = 0;
        MiniEventPending = 0;
        StageFrameCounter = 0;
        FreezeByte = 0;
        FogRequestBytes[0] = FogRequestBytes[1] = 0;
        StageStepLog().clear();
        for (CommonObjectHook& hook : CommonObjectHooks) hook = nullptr;
        ResetCharacterTables();
        savedDebris_ = CrashDebrisSettings;
    }
    void TearDown() override {
        for (CommonObjectHook& hook : CommonObjectHooks) hook = nullptr;
        ResetCharacterTables();
        for (CameraState*& c : CameraStates) c = nullptr;
        PlayerTasks[0] = PlayerTasks[1] = nullptr;
        PlayerObjectWorks[0] = PlayerObjectWorks[1] = nullptr;
        FreezeByte = 0;
        FogRequestBytes[0] = FogRequestBytes[1] = 0;
        CrashDebrisSettings = savedDebris_;
        vxUnlockFog();
        StageModuleTest::TearDown();
    }
    std::string Data() const { return tree_.Root() + "/resource/gd_PC"; }
    void WriteStage(const fixture::Stage30Leave& leave = {}, bool load = true) {
        WriteCommonMessages();
        fixture::PeDataModuleBuilder b;
        ASSERT_TRUE(fixture::WriteSampleStage30(b, Data(), nullptr, leave));
        if (!load) return;
        tree_.Write("resource/gd_PC/DLL/Win32/Data_DLL.dll", b.Build());
        ASSERT_EQ(LoadDataModule(), 1);
    }
    void Frame() {
        Stage30Exec();
        ExecAllTaskLevels();
        ++StageFrameCounter;
    }
    void Free() {
        FreeStage30();
        FreeAllTasks();
        SweepDeferredFree(1);
    }
    CrashDebrisSettingsRecord savedDebris_ = {};
};

TEST_F(Stg30StageTest, TheRowSelectsTheModuleAndTheStageRunsAndStandsDown) {
    WriteStage();
    CrashDebrisSettings = {0.5f, 0.5f, 5, 5.0f};
    size_t heldBefore = 0;
    ASSERT_NO_FATAL_FAILURE(stagetest::SelectModeRowAndInit("stg30", Stage30Mode, "STG30   ", &heldBefore));
    EXPECT_EQ(StageStepLog().size(), 21u);
    EXPECT_NE(LandManagerTask, nullptr);
    // The sorted land lit by its point lights, chosen by each entry's height.
    EXPECT_NE(EpTask, nullptr);
    EXPECT_EQ(LandPointLightMode, 1);
    EXPECT_EQ(LandHeightLights, 1);
    EXPECT_NE(SetObjectTask, nullptr);
    EXPECT_NE(ParticleCoreTaskPtr, nullptr);
    EXPECT_EQ(CountTasks(1, "BgExec"), 1);
    ASSERT_NE(StageFrameNow.backgroundTask, nullptr);
    ASSERT_NE(CharacterMotionTable[86].motion, nullptr);
    EXPECT_EQ(CharacterMotionTable[86].nodeCount, 62);
    EXPECT_NE(HintBoxMessageTable, nullptr);
    EXPECT_FLOAT_EQ(StageLights[0].diffuse, fixture::kStage30LightDiffuse) << "the light file's one record";
    EXPECT_FLOAT_EQ(StageLights[1].diffuse, 0.5f) << "light B where the file has no record";
    EXPECT_FLOAT_EQ(StageLights[1].ambient, 0.43f);
    // One-player draw distance, written into the ground's table.
    auto* ground = static_cast<LandTable*>(QTX_GetDataDllSymbol("objLandTable0030"));
    ASSERT_NE(ground, nullptr);
    EXPECT_FLOAT_EQ(ground->drawDistance, 4000.0f);
    EXPECT_EQ(Stage30RailCount(), 61);
    // Low-gravity debris.
    EXPECT_FLOAT_EQ(CrashDebrisSettings.damping, 0.99f);
    EXPECT_FLOAT_EQ(CrashDebrisSettings.gravity, 0.038f);
    EXPECT_EQ(CrashDebrisSettings.lifeBase, 90);
    EXPECT_FLOAT_EQ(CrashDebrisSettings.lifeRange, 30.0f);
    // The two fog records and the no-fog record; the blend starts from A.
    EXPECT_EQ(Stage30FogA.colour & 0xFFFFFFu, fixture::kStage30FogAColour);
    EXPECT_FLOAT_EQ(Stage30FogA.farDistance, fixture::kStage30FogAFar);
    EXPECT_EQ(Stage30FogB.colour & 0xFFFFFFu, fixture::kStage30FogBColour);
    EXPECT_FLOAT_EQ(Stage30FogB.farDistance, fixture::kStage30FogBFar);
    EXPECT_FLOAT_EQ(NoFogData.farDistance, 100000.0f);
    EXPECT_EQ(NoFogData.colour, 0u);
    EXPECT_EQ(FogBlend.a, &Stage30FogA);
    EXPECT_EQ(FogBlend.b, &Stage30FogB);
    EXPECT_FLOAT_EQ(FogBlend.factor, 0.0f);
    EXPECT_NE(FogTask, nullptr);
    EXPECT_EQ(FogControl.a, &Stage30FogA) << "the fog task reads the blend";
    EXPECT_EQ(FogControl.b, &Stage30FogB);
    // The pulsing pad's sphere, written wrong, made afresh from its corners.
    const float* q = fixture::kStage30PulsePad;
    ASSERT_NE(Stage30DataNow.landUv, nullptr);
    const VxChunkModel* pad = Stage30DataNow.landUv->entries[1].object->chunkModel();
    EXPECT_FLOAT_EQ(pad->center[0], q[0]);
    EXPECT_FLOAT_EQ(pad->center[1], q[1]);
    EXPECT_FLOAT_EQ(pad->center[2], q[2]);
    EXPECT_NEAR(pad->r, q[3] * std::sqrt(2.0f), 1e-3f);

    for (int f = 0; f < 600; ++f) Frame();
    ASSERT_NE(Stage30BgTask, nullptr);
    EXPECT_EQ(vxFogSettings.enable, 1) << "the fog task applies fog A";
    EXPECT_FLOAT_EQ(vxFogSettings.end, fixture::kStage30FogAFar);

    CurrentMode->free();
    EXPECT_EQ(CharacterMotionTable[86].motion, nullptr) << "slot 86 is back";
    EXPECT_EQ(CommonObjectHooks[kHookRingLoss], nullptr);
    EXPECT_EQ(HintBoxMessageTable, nullptr);
    EXPECT_EQ(vxFogSettings.enable, 0);
    EXPECT_EQ(LandManagerTask, nullptr);
    EXPECT_EQ(SetObjectTask, nullptr);
    EXPECT_EQ(FogTask, nullptr);
    // The debris settings stay as the stage set them.
    EXPECT_FLOAT_EQ(CrashDebrisSettings.gravity, 0.038f);
    FreeAllTasks();
    SweepDeferredFree(1);
    EXPECT_EQ(Stage30BgTask, nullptr);
    EXPECT_EQ(GameBlocksHeld(), heldBefore) << "no block of the stage is left";
    CurrentMode = nullptr;
}

TEST_F(Stg30StageTest, TwoPlayersDrawTheGroundTo3000) {
    WriteStage();
    TwoPlayerMode = 1;
    InitStage30();
    auto* ground = static_cast<LandTable*>(QTX_GetDataDllSymbol("objLandTable0030"));
    ASSERT_NE(ground, nullptr);
    EXPECT_FLOAT_EQ(ground->drawDistance, 3000.0f);
    Free();
    TwoPlayerMode = 0;
}

// The scroll row's texture coordinates and the pulse row's vertex colours
// after the task's frame at several stage frames.
TEST_F(Stg30StageTest, TheLandAnimationFollowsTheStageClock) {
    WriteStage();
    InitStage30();
    ASSERT_NE(StageFrameNow.backgroundTask, nullptr);
    Task* bg = StageFrameNow.backgroundTask;
    ASSERT_EQ(Stage30DataNow.uvcCount, 2);
    const VxChunkModel* scroll = Stage30DataNow.landUv->entries[0].object->chunkModel();
    const VxChunkModel* pulse = Stage30DataNow.landUv->entries[1].object->chunkModel();
    for (uint32_t f : {0u, 1u, 10u, 64u, 100u, 1873u, 70000u}) {
        SCOPED_TRACE(f);
        StageFrameCounter = f;
        stg30::BgExec(bg);
        for (int j = 0; j < 4; ++j) {
            const int16_t* entry = scroll->plist + 6 + 3 * j;
            const int32_t du = int16_t(entry[1]) - fixture::kStage30ScrollKeyU;
            const int32_t dv = int16_t(entry[2]) - fixture::kStage30ScrollKeyV;
            // The offset is the 16-bit product's remainder by 512: the same as
            // the unsigned remainder up to whole turns of 512 (two texture
            // repeats), and below 512 in size.
            for (auto [d, speed] : {std::pair{du, int32_t(fixture::kStage30ScrollUSpeed)},
                                    std::pair{dv, int32_t(fixture::kStage30ScrollVSpeed)}}) {
                EXPECT_LT(std::abs(d), 512);
                EXPECT_EQ(((d - ExpectedOffsetUnsigned(speed, f)) % 512 + 512) % 512, 0) << d;
            }
        }
        // Small positive products have one answer.
        if (f == 1) {
            EXPECT_EQ(int16_t(scroll->plist[7]), fixture::kStage30ScrollKeyU + (7 * 35) % 512);
            EXPECT_EQ(int16_t(scroll->plist[8]), fixture::kStage30ScrollKeyV + (300 * 35) % 512);
        }
        const int grey = ExpectedPulseGrey(f);
        for (int i = 0; i < 4; ++i) {
            const uint32_t rgba = uint32_t(pulse->vlist[2 + 4 * i + 3]);
            // The chunk keeps its colours as red, green, blue, alpha bytes.
            EXPECT_EQ(rgba & 0xFF, 0xFFu) << "alpha";
            for (int shift : {8, 16, 24}) EXPECT_NEAR(int((rgba >> shift) & 0xFF), grey, 1) << std::hex << rgba;
        }
    }
    Free();
}

TEST_F(Stg30StageTest, WithoutTheAnimationTableTheLandStandsStillSaidOnce) {
    fixture::Stage30Leave leave;
    leave.uvc = true;
    WriteStage(leave);
    for (int round = 0; round < 2; ++round) {
        InitStage30();
        EXPECT_EQ(Stage30DataNow.uvc, nullptr);
        EXPECT_EQ(Stage30DataNow.uvcCount, 0);
        for (int f = 0; f < 5; ++f) Frame();
        Free();
    }
    EXPECT_EQ(SaidContaining("uvcinfo_stg30 or uvcCount_stg30 is not in the data module"), 1);
}

TEST_F(Stg30StageTest, ACountBeyondTheTableIsCutToTheImage) {
    fixture::Stage30Leave leave;
    leave.uvcCount = 1000000;
    WriteStage(leave);
    InitStage30();
    EXPECT_GE(Stage30DataNow.uvcCount, 2);
    EXPECT_LT(Stage30DataNow.uvcCount, 1000000);
    EXPECT_EQ(SaidContaining("uvcCount_stg30 names 1000000 rows"), 1);
    // The two real rows still animate.
    StageFrameCounter = 1;
    stg30::BgExec(StageFrameNow.backgroundTask);
    const VxChunkModel* scroll = Stage30DataNow.landUv->entries[0].object->chunkModel();
    EXPECT_EQ(int16_t(scroll->plist[7]), fixture::kStage30ScrollKeyU + 7 * 35);
    for (int f = 0; f < 5; ++f) Frame();
    Free();
}

TEST_F(Stg30StageTest, WithoutItsLandAndStageDataTheStageRunsWithTheLandOff) {
    fixture::Stage30Leave leave;
    leave.land = true;
    leave.stageData = true;
    leave.uvc = true;
    WriteStage(leave);
    InitStage30();
    EXPECT_EQ(StageStepLog().size(), 21u);
    EXPECT_EQ(LandManagerTask, nullptr);
    EXPECT_NE(SetObjectTask, nullptr);
    EXPECT_EQ(Stage30RailCount(), 0);
    for (int f = 0; f < 20; ++f) Frame();
    EXPECT_NE(Stage30BgTask, nullptr);
    Free();
    EXPECT_EQ(SaidContaining("objLandTable0030 is not in the data module: the land is off"), 1);
}

TEST_F(Stg30StageTest, WithoutAnyDataModuleTheStageRuns) {
    WriteStage({}, false);
    const size_t heldBefore = GameBlocksHeld();
    InitStage30();
    EXPECT_EQ(StageStepLog().size(), 21u);
    EXPECT_EQ(LandManagerTask, nullptr);
    for (int f = 0; f < 20; ++f) Frame();
    EXPECT_NE(Stage30BgTask, nullptr);
    Free();
    EXPECT_EQ(GameBlocksHeld(), heldBefore);
}

TEST_F(Stg30StageTest, TheObjectListKeepsItsRows) {
    const ObjectList* list = Stage30ObjectList();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count, 87u);
    struct Case {
        int row;
        const char* name;
        uint8_t workFlags;
        uint16_t flags;
        float range;
    };
    const Case cases[] = {
        {65, "GLIND", 0x06, 0x0001, 1000},
        {66, "GLINDRB", 0x02, 0x0001, 1000},
        {67, "METEO_MOVE", 0x02, 0, 0},
        {68, "METEO_SET", 0x02, 0, 0},
        {69, "FRSTAGE", 0x06, 0x0001, 1000},
        {70, "GLIND_B", 0x06, 0x0001, 1000},
        {71, "STROCKET", 0x06, 0, 0},
        {72, "SIGNEND", 0x02, 0x0001, 1000},
        {73, "FRSTAGE_FAR", 0x06, 0x0001, 2500},
        {74, "RINGKAZ", 0x02, 0x0001, 1500},
        {75, "ARROW", 0x02, 0x0001, 600},
        {76, "BURST", 0x02, 0x0001, 3000},
        {77, "SIGNENDE", 0x02, 0x0001, 800},
        {78, "LIGHTBAR", 0x02, 0x0001, 800},
        {79, "METEO_MOVE_FAR", 0x02, 0x0001, 2500},
        {80, "METEO_SET_FAR", 0x02, 0x0001, 2500},
        {81, "SIGNSHIP", 0x02, 0x0001, 1000},
        {82, "SIGNTRICK", 0x02, 0x0001, 1000},
        {83, "PIC", 0x03, 0, 0},
        {85, "SE_TUNNEL", 0x02, 0, 0},
        {0, "RING", 2, 0x0011, 600},
        {57, "E GOLD", 2, 0x0005, 0},
    };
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
    // The far rows load as their near twins do.
    EXPECT_EQ(list->rows[73].load, list->rows[69].load);
    EXPECT_EQ(list->rows[79].load, list->rows[67].load);
    EXPECT_EQ(list->rows[80].load, list->rows[68].load);
}

}  // namespace
