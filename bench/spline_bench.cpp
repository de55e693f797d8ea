// Spline evaluation (ns per evaluation) for a 3-float point and for a mixed
// record, beside a hand-written float cubic with the same weights, same run.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "src/land/spline.h"

namespace {

struct Point {
    float x, y, z;
};

std::vector<Point> MakeKeys() {
    std::vector<Point> keys;
    for (int i = 0; i < 16; ++i) keys.push_back({float(i), float(i * i % 7), float(16 - i)});
    return keys;
}

void BM_EvaluateSplinePoint(benchmark::State& state) {
    InitSplineTables();
    const std::vector<Point> keys = MakeKeys();
    Point out{};
    SplineDescriptor d{keys.data(), int32_t(keys.size()), "FFF", 0, &out, 0};
    float x = 0.0f;
    for (auto _ : state) {
        EvaluateSpline(&d, x);
        benchmark::DoNotOptimize(out);
        x = x + 0.37f >= 16.0f ? 0.0f : x + 0.37f;
    }
}
BENCHMARK(BM_EvaluateSplinePoint);

void BM_EvaluateSplineMixed(benchmark::State& state) {
    InitSplineTables();
    struct Key {
        uint8_t c;
        int16_t s;
        float f;
        int32_t i;
    };
    std::vector<Key> keys;
    for (int i = 0; i < 16; ++i) keys.push_back({uint8_t(i * 9), int16_t(-i * 100), float(i) * 0.5f, i * 1000});
    Key out{};
    SplineDescriptor d{keys.data(), int32_t(keys.size()), "cSFi", 0, &out, 1};
    float x = 0.0f;
    for (auto _ : state) {
        EvaluateSpline(&d, x);
        benchmark::DoNotOptimize(out);
        x = x + 0.37f >= 16.0f ? 0.0f : x + 0.37f;
    }
}
BENCHMARK(BM_EvaluateSplineMixed);

// The same curve written out for 3-float points: table weights, fixed stride.
void BM_HandWrittenCubic(benchmark::State& state) {
    InitSplineTables();
    const std::vector<Point> keys = MakeKeys();
    const int n = int(keys.size());
    Point out{};
    float x = 0.0f;
    for (auto _ : state) {
        const int i = int(x);
        const float* w = SplineWeights[0][int((x - float(i)) * 100.0f)];
        const Point& a = keys[size_t((i + n - 1) % n)];
        const Point& b = keys[size_t(i)];
        const Point& c = keys[size_t((i + 1) % n)];
        const Point& e = keys[size_t((i + 2) % n)];
        out.x = w[0] * a.x + w[1] * b.x + w[2] * c.x + w[3] * e.x;
        out.y = w[0] * a.y + w[1] * b.y + w[2] * c.y + w[3] * e.y;
        out.z = w[0] * a.z + w[1] * b.z + w[2] * c.z + w[3] * e.z;
        benchmark::DoNotOptimize(out);
        x = x + 0.37f >= 16.0f ? 0.0f : x + 0.37f;
    }
}
BENCHMARK(BM_HandWrittenCubic);

}  // namespace
