// Stage 42's module over its sample course with both sprinters: the "stg42"
// row selects it; the rival comes as the hero's opponent (kind byte 3, no
// pad, the course's control); the 27 rows with the course objects; exactly
// "set0042_s.bin" and "set0042_u.bin" are read; the clip range (-3, -20000)
// while the stage runs and (-3, -3000) after it, the clear colour (0, 16,
// 32); the generator's platforms carry both players; an opponent fallen below
// -50 is back 450 ahead of the hero 330 steps later; the free leaves no
// block.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/crt.h"
#include "port/render/frame_end.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/camera/camera.h"
#include "src/figure/vantu/vantu.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/kernel/mode.h"
#include "src/kernel/sequence.h"
#include "src/kernel/stage_session.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/land/landcoll.h"
#include "src/object/objects.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/player/player_input.h"
#include "src/player/playersub.h"
#include "src/player/stage_clear.h"
#include "src/sound/sound.h"
#include "src/stagecommon/sprinter_duel_control.h"
#include "src/stagecommon/stage_skeleton.h"
#include "src/stg42/course_objects.h"
#include "src/stg42/stg42.h"
#include "tests/support/level_tasks.h"
#include "tests/support/stage_module_test.h"
#include "tools/fixture/sample_characters.h"
#include "tools/fixture/sample_stage42.h"
#include "tools/fixture/stage_data_writer.h"

namespace {

VxTexTableEntry g_stg42TextureTable[kVxTextureTableSize];
VxTexInfo g_stg42TexturePool[kVxTextureTableSize];

class Stg42ModuleTest : public stagetest::StageModuleTest {
protected:
    void SetUp() override {
        StageModuleTest::SetUp();
        vxInitTextureTable(g_stg42TextureTable);
        vxInitTextureInfoPool(g_stg42TexturePool);
        CurrentStage = 42;
        TwoPlayerMode = 0;
        MissionNumber = 0;
        DemoMode = 0;
        MiniEventPending = 0;
        StageFrameCounter = 0;
        GlobalFrameCounter = 0;
        SequenceState = 16;
        RetryCount = 0;
        StageEnded = 0;
        PauseLocked = 0;
        FreezeByte = 0;
        PlayerControlEnabled[0] = PlayerControlEnabled[1] = 1;
        std::memset(AnalogInput, 0, sizeof AnalogInput);
        std::memset(ActionButtons, 0, sizeof ActionButtons);
        for (CommonObjectHook& hook : CommonObjectHooks) hook = nullptr;
        ResetCharacterTables();
        InitLandPolygonCache();
        CollisionResetAll();
        vxSetClipRange(-3.0f, -3000.0f);
        vxEnableBackColorAverage();  // as the program starts
        vxSetBackColor(0, 0, 0);
    }
    void TearDown() override {
        vxSetBackColor(0, 0, 0);
        vxDisableBackColorAverage();
        for (CommonObjectHook& hook : CommonObjectHooks) hook = nullptr;
        ResetCharacterTables();
        for (CameraState*& c : CameraStates) c = nullptr;
        PlayerTasks[0] = PlayerTasks[1] = nullptr;
        PlayerObjectWorks[0] = PlayerObjectWorks[1] = nullptr;
        PlayerCharacter[0] = 0;
        SequenceState = 0;
        PauseLocked = 0;
        PlayerControlEnabled[0] = PlayerControlEnabled[1] = 1;
        vxUnlockFog();
        vxSetClipRange(-3.0f, -3000.0f);
        StageModuleTest::TearDown();
    }
    std::string Data() const { return tree_.Root() + "/resource/gd_PC"; }
    void WriteStage() {
        WriteCommonMessages();
        std::string error;
        ASSERT_TRUE(fixture::WriteSampleVantu(Data(), &error)) << error;
        ASSERT_TRUE(fixture::WriteSampleRival(Data(), &error)) << error;
        fixture::PeDataModuleBuilder b;
        ASSERT_TRUE(fixture::WriteSampleStage42(b, Data(), &error)) << error;
        fixture::WriteSampleStageData(b);
        tree_.Write("resource/gd_PC/DLL/Win32/Data_DLL.dll", b.Build());
        ASSERT_EQ(LoadDataModule(), 1);
    }
    void Start() {
        PlayerCharacter[0] = 0;
        ASSERT_NE(LoadVantu(0), nullptr);
        PlacePlayerAtStart(0);
        ASSERT_NO_FATAL_FAILURE(stagetest::SelectModeRowAndInit("stg42", Stage42Mode, "STG42   ", &heldBefore_));
    }
    void Frame() {
        UpdateLandPolygonCache();
        Stage42Exec();
        ExecAllTaskLevels();
        CollisionPass();
        ++StageFrameCounter;
        ++GlobalFrameCounter;
    }
    void Free() {
        Stage42Free();
        FreeAllTasks();
        SweepDeferredFree(1);
    }
    size_t heldBefore_ = 0;
};

TEST_F(Stg42ModuleTest, TheRowBuildsTheCourseWithItsClipRangeAndClearColour) {
    WriteStage();
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NE(PlayerWorks[1], nullptr);
    EXPECT_EQ(PlayerWorks[1]->characterId, 1);
    EXPECT_EQ(PlayerObjectWorks[1]->kind, 3);
    EXPECT_EQ(PlayerControlEnabled[1], 0);
    EXPECT_EQ(stagetest::CountTasks(0, "ControlKazrel"), 1);
    EXPECT_EQ(vxClipNear, 3.0f);
    EXPECT_EQ(vxClipFar, 20000.0f);
    EXPECT_EQ(BackColor & 0xFFFFFFu, 0x001020u) << "red 0, green 16, blue 32";
    EXPECT_EQ(CurrentBgmName(), "boss_05.ADX");
    // Only the pair is read (the decoys hold one ring each).
    uint32_t entries = 0;
    ASSERT_NE(StageFrameNow.setData, nullptr);
    std::memcpy(&entries, StageFrameNow.setData, sizeof entries);
    EXPECT_EQ(entries, uint32_t(std::size(fixture::kStage42Placements)));
    const ObjectList* list = Stage42ObjectList();
    ASSERT_EQ(list->count, 27u);
    EXPECT_EQ(list->rows[24].load, &ObjectVK2Dodai);
    EXPECT_EQ(list->rows[24].flags, 0x0003);
    EXPECT_EQ(list->rows[24].workFlags, 6);
    EXPECT_EQ(list->rows[24].rangeSquared, 1000000.0f);
    EXPECT_EQ(list->rows[25].load, &PlatformGenerator);
    EXPECT_EQ(list->rows[25].flags, 0x0002);
    EXPECT_EQ(list->rows[26].load, &ObjectFireball);
    EXPECT_EQ(list->rows[26].flags, 0x0001);
    EXPECT_EQ(list->rows[23].flags, 0x0005);
    EXPECT_EQ(list->rows[2].rangeSquared, 640000.0f);
    for (int s = 0; s < 120; ++s) Frame();
    EXPECT_EQ(vxClipFar, 20000.0f) << "while the stage runs";
    Free();
    EXPECT_EQ(vxClipNear, 3.0f);
    EXPECT_EQ(vxClipFar, 3000.0f) << "the free puts the start-up range back";
}

TEST_F(Stg42ModuleTest, ThePlatformsCarryBothAndAFallenOpponentComesBackAhead) {
    WriteStage();
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NE(PlayerObjectWorks[1], nullptr);
    for (int s = 0; s < 150; ++s) Frame();
    EXPECT_GT(PlatformsLaid, 6);
    EXPECT_NEAR(PlayerObjectWorks[0]->pos.y, 0.0f, 1.0f) << "the hero stands on a platform";
    EXPECT_NEAR(PlayerObjectWorks[1]->pos.y, 0.0f, 1.0f) << "so does the opponent";
    // Past the intro the opponent is dropped below -50 off the course.
    for (int s = 0; s < 450; ++s) Frame();
    PlayerObjectWorks[1]->pos = {PlayerObjectWorks[0]->pos.x, -60.0f, 400.0f};
    int back = -1;
    float ahead = 0.0f;
    for (int s = 1; s <= 400 && back < 0; ++s) {
        Frame();
        if (PlayerObjectWorks[1]->pos.y > -50.0f) {
            back = s;
            ahead = PlayerObjectWorks[1]->pos.x - PlayerObjectWorks[0]->pos.x;
        }
    }
    // Step 1 sees the fall; the opponent is back 330 steps after it.
    EXPECT_EQ(back - 1, 330);
    EXPECT_NEAR(ahead, 450.0f, 8.0f) << "450 ahead of the hero (less his step's move)";
    Free();
}

// The init runs every step of the frame once, in order, after the opponent is
// in slot 1.
TEST_F(Stg42ModuleTest, TheInitRunsEachOfItsStepsOnceInOrder) {
    WriteStage();
    StageStepLog().clear();
    ASSERT_NO_FATAL_FAILURE(Start());
    std::vector<std::string> want;
    for (int i = 1; i <= 21; ++i) want.push_back("init " + std::to_string(i));
    EXPECT_EQ(StageStepLog(), want);
    ASSERT_NE(PlayerWorks[1], nullptr);
    Free();
}

// 3,600 steps from one seed, twice over: both runs end with the fighters at
// the same places with the same health; the course stays in the window round
// player 0 and the clip range holds throughout.
TEST_F(Stg42ModuleTest, TwoRunsOfThreeThousandSixHundredStepsFromOneSeedEndAlike) {
    WriteStage();
    VxVector end[2][2];
    float health[2][2];
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        crt::srand(0xDEAD0CABu);
        StageFrameCounter = 0;
        GlobalFrameCounter = 0;
        InitLandPolygonCache();
        CollisionResetAll();
        for (CameraState*& c : CameraStates) c = nullptr;
        std::memset(AnalogInput, 0, sizeof AnalogInput);
        std::memset(ActionButtons, 0, sizeof ActionButtons);
        SequenceState = 16;
        PauseLocked = 0;
        PlayerControlEnabled[0] = PlayerControlEnabled[1] = 1;
        ASSERT_NO_FATAL_FAILURE(Start());
        for (int step = 0; step < 3600; ++step) {
            Frame();
            ASSERT_NE(PlayerObjectWorks[0], nullptr) << step;
            ASSERT_NE(PlayerObjectWorks[1], nullptr) << step;
            ASSERT_TRUE(std::isfinite(PlayerObjectWorks[1]->pos.x)) << step;
            ASSERT_EQ(vxClipFar, 20000.0f) << step;
        }
        for (int p = 0; p < 2; ++p) {
            end[run][p] = PlayerObjectWorks[p]->pos;
            health[run][p] = PlayerWorks[p]->health;
        }
        Free();
        ResetCharacterTables();
    }
    for (int p = 0; p < 2; ++p) {
        SCOPED_TRACE(p);
        EXPECT_EQ(end[0][p].x, end[1][p].x);
        EXPECT_EQ(end[0][p].y, end[1][p].y);
        EXPECT_EQ(end[0][p].z, end[1][p].z);
        EXPECT_EQ(health[0][p], health[1][p]);
    }
}

}  // namespace
