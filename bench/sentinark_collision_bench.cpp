// The guard-robot arena's collision pass per logic step (µs): the robot's
// nine body shapes, its cockpit target, the gun cursor, the 3D cursor and
// twelve missiles registered with both players' bodies, beside the pass with
// the players alone (the arena without the robot, the reference).
#include <benchmark/benchmark.h>

#include <vector>

#include "src/boss/sentinark/grobo_energy.h"
#include "src/boss/sentinark/grobo_gun.h"
#include "src/boss/sentinark/grobo_missile.h"
#include "src/boss/sentinark/grobo_parts_b.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/player/player.h"

namespace {

struct RobotArena {
    Task* players[2] = {};
    Task* robot = nullptr;
    std::vector<Task*> parts;
    VxVector pitPosition{170.0f, 18.0f, 0.0f};
    VxAngle3 pitAngles{};
    VxVector firingPoint{170.0f, 12.0f, 0.0f};
    VxVector tubes[12] = {};
    VxAngle3 tubeAngles{};
    VxVector cursorTarget{0.0f, 0.0f, 0.0f};

    explicit RobotArena(bool withRobot) {
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        CollisionResetAll();
        ObjectFreezeFlag = 0;
        static const CollisionShape body = {0, kShapeSphere, 0x70, 0, 0, {0, 5, 0}, 5, 0, 0, 0, 0, 0};
        for (int p = 0; p < 2; ++p) {
            players[p] = CreateTaskWithWorks(kTaskWorkObject, 1, &EmptyFunction, "player");
            CollisionInit(players[p], &body, 1, 0);
            players[p]->objectWork->pos = {150.0f - 40.0f * float(p), 0.0f, 10.0f};
            PlayerObjectWorks[p] = players[p]->objectWork;
        }
        if (!withRobot) return;
        robot = CreateTaskWithWorks(kTaskWorkObject, 2, &EmptyFunction, "robot");
        robot->objectWork->pos = {170.0f, 10.0f, 0.0f};
        CollisionShape shapes[9];
        for (int i = 0; i < 9; ++i)
            shapes[i] = {0,    kShapeSphere,
                         0x70, 0xAF,
                         0,    {0.0f, 4.0f * float(i % 3), -6.0f + 6.0f * float(i / 3)},
                         8.0f, 0,
                         0,    0,
                         0,    0};
        CollisionInit(robot, shapes, 9, 3);
        parts.push_back(CreateGroboPit(robot, 1, &pitPosition, &pitAngles, 200.0f));
        GroboCursorParams cursor{};
        cursor.range = 150.0f;
        cursor.turnStep = 256;
        cursor.firingPoint = &firingPoint;
        parts.push_back(CreateGroboCursor(&cursor, robot));
        parts.push_back(CreateGrobo3DCursor(robot, &cursorTarget, 1.0f));
        for (int i = 0; i < 12; ++i) {
            tubes[i] = {165.0f + float(i % 4) * 3.0f, 14.0f, -4.0f + float(i / 4) * 4.0f};
            parts.push_back(CreateGroboMissile(robot, &tubes[i], &tubeAngles, 200.0f));
        }
    }
    ~RobotArena() {
        FreeAllTasks();
        SweepDeferredFree(1);
        PlayerObjectWorks[0] = PlayerObjectWorks[1] = nullptr;
    }
    void Step() {
        for (Task* p : players) CollisionRegister(p);
        if (robot != nullptr) CollisionRegister(robot);
        for (Task* t : parts)
            if (t != nullptr && t->objectWork != nullptr && t->objectWork->collision != nullptr) CollisionRegister(t);
        CollisionPass();
        benchmark::DoNotOptimize(CollisionIsDamaged(players[0]));
    }
};

void BM_SentinarkCollisionWithRobotCursorsAndMissiles(benchmark::State& state) {
    RobotArena arena(true);
    int shapes = 0;
    for (Task* t : arena.parts)
        if (t != nullptr && t->objectWork != nullptr && t->objectWork->collision != nullptr) ++shapes;
    for (auto _ : state) arena.Step();
    state.counters["registered_parts"] = shapes;
}
BENCHMARK(BM_SentinarkCollisionWithRobotCursorsAndMissiles)->Unit(benchmark::kMicrosecond);

// Reference: the arena alone, both players' bodies only.
void BM_SentinarkCollisionArenaAlone(benchmark::State& state) {
    RobotArena arena(false);
    for (auto _ : state) arena.Step();
}
BENCHMARK(BM_SentinarkCollisionArenaAlone)->Unit(benchmark::kMicrosecond);

}  // namespace
