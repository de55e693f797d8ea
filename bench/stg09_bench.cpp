// Stage 9 of the sample tree (written into a temporary folder at set-up),
// played from its demo ("demo09.bin", the scientist's walker) with the demo's
// fixed random seed, each number beside a reference measured in the same run:
//   BM_Stage9LogicStepBesideStage5   6,000 logic steps from the stage's start
//                                    (input, task levels 0 to 5, the collision
//                                    pass, the polygon cache, the score),
//                                    nothing drawn: µs per step (mean, p50,
//                                    p99) and steps/s of stage 9 and of stage
//                                    5 played from its own demo
//   BM_Stage9Frames                  whole play frames (logic and the display
//                                    passes) drawn off-screen at 640 x 480:
//                                    frames/s and draw calls per frame, beside
//                                    stage 5's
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

using Stage9Clock = std::chrono::steady_clock;
constexpr int kStage9Steps = 6000;
constexpr int kStage9Frames = 600;  // whole frames per off-screen run
// The demo's player: the scientist's walker.
constexpr int8_t kStage9Walker = 7;

double Stage9Micros(Stage9Clock::time_point a, Stage9Clock::time_point b) {
    return std::chrono::duration<double, std::micro>(b - a).count();
}

// The off-screen scene with the sample tree written into its folder and the
// data module loaded.
bool Stage9Scene() {
    static const bool ready = [] {
        static char dir[] = "/tmp/korvale-stage9-bench-XXXXXX";
        if (!stagebench::StartSampleTreeScene(dir)) return false;
        CurrentViewportIndex = 0;
        ActiveViewportCount = 1;
        return LoadDataModule() == 1;
    }();
    return ready;
}

// The stage loaded, initialised and started in demo playback (stage 9 by the
// walker, stage 5 by the hero), then in play as the sequence leaves it once
// the start's fade-in is over.
bool Stage9Start(const char* name, int16_t stage, int8_t character) {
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

void Stage9End() {
    stagebench::LeaveStage();
    TwoPlayerMode = 0;
    SequenceState = 0;
}

struct Stage9StepTimes {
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

bool Stage9TimeSteps(const char* name, int16_t stage, int8_t character, Stage9StepTimes* out) {
    if (!Stage9Start(name, stage, character)) return false;
    for (int i = 0; i < kStage9Steps; ++i) {
        const auto a = Stage9Clock::now();
        stagebench::LogicStep();
        out->us.push_back(Stage9Micros(a, Stage9Clock::now()));
    }
    Stage9End();
    return true;
}

void BM_Stage9LogicStepBesideStage5(benchmark::State& state) {
    if (!Stage9Scene()) return state.SkipWithError("no off-screen device or sample tree");
    Stage9StepTimes s9, s5;
    for (auto _ : state) {
        if (!Stage9TimeSteps("stg09", 9, kStage9Walker, &s9)) return state.SkipWithError("stage 9 does not load");
        if (!Stage9TimeSteps("stg05", 5, 0, &s5)) return state.SkipWithError("stage 5 does not load");
    }
    state.counters["s9_mean_us"] = s9.Mean();
    state.counters["s9_p50_us"] = s9.Quantile(0.50);
    state.counters["s9_p99_us"] = s9.Quantile(0.99);
    state.counters["s9_steps_per_s"] = s9.PerSecond();
    state.counters["s5_mean_us"] = s5.Mean();
    state.counters["s5_p50_us"] = s5.Quantile(0.50);
    state.counters["s5_p99_us"] = s5.Quantile(0.99);
    state.counters["s5_steps_per_s"] = s5.PerSecond();
}
BENCHMARK(BM_Stage9LogicStepBesideStage5)->Unit(benchmark::kSecond)->Iterations(1);

uint64_t Stage9DrawCalls() {
    Ostrel::RenderCore::RenderDevice* device = Ostrel::RenderCore::GetRenderDevice();
    IDirect3DDevice9* native = device != nullptr ? device->GetNativeDevice() : nullptr;
    if (native == nullptr) return 0;
    const D3dCallCounts& c = native->CallCounts();
    return c.drawPrimitive + c.drawIndexedPrimitive + c.drawPrimitiveUP;
}

struct Stage9FrameRun {
    double seconds = 0;
    int64_t frames = 0;
    uint64_t draws = 0;
};

bool Stage9TimeFrames(const char* name, int16_t stage, int8_t character, Stage9FrameRun* run) {
    if (!Stage9Start(name, stage, character)) return false;
    // One frame untimed: the first draw of a kind prepares its programs.
    RunGameFrame();
    vxResetVertexStream();
    const uint64_t drawsBefore = Stage9DrawCalls();
    const auto a = Stage9Clock::now();
    for (int i = 0; i < kStage9Frames; ++i) {
        RunGameFrame();
        vxResetVertexStream();
    }
    run->seconds += std::chrono::duration<double>(Stage9Clock::now() - a).count();
    run->draws += Stage9DrawCalls() - drawsBefore;
    run->frames += kStage9Frames;
    Stage9End();
    return true;
}

void BM_Stage9Frames(benchmark::State& state) {
    if (!Stage9Scene()) return state.SkipWithError("no off-screen device or sample tree");
    Stage9FrameRun s9, s5;
    for (auto _ : state) {
        if (!Stage9TimeFrames("stg09", 9, kStage9Walker, &s9)) return state.SkipWithError("stage 9 does not load");
        if (!Stage9TimeFrames("stg05", 5, 0, &s5)) return state.SkipWithError("stage 5 does not load");
    }
    state.counters["s9_frames_per_s"] = s9.seconds > 0 ? double(s9.frames) / s9.seconds : 0.0;
    state.counters["s9_draws_per_frame"] = s9.frames > 0 ? double(s9.draws) / double(s9.frames) : 0.0;
    state.counters["s5_frames_per_s"] = s5.seconds > 0 ? double(s5.frames) / s5.seconds : 0.0;
    state.counters["s5_draws_per_frame"] = s5.frames > 0 ? double(s5.draws) / double(s5.frames) : 0.0;
}
BENCHMARK(BM_Stage9Frames)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
