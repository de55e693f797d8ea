// The collision pass per logic step (µs): a typical load (two players, a few
// dozen enemies and objects, some touching), and every class list full at
// random positions, beside a plain loop over the same 323,536 squared
// distances that the full pass compares.
//   BM_CollisionPassAllListsFullBesidePlainLoop  the full pass alone (the
//       registrations outside the timed part) and, in the same rounds, a plain
//       loop over the same records: every pair the pass meets, in its order,
//       each record's position and radius read through its task as the pass
//       finds them, the squared distance compared with the squared reach.
//       Mean and best round of each (wall clock), the mean processor time of
//       the thread (unaffected by other programs sharing the core), and the
//       ratios.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <initializer_list>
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

// The class lists the pass meets, in its order: {A's class, B's classes}, a
// class meeting itself pairing each entry with the later ones.
struct Meeting {
    int a;
    std::initializer_list<int> b;
};
const Meeting kMeetings[] = {{0, {0, 2, 3, 4, 5, 6, 7, 8, 9}},
                             {1, {0, 2, 3, 4, 5, 9}},
                             {9, {9, 2, 3, 4, 5, 6, 7}},
                             {3, {3, 4, 5}},
                             {4, {5}},
                             {5, {5}}};

// The plain loop over the records of `lists` (by class, in registration
// order): the pairs whose bounding spheres overlap.
uint32_t PlainLoopOverRecords(const std::vector<Task*> (&lists)[kCollisionClasses]) {
    uint32_t overlapping = 0;
    auto pair = [&overlapping](const Task* ta, const Task* tb) {
        const ObjectWork* a = ta->objectWork;
        const ObjectWork* b = tb->objectWork;
        const float dx = a->pos.x - b->pos.x, dy = a->pos.y - b->pos.y, dz = a->pos.z - b->pos.z;
        const float reach = a->collision->radius + b->collision->radius;
        overlapping += reach * reach > dx * dx + dy * dy + dz * dz;
    };
    for (const Meeting& m : kMeetings) {
        const std::vector<Task*>& la = lists[m.a];
        if (*m.b.begin() == m.a) {
            for (size_t i = 0; i < la.size(); ++i)
                for (size_t j = i + 1; j < la.size(); ++j) pair(la[i], la[j]);
        }
        for (size_t i = 0; i < la.size(); ++i)
            for (int other : m.b)
                if (other != m.a)
                    for (const Task* tb : lists[other]) pair(la[i], tb);
    }
    return overlapping;
}

double ThreadMicros() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e6 + double(t.tv_nsec) * 1e-3;
}

void BM_CollisionPassAllListsFullBesidePlainLoop(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    std::vector<int> counts(CollisionClassCapacity, CollisionClassCapacity + kCollisionClasses);
    Load load(counts, 4000.0f);
    std::vector<Task*> lists[kCollisionClasses];
    for (Task* t : load.tasks) lists[t->objectWork->collision->collisionClass].push_back(t);
    double passSum = 0, plainSum = 0, passBest = 1e30, plainBest = 1e30, passCpu = 0, plainCpu = 0;
    int64_t rounds = 0;
    for (auto _ : state) {
        load.Register();
        const double ca = ThreadMicros();
        const auto a = Clock::now();
        CollisionPass();
        const auto b = Clock::now();
        const double cb = ThreadMicros();
        benchmark::DoNotOptimize(PlainLoopOverRecords(lists));
        const auto c = Clock::now();
        const double cc = ThreadMicros();
        passCpu += cb - ca;
        plainCpu += cc - cb;
        const double pass = std::chrono::duration<double, std::micro>(b - a).count();
        const double plain = std::chrono::duration<double, std::micro>(c - b).count();
        state.SetIterationTime(pass * 1e-6);
        passSum += pass;
        plainSum += plain;
        passBest = std::min(passBest, pass);
        plainBest = std::min(plainBest, plain);
        ++rounds;
    }
    if (rounds == 0) return;
    state.counters["pass_us"] = passSum / double(rounds);
    state.counters["plain_us"] = plainSum / double(rounds);
    state.counters["pass_best_us"] = passBest;
    state.counters["plain_best_us"] = plainBest;
    state.counters["pass_per_plain"] = passSum / plainSum;
    state.counters["pass_per_plain_best"] = passBest / plainBest;
    state.counters["pass_cpu_us"] = passCpu / double(rounds);
    state.counters["plain_cpu_us"] = plainCpu / double(rounds);
    state.counters["bounding_tests"] = double(CollisionBoundingTests);
}
BENCHMARK(BM_CollisionPassAllListsFullBesidePlainLoop)->UseManualTime()->Unit(benchmark::kMicrosecond);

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
