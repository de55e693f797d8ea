// Stage 9 of the sample tree (written into a temporary folder at set-up),
// played from its demo ("demo09.bin", the scientist's walker) with the demo's
// fixed random seed, each number beside a reference measured in the same run:
//   BM_Stage9LogicStepBesideStage5   6,000 logic steps from the stage's start
//                                    (input, task levels 0 to 5, the collision
//                                    pass, the polygon cache, the score),
//                                    nothing drawn: µs per step (mean, p50,
//                                    p99) and steps/s of stage 9 and of stage
//                                    5 played from its own demo
//   BM_Stage9Frames                  whole play frames (logic and the display
//                                    passes) drawn off-screen at 640 x 480:
//                                    frames/s and draw calls per frame, beside
//                                    stage 5's
#include <benchmark/benchmark.h>

#include "bench/stage_demo_run.h"

namespace {

constexpr int kStage9Steps = 6000;
constexpr int kStage9Frames = 600;  // whole frames per off-screen run
// The demo's player: the scientist's walker.
constexpr int8_t kStage9Player = 7;

void BM_Stage9LogicStepBesideStage5(benchmark::State& state) {
    if (!stagebench::DemoScene()) return state.SkipWithError("no off-screen device or sample tree");
    stagebench::StepTimes own, reference;
    for (auto _ : state) {
        if (!stagebench::TimeDemoSteps("stg09", 9, kStage9Player, kStage9Steps, &own))
            return state.SkipWithError("stage 9 does not load");
        if (!stagebench::TimeDemoSteps("stg05", 5, 0, kStage9Steps, &reference))
            return state.SkipWithError("stage 5 does not load");
    }
    stagebench::ReportStepTimes(state, "s9", own);
    stagebench::ReportStepTimes(state, "s5", reference);
}
BENCHMARK(BM_Stage9LogicStepBesideStage5)->Unit(benchmark::kSecond)->Iterations(1);

void BM_Stage9Frames(benchmark::State& state) {
    if (!stagebench::DemoScene()) return state.SkipWithError("no off-screen device or sample tree");
    stagebench::FrameRun own, reference;
    for (auto _ : state) {
        if (!stagebench::TimeDemoFrames("stg09", 9, kStage9Player, kStage9Frames, &own))
            return state.SkipWithError("stage 9 does not load");
        if (!stagebench::TimeDemoFrames("stg05", 5, 0, kStage9Frames, &reference))
            return state.SkipWithError("stage 5 does not load");
    }
    stagebench::ReportFrameRun(state, "s9", own);
    stagebench::ReportFrameRun(state, "s5", reference);
}
BENCHMARK(BM_Stage9Frames)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
