// Stand-in players for tests of what pushes or lifts a player: a task with
// position and velocity works and a player record, installed as player `p`
// with the action given. The records live here; the tasks go with the
// test's own clean-up.
#pragma once
#include <cstdint>

#include "port/vx_math.h"
#include "src/kernel/task.h"
#include "src/player/player.h"

namespace stagetest {

struct MovingPlayers {
    PlayerWork works[2]{};

    Task* Make(int p, VxVector pos, uint8_t action = 0) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject | kTaskWorkVelocity, 1, &EmptyFunction, "player");
        if (t == nullptr) return nullptr;
        t->objectWork->pos = pos;
        t->objectWork->action = action;
        PlayerObjectWorks[p] = t->objectWork;
        PlayerVelocityWorks[p] = t->velocityWork;
        works[p] = PlayerWork{};
        PlayerWorks[p] = &works[p];
        PlayerTasks[p] = t;
        return t;
    }
};

}  // namespace stagetest
