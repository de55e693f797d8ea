// Stage 24's last step over frames: the capture while the reactor stands and
// its end once the reactor's timer has run down past hold frame 120; the
// capture of a lift's rider (angle x bit 8) and its end once the lift has
// stopped; the pull towards the centre and the turn of the held player; the
// capture sound; the ride records; the destructor's slot.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "src/stagecommon/last_step.h"
#include "src/stagecommon/step_motion.h"
#include "src/stg24/o_reactor.h"
#include "src/stg24/stg24_steps.h"
#include "program/stg24/stg24_steps_scene.h"
#include "tests/support/last_step_draw_scene.h"
#include "tests/support/stage_draw_scene.h"

namespace {

using stepscene::Played;

// Stands for the reactor's first live part while a test wants it standing.
Task gStandingReactorPart{};

class Stg24LastStepTest : public stepscene::StepsScene {
protected:
    void TearDown() override {
        stg24::DoryokuroPartTask = nullptr;
        StepsScene::TearDown();
    }
    static bool Captured(const Task* t) { return (t->objectWork->nextAction & kStepMotionCaptured) != 0; }
};

struct ReactorCase {
    const char* name;
    int standing;  // exec frames with the reactor standing, from the capture frame on
    int release;   // the frame of the release after the capture frame, by hand
};

// Bit 8 clear: the rider is captured on its first frame while the reactor
// stands (its timer already 1). The capture ends on the first frame whose
// hold timer is past 120 and whose reactor timer is 0: the timer climbs to
// at most 50 and falls by one a frame once the reactor is gone.
TEST_F(Stg24LastStepTest, TheReactorHoldsTheRiderUntilItsTimerRunsOutPastHoldFrame120) {
    const ReactorCase cases[] = {
        // Gone after 200 frames: the timer (50) reaches 0 on the 50th frame
        // without it, frame 249.
        {"reactor gone late", 200, 249},
        // Gone after 10 frames: the timer is 0 from frame 19, the hold passes
        // 120 on frame 121 (1 on the capture frame, +1 a frame).
        {"reactor gone early", 10, 121},
    };
    for (const ReactorCase& c : cases) {
        SCOPED_TRACE(c.name);
        played_.clear();
        const VxVector at = {200.0f, 30.0f, -50.0f};
        MakePlayer(0, {at.x + 10.0f, at.y + 1.0f, at.z});
        stg24::DoryokuroPartTask = &gStandingReactorPart;
        Task* t = Place(&stg24::LoadObjectLastStep, {0, 0x1000, 0}, at, {0, 0, 0});
        Step();  // the load
        ASSERT_NE(LastStepWorkOf(t), nullptr);
        StandOn(0, t);
        const uint32_t capture = GlobalFrameCounter;
        Step();
        ASSERT_TRUE(Captured(t));
        EXPECT_EQ(PlayerObjectWorks[0]->nextAction, kLastStepHoldAction);
        const SoundChannel* captureSound = ChannelOf(kLastStepCaptureEffect);
        ASSERT_NE(captureSound, nullptr);
        EXPECT_EQ(captureSound->volumeOffset, 127);
        // The hum, renewed for 120 frames under the platform's key.
        const SoundChannel* hum = ChannelOf(kLastStepHumEffect);
        ASSERT_NE(hum, nullptr);
        EXPECT_EQ(hum->owner, SoundOwnerKey(t));
        EXPECT_EQ(hum->life, 120);
        // The first hold: 0.35 of the way from the target (1 above the
        // platform) and a turn of trunc(0.35 x int16(-16384 - 0 - 4096)).
        const float bob = LastStepWorkOf(t)->bob;
        Step();
        EXPECT_NEAR(PlayerObjectWorks[0]->pos.x, at.x + 3.5f, 1e-4);
        EXPECT_NEAR(PlayerObjectWorks[0]->pos.y, at.y + 1.0f + 0.65f * bob, 1e-4);
        EXPECT_EQ(PlayerObjectWorks[0]->ang.y, -7168);
        int released = -1;
        float releaseY = 0;
        for (int k = 2; k < 300 && released < 0; ++k) {
            if (k == c.standing) stg24::DoryokuroPartTask = nullptr;
            // Let go 1 above the platform as it stood before the frame.
            releaseY = at.y + LastStepWorkOf(t)->bob + 1.0f;
            Step();
            if (!Captured(t)) released = k;
        }
        EXPECT_EQ(released, c.release);
        EXPECT_EQ(PlayerObjectWorks[0]->nextAction, kLastStepReleaseAction);
        EXPECT_EQ(PlayerObjectWorks[0]->pos.y, releaseY);
        EXPECT_EQ(PlayerObjectWorks[0]->pos.x, at.x);
        // Still standing, with the reactor gone: not captured again.
        for (int k = 0; k < 60; ++k) Step();
        EXPECT_FALSE(Captured(t));
        EXPECT_EQ(played_, (std::vector<Played>{{capture, kLastStepCaptureEffect}}));
        FreeTask(t);
        SweepDeferredFree(1);
        StopAllSoundEffects();
    }
}

// Bit 8 set: no reactor needed. A lift's rider is captured on the frame the
// lift starts (after 31 idle frames since the spawn) and let go on the first
// frame the hold is past 120 with the lift stopped (it stops after 11
// frames); a timed platform never captures under this rule.
TEST_F(Stg24LastStepTest, ALiftCapturesItsRiderWhileItMovesAndLetsGoPastHoldFrame120) {
    const VxVector at = {0.0f, 0.0f, 400.0f};
    MakePlayer(0, {0.0f, 1.0f, 400.0f});
    Task* lift = Place(&stg24::LoadObjectLastStep, {0x0104, 0, 0}, at, {20.0f, 1.9f, 0.0f});
    Step();
    for (int i = 0; i < 31; ++i) Step();  // idle 31
    StandOn(0, lift);
    const uint32_t start = GlobalFrameCounter;
    Step();
    EXPECT_EQ(lift->objectWork->nextAction, kStepMotionMoving | kStepMotionCaptured);
    int released = -1, stopped = -1;
    float releaseY = 0;
    for (int k = 1; k < 300 && released < 0; ++k) {
        releaseY = lift->objectWork->pos.y + LastStepWorkOf(lift)->bob + 1.0f;
        Step();
        if (stopped < 0 && (lift->objectWork->nextAction & kStepMotionAtFar) != 0) stopped = k;
        if (!Captured(lift)) released = k;
    }
    EXPECT_EQ(stopped, 11);
    EXPECT_EQ(released, 121);
    EXPECT_EQ(lift->objectWork->pos.y, 20.0f);
    EXPECT_EQ(PlayerObjectWorks[0]->pos.y, releaseY);
    EXPECT_EQ(played_, (std::vector<Played>{{start, kLastStepCaptureEffect}}));
    FreeTask(lift);
    SweepDeferredFree(1);

    Task* run = Place(&stg24::LoadObjectLastStep, {0x0101, 0, 0}, at, {20.0f, 1.9f, 0.0f});
    Step();
    StandOn(0, run);
    for (int i = 0; i < 200; ++i) {
        Step();
        ASSERT_FALSE(Captured(run)) << "frame " << i;
    }
}

// The platform's displacement of each frame (the run and the bob) reaches
// both players' ride records in the aux work.
TEST_F(Stg24LastStepTest, RideDisplacementsReachTheAuxRecords) {
    MakePlayer(0, {5000, 0, 0});
    MakePlayer(1, {-5000, 0, 0});
    const VxVector at = {120.0f, -60.0f, 80.0f};
    Task* t = Place(&stg24::LoadObjectLastStep, {2, 0, 0x4000}, at, {100.0f, 1.9f, 30.0f});
    Step();
    const double len = std::sqrt(120.0 * 120.0 + 60.0 * 60.0 + 80.0 * 80.0);
    VxVector previous = t->objectWork->pos;
    previous.y += LastStepWorkOf(t)->bob;
    bool slid = false;
    for (int i = 0; i < 160; ++i) {
        const uint32_t frame = GlobalFrameCounter;
        Step();
        const uint32_t phase = (uint32_t(len) + frame) * 512u & 0xFFFFu;
        const double bob = 3.0 * std::sin(phase * kAngleToRadians);
        const VxVector now = {t->objectWork->pos.x, float(t->objectWork->pos.y + bob), t->objectWork->pos.z};
        ASSERT_NEAR(LastStepWorkOf(t)->bob, bob, 2e-3);
        for (int p = 0; p < 2; ++p) {
            const LandCarryRecord* r = LandCarryOf(t, p);
            ASSERT_NE(r, nullptr);
            ASSERT_NEAR(r->positionChange.x, now.x - previous.x, 3e-3) << "frame " << frame;
            ASSERT_NEAR(r->positionChange.y, now.y - previous.y, 3e-3) << "frame " << frame;
            ASSERT_NEAR(r->positionChange.z, now.z - previous.z, 3e-3) << "frame " << frame;
        }
        slid = slid || std::fabs(now.z - previous.z) > 1.0f;
        previous = now;
    }
    // Along 90 degrees the slide runs along -z, 2 a frame.
    EXPECT_TRUE(slid);
}

TEST_F(Stg24LastStepTest, TheDestructorFreesTheWorkAndClearsItsSlot) {
    MakePlayer(0, {5000, 0, 0});
    Task* t = Place(&stg24::LoadObjectLastStep, {0, 0, 0}, {0, 0, 0}, {0, 0, 0});
    const int16_t before = LandDynamicCount;
    Step();
    ASSERT_NE(t->velocityWork, nullptr);
    EXPECT_EQ(LandDynamicCount, before + 1);
    ObjectLastStepDestroy(t);
    EXPECT_EQ(t->velocityWork, nullptr);
    EXPECT_EQ(LandDynamicCount, before);
    ObjectLastStepDestroy(t);
    EXPECT_EQ(t->velocityWork, nullptr);
}

// ---- Drawing

// The last step drawn 50 in front of the camera (the platform a grey strip
// below y 0, each bar a 2-wide green post from y 0 to 3 in its own frame), so
// the bars' places show by pixels: at rest (bar timer 0) none; at s = 1.5
// each 5.375 in from its rest place (10.75 x 0.5); at s = 2 both met at the
// middle.
class Stg24LastStepDrawTest : public laststeptest::LastStepDrawScene<LastStepDataOverride24> {};

TEST_F(Stg24LastStepDrawTest, TheBarsCloseOverThePlatformAsTheirTimerRuns) {
    stagetest::ColourQuadNode platform{-15.0f, 15.0f, -3.0f, 0.0f, 0x80, 0x80, 0x80};
    stagetest::ColourQuadNode bar{-1.0f, 1.0f, 0.0f, 3.0f, 0x20, 0xE0, 0x20};
    LastStepDataOverride24[int(LastStepData::Platform)] = &platform.node;
    LastStepDataOverride24[int(LastStepData::BarLeft)] = &bar.node;
    LastStepDataOverride24[int(LastStepData::BarRight)] = &bar.node;
    Task* t = LoadedAhead(&stg24::LoadObjectLastStep);
    ASSERT_NE(t, nullptr);
    LastStepWork* w = LastStepWorkOf(t);
    ASSERT_NE(w, nullptr);
    w->bob = 0.0f;
    const uint32_t green = 0x20E020u;
    struct Case {
        int32_t bar;
        float left, right;  // where the posts stand (x); none when equal to 99
    };
    for (const Case c : {Case{0, 99.0f, 99.0f}, Case{45, -5.375f, 5.375f}, Case{60, 0.0f, 0.0f}}) {
        SCOPED_TRACE(c.bar);
        w->bar = c.bar;
        const std::vector<uint8_t> frame = Draw(&ObjectLastStepDisplay, t);
        EXPECT_TRUE(modeltest::Near(AtDepth(frame, 0.0f, -1.5f), 0x808080u, 24))
            << std::hex << AtDepth(frame, 0, -1.5f);
        for (float x : {-10.75f, -5.375f, 0.0f, 5.375f, 10.75f}) {
            const bool post = x == c.left || x == c.right;
            const uint32_t seen = AtDepth(frame, x, 1.5f);
            if (post) EXPECT_TRUE(modeltest::Near(seen, green, 24)) << "x " << x << std::hex << " " << seen;
            else EXPECT_EQ(seen, 0u) << "x " << x << std::hex << " " << seen;
        }
    }
    FreeTask(t);
}

}  // namespace
