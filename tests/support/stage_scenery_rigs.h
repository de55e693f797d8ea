// The logic scenes stages share for their scenery and platforms: a scenery
// scene with the stage's item overrides cleared before and after each test and
// plain sound tables playing, objects placed and run through their loaders,
// and (for platforms) the stage's elevator slots checked empty at the end.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>

#include "port/vx_object.h"
#include "src/kernel/task.h"
#include "src/player/player_flags.h"
#include "src/sound/sound.h"
#include "tests/support/plain_sound_table.h"
#include "tests/support/scenery_scene.h"

namespace stagetest {

// `Overrides` is the stage's item override array; one listener at the origin
// and table slot 0 playing.
template <auto& Overrides>
class StageSceneryRig : public scenerytest::SceneryScene {
protected:
    void SetUp() override {
        SceneryScene::SetUp();
        if (HasFatalFailure()) return;
        for (auto& o : Overrides) o = nullptr;
        sound_.Start({0});
        SoundListeners[0] = VxVector{0.0f, 0.0f, 0.0f};
    }
    void TearDown() override {
        sound_.Stop();
        for (auto& o : Overrides) o = nullptr;
        SceneryScene::TearDown();
    }
    // A placed object run through its loader.
    Task* Loaded(TaskCallback load, VxVector at = {10.0f, 0.0f, 0.0f}, VxAngle3 ang = {0, 0, 0}) {
        Task* t = Place(load, at, ang);
        if (t != nullptr) t->exec(t);
        return t;
    }
    // A placement with its scale, its works and a slot that keeps `saved`,
    // run through its loader.
    Task* PlacedKeeping(TaskCallback load, VxVector at, VxAngle3 ang, VxVector scale, uint8_t saved,
                        uint32_t works = kTaskWorkObject) {
        Task* t = Place(load, at, ang, works);
        if (t == nullptr) return nullptr;
        t->objectWork->scale = scale;
        t->setEntry->savedByte = saved;
        t->exec(t);
        return t;
    }
    // The channels playing `effect` for `owner`, and the life of the last.
    static int Playing(int32_t effect, uint32_t owner, int32_t* life = nullptr) {
        int n = 0;
        for (const SoundChannel& c : SoundChannels) {
            if ((c.state & kChannelUsed) == 0 || c.effect != effect || c.owner != owner) continue;
            ++n;
            if (life != nullptr) *life = c.life;
        }
        return n;
    }
    soundtest::PlainSoundTables sound_;
};

// `Overrides` as above, `Elevators` the stage's elevator slots (cleared before
// each test, and expected cleared by the objects after it); table slots 0 and
// 1 playing, the sound-call record reset.
template <auto& Overrides, auto& Elevators>
class StagePlatformRig : public scenerytest::SceneryScene {
protected:
    void SetUp() override {
        SceneryScene::SetUp();
        if (HasFatalFailure()) return;
        for (auto& o : Overrides) o = nullptr;
        for (Task*& e : Elevators) e = nullptr;
        sound_.Start({0, 1}, 64);
        ResetSoundCallRecord();
    }
    void TearDown() override {
        sound_.Stop();
        for (auto& o : Overrides) o = nullptr;
        SceneryScene::TearDown();
        for (Task*& e : Elevators) EXPECT_EQ(e, nullptr);
        for (Task*& e : Elevators) e = nullptr;
    }
    template <class Item>
    static void Supply(Item item, const void* record) {
        Overrides[int(item)] = record;
    }
    // A placed platform (object and aux work, a slot holding `saved`) run
    // through its loader.
    Task* Platform(TaskCallback load, VxVector at, VxVector scale = {0, 0, 0}, VxAngle3 ang = {0, 0, 0},
                   uint8_t saved = 0) {
        Task* t = Place(load, at, ang, kTaskWorkObject | kTaskWorkAux);
        if (t == nullptr) return nullptr;
        t->objectWork->scale = scale;
        t->setEntry->savedByte = saved;
        t->exec(t);
        return t;
    }
    // Player p standing on the task (or on nothing with null).
    void StandOn(Task* t, int p = 0) {
        if (t != nullptr) players_[p]->objectWork->flags |= kPlayerFlagOnGround;
        else players_[p]->objectWork->flags &= uint16_t(~kPlayerFlagOnGround);
        works_[p].objectUnder = t;
    }
    // The life of the channel playing `effect` for the task, or -1.
    static int32_t SoundLife(const Task* t, int32_t effect) {
        for (const SoundChannel& c : SoundChannels)
            if ((c.state & kChannelUsed) != 0 && c.effect == effect && c.owner == SoundOwnerKey(t->objectWork))
                return c.life;
        return -1;
    }
    soundtest::PlainSoundTables sound_;
};

}  // namespace stagetest
