// The time switch and its countdown: the tick-delay law, the countdown length
// of a placement, a ball held out keeping the count full and silent, the ticks
// starting ten settled frames after release, a hit starting the count at once,
// the freeze byte while it runs, the end sound, the tick halves of the last 40
// frames and a switch that ends clearing the freeze.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "src/land/c_colli.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/player/player.h"
#include "src/object/set.h"
#include "src/sound/sound.h"
#include "src/stagecommon/car_crash.h"
#include "src/stg34/last_kit_objects.h"
#include "src/stg34/o_time_switch.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "support/object_step_frame.h"

namespace {

constexpr SeEntry kRows[16] = {{5, 10, 0, 0, 0, 0},  {5, 10, 0, 0, 1, 0},  {5, 10, 0, 0, 2, 0},  {5, 10, 0, 0, 3, 0},
                               {5, 10, 0, 0, 4, 0},  {5, 10, 0, 0, 5, 0},  {5, 10, 0, 0, 6, 0},  {5, 10, 0, 0, 7, 0},
                               {5, 10, 0, 0, 8, 0},  {5, 10, 0, 0, 9, 0},  {5, 10, 0, 0, 10, 0}, {5, 10, 0, 0, 11, 0},
                               {5, 10, 0, 0, 12, 0}, {5, 10, 0, 0, 13, 0}, {5, 10, 0, 0, 14, 0}, {5, 10, 0, 0, 15, 0}};
constexpr SeTable kTable{16, kRows};

class TimeSwitchTest : public ::testing::Test {
protected:
    void SetUp() override {
        frame_.Begin(1000);
        InitSound();
        SoundEffectTables[1] = &kTable;  // the end sound 0x1002
        SoundEffectTables[8] = &kTable;  // the tick 0x800e
        SoundListeners[0] = VxVector{0, 0, 0};
    }
    void TearDown() override {
        StopAllSoundEffects();
        SoundEffectTables[1] = nullptr;
        SoundEffectTables[8] = nullptr;
        ExitSound();
        FreeAllTasks();
        frame_.End();
        EXPECT_EQ(CountDown.manager, nullptr);
    }

    // A switch placed upright at the origin with a countdown of `length`
    // frames (scale z), loaded by its first step.
    Task* PlaceSwitch(float length, VxAngle3 ang = {0, 0, 0}) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, &ObjectTimeSwitch, "CC SWITCH");
        if (t == nullptr) return nullptr;
        t->objectWork->ang = ang;
        t->objectWork->pos = {0.0f, 0.0f, 0.0f};
        t->objectWork->scale = {1.0f, 1.0f, length};
        slot_.flags = kSetSlotKeepLoaded | kSetSlotLoaded | kSetSlotActive;
        slot_.task = t;
        slot_.unloadRangeSquared = 640000.0f;
        t->setEntry = &slot_;
        ExecTaskLevel(2);  // the load
        return t;
    }
    // One logic step of the objects; returns which of the two sounds started
    // on it (owner: the countdown task).
    struct Heard {
        bool tick = false, end = false;
        int tickVolume = 0;  // the tick channel's volume offset
    };
    Heard Step() {
        ExecTaskLevel(2);
        SweepDeferredFree(0);
        ++GlobalFrameCounter;
        Heard h;
        const uint32_t owner = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(CountDown.manager));
        for (const SoundChannel& c : SoundChannels) {
            if ((c.state & kChannelUsed) == 0 || c.owner != owner) continue;
            if (c.effect == kTimeSwitchTickEffect) {
                h.tick = true;
                h.tickVolume = c.volumeOffset;
            }
            if (c.effect == kTimeSwitchEndEffect) h.end = true;
        }
        // Heard once: the next step shows only what it starts itself.
        StopOwnerSoundEffects(owner);
        return h;
    }

    ObjectWork player0_{}, player1_{};
    SetObjectSlot slot_{};
    sampletest::ObjectStepFrame frame_;
};

TEST(TimeSwitchLaws, TickDelayShortensTowardTheEnd) {
    // t = remaining - 40; 1 when t <= 0, else 1 + trunc(0.06 t) with the
    // toggle set, 1 + trunc(0.04 t) with it clear.
    struct Case {
        int32_t remaining, toggle, delay;
    } const cases[] = {
        {0, 0, 1},   {0, 1, 1},   {40, 1, 1},   {41, 1, 1},   {50, 1, 1}, {50, 0, 1},
        {100, 1, 4}, {100, 0, 3}, {550, 1, 31}, {550, 0, 21}, {-5, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.remaining << " " << c.toggle);
        EXPECT_EQ(CountDownTickDelay(c.remaining, c.toggle), c.delay);
    }
}

TEST(TimeSwitchLaws, CountdownLengthIsCheckedWhereRead) {
    struct Case {
        float scaleZ;
        int32_t frames;
    } const cases[] = {
        {300.0f, 300},
        {300.9f, 300},
        {0.5f, 0},
        {0.0f, 0},
        {-120.0f, 0},
        {std::numeric_limits<float>::quiet_NaN(), 0},
        {std::numeric_limits<float>::infinity(), 0},
        {-std::numeric_limits<float>::infinity(), 0},
        {3.0e9f, kTimeSwitchMaxLength},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scaleZ);
        EXPECT_EQ(TimeSwitchLength(c.scaleZ), c.frames);
    }
}

TEST(TimeSwitchLaws, BallColourBlendsFromDimToLit) {
    EXPECT_EQ(TimeSwitchBallColour(0), 0xff30304fu);
    EXPECT_EQ(TimeSwitchBallColour(255), 0xffeeeeddu);
    // Half way: each channel about midway (0x30..0xee -> 0x8f, 0x4f..0xdd -> 0x96).
    const uint32_t half = TimeSwitchBallColour(128);
    EXPECT_NEAR(double(half >> 16 & 0xff), (0x30 + (0xee - 0x30) * 128.0 / 255.0), 1.0);
    EXPECT_NEAR(double(half & 0xff), (0x4f + (0xdd - 0x4f) * 128.0 / 255.0), 1.0);
}

TEST_F(TimeSwitchTest, LoadMakesOneManagerAndTheBallChild) {
    Task* a = PlaceSwitch(300.0f);
    ASSERT_NE(a, nullptr);
    Task* manager = CountDown.manager;
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->exec, &CountDownTimerManagerTaskExec);
    ASSERT_NE(a->child, nullptr);
    ASSERT_NE(TimeSwitchWorkOf(a), nullptr);
    Task* b = PlaceSwitch(100.0f);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(CountDown.manager, manager);
    // Left alone nothing counts and nothing is frozen.
    for (int i = 0; i < 20; ++i) {
        const Heard h = Step();
        EXPECT_FALSE(h.tick);
        EXPECT_EQ(WorldFreeze, 0);
    }
    EXPECT_EQ(CountDown.remaining, 0);
    // The ball child sits at the stick's top.
    const VxVector ball = a->child->objectWork->pos;
    EXPECT_NEAR(ball.y, kTimeSwitchStickTop, 1e-4);
    EXPECT_NEAR(ball.x, 0.0f, 1e-4);
}

// Player 0 stands against the ball: the count stays full (after the one tick
// of its start) and the world stays frozen; once he leaves, the count holds
// until the ball has been settled ten frames, then runs down.
TEST_F(TimeSwitchTest, HeldOutBallKeepsTheCountFullAndSilent) {
    constexpr int32_t kLength = 300;
    Task* sw = PlaceSwitch(float(kLength));
    ASSERT_NE(sw, nullptr);
    // His body centre (7.5 above his feet) level with the ball, 2 to its side:
    // within his reach of 3.5.
    player0_.pos = {2.0f, kTimeSwitchStickTop - 7.5f, 0.0f};
    PlayerObjectWorks[0] = &player0_;
    int ticks = 0;
    for (int i = 0; i < 60; ++i) {
        const Heard h = Step();
        if (h.tick) ++ticks;
        if (i > 0) {
            EXPECT_EQ(CountDown.remaining, kLength) << i;
            EXPECT_EQ(WorldFreeze, 2) << i;
        }
    }
    EXPECT_EQ(ticks, 1);  // only the start
    // The ball was shoved away from him.
    EXPECT_LT(TimeSwitchWorkOf(sw)->offset.x, -0.8f);

    // He steps back out of reach (still within 400, so the ball moves).
    player0_.pos = {60.0f, 0.0f, 0.0f};
    int lastOut = -1, firstRun = -1;
    for (int i = 0; i < 400 && firstRun < 0; ++i) {
        const TimeSwitchWork* w = TimeSwitchWorkOf(sw);
        const VxVector c = {w->offset.x + w->velocity.x, w->offset.y + w->velocity.y, w->offset.z + w->velocity.z};
        if (std::sqrt(c.x * c.x + c.y * c.y + c.z * c.z) > 0.8f) lastOut = i;
        Step();
        if (CountDown.remaining < kLength) firstRun = i;
    }
    ASSERT_GE(firstRun, 0) << "the count never started";
    // Never sooner than ten frames after the ball was last held out.
    EXPECT_GE(firstRun - lastOut, 10);
    EXPECT_EQ(WorldFreeze, 2);
}

// A ball let go at rest: the settle counter runs ten frames, and the count
// starts running on the tenth.
TEST_F(TimeSwitchTest, TicksStartTenSettledFramesAfterRelease) {
    constexpr int32_t kLength = 200;
    Task* sw = PlaceSwitch(float(kLength));
    ASSERT_NE(sw, nullptr);
    player0_.pos = {60.0f, 0.0f, 0.0f};  // near, not touching
    PlayerObjectWorks[0] = &player0_;
    // The state a release at rest leaves: the count set full, ticking off.
    sw->objectWork->character = kTimeSwitchSettleFrames;
    CountDown.remaining = kLength;
    CountDown.tickEnable = 0;
    Step();  // the start's tick
    for (int i = 2; i <= 9; ++i) {
        Step();
        EXPECT_EQ(CountDown.remaining, kLength) << i;
    }
    Step();  // the tenth settled frame
    EXPECT_EQ(CountDown.remaining, kLength - 1);
    EXPECT_EQ(CountDown.tickEnable, 1);
}

TEST_F(TimeSwitchTest, FarFromPlayerZeroTheBallDoesNotMove) {
    Task* sw = PlaceSwitch(300.0f);
    ASSERT_NE(sw, nullptr);
    // Player 1 against the ball, player 0 401 away: no simulation.
    player0_.pos = {401.0f, 0.0f, 0.0f};
    player1_.pos = {2.0f, kTimeSwitchStickTop - 7.5f, 0.0f};
    PlayerObjectWorks[0] = &player0_;
    PlayerObjectWorks[1] = &player1_;
    for (int i = 0; i < 30; ++i) Step();
    EXPECT_EQ(CountDown.remaining, 0);
    EXPECT_EQ(TimeSwitchWorkOf(sw)->offset.x, 0.0f);
    // Player 0 comes within 400: now player 1's shove counts.
    player0_.pos = {399.0f, 0.0f, 0.0f};
    for (int i = 0; i < 10 && CountDown.remaining == 0; ++i) Step();
    EXPECT_EQ(CountDown.remaining, 300);
    EXPECT_LT(TimeSwitchWorkOf(sw)->offset.x, 0.0f);
}

// A hit on the ball child starts the count at once, with a flash at the
// ball; the world freezes while it runs, the end sound plays at 0 and the
// world moves again on the next step.
TEST_F(TimeSwitchTest, HitStartsTheCountAtOnceAndItEndsWithItsSound) {
    constexpr int32_t kLength = 150;
    Task* sw = PlaceSwitch(float(kLength));
    ASSERT_NE(sw, nullptr);
    Step();
    const int32_t flashes = FlashCallCount;
    sw->child->objectWork->flags |= 0x4;  // a player's attack
    std::vector<int> tickFrames;
    int endFrame = -1;
    int frozenFrames = 0;
    for (int i = 0; i < kLength + 20; ++i) {
        const Heard h = Step();
        if (h.tick) {
            tickFrames.push_back(i);
            EXPECT_EQ(h.tickVolume, 127) << i;  // every tick at the full offset
        }
        if (h.end) {
            EXPECT_EQ(endFrame, -1);
            endFrame = i;
        }
        if (WorldFreeze == 2) ++frozenFrames;
        if (i == 0) {
            EXPECT_EQ(FlashCallCount, flashes + 1);
            EXPECT_NEAR(LastFlashCall.size, 30.0f, 0.0f);
            EXPECT_EQ(LastFlashCall.kind, 3);
            EXPECT_EQ(LastFlashCall.depthOffset, 20.0f);
            EXPECT_NEAR(LastFlashCall.position.y, kTimeSwitchStickTop, 1e-4);
            EXPECT_EQ(CountDown.remaining, kLength - 1);
        }
    }
    // Counting from the hit's step: the count runs kLength steps and the end
    // sound comes on the last; frozen through all of them, not after.
    EXPECT_EQ(endFrame, kLength - 1);
    EXPECT_EQ(frozenFrames, kLength);
    EXPECT_EQ(WorldFreeze, 0);
    EXPECT_EQ(CountDown.remaining, 0);
    ASSERT_GE(tickFrames.size(), 3u);
    EXPECT_EQ(tickFrames.front(), 0);
    // After the start's short first half, ticks come closer together toward
    // the end, never farther apart.
    for (size_t k = 3; k < tickFrames.size(); ++k)
        EXPECT_LE(tickFrames[k] - tickFrames[k - 1], tickFrames[k - 1] - tickFrames[k - 2]) << tickFrames[k];
    // In the last 40 frames a tick half comes every second frame: a tick
    // every fourth frame.
    std::vector<int> late;
    for (int f : tickFrames)
        if (f >= kLength - 40 && f < kLength - 1) late.push_back(f);
    ASSERT_GE(late.size(), 5u);
    for (size_t k = 1; k < late.size(); ++k) EXPECT_EQ(late[k] - late[k - 1], 4) << late[k];
}

// A long count: the first tick halves are far apart. Worked by hand from the
// rules: the start ticks (toggle set, remaining 500, delay 1 + trunc(0.06 x
// 460) = 28), so the next half, 29 frames on, sounds; then (remaining 471,
// toggle clear) 1 + trunc(0.04 x 431) = 18: the silent half 19 frames later;
// then (remaining 452, toggle set) 1 + trunc(0.06 x 412) = 25: the sound 26
// frames after that.
TEST_F(TimeSwitchTest, EarlyTicksAreSlow) {
    Task* sw = PlaceSwitch(500.0f);
    ASSERT_NE(sw, nullptr);
    sw->child->objectWork->flags |= 0x4;
    std::vector<int> ticks;
    for (int i = 0; i < 120; ++i)
        if (Step().tick) ticks.push_back(i);
    ASSERT_GE(ticks.size(), 3u);
    EXPECT_EQ(ticks[0], 0);
    EXPECT_EQ(ticks[1], 29);
    EXPECT_EQ(ticks[2], 29 + 19 + 26);
}

// One simulation step from rest (q = 0, v = 0): the ball centre b sits 8.34
// over the base, each present player's body centre (7.5 over his feet) pushes
// it so that he ends at his reach r = radius - 1.5 + 5 from it (above the
// centre by straight distance; below it the height counts only beyond 20),
// the pushed centres are averaged, v = 0.2 (p - b) and q = p - (0, 8.34, 0)
// with q.y at least -0.04. Worked by hand per case.
TEST_F(TimeSwitchTest, PlayersPushTheBallToTheirReach) {
    constexpr float kTop = kTimeSwitchStickTop;
    struct Case {
        const char* what;
        VxVector centre0;  // player 0's body centre
        bool withPlayer1;
        VxVector centre1;
        float radius0;  // his collision record's radius (0: none)
        VxVector q, v;
    } const cases[] = {
        {"beside, level", {2.0f, kTop, 0.0f}, false, {}, 0.0f, {-1.5f, 0.0f, 0.0f}, {-0.3f, 0.0f, 0.0f}},
        {"above", {0.0f, kTop + 2.0f, 0.0f}, false, {}, 0.0f, {0.0f, -0.04f, 0.0f}, {0.0f, -0.3f, 0.0f}},
        {"below in the stick zone",
         {1.0f, kTop - 10.0f, 0.0f},
         false,
         {},
         0.0f,
         {-2.5f, 0.0f, 0.0f},
         {-0.5f, 0.0f, 0.0f}},
        {"below the stick zone", {0.0f, kTop - 22.0f, 0.0f}, false, {}, 0.0f, {0.0f, 1.5f, 0.0f}, {0.0f, 0.3f, 0.0f}},
        {"out of reach", {4.0f, kTop, 0.0f}, false, {}, 0.0f, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}},
        {"wide radius", {0.0f, kTop, 6.0f}, false, {}, 5.0f, {0.0f, 0.0f, -2.5f}, {0.0f, 0.0f, -0.5f}},
        {"two players, one touching",
         {2.0f, kTop, 0.0f},
         true,
         {0.0f, kTop, 50.0f},
         0.0f,
         {-0.75f, 0.0f, 0.0f},
         {-0.15f, 0.0f, 0.0f}},
        {"two players from both sides",
         {2.0f, kTop, 0.0f},
         true,
         {0.0f, kTop, -3.0f},
         0.0f,
         {-0.75f, 0.0f, 0.25f},
         {-0.15f, 0.0f, 0.05f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Task* sw = PlaceSwitch(300.0f);
        ASSERT_NE(sw, nullptr);
        CollisionRecord record{};
        record.radius = c.radius0;
        player0_ = {};
        player1_ = {};
        player0_.pos = {c.centre0.x, c.centre0.y - 7.5f, c.centre0.z};
        player0_.collision = c.radius0 > 0.0f ? &record : nullptr;
        player1_.pos = {c.centre1.x, c.centre1.y - 7.5f, c.centre1.z};
        PlayerObjectWorks[0] = &player0_;
        PlayerObjectWorks[1] = c.withPlayer1 ? &player1_ : nullptr;
        TimeSwitchBallPhysics(sw);
        const TimeSwitchWork* w = TimeSwitchWorkOf(sw);
        EXPECT_NEAR(w->offset.x, c.q.x, 1e-4);
        EXPECT_NEAR(w->offset.y, c.q.y, 1e-4);
        EXPECT_NEAR(w->offset.z, c.q.z, 1e-4);
        EXPECT_NEAR(w->velocity.x, c.v.x, 1e-4);
        EXPECT_NEAR(w->velocity.y, c.v.y, 1e-4);
        EXPECT_NEAR(w->velocity.z, c.v.z, 1e-4);
        player0_.collision = nullptr;
        PlayerObjectWorks[0] = PlayerObjectWorks[1] = nullptr;
        FreeTask(sw);
        SweepDeferredFree(1);
    }
}

// Far shoves are held to 8 from the stick's top and speeds to 25.
TEST_F(TimeSwitchTest, BallStaysOnItsStick) {
    Task* sw = PlaceSwitch(300.0f);
    ASSERT_NE(sw, nullptr);
    TimeSwitchWork* w = TimeSwitchWorkOf(sw);
    w->offset = {30.0f, 0.0f, 0.0f};
    w->velocity = {200.0f, 0.0f, 0.0f};
    player0_.pos = {300.0f, 0.0f, 0.0f};  // near, not touching
    PlayerObjectWorks[0] = &player0_;
    for (int i = 0; i < 50; ++i) {
        TimeSwitchBallPhysics(sw);
        const float speed =
            std::sqrt(w->velocity.x * w->velocity.x + w->velocity.y * w->velocity.y + w->velocity.z * w->velocity.z);
        EXPECT_LE(speed, 25.0f + 1e-3f) << i;
        EXPECT_LE(std::fabs(w->offset.x), 8.0f + 1e-3f) << i;
        EXPECT_GE(w->offset.y, -0.04f - 1e-6f) << i;
    }
    // Held out the whole time: the count is full and waiting.
    EXPECT_EQ(CountDown.remaining, 300);
    EXPECT_EQ(CountDown.tickEnable, 0);
}

TEST_F(TimeSwitchTest, SwitchThatEndsClearsTheFreeze) {
    Task* sw = PlaceSwitch(300.0f);
    ASSERT_NE(sw, nullptr);
    sw->child->objectWork->flags |= 0x4;
    for (int i = 0; i < 5; ++i) Step();
    ASSERT_EQ(WorldFreeze, 2);
    FreeTask(sw);
    EXPECT_EQ(WorldFreeze, 0);
    // With no switch left the count does not freeze the world again.
    for (int i = 0; i < 5; ++i) Step();
    EXPECT_EQ(WorldFreeze, 0);
    EXPECT_EQ(CountDown.remaining, 0);
}

TEST_F(TimeSwitchTest, ManagerEndsWithTheTasksAndComesBack) {
    ASSERT_NE(PlaceSwitch(300.0f), nullptr);
    ASSERT_NE(CountDown.manager, nullptr);
    FreeAllTasks();
    EXPECT_EQ(CountDown.manager, nullptr);
    ASSERT_NE(PlaceSwitch(300.0f), nullptr);
    EXPECT_NE(CountDown.manager, nullptr);
}

}  // namespace
