// Stage 26 of the sample tree (written into a temporary folder at set-up)
// beside stage 25 started the same way:
//   BM_Stage26LogicStepBesideStage25  6,000 logic steps from the stage's start
//                                     in play (the digger as player 0, no
//                                     input; input, task levels 0 to 5, the
//                                     collision pass, the polygon cache, the
//                                     score), nothing drawn: µs per step
//                                     (mean, p50, p99) and steps/s of stage
//                                     26 (its zones, background, dirt, hiding
//                                     managers, the radar and the two patrol
//                                     robots) and of stage 25
#include <benchmark/benchmark.h>

#include <chrono>

#include "bench/stage_demo_run.h"
#include "src/kernel/main_gc.h"
#include "src/player/player.h"

namespace {

constexpr int kLogicSteps = 6000;
constexpr int8_t kDigger = 4;

// Both stages played by the digger.
bool TimeStage26BenchSteps(const char* name, int16_t stage, stagebench::StepTimes* out) {
    return stagebench::TimePlaySteps(name, stage, kDigger, kLogicSteps, out);
}

void BM_Stage26LogicStepBesideStage25(benchmark::State& state) {
    if (!stagebench::DemoScene()) return state.SkipWithError("no off-screen device or sample tree");
    stagebench::StepTimes own, reference;
    for (auto _ : state) {
        if (!TimeStage26BenchSteps("stg26", 26, &own)) return state.SkipWithError("stage 26 does not load");
        if (!TimeStage26BenchSteps("stg25", 25, &reference)) return state.SkipWithError("stage 25 does not load");
    }
    stagebench::ReportStepTimes(state, "s26", own);
    stagebench::ReportStepTimes(state, "s25", reference);
}
BENCHMARK(BM_Stage26LogicStepBesideStage25)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
