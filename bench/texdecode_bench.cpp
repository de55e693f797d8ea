// Console texture decoding speed per format, in pixels per second (reported as
// items), at 256 x 256 and 1024 x 1024. Pure conversions into a host buffer: no
// device is involved. Each conversion (GVR, PVR, and the software DXT1 decode
// used when the GL has no S3TC) is measured beside a plain copy of its own
// output, the two taking turns in every iteration over the same bytes:
//   copy_us        the copy's time per image
//   over_copy      how many times longer the conversion takes (total times)
//   over_copy_best the same from the fastest of each (steadier on a busy machine)
// The second argument is the widest vector form the conversions may use: 0 the
// 128-bit forms every build has, 1 the 256-bit forms, 2 the 512-bit forms (a
// form the processor lacks is skipped). The mip-mapped PVR cases convert every
// level of the chain, beside a copy of all the levels.
#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <vector>

#include "bench/side_timer.h"
#include "platform/d3d9/d3d9_gl.h"
#include "port/vx_texdecode.h"
#include "tools/fixture/texture_writer.h"

namespace {

std::vector<uint8_t> Pattern(size_t n) {
    std::vector<uint8_t> v(n);
    uint32_t x = 12345;
    for (auto& b : v) {
        x = x * 1103515245u + 12345u;
        b = static_cast<uint8_t>(x >> 16);
    }
    return v;
}

// The default forms again once a benchmark is done.
void RestoreForms() {
    vxTexDecodeWideForms(true);
    d3d9::DecodeBlocksWideForms(true);
}

// Limits the conversions to the widest vector form of the benchmark's second
// argument and names it in the label; false (the benchmark skipped) when the
// processor lacks that form.
bool UseForms(benchmark::State& state) {
    const int64_t widest = state.range(1);
    const bool wide = vxTexDecodeWideForms(widest >= 1) && d3d9::DecodeBlocksWideForms(widest >= 1);
    const bool forms512 = vxTexDecode512BitForms(widest >= 2) && d3d9::DecodeBlocks512BitForm(widest >= 2);
    if ((widest >= 1 && !wide) || (widest >= 2 && !forms512)) {
        RestoreForms();
        state.SkipWithError("the processor lacks this vector form");
        return false;
    }
    static const char* const kNames[] = {"128-bit", "256-bit", "512-bit"};
    state.SetLabel(kNames[widest]);
    return true;
}

// Times `convert` (which fills `out`) per iteration, then a plain copy of
// `out` in the same iteration, and reports the copy's time and the ratio.
template <typename Convert>
void TimeBesideCopy(benchmark::State& state, const std::vector<uint8_t>& out, Convert convert) {
    if (!UseForms(state)) return;
    std::vector<uint8_t> copy(out.size());
    using Clock = SideTimer::Clock;
    SideTimer converted, copied;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        convert();
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
        const auto t1 = Clock::now();
        std::memcpy(copy.data(), out.data(), out.size());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
        const auto t2 = Clock::now();
        state.SetIterationTime(converted.Add(t0, t1));
        copied.Add(t1, t2);
    }
    state.counters["copy_us"] = copied.total * 1e6 / static_cast<double>(state.iterations());
    state.counters["over_copy"] = converted.total / copied.total;
    state.counters["over_copy_best"] = converted.best / copied.best;
    RestoreForms();
}

// Sides 256 and 1024, each with every vector form.
void Sizes(benchmark::internal::Benchmark* b) {
    b->ArgNames({"side", "forms"})->ArgsProduct({{256, 1024}, {0, 1, 2}})->UseManualTime();
}

void Gvr(benchmark::State& state, uint32_t code, int bytesPerDevicePixel) {
    const int side = static_cast<int>(state.range(0));
    std::vector<uint8_t> src = Pattern(static_cast<size_t>(vxGvrSourceSize(code, side, side)));
    // CMPR keeps its 4 x 4 blocks: a device row is a row of blocks.
    const bool blocks = code == kGvrFormatCmpr;
    const int pitch = blocks ? side / 4 * 8 : side * bytesPerDevicePixel;
    std::vector<uint8_t> dst(static_cast<size_t>(pitch) * (blocks ? side / 4 : side));
    TimeBesideCopy(state, dst,
                   [&] { vxConvertGvrPixels(code, src.data(), src.size(), side, side, dst.data(), pitch); });
    state.SetItemsProcessed(state.iterations() * side * side);
}

void BM_GvrRgb5a3(benchmark::State& s) { Gvr(s, kGvrFormatRgb5a3, 4); }
void BM_GvrI4(benchmark::State& s) { Gvr(s, kGvrFormatI4, 1); }
void BM_GvrCmpr(benchmark::State& s) { Gvr(s, kGvrFormatCmpr, 0); }
BENCHMARK(BM_GvrRgb5a3)->Apply(Sizes);
BENCHMARK(BM_GvrI4)->Apply(Sizes);
BENCHMARK(BM_GvrCmpr)->Apply(Sizes);

// Software DXT1 decode into 32-bit texels, beside a copy of those texels.
void BM_Dxt1Decode(benchmark::State& state) {
    const uint32_t side = static_cast<uint32_t>(state.range(0));
    const std::vector<uint8_t> blocks = Pattern(static_cast<size_t>(side / 4) * (side / 4) * 8);
    std::vector<uint8_t> texels;
    if (!d3d9::DecodeBlocks(D3DFMT_DXT1, blocks.data(), blocks.size(), side, side, &texels))
        return state.SkipWithError("decode refused");
    TimeBesideCopy(state, texels,
                   [&] { d3d9::DecodeBlocks(D3DFMT_DXT1, blocks.data(), blocks.size(), side, side, &texels); });
    state.SetItemsProcessed(state.iterations() * side * side);
}
BENCHMARK(BM_Dxt1Decode)->Apply(Sizes);

void Pvr(benchmark::State& state, uint32_t dataFormat, uint32_t colourCode) {
    const int side = static_cast<int>(state.range(0));
    VxPvrLayout layout;
    if (!vxPvrLayout(dataFormat, colourCode, side, side, &layout)) {
        state.SkipWithError("no layout");
        return;
    }
    std::vector<uint8_t> src = Pattern(static_cast<size_t>(layout.total));
    const int bpp = vxPvrBytesPerPixel(colourCode);
    std::vector<uint8_t> dst(static_cast<size_t>(side) * side * bpp);
    const uint8_t* codebook = layout.codebookSize ? src.data() + layout.codebookOffset : nullptr;
    if (!vxConvertPvrLevel(dataFormat, colourCode, src.data() + layout.levelOffset[0], layout.levelSize[0], codebook,
                           layout.codebookSize, side, side, dst.data(), side * bpp))
        return state.SkipWithError("conversion refused");
    TimeBesideCopy(state, dst, [&] {
        vxConvertPvrLevel(dataFormat, colourCode, src.data() + layout.levelOffset[0], layout.levelSize[0], codebook,
                          layout.codebookSize, side, side, dst.data(), side * bpp);
    });
    state.SetItemsProcessed(state.iterations() * side * side);
}

void BM_PvrTwiddled1555(benchmark::State& s) { Pvr(s, kPvrTwiddled, kPvrArgb1555); }
void BM_PvrVq(benchmark::State& s) { Pvr(s, kPvrVq, kPvrRgb565); }
void BM_PvrPal4(benchmark::State& s) { Pvr(s, kPvrPal4Data, kPvrPal4); }
void BM_PvrPal8(benchmark::State& s) { Pvr(s, kPvrPal8Data, kPvrPal8); }
void BM_PvrBump(benchmark::State& s) { Pvr(s, kPvrTwiddled, kPvrBump); }
BENCHMARK(BM_PvrTwiddled1555)->Apply(Sizes);
BENCHMARK(BM_PvrVq)->Apply(Sizes);
BENCHMARK(BM_PvrPal4)->Apply(Sizes);
BENCHMARK(BM_PvrPal8)->Apply(Sizes);
BENCHMARK(BM_PvrBump)->Apply(Sizes);

// A mip-mapped PVR texture: every level of the chain (full size first) into
// one buffer, as the device path converts them, beside a copy of that buffer.
void PvrChain(benchmark::State& state, uint32_t dataFormat, uint32_t colourCode) {
    const int side = static_cast<int>(state.range(0));
    VxPvrLayout layout;
    if (!vxPvrLayout(dataFormat, colourCode, side, side, &layout) || layout.levels < 2) {
        state.SkipWithError("no mip-mapped layout");
        return;
    }
    const std::vector<uint8_t> src = Pattern(static_cast<size_t>(layout.total));
    const int bpp = vxPvrBytesPerPixel(colourCode);
    std::array<size_t, 11> start{};
    size_t bytes = 0;
    for (int k = 0; k < layout.levels; ++k) {
        start[k] = bytes;
        bytes += static_cast<size_t>(side >> k) * (side >> k) * bpp;
    }
    std::vector<uint8_t> dst(bytes);
    const uint8_t* codebook = layout.codebookSize ? src.data() + layout.codebookOffset : nullptr;
    const auto convert = [&] {
        bool ok = true;
        for (int k = 0; k < layout.levels; ++k)
            ok &= vxConvertPvrLevel(dataFormat, colourCode, src.data() + layout.levelOffset[k], layout.levelSize[k],
                                    codebook, layout.codebookSize, side >> k, side >> k, dst.data() + start[k],
                                    (side >> k) * bpp);
        return ok;
    };
    if (!convert()) return state.SkipWithError("conversion refused");
    TimeBesideCopy(state, dst, convert);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(bytes / bpp));
}

void BM_PvrTwiddledMip(benchmark::State& s) { PvrChain(s, kPvrTwiddledMip, kPvrRgb565); }
void BM_PvrVqMip(benchmark::State& s) { PvrChain(s, kPvrVqMip, kPvrRgb565); }
void BM_PvrPal4Mip(benchmark::State& s) { PvrChain(s, kPvrPal4Mip, kPvrPal4); }
void BM_PvrPal8Mip(benchmark::State& s) { PvrChain(s, kPvrPal8Mip, kPvrPal8); }
BENCHMARK(BM_PvrTwiddledMip)->Apply(Sizes);
BENCHMARK(BM_PvrVqMip)->Apply(Sizes);
BENCHMARK(BM_PvrPal4Mip)->Apply(Sizes);
BENCHMARK(BM_PvrPal8Mip)->Apply(Sizes);

}  // namespace
