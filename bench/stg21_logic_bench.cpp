// Stage 21 of the sample tree (written into a temporary folder at set-up)
// beside stage 13 started the same way:
//   BM_Stage21LogicStepBesideStage13  6,000 logic steps from the stage's start
//                                     in play (the walker as player 0 on
//                                     stage 21, the hero on stage 13, no
//                                     input; input, task levels 0 to 5, the
//                                     collision pass, the polygon cache, the
//                                     score), nothing drawn: µs per step
//                                     (mean, p50, p99) and steps/s of stage
//                                     21 (its areas, ambient loop, pillars,
//                                     charges, platforms, fires and props)
//                                     and of stage 13
#include <benchmark/benchmark.h>

#include "bench/stage_demo_run.h"

namespace {

constexpr int kStg21LogicSteps = 6000;

void BM_Stage21LogicStepBesideStage13(benchmark::State& state) {
    if (!stagebench::DemoScene()) return state.SkipWithError("no off-screen device or sample tree");
    stagebench::StepTimes own, reference;
    for (auto _ : state) {
        if (!stagebench::TimePlaySteps("stg21", 21, 7, kStg21LogicSteps, &own))
            return state.SkipWithError("stage 21 does not load");
        if (!stagebench::TimePlaySteps("stg13", 13, 0, kStg21LogicSteps, &reference))
            return state.SkipWithError("stage 13 does not load");
    }
    stagebench::ReportStepTimes(state, "s21", own);
    stagebench::ReportStepTimes(state, "s13", reference);
}
BENCHMARK(BM_Stage21LogicStepBesideStage13)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
