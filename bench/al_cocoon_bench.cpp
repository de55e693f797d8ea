// The cocoon's models: "MayuObjectList" looked up by name in the data module
// and checked (the uncached lookup), beside the kept lookup the cocoon's
// display uses (a check of the area and module, then the kept pointer), in the
// same run. Counters: ns per lookup for each and their ratio.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "bench/data_module_scene.h"
#include "bench/side_timer.h"
#include "port/qtx_datadll.h"
#include "src/kernel/memory.h"
#include "src/pomu/al_evolve.h"
#include "src/pomu/pomu_mode.h"
#include "tools/fixture/pe_writer.h"
#include "tools/fixture/sample_garden_eggs.h"

namespace {

bool StartCocoonBenchModule() {
    static bool started = false;
    static char folder[] = "/tmp/korvale-cocoon-bench-XXXXXX";
    if (started) return true;
    if (!StartBenchDataFolder(folder)) return false;
    fixture::PeDataModuleBuilder module;
    if (!fixture::WriteSampleGardenEggs(module, ".")) return false;
    started = LoadBenchDataModule(module);
    return started;
}

void BM_CocoonModelLookup(benchmark::State& state) {
    if (!StartCocoonBenchModule()) {
        state.SkipWithError("the data module did not load");
        return;
    }
    AL_CurrentArea = kAreaNeutralGarden;
    AL_ResetCocoonModels();
    if (AL_FindCocoonModels() == nullptr || AL_CocoonModels() == nullptr) {
        state.SkipWithError("no cocoon table");
        return;
    }
    constexpr int kLookups = 256;
    SideTimer found, kept;
    for (auto _ : state) {
        auto start = SideTimer::Clock::now();
        for (int i = 0; i < kLookups; ++i) benchmark::DoNotOptimize(AL_FindCocoonModels());
        found.Add(start, SideTimer::Clock::now());
        start = SideTimer::Clock::now();
        for (int i = 0; i < kLookups; ++i) benchmark::DoNotOptimize(AL_CocoonModels());
        kept.Add(start, SideTimer::Clock::now());
    }
    const double runs = double(state.iterations()) * kLookups;
    SetSideCounters(state, "lookup_ns", "kept_ns", "lookup_over_kept", found, kept, runs > 0 ? runs : 1, 1e9);
}
BENCHMARK(BM_CocoonModelLookup);

}  // namespace
