#include <benchmark/benchmark.h>

#include "platform/crt.h"

static void BM_Rand(benchmark::State& state) {
    crt::srand(1);
    for (auto _ : state) benchmark::DoNotOptimize(crt::rand());
}
BENCHMARK(BM_Rand);
