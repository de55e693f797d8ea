// The field the last story stage's platform benchmarks stand on: solid stand-in
// looks for the step platforms and blocks, a player among them, the 70
// platforms themselves (50 steps, ten of each timed and call mode, and 20
// blocks, ten of each kind), the timed steps and the p50/p99 counters.
#pragma once
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/player/player.h"
#include "src/object/set.h"
#include "src/stg34/o_block.h"
#include "src/stg34/o_step.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"

namespace stg34_bench {

constexpr int kPlatforms = 70;
constexpr int kSteps = 600;

// Starts from an empty task list with the land buffers up, and gives every
// platform one solid collision template in place of the data module's looks.
inline void BeginPlatformField() {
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
}

inline void EndPlatformField() {
    StepLookOverride = nullptr;
    BlockLookOverride = nullptr;
    LandFreeBuffers();
}

// A player (a sphere of radius 5) standing at (100, 0, 100) as player 1.
inline void StandPlayer(PlayerWork& playerWork) {
    Task* player = CreateTaskWithWorks(kTaskWorkObject, 1, &EmptyFunction, "player");
    static const CollisionShape body = {0, kShapeSphere, 0x70, 0, 0, {0, 0, 0}, 5, 0, 0, 0, 0, 0};
    CollisionInit(player, &body, 1, 0);
    player->objectWork->pos = {100.0f, 0.0f, 100.0f};
    playerWork = PlayerWork{};
    PlayerObjectWorks[0] = player->objectWork;
    PlayerWorks[0] = &playerWork;
}

// The 70 platforms in slots[0..69], kept loaded and active.
inline void SpawnPlatforms(SetObjectSlot* slots) {
    for (int i = 0; i < kPlatforms; ++i) {
        const bool block = i >= 50;
        Task* t = CreateTaskWithWorks(
            kTaskWorkObject | kTaskWorkAux | (block ? kTaskWorkUser : 0u), 2,
            block ? (i % 2 ? &ObjectBlock2 : &ObjectBlock) : (i % 2 ? &ObjectStepB : &ObjectStep), "PLATFORM");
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
}

// kSteps logic steps, each timed in µs into `times` (cleared first); the
// frame counter stands still while the world is frozen.
inline void TimeSteps(std::vector<double>& times) {
    using Clock = std::chrono::steady_clock;
    times.clear();
    for (int s = 0; s < kSteps; ++s) {
        const auto a = Clock::now();
        ExecTaskLevel(2);
        const auto b = Clock::now();
        if (WorldFreeze == 0) ++GlobalFrameCounter;
        times.push_back(std::chrono::duration<double, std::micro>(b - a).count());
    }
}

// Drops the player and every task.
inline void ClearField() {
    PlayerObjectWorks[0] = nullptr;
    PlayerWorks[0] = nullptr;
    FreeAllTasks();
    SweepDeferredFree(1);
}

// The counters PREFIX_p50_us and PREFIX_p99_us over the step times.
inline void ReportStepTimes(benchmark::State& state, std::vector<double>& times, const std::string& prefix) {
    std::sort(times.begin(), times.end());
    if (!times.empty()) {
        state.counters[prefix + "_p50_us"] = times[times.size() / 2];
        state.counters[prefix + "_p99_us"] = times[times.size() * 99 / 100];
    }
}

}  // namespace stg34_bench
