// Enemy defeats and the debris they throw.
//   BM_TenDefeatsInOneFrame  ten enemies of six pieces each defeated in one
//                            frame (debris, 64 scrap bits each, the common
//                            defeat): defeat_us (µs per defeat), peak_tasks
//                            (live tasks right after the frame), peak_bytes
//                            (bytes the frame allocated, tags included), and
//                            the reference plain_us: as many level-3 tasks with
//                            a zeroed record of the same size made directly,
//                            timed in the same run, per defeat
//   BM_DebrisFlight          the same debris flown to its end: µs per logic
//                            step beside idle_step_us (as many tasks with an
//                            empty exec through the same pass)
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <unordered_map>

#include "src/land/c_colli.h"
#include "src/enemy/enemy.h"
#include "src/enemy/enemy_debris.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kEnemies = 10;
constexpr int kPieces = 6;

void Idle(Task*) {}

double Micros(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::micro>(b - a).count();
}

// A counting allocator table in front of the game's: the bytes handed out.
uint64_t g_bytes = 0;
void* CountAllocate(uint32_t size, const char* file, int32_t line) {
    g_bytes += size;
    return GameAllocatorTable.allocate(size, file, line);
}
void* CountAllocateZeroed(uint32_t count, uint32_t size) {
    g_bytes += uint64_t(count) * size;
    return GameAllocatorTable.allocateZeroed(count, size);
}
const AllocatorTable kCounting = {&CountAllocate, GameAllocatorTable.free, &CountAllocateZeroed,
                                  GameAllocatorTable.reallocate};

int LiveTasks() {
    int n = 0;
    for (int level = 0; level < kTaskLevelCount - 1; ++level) {
        Task* head = TaskLevelHeads[level];
        if (head == nullptr) continue;
        Task* t = head;
        do {
            ++n;
            t = t->next;
        } while (t != nullptr && t != head);
    }
    return n;
}

const CollisionShape kShape = {0, 0, 0x77, 0, 0, {0.0f, 4.0f, 0.0f}, 6.0f, 0.0f, 0.0f, 0, 0, 0};

VxChunkModel g_models[kPieces];
VxChunkModel* g_list[kPieces + 1];

Task* g_enemies[kEnemies];

void MakeEnemies() {
    for (int i = 0; i < kPieces; ++i) g_list[i] = &g_models[i];
    g_list[kPieces] = nullptr;
    for (int i = 0; i < kEnemies; ++i) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, &Idle, "enemy");
        g_enemies[i] = t;
        if (t == nullptr) continue;
        t->objectWork->pos = {float(i) * 20.0f, 10.0f, 0.0f};
        AllocEnemyWork(t);
        t->destructor = &EnemyDestructor;
        CollisionInit(t, &kShape, 1, 3);
    }
}

void Reset() {
    FreeAllTasks();
    SweepDeferredFree(1);
}

void BM_TenDefeatsInOneFrame(benchmark::State& state) {
    InstallAllocatorTable();
    Reset();
    double defeatUs = 0, plainUs = 0, peakTasks = 0, peakBytes = 0;
    for (auto _ : state) {
        MakeEnemies();
        const int tasksBefore = LiveTasks();
        g_bytes = 0;
        CurrentAllocatorTable = &kCounting;
        const auto a = Clock::now();
        for (Task* t : g_enemies)
            if (t != nullptr) EnemyDefeatRemains(t, GetEnemyWork(t), g_list, nullptr, 100, nullptr);
        const auto b = Clock::now();
        CurrentAllocatorTable = &GameAllocatorTable;
        defeatUs += Micros(a, b);
        peakTasks += double(LiveTasks() - tasksBefore);
        peakBytes += double(g_bytes);
        Reset();
        // The reference: the same number of tasks, each with its record.
        const int made = kEnemies * (kPieces + 64);
        const auto c = Clock::now();
        for (int i = 0; i < made; ++i) {
            Task* t = CreateTask(3, &Idle, "idle");
            if (t != nullptr)
                t->userWork = reinterpret_cast<TaskUserWork*>(CallocTagged(1, sizeof(DebrisPiece), "bench", 1));
        }
        const auto d = Clock::now();
        plainUs += Micros(c, d);
        Reset();
    }
    const double n = state.iterations() > 0 ? double(state.iterations()) : 1.0;
    state.counters["defeat_us"] = defeatUs / n / kEnemies;
    state.counters["plain_us"] = plainUs / n / kEnemies;
    state.counters["peak_tasks"] = peakTasks / n;
    state.counters["peak_bytes"] = peakBytes / n;
}
BENCHMARK(BM_TenDefeatsInOneFrame)->Unit(benchmark::kMillisecond);

void BM_DebrisFlight(benchmark::State& state) {
    InstallAllocatorTable();
    Reset();
    double stepUs = 0, idleUs = 0;
    int64_t steps = 0;
    for (auto _ : state) {
        MakeEnemies();
        for (Task* t : g_enemies)
            if (t != nullptr) SpawnEnemyDebris(t->objectWork, g_list, nullptr);
        int frames = 0;
        for (; frames < 160 && TaskLevelHeads[3] != nullptr; ++frames) {
            const auto a = Clock::now();
            ExecTaskLevel(3);
            const auto b = Clock::now();
            stepUs += Micros(a, b);
            SweepDeferredFree(0);
        }
        Reset();
        for (int i = 0; i < kEnemies * (kPieces + 64); ++i) CreateTask(3, &Idle, "idle");
        for (int f = 0; f < frames; ++f) {
            const auto a = Clock::now();
            ExecTaskLevel(3);
            const auto b = Clock::now();
            idleUs += Micros(a, b);
        }
        Reset();
        steps += frames;
    }
    const double n = steps > 0 ? double(steps) : 1.0;
    state.counters["step_us"] = stepUs / n;
    state.counters["idle_step_us"] = idleUs / n;
}
BENCHMARK(BM_DebrisFlight)->Unit(benchmark::kMillisecond);

}  // namespace
