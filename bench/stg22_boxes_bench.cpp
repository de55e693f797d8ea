// Stage 22's gravity boxes: one step of 200 solid boxes (range check, motion
// within their ranges with bounces, collision entry) with gravity turned
// every 100 steps, in nanoseconds per box per step, beside a plain pass over
// 200 records of position and velocity (move, clamp, damp) in the same loop.
// Counters: box_ns, plain_ns, box_over_plain and box_over_plain_best.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "bench/side_timer.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/player/player.h"
#include "src/stg22/gravity_boxes.h"

namespace {

constexpr int kBoxes = 200;

struct PlainRecord {
    VxVector pos, velocity, start, range;
};

void PlainPass(std::vector<PlainRecord>& records, const VxVector& g) {
    for (PlainRecord& r : records) {
        r.pos.x += r.velocity.x;
        r.pos.y += r.velocity.y;
        r.pos.z += r.velocity.z;
        const float hi = r.start.y + r.range.y;
        if (r.pos.y > hi) {
            r.pos.y = hi;
            r.velocity.y = -r.velocity.y * 0.1f;
        } else if (r.pos.y < r.start.y) {
            r.pos.y = r.start.y;
            r.velocity.y = -r.velocity.y * 0.1f;
        }
        r.velocity.x = r.velocity.x * 0.99f + g.x * 0.055f;
        r.velocity.y = r.velocity.y * 0.99f + g.y * 0.055f;
        r.velocity.z = r.velocity.z * 0.99f + g.z * 0.055f;
    }
}

void BM_GravityBoxes(benchmark::State& state) {
    InstallAllocatorTable();
    ResetGravity();
    CollisionResetAll();
    static ObjectWork player{};
    PlayerObjectWorks[0] = &player;
    std::vector<Task*> boxes;
    std::vector<PlainRecord> records(kBoxes);
    for (int i = 0; i < kBoxes; ++i) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, &LoadGravityBox, "SGOLID");
        const VxVector at = {float(i % 20) * 15.0f - 150.0f, 0.0f, float(i / 20) * 15.0f - 75.0f};
        t->objectWork->pos = at;
        t->objectWork->scale = {0.0f, 40.0f + float(i % 7) * 40.0f, 0.0f};
        LoadGravityBox(t);
        boxes.push_back(t);
        records[size_t(i)] = {at, {0, 0, 0}, at, t->objectWork->scale};
    }
    SideTimer boxTime, plainTime;
    int64_t steps = 0;
    for (auto _ : state) {
        if (steps % 100 == 0) Gravity.direction.y = -Gravity.direction.y;
        ++steps;
        const auto t0 = SideTimer::Clock::now();
        for (Task* t : boxes) t->exec(t);
        const auto t1 = SideTimer::Clock::now();
        PlainPass(records, Gravity.direction);
        const auto t2 = SideTimer::Clock::now();
        boxTime.Add(t0, t1);
        plainTime.Add(t1, t2);
        benchmark::DoNotOptimize(records.data());
        CollisionResetAll();
    }
    SetSideCounters(state, "box_ns", "plain_ns", "box_over_plain", boxTime, plainTime,
                    double(std::max<int64_t>(steps, 1)) * kBoxes, 1e9);
    for (Task* t : boxes) FreeTask(t);
    SweepDeferredFree(1);
    ResetGravity();
    PlayerObjectWorks[0] = nullptr;
}
BENCHMARK(BM_GravityBoxes)->Unit(benchmark::kMicrosecond);

}  // namespace
