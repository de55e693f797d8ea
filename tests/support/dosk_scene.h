// A headless scene for the hovering robots and the cat: the game allocator,
// no task left from an earlier test, the collision lists empty, players as
// bare ObjectWorks, and every outside call of the robots and of the enemy
// kernel written to a log in its order (with the frame it came in). Enemies
// are placed as the placement manager would: a level-2 task with an
// ObjectWork (angles, position and scales as the set file gives them) and a
// placement slot, whose load function runs as its first exec.
#pragma once
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "port/vx_math.h"
#include "src/land/c_colli.h"
#include "src/camera/camera.h"
#include "src/enemy/enemy.h"
#include "src/enemy/e_dosk.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/object/o_itembox.h"
#include "src/land/pathctrl.h"
#include "src/player/player.h"
#include "src/kernel/sequence.h"
#include "src/object/set.h"
#include "src/kernel/task.h"

namespace dosktest {

struct Call {
    int frame;
    std::string what;
    VxVector a{}, b{};
    float f = 0.0f;
    int32_t n = 0, m = 0;
};

inline std::vector<Call>& Log() {
    static std::vector<Call> log;
    return log;
}
inline int& Frame() {
    static int frame = 0;
    return frame;
}
// What the recorded spin test, spring hit and touch answer.
inline int32_t& SpinAnswer() {
    static int32_t v = 0;
    return v;
}
inline int32_t& SpringAnswer() {
    static int32_t v = -1;
    return v;
}
inline int32_t& TouchAnswer() {
    static int32_t v = 0;
    return v;
}

inline void Note(const char* what, VxVector a = {}, VxVector b = {}, float f = 0.0f, int32_t n = 0, int32_t m = 0) {
    Log().push_back({Frame(), what, a, b, f, n, m});
}

inline void InstallRecorders() {
    DoskCalls.soundOnceAt = [](const VxVector* p, int32_t id, uint32_t, int32_t volume, int32_t frames) -> uint8_t {
        Note("soundOnceAt", *p, {}, 0.0f, id, volume * 1000 + frames);
        return 0;
    };
    DoskCalls.soundAt = [](const VxVector* p, int32_t id, uint32_t owner, int32_t, int32_t volume) -> uint8_t {
        Note("soundAt", *p, {}, float(owner), id, volume);
        return 0;
    };
    DoskCalls.sound = [](int32_t id, uint32_t owner, int32_t, int32_t) -> uint8_t {
        Note("sound", {}, {}, float(owner), id);
        return 0;
    };
    DoskCalls.vibrate = [](int32_t player, int32_t value, int32_t frames, int32_t strength) {
        Note("vibrate", {}, {}, float(frames), player, value * 100 + strength);
    };
    DoskCalls.launchPlayer = [](int32_t player, float x, float y, float z) {
        Note("launch", {x, y, z}, {}, 0, player);
    };
    DoskCalls.countDestructed = [](int32_t points) { Note("score", {}, {}, 0, points); };
    DoskCalls.fireBullet = [](Task*, const VxVector* v, uint8_t landCheck, const VxVector* p) {
        Note("bullet", *p, *v, 0, landCheck);
    };
    DoskCalls.createBomb = [](Task* parent, const VxVector* p, int32_t kind, int32_t variant) -> Task* {
        Note("bomb", *p, {}, parent != nullptr ? 1.0f : 0.0f, kind, variant);
        return nullptr;
    };
    DoskCalls.spawnDebris = [](const ObjectWork* o, VxChunkModel* const* models, VxTexlist*) {
        int n = 0;
        while (models != nullptr && models[n] != nullptr) ++n;
        Note("debris", o->pos, {}, 0, n);
    };
    DoskCalls.createBall = [](int32_t player, VxObject*, VxTexlist*, const VxVector* scale, const VxVector*) -> Task* {
        Note("ball", *scale, {}, 0, player);
        return nullptr;
    };
    DoskCalls.createLight = [](Task*, const VxVector* p, int32_t type) -> Task* {
        Note("light", *p, {}, 0, type);
        return nullptr;
    };
    DoskCalls.flare = [](Task*, const VxVector* p, float size) { Note("flare", *p, {}, size); };
    DoskCalls.spinAttack = [](Task*) -> int32_t { return SpinAnswer(); };
    DoskCalls.springHitPlayer = [](Task*) -> int32_t { return SpringAnswer(); };
    DoskCalls.playerTouch = [](Task*) -> int32_t { return TouchAnswer(); };
    EnemyCalls.loadTexlist = [](const char* name, VxTexlist*) -> int32_t {
        Note("loadtex", {}, {}, 0, 0, 0);
        Log().back().what = std::string("loadtex ") + name;
        return 1;
    };
    EnemyCalls.releaseTexlist = [](VxTexlist*) -> int32_t { return 0; };
    EnemyCalls.explosionParticle = [](const VxVector* p, const VxVector*, float size) {
        Note("particle", *p, {}, size);
    };
    EnemyCalls.playSoundAt = [](const VxVector* p, int32_t id, uint32_t, int32_t, int32_t volume) -> uint8_t {
        Note("kernelSound", *p, {}, 0, id, volume);
        return 0;
    };
    EnemyCalls.stopOwnerSounds = [](uint32_t) {};
    EnemyCalls.gardenDrive = [](const VxVector* p) { Note("drive", *p); };
    EnemyCalls.minimalAt = [](float x, float y, float z) { Note("animal", {x, y, z}); };
    EnemyCalls.countBlastKill = [](ObjectWork*) {};
    EnemyCalls.registerHuntPiece = [](int32_t, int32_t, const VxVector*) {};
    EnemyCalls.findHuntPiece = [](int32_t, int32_t, const VxVector*) -> int32_t { return 0; };
    EnemyCalls.collectHuntPiece = [](int32_t, int32_t, int32_t, const VxVector*) {};
}

// The headless enemies' world from scratch: the game allocator, no task or
// deferred free left, empty collision lists, no enemy groups, no mini event,
// the stage running and unfrozen, one player, no blast area hook.
inline void ResetEnemyTestWorld() {
    InstallAllocatorTable();
    FreeAllTasks();
    SweepDeferredFree(1);
    CollisionResetAll();
    ClearEnemyGroupCounts();
    MiniEventActive = 0;
    StageEnded = 0;
    FrozenPlayersMask = 0;
    TwoPlayerMode = 0;
    BlastAreaHook = nullptr;
}

class DoskScene : public ::testing::Test {
protected:
    void SetUp() override {
        ResetEnemyTestWorld();
        savedCamera_ = CameraObjectWork;
        CameraObjectWork = nullptr;
        savedCounter_ = GlobalFrameCounter;
        GlobalFrameCounter = 0;
        std::memset(players_, 0, sizeof players_);
        for (int p = 0; p < kPlayerSlotCount; ++p) PlayerObjectWorks[p] = nullptr;
        std::memset(slots_, 0, sizeof slots_);
        Log().clear();
        Frame() = 0;
        SpinAnswer() = 0;
        SpringAnswer() = -1;
        TouchAnswer() = 0;
        InstallRecorders();
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        for (int p = 0; p < kPlayerSlotCount; ++p) PlayerObjectWorks[p] = nullptr;
        CameraObjectWork = savedCamera_;
        GlobalFrameCounter = savedCounter_;
        FrozenPlayersMask = 0;
        TwoPlayerMode = 0;
        ResetDoskCalls();
        ResetEnemyCalls();
    }

    void PlacePlayer(int p, VxVector at) {
        players_[p].pos = at;
        PlayerObjectWorks[p] = &players_[p];
    }

    // A placement of `load` with the set file's angles, position and scales;
    // its slot is live and loaded (flags 0x8001) with the default range.
    Task* Place(TaskCallback load, VxAngle3 angles, VxVector at, VxVector scale) {
        Task* task = CreateTaskWithWorks(kTaskWorkObject, 2, load, "placed");
        if (task == nullptr) return nullptr;
        task->objectWork->ang = angles;
        task->objectWork->pos = at;
        task->objectWork->scale = scale;
        SetObjectSlot& slot = slots_[slotCount_++ % 8];
        slot.flags = 0x8001;
        slot.task = task;
        slot.unloadRangeSquared = 168100.0f;
        task->setEntry = &slot;
        return task;
    }

    // One logic step of the task (its exec), the stage frame counter after.
    void Step(Task* task) {
        if (task->exec != nullptr) task->exec(task);
        ++GlobalFrameCounter;
        ++Frame();
    }
    void Steps(Task* task, int n) {
        for (int i = 0; i < n; ++i) Step(task);
    }

    std::vector<Call> Calls(const char* what) const {
        std::vector<Call> out;
        for (const Call& c : Log())
            if (c.what == what) out.push_back(c);
        return out;
    }

    ObjectWork players_[2];
    SetObjectSlot slots_[8];
    int slotCount_ = 0;
    ObjectWork* savedCamera_ = nullptr;
    uint32_t savedCounter_ = 0;
};

}  // namespace dosktest
