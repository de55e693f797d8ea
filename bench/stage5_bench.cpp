// Stage 5 of the sample tree, played from its demo as the session plays a
// demo (the hero walks the line of rings, falls off the floor, is lifted by
// the rescue into the goal ring, then the stage stands cleared).
//   BM_Stage5LogicSteps   6,000 logic steps (input, task levels 0 to 5, the
//                         collision pass, the polygon cache, the score) from
//                         the stage's start: steps/s
//   BM_Stage5Frames       frames of the demo's first 900 steps, each a logic
//                         step and a display pass off-screen (640 x 480):
//                         frames/s
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "bench/offscreen_scene.h"
#include "bench/stage_bench_session.h"
#include "port/render/vertex_stream.h"
#include "port/qtx_datadll.h"
#include "port/qtx_path.h"
#include "port/vx_dlist.h"
#include "port/vx_texlist.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/land/landcoll.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/kernel/mode.h"
#include "src/player/player.h"
#include "src/player/player_input.h"
#include "src/player/playerload.h"
#include "src/player/score.h"
#include "src/kernel/sequence.h"
#include "src/kernel/stage_session.h"
#include "src/kernel/task.h"
#include "tools/fixture/sample_tree.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kLogicSteps = 6000;
constexpr int kDisplayedFrames = 900;

// The off-screen scene with the sample tree written into its folder and the
// data module loaded.
bool Scene() {
    static const bool ready = [] {
        static char dir[] = "/tmp/korvale-stage5-bench-XXXXXX";
        if (!stagebench::StartSampleTreeScene(dir)) return false;
        CurrentViewportIndex = 0;
        ActiveViewportCount = 1;
        return LoadDataModule() == 1;
    }();
    return ready;
}

// Enters stage 5 in demo playback with the hero; false when it cannot.
bool StartStage() {
    stagebench::EnterStageMode("stg05", 5, true, false);
    PrepareGameSequence();
    if (!LoadStageMode()) return false;
    InitStageMode();
    StartStageMode();
    return true;
}

void EndStage() { stagebench::LeaveStage(); }

using stagebench::LogicStep;

void BM_Stage5LogicSteps(benchmark::State& state) {
    if (!Scene()) return state.SkipWithError("no off-screen device or sample tree");
    double seconds = 0;
    int64_t steps = 0;
    for (auto _ : state) {
        if (!StartStage()) return state.SkipWithError("stage 5 does not load");
        const auto a = Clock::now();
        for (int i = 0; i < kLogicSteps; ++i) LogicStep();
        seconds += std::chrono::duration<double>(Clock::now() - a).count();
        steps += kLogicSteps;
        EndStage();
    }
    state.counters["steps_per_s"] = seconds > 0 ? double(steps) / seconds : 0.0;
}
BENCHMARK(BM_Stage5LogicSteps)->Unit(benchmark::kSecond)->Iterations(1);

void BM_Stage5Frames(benchmark::State& state) {
    if (!Scene()) return state.SkipWithError("no off-screen device or sample tree");
    double seconds = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        if (!StartStage()) return state.SkipWithError("stage 5 does not load");
        const auto a = Clock::now();
        for (int i = 0; i < kDisplayedFrames; ++i) {
            LogicStep();
            DisplayAllTasks();
            vxResetVertexStream();
        }
        seconds += std::chrono::duration<double>(Clock::now() - a).count();
        frames += kDisplayedFrames;
        EndStage();
    }
    state.counters["frames_per_s"] = seconds > 0 ? double(frames) / seconds : 0.0;
}
BENCHMARK(BM_Stage5Frames)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
