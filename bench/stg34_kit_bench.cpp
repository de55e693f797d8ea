// The last story stage's kit together: one logic step of 50 step platforms,
// 20 blocks, 10 lasers and a time switch whose countdown runs all the while
// (the world frozen), with a player standing among them, in µs per step (p50
// and p99 over 600 steps, kit_step_p50_us and kit_step_p99_us).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>

#include "src/c_colli.h"
#include "src/land.h"
#include "src/main_gc.h"
#include "src/memory.h"
#include "src/player.h"
#include "src/set.h"
#include "src/stg34/o_block.h"
#include "src/stg34/last_kit.h"
#include "src/stg34/o_laser.h"
#include "src/stg34/o_step.h"
#include "src/stg34/o_time_switch.h"
#include "src/world_freeze.h"
#include "src/task.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kSteps = 600;

void BM_KitStep(benchmark::State& state) {
    InstallAllocatorTable();
    FreeAllTasks();
    SweepDeferredFree(1);
    LandInitBuffers();
    static LandCollisionModel model{};
    model.radius = 20.0f;
    static VxObject templ{};
    templ.model = &model;
    static StepLook stepLook{};
    stepLook.collision[0] = stepLook.collision[1] = &templ;
    static BlockLook blockLook{};
    blockLook.collision = &templ;
    StepLookOverride = &stepLook;
    BlockLookOverride = &blockLook;
    static SetObjectSlot slots[81];
    static PlayerWork playerWork{};
    std::vector<double> times;
    for (auto _ : state) {
        Task* player = CreateTaskWithWorks(kTaskWorkObject, 1, &EmptyFunction, "player");
        static const CollisionShape body = {0, kShapeSphere, 0x70, 0, 0, {0, 0, 0}, 5, 0, 0, 0, 0, 0};
        CollisionInit(player, &body, 1, 0);
        player->objectWork->pos = {100.0f, 0.0f, 100.0f};
        playerWork = PlayerWork{};
        PlayerObjectWorks[0] = player->objectWork;
        PlayerWorks[0] = &playerWork;
        for (int i = 0; i < 70; ++i) {
            const bool block = i >= 50;
            Task* t = CreateTaskWithWorks(kTaskWorkObject | kTaskWorkAux | (block ? kTaskWorkUser : 0u), 2,
                                          block ? (i % 2 ? &ObjectBlock2 : &ObjectBlock) : (i % 2 ? &ObjectStepB : &ObjectStep),
                                          "PLATFORM");
            slots[i] = SetObjectSlot{};
            slots[i].flags = kSetSlotKeepLoaded | kSetSlotLoaded | kSetSlotActive;
            slots[i].task = t;
            t->setEntry = &slots[i];
            t->objectWork->pos = {float(i % 10) * 60.0f, float(i / 10) * 40.0f, float(i % 7) * 50.0f};
            if (block) {
                t->objectWork->ang = {(30 << 8) | 15, int32_t((i * 37) & 0xFF), 0};
                t->objectWork->scale = {0.0f, 0.0f, 60.0f};
            } else {
                t->objectWork->ang = {int32_t((i % 5) + 1) | 0x0200, 0, int32_t(i * 0x0800)};
                t->objectWork->scale = {80.0f, 1.9f, 20.0f};
            }
        }
        for (int i = 70; i < 81; ++i) {
            const bool sw = i == 80;
            Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, sw ? &ObjectTimeSwitch : &ObjectLaserBarrier,
                                          sw ? "CC SWITCH" : "LAZER");
            slots[i] = SetObjectSlot{};
            slots[i].flags = kSetSlotKeepLoaded | kSetSlotLoaded | kSetSlotActive;
            slots[i].task = t;
            t->setEntry = &slots[i];
            if (sw) {
                t->objectWork->pos = {120.0f, 0.0f, 120.0f};
                t->objectWork->scale = {1.0f, 1.0f, 54000.0f};
            } else {
                t->objectWork->pos = {float(i - 70) * 50.0f, 10.0f, 80.0f};
                t->objectWork->ang = {0, int32_t((i - 70) * 0x1000), 0};
                t->objectWork->scale = {40.0f, 20.0f, 3.0f};
            }
        }
        ExecTaskLevel(2);  // the loads
        // The countdown, started as a hit on the ball starts it.
        CountDown.remaining = 54000;
        CountDown.tickEnable = 1;
        times.clear();
        for (int s = 0; s < kSteps; ++s) {
            const auto a = Clock::now();
            ExecTaskLevel(2);
            const auto b = Clock::now();
            if (WorldFreeze == 0) ++GlobalFrameCounter;
            times.push_back(std::chrono::duration<double, std::micro>(b - a).count());
        }
        PlayerObjectWorks[0] = nullptr;
        PlayerWorks[0] = nullptr;
        FreeAllTasks();
        SweepDeferredFree(1);
        WorldFreeze = 0;
    }
    std::sort(times.begin(), times.end());
    if (!times.empty()) {
        state.counters["kit_step_p50_us"] = times[times.size() / 2];
        state.counters["kit_step_p99_us"] = times[times.size() * 99 / 100];
    }
    StepLookOverride = nullptr;
    BlockLookOverride = nullptr;
    LandFreeBuffers();
}
BENCHMARK(BM_KitStep)->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace
