// The gun robots' scene: the hovering robots' headless scene (players as bare
// ObjectWorks, placements with slots, the kernel's calls written to the log)
// with the gun robots' outside calls written to the same log in their order,
// the collision answers scripted, and the debug output caught.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win_debug.h"
#include "src/enemy/e_virla.h"
#include "tests/support/dosk_scene.h"

namespace guntest {

using dosktest::Call;
using dosktest::Note;

// What the recorded collision queries answer: a player touch, any touch, the
// number of the touching player's task, a touch by something else.
struct Answers {
    int32_t playerTouch = 0;
    int32_t wasHit = 0;
    int32_t hitPlayer = -1;
    int32_t otherTouch = 0;
    int32_t spin = 0;
};
inline Answers& Answer() {
    static Answers a;
    return a;
}
inline std::vector<std::string>& DebugLines() {
    static std::vector<std::string> lines;
    return lines;
}

inline void InstallGunRecorders() {
    GunRobotCalls.holdSoundOnTask = [](Task* task, int32_t id, int32_t volume) -> uint8_t {
        Note("hold", {}, {}, float(EnemyTaskSoundOwner(task) != 0), id, volume);
        return 0;
    };
    GunRobotCalls.soundAt = [](const VxVector* p, int32_t id, uint32_t owner, int32_t priority,
                               int32_t volume) -> uint8_t {
        Note("soundAt", *p, {}, float(owner), id, priority * 1000 + volume);
        return 0;
    };
    GunRobotCalls.sound = [](int32_t id, uint32_t owner, int32_t priority, int32_t volume) -> uint8_t {
        Note("sound", {}, {}, float(owner), id, priority * 1000 + volume);
        return 0;
    };
    GunRobotCalls.vibrate = [](int32_t player, int32_t value, int32_t frames, int32_t strength) {
        Note("vibrate", {}, {}, float(frames), player, value * 100 + strength);
    };
    GunRobotCalls.knockBack = [](const VxVector* speed, const VxAngle3* a, int32_t player, int16_t frames) {
        Note("knock", *speed, {float(a->x), float(a->y), float(a->z)}, float(frames), player);
    };
    GunRobotCalls.countDestructed = [](int32_t points) { Note("score", {}, {}, 0, points); };
    GunRobotCalls.spinAttack = [](Task*) -> int32_t { return Answer().spin; };
    GunRobotCalls.fireBullet = [](Task* parent, const VxVector* v, uint8_t landCheck, const VxVector* p) {
        Note("bullet", *p, *v, parent != nullptr ? 1.0f : 0.0f, landCheck);
    };
    GunRobotCalls.createLaser = [](Task* parent, const VxVector* p, float length, const VxVector* v) -> Task* {
        Note("laser", *p, *v, length, parent != nullptr ? 1 : 0);
        return nullptr;
    };
    GunRobotCalls.aimLaser = [](Task* parent, const VxVector* p, const VxVector* v) {
        Note("aim", *p, *v, 0, parent != nullptr ? 1 : 0);
    };
    GunRobotCalls.fireCapture = [](Task* parent, const VxVector* p, const VxVector* v) {
        Note("capture", *p, *v, 0, parent != nullptr ? 1 : 0);
    };
    GunRobotCalls.spawnDebris = [](const ObjectWork* o, VxChunkModel* const* models, VxTexlist*) {
        int n = 0;
        while (models != nullptr && models[n] != nullptr) ++n;
        Note("debris", o->pos, {}, 0, n);
    };
    GunRobotCalls.createBall = [](int32_t player, VxObject*, VxTexlist*, const VxVector* scale,
                                  const VxVector* offset) -> Task* {
        Note("ball", *scale, offset != nullptr ? *offset : VxVector{}, 0, player);
        return nullptr;
    };
    GunRobotCalls.createJet = [](Task* parent, const VxVector* p, int32_t type, const VxVector* v) -> Task* {
        Note("jet", *p, *v, parent != nullptr ? 1.0f : 0.0f, type);
        return nullptr;
    };
    GunRobotCalls.createLight = [](Task*, const VxVector* p, int32_t type) -> Task* {
        Note("light", *p, {}, 0, type);
        return nullptr;
    };
    GunRobotCalls.smokeRing = [](const VxVector* c, float radius, float size, int32_t count) {
        Note("smoke", *c, {radius, size, 0}, 0, count);
    };
    GunRobotCalls.playerTouch = [](Task*) -> int32_t { return Answer().playerTouch; };
    GunRobotCalls.wasHit = [](Task*) -> int32_t { return Answer().wasHit; };
    GunRobotCalls.hitPlayerNumber = [](Task*) -> int32_t { return Answer().hitPlayer; };
    GunRobotCalls.otherTouch = [](Task*) -> int32_t { return Answer().otherTouch; };
    EnemyCalls.stopOwnerSounds = [](uint32_t owner) { Note("stop", {}, {}, 0, int32_t(owner)); };
}

inline void CatchDebugLine(const char* text, void*) { DebugLines().emplace_back(text); }

class GunRobotScene : public dosktest::DoskScene {
protected:
    void SetUp() override {
        DoskScene::SetUp();
        Answer() = Answers{};
        DebugLines().clear();
        InstallGunRecorders();
        win::SetDebugOutputSink(&CatchDebugLine, nullptr);
    }
    void TearDown() override {
        win::SetDebugOutputSink(nullptr, nullptr);
        ResetGunRobotCalls();
        DoskScene::TearDown();
    }
    // A fresh start inside a table loop: no tasks, an empty log, no answers.
    void Fresh() {
        FreeAllTasks();
        SweepDeferredFree(1);
        CollisionResetAll();
        ClearEnemyGroupCounts();
        dosktest::Log().clear();
        dosktest::Frame() = 0;
        DebugLines().clear();
        Answer() = Answers{};
        for (int p = 0; p < kPlayerSlotCount; ++p) PlayerObjectWorks[p] = nullptr;
    }
    int Said(const std::string& line) const {
        int n = 0;
        for (const std::string& l : DebugLines()) n += l == line ? 1 : 0;
        return n;
    }
};

}  // namespace guntest
