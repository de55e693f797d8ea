// The enemy kernel and its shared effects.
//   BM_ExplosionBurst   100 explosions (kinds 0 to 9 in turn) with 800 sparks,
//                       run for 45 frames: µs per logic step (the level-3
//                       execs) and per display pass off-screen (the explosions'
//                       layers and the sparks' queued lines), beside
//                       empty_step_us and empty_display_us (900 tasks with an
//                       empty exec and display through the same passes, timed
//                       in the same run), and the blocks a burst allocates
//   BM_EnemyWorkAlloc   AllocEnemyWork and its free through the common
//                       destructor, ns per pair, beside tagged_ns (AllocTagged
//                       and FreeTagged of the same size, timed in the same run)
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "bench/offscreen_scene.h"
#include "port/render/vertex_stream.h"
#include "src/enemy/enemy.h"
#include "src/enemy/explosion/explosion.h"
#include "src/enemy/spark/spark.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/kernel/vx_line3d.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kExplosions = 100;
constexpr int kSparksEach = 8;
constexpr int kFrames = 45;

void Idle(Task*) {}

bool Scene() {
    static const bool ready = [] {
        static char dir[] = "/tmp/korvale-enemy-bench-XXXXXX";
        if (!StartOffscreenBenchScene(dir)) return false;
        vxSetPerspective(10922, 4.0f / 3.0f, 0.5f, 1000.0f);
        vxIdentityMatrix(nullptr);
        InstallAllocatorTable();
        // The line queue's groups (the sparks' lines).
        static std::vector<LineGroup> groups(kLineGroupCount);
        EffectBuffer = groups.data();
        CurrentViewportIndex = 0;
        ActiveViewportCount = 1;
        return true;
    }();
    return ready;
}

double Micros(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::micro>(b - a).count();
}

void Display() {
    DisplayTaskList(TaskLevelHeads[3]);
    DisplayTaskList(TaskLevelHeads[5]);
    Display3TaskList(TaskLevelHeads[5]);
    vxResetVertexStream();
}

void BM_ExplosionBurst(benchmark::State& state) {
    if (!Scene()) return state.SkipWithError("no off-screen device");
    FreeAllTasks();
    SweepDeferredFree(1);
    double stepUs = 0, displayUs = 0, emptyStepUs = 0, emptyDisplayUs = 0;
    double blocks = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        const size_t before = GameBlocksHeld();
        for (int i = 0; i < kExplosions; ++i) {
            const VxVector at{float(i % 10) * 20.0f - 90.0f, float(i / 10) * 10.0f - 45.0f, -200.0f};
            CreateExplosion(&at, i % 10);
            CreateSparks(kSparksEach, &at, nullptr);
        }
        blocks += double(GameBlocksHeld() - before);
        for (int f = 0; f < kFrames; ++f) {
            const auto a = Clock::now();
            ExecTaskLevel(3);
            ExecTaskLevel(5);
            const auto b = Clock::now();
            Display();
            const auto c = Clock::now();
            stepUs += Micros(a, b);
            displayUs += Micros(b, c);
            SweepDeferredFree(0);
        }
        FreeAllTasks();
        SweepDeferredFree(1);
        // The reference: as many tasks doing nothing.
        for (int i = 0; i < kExplosions * (1 + kSparksEach); ++i) {
            Task* t = CreateTask(3, &Idle, "idle");
            if (t != nullptr) t->display = &Idle;
        }
        for (int f = 0; f < kFrames; ++f) {
            const auto a = Clock::now();
            ExecTaskLevel(3);
            const auto b = Clock::now();
            DisplayTaskList(TaskLevelHeads[3]);
            const auto c = Clock::now();
            emptyStepUs += Micros(a, b);
            emptyDisplayUs += Micros(b, c);
        }
        FreeAllTasks();
        SweepDeferredFree(1);
        frames += kFrames;
    }
    const double n = frames > 0 ? double(frames) : 1.0;
    state.counters["step_us"] = stepUs / n;
    state.counters["display_us"] = displayUs / n;
    state.counters["empty_step_us"] = emptyStepUs / n;
    state.counters["empty_display_us"] = emptyDisplayUs / n;
    state.counters["blocks_per_burst"] = state.iterations() > 0 ? blocks / double(state.iterations()) : 0.0;
}
BENCHMARK(BM_ExplosionBurst)->Unit(benchmark::kMillisecond);

void BM_EnemyWorkAlloc(benchmark::State& state) {
    InstallAllocatorTable();
    FreeAllTasks();
    SweepDeferredFree(1);
    Task* task = CreateTaskWithWorks(kTaskWorkObject, 2, &Idle, "enemy");
    if (task == nullptr) return state.SkipWithError("no task");
    double enemyNs = 0, taggedNs = 0;
    int64_t pairs = 0;
    for (auto _ : state) {
        const auto a = Clock::now();
        for (int i = 0; i < 256; ++i) {
            benchmark::DoNotOptimize(AllocEnemyWork(task));
            EnemyDestructor(task);
        }
        const auto b = Clock::now();
        for (int i = 0; i < 256; ++i) {
            void* p = AllocTagged(sizeof(EnemyWork), "enemy", 106);
            benchmark::DoNotOptimize(p);
            FreeTagged(p, "enemy", 106);
        }
        const auto c = Clock::now();
        enemyNs += std::chrono::duration<double, std::nano>(b - a).count();
        taggedNs += std::chrono::duration<double, std::nano>(c - b).count();
        pairs += 256;
        SweepDeferredFree(1);
    }
    state.counters["enemy_ns"] = pairs > 0 ? enemyNs / double(pairs) : 0.0;
    state.counters["tagged_ns"] = pairs > 0 ? taggedNs / double(pairs) : 0.0;
    FreeAllTasks();
    SweepDeferredFree(1);
}
BENCHMARK(BM_EnemyWorkAlloc)->Unit(benchmark::kMicrosecond);

}  // namespace
