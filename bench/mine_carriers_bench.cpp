// Twenty type-2 E PELA round a player, each letting its nine mines go on the
// frame after loading: 180 mines drift out of their carriers' tight patrol boxes and
// burst within about 25 frames (large explosions, 20 sparks and a particle
// each, tiny ones beside fresh large ones), then the blasts and the effects
// run out. One iteration is 120 logic steps of levels 2 to 5.
//   load_us       the first step (the twenty load and make their mines)
//   step_us       µs per logic step, averaged over the 119 after it
//   peak_tasks    the most live tasks (children included) after any step
//   peak_bytes    the most bytes held through the game allocator at once
//   alloc_bytes   the bytes handed out over the 120 steps
//   max_step_us   the heaviest of those (a frame many mines burst)
// Beside it, the reference in the same run: the same twenty carriers placed
// again after an earlier release (placement flag 4: no mines), cruising with
// their jets and lights: ref_load_us, ref_step_us, ref_max_step_us, ref_peak_tasks,
// ref_peak_bytes. Sounds are no-ops (no sound layer).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "enemy_bench_scene.h"
#include "src/enemy/e_pela.h"
#include "src/enemy/enemy.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/object/set.h"
#include "src/player/player.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kCarriers = 20;
constexpr int kSteps = 120;

double Micros(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::micro>(b - a).count();
}

// A counting allocator table in front of the game's: bytes handed out and
// bytes held (a block counts until it is given back).
uint64_t g_handedOut = 0;
int64_t g_held = 0, g_peakHeld = 0;
std::unordered_map<void*, uint32_t>* g_sizes = nullptr;
void Count(void* block, uint64_t size) {
    if (block == nullptr) return;
    g_handedOut += size;
    g_held += int64_t(size);
    if (g_held > g_peakHeld) g_peakHeld = g_held;
    (*g_sizes)[block] = uint32_t(size);
}
void* CountAllocate(uint32_t size, const char* file, int32_t line) {
    void* block = GameAllocatorTable.allocate(size, file, line);
    Count(block, size);
    return block;
}
void* CountAllocateZeroed(uint32_t count, uint32_t size) {
    void* block = GameAllocatorTable.allocateZeroed(count, size);
    Count(block, uint64_t(count) * size);
    return block;
}
void* CountFree(void* block, const char* file, int32_t line) {
    auto it = g_sizes->find(block);
    if (it != g_sizes->end()) {
        g_held -= int64_t(it->second);
        g_sizes->erase(it);
    }
    return GameAllocatorTable.free(block, file, line);
}
const AllocatorTable kCounting = {&CountAllocate, &CountFree, &CountAllocateZeroed, GameAllocatorTable.reallocate};

int CountRing(Task* head) {
    if (head == nullptr) return 0;
    int n = 0;
    Task* t = head;
    do {
        n += 1 + CountRing(t->child);
        t = t->next;
    } while (t != nullptr && t != head);
    return n;
}
int LiveTasks() {
    int n = 0;
    for (int level = 2; level <= 5; ++level) n += CountRing(TaskLevelHeads[level]);
    return n;
}

struct Run {
    double loadUs = 0, stepUs = 0, maxStepUs = 0, peakTasks = 0, peakBytes = 0, handedOut = 0;
};

ObjectWork g_player = {};
SetObjectSlot g_slots[kCarriers];

void Reset() {
    FreeAllTasks();
    SweepDeferredFree(1);
    CollisionResetAll();
}

// The carriers (type 2) on a circle of 150 round the player, facing it, with
// a box 16 above and below home (fractions 0.08) and 40 each way in x and z;
// `released`: their placements already let mines go (flag 4).
void Place(bool released) {
    for (int i = 0; i < kCarriers; ++i) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, &EnemyNamieExec, "EnemyNamieExec");
        if (t == nullptr) continue;
        const int32_t a = i * 65536 / kCarriers;
        const float r = 150.0f, rad = float(a) * 6.2831853f / 65536.0f;
        ObjectWork* o = t->objectWork;
        o->pos = {r * std::cos(rad), 60.0f, -r * std::sin(rad)};
        o->ang.y = ((0x8000 + a) & 0xFF00) | 0xFF;
        o->ang.x = 0x0014;
        o->ang.z = 0x0014;
        o->scale = {2.0f, 40.08f, 100.08f};
        g_slots[i] = {};
        g_slots[i].flags = released ? 0x8005 : 0x8001;
        g_slots[i].task = t;
        g_slots[i].unloadRangeSquared = 168100.0f;
        t->setEntry = &g_slots[i];
    }
}

Run Measure(bool released) {
    Reset();
    std::unordered_map<void*, uint32_t> sizes;
    g_sizes = &sizes;
    g_handedOut = 0;
    g_held = 0;
    g_peakHeld = 0;
    CurrentAllocatorTable = &kCounting;
    Place(released);
    Run run;
    int peak = 0;
    for (int step = 0; step < kSteps; ++step) {
        const auto a = Clock::now();
        for (int level = 2; level <= 5; ++level) ExecTaskLevel(level);
        CollisionResetAll();
        SweepDeferredFree(0);
        ++GlobalFrameCounter;
        const auto b = Clock::now();
        const double us = Micros(a, b);
        if (step == 0) {
            run.loadUs = us;
        } else {
            run.stepUs += us;
            if (us > run.maxStepUs) run.maxStepUs = us;
        }
        const int live = LiveTasks();
        if (live > peak) peak = live;
    }
    run.stepUs /= kSteps - 1;
    run.peakTasks = peak;
    run.peakBytes = double(g_peakHeld);
    run.handedOut = double(g_handedOut);
    Reset();
    CurrentAllocatorTable = &GameAllocatorTable;
    g_sizes = nullptr;
    return run;
}

void BM_MineCarriers(benchmark::State& state) {
    InstallAllocatorTable();
    InitPlayerCommon();
    g_player.pos = {0.0f, 60.0f, 0.0f};
    PlayerObjectWorks[0] = &g_player;
    NamieCalls.soundOnceAt = [](const VxVector*, int32_t, uint32_t, int32_t, int32_t) -> uint8_t { return 0; };
    NamieCalls.soundOnce = [](int32_t, uint32_t, int32_t) -> uint8_t { return 0; };
    NamieCalls.debugLine = [](const char*) {};
    benchenemy::QuietEnemyTextures();
    EnemyCalls.playSoundAt = [](const VxVector*, int32_t, uint32_t, int32_t, int32_t) -> uint8_t { return 0; };
    Run mines, reference;
    int64_t n = 0;
    for (auto _ : state) {
        const Run m = Measure(false);
        const Run r = Measure(true);
        mines.loadUs += m.loadUs;
        reference.loadUs += r.loadUs;
        mines.stepUs += m.stepUs;
        mines.maxStepUs += m.maxStepUs;
        reference.maxStepUs += r.maxStepUs;
        mines.peakTasks += m.peakTasks;
        mines.peakBytes += m.peakBytes;
        mines.handedOut += m.handedOut;
        reference.stepUs += r.stepUs;
        reference.peakTasks += r.peakTasks;
        reference.peakBytes += r.peakBytes;
        ++n;
    }
    const double d = n > 0 ? double(n) : 1.0;
    state.counters["load_us"] = mines.loadUs / d;
    state.counters["ref_load_us"] = reference.loadUs / d;
    state.counters["step_us"] = mines.stepUs / d;
    state.counters["max_step_us"] = mines.maxStepUs / d;
    state.counters["ref_max_step_us"] = reference.maxStepUs / d;
    state.counters["peak_tasks"] = mines.peakTasks / d;
    state.counters["peak_bytes"] = mines.peakBytes / d;
    state.counters["alloc_bytes"] = mines.handedOut / d;
    state.counters["ref_step_us"] = reference.stepUs / d;
    state.counters["ref_peak_tasks"] = reference.peakTasks / d;
    state.counters["ref_peak_bytes"] = reference.peakBytes / d;
    PlayerObjectWorks[0] = nullptr;
    ResetNamieCalls();
    ResetEnemyCalls();
}
BENCHMARK(BM_MineCarriers)->Unit(benchmark::kMillisecond);

}  // namespace
