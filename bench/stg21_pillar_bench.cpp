// Stage 21's pillar falling off-screen: each iteration one logic step and one
// drawn frame of a pillar whose group has no charge (its fall, the top, the
// 40 debris pieces and the opaque blast, restarted untimed when the fall
// ends), beside the same step and frame of a still pillar waiting on a
// charge of its group. Counters: fall_us, still_us (per step, mean),
// fall_over_still (from the fastest iteration of each side), fall_draw_calls
// and still_draw_calls per frame, and fall_blocks_taken: the game blocks the
// fall took after its spawn step (none: nothing is allocated per frame).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <list>

#include "bench/effect_bench_scene.h"
#include "bench/side_loops.h"
#include "platform/crt.h"
#include "port/render/vertex_stream.h"
#include "port/vx_math.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/stg21/charges.h"
#include "src/stg21/pillars.h"

namespace {

void AssignStg21PillarList(const VxTexlist*) {}

bool Stg21PillarScene() {
    static const bool ready = [] {
        static char dir[] = "/tmp/korvale-stg21-pillar-bench-XXXXXX";
        static const char* names[1] = {"pillar"};
        return effectbench::StartEffectBenchScene(dir, names, 1, 913, AssignStg21PillarList);
    }();
    return ready;
}

struct Stg21PillarPlacement {
    SetFileEntry entry{};
    SetObjectSlot slot{};
};

Task* Stg21PlacePillar(Stg21PillarPlacement& p, int32_t level, const VxVector& at, int32_t group) {
    p.slot = SetObjectSlot{};
    p.slot.entry = &p.entry;
    p.slot.flags = kSetSlotActive | kSetSlotLoaded | kSetSlotKeepLoaded;
    p.slot.unloadRangeSquared = 1.0e12f;
    Task* t = CreateTaskWithWorks(kTaskWorkObject, level, &stg21::ObjectFallingPillar, "pillar");
    if (t == nullptr) return nullptr;
    t->objectWork->pos = at;
    t->objectWork->ang = {0, 0x2000, group};
    t->setEntry = &p.slot;
    p.slot.task = t;
    t->exec(t);  // the load
    return t;
}

void Stg21StepLevel(int32_t level) {
    ExecTaskLevel(level);
    SweepDeferredFree(0);
}

void Stg21DrawLevel(int32_t level) {
    DisplayTaskList(TaskLevelHeads[level]);
    SortedDisplayTaskList(TaskLevelHeads[level]);
}

void BM_Stg21PillarFall(benchmark::State& state) {
    if (!Stg21PillarScene()) return state.SkipWithError("no off-screen device");
    InstallAllocatorTable();
    FreeAllTasks();
    SweepDeferredFree(1);
    LandInitBuffers();
    CollisionResetAll();
    crt::srand(21);
    sidebench::WalkingPlayer player;
    player.work.pos = {0.0f, 0.0f, -300.0f};
    stg21::ResetStageDynamiteTable();
    // The still pillar's charge: a row of group 2.
    static Stg21PillarPlacement chargePlace;
    chargePlace.slot.entry = &chargePlace.entry;
    Task* charge = CreateTaskWithWorks(kTaskWorkObject, 4, &EmptyFunction, "charge");
    if (charge == nullptr) return state.SkipWithError("no charge task");
    charge->setEntry = &chargePlace.slot;
    charge->objectWork->ang.x = 2;
    stg21::RegisterStageDynamite(charge);
    static Stg21PillarPlacement fallPlace, stillPlace;
    // The fall on levels 1 (the blast) and 2 (the pillar, its top and
    // debris); the still pillar on level 3.
    Task* still = Stg21PlacePillar(stillPlace, 3, {150.0f, -200.0f, -650.0f}, 2);
    auto startFall = [&] {
        if (Task* old = fallPlace.slot.task) FreeTask(old);
        // The last fall's blast, if it still burns.
        for (bool found = true; found;) {
            found = false;
            Task* first = TaskLevelHeads[1];
            for (Task* t = first; t != nullptr;) {
                if (t->name != nullptr && std::strcmp(t->name, "EffectOpaqueExplosionExec") == 0) {
                    FreeTask(t);
                    found = true;
                    break;
                }
                t = t->next;
                if (t == first) break;
            }
        }
        SweepDeferredFree(1);
        fallPlace.slot.flags = kSetSlotActive;
        Task* t = Stg21PlacePillar(fallPlace, 2, {-150.0f, -200.0f, -650.0f}, 9);
        Stg21StepLevel(2);  // the blast and the debris spawn
        return t;
    };
    Task* fall = startFall();
    if (fall == nullptr || still == nullptr) return state.SkipWithError("no pillar");
    Stg21DrawLevel(2);
    Stg21DrawLevel(3);
    vxResetVertexStream();
    SideTimer fallTime, stillTime;
    uint64_t fallCalls = 0, stillCalls = 0;
    int64_t frames = 0;
    double taken = 0;
    for (auto _ : state) {
        if (fall->objectWork->action == stg21::kPillarFallen) {
            state.PauseTiming();
            fall = startFall();
            state.ResumeTiming();
        }
        const size_t held = GameBlocksHeld();
        const uint64_t c0 = stagebench::DrawCallCount();
        const auto t0 = SideTimer::Clock::now();
        Stg21StepLevel(1);
        Stg21StepLevel(2);
        Stg21DrawLevel(1);
        Stg21DrawLevel(2);
        vxResetVertexStream();
        const auto t1 = SideTimer::Clock::now();
        const uint64_t c1 = stagebench::DrawCallCount();
        if (GameBlocksHeld() > held) taken += double(GameBlocksHeld() - held);
        Stg21StepLevel(3);
        Stg21DrawLevel(3);
        vxResetVertexStream();
        const auto t2 = SideTimer::Clock::now();
        const uint64_t c2 = stagebench::DrawCallCount();
        fallTime.Add(t0, t1);
        stillTime.Add(t1, t2);
        fallCalls += c1 - c0;
        stillCalls += c2 - c1;
        ++frames;
    }
    const double n = frames > 0 ? double(frames) : 1.0;
    SetSideCounters(state, "fall_us", "still_us", "fall_over_still", fallTime, stillTime, n, 1e6);
    state.counters["fall_draw_calls"] = double(fallCalls) / n;
    state.counters["still_draw_calls"] = double(stillCalls) / n;
    state.counters["fall_blocks_taken"] = taken;
    FreeAllTasks();
    SweepDeferredFree(1);
    stg21::ResetStageDynamiteTable();
    LandFreeBuffers();
}
BENCHMARK(BM_Stg21PillarFall)->Unit(benchmark::kMicrosecond);

}  // namespace
