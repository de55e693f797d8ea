// The demo benchmarks of whole stages: a stage of the sample tree played from
// its demo as the session plays a demo, measured as logic steps alone and as
// frames (a logic step and a display pass off-screen, 640 x 480).
#pragma once
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>

#include "bench/stage_bench_session.h"
#include "port/qtx_datadll.h"
#include "port/render/vertex_stream.h"
#include "src/kernel/sequence.h"
#include "src/kernel/stage_session.h"
#include "src/kernel/task.h"

namespace stagebench {

constexpr int kDemoLogicSteps = 6000;
constexpr int kDemoDisplayedFrames = 900;

// The off-screen scene with the sample tree written into a folder made from
// `folderTemplate` and the data module loaded; made once a process.
inline bool DemoScene(char* folderTemplate) {
    static const bool ready = [folderTemplate] {
        if (!StartSampleTreeScene(folderTemplate)) return false;
        CurrentViewportIndex = 0;
        ActiveViewportCount = 1;
        return LoadDataModule() == 1;
    }();
    return ready;
}

// Enters the stage in demo playback with the character (the hero unless
// given); false when it cannot.
inline bool StartDemoStage(const char* mode, int16_t stage, int8_t character = 0) {
    EnterStageMode(mode, stage, true, false);
    PlayerCharacter[0] = character;
    PrepareGameSequence();
    if (!LoadStageMode()) return false;
    InitStageMode();
    StartStageMode();
    return true;
}

// kDemoLogicSteps logic steps from the stage's start: steps/s.
inline void DemoLogicSteps(benchmark::State& state, bool sceneReady, const char* mode, int16_t stage,
                           int8_t character = 0) {
    using Clock = std::chrono::steady_clock;
    if (!sceneReady) return state.SkipWithError("no off-screen device or sample tree");
    double seconds = 0;
    int64_t steps = 0;
    for (auto _ : state) {
        if (!StartDemoStage(mode, stage, character)) return state.SkipWithError("the stage does not load");
        const auto a = Clock::now();
        for (int i = 0; i < kDemoLogicSteps; ++i) LogicStep();
        seconds += std::chrono::duration<double>(Clock::now() - a).count();
        steps += kDemoLogicSteps;
        LeaveStage();
    }
    state.counters["steps_per_s"] = seconds > 0 ? double(steps) / seconds : 0.0;
}

// The frames of the demo's first kDemoDisplayedFrames steps: frames/s.
inline void DemoFrames(benchmark::State& state, bool sceneReady, const char* mode, int16_t stage,
                       int8_t character = 0) {
    using Clock = std::chrono::steady_clock;
    if (!sceneReady) return state.SkipWithError("no off-screen device or sample tree");
    double seconds = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        if (!StartDemoStage(mode, stage, character)) return state.SkipWithError("the stage does not load");
        const auto a = Clock::now();
        for (int i = 0; i < kDemoDisplayedFrames; ++i) {
            LogicStep();
            DisplayAllTasks();
            vxResetVertexStream();
        }
        seconds += std::chrono::duration<double>(Clock::now() - a).count();
        frames += kDemoDisplayedFrames;
        LeaveStage();
    }
    state.counters["frames_per_s"] = seconds > 0 ? double(frames) / seconds : 0.0;
}

}  // namespace stagebench
