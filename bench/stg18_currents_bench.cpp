// Stage 18's two water currents with their specks (a column of 1,500 rising
// specks, a stream of 1,280 drifting ones), each number beside a reference
// in the same run, the two sides timed in turn within every iteration:
//   BM_Stg18CurrentsUpdate  the two currents' execs and their speck tasks'
//                           execs, beside a plain vector add over as many
//                           points; currents_us, add_us,
//                           currents_over_add(_best)
//   BM_Stg18CurrentsDraw    the two speck clouds drawn off-screen, beside one
//                           billboard batch of the particle core over the
//                           same points per cloud; draw_us, batch_us,
//                           draw_over_batch(_best) and draw_calls_per_cloud,
//                           batch_draw_calls_per_cloud per frame
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/effect_bench_scene.h"
#include "bench/own_player_camera.h"
#include "bench/side_loops.h"
#include "platform/crt.h"
#include "port/render/vertex_stream.h"
#include "port/vx_math.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/camera/camera.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/kernel/particlecore.h"
#include "src/kernel/task.h"
#include "src/land/land.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/stagecommon/water_currents.h"
#include "src/stg18/currents.h"
#include "src/stg18/stg18_data.h"

namespace {

const VxTexlist* gStg18SpeckList = nullptr;
void AssignStg18SpeckList(const VxTexlist* list) { gStg18SpeckList = list; }

bool Stg18CurrentsScene() {
    static const bool ready = [] {
        static char dir[] = "/tmp/korvale-stg18-currents-bench-XXXXXX";
        static const char* names[1] = {"speck"};
        return effectbench::StartEffectBenchScene(dir, names, 1, 918, AssignStg18SpeckList);
    }();
    return ready;
}

// The world the specks show in: player 0 of the bench's own outside both
// currents and the boxes, the camera under the sea's water, the basin's area
// in view 0.
struct Stg18CurrentsWorld {
    uint32_t savedMask = LandVisibilityMask[0];
    SetObjectSlot slots[2]{};
    Task* column = nullptr;
    Task* stream = nullptr;
    // Last: it goes first, freeing the currents while their slots stand.
    sidebench::OwnPlayerAndCamera own{{2000.0f, -50.0f, 0.0f}, {0.0f, -50.0f, 150.0f}, 18};

    Stg18CurrentsWorld() {
        if (own.player == nullptr) return;
        LandVisibilityMask[0] = 0x200000;
        column = Make(&stg18::ObjectWind, stg18::kColumnWorkFlags, {0, -300, -150}, {100, 300, 100}, {1, 0, 0}, 0);
        stream =
            Make(&stg18::ObjectSideWind, stg18::kStreamWorkFlags, {200, -100, -150}, {80, 400, 0}, {0, 0x4000, 0}, 1);
    }
    ~Stg18CurrentsWorld() { LandVisibilityMask[0] = savedMask; }
    Task* Make(TaskCallback load, uint32_t works, VxVector at, VxVector scale, VxAngle3 ang, int slot) {
        Task* t = CreateTaskWithWorks(works, 2, load, "current");
        if (t == nullptr) return nullptr;
        t->objectWork->pos = at;
        t->objectWork->scale = scale;
        t->objectWork->ang = ang;
        slots[slot].flags = kSetSlotKeepLoaded;
        t->setEntry = &slots[slot];
        t->exec(t);
        return t;
    }
    Task* ColumnSpecks() const { return stg18::ColumnSpeckTask(column); }
    Task* StreamSpecks() const { return stg18::StreamSpeckTask(stream); }
    bool Ready() const {
        return column != nullptr && stream != nullptr && ColumnSpecks() != nullptr && StreamSpecks() != nullptr;
    }
};

void BM_Stg18CurrentsUpdate(benchmark::State& state) {
    InstallAllocatorTable();
    Stg18CurrentsWorld world;
    if (!world.Ready()) return state.SkipWithError("no currents");
    Task* specks[2] = {world.ColumnSpecks(), world.StreamSpecks()};
    int32_t points = 0;
    for (Task* s : specks) points += CurrentSpecksOf(s)->count;
    std::vector<VxVector> plain(size_t(points), VxVector{1.0f, 2.0f, 3.0f});
    sidebench::TimeBesidePlainAdd(
        state, plain, {0.01f, 0.9f, -1.5f}, {"currents_us", "add_us", "currents_over_add"},
        [](int64_t frame) { GlobalFrameCounter = uint32_t(frame); },
        [&] {
            world.column->exec(world.column);
            world.stream->exec(world.stream);
            specks[0]->exec(specks[0]);
            specks[1]->exec(specks[1]);
        });
    state.counters["points"] = double(points);
}
BENCHMARK(BM_Stg18CurrentsUpdate)->Unit(benchmark::kMicrosecond);

void BM_Stg18CurrentsDraw(benchmark::State& state) {
    if (!Stg18CurrentsScene()) return state.SkipWithError("no off-screen device");
    Stg18CurrentsWorld world;
    if (!world.Ready()) return state.SkipWithError("no currents");
    Stg18DataOverride[int(Stg18Data::DebrisTexlist)] = gStg18SpeckList;
    Task* specks[2] = {world.ColumnSpecks(), world.StreamSpecks()};
    // One frame drawn untimed: the first draw prepares its programs.
    for (Task* s : specks) s->display3(s);
    vxResetVertexStream();
    sidebench::TimeBesideDraws(
        state, {"draw_us", "batch_us", "draw_over_batch"}, "draw_calls_per_cloud", "batch_draw_calls_per_cloud", 2.0,
        [] {},
        [&] {
            for (Task* s : specks) s->display3(s);
        },
        [&] {
            vxSetTexlist(const_cast<VxTexlist*>(gStg18SpeckList));
            vxSetTextureNum(0);
            for (Task* s : specks) {
                const CurrentSpecks* w = CurrentSpecksOf(s);
                sidebench::DrawPlainBillboards(s->objectWork->pos, w->specks, w->count, stg18::kCurrentSpeckHalfSize,
                                               stg18::kCurrentSpeckColour);
            }
        });
    Stg18DataOverride[int(Stg18Data::DebrisTexlist)] = nullptr;
}
BENCHMARK(BM_Stg18CurrentsDraw)->Unit(benchmark::kMicrosecond);

}  // namespace
