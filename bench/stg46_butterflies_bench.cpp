// Stage 46's swarms: one flight step of a full swarm (64 nodes, the cap),
// each node moved by the shared butterfly step, beside a plain pass over 64
// records of the same size that adds a step to each position:
//   BM_Swarm64Step        µs per step of the 64 nodes
//   BM_Plain64RecordPass  µs per pass over 64 plain records
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "platform/crt.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/object/objects.h"
#include "src/stagecommon/stage_execs.h"
#include "src/stg46/stg46.h"

namespace {

constexpr int kSwarmNodes = kStg46SwarmMost;

// A swarm's nodes as the load makes them (rates and sizes from the game's
// generator), linked in a list owned by one placement.
struct BenchSwarm {
    Task task{};
    ObjectWork work{};
    std::vector<ButterflyEntry> nodes = std::vector<ButterflyEntry>(kSwarmNodes);
    BenchSwarm() {
        crt::srand(46u);
        work.pos = {-400.0f, 320.0f, 900.0f};
        work.ang.x = 2000;
        work.scale.x = 20.0f;
        task.objectWork = &work;
        for (int i = 0; i < kSwarmNodes; ++i) {
            ButterflyEntry& e = nodes[size_t(i)];
            std::memset(static_cast<void*>(&e), 0, sizeof e);
            e.kind = crt::FloatToInt(crt::Rand01() * 3.0f);
            e.phase = crt::FloatToInt(crt::Rand01() * 65536.0f);
            e.size = crt::Rand01() * 0.5f + 2.0f;
            e.heightRate = crt::FloatToInt(crt::Rand01() * 16.0f + 32.0f);
            e.pitchRate = crt::FloatToInt(crt::Rand01() * 48.0f + 48.0f);
            e.yawRate = crt::FloatToInt(crt::Rand01() * 48.0f + 48.0f);
            e.owner = &task;
            e.next = i + 1 < kSwarmNodes ? &nodes[size_t(i) + 1] : nullptr;
        }
    }
};

void BM_Swarm64Step(benchmark::State& state) {
    BenchSwarm swarm;
    for (auto _ : state) {
        for (ButterflyEntry* e = &swarm.nodes[0]; e != nullptr; e = e->next) MoveButterfly(e);
        ++StageFrameCounter;
        benchmark::DoNotOptimize(swarm.nodes[0].position);
    }
    state.counters["nodes"] = kSwarmNodes;
}
BENCHMARK(BM_Swarm64Step)->Unit(benchmark::kMicrosecond);

void BM_Plain64RecordPass(benchmark::State& state) {
    BenchSwarm swarm;
    float step = 0.01f;
    for (auto _ : state) {
        for (ButterflyEntry* e = &swarm.nodes[0]; e != nullptr; e = e->next) {
            e->position.x += step;
            e->position.y += step * 0.5f;
            e->position.z -= step;
        }
        step = -step;
        benchmark::DoNotOptimize(swarm.nodes[0].position);
    }
    state.counters["nodes"] = kSwarmNodes;
}
BENCHMARK(BM_Plain64RecordPass)->Unit(benchmark::kMicrosecond);

}  // namespace
