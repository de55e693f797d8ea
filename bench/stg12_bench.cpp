// Stage 12 of the sample tree (written into a temporary folder at set-up),
// played from its demo ("demo12.bin", the scientist's walker) with the demo's
// fixed random seed, each number beside a reference measured in the same run:
//   BM_Stage12LogicStepBesideStage13   6,000 logic steps from the stage's start
//                                    (input, task levels 0 to 5, the collision
//                                    pass, the polygon cache, the score),
//                                    nothing drawn: µs per step (mean, p50,
//                                    p99) and steps/s of stage 12 and of stage
//                                    13 played from its own demo
//   BM_Stage12Frames                  whole play frames (logic and the display
//                                    passes) drawn off-screen at 640 x 480:
//                                    frames/s and draw calls per frame, beside
//                                    stage 13's
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "bench/stage_bench_session.h"
#include "platform/crt.h"
#include "platform/d3d9/d3d9.h"
#include "port/qtx_datadll.h"
#include "port/render/render_device.h"
#include "port/render/vertex_stream.h"
#include "src/kernel/fade.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/sequence.h"
#include "src/kernel/stage_session.h"
#include "src/kernel/task.h"
#include "src/player/player_input.h"

namespace {

using Stage12Clock = std::chrono::steady_clock;
constexpr int kStage12Steps = 6000;
constexpr int kStage12Frames = 600;  // whole frames per off-screen run
// The demo's player: the scientist's walker.
constexpr int8_t kStage12Walker = 7;

double Stage12Micros(Stage12Clock::time_point a, Stage12Clock::time_point b) {
    return std::chrono::duration<double, std::micro>(b - a).count();
}

// The off-screen scene with the sample tree written into its folder and the
// data module loaded.
bool Stage12Scene() {
    static const bool ready = [] {
        static char dir[] = "/tmp/korvale-stage12-bench-XXXXXX";
        if (!stagebench::StartSampleTreeScene(dir)) return false;
        CurrentViewportIndex = 0;
        ActiveViewportCount = 1;
        return LoadDataModule() == 1;
    }();
    return ready;
}

// The stage loaded, initialised and started in demo playback (stage 12 by the
// walker, stage 13 by the hero), then in play as the sequence leaves it once
// the start's fade-in is over.
bool Stage12Start(const char* name, int16_t stage, int8_t character) {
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

void Stage12End() {
    stagebench::LeaveStage();
    TwoPlayerMode = 0;
    SequenceState = 0;
}

struct Stage12StepTimes {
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

bool Stage12TimeSteps(const char* name, int16_t stage, int8_t character, Stage12StepTimes* out) {
    if (!Stage12Start(name, stage, character)) return false;
    for (int i = 0; i < kStage12Steps; ++i) {
        const auto a = Stage12Clock::now();
        stagebench::LogicStep();
        out->us.push_back(Stage12Micros(a, Stage12Clock::now()));
    }
    Stage12End();
    return true;
}

void BM_Stage12LogicStepBesideStage13(benchmark::State& state) {
    if (!Stage12Scene()) return state.SkipWithError("no off-screen device or sample tree");
    Stage12StepTimes s12, s13;
    for (auto _ : state) {
        if (!Stage12TimeSteps("stg12", 12, kStage12Walker, &s12)) return state.SkipWithError("stage 12 does not load");
        if (!Stage12TimeSteps("stg13", 13, 0, &s13)) return state.SkipWithError("stage 13 does not load");
    }
    state.counters["s12_mean_us"] = s12.Mean();
    state.counters["s12_p50_us"] = s12.Quantile(0.50);
    state.counters["s12_p99_us"] = s12.Quantile(0.99);
    state.counters["s12_steps_per_s"] = s12.PerSecond();
    state.counters["s13_mean_us"] = s13.Mean();
    state.counters["s13_p50_us"] = s13.Quantile(0.50);
    state.counters["s13_p99_us"] = s13.Quantile(0.99);
    state.counters["s13_steps_per_s"] = s13.PerSecond();
}
BENCHMARK(BM_Stage12LogicStepBesideStage13)->Unit(benchmark::kSecond)->Iterations(1);

uint64_t Stage12DrawCalls() {
    Ostrel::RenderCore::RenderDevice* device = Ostrel::RenderCore::GetRenderDevice();
    IDirect3DDevice9* native = device != nullptr ? device->GetNativeDevice() : nullptr;
    if (native == nullptr) return 0;
    const D3dCallCounts& c = native->CallCounts();
    return c.drawPrimitive + c.drawIndexedPrimitive + c.drawPrimitiveUP;
}

struct Stage12FrameRun {
    double seconds = 0;
    int64_t frames = 0;
    uint64_t draws = 0;
};

bool Stage12TimeFrames(const char* name, int16_t stage, int8_t character, Stage12FrameRun* run) {
    if (!Stage12Start(name, stage, character)) return false;
    // One frame untimed: the first draw of a kind prepares its programs.
    RunGameFrame();
    vxResetVertexStream();
    const uint64_t drawsBefore = Stage12DrawCalls();
    const auto a = Stage12Clock::now();
    for (int i = 0; i < kStage12Frames; ++i) {
        RunGameFrame();
        vxResetVertexStream();
    }
    run->seconds += std::chrono::duration<double>(Stage12Clock::now() - a).count();
    run->draws += Stage12DrawCalls() - drawsBefore;
    run->frames += kStage12Frames;
    Stage12End();
    return true;
}

void BM_Stage12Frames(benchmark::State& state) {
    if (!Stage12Scene()) return state.SkipWithError("no off-screen device or sample tree");
    Stage12FrameRun s12, s13;
    for (auto _ : state) {
        if (!Stage12TimeFrames("stg12", 12, kStage12Walker, &s12)) return state.SkipWithError("stage 12 does not load");
        if (!Stage12TimeFrames("stg13", 13, 0, &s13)) return state.SkipWithError("stage 13 does not load");
    }
    state.counters["s12_frames_per_s"] = s12.seconds > 0 ? double(s12.frames) / s12.seconds : 0.0;
    state.counters["s12_draws_per_frame"] = s12.frames > 0 ? double(s12.draws) / double(s12.frames) : 0.0;
    state.counters["s13_frames_per_s"] = s13.seconds > 0 ? double(s13.frames) / s13.seconds : 0.0;
    state.counters["s13_draws_per_frame"] = s13.frames > 0 ? double(s13.draws) / double(s13.frames) : 0.0;
}
BENCHMARK(BM_Stage12Frames)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
