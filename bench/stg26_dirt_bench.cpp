// Stage 26's floating dirt (1,270 points round the midpoint of player 0 and
// the camera), each number beside a reference in the same run, the two sides
// timed in turn within every iteration:
//   BM_Stg26DirtUpdate  "MizugomiExec" (the midpoint's step taken back, the
//                       turning drift added, the points that leave the
//                       sphere placed again), beside a plain vector add over
//                       1,270 points; dirt_us, add_us, dirt_over_add(_best)
//   BM_Stg26DirtDraw    "MizugomiDisplay" off-screen, beside one billboard
//                       batch of the particle core over the same points;
//                       draw_us, batch_us, draw_over_batch(_best) and
//                       draw_calls, batch_draw_calls per frame
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/effect_bench_scene.h"
#include "bench/side_loops.h"
#include "platform/crt.h"
#include "port/vx_math.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/stg26/stg26.h"

namespace {

const VxTexlist* gStg26DirtList = nullptr;
void AssignStg26DirtList(const VxTexlist* list) { gStg26DirtList = list; }

bool Stg26DirtScene() {
    static const bool ready = [] {
        static char dir[] = "/tmp/korvale-stg26-dirt-bench-XXXXXX";
        static const char* names[1] = {"dirt"};
        return effectbench::StartEffectBenchScene(dir, names, 1, 911, AssignStg26DirtList);
    }();
    return ready;
}

Task* MakeStg26Dirt() {
    FreeAllTasks();
    SweepDeferredFree(1);
    crt::srand(0xDEAD0CABu);
    Task* task = stg26::CreateMizugomi();
    if (task != nullptr) stg26::DirtHidden(task) = 0;
    return task;
}

void BM_Stg26DirtUpdate(benchmark::State& state) {
    InstallAllocatorTable();
    sidebench::WalkingPlayer player;
    Task* dirt = MakeStg26Dirt();
    if (dirt == nullptr || stg26::DirtRecordOf(dirt) == nullptr) return state.SkipWithError("no dirt task");
    const stg26::DirtRecord* r = stg26::DirtRecordOf(dirt);
    std::vector<VxVector> plain(r->points, r->points + r->count);
    sidebench::TimeBesidePlainAdd(
        state, plain, {0.01f, -0.02f, 0.03f}, {"dirt_us", "add_us", "dirt_over_add"},
        [&](int64_t frame) {
            player.Step(frame);
            StageFrameCounter = uint32_t(frame);
        },
        [&] { stg26::MizugomiExec(dirt); });
    state.counters["points"] = double(r->count);
    FreeAllTasks();
    SweepDeferredFree(1);
}
BENCHMARK(BM_Stg26DirtUpdate)->Unit(benchmark::kMicrosecond);

void BM_Stg26DirtDraw(benchmark::State& state) {
    if (!Stg26DirtScene()) return state.SkipWithError("no off-screen device");
    sidebench::WalkingPlayer player;
    player.work.pos = {0.0f, 0.0f, -150.0f};
    Task* dirt = MakeStg26Dirt();
    if (dirt == nullptr || stg26::DirtRecordOf(dirt) == nullptr) return state.SkipWithError("no dirt task");
    const stg26::DirtRecord* r = stg26::DirtRecordOf(dirt);
    const VxVector centre = dirt->objectWork->pos;
    // One frame drawn untimed: the first draw prepares its programs.
    vxSetTexlist(const_cast<VxTexlist*>(gStg26DirtList));
    stg26::MizugomiDisplay(dirt);
    vxResetVertexStream();
    sidebench::TimeBesideDraws(
        state, {"draw_us", "batch_us", "draw_over_batch"}, "draw_calls", "batch_draw_calls", 1.0,
        [&] { vxSetTexlist(const_cast<VxTexlist*>(gStg26DirtList)); }, [&] { stg26::MizugomiDisplay(dirt); },
        [&] { sidebench::DrawPlainBillboards(centre, r->points, r->count, stg26::kDirtHalfSize, stg26::kDirtColour); });
    FreeAllTasks();
    SweepDeferredFree(1);
}
BENCHMARK(BM_Stg26DirtDraw)->Unit(benchmark::kMicrosecond);

}  // namespace
