// The placement manager: one spawn pass over 1,535 slots with none or 50
// placements spawning, and CheckRangeOut for 1,000 objects, in µs; the
// reference is a plain squared-distance loop over the same points.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "src/camera/camera.h"
#include "src/kernel/memory.h"
#include "src/player/player.h"
#include "src/object/set.h"
#include "src/kernel/task.h"

namespace {

void Inert(Task*) {}

ObjectListRow gRows[1] = {{kTaskWorkObject, 2, 0, 0.0f, &Inert, "BENCH"}};
ObjectList gList = {1, gRows};

// Merged set data in host order as ReadSetFilePair leaves it (big-endian
// entries): `near` entries within 400 of the origin, the rest far away.
std::vector<uint8_t> SetData(int count, int near) {
    std::vector<uint8_t> data(32 + 32 * size_t(count), 0);
    const uint32_t n = uint32_t(count);
    std::memcpy(data.data(), &n, 4);
    for (int i = 0; i < count; ++i) {
        const float x = i < near ? float(i) : 5000.0f + float(i);
        uint32_t bits;
        std::memcpy(&bits, &x, 4);
        bits = __builtin_bswap32(bits);
        std::memcpy(data.data() + 32 + 32 * size_t(i) + 8, &bits, 4);
    }
    return data;
}

void BM_SetObjectPass(benchmark::State& state) {
    InstallAllocatorTable();
    FreeAllTasks();
    SweepDeferredFree(1);
    const int spawning = static_cast<int>(state.range(0));
    ObjectWork player{};
    PlayerObjectWorks[0] = &player;
    CameraObjectWork = nullptr;
    std::vector<uint8_t> data = SetData(kSetObjectSlotCount, spawning);
    CreateSetObject(&gList, data.data());
    for (auto _ : state) {
        SetObject(SetObjectTask);
        state.PauseTiming();
        // Free what spawned, so every pass spawns the same placements again.
        for (int i = 0; i < spawning; ++i)
            if (SetObjectSlots[i].task != nullptr) FreeTask(SetObjectSlots[i].task);
        SweepDeferredFree(1);
        state.ResumeTiming();
    }
    FreeSetObject();
    FreeAllTasks();
    SweepDeferredFree(1);
    PlayerObjectWorks[0] = nullptr;
}
BENCHMARK(BM_SetObjectPass)->Arg(0)->Arg(50)->Unit(benchmark::kMicrosecond);

void BM_CheckRangeOut1000(benchmark::State& state) {
    InstallAllocatorTable();
    FreeAllTasks();
    SweepDeferredFree(1);
    ObjectWork player{};
    PlayerObjectWorks[0] = &player;
    ObjectWork camera{};
    camera.pos = {10000.0f, 0.0f, 0.0f};
    CameraObjectWork = &camera;
    std::vector<Task*> tasks;
    for (int i = 0; i < 1000; ++i) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, &Inert, "BENCH");
        t->objectWork->pos = {float(i % 300), 0.0f, float(i / 300)};
        tasks.push_back(t);
    }
    for (auto _ : state) {
        int32_t out = 0;
        for (Task* t : tasks) out += CheckRangeOutDefault(t);
        benchmark::DoNotOptimize(out);
    }
    FreeAllTasks();
    SweepDeferredFree(1);
    PlayerObjectWorks[0] = nullptr;
    CameraObjectWork = nullptr;
}
BENCHMARK(BM_CheckRangeOut1000)->Unit(benchmark::kMicrosecond);

// Reference: squared distances of 1,535 points to one viewer, no early exit.
void BM_ReferenceDistanceLoop(benchmark::State& state) {
    std::vector<VxVector> points(kSetObjectSlotCount);
    for (size_t i = 0; i < points.size(); ++i) points[i] = {5000.0f + float(i), 0.0f, 0.0f};
    const VxVector viewer = {0.0f, 0.0f, 0.0f};
    for (auto _ : state) {
        int in = 0;
        for (const VxVector& p : points) {
            const float dx = p.x - viewer.x, dy = p.y - viewer.y, dz = p.z - viewer.z;
            in += dx * dx + dy * dy + dz * dz <= kSetSpawnRangeSquared;
        }
        benchmark::DoNotOptimize(in);
    }
}
BENCHMARK(BM_ReferenceDistanceLoop)->Unit(benchmark::kMicrosecond);

}  // namespace
