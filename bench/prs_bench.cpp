// PRS expansion speed on 2 MB images of three kinds (text-like, model-like and
// incompressible), measured in the same run beside three references working on
// the same data: a plain memcpy of the output size, zlib inflate and LZ4
// decompression (both of the same data compressed by their own libraries).
//   expand_MBps         expansion rate, in bytes of output
//   vs_memcpy, vs_zlib, vs_lz4
//                       expansion speed over the reference's speed (reference
//                       time / expansion time): 1 means as fast, 0.5 half as fast
//   *_best              the same from the fastest run of each (steadier on a busy
//                       machine)
//   image_ratio         PRS image size over the plain size
#include <benchmark/benchmark.h>
#include <lz4.h>
#include <zlib.h>

#include <cstring>
#include <vector>

#include "bench/side_timer.h"
#include "port/prs.h"
#include "tools/fixture/prs_compress.h"
#include "tools/fixture/sample_data.h"

namespace {

constexpr size_t kImageSize = 2 * 1024 * 1024;

enum Kind { kText, kModel, kRandom };

std::vector<uint8_t> Make(Kind k) {
    switch (k) {
        case kText: return MakeTextLikeData(kImageSize);
        case kModel: return MakeModelLikeData(kImageSize);
        default: return MakeRandomData(kImageSize);
    }
}

std::vector<uint8_t> ZlibCompress(const std::vector<uint8_t>& plain) {
    uLongf size = compressBound(static_cast<uLong>(plain.size()));
    std::vector<uint8_t> out(size);
    if (compress2(out.data(), &size, plain.data(), static_cast<uLong>(plain.size()), Z_DEFAULT_COMPRESSION) != Z_OK)
        return {};
    out.resize(size);
    return out;
}

std::vector<uint8_t> Lz4Compress(const std::vector<uint8_t>& plain) {
    std::vector<uint8_t> out(static_cast<size_t>(LZ4_compressBound(static_cast<int>(plain.size()))));
    const int n = LZ4_compress_default(reinterpret_cast<const char*>(plain.data()), reinterpret_cast<char*>(out.data()),
                                       static_cast<int>(plain.size()), static_cast<int>(out.size()));
    out.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return out;
}

size_t ZlibInflate(const std::vector<uint8_t>& image, std::vector<uint8_t>& out) {
    uLongf size = static_cast<uLongf>(out.size());
    if (uncompress(out.data(), &size, image.data(), static_cast<uLong>(image.size())) != Z_OK) return 0;
    return size;
}

size_t Lz4Decompress(const std::vector<uint8_t>& image, std::vector<uint8_t>& out) {
    const int n = LZ4_decompress_safe(reinterpret_cast<const char*>(image.data()), reinterpret_cast<char*>(out.data()),
                                      static_cast<int>(image.size()), static_cast<int>(out.size()));
    return n > 0 ? static_cast<size_t>(n) : 0;
}

void BM_PrsExpand(benchmark::State& state) {
    const std::vector<uint8_t> plain = Make(static_cast<Kind>(state.range(0)));
    const std::vector<uint8_t> prs = PrsCompress(plain);
    const std::vector<uint8_t> zlib = ZlibCompress(plain);
    const std::vector<uint8_t> lz4 = Lz4Compress(plain);
    std::vector<uint8_t> out(plain.size());
    if (PrsDecompress(prs.data(), prs.size(), out.data(), out.size()) != static_cast<int32_t>(plain.size()) ||
        out != plain)
        return state.SkipWithError("PRS round trip failed");
    if (ZlibInflate(zlib, out) != plain.size() || out != plain) return state.SkipWithError("zlib round trip failed");
    if (Lz4Decompress(lz4, out) != plain.size() || out != plain) return state.SkipWithError("LZ4 round trip failed");

    using Clock = SideTimer::Clock;
    SideTimer expand, copy, zlibTime, lz4Time;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        int32_t n = PrsDecompress(prs.data(), prs.size(), out.data(), out.size());
        benchmark::DoNotOptimize(n);
        benchmark::ClobberMemory();
        const auto t1 = Clock::now();
        std::memcpy(out.data(), plain.data(), plain.size());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
        const auto t2 = Clock::now();
        benchmark::DoNotOptimize(ZlibInflate(zlib, out));
        benchmark::ClobberMemory();
        const auto t3 = Clock::now();
        benchmark::DoNotOptimize(Lz4Decompress(lz4, out));
        benchmark::ClobberMemory();
        const auto t4 = Clock::now();
        state.SetIterationTime(expand.Add(t0, t1));
        copy.Add(t1, t2);
        zlibTime.Add(t2, t3);
        lz4Time.Add(t3, t4);
    }
    const double bytes = static_cast<double>(plain.size()) * static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
    state.counters["image_ratio"] = static_cast<double>(prs.size()) / static_cast<double>(plain.size());
    state.counters["expand_MBps"] = bytes / expand.total / 1e6;
    state.counters["vs_memcpy"] = copy.total / expand.total;
    state.counters["vs_zlib"] = zlibTime.total / expand.total;
    state.counters["vs_lz4"] = lz4Time.total / expand.total;
    state.counters["vs_memcpy_best"] = copy.best / expand.best;
    state.counters["vs_zlib_best"] = zlibTime.best / expand.best;
    state.counters["vs_lz4_best"] = lz4Time.best / expand.best;
}

}  // namespace

BENCHMARK(BM_PrsExpand)->ArgName("text")->Arg(kText)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrsExpand)->ArgName("model")->Arg(kModel)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrsExpand)->ArgName("random")->Arg(kRandom)->UseManualTime()->Unit(benchmark::kMillisecond);
