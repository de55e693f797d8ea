// Stage 33's module over its sample stage: the "stg33" row selects it; the
// bat meets a digger rival in player slot 1 and the digger a bat (kind byte 3,
// no pad), anyone else nobody; the set files read are exactly "set0033_s.bin"
// and "set0033_u.bin"; the arena's lights, fog (read, then off), music, hooks
// and tables are as the stage has them, and the free puts the hooks back and
// leaves no block; a data module without the stage's own records runs with
// the plain stand-in, said once.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "port/qtx_datadll.h"
#include "port/vx_chunk.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/camera/camera.h"
#include "src/kernel/game_flow.h"
#include "src/land/land.h"
#include "src/kernel/memory.h"
#include "src/kernel/mode.h"
#include "src/object/ef_flash.h"
#include "src/object/ef_fog.h"
#include "src/object/stage_lights.h"
#include "src/object/objects.h"
#include "src/kernel/particlecore.h"
#include "src/player/player.h"
#include "src/player/player_actions.h"
#include "src/player/player_input.h"
#include "src/player/playersub.h"
#include "src/object/set.h"
#include "src/sound/adx.h"
#include "src/sound/sound.h"
#include "src/kernel/stage_data.h"
#include "src/stagecommon/light_effect.h"
#include "src/stagecommon/stage_skeleton.h"
#include "src/stg33/control_velisse.h"
#include "src/stg33/stg33.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "tests/support/debug_lines.h"
#include "tests/support/level_tasks.h"
#include "tests/support/object_list_rows.h"
#include "tests/support/stage_module_test.h"
#include "tools/fixture/sample_stage33.h"
#include "tools/fixture/stage_data_writer.h"

namespace {

using stagetest::CountTasks;
using stagetest::FindTask;
using stagetest::SaidContaining;

VxTexTableEntry g_textureTable[kVxTextureTableSize];
VxTexInfo g_texturePool[kVxTextureTableSize];

class Stg33StageTest : public stagetest::StageModuleTest {
protected:
    void SetUp() override {
        StageModuleTest::SetUp();
        vxInitTextureTable(g_textureTable);
        vxInitTextureInfoPool(g_texturePool);
        CurrentStage = 33;
        TwoPlayerMode = 0;
        MissionNumber = 0;
        DemoMode = 0;
        MiniEventPending = 0;
        StageFrameCounter = 0;
        FreezeByte = 0;
        PlayerCharacter[0] = 0;
        PlayerControlEnabled[0] = PlayerControlEnabled[1] = 1;
        StageStepLog().clear();
        for (CommonObjectHook& hook : CommonObjectHooks) hook = nullptr;
        ResetCharacterTables();
    }
    void TearDown() override {
        for (CommonObjectHook& hook : CommonObjectHooks) hook = nullptr;
        ResetCharacterTables();
        for (CameraState*& c : CameraStates) c = nullptr;
        PlayerTasks[0] = PlayerTasks[1] = nullptr;
        PlayerObjectWorks[0] = PlayerObjectWorks[1] = nullptr;
        PlayerCharacter[0] = 0;
        TwoPlayerMode = 0;
        MissionNumber = 0;
        FreezeByte = 0;
        vxUnlockFog();
        StageModuleTest::TearDown();
    }
    std::string Data() const { return tree_.Root() + "/resource/gd_PC"; }
    void WriteStage(const fixture::Stage33Leave& leave = {}) {
        WriteCommonMessages();
        fixture::PeDataModuleBuilder b;
        ASSERT_TRUE(fixture::WriteSampleStage33(b, Data(), nullptr, leave));
        fixture::WriteSampleStageData(b);
        tree_.Write("resource/gd_PC/DLL/Win32/Data_DLL.dll", b.Build());
        ASSERT_EQ(LoadDataModule(), 1);
    }
    void Frame() {
        Stage33Exec();
        ExecAllTaskLevels();
        ++StageFrameCounter;
    }
    void Free() {
        FreeStage33();
        FreeAllTasks();
        SweepDeferredFree(1);
    }
    static uint32_t SetEntries() {
        const void* data = StageFrameNow.setData;
        if (data == nullptr) return 0;
        uint32_t count = 0;
        std::memcpy(&count, data, sizeof count);
        return count;
    }
};

TEST_F(Stg33StageTest, TheRowSelectsTheModuleAndTheArenaIsBuiltAndTakenDown) {
    WriteStage();
    StopBgm();
    size_t heldBefore = 0;
    ASSERT_NO_FATAL_FAILURE(stagetest::SelectModeRowAndInit("stg33", Stage33Mode, "STG33   ", &heldBefore));
    EXPECT_NE(LandManagerTask, nullptr);
    EXPECT_NE(SetObjectTask, nullptr);
    EXPECT_NE(ParticleCoreTaskPtr, nullptr);
    EXPECT_EQ(CountTasks(1, "BgExec"), 1);
    EXPECT_EQ(PlayerTasks[1], nullptr) << "the hero brings no rival";
    // Lights A, B, A, A (no light file).
    for (int i : {0, 2, 3}) {
        EXPECT_FLOAT_EQ(StageLights[i].diffuse, 1.0f) << i;
        EXPECT_FLOAT_EQ(StageLights[i].ambient, 0.45f) << i;
    }
    EXPECT_FLOAT_EQ(StageLights[1].diffuse, 0.5f);
    EXPECT_FLOAT_EQ(StageLights[1].ambient, 0.43f);
    // The fog file is read and the fog task runs, but the arena has no fog.
    EXPECT_NE(FogTask, nullptr);
    EXPECT_EQ(StageFrameNow.fog.colour & 0xFFFFFFu, fixture::kStage33FogColour) << "the fog file is read";
    EXPECT_EQ(vxFogSettings.enable, 0);
    EXPECT_EQ(CurrentBgmName(), "BOSS_03.ADX");
    EXPECT_TRUE(BgmPlaying()) << "played at once: no mini event is pending";
    // The ring scatter, the item panel and the flash.
    EXPECT_NE(CommonObjectHooks[kHookRingLoss], nullptr);
    EXPECT_NE(CommonObjectHooks[kHookItemPanel], nullptr);
    EXPECT_EQ(CommonObjectHooks[8], reinterpret_cast<CommonObjectHook>(&CreateFlashKindEx));
    EXPECT_EQ(SetEntries(), uint32_t(fixture::kStage33SetRings));

    for (int f = 0; f < 120; ++f) Frame();
    EXPECT_EQ(vxFogSettings.enable, 0) << "still without fog";

    CurrentMode->free();
    EXPECT_EQ(CommonObjectHooks[kHookRingLoss], nullptr);
    EXPECT_EQ(CommonObjectHooks[kHookItemPanel], nullptr);
    EXPECT_EQ(CommonObjectHooks[8], nullptr) << "the flash hook is taken back";
    EXPECT_EQ(LandManagerTask, nullptr);
    EXPECT_EQ(SetObjectTask, nullptr);
    EXPECT_EQ(ParticleCoreTaskPtr, nullptr);
    FreeAllTasks();
    SweepDeferredFree(1);
    EXPECT_EQ(Stage33BgTask, nullptr);
    EXPECT_EQ(GameBlocksHeld(), heldBefore) << "no block of the stage is left";
    CurrentMode = nullptr;
}

// A flash hook some other code put in stays where it is, and stays after the
// free.
TEST_F(Stg33StageTest, AFlashHookAlreadyInPlaceIsKept) {
    WriteStage();
    const CommonObjectHook other = CommonObjectHookDefaults[kHookRingLoss];
    CommonObjectHooks[8] = other;
    InitStage33();
    EXPECT_EQ(CommonObjectHooks[8], other);
    Free();
    EXPECT_EQ(CommonObjectHooks[8], other);
}

// The bat meets the digger, the digger the bat; the rival stands at its duel
// start with kind byte 3 and no pad, and one "ControlVelisse" task on level 0
// drives the duel; other characters meet nobody and get no such task.
TEST_F(Stg33StageTest, TheOtherTreasureHunterComesAsTheRival) {
    struct Case {
        int8_t player0;
        int rival;  // -1: none
    };
    for (const Case c : {Case{5, 4}, Case{4, 5}, Case{0, -1}, Case{2, -1}, Case{3, -1}}) {
        SCOPED_TRACE(int(c.player0));
        WriteStage();
        PlayerCharacter[0] = c.player0;
        PlayerControlEnabled[1] = 1;
        InitStage33();
        if (c.rival < 0) {
            EXPECT_EQ(PlayerTasks[1], nullptr);
            EXPECT_EQ(PlayerControlEnabled[1], 1) << "nothing to take the pad from";
            EXPECT_EQ(CountTasks(0, "ControlVelisse"), 0);
        } else {
            ASSERT_NE(PlayerTasks[1], nullptr);
            ASSERT_NE(PlayerObjectWorks[1], nullptr);
            ASSERT_NE(PlayerWorks[1], nullptr);
            EXPECT_EQ(PlayerWorks[1]->characterId, c.rival);
            EXPECT_EQ(PlayerObjectWorks[1]->kind, 3);
            EXPECT_EQ(PlayerControlEnabled[1], 0);
            EXPECT_EQ(CountTasks(0, "ControlVelisse"), 1);
            if (Task* control = FindTask(0, "ControlVelisse")) EXPECT_EQ(control->exec, &ControlVelisse);
            EXPECT_EQ(SaidContaining(c.rival == 4 ? "stg33: the digger comes as the rival"
                                                  : "stg33: the bat comes as the rival"),
                      1);
            const float* s = fixture::kStage33Starts[1];
            EXPECT_FLOAT_EQ(PlayerObjectWorks[1]->pos.x, s[0]);
            EXPECT_FLOAT_EQ(PlayerObjectWorks[1]->pos.z, s[2]);
            EXPECT_NEAR(PlayerObjectWorks[1]->pos.y, s[1], 15.0f);
        }
        Free();
        PlayerTasks[0] = PlayerTasks[1] = nullptr;
        PlayerObjectWorks[0] = PlayerObjectWorks[1] = nullptr;
        ResetCharacterTables();
        for (CommonObjectHook& hook : CommonObjectHooks) hook = nullptr;
    }
}

// In two-player play and in the fifth mission the other stages look for
// "_2p" and "_hd" variants; this stage reads its own pair only.
TEST_F(Stg33StageTest, OnlyTheStagesOwnSetFilesAreRead) {
    WriteStage();
    struct Case {
        int8_t twoPlayer;
        uint8_t mission;
    };
    for (const Case c : {Case{0, 0}, Case{1, 0}, Case{0, 4}}) {
        SCOPED_TRACE(int(c.twoPlayer) * 10 + c.mission);
        TwoPlayerMode = c.twoPlayer;
        MissionNumber = c.mission;
        InitStage33();
        EXPECT_EQ(SetEntries(), uint32_t(fixture::kStage33SetRings));
        Free();
        for (CommonObjectHook& hook : CommonObjectHooks) hook = nullptr;
    }
}

// Consecutive frames step the warning counter 1, 2, ..., 12, 0, 1, ... and the
// sign's texture chunk follows it in its low 14 bits, its top two bits kept.
TEST_F(Stg33StageTest, TheWarningCounterRunsThroughThirteenPictures) {
    WriteStage();
    InitStage33();
    ASSERT_NE(Stage33BgTask, nullptr);
    ASSERT_NE(Stage33DataNow.warningTree, nullptr);
    VxChunkModel* model = Stage33DataNow.warningTree->chunkModel();
    ASSERT_NE(model, nullptr);
    // The square's texture chunk is its first polygon word pair; mark its top
    // bits.
    model->plist[1] = int16_t(uint16_t(model->plist[1]) | 0xC000u);
    for (int k = 1; k <= 30; ++k) {
        Stage33BgExec(Stage33BgTask);
        const int expected = k % 13;
        EXPECT_EQ(Stage33WarningCounter(Stage33BgTask), expected) << k;
        EXPECT_EQ(uint16_t(model->plist[1]), uint16_t(0xC000u | expected)) << k;
    }
    Free();
}

TEST_F(Stg33StageTest, TheLastRowOfTheObjectListIsTheLightFlare) {
    // 38 rows; the last is the flickering flare stage 32 places too, with
    // work flags 2, no row flags and the default range.
    const ObjectList* list = Stage33ObjectList();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count, 38u);
    const stagetest::ExpectedListRow rows[] = {{37, "LIGHTEFF", 0x02, 0, 0.0f, &LoadLightEff}};
    stagetest::ExpectListRows(list, rows);
}

TEST_F(Stg33StageTest, WithoutItsOwnRecordsTheStageRunsWithThePlainSignSaidOnce) {
    fixture::Stage33Leave leave;
    leave.stageData = true;
    leave.uvc = true;
    leave.land = true;
    WriteStage(leave);
    const size_t heldBefore = GameBlocksHeld();
    for (int round = 0; round < 2; ++round) {
        InitStage33();
        EXPECT_EQ(Stage33DataNow.warningTree, nullptr);
        EXPECT_EQ(LandManagerTask, nullptr);
        for (int f = 0; f < 20; ++f) Frame();
        EXPECT_NE(Stage33BgTask, nullptr);
        Free();
        for (CommonObjectHook& hook : CommonObjectHooks) hook = nullptr;
    }
    EXPECT_EQ(SaidContaining(Stg33DataName(Stg33Data::WarningTree)), 1);
    EXPECT_EQ(GameBlocksHeld(), heldBefore);
}

}  // namespace
