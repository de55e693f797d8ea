// Stage 22 of the sample tree (written into a temporary folder at set-up),
// fully placed, beside the same stage as it landed before its kinds:
//   BM_Stage22FullyPlacedBesideLanded  3,000 logic steps in play (the hero as
//                                      player 0, no input; input, task levels
//                                      0 to 5, the collision pass, the
//                                      polygon cache, the score), nothing
//                                      drawn, gravity turned to a new axis
//                                      every 500 steps: µs per step (mean,
//                                      p50, p99) and steps/s with the hero
//                                      kept beside the rails, the machine,
//                                      the lights, the ditch, the capsule,
//                                      the boxes and the fence (every kind
//                                      loaded: "full"), and with the hero at
//                                      the start, where none of them is in
//                                      range, as on the landed sample
//                                      ("landed").
#include <benchmark/benchmark.h>

#include <chrono>

#include "bench/stage_demo_run.h"
#include "src/stg22/gravity_switch.h"
#include "tools/fixture/sample_stage22_rails.h"

namespace {

constexpr int kStage22Steps = 3000, kStage22TurnEvery = 500;
constexpr int8_t kStage22Hero = 0;

const VxVector kStage22Turns[] = {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}, {-1, 0, 0}, {0, 0, -1}, {0, -1, 0}};

// The steps of the started stage, each timed, gravity turned every 500; with
// `park` the hero is put beside the placed kinds before each step.
bool TimeStage22Steps(bool park, stagebench::StepTimes* out) {
    if (!stagebench::StartPlayStage("stg22", 22, kStage22Hero)) return false;
    const float* r = fixture::kSampleStage22RailAt;
    const VxVector beside = {r[0] - 50.0f, r[1] + 5.0f, r[2] + 50.0f};
    for (int i = 0; i < kStage22Steps; ++i) {
        if (i > 0 && i % kStage22TurnEvery == 0) SetGravityDirection(kStage22Turns[(i / kStage22TurnEvery - 1) % 6]);
        if (park && PlayerObjectWorks[0] != nullptr) PlayerObjectWorks[0]->pos = beside;
        const auto a = stagebench::DemoClock::now();
        stagebench::LogicStep();
        out->us.push_back(std::chrono::duration<double, std::micro>(stagebench::DemoClock::now() - a).count());
    }
    stagebench::EndDemoStage();
    ResetGravity();
    return true;
}

void BM_Stage22FullyPlacedBesideLanded(benchmark::State& state) {
    if (!stagebench::DemoScene()) return state.SkipWithError("no off-screen device or sample tree");
    stagebench::StepTimes full, landed;
    for (auto _ : state) {
        if (!TimeStage22Steps(true, &full)) return state.SkipWithError("stage 22 did not start");
        if (!TimeStage22Steps(false, &landed)) return state.SkipWithError("stage 22 did not start");
    }
    stagebench::ReportStepTimes(state, "full", full);
    stagebench::ReportStepTimes(state, "landed", landed);
}
BENCHMARK(BM_Stage22FullyPlacedBesideLanded)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
