// The vines of stage 3, each beside a plain reference in the same run, the
// two sides timed in turn within every iteration:
//   BM_SolveVineTip23    the hanging vine's tip solver over its 23 nodes,
//                        beside 23 plain 4 x 4 matrix products;
//                        solve_ns, products_ns, solve_over_products(_best)
//   BM_BungeeVineExec    a stage-3 bungee vine's exec with a player near it
//                        (sway, bend of the 23 nodes, tip solve, grab test)
//   BM_RollingVineExec   a rolling vine's exec, likewise
//   BM_TwiningVineExec   a twining vine's exec, likewise;
//                        exec_ns and plain_ns (the 23 products) per exec
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "bench/side_timer.h"
#include "platform/crt.h"
#include "port/vx_math.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/player/player.h"
#include "src/stg03/bungee_vine.h"
#include "src/stg03/rolling_vine.h"
#include "src/stg03/twining_vine.h"
#include "src/stg03/vine_geometry.h"

namespace {

constexpr int kVineNodes = 23;
constexpr int kVineRounds = 64;  // solves (or execs) per timed side

// 23 products of 4 x 4 matrices, each the previous result times the next.
float PlainProducts(const VxMatrix4x4* steps, VxMatrix4x4* out) {
    VxMatrix4x4 m = steps[0];
    for (int k = 1; k < kVineNodes; ++k) {
        VxMatrix4x4 r;
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                r.m[i][j] = m.m[i][0] * steps[k].m[0][j] + m.m[i][1] * steps[k].m[1][j] + m.m[i][2] * steps[k].m[2][j] +
                            m.m[i][3] * steps[k].m[3][j];
        m = r;
    }
    *out = m;
    return m.m[3][1];
}

void FillSteps(VxMatrix4x4* steps) {
    for (int k = 0; k < kVineNodes; ++k) {
        VxMatrix m;
        vxIdentityMatrix(&m);
        vxTranslate(&m, 10.0f, 0.0f, 0.0f);
        vxRotateZ(&m, 30 * k);
        vxMatrixTo4x4(&m, &steps[k]);
    }
}

void ReportSides(benchmark::State& state, const SideTimer& a, const SideTimer& b, const char* aName, const char* bName,
                 const char* ratioName) {
    const double n = double(state.iterations()) * kVineRounds;
    if (n <= 0) return;
    state.counters[aName] = a.total / n * 1e9;
    state.counters[bName] = b.total / n * 1e9;
    state.counters[ratioName] = b.total > 0 ? a.total / b.total : 0.0;
    state.counters[std::string(ratioName) + "_best"] = b.best > 0 ? a.best / b.best : 0.0;
}

// Player 0 (a body sphere of radius 4) standing `at`, the records of its own.
struct VineBenchPlayer {
    Task* task = nullptr;
    PlayerWork work{};
    ObjectWork* savedObject = nullptr;
    PlayerWork* savedWork = nullptr;
    explicit VineBenchPlayer(VxVector at) {
        savedObject = PlayerObjectWorks[0];
        savedWork = PlayerWorks[0];
        task = CreateTaskWithWorks(kTaskWorkObject, 1, &EmptyFunction, "player");
        if (task == nullptr) return;
        static const CollisionShape body = {0, kShapeSphere, 0, 0, 0, {0, 0, 0}, 4, 0, 0, 0, 0, 0};
        CollisionInit(task, &body, 1, 0);
        task->objectWork->pos = at;
        PlayerObjectWorks[0] = task->objectWork;
        PlayerWorks[0] = &work;
    }
    ~VineBenchPlayer() {
        PlayerObjectWorks[0] = savedObject;
        PlayerWorks[0] = savedWork;
    }
};

// Times `measured` (kVineRounds calls a side) beside kVineRounds runs of the
// 23 plain products, in turn within every iteration, and reports both.
template <class Measured>
void RunBesideProducts(benchmark::State& state, Measured measured, const char* aName, const char* bName,
                       const char* ratioName) {
    VxMatrix4x4 steps[kVineNodes];
    FillSteps(steps);
    SideTimer side, plain;
    float sink = 0.0f;
    for (auto _ : state) {
        auto t0 = SideTimer::Clock::now();
        for (int r = 0; r < kVineRounds; ++r) measured(r);
        auto t1 = SideTimer::Clock::now();
        for (int r = 0; r < kVineRounds; ++r) {
            VxMatrix4x4 out;
            steps[0].m[3][0] = float(r);
            sink += PlainProducts(steps, &out);
            benchmark::DoNotOptimize(out);
        }
        auto t2 = SideTimer::Clock::now();
        side.Add(t0, t1);
        plain.Add(t1, t2);
    }
    benchmark::DoNotOptimize(sink);
    ReportSides(state, side, plain, aName, bName, ratioName);
}

void StartVineBench() {
    InstallAllocatorTable();
    FreeAllTasks();
    SweepDeferredFree(1);
    crt::srand(0xDEAD0CABu);
}

void BM_SolveVineTip23(benchmark::State& state) {
    StartVineBench();
    Task* holder = CreateTaskWithWorks(kTaskWorkObject, 2, &EmptyFunction, "bench");
    VxObject* nodes = CopyVineChain(VineStaticChain(kBungeeVineChain, 3, nullptr, 0), kVineNodes);
    if (holder == nullptr || nodes == nullptr) return state.SkipWithError("no chain");
    BendVineChain(nodes, VineStaticChain(kBungeeVineChain, 3, nullptr, 0), 1.0f, -2.0f, 0.05f, -0.03f, 40.0f);
    VxVector tip{};
    int32_t a = 0, b = 0;
    RunBesideProducts(
        state,
        [&](int r) {
            SolveVineTip(holder, {0.0f, 2600.0f + float(r), 0.0f}, nodes, kVineNodes - 1, &tip, &a, &b);
            benchmark::DoNotOptimize(tip);
        },
        "solve_ns", "products_ns", "solve_over_products");
    FreeVineChain(nodes);
    FreeAllTasks();
    SweepDeferredFree(1);
}
BENCHMARK(BM_SolveVineTip23);

// A vine placed at the origin, loaded, with player 0 near it but off its
// end, its exec timed beside the 23 products.
void VineExecBench(benchmark::State& state, TaskCallback load, VxVector scale, VxAngle3 ang) {
    StartVineBench();
    VineBenchPlayer player({300.0f, 0.0f, 300.0f});
    Task* vine = CreateTaskWithWorks(kTaskWorkObject, 2, load, "vine");
    if (player.task == nullptr || vine == nullptr) return state.SkipWithError("no tasks");
    vine->objectWork->scale = scale;
    vine->objectWork->ang = ang;
    vine->exec(vine);
    if (vine->exec == load) return state.SkipWithError("the vine did not load");
    const TaskCallback exec = vine->exec;
    RunBesideProducts(
        state, [&](int) { exec(vine); }, "exec_ns", "plain_ns", "exec_over_plain");
    FreeAllTasks();
    SweepDeferredFree(1);
}

void BM_BungeeVineExec(benchmark::State& state) { VineExecBench(state, &BungeeVineLoad, {1000, 0, 0}, {0, 0, 0}); }
BENCHMARK(BM_BungeeVineExec);

void BM_RollingVineExec(benchmark::State& state) { VineExecBench(state, &RolTutaLoad, {50, 1, 2}, {0x800, 0, 0}); }
BENCHMARK(BM_RollingVineExec);

void BM_TwiningVineExec(benchmark::State& state) { VineExecBench(state, &KaramiLoad, {30, 1, 5}, {0x2000, 0, 0}); }
BENCHMARK(BM_TwiningVineExec);

}  // namespace
