// One creature's decision in a full garden registry: 32 creatures, 48 fruit,
// 16 plots and 32 toys around it. The decision rebuilds the sight lists and
// scores all 26 rows; microseconds per decision. The references, in the same
// run: the look around alone (AL_UpdatePerception over the same registry),
// which every decision does first, and the bare sight arithmetic over the
// same 128 things (a distance and an atan2 each), the least a look must do.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "platform/crt.h"
#include "src/kernel/memory.h"
#include "src/pomu/al_move.h"
#include "src/pomu/al_behavior.h"
#include "src/pomu/al_creature.h"
#include "src/pomu/al_decide.h"
#include "src/pomu/al_perception.h"
#include "src/pomu/al_world.h"
#include "src/pomu/pomu_work.h"
#include "src/kernel/task.h"

namespace {

struct Garden {
    std::vector<Task*> creatures;
    std::vector<Task*> things;
};

// Things on a ring of radius 5 to 60 around the origin, every kind facing the
// first creature at the centre.
VxVector Spot(int i) {
    const float a = float(i) * 0.7f;
    const float r = 5.0f + float((i * 37) % 56);
    return {r * std::cos(a), 0.0f, r * std::sin(a)};
}

Garden MakeGarden() {
    InstallAllocatorTable();
    FreeAllTasks();
    ALW_ClearAll();
    crt::srand(7);
    Garden g;
    for (int i = 0; i < 32; ++i) {
        const VxVector pos = i == 0 ? VxVector{0.0f, 0.0f, 0.0f} : Spot(i);
        if (Task* t = CreatePomu(nullptr, 0, nullptr, &pos, 0)) g.creatures.push_back(t);
    }
    const struct { int32_t category, n; } kinds[] = {{kAlwFruit, 48}, {kAlwPlot, 16}, {kAlwToy, 32}};
    int k = 100;
    for (const auto& c : kinds) {
        for (int i = 0; i < c.n; ++i, ++k) {
            Task* t = CreateTaskWithWorks(kTaskWorkObject, 3, EmptyFunction, "thing");
            if (t == nullptr) continue;
            t->objectWork->pos = Spot(k);
            ALW_Register(c.category, t, 2, nullptr);
            g.things.push_back(t);
        }
    }
    return g;
}

void BM_DecideBehaviorFullRegistry(benchmark::State& state) {
    Garden g = MakeGarden();
    if (g.creatures.empty()) {
        state.SkipWithError("no creature could be made");
        return;
    }
    Task* me = g.creatures[0];
    PomuWork* work = PomuWorkOf(me);
    // An adult, so that the rows after 20 run too, and drives and moods that
    // make most rows compete.
    work->data->kind = 5;
    work->data->emotion.drives[4] = 9000;   // play
    work->data->emotion.drives[6] = 9000;   // tiredness
    work->data->emotion.drives[10] = 9500;  // water
    work->data->emotion.moods[2] = 95;      // mood 302
    work->data->emotion.moods[3] = 150;     // fear
    work->data->emotion.moods[5] = 160;     // mood 305
    work->data->emotion.moods[0] = 120;     // mood 300
    for (auto _ : state) {
        AL_DecideBehavior(me);
        benchmark::DoNotOptimize(work->behavior.slots[0]);
    }
    state.SetLabel("us per decision; counts: creatures " + std::to_string(ALW_Count(kAlwPomu)) + ", fruit " +
                   std::to_string(ALW_Count(kAlwFruit)) + ", plots " + std::to_string(ALW_Count(kAlwPlot)) + ", toys " +
                   std::to_string(ALW_Count(kAlwToy)));
    FreeAllTasks();
    ALW_ClearAll();
}
BENCHMARK(BM_DecideBehaviorFullRegistry)->Unit(benchmark::kMicrosecond);

void BM_DecideReferenceUpdatePerception(benchmark::State& state) {
    Garden g = MakeGarden();
    if (g.creatures.empty()) {
        state.SkipWithError("no creature could be made");
        return;
    }
    Task* me = g.creatures[0];
    for (auto _ : state) benchmark::DoNotOptimize(AL_UpdatePerception(me));
    state.SetLabel("us per look around (the same registry)");
    FreeAllTasks();
    ALW_ClearAll();
}
BENCHMARK(BM_DecideReferenceUpdatePerception)->Unit(benchmark::kMicrosecond);

void BM_DecideReferenceSightArithmetic(benchmark::State& state) {
    Garden g = MakeGarden();
    std::vector<VxVector> points;
    for (Task* t : g.creatures) points.push_back(t->objectWork->pos);
    for (Task* t : g.things) points.push_back(t->objectWork->pos);
    for (auto _ : state) {
        int seen = 0;
        for (const VxVector& p : points) {
            const float d = std::sqrt(p.x * p.x + p.z * p.z);
            const float a = std::atan2(p.x, p.z);
            seen += d < 50.0f && std::fabs(a) < 0.96f;
        }
        benchmark::DoNotOptimize(seen);
    }
    state.SetLabel("us per pass over the same things");
    FreeAllTasks();
    ALW_ClearAll();
}
BENCHMARK(BM_DecideReferenceSightArithmetic)->Unit(benchmark::kMicrosecond);

}  // namespace
