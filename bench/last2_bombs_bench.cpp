// The second final boss's bomb volley.
//   BM_EightyBombVolley  an 80-bomb volley gathered, then fired with every
//                        bomb launched at once and flying at a player 600
//                        away, each laying a smoke streak a frame; 200 logic
//                        steps (the execs and the collision pass): µs per
//                        step (mean, p50, p99) and the most live tasks (bombs,
//                        flashes, streaks), beside plain_step_us: 80 plain
//                        tasks with an object work and a one-sphere
//                        collision registered every step, timed in the same
//                        run
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "platform/crt.h"
#include "src/boss/last2/last2_attack.h"
#include "src/boss/last2/last2_manager.h"
#include "src/kernel/memory.h"
#include "src/kernel/particlecore.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/player/player.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kBombs = 80;
constexpr int kSteps = 200;

double Percentile(std::vector<double> v, double q) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    return v[static_cast<size_t>(q * static_cast<double>(v.size() - 1))];
}

struct Run {
    double meanUs = 0, p50 = 0, p99 = 0, live = 0;
};

int LiveTasks(Task* t) {
    if (t == nullptr || t->child == nullptr) return 0;
    int n = 0;
    Task* c = t->child;
    do {
        n += 1 + LiveTasks(c);
        c = c->next;
    } while (c != nullptr && c != t->child);
    return n;
}

int LevelTasks(int level) {
    Task* head = TaskLevelHeads[level];
    if (head == nullptr) return 0;
    int n = 0;
    Task* t = head;
    do {
        n += 1 + LiveTasks(t);
        t = t->next;
    } while (t != nullptr && t != head);
    return n;
}

void PlainExec(Task* t) { CollisionRegister(t); }

const CollisionShape kPlainShape = {0, kShapeSphere, 0x70, 0x03, 0, {0.0f, 0.0f, 0.0f}, 10.0f, 0.0f, 0.0f, 0, 0, 0};

Run RunSteps(bool volley) {
    FreeAllTasks();
    SweepDeferredFree(1);
    CollisionResetAll();
    crt::srand(1);
    Run run;
    Task* player = CreateTaskWithWorks(kTaskWorkObject | kTaskWorkVelocity, 1, EmptyFunction, "player");
    player->objectWork->pos = {0.0f, 0.0f, 600.0f};
    PlayerTasks[0] = player;
    PlayerObjectWorks[0] = player->objectWork;
    CreateParticleCoreTask();
    Task* boss = CreateTaskWithWorks(kTaskWorkObject, 2, EmptyFunction, "boss stand-in");
    Task* v = nullptr;
    if (volley) {
        v = CreateBombVolley(boss, 2);
        for (int i = 0; i < 60; ++i) {  // spawn and gather
            ExecAllTaskLevels();
            CollisionPass();
            SweepDeferredFree(0);
        }
        FireBombVolley(v, false);
        for (Task*& slot : BL2BombSlots)
            if (slot != nullptr) {
                slot->objectWork->action = kBL2BombLaunched;
                slot->objectWork->nextAction = 0;
                slot = nullptr;
            }
    } else {
        for (int i = 0; i < kBombs; ++i) {
            Task* t = CreateChildTask(kTaskWorkObject, PlainExec, boss);
            t->objectWork->pos = {float(i % 10) * 30.0f - 150.0f, float(i / 10) * 30.0f, 0.0f};
            CollisionInit(t, &kPlainShape, 1, 3);
        }
    }
    std::vector<double> us;
    us.reserve(kSteps);
    int most = 0;
    for (int step = 0; step < kSteps; ++step) {
        const auto a = Clock::now();
        ExecAllTaskLevels();
        CollisionPass();
        us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - a).count());
        most = std::max(most, LevelTasks(2) + LevelTasks(3));
        SweepDeferredFree(0);
    }
    double total = 0;
    for (double u : us) total += u;
    run.meanUs = total / kSteps;
    run.p50 = Percentile(us, 0.5);
    run.p99 = Percentile(us, 0.99);
    run.live = most;
    FreeAllTasks();
    PlayerTasks[0] = nullptr;
    PlayerObjectWorks[0] = nullptr;
    SweepDeferredFree(1);
    return run;
}

void BM_EightyBombVolley(benchmark::State& state) {
    InstallAllocatorTable();
    PlayersManagerWork* saved = PlayersManager;
    PlayersManager = nullptr;
    Run bombs, plain;
    for (auto _ : state) {
        bombs = RunSteps(true);
        plain = RunSteps(false);
    }
    PlayersManager = saved;
    state.counters["step_us"] = bombs.meanUs;
    state.counters["step_us_p50"] = bombs.p50;
    state.counters["step_us_p99"] = bombs.p99;
    state.counters["live_tasks_most"] = bombs.live;
    state.counters["plain_step_us"] = plain.meanUs;
    state.counters["plain_live_tasks"] = plain.live;
}
BENCHMARK(BM_EightyBombVolley)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
