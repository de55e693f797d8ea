// Stage 13's crash pieces: 200 pieces thrown over rolling land (10,000
// triangles) and stepped for 300 frames (the level-3 exec pass, a surface
// probe every 32 frames each, the floor bounce and the collision entry), in µs
// per piece per step (piece_us), beside 200 empty level-3 tasks stepped as
// often in the same run (empty_us).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>

#include "land_patch.h"
#include "platform/crt.h"
#include "port/vx_object.h"
#include "src/stagecommon/stage_execs.h"
#include "src/kernel/task.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kPieces = 200;
constexpr int kSteps = 300;

double Micros(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::micro>(b - a).count();
}

void BM_CrashPieces200(benchmark::State& state) {
    benchland::Scene scene(20, 500, 4.0f);
    scene.Start();
    const float width = scene.Width();
    static VxObject node{};
    const CrashPart part{&node, nullptr};
    double pieceUs = 0.0, emptyUs = 0.0;
    for (auto _ : state) {
        crt::srand(4747);
        for (int i = 0; i < kPieces; ++i) {
            const float r = float(crt::rand()) / 32768.0f;
            const VxVector car{r * width, 40.0f, float(i % 9) * 10.0f - 40.0f};
            const VxVector offset{3.0f, 2.0f, 5.0f};
            const VxAngle3 angles{0, i * 0x0520, 0};
            const VxVector v{float(i % 7) * 0.3f - 0.9f, 2.0f + float(i % 5) * 0.4f, float(i % 3) * 0.3f - 0.3f};
            CreateCrashPiece(i, &part, &offset, &car, &angles, &v, 300 + (i % 4) * 30);
        }
        const auto a = Clock::now();
        for (int s = 0; s < kSteps; ++s) ExecTaskLevel(3);
        const auto b = Clock::now();
        FreeAllTasks();
        SweepDeferredFree(1);
        for (int i = 0; i < kPieces; ++i) CreateTask(3, &EmptyFunction, "EMPTY");
        const auto c = Clock::now();
        for (int s = 0; s < kSteps; ++s) ExecTaskLevel(3);
        const auto d = Clock::now();
        FreeAllTasks();
        SweepDeferredFree(1);
        pieceUs += Micros(a, b);
        emptyUs += Micros(c, d);
    }
    const double steps = double(state.iterations()) * kPieces * kSteps;
    state.counters["piece_us"] = pieceUs / steps;
    state.counters["empty_us"] = emptyUs / steps;
    scene.Stop();
}
BENCHMARK(BM_CrashPieces200)->Unit(benchmark::kMillisecond);

}  // namespace
