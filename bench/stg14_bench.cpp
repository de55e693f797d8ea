// Stages 14 and 17 of the sample tree (written into a temporary folder at
// set-up), each number beside stage 13 measured the same way in the same run:
//   BM_Stages14And17LogicSteps    600 logic steps of each stage played from its
//                                 demo ("demo14.bin", "demo17.bin", the hero,
//                                 with the demo's fixed random seed: the
//                                 shaking lanes, the roadside models, the
//                                 road and rail blocks; the paper stand's
//                                 break and its papers, the pole, the barrier
//                                 and the police car), nothing drawn: µs per
//                                 step (mean, p50, p99) and steps/s, beside
//                                 stage 13 from its demo
//   BM_Stages14And17Frames        600 whole play frames of each stage from its
//                                 demo, drawn off-screen at 640 x 480:
//                                 frames/s and draw calls per frame, beside
//                                 stage 13
//   BM_Stages14And17TwoPlayerFrames
//                                 600 frames of each stage with two heroes on
//                                 a split screen from the two-player start
//                                 (stage 14's start poses and its battle
//                                 stream's start among them): frames/s and
//                                 draw calls per frame, beside stage 13 with
//                                 two players
#include <benchmark/benchmark.h>

#include "bench/stage_demo_run.h"

namespace {

constexpr int kStg14BenchSteps = 600;
constexpr int kStg14BenchFrames = 600;

void BM_Stages14And17LogicSteps(benchmark::State& state) {
    if (!stagebench::DemoScene()) return state.SkipWithError("no off-screen device or sample tree");
    stagebench::StepTimes s14, s17, reference;
    for (auto _ : state) {
        if (!stagebench::TimeDemoSteps("stg14", 14, 0, kStg14BenchSteps, &s14))
            return state.SkipWithError("stage 14 does not load");
        if (!stagebench::TimeDemoSteps("stg17", 17, 0, kStg14BenchSteps, &s17))
            return state.SkipWithError("stage 17 does not load");
        if (!stagebench::TimeDemoSteps("stg13", 13, 0, kStg14BenchSteps, &reference))
            return state.SkipWithError("stage 13 does not load");
    }
    stagebench::ReportStepTimes(state, "s14", s14);
    stagebench::ReportStepTimes(state, "s17", s17);
    stagebench::ReportStepTimes(state, "s13", reference);
}
BENCHMARK(BM_Stages14And17LogicSteps)->Unit(benchmark::kSecond)->Iterations(1);

void BM_Stages14And17Frames(benchmark::State& state) {
    if (!stagebench::DemoScene()) return state.SkipWithError("no off-screen device or sample tree");
    stagebench::FrameRun s14, s17, reference;
    for (auto _ : state) {
        if (!stagebench::TimeDemoFrames("stg14", 14, 0, kStg14BenchFrames, &s14))
            return state.SkipWithError("stage 14 does not load");
        if (!stagebench::TimeDemoFrames("stg17", 17, 0, kStg14BenchFrames, &s17))
            return state.SkipWithError("stage 17 does not load");
        if (!stagebench::TimeDemoFrames("stg13", 13, 0, kStg14BenchFrames, &reference))
            return state.SkipWithError("stage 13 does not load");
    }
    stagebench::ReportFrameRun(state, "s14", s14);
    stagebench::ReportFrameRun(state, "s17", s17);
    stagebench::ReportFrameRun(state, "s13", reference);
}
BENCHMARK(BM_Stages14And17Frames)->Unit(benchmark::kSecond)->Iterations(1);

void BM_Stages14And17TwoPlayerFrames(benchmark::State& state) {
    if (!stagebench::DemoScene()) return state.SkipWithError("no off-screen device or sample tree");
    stagebench::FrameRun s14, s17, reference;
    for (auto _ : state) {
        if (!stagebench::TimeTwoPlayerFrames("stg14", 14, kStg14BenchFrames, &s14))
            return state.SkipWithError("stage 14 does not load");
        if (!stagebench::TimeTwoPlayerFrames("stg17", 17, kStg14BenchFrames, &s17))
            return state.SkipWithError("stage 17 does not load");
        if (!stagebench::TimeTwoPlayerFrames("stg13", 13, kStg14BenchFrames, &reference))
            return state.SkipWithError("stage 13 does not load");
    }
    stagebench::ReportFrameRun(state, "s14_2p", s14);
    stagebench::ReportFrameRun(state, "s17_2p", s17);
    stagebench::ReportFrameRun(state, "s13_2p", reference);
}
BENCHMARK(BM_Stages14And17TwoPlayerFrames)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
