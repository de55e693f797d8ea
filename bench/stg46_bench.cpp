// Stage 46 of the sample tree in two-player play on the split screen, its
// water surfaces, falls, swarms and per-viewport fog drawn for both
// viewports, beside stage 47 (the compound's two-player stage) played the
// same way in the same run (each mode looked up by its name in the stage
// list; a stage the tree or the program lacks is skipped with its reason):
//   BM_Stage46SplitFramesBesideStage47  whole play frames drawn off-screen at
//                                       640 x 480: frames/s and draw calls per
//                                       frame of stage 46 and of stage 47
#include <benchmark/benchmark.h>

#include "bench/stage_demo_run.h"

namespace {

constexpr int kStage46Frames = 600;

void BM_Stage46SplitFramesBesideStage47(benchmark::State& state) {
    if (!stagebench::DemoScene()) return state.SkipWithError("no off-screen device or sample tree");
    stagebench::FrameRun own, reference;
    for (auto _ : state) {
        if (!stagebench::TimeTwoPlayerFrames("stg46", 46, kStage46Frames, &own))
            return state.SkipWithError("stage 46 does not load");
        if (!stagebench::TimeTwoPlayerFrames("stg47", 47, kStage46Frames, &reference))
            return state.SkipWithError("stage 47 does not load");
    }
    stagebench::ReportFrameRun(state, "s46", own);
    stagebench::ReportFrameRun(state, "s47", reference);
}
BENCHMARK(BM_Stage46SplitFramesBesideStage47)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
