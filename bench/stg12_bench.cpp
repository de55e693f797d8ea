// Stage 12 of the sample tree (written into a temporary folder at set-up),
// played from its demo ("demo12.bin", the scientist's walker) with the demo's
// fixed random seed, each number beside a reference measured in the same run:
//   BM_Stage12LogicStepBesideStage13   6,000 logic steps from the stage's start
//                                    (input, task levels 0 to 5, the collision
//                                    pass, the polygon cache, the score),
//                                    nothing drawn: µs per step (mean, p50,
//                                    p99) and steps/s of stage 12 and of stage
//                                    13 played from its own demo
//   BM_Stage12Frames                  whole play frames (logic and the display
//                                    passes) drawn off-screen at 640 x 480:
//                                    frames/s and draw calls per frame, beside
//                                    stage 13's
#include <benchmark/benchmark.h>

#include "bench/stage_demo_run.h"

namespace {

constexpr int kStage12Steps = 6000;
constexpr int kStage12Frames = 600;  // whole frames per off-screen run
// The demo's player: the scientist's walker.
constexpr int8_t kStage12Player = 7;

void BM_Stage12LogicStepBesideStage13(benchmark::State& state) {
    if (!stagebench::DemoScene()) return state.SkipWithError("no off-screen device or sample tree");
    stagebench::StepTimes own, reference;
    for (auto _ : state) {
        if (!stagebench::TimeDemoSteps("stg12", 12, kStage12Player, kStage12Steps, &own))
            return state.SkipWithError("stage 12 does not load");
        if (!stagebench::TimeDemoSteps("stg13", 13, 0, kStage12Steps, &reference))
            return state.SkipWithError("stage 13 does not load");
    }
    stagebench::ReportStepTimes(state, "s12", own);
    stagebench::ReportStepTimes(state, "s13", reference);
}
BENCHMARK(BM_Stage12LogicStepBesideStage13)->Unit(benchmark::kSecond)->Iterations(1);

void BM_Stage12Frames(benchmark::State& state) {
    if (!stagebench::DemoScene()) return state.SkipWithError("no off-screen device or sample tree");
    stagebench::FrameRun own, reference;
    for (auto _ : state) {
        if (!stagebench::TimeDemoFrames("stg12", 12, kStage12Player, kStage12Frames, &own))
            return state.SkipWithError("stage 12 does not load");
        if (!stagebench::TimeDemoFrames("stg13", 13, 0, kStage12Frames, &reference))
            return state.SkipWithError("stage 13 does not load");
    }
    stagebench::ReportFrameRun(state, "s12", own);
    stagebench::ReportFrameRun(state, "s13", reference);
}
BENCHMARK(BM_Stage12Frames)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
