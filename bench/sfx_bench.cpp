// Frame conversion with composition.
//   BM_Convert/mode  a 1024 x 768 frame converted in composition modes 17, 33, 49
//                    and 4097: Mpixel_per_s beside copy_Mpixel_per_s (a plain copy
//                    of the same output bytes, same run)
//   BM_TableBuild/kind  one build of the key (2), band (4) or curve (21) table, or
//                    the luminance table (1): time per build
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <random>
#include <vector>

#include "cri/adx/sj.h"
#include "cri/sofdec/sfx.h"

namespace {

constexpr int32_t kW = 1024, kH = 768;

void BM_Convert(benchmark::State& state) {
    const int32_t mode = static_cast<int32_t>(state.range(0));
    SJ_Init();
    SFX_Init();
    std::vector<uint8_t> work(SFX_WorkSize(kW));
    SfxHn* h = sfx_InitHn(work.data(), static_cast<int32_t>(work.size()), kW);
    std::mt19937 rng(5);
    std::vector<uint8_t> y(kW * kH), cb(kW / 2 * kH / 2), cr(kW / 2 * kH / 2);
    for (uint8_t& v : y) v = static_cast<uint8_t>(16 + rng() % 220);
    for (uint8_t& v : cb) v = static_cast<uint8_t>(16 + rng() % 225);
    for (uint8_t& v : cr) v = static_cast<uint8_t>(16 + rng() % 225);
    std::vector<uint32_t> out(kW * kH), copy(kW * kH);
    double copy_seconds = 0;
    for (auto _ : state) {
        SfxFrmDesc d{};
        d.format = 3;
        d.y = {y.data(), kW, kH};
        d.cb = {cb.data(), kW / 2, kH / 2};
        d.cr = {cr.data(), kW / 2, kH / 2};
        d.progressive = 1;
        d.chroma_position = 1;
        d.stream_compo = 17;
        SFX_SetCompoMode(h, mode);
        SFX_SetOutPitchHeight(h, 4 * kW, kH);
        SfxOutBuf o;
        SFX_SetupCnvFrm(h, &d, reinterpret_cast<uint8_t*>(out.data()), &o, 0, 0, kW, kH);
        SFX_ExecCnvFrm(h, &d, &o);
        benchmark::DoNotOptimize(out.data());
        const auto start = std::chrono::steady_clock::now();
        std::memcpy(copy.data(), out.data(), out.size() * 4);
        benchmark::DoNotOptimize(copy.data());
        copy_seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const double pixels = static_cast<double>(kW) * kH * static_cast<double>(state.iterations());
    state.counters["Mpixel_per_s"] = benchmark::Counter(pixels / 1e6, benchmark::Counter::kIsRate);
    if (copy_seconds > 0) state.counters["copy_Mpixel_per_s"] = pixels / 1e6 / copy_seconds;
    SFX_Destroy(h);
    SFX_Finish();
    SJ_Finish();
}
BENCHMARK(BM_Convert)->Arg(17)->Arg(33)->Arg(49)->Arg(4097);

void BM_TableBuild(benchmark::State& state) {
    const int32_t kind = static_cast<int32_t>(state.range(0));
    static CftLaneTable table;
    static uint8_t luma[256];
    for (auto _ : state) {
        switch (kind) {
            case 1: sfxcnv_MakeLumaTable(luma); break;
            case 2: sfxcnv_MakeKeyTable(0, 31, 100, &table); break;
            case 4: sfxcnv_MakeBandTable4(&table, 0, 127, 255); break;
            default: sfxcnv_MakeCurveTable(&table); break;
        }
        benchmark::DoNotOptimize(&table);
        benchmark::DoNotOptimize(luma);
    }
}
BENCHMARK(BM_TableBuild)->Arg(1)->Arg(2)->Arg(4)->Arg(21)->Unit(benchmark::kMicrosecond);

}  // namespace
