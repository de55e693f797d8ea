// A stage of the sample tree played from its demo with the demo's fixed random
// seed, timed for the whole-stage benchmarks: logic steps (nothing drawn) and
// whole play frames drawn off-screen, each reported as counters beside a
// reference stage measured the same way in the same run.
#pragma once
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

namespace stagebench {

using DemoClock = std::chrono::steady_clock;

// The off-screen scene with the sample tree written into a folder of its own
// and the data module loaded, once a process.
inline bool DemoScene() {
    static const bool ready = [] {
        static char dir[] = "/tmp/korvale-stage-bench-XXXXXX";
        if (!StartSampleTreeScene(dir)) return false;
        CurrentViewportIndex = 0;
        ActiveViewportCount = 1;
        return LoadDataModule() == 1;
    }();
    return ready;
}

// The entered stage mode loaded, initialised and started with the demo's
// fixed seed, then in play as the sequence leaves it once the start's fade-in
// is over.
inline bool StartEnteredStage() {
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

// The stage loaded, initialised and started in demo playback by `character`,
// then in play as the sequence leaves it once the start's fade-in is over.
inline bool StartDemoStage(const char* name, int16_t stage, int8_t character) {
    EnterStageMode(name, stage, true, false);
    PlayerCharacter[0] = character;
    return StartEnteredStage();
}

// The stage loaded, initialised and started in play (not a demo) by
// `character`, in the play sequence once the start's fade-in is over.
inline bool StartPlayStage(const char* name, int16_t stage, int8_t character) {
    EnterStageMode(name, stage, false, false);
    PlayerCharacter[0] = character;
    return StartEnteredStage();
}

// Reads the drawn frame back from the device's back buffer, so the timing
// includes the drawing's end.
inline void ReadBackFrame(Ostrel::RenderCore::RenderDevice* device) {
    IDirect3DDevice9* native = device != nullptr ? device->GetNativeDevice() : nullptr;
    IDirect3DSurface9* back = nullptr;
    if (native != nullptr && SUCCEEDED(native->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back))) {
        std::vector<uint8_t> pixels;
        native->ReadRenderTarget(back, &pixels, nullptr, nullptr);
        back->Release();
        benchmark::DoNotOptimize(pixels.data());
    }
}

// The stage started as a two-player play starts (no demo, both players the
// hero), in the play sequence from its first frame.
inline bool StartTwoPlayerStage(const char* name, int16_t stage) {
    EnterStageMode(name, stage, false, true);
    PlayerCharacter[0] = 0;
    PlayerCharacter[1] = 0;
    return StartEnteredStage();
}

inline void EndDemoStage() {
    LeaveStage();
    TwoPlayerMode = 0;
    SequenceState = 0;
}

// The times of logic steps, in µs.
struct StepTimes {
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

// `steps` logic steps of the started stage, each timed; then the stage is left.
inline void TimeStartedSteps(int steps, StepTimes* out) {
    for (int i = 0; i < steps; ++i) {
        const auto a = DemoClock::now();
        LogicStep();
        out->us.push_back(std::chrono::duration<double, std::micro>(DemoClock::now() - a).count());
    }
    EndDemoStage();
}
// `steps` logic steps of the stage from its demo start, each timed.
inline bool TimeDemoSteps(const char* name, int16_t stage, int8_t character, int steps, StepTimes* out) {
    if (!StartDemoStage(name, stage, character)) return false;
    TimeStartedSteps(steps, out);
    return true;
}
// The same for the stage started in play (StartPlayStage).
inline bool TimePlaySteps(const char* name, int16_t stage, int8_t character, int steps, StepTimes* out) {
    if (!StartPlayStage(name, stage, character)) return false;
    TimeStartedSteps(steps, out);
    return true;
}

// Counters `prefix`_mean_us, _p50_us, _p99_us and _steps_per_s.
inline void ReportStepTimes(benchmark::State& state, const std::string& prefix, const StepTimes& t) {
    state.counters[prefix + "_mean_us"] = t.Mean();
    state.counters[prefix + "_p50_us"] = t.Quantile(0.50);
    state.counters[prefix + "_p99_us"] = t.Quantile(0.99);
    state.counters[prefix + "_steps_per_s"] = t.PerSecond();
}

// The draw calls the off-screen device has taken so far.
inline uint64_t DrawCallCount() {
    Ostrel::RenderCore::RenderDevice* device = Ostrel::RenderCore::GetRenderDevice();
    IDirect3DDevice9* native = device != nullptr ? device->GetNativeDevice() : nullptr;
    if (native == nullptr) return 0;
    const D3dCallCounts& c = native->CallCounts();
    return c.drawPrimitive + c.drawIndexedPrimitive + c.drawPrimitiveUP;
}

struct FrameRun {
    double seconds = 0;
    int64_t frames = 0;
    uint64_t draws = 0;
};

// `frames` whole play frames of the started stage, drawn off-screen, after
// one untimed frame (the first draw of a kind prepares its programs); then
// the stage ended.
inline void TimeStartedFrames(int frames, FrameRun* run) {
    RunGameFrame();
    vxResetVertexStream();
    const uint64_t drawsBefore = DrawCallCount();
    const auto a = DemoClock::now();
    for (int i = 0; i < frames; ++i) {
        RunGameFrame();
        vxResetVertexStream();
    }
    run->seconds += std::chrono::duration<double>(DemoClock::now() - a).count();
    run->draws += DrawCallCount() - drawsBefore;
    run->frames += frames;
    EndDemoStage();
}

// `frames` whole play frames of the stage from its demo (TimeStartedFrames).
inline bool TimeDemoFrames(const char* name, int16_t stage, int8_t character, int frames, FrameRun* run) {
    if (!StartDemoStage(name, stage, character)) return false;
    TimeStartedFrames(frames, run);
    return true;
}

// `frames` whole play frames of the stage in two-player play from its start
// (StartTwoPlayerStage, TimeStartedFrames).
inline bool TimeTwoPlayerFrames(const char* name, int16_t stage, int frames, FrameRun* run) {
    if (!StartTwoPlayerStage(name, stage)) return false;
    TimeStartedFrames(frames, run);
    return true;
}

// Counters `prefix`_frames_per_s and _draws_per_frame.
inline void ReportFrameRun(benchmark::State& state, const std::string& prefix, const FrameRun& r) {
    state.counters[prefix + "_frames_per_s"] = r.seconds > 0 ? double(r.frames) / r.seconds : 0.0;
    state.counters[prefix + "_draws_per_frame"] = r.frames > 0 ? double(r.draws) / double(r.frames) : 0.0;
}

}  // namespace stagebench
