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

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "bench/stage_bench_session.h"
#include "platform/crt.h"
#include "port/qtx_datadll.h"
#include "src/kernel/fade.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/sequence.h"
#include "src/kernel/stage_session.h"
#include "src/kernel/task.h"
#include "src/player/player_input.h"

namespace {

using Stage3Clock = std::chrono::steady_clock;
constexpr int kStage3Steps = 6000;
// The demos' player: the hero.
constexpr int8_t kStage3Hero = 0;

double Stage3Micros(Stage3Clock::time_point a, Stage3Clock::time_point b) {
    return std::chrono::duration<double, std::micro>(b - a).count();
}

// The off-screen scene with the sample tree written into its folder and the
// data module loaded.
bool Stage3Scene() {
    static const bool ready = [] {
        static char dir[] = "/tmp/korvale-stage3-bench-XXXXXX";
        if (!stagebench::StartSampleTreeScene(dir)) return false;
        CurrentViewportIndex = 0;
        ActiveViewportCount = 1;
        return LoadDataModule() == 1;
    }();
    return ready;
}

// The stage loaded, initialised and started in demo playback (by the hero),
// then in play as the sequence leaves it once the start's fade-in is over.
bool Stage3Start(const char* name, int16_t stage, int8_t character) {
    stagebench::EnterStageMode(name, stage, true, false);
    PlayerCharacter[0] = character;
    crt::srand(0xDEAD0CABu);  // demo playback seeds the same way in PrepareGameSequence
    PrepareGameSequence();
    if (!LoadStageMode()) return false;
    InitStageMode();
    StartStageMode();
    SequenceState = 16;
    StageTransitionActive = 0;
    PlayerInputEnabled = 1;
    StageIntroActive = 0;
    FadeColour = 0;
    return true;
}

void Stage3End() {
    stagebench::LeaveStage();
    TwoPlayerMode = 0;
    SequenceState = 0;
}

struct Stage3StepTimes {
    std::vector<double> us;
    double Mean() const {
        double sum = 0;
        for (double v : us) sum += v;
        return us.empty() ? 0.0 : sum / double(us.size());
    }
    double Quantile(double q) const {
        if (us.empty()) return 0.0;
        std::vector<double> v = us;
        std::sort(v.begin(), v.end());
        return v[std::min(v.size() - 1, size_t(double(v.size()) * q))];
    }
    double PerSecond() const {
        const double mean = Mean();
        return mean > 0 ? 1e6 / mean : 0.0;
    }
};

bool Stage3TimeSteps(const char* name, int16_t stage, int8_t character, Stage3StepTimes* out) {
    if (!Stage3Start(name, stage, character)) return false;
    for (int i = 0; i < kStage3Steps; ++i) {
        const auto a = Stage3Clock::now();
        stagebench::LogicStep();
        out->us.push_back(Stage3Micros(a, Stage3Clock::now()));
    }
    Stage3End();
    return true;
}

void BM_Stage3LogicStepBesideStage5(benchmark::State& state) {
    if (!Stage3Scene()) return state.SkipWithError("no off-screen device or sample tree");
    Stage3StepTimes s3, s5;
    for (auto _ : state) {
        if (!Stage3TimeSteps("stg03", 3, kStage3Hero, &s3)) return state.SkipWithError("stage 3 does not load");
        if (!Stage3TimeSteps("stg05", 5, kStage3Hero, &s5)) return state.SkipWithError("stage 5 does not load");
    }
    state.counters["s3_mean_us"] = s3.Mean();
    state.counters["s3_p50_us"] = s3.Quantile(0.50);
    state.counters["s3_p99_us"] = s3.Quantile(0.99);
    state.counters["s3_steps_per_s"] = s3.PerSecond();
    state.counters["s5_mean_us"] = s5.Mean();
    state.counters["s5_p50_us"] = s5.Quantile(0.50);
    state.counters["s5_p99_us"] = s5.Quantile(0.99);
    state.counters["s5_steps_per_s"] = s5.PerSecond();
}
BENCHMARK(BM_Stage3LogicStepBesideStage5)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
