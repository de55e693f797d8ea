// The gun robots' screen scene: no tasks, the gun robots' outside calls
// recorded, texture lists that load without files, the camera at the origin,
// no players, and light 8 as a white ambient so that the models show their
// own colours.
#pragma once
#include "src/camera/camera.h"
#include "src/enemy/enemy.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/object/stage_lights.h"
#include "src/player/player.h"
#include "tests/support/gun_robot_scene.h"
#include "tests/support/screen_scene.h"

namespace guntest {

class GunRobotDrawScene : public screentest::ScreenScene {
protected:
    void SetUp() override {
        ScreenScene::SetUp();
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        CollisionResetAll();
        FrozenPlayersMask = 0;
        InstallGunRecorders();
        EnemyCalls.loadTexlist = [](const char*, VxTexlist*) -> int32_t { return 1; };
        EnemyCalls.releaseTexlist = [](VxTexlist*) -> int32_t { return 1; };
        EnemyCalls.stopOwnerSounds = [](uint32_t) {};
        EnemyCalls.registerHuntPiece = [](int32_t, int32_t, const VxVector*) {};
        camera_ = {};
        CameraObjectWork = &camera_;
        for (int p = 0; p < kPlayerSlotCount; ++p) PlayerObjectWorks[p] = nullptr;
        savedLight_ = StageLights[8];
        StageLights[8] = kNeutralStageLight;
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        CameraObjectWork = nullptr;
        StageLights[8] = savedLight_;
        ResetEnemyCalls();
        ResetGunRobotCalls();
        ScreenScene::TearDown();
    }
    ObjectWork camera_{};
    StageLight savedLight_{};
};

}  // namespace guntest
