// Stage 40 of the sample tree (written into a temporary folder at set-up)
// beside stage 30 started the same way:
//   BM_Stage40LogicStepBesideStage30  6,000 logic steps from the stage's start
//                                     in play (the hero as player 0, no
//                                     input; input, task levels 0 to 5, the
//                                     collision pass, the polygon cache, the
//                                     score), nothing drawn: µs per step
//                                     (mean, p50, p99) and steps/s of stage
//                                     40 (its streaks, land rows and placed
//                                     kinds) and of stage 30
#include <benchmark/benchmark.h>

#include "bench/stage_demo_run.h"

namespace {

constexpr int kStage40LogicSteps = 6000;
constexpr int8_t kStage40Hero = 0;

bool TimeStage40BenchSteps(const char* name, int16_t stage, stagebench::StepTimes* out) {
    return stagebench::TimePlaySteps(name, stage, kStage40Hero, kStage40LogicSteps, out);
}

void BM_Stage40LogicStepBesideStage30(benchmark::State& state) {
    if (!stagebench::DemoScene()) return state.SkipWithError("no off-screen device or sample tree");
    stagebench::StepTimes own, reference;
    for (auto _ : state) {
        if (!TimeStage40BenchSteps("stg40", 40, &own)) return state.SkipWithError("stage 40 does not load");
        if (!TimeStage40BenchSteps("stg30", 30, &reference)) return state.SkipWithError("stage 30 does not load");
    }
    stagebench::ReportStepTimes(state, "s40", own);
    stagebench::ReportStepTimes(state, "s30", reference);
}
BENCHMARK(BM_Stage40LogicStepBesideStage30)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
