// A headless scene for the walker's weapon: the game allocator, no task left
// from an earlier test, the collision lists empty, one walker task for player
// 0 (a bare `WalkerWork` with its body points set by hand, as the display
// would leave them), generated class-2 targets with an `EnemyWork`, and the
// walker's outside calls (sounds, vibration, voices, technique score) written
// to a log with the frame they came in.
//
// A frame runs as the game runs it for the walker: the per-frame bytes
// cleared, the gun section of the exec, the walker's children (markers, shots,
// bullets), the object levels 2 to 5, the collision pass and the stage frame
// counter.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "port/vx_math.h"
#include "src/land/c_colli.h"
#include "src/enemy/enemy.h"
#include "src/figure/walker/walker_bonus.h"
#include "src/figure/walker/walker_gun.h"
#include "src/figure/walker/walker_shot.h"
#include "src/figure/walker/walker_sprite.h"
#include "src/figure/walker/walker_work.h"
#include "src/kernel/game_flow.h"
#include "src/land/land.h"
#include "src/kernel/memory.h"
#include "src/kernel/particlecore.h"
#include "src/player/player.h"
#include "src/player/player_input.h"
#include "src/player/score.h"
#include "src/kernel/sequence.h"
#include "src/kernel/task.h"

namespace walkertest {

struct Call {
    int frame;
    std::string what;
    int32_t a = 0, b = 0, c = 0;
    VxVector at{};
};

inline std::vector<Call>& Log() {
    static std::vector<Call> log;
    return log;
}
inline int& Frame() {
    static int frame = 0;
    return frame;
}

inline void InstallRecorders() {
    WalkerCalls.playSound = [](int32_t effect, uint32_t, int32_t, int32_t) -> uint8_t {
        Log().push_back({Frame(), "sound", effect});
        return 0;
    };
    WalkerCalls.playSoundAt = [](const VxVector* p, int32_t effect, uint32_t, int32_t, int32_t) -> uint8_t {
        Log().push_back({Frame(), "soundAt", effect, 0, 0, *p});
        return 0;
    };
    WalkerCalls.playSoundTimed = [](int32_t effect, uint32_t, int32_t, int32_t, int32_t frames) -> uint8_t {
        Log().push_back({Frame(), "soundTimed", effect, frames});
        return 0;
    };
    WalkerCalls.vibrate = [](int32_t player, int32_t value, int32_t frames, int32_t strength) {
        Log().push_back({Frame(), "vibrate", player, value, strength});
        (void)frames;
    };
    WalkerCalls.playVoice = [](int32_t priorityClass, int32_t voice) -> int32_t {
        Log().push_back({Frame(), "voice", priorityClass, voice});
        return 0;
    };
    WalkerCalls.showTechniqueScore = [](int32_t points) { Log().push_back({Frame(), "score", points}); };
}

// The tasks of a level whose exec is `exec`.
inline int CountLevel(int level, TaskCallback exec) {
    int n = 0;
    Task* first = TaskLevelHeads[level];
    for (Task* t = first; t != nullptr;) {
        if (t->exec == exec) ++n;
        t = t->next;
        if (t == first) break;
    }
    return n;
}
inline std::vector<Call> Calls(const char* what) {
    std::vector<Call> out;
    for (const Call& c : Log())
        if (c.what == what) out.push_back(c);
    return out;
}

// A target's exec: it enters its collision record every step.
inline void TargetExec(Task* task) { CollisionRegister(task); }

// The body sphere of the walker (class 0) and of the targets (class 2).
inline const CollisionShape kWalkerBody = {0, kShapeSphere, 0x07, 0xE0, 0x800400, {0, 0, 0}, 10.0f, 0, 0, 0, 0, 0};
inline const CollisionShape kTargetBody = {0, kShapeSphere, 0x70, 0x00, 0x000400, {0, 0, 0}, 5.0f, 0, 0, 0, 0, 0};

class WalkerGunScene : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        CollisionResetAll();
        ClearEnemyGroupCounts();
        ResetGravity();
        StageEnded = 0;
        StageLogicFrames = 10;
        TwoPlayerMode = 0;
        ParticleFreeze = 0;
        std::memset(ActionButtons, 0, sizeof ActionButtons);
        std::memset(AnalogInput, 0, sizeof AnalogInput);
        for (int p = 0; p < kPlayerSlotCount; ++p) {
            PlayerTasks[p] = nullptr;
            PlayerWorks[p] = nullptr;
            PlayerObjectWorks[p] = nullptr;
            PlayerVelocityWorks[p] = nullptr;
        }
        Log().clear();
        Frame() = 0;
        InstallRecorders();
        ResetEnemyCalls();
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        for (int p = 0; p < kPlayerSlotCount; ++p) {
            PlayerTasks[p] = nullptr;
            PlayerWorks[p] = nullptr;
            PlayerObjectWorks[p] = nullptr;
            PlayerVelocityWorks[p] = nullptr;
        }
        ResetWalkerCalls();
        ResetEnemyCalls();
        TwoPlayerMode = 0;
        ParticleFreeze = 0;
    }

    // A walker for the player at the origin, facing +z: sight origin 10 up,
    // an 800-unit aim line along +z, muzzles just ahead.
    WalkerWork* MakeWalker(int player, int8_t id, uint32_t upgrades = 0, VxVector at = {0, 0, 0}) {
        Task* task = CreateTaskWithWorks(kTaskWorkObject | kTaskWorkVelocity | kTaskWorkAux, 1, GrimboltWalker,
                                         "GrimboltWalker");
        if (task == nullptr) return nullptr;
        auto* walker = static_cast<WalkerWork*>(CallocTagged(1, sizeof(WalkerWork), "walker test", 1));
        task->userWork = reinterpret_cast<TaskUserWork*>(walker);
        walker->player.playerNumber = static_cast<int8_t>(player);
        walker->player.characterId = id;
        walker->player.kind = id;
        walker->player.upgrades = upgrades;
        task->objectWork->kind = 1;
        task->objectWork->pos = at;
        CollisionInit(task, &kWalkerBody, 1, 0);
        SetPoints(walker, at, {0, 0, 1});
        PlayerTasks[player] = task;
        PlayerWorks[player] = &walker->player;
        PlayerObjectWorks[player] = task->objectWork;
        PlayerVelocityWorks[player] = task->velocityWork;
        return walker;
    }
    static void SetPoints(WalkerWork* walker, VxVector at, VxVector forward) {
        auto plus = [&](float up, float ahead) {
            return VxVector{at.x + forward.x * ahead, at.y + up + forward.y * ahead, at.z + forward.z * ahead};
        };
        WalkerPoint(walker, kWalkerSightOrigin) = plus(10, 0);
        WalkerPoint(walker, kWalkerAimLine) = {forward.x * 800, forward.y * 800, forward.z * 800};
        WalkerPoint(walker, kWalkerBulletMuzzle) = plus(10, 8);
        WalkerPoint(walker, kWalkerBulletDirection) = forward;
        WalkerPoint(walker, kWalkerHomingMuzzle) = plus(12, 4);
        WalkerPoint(walker, kWalkerGunDirection) = forward;
        WalkerPoint(walker, kWalkerBodyCentre) = plus(10, 0);
        WalkerPoint(walker, kWalkerForward) = forward;
        walker->gunUp = {0, 1, 0};
    }

    // A class-2 target with an EnemyWork, its centre at `at`.
    Task* MakeTarget(VxVector at, uint16_t enemyFlags = 0) {
        Task* task = CreateTaskWithWorks(kTaskWorkObject, 2, TargetExec, "target");
        if (task == nullptr) return nullptr;
        task->objectWork->pos = at;
        task->objectWork->kind = 2;
        CollisionInit(task, &kTargetBody, 1, 2);
        EnemyWork* enemy = AllocEnemyWork(task);
        if (enemy != nullptr) enemy->flags = enemyFlags;
        task->destructor = EnemyDestructor;
        return task;
    }

    // The pad of player 0 for the next frame.
    void Pad(bool held, bool pressed = false) {
        ActionButtons[0].actionHeld = held ? 1 : 0;
        ActionButtons[0].actionPressed = pressed ? 1 : 0;
    }

    // One logic step for the walker of player 0 (and of player 1 when there).
    void Step() {
        for (int p = 0; p < 2; ++p) {
            WalkerWork* walker = PlayerTasks[p] != nullptr ? WalkerOf(PlayerTasks[p]) : nullptr;
            if (walker == nullptr) continue;
            walker->aimActive = 0;
            walker->launchPulse = 0;
            walker->locksOut = 0;
            WalkerRunGun(PlayerTasks[p], PlayerObjectWorks[p], PlayerVelocityWorks[p], walker);
            CollisionRegister(PlayerTasks[p]);
            ExecChildTasks(PlayerTasks[p]);
        }
        for (int level = 2; level <= 5; ++level) ExecTaskLevel(level);
        CollisionPass();
        ++StageLogicFrames;
        SweepDeferredFree(0);
        ++Frame();
    }
    void Steps(int n) {
        for (int i = 0; i < n; ++i) Step();
    }

    // The children of a task whose exec is `exec`.
    static std::vector<Task*> ChildrenWith(Task* parent, TaskCallback exec) {
        std::vector<Task*> out;
        Task* first = parent != nullptr ? parent->child : nullptr;
        for (Task* t = first; t != nullptr;) {
            if (t->exec == exec) out.push_back(t);
            t = t->next;
            if (t == first) break;
        }
        return out;
    }
};

}  // namespace walkertest
