// Stage 44's gravity update.
//   BM_Stg44GravityUpdate16   the update of both players' gravity over 16
//                             fields (12 spheres, 3 capsules, 1 downward
//                             zone), players inside a sphere and a capsule:
//                             microseconds an update
//   BM_Stg44PlainSum16        the reference: a plain sum of 16 vectors,
//                             normalised, microseconds a sum
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "src/kernel/task.h"
#include "src/object/o_asioto.h"
#include "src/player/player.h"
#include "src/stg44/gravity_fields.h"

namespace {

using Clock = std::chrono::steady_clock;

struct BenchField {
    Task task{};
    ObjectWork work{};
};

void BM_Stg44GravityUpdate16(benchmark::State& state) {
    std::vector<BenchField> fields(16);
    Task* savedHead = ForceFieldHead;
    ForceFieldHead = nullptr;
    for (int i = 0; i < 16; ++i) {
        BenchField& f = fields[size_t(i)];
        const int kind = i < 12 ? 0 : (i < 15 ? 1 : 2);
        f.work.ang = {kind, 0, kind == 1 ? 0x4000 : 0};
        f.work.pos = {float(i % 4) * 600.0f, float(i / 4) * 50.0f, float(i / 4) * 600.0f};
        f.work.scale = {300.0f, kind == 1 ? 200.0f : 0.0f, 0.0f};
        f.task.objectWork = &f.work;
        stg44::ObjectGravitySwitch(&f.task);
    }
    ObjectWork players[2] = {};
    players[0].pos = {100.0f, 150.0f, 40.0f};
    players[1].pos = {1200.0f, 700.0f, 1850.0f};
    ObjectWork* saved[2] = {PlayerObjectWorks[0], PlayerObjectWorks[1]};
    PlayerObjectWorks[0] = &players[0];
    PlayerObjectWorks[1] = &players[1];
    double micros = 0.0;
    int64_t updates = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        stg44::UpdatePlayerGravity();
        micros += std::chrono::duration<double, std::micro>(Clock::now() - start).count();
        ++updates;
    }
    state.counters["us_per_update"] = updates > 0 ? micros / double(updates) : 0.0;
    for (BenchField& f : fields) stg44::GravitySwitchDestructor(&f.task);
    ForceFieldHead = savedHead;
    PlayerObjectWorks[0] = saved[0];
    PlayerObjectWorks[1] = saved[1];
}
BENCHMARK(BM_Stg44GravityUpdate16);

void BM_Stg44PlainSum16(benchmark::State& state) {
    std::vector<VxVector> vectors(16);
    for (int i = 0; i < 16; ++i) vectors[size_t(i)] = {float(i) - 7.5f, 0.25f * float(i), 3.0f - float(i % 5)};
    double micros = 0.0;
    int64_t sums = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        VxVector s = {0.0f, 0.0f, 0.0f};
        for (const VxVector& v : vectors) {
            s.x += v.x;
            s.y += v.y;
            s.z += v.z;
        }
        const float l = std::sqrt(s.x * s.x + s.y * s.y + s.z * s.z);
        if (l > 0.0001f) s = {s.x / l, s.y / l, s.z / l};
        benchmark::DoNotOptimize(s);
        micros += std::chrono::duration<double, std::micro>(Clock::now() - start).count();
        ++sums;
    }
    state.counters["us_per_sum"] = sums > 0 ? micros / double(sums) : 0.0;
}
BENCHMARK(BM_Stg44PlainSum16);

}  // namespace
