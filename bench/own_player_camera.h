// Player 0 and camera 0 of a bench's own for the objects that look at them:
// the tasks before them freed, the random seed set, one-player play, a
// player task at its point and the camera's eye at its own. What they
// replace comes back (the tasks freed first) when it goes.
#pragma once
#include <cstdint>

#include "platform/crt.h"
#include "port/vx_math.h"
#include "src/camera/camera.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/player/player.h"

namespace sidebench {

struct OwnPlayerAndCamera {
    Task* player = nullptr;
    ObjectWork* savedObject = PlayerObjectWorks[0];
    Task* savedTask = PlayerTasks[0];
    CameraState* savedCamera = CameraStates[0];
    uint8_t savedTwoPlayer = TwoPlayerMode;
    CameraState camera{};

    OwnPlayerAndCamera(const VxVector& playerAt, const VxVector& eye, uint32_t seed) {
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        crt::srand(seed);
        TwoPlayerMode = 0;
        player = CreateTaskWithWorks(kTaskWorkObject, 1, &EmptyFunction, "player");
        if (player == nullptr) return;
        player->objectWork->pos = playerAt;
        PlayerObjectWorks[0] = player->objectWork;
        PlayerTasks[0] = player;
        camera.eye = eye;
        CameraStates[0] = &camera;
    }
    ~OwnPlayerAndCamera() {
        FreeAllTasks();
        SweepDeferredFree(1);
        PlayerObjectWorks[0] = savedObject;
        PlayerTasks[0] = savedTask;
        CameraStates[0] = savedCamera;
        TwoPlayerMode = savedTwoPlayer;
    }
    OwnPlayerAndCamera(const OwnPlayerAndCamera&) = delete;
    OwnPlayerAndCamera& operator=(const OwnPlayerAndCamera&) = delete;
};

}  // namespace sidebench
