// Stages 10 and 57 of the sample tree (written into a temporary folder at
// set-up), whole play frames (logic and the display passes) drawn off-screen
// at 640 x 480, each beside stage 13 played from its own demo in the same run:
//   BM_Stage10Frames              stage 10 played from its demo ("demo10.bin",
//                                 the hero) with the demo's fixed random seed:
//                                 frames/s and draw calls per frame
//   BM_Stage57TwoPlayerFrames     stage 57 with two heroes on a split screen,
//                                 from the two-player start (the start poses
//                                 and the battle track's start among the
//                                 frames): frames/s and draw calls per frame
#include <benchmark/benchmark.h>

#include "bench/stage_demo_run.h"

namespace {

constexpr int kStg10BenchFrames = 600;

void BM_Stage10Frames(benchmark::State& state) {
    if (!stagebench::DemoScene()) return state.SkipWithError("no off-screen device or sample tree");
    stagebench::FrameRun own, reference;
    for (auto _ : state) {
        if (!stagebench::TimeDemoFrames("stg10", 10, 0, kStg10BenchFrames, &own))
            return state.SkipWithError("stage 10 does not load");
        if (!stagebench::TimeDemoFrames("stg13", 13, 0, kStg10BenchFrames, &reference))
            return state.SkipWithError("stage 13 does not load");
    }
    stagebench::ReportFrameRun(state, "s10", own);
    stagebench::ReportFrameRun(state, "s13", reference);
}
BENCHMARK(BM_Stage10Frames)->Unit(benchmark::kSecond)->Iterations(1);

void BM_Stage57TwoPlayerFrames(benchmark::State& state) {
    if (!stagebench::DemoScene()) return state.SkipWithError("no off-screen device or sample tree");
    stagebench::FrameRun own, reference;
    for (auto _ : state) {
        if (!stagebench::TimeTwoPlayerFrames("stg57", 57, kStg10BenchFrames, &own))
            return state.SkipWithError("stage 57 does not load");
        if (!stagebench::TimeDemoFrames("stg13", 13, 0, kStg10BenchFrames, &reference))
            return state.SkipWithError("stage 13 does not load");
    }
    stagebench::ReportFrameRun(state, "s57_2p", own);
    stagebench::ReportFrameRun(state, "s13", reference);
}
BENCHMARK(BM_Stage57TwoPlayerFrames)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
