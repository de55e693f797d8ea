// Stage 19's module over its sample stage with both sprinters: the "stg19"
// row selects it; the hero meets the rival in player slot 1 (kind byte 3, no
// pad, the ring's control) and a character other than the two sprinters
// nobody; the 37 rows with stage 3's objects by name and the cameo on the
// placeholder; the lights, music and tables as the stage has them; 3,600
// steps with player 0 idle: the intro (control bytes cleared, pause locked),
// the gauge while the opponent's health lasts, the camera target on the
// opponent, the water's 14 frames (never a 15th), the floor clamp at 129;
// two seeded runs end alike; the free leaves no block.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "platform/crt.h"
#include "port/qtx_datadll.h"
#include "port/vx_texlist.h"
#include "src/boss/common/boss_common.h"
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
#include "src/object/stage_lights.h"
#include "src/player/player.h"
#include "src/player/player_input.h"
#include "src/player/playersub.h"
#include "src/player/stage_clear.h"
#include "src/sound/adx.h"
#include "src/sound/sound.h"
#include "src/stagecommon/object_list.h"
#include "src/stagecommon/sprinter_duel_control.h"
#include "src/stagecommon/stage_skeleton.h"
#include "src/stg19/stg19.h"
#include "tests/support/level_tasks.h"
#include "tests/support/stage_module_test.h"
#include "tools/fixture/sample_characters.h"
#include "tools/fixture/sample_stage19.h"
#include "tools/fixture/stage_data_writer.h"

namespace {

VxTexTableEntry g_stg19TextureTable[kVxTextureTableSize];
VxTexInfo g_stg19TexturePool[kVxTextureTableSize];

float HorizontalRadius(const VxVector& p) { return std::sqrt(p.x * p.x + p.z * p.z); }

// The health gauge: a child of the control task, or a level-3 task of its own.
bool GaugeExists(const Task* control) {
    if (control != nullptr && control->child != nullptr) {
        const Task* c = control->child;
        do {
            if (c->exec == &BossPowerGuageExec) return true;
            c = c->next;
        } while (c != nullptr && c != control->child);
    }
    return stagetest::CountTasks(3, "BossPowerGuageExec") > 0;
}

class Stg19ModuleTest : public stagetest::StageModuleTest {
protected:
    void SetUp() override {
        StageModuleTest::SetUp();
        vxInitTextureTable(g_stg19TextureTable);
        vxInitTextureInfoPool(g_stg19TexturePool);
        CurrentStage = 19;
        TwoPlayerMode = 0;
        MissionNumber = 0;
        DemoMode = 0;
        MiniEventPending = 0;
        StageFrameCounter = 0;
        SequenceState = 16;
        RetryCount = 0;
        StageEnded = 0;
        PauseLocked = 0;
        FreezeByte = 0;
        PlayerCharacter[0] = 0;
        PlayerControlEnabled[0] = PlayerControlEnabled[1] = 1;
        StageStepLog().clear();
        for (CommonObjectHook& hook : CommonObjectHooks) hook = nullptr;
        ResetCharacterTables();
        InitLandPolygonCache();
    }
    void TearDown() override {
        for (CommonObjectHook& hook : CommonObjectHooks) hook = nullptr;
        ResetCharacterTables();
        for (CameraState*& c : CameraStates) c = nullptr;
        PlayerTasks[0] = PlayerTasks[1] = nullptr;
        PlayerObjectWorks[0] = PlayerObjectWorks[1] = nullptr;
        PlayerCharacter[0] = 0;
        SequenceState = 0;
        PauseLocked = 0;
        FreezeByte = 0;
        PlayerControlEnabled[0] = PlayerControlEnabled[1] = 1;
        vxUnlockFog();
        StageModuleTest::TearDown();
    }
    std::string Data() const { return tree_.Root() + "/resource/gd_PC"; }
    void WriteStage() {
        WriteCommonMessages();
        std::string error;
        ASSERT_TRUE(fixture::WriteSampleVantu(Data(), &error)) << error;
        ASSERT_TRUE(fixture::WriteSampleRival(Data(), &error)) << error;
        fixture::PeDataModuleBuilder b;
        ASSERT_TRUE(fixture::WriteSampleStage19(b, Data(), &error)) << error;
        fixture::WriteSampleStageData(b);
        tree_.Write("resource/gd_PC/DLL/Win32/Data_DLL.dll", b.Build());
        ASSERT_EQ(LoadDataModule(), 1);
    }
    // Player 0 as the stage start makes him, then the row's select and init.
    void Start(int8_t character = 0) {
        PlayerCharacter[0] = character;
        if (character == 0) {
            ASSERT_NE(LoadVantu(0), nullptr);
        }
        PlacePlayerAtStart(0);
        ASSERT_NO_FATAL_FAILURE(stagetest::SelectModeRowAndInit("stg19", Stage19Mode, "STG19   ", &heldBefore_));
    }
    // One logic step as the frame runs it: the land round the players, the
    // stage's exec, the task levels.
    void Frame() {
        UpdateLandPolygonCache();
        Stage19Exec();
        ExecAllTaskLevels();
        ++StageFrameCounter;
    }
    void Free() {
        Stage19Free();
        FreeAllTasks();
        SweepDeferredFree(1);
    }
    size_t heldBefore_ = 0;
};

TEST_F(Stg19ModuleTest, TheRowBuildsTheRingWithTheRivalAsOpponent) {
    WriteStage();
    StopBgm();
    ASSERT_NO_FATAL_FAILURE(Start());
    // Every step of the frame once, in order, after the opponent is in slot 1.
    std::vector<std::string> steps;
    for (int i = 1; i <= 21; ++i) steps.push_back("init " + std::to_string(i));
    EXPECT_EQ(StageStepLog(), steps);
    ASSERT_NE(PlayerTasks[1], nullptr);
    ASSERT_NE(PlayerWorks[1], nullptr);
    EXPECT_EQ(PlayerWorks[1]->characterId, 1) << "the hero meets the rival";
    EXPECT_EQ(PlayerObjectWorks[1]->kind, 3);
    EXPECT_EQ(PlayerControlEnabled[1], 0);
    EXPECT_EQ(stagetest::CountTasks(0, "ControlKazrel_stg19"), 1);
    EXPECT_NEAR(PlayerObjectWorks[1]->pos.z, fixture::kStage19Starts[1][2], 0.5f);
    EXPECT_NE(LandManagerTask, nullptr) << "the land table without its texture list builds the ring";
    EXPECT_NE(SetObjectTask, nullptr);
    EXPECT_EQ(stagetest::CountTasks(1, "BgExec"), 1);
    // The two defaults: slot 1 the second, slots 0, 2 and 3 the first.
    for (int i : {0, 2, 3}) {
        EXPECT_FLOAT_EQ(StageLights[i].diffuse, 1.0f) << i;
        EXPECT_FLOAT_EQ(StageLights[i].ambient, 0.2f) << i;
        EXPECT_FLOAT_EQ(StageLights[i].dir[1], -0.707f) << i;
    }
    EXPECT_FLOAT_EQ(StageLights[1].diffuse, 0.5f);
    EXPECT_FLOAT_EQ(StageLights[1].rgb[0], 0.5f);
    EXPECT_EQ(CurrentBgmName(), "BOSS_04.ADX");
    EXPECT_EQ(vxFogSettings.enable, 1);
    // The rings of "set0019_s.bin".
    uint32_t entries = 0;
    ASSERT_NE(StageFrameNow.setData, nullptr);
    std::memcpy(&entries, StageFrameNow.setData, sizeof entries);
    EXPECT_EQ(entries, uint32_t(fixture::kStage19SetRings));
    Free();
    EXPECT_EQ(CommonObjectHooks[kHookWaterSurface], nullptr) << "the splash hook is taken back";
}

TEST_F(Stg19ModuleTest, TheListPlacesStageThreesObjectsByNameAndTheCameoOnThePlaceholder) {
    const ObjectList* list = Stage19ObjectList();
    ASSERT_EQ(list->count, 37u);
    struct Row {
        int i;
        const char* name;
        uint8_t workFlags;
        uint16_t flags;
        float rangeSquared;
        bool stage3;
    };
    const Row rows[] = {
        {0, "LIGHT SW", 2, 0, 0, false},
        {13, "ROLTUTAT", 2, 2, 0, true},
        {14, "SHOUKOU", 6, 1, 640000, true},
        {15, "KARAMI", 6, 2, 0, true},
        {16, "TOBOKU", 6, 0, 0, true},
        {17, "DMY SKULL", 2, 0, 0, false},
        {18, "JP", 2, 0, 0, true},
        {19, "JP_FAR", 2, 1, 1960000, true},
        {20, "JO", 6, 0, 0, true},
        {21, "JO_FAR", 6, 1, 1960000, true},
        {22, "TESTWOOD", 2, 1, 4000000, true},
        {23, "TOBOKU_FAR", 6, 1, 640000, true},
        {24, "SHOUKOUK", 6, 1, 640000, true},
        {25, "PSKULL", 3, 0, 0, false},
        {34, "MSGER", 3, 0, 0, false},
        {35, "E STG19", 2, 4, 640000, false},
        {36, "SAKU", 2, 0, 0, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const ObjectListRow& row = list->rows[r.i];
        EXPECT_STREQ(row.name, r.name);
        EXPECT_EQ(row.workFlags, r.workFlags);
        EXPECT_EQ(row.level, 2);
        EXPECT_EQ(row.flags, r.flags);
        EXPECT_EQ(row.rangeSquared, r.rangeSquared);
        if (r.stage3) EXPECT_NE(row.load, &PlaceholderObjectExec) << "stage 3's object";
    }
    EXPECT_EQ(list->rows[35].load, &PlaceholderObjectExec) << "the cameo figure is not built yet";
    EXPECT_EQ(list->rows[17].load, list->rows[10].load) << "DMY SKULL is the SKULL object";
}

TEST_F(Stg19ModuleTest, ThreeThousandSixHundredStepsWithPlayerZeroIdle) {
    WriteStage();
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NE(PlayerTasks[1], nullptr);
    int lastFrame = -1, intro = 0, pausedAfter = 0, gaugeMissing = 0;
    bool clamped = false;
    for (int step = 0; step < 3600; ++step) {
        const VxVector opponentBefore = PlayerObjectWorks[1]->pos;
        Frame();
        const int frame = Stage19WaterFrame();
        ASSERT_GE(frame, 0);
        ASSERT_LT(frame, kStage19WaterFrames) << "frame 14 is never shown";
        if (lastFrame >= 0) ASSERT_EQ(frame, (lastFrame + 1) % 14) << step;
        lastFrame = frame;
        // The camera looks at the opponent (as the step found him), raised by 10.
        if (step > 0) {
            ASSERT_EQ(Stage19CameraTarget()->x, opponentBefore.x);
            ASSERT_EQ(Stage19CameraTarget()->y, opponentBefore.y + 10.0f);
            ASSERT_EQ(Stage19CameraTarget()->z, opponentBefore.z);
        }
        const Task* control = stagetest::FindTask(0, "ControlKazrel_stg19");
        ASSERT_NE(control, nullptr);
        const DuelControlWork* c = DuelControlWorkOf(const_cast<Task*>(control));
        if (c->state == kRingIntro) {
            ++intro;
            EXPECT_EQ(PauseLocked, 1) << step;
            EXPECT_EQ(PlayerControlEnabled[0], 0) << step;
            EXPECT_EQ(PlayerControlEnabled[1], 0) << step;
        } else if (intro > 0 && PauseLocked != 0) {
            ++pausedAfter;
        }
        if (PlayerWorks[1]->health > 0.0f && !GaugeExists(control)) ++gaugeMissing;
        // Once the fight runs: the opponent put at radius 135 on the floor
        // ends the step at 129 and stays in the ring.
        if (step == 1200) {
            VxVector& o = PlayerObjectWorks[1]->pos;
            o = {135.0f * 0.6f, fixture::kStage19FloorY, 135.0f * 0.8f};
        }
        if (step == 1201) {
            const VxVector o = PlayerObjectWorks[1]->pos;
            EXPECT_NEAR(HorizontalRadius(o), 129.0f, 1.5f);
            clamped = true;
        }
        // Held in the ring from then on (the clamp runs before the step's
        // moves: a jump may carry him a few units past the edge).
        if (step > 1201) ASSERT_LT(HorizontalRadius(PlayerObjectWorks[1]->pos), 136.0f) << step;
    }
    EXPECT_GT(intro, 360) << "the intro runs until its count passes 360";
    EXPECT_LT(intro, 400);
    EXPECT_EQ(pausedAfter, 0) << "pause is free again after the intro";
    EXPECT_EQ(PlayerControlEnabled[0], 1) << "the user has the hero";
    EXPECT_EQ(gaugeMissing, 0);
    EXPECT_TRUE(clamped);
    Free();
}

TEST_F(Stg19ModuleTest, TwoSeededRunsEndAlike) {
    WriteStage();
    VxVector end[2][2]{};
    float health[2]{};
    for (int run = 0; run < 2; ++run) {
        crt::srand(0xDEAD0CABu);
        StageFrameCounter = 0;
        GlobalFrameCounter = 0;
        InitLandPolygonCache();
        CollisionResetAll();
        for (CameraState*& c : CameraStates) c = nullptr;
        // What the last run left in the pads and the session.
        std::memset(AnalogInput, 0, sizeof AnalogInput);
        std::memset(ActionButtons, 0, sizeof ActionButtons);
        SequenceState = 16;
        PauseLocked = 0;
        PlayerControlEnabled[0] = PlayerControlEnabled[1] = 1;
        ASSERT_NO_FATAL_FAILURE(Start());
        for (int step = 0; step < 1500; ++step) Frame();
        end[run][0] = PlayerObjectWorks[0]->pos;
        end[run][1] = PlayerObjectWorks[1]->pos;
        health[run] = PlayerWorks[1]->health;
        Free();
        ResetCharacterTables();
    }
    for (int p = 0; p < 2; ++p) {
        EXPECT_EQ(end[0][p].x, end[1][p].x) << p;
        EXPECT_EQ(end[0][p].y, end[1][p].y) << p;
        EXPECT_EQ(end[0][p].z, end[1][p].z) << p;
    }
    EXPECT_EQ(health[0], health[1]);
    const float dx = end[0][1].x - fixture::kStage19Starts[1][0], dz = end[0][1].z - fixture::kStage19Starts[1][2];
    EXPECT_GT(dx * dx + dz * dz, 100.0f) << "the opponent moved";
}

TEST_F(Stg19ModuleTest, WithoutAnOpponentNoControlAndTheCameraTargetStays) {
    WriteStage();
    ASSERT_NO_FATAL_FAILURE(Start(4));  // the digger is no sprinter
    EXPECT_EQ(PlayerTasks[1], nullptr);
    EXPECT_EQ(stagetest::CountTasks(0, "ControlKazrel_stg19"), 0);
    for (int step = 0; step < 30; ++step) Frame();
    EXPECT_EQ(Stage19CameraTarget()->x, 0.0f);
    EXPECT_EQ(Stage19CameraTarget()->y, 0.0f);
    EXPECT_EQ(Stage19CameraTarget()->z, 0.0f);
    Free();
}

}  // namespace
