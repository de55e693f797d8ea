// Stage 16's per-step work of the two floors, without a stage: player 0 (and
// player 1) of the bench's own walking a circle round the column's axis
// through the band between 570 and 600, each number beside a reference
// measured in the same run:
//   BM_Stage16BgClipBesideEmptyTask   "BgClip" (both players' floor states
//                                     and the masks of both views, a camera
//                                     of the bench's own for the inside view)
//                                     run as a level-0 task: ns per step,
//                                     beside empty_ns, a level-0 task of the
//                                     empty function run the same way
//   BM_Stage16PlayerLightBesideEmptyTask  "CalcLightForPlayer" the same way,
//                                     player 0 kept below 600 near the axis
//                                     (the light recomputed every step)
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>

#include "src/camera/camera.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/player/player.h"
#include "src/stg16/stg16.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kSteps = 4096;

struct BenchPlayers {
    ObjectWork works[2]{};
    CameraState cameras[2]{};
    ObjectWork* savedWorks[2]{};
    CameraState* savedCameras[2]{};
    BenchPlayers() {
        for (int i = 0; i < 2; ++i) {
            savedWorks[i] = PlayerObjectWorks[i];
            savedCameras[i] = CameraStates[i];
            PlayerObjectWorks[i] = &works[i];
            CameraStates[i] = &cameras[i];
            cameras[i].eye = {260.0f, 500.0f, 40.0f};
        }
    }
    ~BenchPlayers() {
        for (int i = 0; i < 2; ++i) {
            PlayerObjectWorks[i] = savedWorks[i];
            CameraStates[i] = savedCameras[i];
        }
    }
    // Step n of the walk: round the axis at 50 to 350, up and down through
    // the band (player 1 half a turn behind).
    void Place(int n, float lowest, float highest) {
        for (int i = 0; i < 2; ++i) {
            const float a = float(n) * 0.01f + float(i) * 3.14159f;
            const float r = 200.0f + 150.0f * std::sin(float(n) * 0.003f);
            const float y = lowest + (highest - lowest) * (0.5f + 0.5f * std::sin(float(n) * 0.02f));
            works[i].pos = {200.0f + r * std::cos(a), y, r * std::sin(a)};
        }
    }
};

// ns per step of `exec` run as a task of `level` by ExecTaskLevel, with the
// players moved before each step (their moving timed in both).
double NsPerStep(int level, TaskCallback exec, BenchPlayers& players, float lowest, float highest) {
    FreeAllTasks();
    SweepDeferredFree(1);
    Task* task = CreateTaskWithWorks(kTaskWorkObject, level, exec, "bench");
    if (task == nullptr) return 0.0;
    const auto t0 = Clock::now();
    for (int n = 0; n < kSteps; ++n) {
        players.Place(n, lowest, highest);
        ExecTaskLevel(level);
    }
    const auto t1 = Clock::now();
    FreeAllTasks();
    SweepDeferredFree(1);
    return std::chrono::duration<double, std::nano>(t1 - t0).count() / kSteps;
}

// `exec` beside the empty function, each run the same way: their ns per step
// as the counters `name` and "empty_ns".
void BesideEmptyTask(benchmark::State& state, const char* name, int level, TaskCallback exec, float lowest,
                     float highest) {
    BenchPlayers players;
    double timed = 0, empty = 0;
    for (auto _ : state) {
        timed = NsPerStep(level, exec, players, lowest, highest);
        empty = NsPerStep(level, EmptyFunction, players, lowest, highest);
    }
    state.counters[name] = timed;
    state.counters["empty_ns"] = empty;
}

void BM_Stage16BgClipBesideEmptyTask(benchmark::State& state) {
    BesideEmptyTask(state, "clip_ns", 0, Stage16BgClip, 540.0f, 640.0f);
}
BENCHMARK(BM_Stage16BgClipBesideEmptyTask)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_Stage16PlayerLightBesideEmptyTask(benchmark::State& state) {
    BesideEmptyTask(state, "light_ns", 1, CalcLightForPlayer, 100.0f, 500.0f);
}
BENCHMARK(BM_Stage16PlayerLightBesideEmptyTask)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
