// The route step of the flyers, in ns per step: an E SHOUKO gunship flying
// its long path (path 0, 60 points) for one frame (the segment search, the
// path evaluation, the banking from the up vector, the heading, the jets'
// points and the collision registration; sounds and jets themselves are
// no-ops here), beside the reference: `CalcPathPosition` alone on the same
// path at the same distances. 64 gunships spread along the path take their
// steps in turn, so the searches see every part of the path.
//
// E PATH's route step (its twelve routes) is added by its owner to this file
// as a third pair of benchmarks, beside the same reference.
#include <benchmark/benchmark.h>

#include <vector>

#include "enemy_bench_scene.h"
#include "src/enemy/e_shouko.h"
#include "src/enemy/enemy.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/land/pathctrl.h"
#include "src/player/player.h"

namespace {

constexpr int kGunships = 64;

struct ShoukoRouteScene {
    ObjectWork player = {};
    std::vector<Task*> ships;

    void Start() {
        benchenemy::ClearEnemyWorld();
        benchenemy::QuietEnemyTextures();
        ShoukoCalls.holdSoundAt = [](uint32_t, const VxVector*, int32_t, int32_t) -> uint8_t { return 0; };
        ShoukoCalls.soundPosition = [](const VxVector*, uint32_t, int32_t) {};
        ShoukoCalls.createJet = [](Task*, const VxVector*, int32_t, const VxVector*) -> Task* { return nullptr; };
        player.pos = {0, 0, 0};
        PlayerObjectWorks[0] = &player;
        const float flown = ShoukoPath(0)->totalLength - 2.0f * ShoukoPath(0)->totalLength / 59.0f;
        for (int i = 0; i < kGunships; ++i) {
            Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, &EnemyShoukoExec, "EnemyShoukoExec");
            if (t == nullptr) continue;
            t->objectWork->ang = {0x0001, 0, 0};  // a bomber of type 1 on path 0, bit 0
            t->exec(t);
            ShoukoSwitchMask = 1;
            t->exec(t);  // on the path
            GetEnemyWork(t)->float0 = flown * float(i) / float(kGunships);
            ships.push_back(t);
        }
    }
    void Stop() {
        FreeAllTasks();
        SweepDeferredFree(1);
        PlayerObjectWorks[0] = nullptr;
        ShoukoSwitchMask = 0;
        ResetShoukoCalls();
        ResetEnemyCalls();
    }
};

void ShoukoRouteStep(benchmark::State& state) {
    ShoukoRouteScene scene;
    scene.Start();
    size_t next = 0;
    int64_t steps = 0;
    for (auto _ : state) {
        Task* t = scene.ships[next];
        t->exec(t);
        ObjectWork* o = t->objectWork;
        if (o->action != kShoukoOnPath) {
            // Past the end: back to the start of the path.
            o->action = kShoukoOnPath;
            EnemyWork* e = GetEnemyWork(t);
            e->float0 = 0.0f;
            e->subKind = 3;  // no more bombs
        }
        if (++next == scene.ships.size()) {
            next = 0;
            CollisionResetAll();
        }
        ++steps;
    }
    state.counters["ships"] = double(scene.ships.size());
    state.SetItemsProcessed(steps);
    scene.Stop();
}

// The reference: the path evaluation alone at distances spread the same way.
void ShoukoRouteCalcPathOnly(benchmark::State& state) {
    const PathRecord* path = ShoukoPath(0);
    const float flown = path->totalLength - 2.0f * path->totalLength / 59.0f;
    std::vector<float> distances;
    for (int i = 0; i < kGunships; ++i) distances.push_back(flown * float(i) / float(kGunships));
    size_t next = 0;
    int64_t steps = 0;
    PathState s{};
    for (auto _ : state) {
        float& d = distances[next];
        d += 25.0f;
        if (d > flown) d = 25.0f;
        s.distance = d;
        benchmark::DoNotOptimize(CalcPathPosition(path, &s));
        benchmark::DoNotOptimize(s.position);
        if (++next == distances.size()) next = 0;
        ++steps;
    }
    state.SetItemsProcessed(steps);
}

BENCHMARK(ShoukoRouteStep)->Unit(benchmark::kNanosecond);
BENCHMARK(ShoukoRouteCalcPathOnly)->Unit(benchmark::kNanosecond);

}  // namespace
