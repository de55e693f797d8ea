// PRS expansion speed on 2 MB images, measured beside a plain memcpy of the same
// output size in the same run.
//   bytes_per_second      expansion rate, in bytes of output
//   memcpy_MBps           plain copy rate of the same size, same run
//   memcpy_over_expand    how many times longer expansion takes than the copy
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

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

void BM_PrsExpand(benchmark::State& state) {
    const std::vector<uint8_t> plain = Make(static_cast<Kind>(state.range(0)));
    const std::vector<uint8_t> image = PrsCompress(plain);
    std::vector<uint8_t> out(plain.size());
    std::vector<uint8_t> copy(plain.size());
    if (PrsDecompress(image.data(), image.size(), out.data(), out.size()) != static_cast<int32_t>(plain.size()) ||
        out != plain) {
        state.SkipWithError("round trip failed");
        return;
    }
    using Clock = std::chrono::steady_clock;
    double expandSeconds = 0, copySeconds = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        int32_t n = PrsDecompress(image.data(), image.size(), out.data(), out.size());
        benchmark::DoNotOptimize(n);
        benchmark::ClobberMemory();
        auto t1 = Clock::now();
        std::memcpy(copy.data(), plain.data(), plain.size());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
        auto t2 = Clock::now();
        double e = std::chrono::duration<double>(t1 - t0).count();
        expandSeconds += e;
        copySeconds += std::chrono::duration<double>(t2 - t1).count();
        state.SetIterationTime(e);
    }
    const double bytes = static_cast<double>(plain.size()) * static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
    state.counters["image_ratio"] = static_cast<double>(image.size()) / static_cast<double>(plain.size());
    state.counters["expand_MBps"] = bytes / expandSeconds / 1e6;
    state.counters["memcpy_MBps"] = bytes / copySeconds / 1e6;
    state.counters["memcpy_over_expand"] = expandSeconds / copySeconds;
}

}  // namespace

BENCHMARK(BM_PrsExpand)->ArgName("text")->Arg(kText)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrsExpand)->ArgName("model")->Arg(kModel)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrsExpand)->ArgName("random")->Arg(kRandom)->UseManualTime()->Unit(benchmark::kMillisecond);
