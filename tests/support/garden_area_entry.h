// What tests that enter a garden area through the garden mode share: the
// stored garden's creature slots holding children at home, and a player task
// of the test's own as player 0.
#pragma once
#include <cstdint>

#include "port/byte_order.h"
#include "src/kernel/task.h"
#include "src/player/player.h"
#include "src/pomu/pomu_data.h"
#include "src/pomu/pomu_mode.h"
#include "src/pomu/pomu_standins.h"

namespace gardenfile {

// Makes creature slot n of the stored garden in GardenSaveData a child of
// garden 1 at home.
inline void PlaceHomeChild(int n) {
    uint8_t* s = GardenSaveData + 2660 + 2048 * n;
    s[128] = kPomuKindChild;
    s[129] = 1;
    s[132] = 0xFF;
    s[1080] = 1;
    byte_order::WriteLe16(s + 64, 300);
    byte_order::WriteLe16(s + 60, 900);
}

// A player task (level 1, object and velocity works) running `exec`, made
// player 0 with `work` (reset) as its player record; null when there is no
// task to be had.
inline Task* InstallTestPlayer(TaskCallback exec, PlayerWork* work) {
    Task* player = CreateTaskWithWorks(kTaskWorkObject | kTaskWorkVelocity, 1, exec, "player");
    if (player == nullptr) return nullptr;
    *work = PlayerWork{};
    PlayerTasks[0] = player;
    PlayerObjectWorks[0] = player->objectWork;
    PlayerWorks[0] = work;
    PlayerVelocityWorks[0] = player->velocityWork;
    return player;
}

// Frees the object tasks, the garden mode and every other task, and forgets
// player 0.
inline void LeaveGardenMode() {
    FreeObjectTasks();
    PomuMainDestructor();
    FreeAllTasks();
    PlayerTasks[0] = nullptr;
    PlayerObjectWorks[0] = nullptr;
    PlayerWorks[0] = nullptr;
    PlayerVelocityWorks[0] = nullptr;
}

}  // namespace gardenfile
