// Stage 43 of the sample tree (written into a temporary folder at set-up),
// played from its demo ("demo43.bin", the walker boarding the carts under
// the glowing land and the turning sky) with the demo's fixed random seed,
// beside stage 34 played from its own demo in the same run:
//   BM_Stage43FramesBesideStage34  whole play frames (logic and the display
//                                  passes) drawn off-screen at 640 x 480:
//                                  frames/s and draw calls per frame of
//                                  stage 43 and of stage 34
#include <benchmark/benchmark.h>

#include "bench/stage_demo_run.h"

namespace {

constexpr int kStage43Frames = 600;  // whole frames per off-screen run
// The demo's player: the walker.
constexpr int8_t kStage43Walker = 7;

void BM_Stage43FramesBesideStage34(benchmark::State& state) {
    if (!stagebench::DemoScene()) return state.SkipWithError("no off-screen device or sample tree");
    stagebench::FrameRun own, reference;
    for (auto _ : state) {
        if (!stagebench::TimeDemoFrames("stg43", 43, kStage43Walker, kStage43Frames, &own))
            return state.SkipWithError("stage 43 does not load");
        if (!stagebench::TimeDemoFrames("stg34", 34, 0, kStage43Frames, &reference))
            return state.SkipWithError("stage 34 does not load");
    }
    stagebench::ReportFrameRun(state, "s43", own);
    stagebench::ReportFrameRun(state, "s34", reference);
}
BENCHMARK(BM_Stage43FramesBesideStage34)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
