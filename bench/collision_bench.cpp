// The collision pass per logic step (µs): a typical load (two players, a few
// dozen enemies and objects, some touching), and every class list full at
// random positions, beside a plain loop over the same 323,536 squared
// distances that the full pass compares.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/crt.h"
#include "src/land/c_colli.h"
#include "src/kernel/memory.h"
#include "src/player/player.h"
#include "src/kernel/task.h"

namespace {

struct Load {
    std::vector<Task*> tasks;
    // counts[c] records of class c at random positions in a cube of `span`.
    Load(const std::vector<int>& counts, float span) {
        InstallAllocatorTable();
        crt::srand(7);
        CollisionShape sphere{};
        sphere.form = kShapeSphere;
        sphere.classMask = 0x0F;
        sphere.a = 3.0f;
        CollisionShape cylinder = sphere;
        cylinder.form = kShapeCylinder;
        cylinder.b = 4.0f;
        for (int c = 0; c < kCollisionClasses; ++c) {
            for (int i = 0; i < counts[size_t(c)]; ++i) {
                Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, nullptr, "bench");
                auto coord = [span] { return (float(crt::rand()) / 32767.0f - 0.5f) * span; };
                t->objectWork->pos = {coord(), coord(), coord()};
                const CollisionShape shapes[2] = {sphere, cylinder};
                CollisionInit(t, shapes, (i % 3 == 0) ? 2 : 1, c);
                tasks.push_back(t);
            }
        }
    }
    ~Load() {
        FreeAllTasks();
        SweepDeferredFree(1);
    }
    void Register() {
        for (Task* t : tasks) CollisionRegister(t);
    }
};

void BM_CollisionPassTypical(benchmark::State& state) {
    Load load({2, 8, 10, 30, 80, 10, 20, 4, 16, 0}, 400.0f);
    for (auto _ : state) {
        load.Register();
        CollisionPass();
    }
}
BENCHMARK(BM_CollisionPassTypical)->Unit(benchmark::kMicrosecond);

void BM_CollisionPassAllListsFull(benchmark::State& state) {
    std::vector<int> counts(CollisionClassCapacity, CollisionClassCapacity + kCollisionClasses);
    Load load(counts, 4000.0f);
    for (auto _ : state) {
        load.Register();
        CollisionPass();
    }
    state.counters["bounding_tests"] = double(CollisionBoundingTests);
}
BENCHMARK(BM_CollisionPassAllListsFull)->Unit(benchmark::kMicrosecond);

// The floor under the full pass: the same number of squared distances and
// radius comparisons over a flat array.
void BM_PlainDistanceLoop(benchmark::State& state) {
    crt::srand(7);
    std::vector<float> xyz(3 * 1024);
    for (float& v : xyz) v = float(crt::rand());
    for (auto _ : state) {
        uint32_t near = 0;
        for (uint32_t i = 0; i < 323536u; ++i) {
            const float* a = &xyz[3 * (i & 1023)];
            const float* b = &xyz[3 * ((i * 7 + 13) & 1023)];
            const float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
            near += (dx * dx + dy * dy + dz * dz) < 36.0f;
        }
        benchmark::DoNotOptimize(near);
    }
}
BENCHMARK(BM_PlainDistanceLoop)->Unit(benchmark::kMicrosecond);

}  // namespace
