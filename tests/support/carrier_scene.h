// A headless scene for the flying carriers (E PELA with its mines, E AKAHIGE
// with its missiles): the game allocator, no task left from an earlier test,
// players as bare ObjectWorks, and every outside call of the carriers, their
// children and the enemy kernel written to a log in its order with the frame
// it came in. Carriers are placed as the placement manager would (a level-2
// task with an ObjectWork and a placement slot, the load function its first
// exec); a step runs level 2 with the children right after their carrier,
// then empties the collision lists (no collision pass runs: hits are set by
// the tests).
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "port/vx_math.h"
#include "src/camera/camera.h"
#include "src/enemy/e_akahige.h"
#include "src/enemy/e_pela.h"
#include "src/enemy/enemy.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/object/o_itembox.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "tests/support/dosk_scene.h"

namespace carriertest {

struct Call {
    int frame;
    std::string what;
    VxVector a{}, b{};
    float f = 0.0f;
    int32_t n = 0, m = 0;
    uint32_t owner = 0;
    const Task* parent = nullptr;
};

inline std::vector<Call>& Log() {
    static std::vector<Call> log;
    return log;
}
inline int& Frame() {
    static int frame = 0;
    return frame;
}
inline int32_t& SpinAnswer() {
    static int32_t v = 0;
    return v;
}
// The tasks a player touches this frame, and those hit by a kind-6 object.
inline std::vector<const Task*>& Touched() {
    static std::vector<const Task*> v;
    return v;
}
inline std::vector<const Task*>& Kind6() {
    static std::vector<const Task*> v;
    return v;
}
inline bool In(const std::vector<const Task*>& v, const Task* t) {
    for (const Task* x : v)
        if (x == t) return true;
    return false;
}

inline Call& Note(const char* what, VxVector a = {}, VxVector b = {}, float f = 0.0f, int32_t n = 0, int32_t m = 0) {
    Log().push_back({Frame(), what, a, b, f, n, m});
    return Log().back();
}

inline void InstallRecorders() {
    NamieCalls.soundOnceAt = [](const VxVector* p, int32_t id, uint32_t owner, int32_t volume,
                                int32_t frames) -> uint8_t {
        Note("soundOnceAt", *p, {}, 0.0f, id, volume * 1000 + frames).owner = owner;
        return 0;
    };
    NamieCalls.soundOnce = [](int32_t id, uint32_t owner, int32_t frames) -> uint8_t {
        Note("soundOnce", {}, {}, 0.0f, id, frames).owner = owner;
        return 0;
    };
    NamieCalls.countDestructed = [](int32_t points) { Note("score", {}, {}, 0, points); };
    NamieCalls.spawnDebris = [](const ObjectWork* o, VxChunkModel* const* models, VxTexlist*) {
        int n = 0;
        while (models != nullptr && models[n] != nullptr) ++n;
        Note("debris", o->pos, {}, 0, n);
    };
    NamieCalls.createBall = [](int32_t player, VxObject*, VxTexlist*, const VxVector* scale, const VxVector*) -> Task* {
        Note("ball", *scale, {}, 0, player);
        return nullptr;
    };
    NamieCalls.createLight = [](Task* parent, const VxVector* p, int32_t type) -> Task* {
        Note("light", *p, {}, 0, type).parent = parent;
        return nullptr;
    };
    NamieCalls.createJet = [](Task*, const VxVector* p, const VxVector* v, int32_t type) -> Task* {
        Note("jet", *p, *v, 0, type);
        return nullptr;
    };
    NamieCalls.createLaser = [](Task* parent, const VxVector* p, float length, const VxVector* v) -> Task* {
        Note("laser", *p, *v, length).parent = parent;
        return nullptr;
    };
    NamieCalls.createExplosion = [](const VxVector* p, int32_t kind) -> Task* {
        Note("explosion", *p, {}, 0, kind);
        return nullptr;
    };
    NamieCalls.createSparks = [](const VxVector* p, int32_t count) { Note("sparks", *p, {}, 0, count); };
    NamieCalls.explosionParticle = [](const VxVector* p, float size) { Note("particle", *p, {}, size); };
    NamieCalls.spinAttack = [](Task*) -> int32_t { return SpinAnswer(); };
    NamieCalls.playerTouch = [](Task* t) -> int32_t { return In(Touched(), t) ? 1 : 0; };
    NamieCalls.kind6Hit = [](Task* t) -> int32_t { return In(Kind6(), t) ? 1 : 0; };
    NamieCalls.debugLine = [](const char* line) {
        Note("debug");
        Log().back().what = std::string("debug ") + line;
    };

    AkahigeCalls.soundOnceAt = NamieCalls.soundOnceAt;
    AkahigeCalls.soundTimedAt = [](const VxVector* p, int32_t id, uint32_t owner, int32_t priority, int32_t volume,
                                   int32_t frames) -> uint8_t {
        Note("soundTimedAt", *p, {}, float(priority), id, volume * 1000 + frames).owner = owner;
        return 0;
    };
    AkahigeCalls.countDestructed = NamieCalls.countDestructed;
    AkahigeCalls.spawnDebris = NamieCalls.spawnDebris;
    AkahigeCalls.createBall = NamieCalls.createBall;
    AkahigeCalls.createLight = NamieCalls.createLight;
    AkahigeCalls.createJet = NamieCalls.createJet;
    AkahigeCalls.createExplosion = NamieCalls.createExplosion;
    AkahigeCalls.createSparks = NamieCalls.createSparks;
    AkahigeCalls.explosionParticle = NamieCalls.explosionParticle;
    AkahigeCalls.spinAttack = NamieCalls.spinAttack;
    AkahigeCalls.playerTouch = NamieCalls.playerTouch;
    AkahigeCalls.kind6Hit = NamieCalls.kind6Hit;
    AkahigeCalls.debugLine = NamieCalls.debugLine;

    EnemyCalls.loadTexlist = [](const char* name, VxTexlist*) -> int32_t {
        Note("loadtex");
        Log().back().what = std::string("loadtex ") + name;
        return 1;
    };
    EnemyCalls.releaseTexlist = [](VxTexlist*) -> int32_t { return 0; };
    EnemyCalls.explosionParticle = [](const VxVector* p, const VxVector*, float size) {
        Note("defeatParticle", *p, {}, size);
    };
    EnemyCalls.playSoundAt = [](const VxVector* p, int32_t id, uint32_t, int32_t, int32_t volume) -> uint8_t {
        Note("kernelSound", *p, {}, 0, id, volume);
        return 0;
    };
    EnemyCalls.stopOwnerSounds = [](uint32_t owner) { Note("stopSounds").owner = owner; };
    EnemyCalls.releaseHeldObject = [](Task** holder) {
        Note("release");
        *holder = nullptr;
    };
    EnemyCalls.gardenDrive = [](const VxVector* p) { Note("drive", *p); };
    EnemyCalls.minimalAt = [](float x, float y, float z) { Note("animal", {x, y, z}); };
    EnemyCalls.countBlastKill = [](ObjectWork*) {};
    EnemyCalls.registerHuntPiece = [](int32_t, int32_t, const VxVector*) {};
    EnemyCalls.findHuntPiece = [](int32_t, int32_t, const VxVector*) -> int32_t { return 0; };
    EnemyCalls.collectHuntPiece = [](int32_t, int32_t, int32_t, const VxVector*) {};
}

class CarrierScene : public ::testing::Test {
protected:
    void SetUp() override {
        // Also clears the one freeze byte, which the time stop reads.
        dosktest::ResetEnemyTestWorld();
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
        Touched().clear();
        Kind6().clear();
        InstallRecorders();
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        for (int p = 0; p < kPlayerSlotCount; ++p) PlayerObjectWorks[p] = nullptr;
        CameraObjectWork = savedCamera_;
        GlobalFrameCounter = savedCounter_;
        TimeStopMask = 0;
        ResetNamieCalls();
        ResetAkahigeCalls();
        ResetEnemyCalls();
    }

    void PlacePlayer(int p, VxVector at) {
        players_[p].pos = at;
        PlayerObjectWorks[p] = &players_[p];
    }

    // A placement of `load` with the set file's angles, position and scales
    // in the given slot (a fresh one when none is given): live and loaded
    // (flags 0x8001 added to what the slot keeps), the default range.
    Task* Place(TaskCallback load, VxAngle3 angles, VxVector at, VxVector scale, SetObjectSlot* slot = nullptr) {
        Task* task = CreateTaskWithWorks(kTaskWorkObject, 2, load, "placed");
        if (task == nullptr) return nullptr;
        task->objectWork->ang = angles;
        task->objectWork->pos = at;
        task->objectWork->scale = scale;
        if (slot == nullptr) slot = &slots_[slotCount_++ % 8];
        slot->flags = uint16_t(slot->flags | 0x8001);
        slot->task = task;
        slot->unloadRangeSquared = 168100.0f;
        task->setEntry = slot;
        return task;
    }

    // One logic step: level 2 (children after their parent), the collision
    // lists emptied, deferred frees swept, the stage frame counter after.
    void Step() {
        ExecTaskLevel(2);
        CollisionResetAll();
        SweepDeferredFree(0);
        ++GlobalFrameCounter;
        ++Frame();
        Touched().clear();
        Kind6().clear();
    }
    void Steps(int n) {
        for (int i = 0; i < n; ++i) Step();
    }

    std::vector<Call> Calls(const char* what) const {
        std::vector<Call> out;
        for (const Call& c : Log())
            if (c.what == what) out.push_back(c);
        return out;
    }
    std::vector<Call> CallsIn(const char* what, int frame) const {
        std::vector<Call> out;
        for (const Call& c : Log())
            if (c.what == what && c.frame == frame) out.push_back(c);
        return out;
    }

    // The children of a task running `exec`, in their ring order.
    static std::vector<Task*> Children(const Task* parent, TaskCallback exec) {
        std::vector<Task*> out;
        if (parent == nullptr || parent->child == nullptr) return out;
        Task* head = parent->child;
        Task* c = head;
        do {
            if (c->exec == exec) out.push_back(c);
            c = c->next;
        } while (c != nullptr && c != head);
        return out;
    }

    ObjectWork players_[2];
    SetObjectSlot slots_[8];
    int slotCount_ = 0;
    ObjectWork* savedCamera_ = nullptr;
    uint32_t savedCounter_ = 0;
};

}  // namespace carriertest
