// Stage 8's flying bills beside a plain reference in the same run, the two
// sides timed in turn within every iteration:
//   BM_Bills500  the bills' manager exec over 500 sheets in flight (their
//                flutter, drag, pull, spins and life), beside one plain pass
//                of the same motion over 500 records of the same size;
//                bills_ns, plain_ns            ns per sheet per step of each
//                bills_over_plain(_best)       the ratio (mean, fastest steps)
//                sheets                        the sheets alive in the pass
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/side_timer.h"
#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_math.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/stg08/money.h"

namespace {

constexpr int kSheets = 500;
// Steps between fresh sets, so that the sheets stay in flight.
constexpr int kStepsPerSet = 200;

// The reference record: a sheet's fields, moved the plain way.
struct PlainSheet {
    VxVector position, velocity;
    int32_t ang[3];
    float spin[3];
    void* pointers[3];
    float floor;
    uint16_t life, flags;
    float alpha;
    PlainSheet* next;
};

void SpawnSheets(std::vector<PlainSheet>* plain) {
    FreeAllTasks();
    SweepDeferredFree(1);
    plain->assign(kSheets, PlainSheet{});
    crt::srand(808);
    for (int i = 0; i < kSheets; ++i) {
        const VxVector at = {float(i % 25) * 4.0f, 0.0f, float(i / 25) * 4.0f};
        const VxVector velocity = {float(i % 7) * 0.05f - 0.15f, 2.5f + float(i % 9) * 0.1f, 0.1f};
        ShPaperRecord* s = StartShPaper(&at, nullptr, -1.0e9f, &velocity, nullptr, nullptr);
        if (s == nullptr) return;
        s->life = 0xFFFF;  // no fade while measured
        PlainSheet& p = (*plain)[size_t(i)];
        p.position = s->position;
        p.velocity = s->velocity;
        for (int k = 0; k < 3; ++k) p.spin[k] = s->spin[k];
        p.floor = s->floor;
        p.alpha = 1.0f;
        p.life = s->life;
    }
}

void StepPlain(std::vector<PlainSheet>& sheets) {
    for (PlainSheet& p : sheets) {
        p.position.x += p.velocity.x;
        p.position.y += p.velocity.y;
        p.position.z += p.velocity.z;
        p.velocity.x *= 0.99f;
        p.velocity.z *= 0.99f;
        p.velocity.y = p.velocity.y * 0.99f - 0.03f;
        for (int k = 0; k < 3; ++k) {
            p.ang[k] += int32_t(p.spin[k] * kDegreesToAngleF);
            p.spin[k] *= 0.99f;
        }
        if (p.life != 0) --p.life;
    }
}

void BM_Bills500(benchmark::State& state) {
    InstallAllocatorTable();
    std::vector<PlainSheet> plain;
    SideTimer bills, reference;
    int64_t steps = 0;
    int32_t alive = 0;
    for (auto _ : state) {
        if (steps % kStepsPerSet == 0) SpawnSheets(&plain);
        if (ShPaperManager == nullptr) return state.SkipWithError("no sheet manager");
        alive = CountShPapers();
        const auto t0 = SideTimer::Clock::now();
        EfShPaper3DExec(ShPaperManager);
        const auto t1 = SideTimer::Clock::now();
        StepPlain(plain);
        const auto t2 = SideTimer::Clock::now();
        bills.Add(t0, t1);
        reference.Add(t1, t2);
        benchmark::DoNotOptimize(plain.data());
        ++steps;
    }
    const double n = steps > 0 ? double(steps) * kSheets : 1.0;
    state.counters["bills_ns"] = bills.total / n * 1e9;
    state.counters["plain_ns"] = reference.total / n * 1e9;
    state.counters["bills_over_plain"] = reference.total > 0 ? bills.total / reference.total : 0.0;
    state.counters["bills_over_plain_best"] = reference.best > 0 ? bills.best / reference.best : 0.0;
    state.counters["sheets"] = alive;
    FreeAllTasks();
    SweepDeferredFree(1);
}
BENCHMARK(BM_Bills500)->Unit(benchmark::kMicrosecond);

}  // namespace
