// Stage 24's step platforms (STEP, STEPB) over frames: the timed runs and the
// swing against the formulas worked by hand, platforms of equal settings in
// step, the half periods of 0 frames and the placements whose floats leave
// the integer range, the lift's start, stay, step-off wait and call radius,
// the collision's near radii, and the lifts' sounds in the order they start.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "port/vx_angle.h"
#include "src/stagecommon/last_step.h"
#include "src/stagecommon/step_motion.h"
#include "src/stagecommon/step_platforms.h"
#include "src/stg24/stg24_steps.h"
#include "program/stg24/stg24_steps_scene.h"

namespace {

using stepscene::Played;

// The run fraction of the timed modes as the placement's rule gives it, for a
// half period and a dwell worked out by hand.
double RunFraction(uint32_t frame, int half, int dwell) {
    const int t = int(frame % uint32_t(2 * half));
    double f;
    if (t < half) f = t < dwell ? 0.0 : double(t - dwell) / (half - dwell);
    else f = (t - half) < dwell ? 1.0 : 1.0 - double(t - half - dwell) / (half - dwell);
    return std::fmin(1.0, std::fmax(0.0, f));
}

double Cos(double units) { return std::cos(units * kAngleToRadians); }
double Sin(double units) { return std::sin(units * kAngleToRadians); }

class Stg24StepsTest : public stepscene::StepsScene {};

struct RunCase {
    const char* name;
    int16_t angX, angZ;
    VxVector scale;
    int half, dwell;  // by hand
};

// Mode 1 (100, 1.9, 30): H = trunc(100 / 2 + 30) = 80, a 160-frame cycle.
// Mode 2 along 90 degrees: the same timing, the slide along -z.
// Mode 3 (100, 1.9, 5): w = 2 / (2 x 3.14 x 100) x 360 = 1.1465 degrees a
// frame, H = trunc(90 / w + 5) = 83; the platform swings about the end point.
TEST_F(Stg24StepsTest, TimedModesFollowTheirFormulasAndTwinsMoveTogether) {
    const RunCase cases[] = {
        {"up-down", 1, 0, {100.0f, 1.9f, 30.0f}, 80, 30},
        {"sideways", 2, 0x4000, {100.0f, 1.9f, 30.0f}, 80, 30},
        {"swing", 3, 0, {100.0f, 1.9f, 5.0f}, 83, 5},
    };
    MakePlayer(0, {5000, 0, 0});
    for (const RunCase& c : cases) {
        SCOPED_TRACE(c.name);
        const VxVector a = {300.0f, 40.0f, -120.0f}, b = {-700.0f, 10.0f, 900.0f};
        Task* one = Place(&stg24::LoadObjectStep, {c.angX, 0x1000, c.angZ}, a, c.scale);
        Task* twin = Place(&stg24::LoadObjectStepB, {c.angX, 0, c.angZ}, b, c.scale);
        Task* last = Place(&stg24::LoadObjectLastStep, {c.angX, 0, c.angZ}, {0, 0, 0}, c.scale);
        Step();  // the loads
        ASSERT_NE(StepPlatformWorkOf(one), nullptr);
        ASSERT_NE(StepPlatformWorkOf(twin), nullptr);
        ASSERT_NE(LastStepWorkOf(last), nullptr);
        int rest0 = 0, moving = 0, rest1 = 0;
        for (int i = 0; i < 2 * c.half; ++i) {
            const uint32_t frame = GlobalFrameCounter;
            Step();
            const double f = RunFraction(frame, c.half, c.dwell);
            double x = a.x, y = a.y, z = a.z;
            if (c.angX == 1) y += 100.0 * f;
            if (c.angX == 2) z -= 100.0 * f;
            if (c.angX == 3) {
                const double turn = 0x8000 + std::trunc(f * 90.0 * kDegreesToAngleF);
                x = a.x + 100.0 + 100.0 * Cos(turn);
                z = a.z - 100.0 * Sin(turn);
            }
            // The swing's angle truncates: one angle unit is 0.0096 at radius 100.
            const double tolerance = c.angX == 3 ? 0.02 : 2e-3;
            const VxVector& p = one->objectWork->pos;
            ASSERT_NEAR(p.x, x, tolerance) << "frame " << frame;
            ASSERT_NEAR(p.y, y, tolerance) << "frame " << frame;
            ASSERT_NEAR(p.z, z, tolerance) << "frame " << frame;
            // Equal settings move in step wherever they stand.
            const VxVector& q = twin->objectWork->pos;
            const VxVector& r = last->objectWork->pos;
            ASSERT_NEAR(q.x - b.x, p.x - a.x, 1e-3) << "frame " << frame;
            ASSERT_NEAR(q.y - b.y, p.y - a.y, 1e-3) << "frame " << frame;
            ASSERT_NEAR(q.z - b.z, p.z - a.z, 1e-3) << "frame " << frame;
            ASSERT_NEAR(r.y, p.y - a.y, 1e-3) << "frame " << frame;
            if (f == 0) ++rest0;
            else if (f == 1) ++rest1;
            else ++moving;
        }
        if (c.angX == 1) {
            // 30 frames at rest, 50 up, 30 at the top, 50 down: the first frame
            // of each move is still at rest (f = 0 or 1), so 31 + 49 + 31 + 49.
            EXPECT_EQ(rest0, 31);
            EXPECT_EQ(rest1, 31);
            EXPECT_EQ(moving, 98);
        }
        FreeTask(one);
        FreeTask(twin);
        FreeTask(last);
        SweepDeferredFree(1);
    }
}

// The bob rides on the run, and the riders' ride records carry the frame's
// whole displacement.
TEST_F(Stg24StepsTest, RideRecordsCarryTheRunAndTheBob) {
    const VxVector start = {300.0f, 40.0f, -120.0f};
    MakePlayer(0, {5000, 0, 0});
    MakePlayer(1, {-5000, 0, 0});
    Task* t = Place(&stg24::LoadObjectStep, {1, 0, 0}, start, {100.0f, 1.9f, 30.0f});
    Step();
    const double len = std::sqrt(300.0 * 300.0 + 40.0 * 40.0 + 120.0 * 120.0);
    auto bob = [&](uint32_t frame) {
        const uint32_t phase = (uint32_t(len) + frame) * 512u & 0xFFFFu;
        return 3.0 * std::sin(phase * kAngleToRadians);
    };
    double previous = t->objectWork->pos.y + StepPlatformWorkOf(t)->bob;
    for (int i = 0; i < 160; ++i) {
        const uint32_t frame = GlobalFrameCounter;
        Step();
        const double y = start.y + 100.0 * RunFraction(frame, 80, 30) + bob(frame);
        ASSERT_NEAR(t->objectWork->pos.y + StepPlatformWorkOf(t)->bob, y, 3e-3) << "frame " << frame;
        for (int p = 0; p < 2; ++p) {
            const LandCarryRecord* r = LandCarryOf(t, p);
            ASSERT_NE(r, nullptr);
            ASSERT_NEAR(r->positionChange.y, y - previous, 3e-3) << "player " << p << " frame " << frame;
            EXPECT_EQ(r->positionChange.x, 0.0f);
        }
        previous = y;
    }
}

struct ZeroCase {
    const char* name;
    int16_t angX;
    VxVector scale;
};

// A half period that truncates to 0 runs as 1 frame: the run alternates its
// two ends; a swing of radius 0 stays at its start.
TEST_F(Stg24StepsTest, AHalfPeriodOfZeroRunsAsOneFrame) {
    const ZeroCase cases[] = {
        // trunc(0.5 / 2 + 0) = 0.
        {"short run, no dwell", 1, {0.5f, 1.9f, 0.0f}},
        // w = 2 / 0 is infinite: trunc(90 / w + 0) = 0.
        {"swing of radius 0", 3, {0.0f, 1.9f, 0.0f}},
    };
    MakePlayer(0, {5000, 0, 0});
    for (const ZeroCase& c : cases) {
        SCOPED_TRACE(c.name);
        const StepMotionParams p = {c.angX, 0, 0, 0, c.scale.x, c.scale.y, c.scale.z, kDegreesToAngleF};
        EXPECT_EQ(StepMotionTimingOf(p).half, 1);
        const VxVector start = {10.0f, 20.0f, 30.0f};
        Task* t = Place(&stg24::LoadObjectStep, {c.angX, 0, 0}, start, c.scale);
        Step();
        for (int i = 0; i < 6; ++i) {
            const uint32_t frame = GlobalFrameCounter;
            Step();
            const VxVector& q = t->objectWork->pos;
            // Frame t of the 2-frame cycle: f = 0 on even frames, 1 on odd.
            const float y = c.angX == 1 && (frame & 1) != 0 ? 20.5f : 20.0f;
            EXPECT_FLOAT_EQ(q.y, y) << "frame " << frame;
            EXPECT_NEAR(q.x, 10.0f, 1e-4);
            EXPECT_NEAR(q.z, 30.0f, 1e-4);
        }
        FreeTask(t);
        SweepDeferredFree(1);
    }
}

// Floats outside the integer range reach defined timings: a NaN distance
// gives a 1-frame half period; a half period past 2^30 keeps its full cycle
// (2H beyond 2^31); a dwell below the range keeps the fraction within 0..1.
TEST(Stg24StepMotion, PlacementFloatsOutOfRangeGiveDefinedTimings) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    StepMotionParams p = {1, 0, 0, 0, nan, 1.9f, 0.0f, kDegreesToAngleF};
    EXPECT_EQ(StepMotionTimingOf(p).half, 1);
    // 3e9 / 2 = 1.5e9 frames up, so frame 2e9 lies 5e8 into the way down.
    p.distance = 3.0e9f;
    EXPECT_EQ(StepMotionTimingOf(p).half, 1500000000);
    EXPECT_NEAR(StepMotionFraction(p, 2000000000u), 1.0 - 5.0e8 / 1.5e9, 1e-4);
    EXPECT_NEAR(StepMotionFraction(p, 750000000u), 0.5, 1e-4);
    p = {2, 0, 0, 0, 100.0f, 1.9f, -3.0e9f, kDegreesToAngleF};
    for (uint32_t frame : {0u, 1u, 2u, 0xFFFFFFFFu}) {
        const float f = StepMotionFraction(p, frame);
        EXPECT_GE(f, 0.0f);
        EXPECT_LE(f, 1.0f);
    }
    p = {3, 0, 0, 0, 0.0f, -0.1f, nan, kDegreesToAngleF};
    EXPECT_EQ(StepMotionTimingOf(p).half, 1);
}

// Mode 4, call count 2 (radius 60), 20 up at 2 a frame: a fresh lift starts
// the moment player 0 lands (with the pulse (20, 0, 3)); it stays up while
// ridden; once left it answers a rider only after 31 idle frames, and a call
// only from within 60 of its start.
TEST_F(Stg24StepsTest, ALiftStartsAtOnceStaysWhileRiddenAndAnswersAfterItsWait) {
    const VxVector start = {100.0f, 50.0f, 100.0f};
    MakePlayer(0, {100.0f, 51.0f, 100.0f});
    Task* t = Place(&stg24::LoadObjectStep, {0x0204, 0, 0}, start, {20.0f, 1.9f, 0.0f});
    Step();  // the load
    ASSERT_NE(StepPlatformWorkOf(t), nullptr);
    ResetSoundCallRecord();
    StandOn(0, t);
    Step();  // starts: bit 1 set, no move yet
    EXPECT_EQ(t->objectWork->nextAction, kStepMotionMoving);
    EXPECT_EQ(t->objectWork->pos.y, 50.0f);
    ASSERT_EQ(VibrateCallRecord().size(), 1u);
    EXPECT_EQ(VibrateCallRecord()[0], (VibrateCall{0, 20, 0, 3}));
    // 2 a frame: 52 ... 70 (not past 70), then 72 is past it: clamped on the 11th.
    for (int i = 1; i <= 10; ++i) {
        Step();
        ASSERT_EQ(t->objectWork->pos.y, 50.0f + 2.0f * float(i));
        // The moving sound renewed for 5 frames, the hum for 120, both the platform's.
        const SoundChannel* moving = ChannelOf(0x11);
        ASSERT_NE(moving, nullptr);
        EXPECT_EQ(moving->life, 5);
        EXPECT_EQ(moving->owner, SoundOwnerKey(t));
        const SoundChannel* hum = ChannelOf(0x0A);
        ASSERT_NE(hum, nullptr);
        EXPECT_EQ(hum->life, 120);
    }
    Step();
    EXPECT_EQ(t->objectWork->pos.y, 70.0f);
    EXPECT_EQ(t->objectWork->nextAction, kStepMotionAtFar);
    // Ridden, it stays up.
    for (int i = 0; i < 60; ++i) Step();
    EXPECT_EQ(t->objectWork->nextAction, kStepMotionAtFar);
    // Left, and stood on again after 30 idle frames: too soon, and that
    // resets the wait.
    StepOff(0, {5000, 0, 0});
    for (int i = 0; i < 30; ++i) Step();
    StandOn(0, t);
    Step();
    EXPECT_EQ(t->objectWork->nextAction, kStepMotionAtFar);
    StepOff(0, {5000, 0, 0});
    for (int i = 0; i < 31; ++i) Step();
    EXPECT_EQ(t->objectWork->nextAction, kStepMotionAtFar);
    StandOn(0, t);
    Step();  // after 31 idle frames: back down
    EXPECT_EQ(t->objectWork->nextAction, kStepMotionAtFar | kStepMotionMoving);
    EXPECT_EQ(VibrateCallRecord().size(), 2u);
    for (int i = 0; i < 11; ++i) Step();
    EXPECT_EQ(t->objectWork->pos.y, 50.0f);
    EXPECT_EQ(t->objectWork->nextAction, 0);
    // A rider who stayed on does not send it up again; one who steps on after
    // 31 idle frames does.
    for (int i = 0; i < 40; ++i) Step();
    EXPECT_EQ(t->objectWork->nextAction, 0);
    StepOff(0, {5000, 0, 0});
    for (int i = 0; i < 31; ++i) Step();
    StandOn(0, t);
    for (int i = 0; i < 12; ++i) Step();
    // Left far away: a player 61 from the start does not call it; one 59 away does.
    ASSERT_EQ(t->objectWork->nextAction, kStepMotionAtFar);
    StepOff(0, {100.0f + 61.0f, 50.0f, 100.0f});
    for (int i = 0; i < 60; ++i) Step();
    EXPECT_EQ(t->objectWork->nextAction, kStepMotionAtFar);
    PlayerObjectWorks[0]->pos = {100.0f + 59.0f, 50.0f, 100.0f};
    Step();
    EXPECT_EQ(t->objectWork->nextAction, kStepMotionAtFar | kStepMotionMoving);
}

struct NearCase {
    const char* name;
    TaskCallback load;
    float inside, outside;  // the mesh's radius + 20: 52.66 and 85.19
};

TEST_F(Stg24StepsTest, TheCollisionIsActiveWithinTheMeshRadiusAndTwenty) {
    const NearCase cases[] = {
        {"STEP", &stg24::LoadObjectStep, 52.6f, 52.72f},
        {"STEPB", &stg24::LoadObjectStepB, 85.13f, 85.25f},
    };
    for (const NearCase& c : cases) {
        SCOPED_TRACE(c.name);
        MakePlayer(0, {5000, 0, 0});
        Task* t = Place(c.load, {0, 0, 0}, {0, 0, 0}, {0, 0, 0});
        Step();
        Step();
        EXPECT_EQ(t->objectWork->flags & 0x100, 0);
        for (float d : {c.inside, c.outside}) {
            const VxVector at = NodePos(&StepPlatformWorkOf(t)->node);
            PlayerObjectWorks[0]->pos = {at.x + d, at.y, at.z};
            Step();
            EXPECT_EQ((t->objectWork->flags & 0x100) != 0, d == c.inside) << "at " << d;
        }
        FreeTask(t);
        SweepDeferredFree(1);
    }
}

struct SoundCase {
    const char* name;
    int16_t angX;
    bool lateAtStart;  // 0x12 after arriving back at the start
};

// The arrivals' sounds in the order they start: 0x14 at each arrival and
// 0x12 when the countdown of 10 set there runs out (counted from the arrival
// frame itself, so on the 9th frame after it): mode 5 at both ends, mode 4
// only at its far end.
TEST_F(Stg24StepsTest, LiftsSoundTheirArrivalsInOrder) {
    const SoundCase cases[] = {{"mode 5", 5, true}, {"mode 4", 4, false}};
    for (const SoundCase& c : cases) {
        SCOPED_TRACE(c.name);
        played_.clear();
        plainCalls_ = 0;
        const VxVector start = {0.0f, 100.0f, 0.0f};
        MakePlayer(0, {0.0f, 101.0f, 0.0f});
        Task* t = Place(&stg24::LoadObjectStep, {c.angX, 0, 0}, start, {20.0f, 1.9f, 0.0f});
        Step();
        StandOn(0, t);
        const uint32_t f0 = GlobalFrameCounter;
        Step();  // starts
        for (int i = 0; i < 40; ++i) Step();
        // Left at the far end; the rider waits at the start point (a call),
        // answered on the 31st idle frame.
        StepOff(0, {0.0f, 100.0f, 0.0f});
        const uint32_t s = GlobalFrameCounter;
        for (int i = 0; i < 60; ++i) Step();
        std::vector<Played> expected = {{f0 + 11, 0x14}, {f0 + 20, 0x12}, {s + 31 + 11, 0x14}};
        if (c.lateAtStart) expected.push_back({s + 31 + 20, 0x12});
        EXPECT_EQ(played_, expected);
        EXPECT_EQ(plainCalls_, int(expected.size()));
        FreeTask(t);
        SweepDeferredFree(1);
        StopAllSoundEffects();
    }
}

// The destructor takes the platform out of the dynamic list, frees its work
// and clears the slot; a second call finds nothing to free.
TEST_F(Stg24StepsTest, TheDestructorFreesTheWorkAndClearsItsSlot) {
    MakePlayer(0, {5000, 0, 0});
    Task* t = Place(&stg24::LoadObjectStepB, {0, 0, 0}, {0, 0, 0}, {0, 0, 0});
    const int16_t before = LandDynamicCount;
    Step();
    ASSERT_NE(t->velocityWork, nullptr);
    EXPECT_EQ(LandDynamicCount, before + 1);
    ObjectStepPlatformDestroy(t);
    EXPECT_EQ(t->velocityWork, nullptr);
    EXPECT_EQ(LandDynamicCount, before);
    ObjectStepPlatformDestroy(t);
    EXPECT_EQ(t->velocityWork, nullptr);
}

}  // namespace
