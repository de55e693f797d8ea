// Stage 38's water motes: the drifting cloud of 1,270 motes round the view
// and a stream of radius 40 and length 200 (288 motes) moved for one frame,
// beside a plain vector add over as many points in the same run, the two
// sides timed in turn within every iteration:
//   BM_Stg38MotesUpdate  the cloud's exec and the stream's and its debris's
//                        execs; motes_us, add_us, motes_over_add(_best) and
//                        motes_per_ms (motes moved per millisecond of ours)
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/own_player_camera.h"
#include "bench/side_loops.h"
#include "port/vx_math.h"
#include "src/camera/camera.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/stagecommon/water_debris.h"

namespace {

struct Stg38MotesWorld {
    SetObjectSlot slot{};
    Task* cloudSlot = nullptr;
    Task* cloud = nullptr;
    Task* stream = nullptr;
    // Last: it goes first, freeing the tasks while their slots stand.
    sidebench::OwnPlayerAndCamera own{{2000.0f, 100.0f, 0.0f}, {0.0f, 100.0f, 150.0f}, 38};

    Stg38MotesWorld() {
        if (own.player == nullptr) return;
        cloud = water_debris::StartMizugomi(&cloudSlot);
        stream = CreateTaskWithWorks(kTaskWorkObject, 2, &ObjectStream, "stream");
        if (stream == nullptr) return;
        stream->objectWork->pos = {0, 100, 0};
        stream->objectWork->scale = {40, 200, 0};
        slot.flags = kSetSlotKeepLoaded;
        stream->setEntry = &slot;
        stream->exec(stream);
    }
    bool Ready() const { return cloud != nullptr && stream != nullptr && CurrentDebrisOf(stream) != nullptr; }
};

void BM_Stg38MotesUpdate(benchmark::State& state) {
    InstallAllocatorTable();
    Stg38MotesWorld world;
    if (!world.Ready()) return state.SkipWithError("no motes");
    Task* debris = CurrentDebrisOf(world.stream);
    const int32_t motes = MoteCloudOf(world.cloud)->count + MoteCloudOf(debris)->count;
    std::vector<VxVector> plain(size_t(motes), VxVector{1.0f, 2.0f, 3.0f});
    WorldFreeze = 0;
    sidebench::TimeBesidePlainAdd(
        state, plain, {0.01f, 0.9f, -1.5f}, {"motes_us", "add_us", "motes_over_add"},
        [&](int64_t frame) {
            StageFrameCounter = uint32_t(frame);
            world.own.camera.eye.x = float(frame % 200);
        },
        [&] {
            world.cloud->exec(world.cloud);
            world.stream->exec(world.stream);
            debris->exec(debris);
        });
    state.counters["motes"] = double(motes);
    const auto us = state.counters.find("motes_us");
    if (us != state.counters.end() && us->second.value > 0.0)
        state.counters["motes_per_ms"] = double(motes) * 1000.0 / us->second.value;
}
BENCHMARK(BM_Stg38MotesUpdate)->Unit(benchmark::kMicrosecond);

}  // namespace
