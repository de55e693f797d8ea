// Stage 26's flames off-screen: 40 FIREPOT flames drawn by their third-pass
// display (each with its frame written into the flame model, the flame
// material switched on and back, a scaled draw), beside 40 plain
// vxDrawChunkModel draws of the same flame model at the same places in the
// same loop. The flame: a textured square of 4 vertices. Counters: flames_us,
// plain_us (per 40, mean) and flames_over_plain (from the fastest iteration
// of each side).
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/flame_billboard.h"
#include "bench/offscreen_scene.h"
#include "port/vx_chunk.h"
#include "port/vx_math.h"
#include "port/vx_object.h"
#include "port/vx_view.h"
#include "src/kernel/task.h"
#include "src/stagecommon/fire_kinds.h"
#include "src/stagecommon/fire_kinds_data.h"

namespace {

constexpr int kFlames = 40;

bool Scene() {
    static const bool ready = [] {
        static char dir[] = "/tmp/korvale-stg26-flames-bench-XXXXXX";
        // Above and before a row of pots.
        const VxView view{0.0f, 60.0f, 400.0f, 0.0f, -40.0f, -400.0f, 0, 10922};
        return StartOffscreenBenchView(dir, view);
    }();
    return ready;
}

void BM_Stage26Flames(benchmark::State& state) {
    if (!Scene()) return state.SkipWithError("no off-screen device");
    // Static: the node and the model refer to each other in 32 bits.
    static sidebench::FlameBillboard flame;
    for (int c = 0; c < kFireColours; ++c)
        FireDataOverride[int(FireStage::Stage26)][int(FireDataOf(FireData::FirePotFlame, c))] = &flame.node;
    // The pots' tasks: only their works and spare words are read by the
    // flame display (the stage in the first, the frame in the second).
    std::vector<ObjectWork> works(kFlames);
    std::vector<Task> tasks(kFlames);
    for (int i = 0; i < kFlames; ++i) {
        works[size_t(i)] = ObjectWork{};
        works[size_t(i)].pos = {float(i % 8) * 40.0f - 140.0f, 0.0f, -float(i / 8) * 40.0f};
        works[size_t(i)].ang.y = i * 0x600;
        works[size_t(i)].scale = {0.0f, 0.0f, float(i % 3)};
        tasks[size_t(i)] = Task{};
        tasks[size_t(i)].objectWork = &works[size_t(i)];
        tasks[size_t(i)].spare[0] = uintptr_t(FireStage::Stage26);
        tasks[size_t(i)].spare[1] = uintptr_t(i % 16);
    }
    auto flames = [&] {
        for (Task& t : tasks) ObjectFirePotFlameDisplay(&t);
    };
    auto plain = [&] {
        for (const ObjectWork& o : works) flame.DrawAt(o.pos.x, o.pos.y + kFirePotFlameY, o.pos.z);
    };
    sidebench::TimeFlamesBesidePlain(state, flames, plain);
    for (auto& o : FireDataOverride[int(FireStage::Stage26)]) o = nullptr;
}
BENCHMARK(BM_Stage26Flames)->Unit(benchmark::kMicrosecond);

}  // namespace
