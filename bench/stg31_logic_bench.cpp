// Stage 31 of the sample tree (written into a temporary folder at set-up)
// beside stage 32 started the same way:
//   BM_Stage31LogicStepBesideStage32  6,000 logic steps from the stage's start
//                                     in play (the hero as player 0, no
//                                     input; input, task levels 0 to 5, the
//                                     collision pass, the polygon cache, the
//                                     score), nothing drawn: µs per step
//                                     (mean, p50, p99) and steps/s of stage
//                                     31 (its loop carriers, platforms,
//                                     bridge and scenery) and of stage 32
//   BM_Stage31FramesBesideStage32     600 whole frames of each stage's demo
//                                     drawn off-screen at 640 x 480 (the
//                                     backdrop's thirteen objects and the two
//                                     background land tables among them):
//                                     frames/s and draw calls a frame of
//                                     both
#include <benchmark/benchmark.h>

#include "bench/stage_demo_run.h"

namespace {

constexpr int kStage31LogicSteps = 6000;
constexpr int kStage31Frames = 600;
constexpr int8_t kStage31Hero = 0, kStage32Digger = 4;

void BM_Stage31LogicStepBesideStage32(benchmark::State& state) {
    if (!stagebench::DemoScene()) return state.SkipWithError("no off-screen device or sample tree");
    stagebench::StepTimes own, reference;
    for (auto _ : state) {
        if (!stagebench::TimePlaySteps("stg31", 31, kStage31Hero, kStage31LogicSteps, &own))
            return state.SkipWithError("stage 31 does not load");
        if (!stagebench::TimePlaySteps("stg32", 32, kStage32Digger, kStage31LogicSteps, &reference))
            return state.SkipWithError("stage 32 does not load");
    }
    stagebench::ReportStepTimes(state, "s31", own);
    stagebench::ReportStepTimes(state, "s32", reference);
}
BENCHMARK(BM_Stage31LogicStepBesideStage32)->Unit(benchmark::kSecond)->Iterations(1);

void BM_Stage31FramesBesideStage32(benchmark::State& state) {
    if (!stagebench::DemoScene()) return state.SkipWithError("no off-screen device or sample tree");
    stagebench::FrameRun own, reference;
    for (auto _ : state) {
        if (!stagebench::TimeDemoFrames("stg31", 31, kStage31Hero, kStage31Frames, &own))
            return state.SkipWithError("stage 31 does not load");
        if (!stagebench::TimeDemoFrames("stg32", 32, kStage32Digger, kStage31Frames, &reference))
            return state.SkipWithError("stage 32 does not load");
    }
    stagebench::ReportFrameRun(state, "s31", own);
    stagebench::ReportFrameRun(state, "s32", reference);
}
BENCHMARK(BM_Stage31FramesBesideStage32)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
