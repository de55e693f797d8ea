// Stage 6's propeller float with a scripted player: the throw of a landing on
// the pad (speed, reversed and limited horizontal motion, no-control frames,
// sound and rumble), no bounce from a side touch, the dip and its recovery,
// the blades' turn, the time stop, the range and the plain box drawn without
// the float's model.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/crt.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/player/playerload.h"
#include "src/player/player_service.h"
#include "src/sound/sound.h"
#include "src/stg06/propeller.h"
#include "tests/support/plain_sound_table.h"

namespace {

PlayerVelocity* PropVelocity(int p) { return PlayerVelocityOf(PlayerVelocityWorks[p]); }

class PropellerTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        InitPlayerCommon();
        sound_.Start({0});
        TwoPlayerMode = 0;
        DemoMode = 0;
        TimeStopMask = 0;
        CollisionResetAll();
        crt::srand(11);
        ASSERT_NE(LoadTestCharacter(0, 0, "TestPlayer"), nullptr);
        PlayerObjectWorks[0]->pos = {200, 0, 0};
        std::memset(&slot_, 0, sizeof slot_);
        slot_.flags = kSetSlotActive | kSetSlotLoaded;
        slot_.unloadRangeSquared = kSetUnloadRangeSquared;
    }
    void TearDown() override {
        FreeAllTasks();
        for (int p = 0; p < kPlayerSlotCount; ++p) ReleasePlayerWork(p);
        FreePlayerCommon();
        SweepDeferredFree(1);
        sound_.Stop();
        TimeStopMask = 0;
    }
    Task* Place(VxVector at = {0, 0, 0}) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, PropellerLoad, "PNP");
        t->objectWork->pos = at;
        t->setEntry = &slot_;
        return t;
    }
    void Step(bool touches) {
        ExecTaskLevel(2);
        if (touches && PlayerTasks[0] != nullptr) CollisionRegister(PlayerTasks[0]);
        CollisionPass();
        SweepDeferredFree(0);
    }
    static int PropPlaying(int32_t effect) {
        int n = 0;
        for (const SoundChannel& c : SoundChannels)
            if ((c.state & kChannelUsed) != 0 && c.effect == effect) ++n;
        return n;
    }
    SetObjectSlot slot_{};
    soundtest::PlainSoundTables sound_;
};

// The float's rest height and a landing: the player, falling with `v`, stands
// on the pad for one pass, then the float's next exec throws him.
class PropellerLandingTest : public PropellerTest {
protected:
    Task* Landed(const VxVector& v, const VxVector& at = {0, 12, 0}) {
        Task* t = Place();
        Step(false);  // the load
        EXPECT_EQ(t->exec, PropellerExec);
        PlayerObjectWorks[0]->pos = at;
        PropVelocity(0)->velocity = v;
        PlayerWorks[0]->noControlTimer = 0;
        ResetSoundCallRecord();
        Step(true);                      // the pass sees the touch
        PlayerObjectWorks[0]->pos = at;  // where the pass may have pushed him from
        Step(false);                     // the exec reads it
        return t;
    }
};

TEST_F(PropellerTest, LoadsAtNineteenAboveItsPlacementWithFiveShapes) {
    Task* t = Place({30, 40, 50});
    Step(false);
    ASSERT_EQ(t->exec, PropellerExec);
    const ObjectWork* o = t->objectWork;
    EXPECT_FLOAT_EQ(o->pos.y, 59.0f);
    EXPECT_EQ(o->kind, 9);
    EXPECT_FLOAT_EQ(PropellerWorkOf(t)->baseHeight, 40.0f);
    ASSERT_NE(o->collision, nullptr);
    EXPECT_EQ(o->collision->collisionClass, 4);
    ASSERT_EQ(o->collision->shapeCount, 5);
    EXPECT_NE(o->collision->flags & 0x40, 0);
    const CollisionShape* s = o->collision->shapes;
    EXPECT_EQ(s[0].form, kShapeSphere);
    EXPECT_EQ(s[0].classMask, 0x70);
    EXPECT_FLOAT_EQ(s[0].a, 8.0f);
    EXPECT_FLOAT_EQ(s[0].centre.y, -8.0f);
    EXPECT_EQ(s[1].form, kShapeCapsule);
    EXPECT_FLOAT_EQ(s[1].centre.y, -16.44f);
    EXPECT_FLOAT_EQ(s[1].a, 6.0f);
    EXPECT_FLOAT_EQ(s[1].b, 10.0f);
    for (int k = 2; k < 5; ++k) {
        EXPECT_EQ(s[k].form, kShapeBox) << k;
        EXPECT_EQ(s[k].kind, 11) << k;
        EXPECT_FLOAT_EQ(s[k].a, 7.0f);
        EXPECT_FLOAT_EQ(s[k].b, 6.5f);
        EXPECT_FLOAT_EQ(s[k].c, 1.0f);
    }
    // At rest it stays put.
    for (int i = 0; i < 50; ++i) Step(false);
    EXPECT_FLOAT_EQ(o->pos.y, 59.0f);
}

TEST_F(PropellerLandingTest, ALandingOnThePadThrowsThePlayerBackUp) {
    struct Case {
        VxVector v;
        float outH;  // the horizontal speed he leaves with (reversed)
    } const cases[] = {
        {{0.6f, -2.939388f, 0.0f}, 0.4f},  // speed 3: 0.6 limited to 0.4
        {{0.0f, -2.99f, 0.25f}, 0.2f},     // fast, 0.25 across: 0.2
        {{0.0f, -2.9f, 0.005f}, 0.005f},   // fast, almost straight down: kept
        {{0.3f, -1.0f, 0.0f}, 0.3f},       // slow: kept
        {{0.0f, -0.5f, 0.0f}, 0.0f},       // slower than 1: thrown at 1.1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.v.y);
        Task* t = Landed(c.v);
        const float s = std::sqrt(c.v.x * c.v.x + c.v.y * c.v.y + c.v.z * c.v.z);
        const float up = (s < 1.0f ? 1.0f : s) + 0.1f;
        const float h = std::sqrt(c.v.x * c.v.x + c.v.z * c.v.z);
        const VxVector v = PropVelocity(0)->velocity;
        EXPECT_NEAR(v.y, up, 1e-4f);
        EXPECT_NEAR(std::sqrt(v.x * v.x + v.z * v.z), c.outH, 1e-4f);
        if (h > 0.0f) {  // reversed
            EXPECT_NEAR(v.x, -c.v.x / h * c.outH, 1e-4f);
            EXPECT_NEAR(v.z, -c.v.z / h * c.outH, 1e-4f);
        }
        EXPECT_EQ(PlayerWorks[0]->noControlTimer, 13);
        EXPECT_NEAR(PlayerObjectWorks[0]->pos.y, 12.1f, 1e-4f);
        // The dip: 23 frames, one already gone with the landing frame.
        EXPECT_EQ(t->objectWork->character, 22);
        EXPECT_EQ(PropPlaying(0x0000), 1);
        EXPECT_EQ(SoundCallCount("Vibrate"), 1);
        StopAllSoundEffects();
        FreeTask(t);
        SweepDeferredFree(1);
    }
}

TEST_F(PropellerLandingTest, AFastLanderFacesAwayFromTheFloat) {
    // From (0, 12, 1.5) the heading from the float to him is atan2(0, 1.5) = 0:
    // he faces 0xC000.
    Landed({0.6f, -2.939388f, 0.0f}, {0, 12, 1.5f});
    EXPECT_NEAR(PropVelocity(0)->velocity.y, 3.1f, 1e-4f);
    EXPECT_EQ(PlayerObjectWorks[0]->ang.y & 0xFFFF, 0xC000);
}

TEST_F(PropellerLandingTest, ARisingPlayerOnThePadKeepsHisSpeedButTheFloatDips) {
    Task* t = Landed({0.3f, 0.5f, 0.0f});
    const VxVector v = PropVelocity(0)->velocity;
    EXPECT_FLOAT_EQ(v.x, 0.3f);
    EXPECT_FLOAT_EQ(v.y, 0.5f);
    EXPECT_EQ(PlayerWorks[0]->noControlTimer, 0);
    EXPECT_EQ(t->objectWork->character, 22);
}

TEST_F(PropellerLandingTest, ASideTouchDoesNotBounce) {
    // Beside the body, clear of the pad: the pass reports the body (shape 1).
    Task* t = Landed({0.0f, -1.0f, 0.0f}, {9, 2, 0});
    const VxVector v = PropVelocity(0)->velocity;
    EXPECT_FLOAT_EQ(v.y, -1.0f);
    EXPECT_FLOAT_EQ(v.x, 0.0f);
    EXPECT_EQ(PlayerWorks[0]->noControlTimer, 0);
    EXPECT_EQ(t->objectWork->character, 0);
    EXPECT_EQ(PropPlaying(0x0000), 0);
    EXPECT_EQ(SoundCallCount("Vibrate"), 0);
}

TEST_F(PropellerLandingTest, TheDipRunsTwentyThreeFramesAndTheFloatSettles) {
    Task* t = Landed({0.6f, -2.939388f, 0.0f});
    PlayerObjectWorks[0]->pos = {200, 0, 0};
    const PropellerWork* w = PropellerWorkOf(t);
    // After the landing frame: the rise speed (-0.33 s + 1.75 s / 23), less
    // and back 0.1 at the bottom, x 0.97.
    const float s = 3.0f;
    EXPECT_NEAR(w->riseSpeed, (-0.33f * s + 1.75f * s / 23.0f) * 0.97f, 1e-4f);
    EXPECT_FLOAT_EQ(w->recoverStep, 1.75f * s / 23.0f);
    int dipEffectFrame = -1;
    float highest = t->objectWork->pos.y;
    for (int frame = 2; frame <= 400; ++frame) {
        Step(false);
        const int left = t->objectWork->character;
        if (frame <= 23) {
            EXPECT_EQ(left, 23 - frame) << frame;
            // Not carried while the pad is down (above 17 frames left).
            EXPECT_EQ((t->objectWork->collision->flags & 0x40) != 0, left <= 17) << frame;
        } else {
            EXPECT_EQ(left, 0) << frame;
        }
        if (dipEffectFrame < 0 && PropPlaying(0x0001) > 0) dipEffectFrame = frame;
        if (t->objectWork->pos.y > highest) highest = t->objectWork->pos.y;
    }
    EXPECT_EQ(dipEffectFrame, 13);  // 10 frames left
    EXPECT_GT(highest, 19.0f);      // the recovery lifts it
    EXPECT_LE(highest, 69.0f);      // never above base + scale y + 50
    EXPECT_FLOAT_EQ(t->objectWork->pos.y, 19.0f);
}

TEST_F(PropellerLandingTest, TheBladesTurnWithThePropeller) {
    Task* t = Landed({0.6f, -2.939388f, 0.0f});
    PlayerObjectWorks[0]->pos = {200, 0, 0};
    for (int i = 0; i < 5; ++i) Step(false);
    const PropellerWork* w = PropellerWorkOf(t);
    ASSERT_NE(w->angle, 0);
    const CollisionShape* s = t->objectWork->collision->shapes;
    for (int k = 0; k < 3; ++k) {
        const int32_t a = int32_t(int16_t(uint16_t(-w->angle - 5461 + 21845 * k)));
        EXPECT_EQ(int16_t(uint16_t(s[2 + k].angleY)), a) << k;
        // Yaw 0 faces +x and a quarter turn faces -z.
        const double r = a * 2.0 * 3.14159265358979 / 65536.0;
        EXPECT_NEAR(s[2 + k].centre.x, 9.0 * std::cos(r), 2e-3) << k;
        EXPECT_NEAR(s[2 + k].centre.z, -9.0 * std::sin(r), 2e-3) << k;
        EXPECT_FLOAT_EQ(s[2 + k].centre.y, -16.0f) << k;
    }
}

TEST_F(PropellerLandingTest, TheTimeStopHoldsTheFloatUnlessItWasMoved) {
    Task* t = Landed({0.6f, -2.939388f, 0.0f});
    PlayerObjectWorks[0]->pos = {200, 0, 0};
    const PropellerWork* w = PropellerWorkOf(t);
    TimeStopMask = 2;
    const int32_t angle = w->angle;
    const float rise = w->riseSpeed;
    for (int i = 0; i < 10; ++i) Step(false);
    EXPECT_EQ(t->objectWork->character, 22);
    EXPECT_EQ(w->angle, angle);
    EXPECT_FLOAT_EQ(w->riseSpeed, rise);
    // Still registered: the player standing on it is still reported.
    PlayerObjectWorks[0]->pos = {0, 12, 0};
    Step(true);
    EXPECT_NE(t->objectWork->collision->lastPartner, nullptr);
    PlayerObjectWorks[0]->pos = {200, 0, 0};
    Step(false);  // (the contact re-starts the dip)
    const int left = t->objectWork->character;
    // Moved this frame: it runs.
    t->spare[1] = 1;
    Step(false);
    EXPECT_EQ(t->objectWork->character, left - 1);
    EXPECT_EQ(t->spare[1], 1u) << "kept while the time stop lasts";
    TimeStopMask = 0;
    Step(false);
    EXPECT_EQ(t->spare[1], 0u);
    EXPECT_EQ(t->objectWork->character, left - 2);
}

TEST_F(PropellerTest, TheFloatBumpsAtItsRestAndStopsAtItsTop) {
    Task* t = Place({0, 100, 0});
    t->objectWork->scale.y = 5.0f;
    Step(false);
    PropellerWork* w = PropellerWorkOf(t);
    // Falling fast onto its rest height: a bump, the speed cut to -1 x 0.97.
    w->riseSpeed = -2.0f;
    Step(false);
    EXPECT_EQ(PropPlaying(0x0002), 1);
    EXPECT_FLOAT_EQ(t->objectWork->pos.y, 119.0f);
    EXPECT_FLOAT_EQ(w->riseSpeed, -0.97f);
    StopAllSoundEffects();
    // Slowly onto it: no bump.
    w->riseSpeed = -0.5f;
    Step(false);
    EXPECT_EQ(PropPlaying(0x0002), 0);
    // Thrown up hard: never above base + scale y + 50.
    w->riseSpeed = 30.0f;
    float highest = 0.0f;
    for (int i = 0; i < 10; ++i) {
        Step(false);
        highest = std::fmax(highest, t->objectWork->pos.y);
    }
    EXPECT_FLOAT_EQ(highest, 155.0f);
}

TEST_F(PropellerTest, TheHorizontalLimitOfAFastLanding) {
    struct Case {
        float speed, vx, vz, outX, outZ;
    } const cases[] = {
        {3.0f, 0.6f, 0.8f, 0.24f, 0.32f},    // |h| 1 -> 0.4
        {3.0f, 0.3f, 0.0f, 0.2f, 0.0f},      // |h| 0.3 -> 0.2
        {3.0f, 0.005f, 0.0f, 0.005f, 0.0f},  // tiny: kept
        {2.0f, 0.6f, 0.8f, 0.6f, 0.8f},      // not fast: kept
    };
    for (const Case& c : cases) {
        float x = c.vx, z = c.vz;
        PropellerLimitHorizontal(c.speed, &x, &z);
        EXPECT_NEAR(x, c.outX, 1e-6f) << c.speed << " " << c.vx;
        EXPECT_NEAR(z, c.outZ, 1e-6f) << c.speed << " " << c.vx;
    }
}

TEST_F(PropellerTest, TheDestructorFreesTheRecordAndClearsTheSlot) {
    Task* t = Place();
    Step(false);
    PropellerWork* w = PropellerWorkOf(t);
    ASSERT_NE(w, nullptr);
    PropellerDestructor(t);
    EXPECT_EQ(t->velocityWork, nullptr);
    EXPECT_FALSE(IsLiveGameBlock(reinterpret_cast<uint8_t*>(w) - sizeof(uint32_t))) << "the tagged block is released";
}

}  // namespace
