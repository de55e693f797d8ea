// Stage 3 of the sample tree (written into a temporary folder at set-up),
// played from its demo ("demo03.bin", the hero) with the demo's fixed random
// seed, beside a reference measured in the same run:
//   BM_Stage3LogicStepBesideStage5   6,000 logic steps from the stage's start
//                                    (input, task levels 0 to 5, the collision
//                                    pass, the polygon cache, the score),
//                                    nothing drawn: µs per step (mean, p50,
//                                    p99) and steps/s of stage 3 and of stage
//                                    5 played from its own demo
#include <benchmark/benchmark.h>

#include "bench/stage_demo_run.h"

namespace {

constexpr int kStage3Steps = 6000;
// The demo's player: the hero.
constexpr int8_t kStage3Hero = 0;

void BM_Stage3LogicStepBesideStage5(benchmark::State& state) {
    if (!stagebench::DemoScene()) return state.SkipWithError("no off-screen device or sample tree");
    stagebench::StepTimes s3, s5;
    for (auto _ : state) {
        if (!stagebench::TimeDemoSteps("stg03", 3, kStage3Hero, kStage3Steps, &s3))
            return state.SkipWithError("stage 3 does not load");
        if (!stagebench::TimeDemoSteps("stg05", 5, kStage3Hero, kStage3Steps, &s5))
            return state.SkipWithError("stage 5 does not load");
    }
    stagebench::ReportStepTimes(state, "s3", s3);
    stagebench::ReportStepTimes(state, "s5", s5);
}
BENCHMARK(BM_Stage3LogicStepBesideStage5)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
