// Stage 28 of the sample tree (written into a temporary folder at set-up)
// beside stage 25 started the same way:
//   BM_Stage28LogicStepBesideStage25  6,000 logic steps from the stage's start
//                                     in play (the hero as player 0, no
//                                     input; input, task levels 0 to 5, the
//                                     collision pass, the polygon cache, the
//                                     score), nothing drawn: µs per step
//                                     (mean, p50, p99) and steps/s of stage
//                                     28 (its zone clip, the placed keys,
//                                     doors, bar, fire kinds and walls) and
//                                     of stage 25
#include <benchmark/benchmark.h>

#include "bench/stage_demo_run.h"

namespace {

constexpr int kStage28LogicSteps = 6000;
constexpr int8_t kStage28Hero = 0;

bool TimeStage28BenchSteps(const char* name, int16_t stage, stagebench::StepTimes* out) {
    return stagebench::TimePlaySteps(name, stage, kStage28Hero, kStage28LogicSteps, out);
}

void BM_Stage28LogicStepBesideStage25(benchmark::State& state) {
    if (!stagebench::DemoScene()) return state.SkipWithError("no off-screen device or sample tree");
    stagebench::StepTimes own, reference;
    for (auto _ : state) {
        if (!TimeStage28BenchSteps("stg28", 28, &own)) return state.SkipWithError("stage 28 does not load");
        if (!TimeStage28BenchSteps("stg25", 25, &reference)) return state.SkipWithError("stage 25 does not load");
    }
    stagebench::ReportStepTimes(state, "s28", own);
    stagebench::ReportStepTimes(state, "s25", reference);
}
BENCHMARK(BM_Stage28LogicStepBesideStage25)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
