// Byte-swap guard cost per word, beside a plain byte-swap loop over the same
// words in the same order, in the same run. One conversion pass over a 1 MB and
// an 8 MB image: every word once in order, every word twice (shared data, where
// the second visit must find the word already converted), and every word once in
// a shuffled order, one word per call; and every word once in order, a record
// of 16 words per call. The pass includes its begin and end (emptying the set).
//   ns_per_word     wall time of the guarded pass over the words visited
//   plain_ns        the same for the plain loop
//   guard_over_plain  how many times longer the guarded pass takes
//   guard_over_plain_best  the same from the fastest pass of each (steadier on
//                   a busy machine)
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <new>
#include <random>
#include <vector>

#include "bench/side_timer.h"
#include "platform/low_memory.h"
#include "port/vx_swap.h"

namespace {

// The image's words, in low memory like every loaded file the game converts
// (the guard's page table covers the 32-bit address space they lie in).
class Image {
public:
    explicit Image(size_t words) : words_(words), data_(static_cast<uint32_t*>(LowAllocPages(words * 4))) {
        if (data_ == nullptr) throw std::bad_alloc();
        std::fill(data_, data_ + words, 0x11223344u);
    }
    ~Image() { LowFreePages(data_, words_ * 4); }
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;
    uint32_t* data() { return data_; }

private:
    size_t words_;
    uint32_t* data_;
};

enum Visit { kInOrder, kTwice, kShuffled, kRecords };

// Records of this many words, converted with one call each.
constexpr size_t kRecordWords = 16;

// The plain loop the guard is measured against: no set, every visit swaps.
__attribute__((noinline)) void PlainSwap(uint32_t* image, const uint32_t* order, size_t n) {
    for (size_t i = 0; i < n; ++i) image[order[i]] = __builtin_bswap32(image[order[i]]);
}

__attribute__((noinline)) void PlainSwapInOrder(uint32_t* image, size_t n) {
    for (size_t i = 0; i < n; ++i) image[i] = __builtin_bswap32(image[i]);
}

// The guarded loops, each in a function of its own like the plain ones, so
// neither side pays for the benchmark loop's registers.
__attribute__((noinline)) void GuardedSwap(uint32_t* image, const uint32_t* order, size_t n) {
    for (size_t i = 0; i < n; ++i) vxSwapWordOnce(&image[order[i]]);
}

__attribute__((noinline)) void GuardedSwapInOrder(uint32_t* image, size_t n) {
    for (size_t i = 0; i < n; ++i) vxSwapWordOnce(&image[i]);
}

__attribute__((noinline)) void GuardedSwapRecords(uint32_t* image, size_t n) {
    for (size_t i = 0; i < n; i += kRecordWords) vxSwapWordsOnce(&image[i], kRecordWords);
}

void BM_SwapPass(benchmark::State& state) {
    const size_t words = static_cast<size_t>(state.range(0)) / 4;
    const auto visit = static_cast<Visit>(state.range(1));
    Image image(words);
    std::vector<uint32_t> order(words);
    std::iota(order.begin(), order.end(), 0u);
    if (visit == kShuffled) std::shuffle(order.begin(), order.end(), std::mt19937(12345));
    const int visits = visit == kTwice ? 2 : 1;
    using Clock = SideTimer::Clock;
    SideTimer guard, plain;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        vxBeginSwapPass();
        for (int v = 0; v < visits; ++v) {
            if (visit == kShuffled) {
                GuardedSwap(image.data(), order.data(), words);
            } else if (visit == kRecords) {
                GuardedSwapRecords(image.data(), words);
            } else {
                GuardedSwapInOrder(image.data(), words);
            }
        }
        vxEndSwapPass();
        benchmark::ClobberMemory();
        const auto t1 = Clock::now();
        for (int v = 0; v < visits; ++v) {
            if (visit == kShuffled) {
                PlainSwap(image.data(), order.data(), words);
            } else {
                PlainSwapInOrder(image.data(), words);
            }
        }
        benchmark::ClobberMemory();
        const auto t2 = Clock::now();
        guard.Add(t0, t1);
        plain.Add(t1, t2);
    }
    const double visited = static_cast<double>(words) * visits * static_cast<double>(state.iterations());
    state.SetItemsProcessed(static_cast<int64_t>(visited));
    static const char* const kLabels[] = {"in order", "twice", "shuffled", "records of 16 words"};
    state.SetLabel(kLabels[visit]);
    state.counters["ns_per_word"] = guard.total * 1e9 / visited;
    state.counters["plain_ns"] = plain.total * 1e9 / visited;
    state.counters["guard_over_plain"] = guard.total / plain.total;
    state.counters["guard_over_plain_best"] = guard.best / plain.best;
}

}  // namespace

BENCHMARK(BM_SwapPass)
    ->ArgsProduct({{1 << 20, 8 << 20}, {kInOrder, kTwice, kShuffled, kRecords}})
    ->Unit(benchmark::kMillisecond);
