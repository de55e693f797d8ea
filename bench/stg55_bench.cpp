// Stage 55 of the sample tree (written into a temporary folder at set-up),
// beside a reference measured in the same run:
//   BM_Stage55TwoPlayerFrames  whole play frames of stage 55 in two-player
//                              play, drawn off-screen at 640 x 480 (both
//                              screens, each with its headlight and the
//                              arena's spot uploaded once in its display
//                              pass): frames/s and draw calls a frame,
//                              beside stage 27's demo frames.
#include <benchmark/benchmark.h>

#include "bench/stage_demo_run.h"

namespace {

constexpr int kStg55BenchFrames = 300;

void BM_Stage55TwoPlayerFrames(benchmark::State& state) {
    if (!stagebench::DemoScene()) return state.SkipWithError("no off-screen device or sample tree");
    stagebench::FrameRun own, reference;
    for (auto _ : state) {
        if (!stagebench::TimeTwoPlayerFrames("stg55", 55, kStg55BenchFrames, &own))
            return state.SkipWithError("stage 55 does not load");
        if (!stagebench::TimeDemoFrames("stg27", 27, 0, kStg55BenchFrames, &reference))
            return state.SkipWithError("stage 27 does not load");
    }
    stagebench::ReportFrameRun(state, "s55_2p", own);
    stagebench::ReportFrameRun(state, "s27", reference);
}
BENCHMARK(BM_Stage55TwoPlayerFrames)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
