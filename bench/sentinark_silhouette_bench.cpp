// The guard robot's silhouette, off-screen, in the sample tree's box arena
// (stage 61, the hero in play): whole play frames with the robot standing
// where it is (its exec stopped) and drawn each frame into its 256 x 256
// top-down target, cast onto the floor by its projected light, beside the
// same frames with the silhouette's pre-display pass taken away (the
// reference, timed in the same run). Counter: ms per frame (each frame read
// back, so the drawing's end is inside the time).
#include <benchmark/benchmark.h>

#include <chrono>

#include "bench/stage_demo_run.h"
#include "port/render/render_device.h"
#include "port/render/vertex_stream.h"
#include "src/boss/sentinark/grobo_vorlesk.h"
#include "src/kernel/stage_session.h"
#include "src/kernel/task.h"

namespace {

constexpr int kSilhouetteFrames = 60;

void HeldRobotExec(Task*) {}

// The started arena's robot held in front of the player; null without one.
Task* HeldRobot(bool withSilhouette) {
    Task* robot = BossVorleskTask;
    if (robot == nullptr || robot->objectWork == nullptr) return nullptr;
    robot->objectWork->pos = {60.0f, 10.0f, 0.0f};
    robot->exec = &HeldRobotExec;
    if (!withSilhouette) robot->preDisplay = nullptr;
    return robot;
}

void RunSilhouetteFrames(benchmark::State& state, bool withSilhouette) {
    if (!stagebench::DemoScene()) return state.SkipWithError("no off-screen device or sample tree");
    double seconds = 0;
    int64_t frames = 0;
    Ostrel::RenderCore::RenderDevice* device = Ostrel::RenderCore::GetRenderDevice();
    for (auto _ : state) {
        if (!stagebench::StartPlayStage("boss_flare", 61, 0)) return state.SkipWithError("stage 61 did not start");
        for (int i = 0; i < 5; ++i) RunGameFrame();
        if (HeldRobot(withSilhouette) == nullptr) {
            stagebench::EndDemoStage();
            return state.SkipWithError("no robot in the arena");
        }
        RunGameFrame();
        vxResetVertexStream();
        const auto a = stagebench::DemoClock::now();
        for (int i = 0; i < kSilhouetteFrames; ++i) {
            RunGameFrame();
            stagebench::ReadBackFrame(device);
            vxResetVertexStream();
        }
        seconds += std::chrono::duration<double>(stagebench::DemoClock::now() - a).count();
        frames += kSilhouetteFrames;
        stagebench::EndDemoStage();
    }
    state.counters["ms_per_frame"] = frames > 0 ? 1e3 * seconds / double(frames) : 0.0;
}

void BM_SentinarkFramesWithSilhouette(benchmark::State& state) { RunSilhouetteFrames(state, true); }
BENCHMARK(BM_SentinarkFramesWithSilhouette)->Unit(benchmark::kMillisecond)->Iterations(3);

// Reference: the same frames without the silhouette's pass.
void BM_SentinarkFramesWithoutSilhouette(benchmark::State& state) { RunSilhouetteFrames(state, false); }
BENCHMARK(BM_SentinarkFramesWithoutSilhouette)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
