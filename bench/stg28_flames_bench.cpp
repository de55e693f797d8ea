// Stage 28's flames off-screen: 100 flames drawn by their third-pass
// displays (40 SNAKEDISH2 dishes, 20 torch cups, 10 awnings of three flames
// and 5 snake heads of two; each flame with its frame written into its
// billboard, turned to the camera, the flame material switched on and back
// once per object), beside 100 plain vxDrawChunkModel draws of the same
// billboard at the same places in the same loop. The billboard: a textured
// square of 4 vertices. Counters: flames_us, plain_us (per 100, mean) and
// flames_over_plain (from the fastest iteration of each side).
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/flame_billboard.h"
#include "bench/offscreen_scene.h"
#include "port/vx_chunk.h"
#include "port/vx_math.h"
#include "port/vx_object.h"
#include "port/vx_view.h"
#include "src/kernel/task.h"
#include "src/stg28/rings_awnings.h"
#include "src/stg28/scenery28.h"
#include "src/stg28/snake_fire.h"
#include "src/stg28/stg28_data.h"

namespace {

constexpr int kDishes = 40, kCups = 20, kAwnings = 10, kHeads = 5;
constexpr int kObjects = kDishes + kCups + kAwnings + kHeads;
constexpr int kFlames = kDishes + kCups + 3 * kAwnings + 2 * kHeads;
static_assert(kFlames == 100, "a hundred flames");

bool Scene() {
    static const bool ready = [] {
        static char dir[] = "/tmp/korvale-stg28-flames-bench-XXXXXX";
        // Above and before the rows of fire.
        const VxView view{0.0f, 160.0f, 500.0f, 0.0f, 40.0f, -400.0f, 0, 10922};
        return StartOffscreenBenchView(dir, view);
    }();
    return ready;
}

void BM_Stage28Flames(benchmark::State& state) {
    if (!Scene()) return state.SkipWithError("no off-screen device");
    // Static: the node and the model refer to each other in 32 bits.
    static sidebench::FlameBillboard flame;
    for (Stg28Data item : {Stg28Data::FlameBillboard, Stg28Data::AwningFlameLarge, Stg28Data::AwningFlameSmall,
                           Stg28Data::TorchCupFlame})
        Stg28DataOverride[int(item)] = &flame.node;
    // The objects' tasks: their displays read only the works and the flame
    // frame in the first spare word.
    std::vector<ObjectWork> works(kObjects);
    std::vector<Task> tasks(kObjects);
    std::vector<TaskCallback> displays(kObjects);
    std::vector<VxVector> points;
    for (int i = 0; i < kObjects; ++i) {
        ObjectWork& o = works[size_t(i)];
        o = ObjectWork{};
        o.pos = {float(i % 10) * 60.0f - 270.0f, 0.0f, -float(i / 10) * 60.0f};
        o.ang.y = i * 0x700;
        tasks[size_t(i)] = Task{};
        tasks[size_t(i)].objectWork = &o;
        tasks[size_t(i)].spare[0] = uintptr_t(i % 16);
        if (i < kDishes) {
            displays[size_t(i)] = &stg28::SnakeDish2FlameDisplay;
            points.push_back({o.pos.x, o.pos.y + stg28::kSnakeDishBillboardUp, o.pos.z});
        } else if (i < kDishes + kCups) {
            displays[size_t(i)] = &stg28::TorchCupFlameDisplay;
            points.push_back({o.pos.x, o.pos.y + stg28::kTorchCupBillboardUp, o.pos.z});
        } else if (i < kDishes + kCups + kAwnings) {
            displays[size_t(i)] = &stg28::AwningFlameDisplay;
            for (float x : {-20.0f, 0.0f, 20.0f}) points.push_back({o.pos.x + x, o.pos.y + 17.0f, o.pos.z + 15.0f});
        } else {
            displays[size_t(i)] = &stg28::SneakHeadFlameDisplay;
            for (float x : {-stg28::kSneakHeadFlameX, stg28::kSneakHeadFlameX})
                points.push_back({o.pos.x + x, o.pos.y + stg28::kSneakHeadFlameY, o.pos.z});
        }
    }
    auto flames = [&] {
        for (int i = 0; i < kObjects; ++i) displays[size_t(i)](&tasks[size_t(i)]);
    };
    auto plain = [&] {
        for (const VxVector& p : points) flame.DrawAt(p.x, p.y, p.z);
    };
    sidebench::TimeFlamesBesidePlain(state, flames, plain);
    for (auto& o : Stg28DataOverride) o = nullptr;
}
BENCHMARK(BM_Stage28Flames)->Unit(benchmark::kMicrosecond);

}  // namespace
