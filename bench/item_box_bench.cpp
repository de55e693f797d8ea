// Item boxes on a stage.
//   BM_ItemBoxStage  3,600 logic steps of 100 item boxes among 1,000 rings
//                    (headless: execs, effects and the collision pass), one
//                    box broken every 36 steps so the contents, the panel,
//                    the barriers and the blasts run; µs per step (p50, p99),
//                    blocks allocated per step and the live tasks at the end,
//                    beside empty_step_us (the same number of tasks with an
//                    empty exec through the same passes, timed in the same run)
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "src/land/c_colli.h"
#include "src/enemy/enemy.h"
#include "src/kernel/game_flow.h"
#include "src/frontend/hud.h"
#include "src/kernel/memory.h"
#include "src/object/o_itembox.h"
#include "src/object/o_ring.h"
#include "src/kernel/particlecore.h"
#include "src/player/player.h"
#include "src/player/playerload.h"
#include "src/player/score.h"
#include "src/kernel/sequence.h"
#include "src/kernel/task.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRings = 1000;
constexpr int kBoxes = 100;
constexpr int kSteps = 3600;

void Idle(Task*) {}

int LiveTasks() {
    int n = 0;
    for (Task* head : TaskLevelHeads) {
        if (head == nullptr) continue;
        Task* t = head;
        do {
            ++n;
            t = t->next;
        } while (t != nullptr && t != head);
    }
    return n;
}

double Percentile(std::vector<double> v, double q) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    return v[static_cast<size_t>(q * static_cast<double>(v.size() - 1))];
}

void Pass() {
    ExecTaskLevel(2);
    ExecTaskLevel(3);
    CollisionPass();
    SweepDeferredFree(0);
}

void BM_ItemBoxStage(benchmark::State& state) {
    InstallAllocatorTable();
    double p50 = 0, p99 = 0, blocks = 0, live = 0, emptyUs = 0;
    for (auto _ : state) {
        FreeAllTasks();
        SweepDeferredFree(1);
        InitPlayerCommon();
        CollisionResetAll();
        ResetStageCounters();
        StageEnded = 0;
        HudVisible = 1;
        if (LoadTestCharacter(0, 0, "VantuExec") == nullptr) return state.SkipWithError("no player");
        PlayerObjectWorks[0]->pos = {0, 0, 0};
        CreateParticleCoreTask();
        ExecTaskLevel(1);
        std::vector<Task*> boxes;
        for (int i = 0; i < kRings; ++i) {
            Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, Ring, "RING");
            t->objectWork->pos = {static_cast<float>(i % 40 - 20) * 8.0f, 30.0f,
                                  static_cast<float>(i / 40) * 8.0f - 100.0f};
            t->objectWork->ang.x = 1;
        }
        for (int i = 0; i < kBoxes; ++i) {
            Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, ItemBox, "ITEMBOX");
            t->objectWork->pos = {static_cast<float>(i % 10 - 5) * 30.0f, 0.0f,
                                  static_cast<float>(i / 10) * 30.0f - 150.0f};
            t->objectWork->scale.x = static_cast<float>(i % 11);
            boxes.push_back(t);
        }
        std::vector<double> us;
        us.reserve(kSteps);
        size_t allocated = 0;
        for (int step = 0; step < kSteps; ++step) {
            if (step > 20 && step % 36 == 0) {
                Task* box = boxes[static_cast<size_t>(step / 36) % boxes.size()];
                if (box->objectWork != nullptr && box->objectWork->action == kItemBoxIdle) {
                    box->objectWork->flags |= 0x4;
                    if (EnemyWork* e = GetEnemyWork(box)) e->catcherPlayer = 0;
                }
            }
            const size_t before = GameBlocksHeld();
            const auto a = Clock::now();
            Pass();
            us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - a).count());
            const size_t after = GameBlocksHeld();
            if (after > before) allocated += after - before;
        }
        p50 = Percentile(us, 0.5);
        p99 = Percentile(us, 0.99);
        blocks = static_cast<double>(allocated) / kSteps;
        live = LiveTasks();
        FreeAllTasks();
        for (int p = 0; p < kPlayerSlotCount; ++p) ReleasePlayerWork(p);
        FreePlayerCommon();
        SweepDeferredFree(1);
        // The reference: as many tasks with an empty exec through the same passes.
        for (int i = 0; i < kRings + kBoxes; ++i) CreateTaskWithWorks(kTaskWorkObject, 2, Idle, "IDLE");
        const auto b = Clock::now();
        for (int step = 0; step < kSteps; ++step) Pass();
        emptyUs = std::chrono::duration<double, std::micro>(Clock::now() - b).count() / kSteps;
        FreeAllTasks();
        SweepDeferredFree(1);
    }
    state.counters["step_us_p50"] = p50;
    state.counters["step_us_p99"] = p99;
    state.counters["blocks_per_step"] = blocks;
    state.counters["live_tasks"] = live;
    state.counters["empty_step_us"] = emptyUs;
}
BENCHMARK(BM_ItemBoxStage)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
