// The creature select window's rebuild over the fixture creature, beside one
// creature's creation (timed in the same run):
//   BM_PomuSelectRebuild  a tab change with eight live models: the frame that
//                         frees them and the frame that makes the eight new
//                         ones (rebuild_ms); create_one_ms is one CreatePomu of
//                         the same record.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "bench/data_module_scene.h"
#include "bench/side_timer.h"
#include "port/qtx_datadll.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/pomu/al_creature.h"
#include "src/pomu/al_garden_save.h"
#include "src/pomu/al_world.h"
#include "src/pomu/menu/pomu_select.h"
#include "src/pomu/menu/pomu_select_windows.h"
#include "src/pomu/pomu_mode.h"
#include "tools/fixture/pe_writer.h"
#include "tools/fixture/sample_garden_creature.h"
#include "tools/fixture/sample_pomu.h"

namespace {

bool StartSelectBenchModule() {
    static bool started = false;
    static char folder[] = "/tmp/korvale-select-bench-XXXXXX";
    if (started) return true;
    if (!StartBenchDataFolder(folder)) return false;
    fixture::PeDataModuleBuilder module;
    fixture::WriteSamplePomuData(module);
    fixture::AddGardenCreatureData(module);
    started = LoadBenchDataModule(module);
    return started;
}

void BM_PomuSelectRebuild(benchmark::State& state) {
    if (!StartSelectBenchModule()) {
        state.SkipWithError("the data module did not load");
        return;
    }
    AL_CurrentArea = AL_NextArea = kAreaKarate;
    AL_GardenSelector = 0;
    std::memset(AL_GardenBuffer(0), 0, kGardenSaveSize);
    ALW_ClearAll();
    const uint8_t kinds[8] = {2, 5, 6, 7, 8, 9, 10, 11};
    for (int i = 0; i < 8; ++i) {
        PomuData& d = AL_GardenBuffer(0)->slots[i].data;
        d.kind = kinds[i];
        d.garden = 1;
        d.birthMark = 0xFF;
        d.genes.applied = 1;
    }
    AL_OpenPomuSelectMenu(kPomuSelectKarate);
    for (int i = 0; i < 120; ++i) {
        ExecTaskLevel(2);
        ExecTaskLevel(3);
    }
    PomuSelectWindowWork* w = PomuSelectWindowOf(PomuSelectWindowTask);
    if (PomuSelectMenu == nullptr || w == nullptr || w->pomu[7] == nullptr) {
        state.SkipWithError("the select window did not fill its cells");
        FreeAllTasks();
        return;
    }
    PomuData one = AL_GardenBuffer(0)->slots[0].data;
    const VxVector at{0.0f, 0.0f, -31.0f};
    SideTimer rebuild, reference;
    for (auto _ : state) {
        PomuSelectMenu->leftTabChanged = 1;
        const auto t0 = SideTimer::Clock::now();
        PomuSelectWindowExecutor(PomuSelectWindowTask);  // frees the eight
        PomuSelectWindowExecutor(PomuSelectWindowTask);  // makes the eight
        rebuild.Add(t0, SideTimer::Clock::now());
        benchmark::DoNotOptimize(w->pomu[7]);
        const auto c0 = SideTimer::Clock::now();
        Task* single = CreatePomu(&one, 1, nullptr, &at, -910);
        reference.Add(c0, SideTimer::Clock::now());
        benchmark::DoNotOptimize(single);
        if (single != nullptr) FreeTask(single);
        SweepDeferredFree(0);
    }
    SetSideCounters(state, "rebuild_ms", "create_one_ms", "rebuild_per_create", rebuild, reference,
                    static_cast<double>(state.iterations()), 1e3);
    FreeAllTasks();
    SweepDeferredFree(1);
    AL_CurrentArea = AL_NextArea = kAreaNone;
}
BENCHMARK(BM_PomuSelectRebuild)->Unit(benchmark::kMillisecond);

}  // namespace
