// Stage 6 of the sample tree beside stage 5, each played from its demo as
// the session plays a demo (stage 6: the hero runs into the propeller float,
// is thrown up, spins into the drum and walks on past the swarm's place;
// stage 5: the line of rings, the rescue and the goal), in the same run.
//   BM_Stage6LogicSteps / BM_Stage5LogicSteps
//                         6,000 logic steps (input, task levels 0 to 5, the
//                         collision pass, the polygon cache, the score) from
//                         the stage's start: steps/s
//   BM_Stage6Frames / BM_Stage5Frames
//                         frames of the demo's first 900 steps, each a logic
//                         step and a display pass off-screen (640 x 480):
//                         frames/s
#include <benchmark/benchmark.h>

#include <chrono>

#include "bench/stage_bench_session.h"
#include "port/qtx_datadll.h"
#include "port/render/vertex_stream.h"
#include "src/kernel/sequence.h"
#include "src/kernel/stage_session.h"
#include "src/kernel/task.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kLogicSteps = 6000;
constexpr int kDisplayedFrames = 900;

// The off-screen scene with the sample tree written into its folder and the
// data module loaded.
bool Scene() {
    static const bool ready = [] {
        static char dir[] = "/tmp/korvale-stage6-bench-XXXXXX";
        if (!stagebench::StartSampleTreeScene(dir)) return false;
        CurrentViewportIndex = 0;
        ActiveViewportCount = 1;
        return LoadDataModule() == 1;
    }();
    return ready;
}

// Enters the stage in demo playback with the hero; false when it cannot.
bool StartStage(const char* mode, int16_t stage) {
    stagebench::EnterStageMode(mode, stage, true, false);
    PrepareGameSequence();
    if (!LoadStageMode()) return false;
    InitStageMode();
    StartStageMode();
    return true;
}

void LogicSteps(benchmark::State& state, const char* mode, int16_t stage) {
    if (!Scene()) return state.SkipWithError("no off-screen device or sample tree");
    double seconds = 0;
    int64_t steps = 0;
    for (auto _ : state) {
        if (!StartStage(mode, stage)) return state.SkipWithError("the stage does not load");
        const auto a = Clock::now();
        for (int i = 0; i < kLogicSteps; ++i) stagebench::LogicStep();
        seconds += std::chrono::duration<double>(Clock::now() - a).count();
        steps += kLogicSteps;
        stagebench::LeaveStage();
    }
    state.counters["steps_per_s"] = seconds > 0 ? double(steps) / seconds : 0.0;
}

void Frames(benchmark::State& state, const char* mode, int16_t stage) {
    if (!Scene()) return state.SkipWithError("no off-screen device or sample tree");
    double seconds = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        if (!StartStage(mode, stage)) return state.SkipWithError("the stage does not load");
        const auto a = Clock::now();
        for (int i = 0; i < kDisplayedFrames; ++i) {
            stagebench::LogicStep();
            DisplayAllTasks();
            vxResetVertexStream();
        }
        seconds += std::chrono::duration<double>(Clock::now() - a).count();
        frames += kDisplayedFrames;
        stagebench::LeaveStage();
    }
    state.counters["frames_per_s"] = seconds > 0 ? double(frames) / seconds : 0.0;
}

void BM_Stage6LogicSteps(benchmark::State& state) { LogicSteps(state, "stg06", 6); }
void BM_Stage5LogicSteps(benchmark::State& state) { LogicSteps(state, "stg05", 5); }
void BM_Stage6Frames(benchmark::State& state) { Frames(state, "stg06", 6); }
void BM_Stage5Frames(benchmark::State& state) { Frames(state, "stg05", 5); }
BENCHMARK(BM_Stage6LogicSteps)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_Stage5LogicSteps)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_Stage6Frames)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_Stage5Frames)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
