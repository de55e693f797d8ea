// The shaking lanes.
//   BM_ShakingLanes64  one trigger and 64 slabs of the six types around it,
//                      a player inside, stepped 600 frames from their loads
//                      (shaking, cracking, falling, leaning, rocking):
//                      microseconds a step
//   BM_RObj64          the reference: 64 roadside ROBJ placements over the
//                      sample tree's family table (angle X choosing models 0
//                      to 9 in turn: range check, their collision shapes
//                      entered, the animation counter), a player inside,
//                      stepped the same way, microseconds a step
// Both sides place them on the same 8 x 8 grid, 64 apart, all of it within
// the unload range; tasks_kept counts the placed tasks still stepping after
// the 600 frames (the trigger too).
// Both sides time the exec pass alone (neither draws).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "bench/data_module_scene.h"
#include "platform/crt.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/player/player.h"
#include "src/stagecommon/shaking_lanes.h"
#include "src/stagecommon/stage_helpers.h"
#include "src/stg13/stg14_roadside.h"
#include "tools/fixture/pe_writer.h"
#include "tools/fixture/sample_stage14_roadside.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kBenchLanes = 64, kBenchFrames = 600;

Task* BenchPlace(TaskCallback load, VxAngle3 ang, VxVector pos, VxVector scale) {
    Task* t = CreateTaskWithWorks(kTaskWorkObject | kTaskWorkAux, 2, load, "BENCH");
    if (t == nullptr) return nullptr;
    t->objectWork->ang = ang;
    t->objectWork->pos = pos;
    t->objectWork->scale = scale;
    return t;
}

Task* BenchPlayer() {
    Task* body = CreateTaskWithWorks(kTaskWorkObject, 1, &EmptyFunction, "player");
    static const CollisionShape sphere = {0, kShapeSphere, 0x70, 0, 0, {0, 0, 0}, 5, 0, 0, 0, 0, 0};
    CollisionInit(body, &sphere, 1, 0);
    PlayerObjectWorks[0] = body->objectWork;
    return body;
}

// The sample tree's roadside data written as the data module of a temporary
// folder (removed when the program ends) and loaded once; false when that
// fails or the ROBJ family is not found in it.
bool RoadsideDataLoaded() {
    static const bool loaded = [] {
        static char dir[] = "/tmp/korvale-lanes-bench-XXXXXX";
        if (mkdtemp(dir) == nullptr) return false;
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(dir, ignored);
        });
        std::error_code ec;
        if (chdir(dir) != 0 || !std::filesystem::create_directories("resource/gd_PC/DLL/Win32", ec)) return false;
        fixture::PeDataModuleBuilder module;
        fixture::AddStage14RoadsideData(module, {"sign"});
        if (!LoadBenchDataModule(module)) return false;
        for (uint32_t m = 0; m < kRoadFamilyModels[kRoadFamilyObjects]; ++m)
            if (RoadFamilyRow(kRoadFamilyObjects, m) == nullptr) return false;
        return true;
    }();
    return loaded;
}

void BenchRun(benchmark::State& state, bool lanes) {
    if (!lanes && !RoadsideDataLoaded()) return state.SkipWithError("the roadside data module did not load");
    InstallAllocatorTable();
    LandInitBuffers();
    ShakeLaneStage(nullptr);
    crt::srand(0xDEAD0CAB);
    double micros = 0.0;
    int64_t steps = 0, kept = 0;
    for (auto _ : state) {
        BenchPlayer();
        if (lanes) BenchPlace(&ObjectShakeTrigger, {0, 0, 0}, {0, 0, 0}, {90, 0, 0});
        for (int i = 0; i < kBenchLanes; ++i) {
            const VxVector at = {float(i % 8) * 64.0f - 224.0f, 0.0f, float(i / 8) * 64.0f - 224.0f};
            if (lanes) BenchPlace(&ObjectShakeLane, {0, 0, i % 6}, at, {0, 40, 0});
            else BenchPlace(&ObjectRObj14, {i % 10, 0, 0}, at, {0, 0, 0});
        }
        const auto start = Clock::now();
        for (int f = 0; f < kBenchFrames; ++f) {
            ExecTaskLevel(2);
            SweepDeferredFree(0);
        }
        micros += std::chrono::duration<double, std::micro>(Clock::now() - start).count();
        steps += kBenchFrames;
        // The placed tasks still stepping at the end (the player steps on
        // another level).
        if (Task* first = TaskLevelHeads[2]) {
            for (Task* t = first; t != nullptr; t = t->next == first ? nullptr : t->next) ++kept;
        }
        FreeAllTasks();
        SweepDeferredFree(1);
        PlayerObjectWorks[0] = nullptr;
    }
    state.counters["us_per_step"] = steps > 0 ? micros / double(steps) : 0.0;
    state.counters["tasks_kept"] = steps > 0 ? double(kept) * kBenchFrames / double(steps) : 0.0;
    LandFreeBuffers();
    SweepDeferredFree(1);
}

void BM_ShakingLanes64(benchmark::State& state) { BenchRun(state, true); }
BENCHMARK(BM_ShakingLanes64)->Unit(benchmark::kMillisecond);
void BM_RObj64(benchmark::State& state) { BenchRun(state, false); }
BENCHMARK(BM_RObj64)->Unit(benchmark::kMillisecond);

}  // namespace
