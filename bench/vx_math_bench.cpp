#include <benchmark/benchmark.h>

#include "port/vx_math.h"

// ns per operation of the matrix routines the game calls most.

static void BM_PushTranslateRotatePop(benchmark::State& state) {
    vxResetMatrixStack();
    int32_t a = 0;
    for (auto _ : state) {
        vxPushMatrix();
        vxTranslate(vxCurrentMatrix(), 1.0f, 2.0f, 3.0f);
        vxRotateY(vxCurrentMatrix(), a += 0x123);
        vxRotateX(vxCurrentMatrix(), a);
        benchmark::DoNotOptimize(vxCurrentMatrix()->m[0][0]);
        vxPopMatrix();
    }
}
BENCHMARK(BM_PushTranslateRotatePop);

static void BM_Translate(benchmark::State& state) {
    vxResetMatrixStack();
    for (auto _ : state) {
        vxTranslate(vxCurrentMatrix(), 0.5f, 0.25f, 0.125f);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Translate);

static void BM_RotateZ(benchmark::State& state) {
    vxResetMatrixStack();
    for (auto _ : state) {
        vxRotateZ(vxCurrentMatrix(), 0x0123);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_RotateZ);

static void BM_MultiplyMatrix(benchmark::State& state) {
    VxMatrix a{{{1, 0.5f, 0, 1}, {0, 1, 0.25f, 2}, {0.1f, 0, 1, 3}}};
    VxMatrix b = a, out{};
    for (auto _ : state) {
        vxMultiplyMatrix(&a, &out, &b);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_MultiplyMatrix);

static void BM_TransformPoint(benchmark::State& state) {
    vxResetMatrixStack();
    vxRotateY(vxCurrentMatrix(), 0x1000);
    VxVector p{1, 2, 3}, q{};
    for (auto _ : state) {
        vxTransformPointTop(&p, &q);
        benchmark::DoNotOptimize(q);
    }
}
BENCHMARK(BM_TransformPoint);

static void BM_Sin(benchmark::State& state) {
    int32_t a = 0;
    for (auto _ : state) benchmark::DoNotOptimize(vxSin(a += 0x0135));
}
BENCHMARK(BM_Sin);

static void BM_InvertMatrix(benchmark::State& state) {
    VxMatrix a{{{1, 0.5f, 0, 1}, {0, 1, 0.25f, 2}, {0.1f, 0, 1, 3}}}, out{};
    for (auto _ : state) {
        vxInvertMatrixTo(&a, &out);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_InvertMatrix);
