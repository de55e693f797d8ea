// Stage 24's hatch air stream drawn off-screen (35 points, two billboard
// passes, the first one step ahead), beside a plain billboard batch of 70
// points of the particle core in the same run, the two sides timed in turn
// within every iteration:
//   BM_Stg24HatchAirDraw  air_us, plain_us, air_over_plain(_best), and the
//                         draw calls per display of each side
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/effect_bench_scene.h"
#include "bench/own_player_camera.h"
#include "bench/side_loops.h"
#include "port/render/vertex_stream.h"
#include "port/vx_math.h"
#include "port/vx_texlist.h"
#include "src/kernel/memory.h"
#include "src/kernel/particlecore.h"
#include "src/kernel/task.h"
#include "src/object/set.h"
#include "src/stg24/hatches.h"
#include "src/stg24/stg24_hatch_data.h"

namespace {

const VxTexlist* gStg24AirList = nullptr;
void AssignStg24AirList(const VxTexlist* list) { gStg24AirList = list; }

bool Stg24AirScene() {
    static const bool ready = [] {
        static char dir[] = "/tmp/korvale-stg24-air-bench-XXXXXX";
        static const char* names[1] = {"air"};
        return effectbench::StartEffectBenchScene(dir, names, 1, 924, AssignStg24AirList);
    }();
    return ready;
}

void BM_Stg24HatchAirDraw(benchmark::State& state) {
    if (!Stg24AirScene()) return state.SkipWithError("no off-screen device");
    sidebench::OwnPlayerAndCamera own{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 150.0f}, 24};
    if (own.player == nullptr) return state.SkipWithError("no player");
    SetObjectSlot slot{};
    slot.flags = kSetSlotKeepLoaded;
    Task* parent = CreateTaskWithWorks(kTaskWorkObject, 2, &EmptyFunction, "hatch");
    if (parent == nullptr) return state.SkipWithError("no task");
    parent->setEntry = &slot;
    const VxAngle3 angles = {0, 0x4000, 0};
    const VxVector at = {0.0f, 0.0f, -100.0f};
    Task* air = stg24::CreateHatchAir(&angles, &at, stg24::kHatchAirLength, stg24::kHatchAirSize, parent);
    if (air == nullptr) return state.SkipWithError("no air stream");
    Stg24HatchDataOverride[int(Stg24HatchData::HatchAirTexlist)] = gStg24AirList;
    // The reference: 70 points (as many as the two passes draw) in one batch.
    const stg24::HatchAirWork* w = stg24::HatchAirWorkOf(air);
    std::vector<VxVector> plain;
    for (int pass = 0; pass < 2; ++pass)
        for (uint32_t i = 0; i < w->count; ++i) plain.push_back(w->points[i]);
    // One display untimed: the first draw prepares its programs.
    air->display(air);
    vxResetVertexStream();
    sidebench::TimeBesideDraws(
        state, {"air_us", "plain_us", "air_over_plain"}, "air_draw_calls", "plain_draw_calls", 1.0,
        [&] { air->exec(air); }, [&] { air->display(air); },
        [&] {
            vxSetTexlist(const_cast<VxTexlist*>(gStg24AirList));
            vxSetTextureNum(0);
            sidebench::DrawPlainBillboards(at, plain.data(), int32_t(plain.size()), stg24::kHatchAirSize,
                                           stg24::kHatchAirOuterColour);
        });
    Stg24HatchDataOverride[int(Stg24HatchData::HatchAirTexlist)] = nullptr;
}
BENCHMARK(BM_Stg24HatchAirDraw)->Unit(benchmark::kMicrosecond);

}  // namespace
