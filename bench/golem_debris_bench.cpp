// The golem's limb rocks and bursts at their limits: every frame the four
// limb nodes move and rocks are made until 33 are alive (the most the limit
// lets live), a chip-spark burst of seven pieces appears at a shot (one a
// frame, so 90 bursts live at once with their 90-frame life) and every 50
// frames an armour burst. Counters: µs per frame of the spawning and the
// level-2 exec pass (frame_us), the same pass over an empty golem task
// (empty_us), tasks made per frame (tasks_per_frame) and the rocks and burst
// tasks alive on average.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>

#include "platform/crt.h"
#include "port/vx_math.h"
#include "src/boss/golem/golem.h"
#include "src/boss/golem/golem_stair.h"
#include "src/boss/golem/golem_weak.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kFrames = 600;
constexpr int kLimbNodes[4] = {4, 7, 3, 6};

double Micros(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::micro>(b - a).count();
}

int Children(Task* parent) {
    int n = 0;
    Task* first = parent->child;
    for (Task* c = first; c != nullptr; c = c->next == first ? nullptr : c->next) ++n;
    return n;
}

void BM_GolemDebrisAndBurstsAtTheirLimits(benchmark::State& state) {
    InstallAllocatorTable();
    static GolemWork work{};
    double frameUs = 0.0, emptyUs = 0.0, made = 0.0, alive = 0.0, rocks = 0.0;
    for (auto _ : state) {
        work = GolemWork{};
        work.variant = 1;
        work.health = 6.0f;
        GolemWorkPtr = &work;
        crt::srand(4848);
        Task* golem = CreateTaskWithWorks(kTaskWorkObject, 2, EmptyFunction, "golem");
        VxMatrix node;
        vxIdentityMatrix(&node);
        const auto a = Clock::now();
        for (int f = 0; f < kFrames; ++f) {
            const int before = Children(golem);
            for (int attempt = 0; attempt < 400 && work.debrisCount <= kGolemDebrisLimit; ++attempt) {
                node.m[0][3] = float((attempt / 4) % 2) * 6.0f;
                node.m[1][3] = 400.0f;
                TryLimbDebris(golem, kLimbNodes[attempt % 4], node);
            }
            CreateGolemChipSparks(golem, VxVector{0.0f, 250.0f, float(f % 40)});
            if (f % 50 == 0) {
                const VxVector point{20.0f, 200.0f, 60.0f};
                CreateGolemBurst(golem, kGolemBurstArmour, point, &node, VxVector{0.0f, 0.0f, 0.0f});
            }
            made += double(Children(golem) - before);
            ExecTaskLevel(2);
            alive += double(Children(golem));
            rocks += double(work.debrisCount);
        }
        const auto b = Clock::now();
        FreeAllTasks();
        SweepDeferredFree(1);
        Task* empty = CreateTaskWithWorks(kTaskWorkObject, 2, EmptyFunction, "golem");
        (void)empty;
        const auto c = Clock::now();
        for (int f = 0; f < kFrames; ++f) ExecTaskLevel(2);
        const auto d = Clock::now();
        FreeAllTasks();
        SweepDeferredFree(1);
        GolemWorkPtr = nullptr;
        frameUs += Micros(a, b);
        emptyUs += Micros(c, d);
    }
    const double frames = double(state.iterations()) * kFrames;
    state.counters["frame_us"] = frameUs / frames;
    state.counters["empty_us"] = emptyUs / frames;
    state.counters["tasks_per_frame"] = made / frames;
    state.counters["tasks_alive"] = alive / frames;
    state.counters["rocks_alive"] = rocks / frames;
}
BENCHMARK(BM_GolemDebrisAndBurstsAtTheirLimits)->Unit(benchmark::kMillisecond);

}  // namespace
