// A stand-in player for tests of objects a player touches: a task with a
// sphere of radius 3 round its position in collision, and a player record,
// installed as player `p`.
#pragma once
#include <gtest/gtest.h>

#include "port/vx_math.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/player/player.h"

namespace objecttest {

struct StandInPlayer {
    Task* task = nullptr;
    PlayerWork work{};
    void Make(int p, VxVector at) {
        task = CreateTaskWithWorks(kTaskWorkObject, 1, EmptyFunction, "player");
        ASSERT_NE(task, nullptr);
        task->objectWork->pos = at;
        CollisionShape shape{};
        shape.form = kShapeSphere;
        shape.a = 3.0f;
        ASSERT_EQ(CollisionInit(task, &shape, 1, 0), 1);
        PlayerObjectWorks[p] = task->objectWork;
        PlayerWorks[p] = &work;
    }
};

}  // namespace objecttest
