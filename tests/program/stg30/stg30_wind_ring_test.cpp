// The space stages' wind ring and tunnel sound, through the ordered sound-call
// record and the engine's channels. The ring: a player passing within 30
// gives the rush (effect 8, no owner) once, again only after three frames
// without a player inside; while a player is within 400 the one hum channel
// (effect 7, +80, 120 frames) follows the ring that last ran; the spin steps
// 144 a frame; frozen, neither turns nor sounds. The tunnel point: only a
// player within 15 falling (velocity y below 0) hears the rush, effect 1 on
// stage 30 and 9 on stage 40, for 70 frames.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/kernel/game_flow.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/player/player.h"
#include "src/sound/sound.h"
#include "src/stg30/space_data.h"
#include "src/stg30/wind_ring.h"
#include "tests/support/stage_scenery_rigs.h"

namespace stg30_wind_ring_test {

using Calls = std::vector<std::string>;

class Stg30WindRingTest : public stagetest::StageSceneryRig<Stg30SpaceOverride> {
protected:
    void SetUp() override {
        StageSceneryRig::SetUp();
        if (HasFatalFailure()) return;
        CurrentStage = 30;
        FreezeByte = 0;
        for (auto& o : Stg40SpaceOverride) o = nullptr;
        for (int p = 0; p < 2; ++p) {
            velocity_[p] = PlayerVelocityWork{};
            PlayerVelocityWorks[p] = &velocity_[p];
        }
    }
    void TearDown() override {
        FreezeByte = 0;
        for (PlayerVelocityWork*& w : PlayerVelocityWorks) w = nullptr;
        StageSceneryRig::TearDown();
    }
    void Fall(int p, float vy) { PlayerVelocityOf(&velocity_[p])->velocity = {0.0f, vy, 0.0f}; }
    // One frame of the task's exec with the call record cleared first.
    static Calls Step(Task* t) {
        ResetSoundCallRecord();
        t->exec(t);
        return SoundCallSequence();
    }
    static const SoundChannel* Channel(int32_t effect, uint32_t owner) {
        for (const SoundChannel& c : SoundChannels)
            if ((c.state & kChannelUsed) != 0 && c.effect == effect && c.owner == owner) return &c;
        return nullptr;
    }
    PlayerVelocityWork velocity_[2];
};

TEST_F(Stg30WindRingTest, APassingPlayerHearsTheRushOnceAndTheHumFollowsTheRing) {
    const VxVector at = {0.0f, 100.0f, 0.0f};
    Task* ring = Loaded(&LoadWindRing, at);
    ASSERT_NE(ring, nullptr);
    ASSERT_EQ(ring->exec, &WindRingExec);
    ASSERT_EQ(ring->display, &WindRingDisplay);
    const Calls none = {}, hum = {"PlaySoundEffectTimedAt"}, rush = {"PlaySoundEffect", "PlaySoundEffectTimedAt"};
    // Frame by frame: the player's distance from the ring's centre and the
    // calls heard. Inside 30 on frames 1-3, out on 4-5, in on 6 (the counter
    // still 1: no rush), out on 7-9 (3, 2, 1, then 0), in on 10: the rush;
    // then beyond the hum's 400 (inside the slot's range of 410).
    struct Case {
        float distance;
        Calls calls;
    };
    const Case frames[] = {
        {35.0f, hum}, {10.0f, rush}, {0.0f, hum},  {29.0f, hum}, {31.0f, hum},  {200.0f, hum},
        {5.0f, hum},  {40.0f, hum},  {50.0f, hum}, {60.0f, hum}, {20.0f, rush}, {405.0f, none},
    };
    int n = 0;
    for (const Case& c : frames) {
        SCOPED_TRACE(n++);
        SetPlayer(0, 0, {at.x + c.distance, at.y, at.z});
        EXPECT_EQ(Step(ring), c.calls);
    }
    // The rush without an owner; the hum the ring's shared owner, +80, timed
    // 120 frames, at the ring.
    const SoundChannel* r = Channel(kWindRingRushEffect, 0);
    ASSERT_NE(r, nullptr);
    const SoundChannel* h = Channel(kWindRingHumEffect, kWindRingHumOwner);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->volumeOffset, 80);
    EXPECT_EQ(h->life, 120);
    EXPECT_FLOAT_EQ(h->position.y, at.y);
    // Twelve frames of spin, 144 each.
    EXPECT_EQ(ring->objectWork->spare, uint16_t(12 * 144));
}

TEST_F(Stg30WindRingTest, TwoRingsShareOneHumThatMovesToTheLastRingRun) {
    Task* a = Loaded(&LoadWindRing, {0.0f, 0.0f, 0.0f});
    Task* b = Loaded(&LoadWindRing, {300.0f, 0.0f, 0.0f});
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    SetPlayer(0, 0, {150.0f, 0.0f, 0.0f});
    for (int f = 0; f < 3; ++f) {
        a->exec(a);
        b->exec(b);
        EXPECT_EQ(Playing(kWindRingHumEffect, kWindRingHumOwner), 1);
        const SoundChannel* h = Channel(kWindRingHumEffect, kWindRingHumOwner);
        ASSERT_NE(h, nullptr);
        EXPECT_FLOAT_EQ(h->position.x, 300.0f) << "at ring B, which ran last";
        a->exec(a);
        h = Channel(kWindRingHumEffect, kWindRingHumOwner);
        ASSERT_NE(h, nullptr);
        EXPECT_FLOAT_EQ(h->position.x, 0.0f) << "back at ring A";
    }
}

TEST_F(Stg30WindRingTest, FrozenTheRingNeitherTurnsNorSounds) {
    Task* ring = Loaded(&LoadWindRing, {0.0f, 0.0f, 0.0f});
    ASSERT_NE(ring, nullptr);
    SetPlayer(0, 0, {0.0f, 0.0f, 0.0f});
    FreezeByte = 1;
    for (int f = 0; f < 5; ++f) EXPECT_TRUE(Step(ring).empty());
    EXPECT_EQ(ring->objectWork->spare, 0u);
    // Frozen inside, the counter stayed 0: the first frame after gives the rush.
    FreezeByte = 0;
    EXPECT_EQ(Step(ring), (Calls{"PlaySoundEffect", "PlaySoundEffectTimedAt"}));
    EXPECT_EQ(ring->objectWork->spare, 144u);
}

// Each case: the stage, which player, its distance from the point and its
// velocity y; whether the rush plays.
TEST_F(Stg30WindRingTest, OnlyAFallingPlayerAtTheTunnelPointHearsTheRush) {
    MakePlayer(1);
    struct Case {
        int16_t stage;
        int player;
        float distance, vy;
        int32_t effect;  // 0: nothing heard
    };
    const Case cases[] = {
        {30, 0, 0.0f, -5.0f, 0x0001}, {40, 0, 0.0f, -5.0f, 0x0009}, {30, 0, 14.0f, -0.01f, 0x0001},
        {30, 0, 16.0f, -5.0f, 0},     {30, 0, 0.0f, 0.0f, 0},       {30, 0, 0.0f, 3.0f, 0},
        {40, 1, 5.0f, -2.0f, 0x0009}, {40, 1, 5.0f, 2.0f, 0},
    };
    const VxVector at = {0.0f, -500.0f, 0.0f};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.stage << " player " << c.player << " d " << c.distance << " vy " << c.vy);
        StopAllSoundEffects();
        CurrentStage = c.stage;
        SetPlayer(0, 0, {0.0f, 4000.0f, 0.0f}, 0);
        SetPlayer(0, 0, {0.0f, 5000.0f, 0.0f}, 1);
        SetPlayer(0, 0, {at.x + c.distance, at.y, at.z}, c.player);
        Task* point = Loaded(&LoadTunnelSound, at);
        ASSERT_NE(point, nullptr);
        ASSERT_EQ(point->exec, &TunnelSoundExec);
        Fall(c.player, c.vy);
        Fall(1 - c.player, -5.0f);
        const Calls calls = Step(point);
        if (c.effect == 0) {
            EXPECT_TRUE(calls.empty());
        } else {
            EXPECT_EQ(calls, Calls{"PlaySoundEffectTimed"});
            const SoundChannel* ch = Channel(c.effect, kTunnelSoundOwner);
            ASSERT_NE(ch, nullptr);
            EXPECT_EQ(ch->life, 70);
        }
        // Frozen: nothing.
        FreezeByte = 1;
        EXPECT_TRUE(Step(point).empty());
        FreezeByte = 0;
        FreeTask(point);
    }
}

}  // namespace stg30_wind_ring_test
