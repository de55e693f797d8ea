// Loading a cue sheet into a slot's sheet object.
//   BM_CueSheetLoad    a sheet of about 1 MB with 500 cues (each with its synth and a
//                      2 KB waveform) copied into the sheet and its tables built,
//                      then unloaded: ms_per_load and MB_per_s beside copy_MB_per_s
//                      (a plain copy of the same bytes, timed in the same run)
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "cri/audio/au_cue_sheet.h"
#include "cri/base/cri_heap.h"
#include "tools/fixture/csb_writer.h"

namespace {

using Clock = std::chrono::steady_clock;

std::vector<uint8_t> BigSheet() {
    fixture::CsbSheet sheet;
    for (int i = 0; i < 500; ++i) {
        const std::string n = std::to_string((i * 7919) % 500);  // names out of order
        sheet.cues.push_back({"cue_" + n, static_cast<uint32_t>(i), "syn_" + n});
        sheet.synths.push_back(fixture::CsbPrimitive("syn_" + n, "wave_" + n).SetText(4, "ctrl:curve\n"));
        sheet.elements.push_back(
            {"wave_" + n, std::vector<uint8_t>(2048, static_cast<uint8_t>(i)), 5, 1, 0, 48000, 1000});
    }
    sheet.groups = {{"group", 8}};
    fixture::CsbAisac curve{"ctrl", "curve", 0, {}, uint8_t{10}};
    curve.graphs.push_back({0, 1.0f, 0.0f, 1.0f, 0.0f, {{0, 10000}, {5000, 2000}, {10000, 0}}});
    sheet.aisacs = {curve};
    return fixture::BuildCsb(sheet);
}

void BM_CueSheetLoad(benchmark::State& state) {
    const std::vector<uint8_t> csb = BigSheet();
    static std::vector<uint8_t> arena(8 << 20);
    criHeap_Initialize();
    CriHeap heap = criHeap_Create(arena.data(), static_cast<int32_t>(arena.size()));
    int32_t err = 0;
    CriAuCueSheetLoc* sheet = criAuCueSheet_Create(heap, &err);
    std::vector<uint8_t> copy(csb.size());
    double loadSeconds = 0, copySeconds = 0;
    int64_t loads = 0;
    for (auto _ : state) {
        const auto a = Clock::now();
        sheet->LoadFromMemoryCopy(csb.data(), static_cast<uint32_t>(csb.size()), &err);
        const auto b = Clock::now();
        if (err != 0) {
            state.SkipWithError("the sheet did not load");
            break;
        }
        benchmark::DoNotOptimize(sheet->GetCueIdByName("cue_250", &err));
        sheet->UnloadOwned(&err);
        const auto c = Clock::now();
        std::memcpy(copy.data(), csb.data(), csb.size());
        benchmark::ClobberMemory();
        const auto d = Clock::now();
        loadSeconds += std::chrono::duration<double>(b - a).count();
        copySeconds += std::chrono::duration<double>(d - c).count();
        ++loads;
    }
    sheet->Destroy(&err);
    criHeap_Finalize();
    if (loads == 0) return;
    const double megabytes = static_cast<double>(csb.size()) / 1e6;
    state.counters["sheet_MB"] = megabytes;
    state.counters["ms_per_load"] = loadSeconds * 1e3 / static_cast<double>(loads);
    state.counters["MB_per_s"] = megabytes * static_cast<double>(loads) / loadSeconds;
    state.counters["copy_MB_per_s"] = megabytes * static_cast<double>(loads) / copySeconds;
}
BENCHMARK(BM_CueSheetLoad)->Unit(benchmark::kMillisecond);

}  // namespace
