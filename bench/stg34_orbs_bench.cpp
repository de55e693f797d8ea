// The sections' unmanned gun and its homing orbs: one logic frame (the gun,
// the orbs, the collision pass) with 360 live orbs, each with its 12-point
// trail and its collision, in microseconds per frame. The reference, in the
// same run, is the same frame with the gun alone (player 0 outside its zone,
// no orb alive): the frame's cost without orbs.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/crt.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/player/player.h"
#include "src/stg34/o_gun35.h"

namespace {

constexpr int kOrbs = 360;
// Orbs start within the homing reach of player 0 (500), far enough that none
// reaches it before the next restart.
constexpr float kOrbStart = 450.0f;
constexpr int kRestartEvery = 150;

struct OrbScene {
    Task* player = nullptr;
    Task* gun = nullptr;
    std::vector<Task*> orbs;
};

VxVector OrbStart(int i) {
    const float a = float(i) * 0.37f;
    return {kOrbStart * std::cos(a), 20.0f * float(i % 7), kOrbStart * std::sin(a)};
}

OrbScene MakeOrbScene(int orbs) {
    InstallAllocatorTable();
    FreeAllTasks();
    CollisionResetAll();
    crt::srand(3);
    CurrentStage = 36;
    OrbScene s;
    s.player = CreateTaskWithWorks(kTaskWorkObject, 1, EmptyFunction, "player");
    if (s.player == nullptr) return s;
    const CollisionShape body = {0, kShapeSphere, 0, 0, 0, {0.0f, 0.0f, 0.0f}, 4.0f, 0.0f, 0.0f, 0, 0, 0};
    CollisionInit(s.player, &body, 1, 0);
    PlayerTasks[0] = s.player;
    PlayerObjectWorks[0] = s.player->objectWork;
    // The gun 2000 away: player 0 is outside its zone, so it only hovers and
    // fires nothing; the orbs' own zone holds player 0.
    s.gun = CreateTaskWithWorks(kTaskWorkObject, 2, &ObjectMujinGun, "MUJINGUN");
    if (s.gun != nullptr) {
        s.gun->objectWork->pos = {2000.0f, 0.0f, 0.0f};
        s.gun->objectWork->scale = {100.0f, 1.0f, 300.25f};
        s.gun->exec(s.gun);
    }
    const VxVector still = {0.0f, 0.0f, 0.0f}, centre = {0.0f, 0.0f, 0.0f};
    for (int i = 0; i < orbs; ++i) {
        const VxVector at = OrbStart(i);
        if (Task* t = SpawnDrrTama(&at, &still, &centre, 5000.0f)) s.orbs.push_back(t);
    }
    return s;
}

void RestartOrbs(OrbScene& s) {
    for (int i = 0; i < int(s.orbs.size()); ++i) {
        ObjectWork* o = s.orbs[i]->objectWork;
        o->pos = OrbStart(i);
        o->scale = {0.0f, 0.0f, 0.0f};
        o->spare = 0;
    }
}

void EndOrbScene() {
    PlayerTasks[0] = nullptr;
    PlayerObjectWorks[0] = nullptr;
    FreeAllTasks();
    SweepDeferredFree(1);
}

void OrbFrame(OrbScene& s) {
    ++StageFrameCounter;
    ExecTaskLevel(2);
    ExecTaskLevel(3);
    CollisionRegister(s.player);
    CollisionPass();
}

void BM_FrameWith360Orbs(benchmark::State& state) {
    OrbScene s = MakeOrbScene(kOrbs);
    if (s.gun == nullptr || int(s.orbs.size()) != kOrbs) {
        state.SkipWithError("the gun or the orbs could not be made");
        EndOrbScene();
        return;
    }
    int n = 0;
    for (auto _ : state) {
        OrbFrame(s);
        if (++n == kRestartEvery) {
            n = 0;
            RestartOrbs(s);
        }
    }
    state.SetLabel("us per frame with " + std::to_string(kOrbs) + " live orbs");
    EndOrbScene();
}

void BM_FrameWithoutOrbs(benchmark::State& state) {
    OrbScene s = MakeOrbScene(0);
    if (s.gun == nullptr) {
        state.SkipWithError("the gun could not be made");
        EndOrbScene();
        return;
    }
    for (auto _ : state) OrbFrame(s);
    state.SetLabel("us per frame without orbs (reference)");
    EndOrbScene();
}

}  // namespace

BENCHMARK(BM_FrameWith360Orbs)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameWithoutOrbs)->Unit(benchmark::kMicrosecond);
