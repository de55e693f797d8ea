// The step and block platforms of the last story stage, by traces over
// frames: the timed lift's rests and moves, its bob and the riders' delta; the
// call lift's ride, step-off rule and call radius; the block's slide and
// rest, its phase offset, a zero cycle, reversal and the missing socket; the
// placement values that would divide by zero; the world freeze.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <list>
#include <vector>

#include "src/land/c_colli.h"
#include "port/vx_angle.h"
#include "src/camera/camera.h"
#include "src/kernel/file_ctl.h"
#include "src/land/land.h"
#include "src/land/land_ground.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/player/player.h"
#include "src/object/set.h"
#include "src/sound/sound.h"
#include "src/stg34/last_kit_objects.h"
#include "src/stg34/o_block.h"
#include "src/stg34/o_step.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "support/game_dir.h"
#include "support/object_step_frame.h"
#include "tests/support/platform_riders.h"

namespace {

// The bob: 3 sin((trunc |start| + T) x 512 angle units), one cycle per 128 frames.
double ExpectedBob(const VxVector& start, uint32_t frame) {
    const double len = std::sqrt(double(start.x) * start.x + double(start.y) * start.y + double(start.z) * start.z);
    const uint32_t phase = (uint32_t(int64_t(len)) + frame) * 512u & 0xFFFFu;
    return 3.0 * std::sin(double(phase) * kAngleToRadians);
}

class PlatformTest : public ::testing::Test, protected platformtest::PlatformRiders {
protected:
    void SetUp() override {
        frame_.Begin(1600);  // a multiple of the 160-frame lift cycle and of 180
        LandInitBuffers();
        EnterSampleGameDir();
        InitSound();
        SoundEffectTables[0] = &kTable;
        SoundListeners[0] = VxVector{0, 0, 0};
        StepLookOverride = &stepLook_;
        BlockLookOverride = &blockLook_;
    }
    void TearDown() override {
        StopAllSoundEffects();
        SoundEffectTables[0] = nullptr;
        ExitSound();
        FreeAllTasks();
        LandFreeBuffers();
        StepLookOverride = nullptr;
        BlockLookOverride = nullptr;
        frame_.End();
    }

    Task* Place(TaskCallback load, uint32_t works, VxAngle3 ang, VxVector pos, VxVector scale) {
        return PlaceKept(load, works, ang, pos, scale);
    }
    // The rows' work flags: "STEP" object + aux, "BLOCK" object + aux + user.
    Task* PlaceStep(VxAngle3 ang, VxVector pos, VxVector scale, TaskCallback load = &ObjectStep) {
        return Place(load, kTaskWorkObject | kTaskWorkAux, ang, pos, scale);
    }
    Task* PlaceBlock(VxAngle3 ang, VxVector pos, VxVector scale, TaskCallback load = &ObjectBlock) {
        return Place(load, kTaskWorkObject | kTaskWorkAux | kTaskWorkUser, ang, pos, scale);
    }
    static void Step() {
        ExecTaskLevel(2);
        SweepDeferredFree(0);
        if (WorldFreeze == 0) ++GlobalFrameCounter;
    }

    static constexpr SeEntry kRows[0x13] = {
        {5, 10, 0, 0, 0, 0},  {5, 10, 0, 0, 1, 0},  {5, 10, 0, 0, 2, 0},  {5, 10, 0, 0, 3, 0},  {5, 10, 0, 0, 4, 0},
        {5, 10, 0, 0, 5, 0},  {5, 10, 0, 0, 6, 0},  {5, 10, 0, 0, 7, 0},  {5, 10, 0, 0, 8, 0},  {5, 10, 0, 0, 9, 0},
        {5, 10, 0, 0, 10, 0}, {5, 10, 0, 0, 11, 0}, {5, 10, 0, 0, 12, 0}, {5, 10, 0, 0, 13, 0}, {5, 10, 0, 0, 14, 0},
        {5, 10, 0, 0, 15, 0}, {5, 10, 0, 0, 16, 0}, {5, 10, 0, 0, 17, 0}, {5, 10, 0, 0, 18, 0}};
    static constexpr SeTable kTable{0x13, kRows};

    StepLook stepLook_{};
    BlockLook blockLook_{};
    sampletest::ObjectStepFrame frame_;
};

// ---- STEP, timed modes ----

// Mode 1, W 30, S 1.9, A 100: P = trunc(100 / 2 + 30) = 80, a 160-frame
// cycle. Rests 30 frames at the bottom, rises 50, rests 30 at the top,
// descends 50; the bob rides on top; the rider delta holds both.
TEST_F(PlatformTest, LiftRestsRisesRestsDescendsAndBobsIntoTheRiderDelta) {
    const VxVector start = {300.0f, 40.0f, -120.0f};
    MakePlayer(0, {5000, 0, 0});
    Task* t = PlaceStep({1, 0x2000, 0}, start, {100.0f, 1.9f, 30.0f});
    ASSERT_NE(t, nullptr);
    Step();  // the load (frame 1600)
    ASSERT_NE(StepWorkOf(t), nullptr);
    double previous = start.y + ExpectedBob(start, 1600);
    int restBottom = 0, rising = 0, restTop = 0, falling = 0;
    double lowBob = 0, highBob = 0;
    for (int i = 1; i <= 160; ++i) {
        const uint32_t frame = GlobalFrameCounter;
        Step();
        const int phase = int(frame % 160);
        double f;
        if (phase < 30) f = 0;
        else if (phase < 80) f = (phase - 30) / 50.0;
        else if (phase < 110) f = 1;
        else f = 1 - (phase - 110) / 50.0;
        const double y = start.y + 100.0 * f;
        ASSERT_NEAR(t->objectWork->pos.y, y, 1e-3) << "frame " << frame;
        EXPECT_EQ(t->objectWork->pos.x, start.x);
        EXPECT_EQ(t->objectWork->pos.z, start.z);
        const double bob = ExpectedBob(start, frame);
        ASSERT_NEAR(StepWorkOf(t)->bob, bob, 2e-3) << "frame " << frame;
        lowBob = std::min(lowBob, bob);
        highBob = std::max(highBob, bob);
        const LandCarryRecord* r = LandCarryOf(t, 0);
        ASSERT_NE(r, nullptr);
        EXPECT_NEAR(r->positionChange.y, (y + bob) - previous, 3e-3) << "frame " << frame;
        previous = y + bob;
        if (f == 0) ++restBottom;
        else if (f == 1) ++restTop;
        else if (phase < 80) ++rising;
        else ++falling;
    }
    // Phase 30 (f = 0) starts the rise and phase 80 (f = 1) ends it.
    EXPECT_EQ(restBottom, 31);
    EXPECT_EQ(rising, 49);
    EXPECT_EQ(restTop, 31);
    EXPECT_EQ(falling, 49);
    EXPECT_NEAR(highBob, 3.0, 0.01);
    EXPECT_NEAR(lowBob, -3.0, 0.01);
}

struct TimingCase {
    const char* name;
    int mode;
    float travel, speed, wait;
    int half;  // computed by hand: trunc(A / max(S + 0.1, 0.01) + trunc(W + 0.1)), at least 1
};

TEST_F(PlatformTest, HalfCyclesFollowTheFormulaAndAreNeverEmpty) {
    const TimingCase cases[] = {
        {"lift", 1, 100.0f, 1.9f, 30.0f, 80},
        // Short travel and no wait: trunc(0.5 / 2) = 0, kept at 1.
        {"short travel, no wait", 1, 0.5f, 1.9f, 0.0f, 1},
        {"zero travel, no wait", 2, 0.0f, 1.9f, 0.0f, 1},
        // A speed below zero moves at 0.01: 1 / 0.01 = 100.
        {"negative speed", 2, 1.0f, -3.0f, 0.0f, 100},
        // Arc: w = 360 x 2 / (2 x 3.14 x 100) = 1.1465 degrees a frame; 90 / w = 78.5.
        {"arc", 3, 100.0f, 1.9f, 5.0f, 83},
        // A negative travel gives a negative P, kept at 1.
        {"negative travel", 1, -500.0f, 1.9f, 0.0f, 1},
        // Huge values convert to the indefinite integer, kept at 1.
        {"huge travel", 2, 1.0e30f, 1.9f, 0.0f, 1},
    };
    for (const TimingCase& c : cases) {
        SCOPED_TRACE(c.name);
        StepParams p{};
        p.mode = c.mode;
        p.travel = c.travel;
        p.speed = c.speed;
        p.wait = c.wait;
        EXPECT_EQ(StepTimingOf(p).half, c.half);
    }
}

TEST_F(PlatformTest, AShortTravelWithNoWaitStillCyclesWithoutFault) {
    const VxVector start = {0.0f, 10.0f, 0.0f};
    Task* t = PlaceStep({1, 0, 0}, start, {0.5f, 1.9f, 0.0f});
    Step();
    ASSERT_NE(StepWorkOf(t), nullptr);
    // P = 1: the fraction is 0 on even frames and 1 on odd ones.
    for (int i = 0; i < 6; ++i) {
        const uint32_t frame = GlobalFrameCounter;
        Step();
        EXPECT_FLOAT_EQ(t->objectWork->pos.y, frame % 2 == 0 ? 10.0f : 10.5f) << frame;
    }
}

TEST_F(PlatformTest, ShuttleAndArcFollowTheirPaths) {
    // Shuttle along the direction 0x4000: the x axis turned a quarter about
    // y points to -z (points are column vectors).
    const VxVector start = {100.0f, 0.0f, 100.0f};
    Task* s = PlaceStep({2, 0, 0x4000}, start, {80.0f, 1.9f, 0.0f});
    // Arc: quarter turn about the far point; at f = 0 at the start point.
    Task* a = PlaceStep({3, 0, 0}, start, {50.0f, 1.9f, 0.0f});
    Step();
    for (int i = 0; i < 200; ++i) {
        const uint32_t frame = GlobalFrameCounter;
        Step();
        // Shuttle: P = trunc(80 / 2) = 40.
        {
            const int phase = int(frame % 80);
            const double f = phase < 40 ? phase / 40.0 : 1 - (phase - 40) / 40.0;
            ASSERT_NEAR(s->objectWork->pos.x, 100.0, 1e-3) << frame;
            ASSERT_NEAR(s->objectWork->pos.z, 100.0 - 80.0 * f, 1e-3) << frame;
        }
        // Arc: w = 720 / 314 degrees, P = trunc(90 / w) = 39; the platform lies
        // on the circle of 50 round the far point (150, 0, 100).
        {
            const double dx = a->objectWork->pos.x - 150.0, dz = a->objectWork->pos.z - 100.0;
            ASSERT_NEAR(std::sqrt(dx * dx + dz * dz), 50.0, 0.01) << frame;
            const int phase = int(frame % 78);
            if (phase == 0) {
                EXPECT_NEAR(a->objectWork->pos.x, 100.0, 0.01);
                EXPECT_NEAR(a->objectWork->pos.z, 100.0, 0.01);
            }
            if (phase == 39) {  // a quarter turn on: 90 degrees round the far point
                EXPECT_NEAR(a->objectWork->pos.x, 150.0, 0.01);
                EXPECT_NEAR(std::fabs(a->objectWork->pos.z - 100.0), 50.0, 0.01);
            }
        }
    }
}

// ---- STEP, call lift ----

TEST_F(PlatformTest, CallLiftStartsOnARideAfterARestAndNotAfterAShortStepOff) {
    const VxVector start = {0.0f, 0.0f, 0.0f};
    const VxVector away = {1000.0f, 0.0f, 1000.0f};
    MakePlayer(0, away);
    // n = 2: call radius 60. Speed 1.9 + 0.1 = 2 a frame, A = 100: 50 frames.
    Task* t = PlaceStep({0x0204, 0, 0}, start, {100.0f, 1.9f, 0.0f});
    Step();
    ASSERT_NE(StepWorkOf(t), nullptr);
    for (int i = 0; i < 40; ++i) Step();
    EXPECT_EQ(t->objectWork->pos.y, 0.0f) << "nobody on it: it waits";
    // On after a long time off: it starts at once.
    StandOn(0, t);
    Step();
    EXPECT_EQ(t->objectWork->nextAction & 3, kStepMoving) << "the ride starts on the first frame on";
    int frames = 0;
    do {
        Step();
        ++frames;
        if (frames == 1) EXPECT_FLOAT_EQ(t->objectWork->pos.y, 2.0f);
    } while (t->objectWork->pos.y < 100.0f && frames < 200);
    EXPECT_EQ(frames, 50);
    EXPECT_EQ(t->objectWork->nextAction & 3, kStepAtFar);
    // Riding on at the top: the timer stays 0, it stays up.
    for (int i = 0; i < 60; ++i) Step();
    EXPECT_EQ(t->objectWork->pos.y, 100.0f);
    // Off for 40 frames, then on again: it goes back down carrying him.
    StepOff(0, away);
    for (int i = 0; i < 40; ++i) Step();
    EXPECT_EQ(t->objectWork->pos.y, 100.0f);
    StandOn(0, t);
    for (int i = 0; i < 51; ++i) Step();
    EXPECT_EQ(t->objectWork->pos.y, 0.0f);
    EXPECT_EQ(t->objectWork->nextAction & 3, 0);
    // He rode down: stays while he stands on.
    for (int i = 0; i < 40; ++i) Step();
    EXPECT_EQ(t->objectWork->pos.y, 0.0f);
    // Off 10 frames and on again: no ride.
    StepOff(0, away);
    for (int i = 0; i < 10; ++i) Step();
    StandOn(0, t);
    for (int i = 0; i < 60; ++i) Step();
    EXPECT_EQ(t->objectWork->pos.y, 0.0f) << "a step-off within 30 frames does not restart it";
    // Off 31 frames and on: the ride starts.
    StepOff(0, away);
    for (int i = 0; i < 31; ++i) Step();
    StandOn(0, t);
    Step();
    EXPECT_EQ(t->objectWork->nextAction & 3, kStepMoving);
    Step();
    EXPECT_FLOAT_EQ(t->objectWork->pos.y, 2.0f);
}

TEST_F(PlatformTest, CallLiftAtTheTopReturnsWhenAPlayerComesWithinTheCallRadiusOfTheStart) {
    const VxVector start = {0.0f, 0.0f, 0.0f};
    MakePlayer(0, {1000.0f, 0.0f, 0.0f});
    Task* t = PlaceStep({0x0204, 0, 0}, start, {100.0f, 1.9f, 0.0f});
    Step();
    StandOn(0, t);
    for (int i = 0; i < 51; ++i) Step();
    ASSERT_EQ(t->objectWork->pos.y, 100.0f);
    StepOff(0, {1000.0f, 0.0f, 0.0f});
    for (int i = 0; i < 100; ++i) Step();
    EXPECT_EQ(t->objectWork->pos.y, 100.0f) << "nobody near: it stays";
    // Just outside 20 x 2 + 20 = 60, then inside.
    PlayerObjectWorks[0]->pos = {60.5f, 0.0f, 0.0f};
    for (int i = 0; i < 10; ++i) Step();
    EXPECT_EQ(t->objectWork->pos.y, 100.0f);
    PlayerObjectWorks[0]->pos = {59.0f, 0.0f, 0.0f};
    Step();
    Step();
    EXPECT_LT(t->objectWork->pos.y, 100.0f);
}

TEST_F(PlatformTest, DownwardCallLiftGoesBelowItsStartAndPlaysNoSound) {
    MakePlayer(0, {1000.0f, 0.0f, 0.0f});
    Task* t = PlaceStep({5, 0, 0}, {0.0f, 50.0f, 0.0f}, {40.0f, 3.9f, 0.0f});
    Step();
    StandOn(0, t);
    // 4 a frame from the frame after the start: 50 - 4 x 5 after six frames.
    for (int i = 0; i < 6; ++i) Step();
    EXPECT_FLOAT_EQ(t->objectWork->pos.y, 30.0f);
    for (int i = 0; i < 10; ++i) Step();
    EXPECT_FLOAT_EQ(t->objectWork->pos.y, 10.0f) << "clamped at A below the start";
    EXPECT_EQ(ChannelsOf(0x11), 0);
    EXPECT_EQ(ChannelsOf(0x12), 0);
}

TEST_F(PlatformTest, CallLiftHumsWhileMovingAndSoundsOnceAtEachEnd) {
    MakePlayer(0, {1000.0f, 0.0f, 0.0f});
    Task* t = PlaceStep({4, 0, 0}, {0, 0, 0}, {20.0f, 1.9f, 0.0f});
    Task* b = PlaceStep({0, 0, 0}, {300, 0, 0}, {0.0f, 0.0f, 0.0f}, &ObjectStepB);
    Step();  // the loads
    Step();
    const uint32_t key = uint32_t(reinterpret_cast<uintptr_t>(t));
    // The hum: "STEP" under its box child's key, "STEPB" without an owner.
    ASSERT_NE(t->child, nullptr);
    bool childHum = false, ownerlessHum = false;
    for (const SoundChannel& c : SoundChannels) {
        if (!(c.state & kChannelUsed) || c.effect != kStepHumEffect) continue;
        childHum |= c.owner == uint32_t(reinterpret_cast<uintptr_t>(t->child));
        ownerlessHum |= c.owner == 0 && c.position.x == 300.0f;
    }
    EXPECT_TRUE(childHum);
    EXPECT_TRUE(ownerlessHum);
    (void)b;
    StandOn(0, t);
    Step();  // starts
    Step();  // first move
    int moving = 0;
    for (const SoundChannel& c : SoundChannels)
        if ((c.state & kChannelUsed) && c.effect == kStepLiftMoveEffect && c.owner == key) ++moving;
    EXPECT_EQ(moving, 1);
    EXPECT_EQ(ChannelsOf(kStepLiftStopEffect), 0);
    for (int i = 0; i < 9; ++i) Step();  // 20 / 2: at the top on the tenth move
    EXPECT_EQ(t->objectWork->pos.y, 20.0f);
    EXPECT_EQ(ChannelsOf(kStepLiftStopEffect), 1);
}

// ---- STEP, freeze, solidity ----

TEST_F(PlatformTest, TheWorldFreezeHoldsMotionAndHums) {
    MakePlayer(0, {1000.0f, 0.0f, 0.0f});
    Task* timed = PlaceStep({1, 0, 0}, {0, 0, 0}, {100.0f, 1.9f, 0.0f});
    Task* called = PlaceStep({4, 0, 0}, {200, 0, 0}, {100.0f, 1.9f, 0.0f});
    Step();
    StandOn(0, called);
    for (int i = 0; i < 5; ++i) Step();
    // The clock has moved on to a frame the timed platform has not taken yet:
    // the first frozen frame takes it, then the clock stands.
    WorldFreeze = 2;
    Step();
    StopAllSoundEffects();
    const float y1 = timed->objectWork->pos.y, y2 = called->objectWork->pos.y;
    ASSERT_GT(y2, 0.0f);
    for (int i = 0; i < 30; ++i) Step();
    EXPECT_EQ(timed->objectWork->pos.y, y1);
    EXPECT_EQ(called->objectWork->pos.y, y2);
    EXPECT_EQ(LandCarryOf(called, 0)->positionChange.y, 0.0f);
    EXPECT_EQ(ChannelsOf(kStepHumEffect), 0);
    EXPECT_EQ(ChannelsOf(kStepLiftMoveEffect), 0);
    WorldFreeze = 0;
    Step();
    EXPECT_GT(called->objectWork->pos.y, y2);
    EXPECT_GT(ChannelsOf(kStepHumEffect), 0);
}

TEST_F(PlatformTest, APlatformIsSolidOnlyWithItsCollisionModel) {
    static LandCollisionModel model{};
    model.radius = 100.0f;  // 100 + 15 above 100: 0x28000001
    static VxObject templ{};
    templ.flags = kVxNodeNoTranslate | kVxNodeNoRotate;
    templ.model = &model;
    stepLook_.collision[0] = &templ;
    const VxVector start = {10.0f, 20.0f, 30.0f};
    Task* solid = PlaceStep({0, 0x1234, 0}, start, {0, 0, 0});
    Task* plain = PlaceStep({0, 0, 0}, start, {0, 0, 0}, &ObjectStepB);
    Step();
    Step();
    int found = 0;
    for (int i = 0; i < LandDynamicCount; ++i) {
        const DynamicCollisionEntry& e = LandDynamicList[i];
        if (e.owner == plain) ADD_FAILURE() << "no collision model: not solid";
        if (e.owner != solid) continue;
        ++found;
        EXPECT_EQ(e.attributes, 0x28000001u);
        EXPECT_EQ(e.object->flags & (kVxNodeNoTranslate | kVxNodeNoRotate), 0u);
        EXPECT_EQ(e.object->ang[1], 0x1234);
        EXPECT_NEAR(e.object->pos[1], 20.0 + ExpectedBob(start, GlobalFrameCounter - 1), 2e-3);
    }
    EXPECT_EQ(found, 1);
    // The box child of "STEP" stands under the floor.
    ASSERT_NE(solid->child, nullptr);
    EXPECT_EQ(solid->child->exec, &ObjectStepBoxExec);
    EXPECT_EQ(plain->child, nullptr);
    FreeTask(solid);
    for (int i = 0; i < LandDynamicCount; ++i) EXPECT_NE(LandDynamicList[i].owner, solid);
    EXPECT_EQ(StepCollisionAttributes(186.0f), 0x08000001u);
    EXPECT_EQ(StepCollisionAttributes(16.0f), 0x48000001u);
    EXPECT_EQ(StepCollisionAttributes(15.0f), 0x68000001u);
}

// ---- BLOCK ----

// Offset of a "BLOCK" from its home along its direction, from the block's
// laws: C = 4H, N = 4H + 4L, D = 60 k + G, phase = (T + byte / 256 N) mod N.
double ExpectedBlockOffset(int h, int l, int phaseByte, double k, double gap, bool reversed, uint32_t frame) {
    const int c = 4 * h, n = 4 * h + 4 * l;
    const double d = 60.0 * k + gap, half = d / 2;
    double off = half;
    if (n > 0) {
        const int phase = int((int64_t(frame) + int64_t(phaseByte * n / 256)) % n);
        if (phase < c) off = half - d * phase / c;
    }
    return reversed ? -off : off;
}

TEST_F(PlatformTest, BlockMoves120FramesAndRests60WithTheRiderDelta) {
    const VxVector home = {500.0f, 30.0f, 0.0f};
    // H 30, L 15; size 0 (k 1); gap 40: D = 100.
    Task* t = PlaceBlock({(30 << 8) | 15, 0, 0}, home, {0.0f, 0.0f, 40.0f});
    Step();
    int moving = 0, resting = 0;
    float previous = t->objectWork->pos.x;
    for (int i = 0; i < 180; ++i) {
        const uint32_t frame = GlobalFrameCounter;
        Step();
        const double off = ExpectedBlockOffset(30, 15, 0, 1.0, 40.0, false, frame);
        ASSERT_NEAR(t->objectWork->pos.x, home.x + off, 1e-3) << frame;
        EXPECT_EQ(t->objectWork->pos.y, home.y);
        EXPECT_NEAR(t->objectWork->pos.z, home.z, 1e-4);
        const int phase = int(frame % 180);
        const LandCarryRecord* r = LandCarryOf(t, 0);
        if (phase > 0 && phase < 120) {
            ++moving;
            EXPECT_NEAR(r->positionChange.x, t->objectWork->pos.x - previous, 1e-4) << frame;
            EXPECT_NEAR(r->positionChange.x, -100.0 / 120.0, 1e-3) << frame;
        } else {
            ++resting;
            EXPECT_EQ(r->positionChange.x, 0.0f) << frame;
        }
        previous = t->objectWork->pos.x;
    }
    EXPECT_EQ(moving, 119);
    EXPECT_EQ(resting, 61);  // 60 at +half, and phase 0 where the crossing starts from +half
}

TEST_F(PlatformTest, PhaseBytes0And128AreHalfACycleApart) {
    Task* a = PlaceBlock({(30 << 8) | 15, 0x4000, 0}, {0, 0, 0}, {1.0f, 0.0f, 60.0f});
    Task* b = PlaceBlock({(30 << 8) | 15, 0x4080, 0}, {0, 0, 300}, {1.0f, 0.0f, 60.0f});
    Step();
    std::vector<float> pa, pb;
    for (int i = 0; i < 360; ++i) {
        Step();
        pa.push_back(a->objectWork->pos.z);
        pb.push_back(b->objectWork->pos.z - 300.0f);
    }
    for (int i = 0; i + 90 < 360; ++i) EXPECT_NEAR(pb[i], pa[i + 90], 1e-3) << i;
    int differ = 0;
    for (int i = 0; i < 360; ++i) differ += std::fabs(pa[i] - pb[i]) > 1.0f;
    EXPECT_GT(differ, 100);
}

TEST_F(PlatformTest, ZeroCycleRestsAtPlusHalfAndReversalRestsAtMinusHalf) {
    // k 2, gap 20: D = 140, half 70.
    Task* zero = PlaceBlock({0, 0, 0}, {0, 0, 0}, {1.0f, 0.0f, 20.0f});
    Task* zero2 = PlaceBlock({0, 0, 0}, {0, 0, 0}, {1.0f, 0.0f, 20.0f}, &ObjectBlock2);
    Task* rev = PlaceBlock({(10 << 8) | 10, 0, 0}, {0, 100, 0}, {1.0f, 3.0f, 20.0f});
    Step();
    for (int i = 0; i < 100; ++i) {
        const uint32_t frame = GlobalFrameCounter;
        Step();
        EXPECT_FLOAT_EQ(zero->objectWork->pos.x, 70.0f);
        // "BLOCK2": D = 30 k + G = 80, rests at +half above home.
        EXPECT_FLOAT_EQ(zero2->objectWork->pos.y, 40.0f);
        EXPECT_NEAR(rev->objectWork->pos.x, ExpectedBlockOffset(10, 10, 0, 2.0, 20.0, true, frame), 1e-3);
        if (frame % 80 >= 40) EXPECT_FLOAT_EQ(rev->objectWork->pos.x, -70.0f);
    }
}

TEST_F(PlatformTest, Block2RisesThenWaitsAtTheTop) {
    Task* t = PlaceBlock({(5 << 8) | 5, 0, 0}, {0, 0, 0}, {0.0f, 0.0f, 10.0f}, &ObjectBlock2);
    Step();
    for (int i = 0; i < 80; ++i) {
        const uint32_t frame = GlobalFrameCounter;
        Step();
        const int phase = int(frame % 40);
        // D = 30 + 10 = 40: from -20 up to +20 over 20 frames, then +20.
        const double y = phase < 20 ? 40.0 * phase / 20 - 20 : 20;
        ASSERT_NEAR(t->objectWork->pos.y, y, 1e-3) << frame;
    }
}

TEST_F(PlatformTest, WithoutTheFirstSocketOnlyTheSecondIsSolid) {
    const VxVector home = {0.0f, 0.0f, 0.0f};
    Task* one = PlaceBlock({(30 << 8) | 15, 0, 0x1000}, home, {0.0f, 0.0f, 100.0f});
    Task* both = PlaceBlock({(30 << 8) | 15, 0, 0}, {0, 500, 0}, {0.0f, 0.0f, 100.0f});
    Task* none = PlaceBlock({(30 << 8) | 15, 0, 0x1100}, {0, -500, 0}, {0.0f, 0.0f, 100.0f});
    Step();
    auto sockets = [](Task* t) {
        std::vector<Task*> out;
        Task* c = t->child;
        if (c == nullptr) return out;
        do {
            if (c->exec == &BgColi) out.push_back(c);
            c = c->next;
        } while (c != nullptr && c != t->child);
        return out;
    };
    const std::vector<Task*> s1 = sockets(one);
    ASSERT_EQ(s1.size(), 1u);
    // The second socket: home - G/2 along the travel (+x at direction 0).
    EXPECT_NEAR(s1[0]->objectWork->pos.x, -50.0f, 1e-4);
    ASSERT_NE(s1[0]->objectWork->collision, nullptr);
    EXPECT_EQ(s1[0]->objectWork->collision->shapeCount, 6);
    EXPECT_EQ(sockets(both).size(), 2u);
    EXPECT_EQ(sockets(none).size(), 0u);
    // Each registers its collision every frame.
    Step();
    EXPECT_TRUE(s1[0]->objectWork->collision != nullptr);
}

TEST_F(PlatformTest, BlockLandNodeMovesWithTheBlockAndIsReturned) {
    static LandCollisionModel model{};
    model.radius = 20.0f;
    static VxObject templ{};
    templ.flags = 7;
    templ.model = &model;
    blockLook_.collision = &templ;
    const int usedBefore = [] {
        int n = 0;
        for (int i = 0; i < kLandObjectPoolSize; ++i) n += LandObjectUsed[i] != 0;
        return n;
    }();
    Task* t = PlaceBlock({(30 << 8) | 15, 0, 0}, {0, 0, 0}, {2.0f, 0.0f, 10.0f});
    Step();
    Step();
    LandObjectNode* n = BlockLandNode(t);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->node.flags & 7u, 0u);
    EXPECT_FLOAT_EQ(n->node.scl[0], 3.0f);
    EXPECT_FLOAT_EQ(n->node.pos[0], t->objectWork->pos.x);
    bool listed = false;
    for (int i = 0; i < LandDynamicCount; ++i)
        if (LandDynamicList[i].owner == t) {
            listed = true;
            EXPECT_EQ(LandDynamicList[i].attributes, 0x28000001u);
        }
    EXPECT_TRUE(listed);
    FreeTask(t);
    int usedAfter = 0;
    for (int i = 0; i < kLandObjectPoolSize; ++i) usedAfter += LandObjectUsed[i] != 0;
    EXPECT_EQ(usedAfter, usedBefore);
    for (int i = 0; i < LandDynamicCount; ++i) EXPECT_NE(LandDynamicList[i].owner, t);
}

TEST_F(PlatformTest, TheCameraAreaFollowsTheBlockAndIsFreedWithIt) {
    std::memset(&CameraBuffers, 0, sizeof CameraBuffers);
    // k 2: the area is a box of half size 15 k = 30 centred on the block.
    Task* t = PlaceBlock({(30 << 8) | 15, 0x4000, kBlockCameraArea}, {0, 0, 0}, {1.0f, 0.0f, 40.0f});
    Step();
    int32_t count = 0;
    CameraAreaEntry* areas = CameraAreaSegment(0, &count);
    ASSERT_GT(count, 0);
    ASSERT_NE(areas[0].kind, 0) << "the first free area is taken";
    EXPECT_EQ(areas[0].shape, 3);
    EXPECT_EQ(areas[0].angleY, 0x4000);
    EXPECT_FLOAT_EQ(areas[0].halfWidth, 30.0f);
    EXPECT_FLOAT_EQ(areas[0].halfHeight, 30.0f);
    EXPECT_FLOAT_EQ(areas[0].halfDepth, 30.0f);
    for (int i = 0; i < 30; ++i) {
        Step();
        EXPECT_EQ(areas[0].centre.x, t->objectWork->pos.x);
        EXPECT_EQ(areas[0].centre.z, t->objectWork->pos.z);
    }
    FreeTask(t);
    EXPECT_EQ(areas[0].kind, 0);
}

// ---- The glow's timing ----

TEST_F(PlatformTest, GlowRisesHoldsFallsAndAZeroGapHasNone) {
    BlockParams p{};
    p.move = 120;
    p.k = 1.0f;
    p.gap = 100.0f;
    // c = trunc(120 / 100 x 30) = 36, w = 3, h = max(trunc(0.9), 1) = 1.
    const BlockGlowTiming t = BlockGlowTimingOf(p);
    EXPECT_EQ(t.cycle, 36);
    EXPECT_EQ(t.window, 3);
    EXPECT_EQ(t.hold, 1);
    const float expected[8] = {0.0f, 0.3f, 0.6f, 1.0f, 0.9f, 0.6f, 0.3f, 0.0f};
    for (uint32_t q = 0; q < 8; ++q) EXPECT_NEAR(BlockGlowIntensity(p, 0, 36 * 10 + q), expected[q], 1e-5) << q;
    // The second glow starts at trunc(0.4 x 36) = 14.
    for (uint32_t q = 0; q < 8; ++q) EXPECT_NEAR(BlockGlowIntensity(p, 1, 36 * 10 + 14 + q), expected[q], 1e-5);
    for (float gap : {0.0f, 0.0005f, -0.0009f, std::nanf("")}) {
        p.gap = gap;
        for (uint32_t f = 0; f < 40; ++f) EXPECT_LT(BlockGlowIntensity(p, 0, f), 0.0f) << gap;
    }
    // A negative gap counts by its size.
    p.gap = -100.0f;
    EXPECT_EQ(BlockGlowTimingOf(p).cycle, 36);
}

// ---- Placement floats ----

TEST_F(PlatformTest, OutOfRangePlacementFloatsGiveDefinedValues) {
    ObjectWork o{};
    o.ang = {(1 << 8) | 1, 0, 0};
    o.scale = {0.0f, std::nanf(""), 10.0f};
    EXPECT_FALSE(BlockParamsOf(o, false).reversed);  // NaN truncates to the indefinite integer, even
    o.scale.y = 3.0e9f;
    EXPECT_FALSE(BlockParamsOf(o, false).reversed);
    o.scale.y = -5.7f;
    EXPECT_TRUE(BlockParamsOf(o, false).reversed);
    StepParams p{};
    p.mode = 1;
    p.travel = 10.0f;
    p.speed = 1.9f;
    p.wait = std::nanf("");
    const StepTiming t = StepTimingOf(p);
    EXPECT_GE(t.half, 1);
    for (uint32_t f = 0; f < 10; ++f) {
        const float frac = StepPathFraction(p, f);
        EXPECT_GE(frac, 0.0f);
        EXPECT_LE(frac, 1.0f);
    }
}

}  // namespace
