// The flying papers.
//   BM_FlyingPapers200  200 papers thrown upward from one point and stepped by
//                       the effect's exec for 60 frames (all still aloft or
//                       fading, none freed): nanoseconds a paper a step
//   BM_RecordPass200    the reference: one pass over 200 records of the same
//                       size, each moved by its velocity under gravity,
//                       nanoseconds a record a pass
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "platform/crt.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/stagecommon/flying_papers.h"
#include "src/stagecommon/stage_execs.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kPapers = 200;
constexpr int kSteps = 60;

void BM_FlyingPapers200(benchmark::State& state) {
    InstallAllocatorTable();
    crt::srand(0xDEAD0CAB);
    double nanos = 0.0;
    int64_t paperSteps = 0;
    for (auto _ : state) {
        const VxVector start{0.0f, 100.0f, 0.0f};
        const VxAngle3 angles{};
        for (int i = 0; i < kPapers; ++i) {
            const VxVector v{(crt::Rand01() - 0.5f) * 0.38f, 1.2f + crt::Rand01() * 0.2f,
                             (crt::Rand01() - 0.5f) * 0.38f};
            SpawnFlyingPaper(&start, &angles, 0.0f, &v, nullptr, nullptr, nullptr);
        }
        Task* effect = FlyingPaperTask();
        if (effect == nullptr || FlyingPaperCount() != kPapers) {
            state.SkipWithError("papers not spawned");
            break;
        }
        const auto t0 = Clock::now();
        for (int s = 0; s < kSteps; ++s) FlyingPaperExec(effect);
        nanos += std::chrono::duration<double, std::nano>(Clock::now() - t0).count();
        paperSteps += int64_t(kPapers) * kSteps;
        FreeTask(effect);
        SweepDeferredFree(1);
    }
    state.counters["ns_per_paper_step"] = paperSteps > 0 ? nanos / double(paperSteps) : 0.0;
}
BENCHMARK(BM_FlyingPapers200)->Unit(benchmark::kMicrosecond);

struct BenchRecord {
    VxVector position;
    VxVector velocity;
    float rest[11];
    BenchRecord* next;
};

void BM_RecordPass200(benchmark::State& state) {
    std::vector<BenchRecord> records(kPapers);
    for (int i = 0; i < kPapers; ++i) {
        records[i] = BenchRecord{};
        records[i].velocity = {0.01f * float(i % 7), 1.2f, 0.0f};
        records[i].next = i + 1 < kPapers ? &records[i + 1] : nullptr;
    }
    double nanos = 0.0;
    int64_t passes = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        for (BenchRecord* r = &records[0]; r != nullptr; r = r->next) {
            r->position.x += r->velocity.x;
            r->position.y += r->velocity.y;
            r->position.z += r->velocity.z;
            r->velocity.y = r->velocity.y * 0.99f - 0.02f;
            if (r->position.y < 0.0f) r->position.y = 0.0f;
        }
        benchmark::DoNotOptimize(records.data());
        nanos += std::chrono::duration<double, std::nano>(Clock::now() - t0).count();
        ++passes;
    }
    state.counters["ns_per_record"] = passes > 0 ? nanos / double(passes * kPapers) : 0.0;
}
BENCHMARK(BM_RecordPass200);

}  // namespace
