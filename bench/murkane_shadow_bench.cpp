// The ghost boss's floor shadow, off-screen, in the sample tree's arena (stage
// 63, the digger in play): whole play frames with the boss roaming as its
// shadow (its silhouette drawn into the 256 x 256 target and cast onto the
// land each frame), beside the same frames with the shadow's pass taken away
// (the reference, timed in the same run). The boss is held where it is (its
// exec stopped) so both runs draw the same scene. Counter: ms per frame
// (each frame read back, so the drawing's end is inside the time).
#include <benchmark/benchmark.h>

#include <chrono>

#include "bench/stage_demo_run.h"
#include "port/render/render_device.h"
#include "port/render/vertex_stream.h"
#include "src/boss/murkane/bogy.h"
#include "src/kernel/stage_session.h"
#include "src/kernel/task.h"

namespace {

constexpr int kShadowFrames = 60;

void EmptyBossExec(Task*) {}

// The started arena's boss roaming on the floor in front of the player, its
// exec stopped; null without a boss.
Task* HeldRoamingBoss(bool withShadow) {
    Task* boss = GetBossBogyTask();
    BogyWork* w = GetBogyWork(boss);
    if (boss == nullptr || w == nullptr || boss->objectWork == nullptr) return nullptr;
    w->movementMode = 2;
    boss->objectWork->pos = {200.0f, -40.0f, -150.0f};
    boss->objectWork->ang = {0, 0, 0};
    boss->objectWork->scale = {1.5f, 1.5f, 1.5f};
    boss->exec = &EmptyBossExec;
    if (!withShadow) boss->preDisplay = nullptr;
    return boss;
}

void RunShadowFrames(benchmark::State& state, bool withShadow) {
    if (!stagebench::DemoScene()) return state.SkipWithError("no off-screen device or sample tree");
    double seconds = 0;
    int64_t frames = 0;
    Ostrel::RenderCore::RenderDevice* device = Ostrel::RenderCore::GetRenderDevice();
    for (auto _ : state) {
        if (!stagebench::StartPlayStage("boss_murk", 63, 4)) return state.SkipWithError("stage 63 did not start");
        // The intro's frames run untimed until the boss is there.
        for (int i = 0; i < 5; ++i) RunGameFrame();
        if (HeldRoamingBoss(withShadow) == nullptr) {
            stagebench::EndDemoStage();
            return state.SkipWithError("no boss in the arena");
        }
        RunGameFrame();
        vxResetVertexStream();
        const auto a = stagebench::DemoClock::now();
        for (int i = 0; i < kShadowFrames; ++i) {
            RunGameFrame();
            stagebench::ReadBackFrame(device);
            vxResetVertexStream();
        }
        seconds += std::chrono::duration<double>(stagebench::DemoClock::now() - a).count();
        frames += kShadowFrames;
        stagebench::EndDemoStage();
    }
    state.counters["ms_per_frame"] = frames > 0 ? 1e3 * seconds / double(frames) : 0.0;
}

void BM_MurkaneFramesWithFloorShadow(benchmark::State& state) { RunShadowFrames(state, true); }
BENCHMARK(BM_MurkaneFramesWithFloorShadow)->Unit(benchmark::kMillisecond)->Iterations(3);

// Reference: the same frames without the shadow's pass.
void BM_MurkaneFramesWithoutFloorShadow(benchmark::State& state) { RunShadowFrames(state, false); }
BENCHMARK(BM_MurkaneFramesWithoutFloorShadow)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
