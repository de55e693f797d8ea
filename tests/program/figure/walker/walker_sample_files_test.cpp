// The sample tree's walker files drawn by the walker's own display: the
// points the display leaves behind make a walker that fires and aims where it
// walks (the sight's aim line and the bullet's direction along its heading).
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tests/support/character_stage.h"
#include "port/vx_texlist.h"
#include "src/figure/walker/walker_work.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/object/stage_lights.h"
#include "src/player/player.h"
#include "src/player/playerload.h"
#include "src/player/player_service.h"
#include "src/player/playersub.h"
#include "src/kernel/task.h"
#include "tests/support/model_scene.h"
#include "tools/fixture/sample_walker_files.h"

namespace {

class WalkerSampleFilesTest : public modeltest::ModelScene {
protected:
    void SetUp() override {
        ModelScene::SetUp();
        if (HasFatalFailure()) return;
        std::string error;
        ASSERT_TRUE(fixture::WriteSampleWalkerFiles("resource/gd_PC", &error)) << error;
        chartest::BeginCharacterStage();
        CurrentStage = 10;
        TwoPlayerMode = 0;
    }
    void TearDown() override {
        FreeAllTasks();
        for (int p = 0; p < kPlayerSlotCount; ++p) ReleasePlayerWork(p);
        FreePlayerCommon();
        SweepDeferredFree(1);
        ModelScene::TearDown();
    }
};

// At each heading the walker's forward move, its bullet direction and its aim
// line point the same way; the muzzle and the sight stand above the floor.
TEST_F(WalkerSampleFilesTest, TheWalkerAimsAndFiresWhereItWalks) {
    for (Task* (*loader)(int32_t) : {LoadWalkerGrimbolt, LoadWalkerFerrin}) {
        Task* task = loader(0);
        ASSERT_NE(task, nullptr);
        WalkerWork* walker = WalkerOf(task);
        ObjectWork* o = task->objectWork;
        for (int32_t yaw : {0, 0x4000, 0x8000}) {
            SCOPED_TRACE(yaw);
            o->pos = {10.0f, 0.0f, -20.0f};
            o->ang = {0, yaw, 0};
            task->display(task);
            // The forward move of the physics at this heading.
            VxVector ahead{1.0f, 0.0f, 0.0f};
            VectorToObjectWorld(&ahead, o);
            const VxVector& bullet = WalkerPoint(walker, kWalkerBulletDirection);
            const VxVector& aim = WalkerPoint(walker, kWalkerAimLine);
            if (walker->player.characterId == kWalkerIdGrimbolt) {
                // (The fox pilot's walker's launcher names no muzzle node.)
                EXPECT_NEAR(bullet.x, ahead.x, 1e-3f);
                EXPECT_NEAR(bullet.z, ahead.z, 1e-3f);
                EXPECT_GT(WalkerPoint(walker, kWalkerBulletMuzzle).y, 5.0f);
            }
            // The gun direction along the heading (its length is the chain's).
            const VxVector& gun = WalkerPoint(walker, kWalkerGunDirection);
            const float length = std::sqrt(gun.x * gun.x + gun.y * gun.y + gun.z * gun.z);
            ASSERT_GT(length, 0.0f);
            EXPECT_NEAR(gun.x / length, ahead.x, 1e-3f);
            EXPECT_NEAR(gun.z / length, ahead.z, 1e-3f);
            EXPECT_NEAR(aim.x, 800.0f * ahead.x, 0.1f);
            EXPECT_NEAR(aim.z, 800.0f * ahead.z, 0.1f);
            EXPECT_GT(WalkerPoint(walker, kWalkerSightOrigin).y, 5.0f);
        }
        FreeAllTasks();
        SweepDeferredFree(1);
    }
}

}  // namespace
