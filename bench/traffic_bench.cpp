// Road traffic, logic only (nothing drawn).
//   BM_TrafficManagers     10 managers x 20 cars on an 88-point route, one logic
//                          step of every car (route advances, sway sums, push
//                          tests, collision registration); items = car steps
//   BM_CarStepReference    the route and sway arithmetic of the same 200 cars
//                          alone (two route advances and three sine sums per
//                          car), the reference
//   BM_WrecksAndPieces     100 wrecks and 100 crash pieces stepped 300 frames
//                          over an empty land (the wrecks' surface probes
//                          included); items = piece steps
//   BM_EmptyTaskSteps      200 tasks that do nothing stepped 300 frames, the
//                          kernel's share, the reference
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "platform/crt.h"
#include "port/vx_math.h"
#include "port/vx_object.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/land/landcoll.h"
#include "src/kernel/memory.h"
#include "src/land/pathctrl.h"
#include "src/player/player.h"
#include "src/stagecommon/car_crash.h"
#include "src/stagecommon/stage_execs.h"
#include "src/stagecommon/stage_helpers.h"
#include "src/stagecommon/traffic.h"
#include "src/kernel/task.h"

namespace {

constexpr int kRoutePoints = 88;
constexpr int kManagers = 10, kCarsEach = 20;
constexpr int kPieces = 100, kFrames = 300;

struct Route {
    std::vector<VxVector> points;
    PathRecord record{};
    Route() {
        for (int i = 0; i < kRoutePoints; ++i) {
            const float a = float(i) * 0.07f;
            points.push_back({std::sin(a) * 900.0f, std::sin(a * 3.0f) * 20.0f, float(i) * 60.0f});
        }
        record.kind = 0;
        record.count = kRoutePoints;
        record.points = points.data();
    }
};

void SetUpKernel() {
    InstallAllocatorTable();
    FreeAllTasks();
    SweepDeferredFree(1);
    LandInitBuffers();
    InitLandPolygonCache();
    CollisionResetAll();
    crt::srand(46);
}

void TearDownKernel() {
    FreeAllTasks();
    SweepDeferredFree(1);
    LandFreeBuffers();
}

void BM_TrafficManagers(benchmark::State& state) {
    SetUpKernel();
    Route route;
    InstallTrafficRoute(0, &route.record);
    ObjectWork viewer{};
    viewer.pos = {0.0f, 0.0f, 2600.0f};
    PlayerObjectWorks[0] = &viewer;
    for (int m = 0; m < kManagers; ++m) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, &CarManagerLoad, "CARMAN");
        t->objectWork->pos = {float(m) * 40.0f, 0.0f, 2600.0f};
        t->objectWork->scale = {3.0f + float(m) * 0.2f, float(kCarsEach), 0.0f};
        t->objectWork->ang.x = 6;
    }
    ExecTaskLevel(2);  // the managers load and make their cars
    for (auto _ : state) {
        ExecTaskLevel(2);
        CollisionResetAll();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kManagers * kCarsEach);
    PlayerObjectWorks[0] = nullptr;
    InstallTrafficRoute(0, nullptr);
    TearDownKernel();
}
BENCHMARK(BM_TrafficManagers)->Unit(benchmark::kMicrosecond);

void BM_CarStepReference(benchmark::State& state) {
    Route route;
    const SineRow rows[3] = {{24, 0.2f}, {14, 0.3f}, {3, 0.2f}};
    std::vector<int32_t> index(kManagers * kCarsEach, 0);
    std::vector<float> fraction(kManagers * kCarsEach, 0.0f);
    VxVector out{};
    for (auto _ : state) {
        for (size_t c = 0; c < index.size(); ++c) {
            if (AdvanceOnRoute(&route.record, &index[c], &fraction[c], 3.0f, &out) != 0) {
                index[c] = 0;
                fraction[c] = 0.0f;
            }
            int32_t i = index[c];
            float f = fraction[c];
            AdvanceOnRoute(&route.record, &i, &f, 26.0f, &out);
            for (int k = 0; k < 3; ++k) benchmark::DoNotOptimize(SumOfSines(int32_t(c) * 97 + k, rows));
        }
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kManagers * kCarsEach);
}
BENCHMARK(BM_CarStepReference)->Unit(benchmark::kMicrosecond);

void BM_WrecksAndPieces(benchmark::State& state) {
    SetUpKernel();
    int32_t count = 0;
    const CarKind* table = CarKindTable(13, &count);
    VxObject node{};
    const CrashPart part{&node, nullptr};
    for (auto _ : state) {
        for (int i = 0; i < kPieces; ++i) {
            const VxVector at{float(i) * 30.0f, 50.0f, 0.0f};
            const VxAngle3 ang{0, i * 300, 0};
            const VxVector v{0.5f, 2.0f + float(i % 5) * 0.2f, -0.3f};
            CreateCarWreck(&table[6 + i % 6], &at, &ang, &v, &at, &ang, 1 + i % 2, 0);
            const VxVector offset{10.0f, 15.0f, 10.0f};
            CreateCrashPiece(0, &part, &offset, &at, &ang, &v, 300);
        }
        for (int f = 0; f < kFrames; ++f) {
            ExecTaskLevel(3);
            CollisionResetAll();
        }
        state.PauseTiming();
        FreeAllTasks();
        SweepDeferredFree(1);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 2 * kPieces * kFrames);
    TearDownKernel();
}
BENCHMARK(BM_WrecksAndPieces)->Unit(benchmark::kMillisecond);

void BM_EmptyTaskSteps(benchmark::State& state) {
    SetUpKernel();
    for (auto _ : state) {
        for (int i = 0; i < 2 * kPieces; ++i) CreateTaskWithWorks(kTaskWorkObject, 3, &EmptyFunction, "empty");
        for (int f = 0; f < kFrames; ++f) ExecTaskLevel(3);
        state.PauseTiming();
        FreeAllTasks();
        SweepDeferredFree(1);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 2 * kPieces * kFrames);
    TearDownKernel();
}
BENCHMARK(BM_EmptyTaskSteps)->Unit(benchmark::kMillisecond);

}  // namespace
