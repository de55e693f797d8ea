// Stage 18's water debris (1,270 specks round the midpoint of player 0 and
// the camera), each number beside a reference in the same run, the two sides
// timed in turn within every iteration:
//   BM_Stg18DebrisUpdate  "MizugomiExec" (the centre's step taken back, the
//                         swirl added, the specks that leave the sphere
//                         reborn on its shell), beside a plain vector add
//                         over 1,270 points; debris_us, add_us,
//                         debris_over_add(_best)
//   BM_Stg18DebrisDraw    "MizugomiDisplay" off-screen, beside one billboard
//                         batch of the particle core over the same points;
//                         draw_us, batch_us, draw_over_batch(_best) and
//                         draw_calls, batch_draw_calls per frame
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/effect_bench_scene.h"
#include "bench/side_loops.h"
#include "platform/crt.h"
#include "port/vx_math.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/stg18/debris.h"

namespace {

const VxTexlist* gStg18DebrisList = nullptr;
void AssignStg18DebrisList(const VxTexlist* list) { gStg18DebrisList = list; }

bool Stg18DebrisScene() {
    static const bool ready = [] {
        static char dir[] = "/tmp/korvale-stg18-debris-bench-XXXXXX";
        static const char* names[1] = {"debris"};
        return effectbench::StartEffectBenchScene(dir, names, 1, 911, AssignStg18DebrisList);
    }();
    return ready;
}

const stg18::DebrisCloud* Stg18CloudOf(Task* task) {
    return task != nullptr ? reinterpret_cast<const stg18::DebrisCloud*>(task->velocityWork) : nullptr;
}

Task* MakeStg18Debris() {
    FreeAllTasks();
    SweepDeferredFree(1);
    crt::srand(0xDEAD0CABu);
    Task* task = stg18::CreateMizugomi();
    stg18::SetDebrisHidden(false);
    return task;
}

void BM_Stg18DebrisUpdate(benchmark::State& state) {
    InstallAllocatorTable();
    sidebench::WalkingPlayer player;
    Task* debris = MakeStg18Debris();
    if (debris == nullptr || Stg18CloudOf(debris) == nullptr) return state.SkipWithError("no debris task");
    const stg18::DebrisCloud* r = Stg18CloudOf(debris);
    std::vector<VxVector> plain(r->specks, r->specks + r->count);
    const uint32_t savedFrame = GlobalFrameCounter;
    // The stage's cloud swirls by the global frame counter.
    sidebench::TimeBesidePlainAdd(
        state, plain, {0.01f, -0.02f, 0.03f}, {"debris_us", "add_us", "debris_over_add"},
        [&](int64_t frame) {
            player.Step(frame);
            GlobalFrameCounter = uint32_t(frame);
        },
        [&] { stg18::MizugomiExec(debris); });
    GlobalFrameCounter = savedFrame;
    state.counters["points"] = double(r->count);
    FreeAllTasks();
    SweepDeferredFree(1);
}
BENCHMARK(BM_Stg18DebrisUpdate)->Unit(benchmark::kMicrosecond);

void BM_Stg18DebrisDraw(benchmark::State& state) {
    if (!Stg18DebrisScene()) return state.SkipWithError("no off-screen device");
    sidebench::WalkingPlayer player;
    player.work.pos = {0.0f, 0.0f, -150.0f};
    Task* debris = MakeStg18Debris();
    if (debris == nullptr || Stg18CloudOf(debris) == nullptr) return state.SkipWithError("no debris task");
    const stg18::DebrisCloud* r = Stg18CloudOf(debris);
    const VxVector centre = debris->objectWork->pos;
    // One frame drawn untimed: the first draw prepares its programs.
    vxSetTexlist(const_cast<VxTexlist*>(gStg18DebrisList));
    stg18::MizugomiDisplay(debris);
    vxResetVertexStream();
    sidebench::TimeBesideDraws(
        state, {"draw_us", "batch_us", "draw_over_batch"}, "draw_calls", "batch_draw_calls", 1.0,
        [&] { vxSetTexlist(const_cast<VxTexlist*>(gStg18DebrisList)); }, [&] { stg18::MizugomiDisplay(debris); },
        [&] {
            sidebench::DrawPlainBillboards(centre, r->specks, r->count, stg18::kDebrisHalfSize, stg18::kDebrisColour);
        });
    FreeAllTasks();
    SweepDeferredFree(1);
}
BENCHMARK(BM_Stg18DebrisDraw)->Unit(benchmark::kMicrosecond);

}  // namespace
