// The ghost boss's fire sweep, off-screen: the boss held in its sweep state,
// one whole sweep (its six chains of fire columns, its fireballs every 10
// frames and the walls they make) run frame by frame through the task and
// display passes; beside it, as many empty tasks as the sweep had live at its
// peak, run through the same passes. Counters: peak_tasks (the fire tasks
// live at the peak), sweep_peak_us (the passes' time of the peak frame),
// sweep_frame_us (their mean over the sweep's frames), empty_us (the passes
// with the empty tasks) and sweep_over_empty (peak frame against the empty
// tasks, also from the fastest iteration of each side).
#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "bench/offscreen_scene.h"
#include "bench/side_timer.h"
#include "port/render/vertex_stream.h"
#include "port/vx_motionctl.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/boss/murkane/bogy.h"
#include "src/boss/murkane/bogy_fire.h"
#include "src/boss/murkane/murkane_data.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/kernel/texture.h"
#include "tools/fixture/sample_stage63_fire.h"

namespace {

constexpr int kSweepBenchFrames = 420;

VxTexTableEntry gSweepBenchTable[kVxTextureTableSize];
VxTexInfo gSweepBenchPool[kVxTextureTableSize];
VxTexName gSweepBenchNames[fixture::kStage63FireTextures];
VxTexlist gSweepBenchList{};
std::array<MotionTableEntry, 24> gSweepBenchMotions{};
VxVector gSweepBenchNode = {0.0f, -20.0f, 0.0f};

// The fire tasks live: level 3 and the sweep's children.
int SweepBenchLiveFire(Task* sweep) {
    int n = 0;
    auto ring = [&n](Task* first, auto& self) -> void {
        if (first == nullptr) return;
        Task* t = first;
        do {
            if (t->exec != nullptr && t->exec != &FreeTask) ++n;
            if (t->child != nullptr) self(t->child, self);
            t = t->next;
        } while (t != nullptr && t != first);
    };
    ring(TaskLevelHeads[3], ring);
    if (sweep != nullptr) ring(sweep->child, ring);
    return n;
}

Task* SweepBenchBoss() {
    static Task* boss = nullptr;
    static bool tried = false;
    if (tried) return boss;
    tried = true;
    static char dir[] = "/tmp/korvale-bogy-sweep-bench-XXXXXX";
    const VxView view{0.0f, 300.0f, 500.0f, -0x1000, 0, 0, 0, 10922};
    if (!StartOffscreenBenchView(dir, view)) return nullptr;
    InstallAllocatorTable();
    vxInitTextureTable(gSweepBenchTable);
    vxInitTextureInfoPool(gSweepBenchPool);
    std::error_code ec;
    std::filesystem::create_directories("resource/gd_PC/prs", ec);
    const std::vector<uint8_t> pack = fixture::Stage63FirePack();
    std::ofstream("resource/gd_PC/prs/efftex_bossbogy.pak", std::ios::binary)
        .write(reinterpret_cast<const char*>(pack.data()), std::streamsize(pack.size()));
    gSweepBenchList = VxTexlist{gSweepBenchNames, fixture::kStage63FireTextures};
    if (LoadTexlistFile("efftex_bossbogy", &gSweepBenchList) != 1) return nullptr;
    MurkaneDataOverride[int(MurkaneData::FireTexlist)] = &gSweepBenchList;
    for (MotionTableEntry& e : gSweepBenchMotions) e.next = -1;
    MurkaneDataOverride[int(MurkaneData::BossMotions)] = gSweepBenchMotions.data();
    boss = CreateBossBogy({0.0f, -40.0f, 0.0f}, 0, {200.0f, -40.0f, 0.0f});
    if (boss == nullptr) return nullptr;
    // Held in the sweep; its servants run as its children.
    boss->exec = &EmptyFunction;
    boss->objectWork->action = kBogySweep;
    return boss;
}

void SweepBenchFrame() {
    ExecAllTaskLevels();
    DisplayAllTasks();
    vxResetVertexStream();
    SweepDeferredFree(0);
}

void BM_BogyFireSweep(benchmark::State& state) {
    Task* boss = SweepBenchBoss();
    if (boss == nullptr) {
        state.SkipWithError("the boss scene did not start");
        return;
    }
    SideTimer peakSide, emptySide;
    double allFrames = 0, frameTotal = 0;
    int peakTasks = 0;
    for (auto _ : state) {
        // One sweep from its start to the last flame.
        boss->objectWork->action = kBogySweep;
        Task* sweep = CreateBogyFireSweep(boss, &gSweepBenchNode);
        int peak = 0;
        double peakTime = 0;
        SideTimer::Clock::time_point peakStart{}, peakEnd{};
        for (int f = 0; f < kSweepBenchFrames; ++f) {
            const int live = SweepBenchLiveFire(sweep);
            const auto t0 = SideTimer::Clock::now();
            SweepBenchFrame();
            const auto t1 = SideTimer::Clock::now();
            const double s = std::chrono::duration<double>(t1 - t0).count();
            frameTotal += s;
            allFrames += 1;
            if (live > peak) {
                peak = live;
                peakTime = s;
                peakStart = t0;
                peakEnd = t1;
            }
        }
        (void)peakTime;
        peakSide.Add(peakStart, peakEnd);
        peakTasks = peak;
        // The sweep ends with the boss's state; the flames burn out.
        boss->objectWork->action = kBogyDrift;
        for (int f = 0; f < 200; ++f) SweepBenchFrame();
        // As many empty tasks through the same passes.
        std::vector<Task*> empties;
        for (int i = 0; i < peak; ++i) {
            Task* t = CreateTaskWithWorks(kTaskWorkObject, 3, &EmptyFunction, "empty");
            if (t != nullptr) t->display = &EmptyFunction;
            empties.push_back(t);
        }
        const auto e0 = SideTimer::Clock::now();
        SweepBenchFrame();
        const auto e1 = SideTimer::Clock::now();
        emptySide.Add(e0, e1);
        for (Task* t : empties)
            if (t != nullptr) FreeTask(t);
        SweepDeferredFree(0);
    }
    const double runs = double(state.iterations());
    state.counters["peak_tasks"] = peakTasks;
    state.counters["sweep_frame_us"] = allFrames > 0 ? frameTotal / allFrames * 1e6 : 0.0;
    SetSideCounters(state, "sweep_peak_us", "empty_us", "sweep_over_empty", peakSide, emptySide, runs, 1e6);
}
BENCHMARK(BM_BogyFireSweep)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
