// Breath bubbles.
//   BM_BreathBubbles      two players breathing hard (the hero's rows of the
//                         harder breathing, release chance 0.9; during a burst
//                         every frame releases) 100 below a water surface for
//                         600 frames, each owner's task run once a frame: the
//                         bubbles rise about 270 frames before they burst, so
//                         the count levels off by the half-way point (no cap).
//                         Microseconds a frame over the whole run and over its
//                         second half (the steady state), and the live bubbles
//                         at the end
//   BM_BreathListWalk     the reference: one walk of a doubly linked list of
//                         as many nodes (560), each moved by its velocity,
//                         lifted and damped, microseconds a walk
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "platform/crt.h"
#include "src/figure/commoneffect/breath_bubbles.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/player/player.h"

namespace {

using Clock = std::chrono::steady_clock;

struct BenchBreather {
    ObjectWork object{};
    PlayerWork work{};
    PlayerVelocityWork velocity{};
    void Install(int player, float x) {
        work.playerNumber = int8_t(player);
        work.characterId = 0;
        object.pos = {x, 0.0f, 0.0f};
        object.nextAction = kBreathBubbleBurstAction;
        VxVector* nodes = work.draw.nodes;
        nodes[kBreathBubbleMouthPoint] = {x + 1.0f, 10.0f, 0.0f};
        nodes[kBreathBubbleHeadPoint] = {x, 12.0f, 0.0f};
        nodes[kBreathBubbleHeadDirection] = {0.0f, 1.0f, 0.0f};
        nodes[kBreathBubbleFacing] = {1.0f, 0.0f, 0.0f};
        work.probes[0].aboveAttributes = 0x2;  // in the water
        work.probes[0].aboveHeight = 110.0f;   // 100 above the mouth
        work.motion.frame = 5.0f;
        PlayerObjectWorks[player] = &object;
        PlayerWorks[player] = &work;
        PlayerVelocityWorks[player] = &velocity;
    }
};

void BM_BreathBubbles(benchmark::State& state) {
    InstallAllocatorTable();
    BenchBreather players[2];
    players[0].Install(0, 0.0f);
    players[1].Install(1, 40.0f);
    crt::srand(91);
    double micros = 0.0, steadyMicros = 0.0;
    int64_t frames = 0, steadyFrames = 0;
    int32_t live = 0;
    for (auto _ : state) {
        Task* tasks[2] = {CreateBreathBubbles(0), CreateBreathBubbles(1)};
        if (tasks[0] == nullptr || tasks[1] == nullptr) {
            state.SkipWithError("no task");
            break;
        }
        for (Task* t : tasks) {
            t->exec(t);  // the set-up
            t->objectWork->kind = 1;
            t->objectWork->spare = uint16_t(kBreathBubbleBurstFrames);
        }
        for (int f = 0; f < 600; ++f) {
            const auto start = Clock::now();
            for (Task* t : tasks) t->exec(t);
            const double spent = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
            micros += spent;
            if (f >= 300) {
                steadyMicros += spent;
                ++steadyFrames;
            }
        }
        frames += 600;
        live = CountBreathBubbles(tasks[0]) + CountBreathBubbles(tasks[1]);
        for (Task* t : tasks) FreeTask(t);
        SweepDeferredFree(1);
    }
    state.counters["us_per_frame"] = frames > 0 ? micros / double(frames) : 0.0;
    state.counters["us_per_steady_frame"] = steadyFrames > 0 ? steadyMicros / double(steadyFrames) : 0.0;
    state.counters["live_bubbles"] = live;
    for (int p = 0; p < 2; ++p) {
        PlayerObjectWorks[p] = nullptr;
        PlayerWorks[p] = nullptr;
        PlayerVelocityWorks[p] = nullptr;
    }
}
BENCHMARK(BM_BreathBubbles)->Unit(benchmark::kMillisecond);

struct BreathBenchNode {
    VxVector position, velocity;
    BreathBenchNode* prev;
    BreathBenchNode* next;
};

void BM_BreathListWalk(benchmark::State& state) {
    std::vector<BreathBenchNode> nodes(560);
    for (size_t i = 0; i < nodes.size(); ++i) {
        nodes[i].position = {float(i % 40), float(i % 97), 0.0f};
        nodes[i].velocity = {0.01f, 0.2f + float(i % 7) * 0.02f, 0.0f};
        nodes[i].prev = i > 0 ? &nodes[i - 1] : nullptr;
        nodes[i].next = i + 1 < nodes.size() ? &nodes[i + 1] : nullptr;
    }
    double micros = 0.0;
    int64_t walks = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        for (BreathBenchNode* n = &nodes[0]; n != nullptr; n = n->next) {
            n->position.x += n->velocity.x;
            n->position.y += n->velocity.y;
            n->position.z += n->velocity.z;
            n->velocity.y += 0.015f;
            n->velocity.x *= 0.961f;
            n->velocity.y *= 0.961f;
            n->velocity.z *= 0.961f;
            if (n->position.y > 100.0f) n->position.y = 0.0f;
        }
        benchmark::DoNotOptimize(nodes.data());
        micros += std::chrono::duration<double, std::micro>(Clock::now() - start).count();
        ++walks;
    }
    state.counters["us_per_walk"] = walks > 0 ? micros / double(walks) : 0.0;
}
BENCHMARK(BM_BreathListWalk);

}  // namespace
