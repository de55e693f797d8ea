// The stage rocket driven frame by frame with stand-in players: the steep
// mark, the wait for a switch, the grip, rise and opening, boarding only once
// fully open and within 60, the turn of at most 0x300 a frame with the let-go
// only at exact aim after the seventh turning frame, the flight at 9 a frame
// with its rumble every 19th rider frame, the burst on the first frame within
// 9 dropping the rider, the base kept while a rider flies, the sounds in
// order, a rider freed in flight still ending the ride count, and the
// destructors clearing their slots.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "port/vx_angle.h"
#include "port/vx_math.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/object/o_rocket.h"
#include "src/object/o_switch.h"
#include "src/player/player.h"
#include "src/sound/sound.h"
#include "src/stg30/stage_rocket.h"
#include "tests/support/plain_sound_table.h"
#include "tests/support/scenery_scene.h"

namespace {

using namespace stg30;

constexpr VxVector kStg30RocketBaseAt = {0.0f, 0.0f, 0.0f};

class Stg30RocketTest : public scenerytest::SceneryScene {
protected:
    void SetUp() override {
        SceneryScene::SetUp();
        if (HasFatalFailure()) return;
        CurrentStage = 30;
        FreezeByte = 0;
        ClearSwitchChannelStates();
        sound_.Start({0, 1}, 64);
        ResetSoundCallRecord();
        player_->objectWork->pos = {30.0f, 0.0f, 0.0f};
    }
    void TearDown() override {
        FreezeByte = 0;
        FreeEverything();
        ClearSwitchChannelStates();
        sound_.Stop();
        SceneryScene::TearDown();
    }
    Task* Base(VxVector target, VxAngle3 ang = {0, 0, 0}) {
        Task* t = Place(&LoadStRocket, kStg30RocketBaseAt, ang, kTaskWorkObject | kTaskWorkVelocity);
        t->objectWork->scale = target;
        t->exec(t);
        return t;
    }
    static RocketWork* W(Task* base) { return StRocketWorkOf(base); }
    static Task* Carrier(Task* base) { return W(base) != nullptr ? W(base)->rocket : nullptr; }
    // Steps until the base is turning with a rider (at most `limit` frames);
    // the frames taken.
    int UntilBoarded(Task* base, int limit = 60) {
        for (int f = 1; f <= limit; ++f) {
            Step();
            if (base->objectWork->action == kStRocketTurning) return f;
        }
        return -1;
    }
    bool Channel(int32_t effect, uint32_t owner) const {
        for (const SoundChannel& c : SoundChannels)
            if ((c.state & kChannelUsed) != 0 && c.effect == effect && c.owner == owner) return true;
        return false;
    }
    // The carrier is a child of the base: alive while it is in the base's ring.
    static bool HasChild(const Task* base, const Task* c) {
        const Task* first = base->child;
        for (const Task* x = first; x != nullptr;) {
            if (x == c) return true;
            x = x->next;
            if (x == first) break;
        }
        return false;
    }
    static std::vector<std::string> EffectCalls() {
        std::vector<std::string> out;
        for (const std::string& s : SoundCallSequence())
            if (s.rfind("PlaySoundEffect", 0) == 0) out.push_back(s);
        return out;
    }

    soundtest::PlainSoundTables sound_;
};

int16_t RocketTestWrap(int32_t a) { return static_cast<int16_t>(static_cast<uint16_t>(a & 0xFFFF)); }
float RocketTestDistance(const VxVector& a, const VxVector& b) {
    const double dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return float(std::sqrt(dx * dx + dy * dy + dz * dz));
}
// The climb to the destination, worked out here in 16-bit angle units.
int32_t RocketTestClimb(VxVector d) {
    return int32_t(std::trunc(kRadiansToAngleF * std::atan2(d.y, std::sqrt(d.x * d.x + d.z * d.z))));
}
int32_t RocketTestHeading(VxVector d) { return int32_t(std::trunc(-kRadiansToAngleF * std::atan2(d.z, d.x))); }

// Steep when the climb, read as an unsigned 16-bit angle, is above 0x2000:
// straight below (every downward climb) and above 45 degrees up; the heading
// is -atan2(dz, dx).
TEST_F(Stg30RocketTest, ATargetStraightBelowMakesItSteep) {
    struct Case {
        VxVector target;
        bool steep;
    };
    const Case cases[] = {{{0, -300, 0}, true},  {{100, -1, 0}, true},  {{100, 0, 0}, false},
                          {{100, 90, 0}, false}, {{100, 110, 0}, true}, {{0, 0, 100}, false}};
    for (const Case& c : cases) {
        Task* t = Base(c.target);
        ASSERT_EQ(t->exec, &StRocketExec);
        EXPECT_EQ(t->objectWork->nextAction, c.steep ? kStRocketSteep : 0) << c.target.x << "," << c.target.y;
        EXPECT_EQ(t->objectWork->ang.y & 0xFFFF, RocketTestHeading(c.target) & 0xFFFF);
        EXPECT_EQ(t->objectWork->action, kStRocketWaiting);
        FreeTask(t);
    }
}

// With angle x bit 0 the rocket stays closed until switch channel (angle z
// mod 32) is on; it then arms (0x1005) and switching off does not close it.
TEST_F(Stg30RocketTest, ItWaitsForItsSwitchAndStaysOpenOnceArmed) {
    Task* t = Base({300, 108, 0}, {0x0101, 0, 32 + 5});
    EXPECT_EQ(t->objectWork->ang.x, 1);
    EXPECT_EQ(t->objectWork->ang.z, 5);
    player_->objectWork->pos = {200.0f, 0.0f, 0.0f};  // out of reach: it opens without a rider
    SwitchChannelStates[6] = kSwitchChannelOn;        // another channel does nothing
    for (int f = 0; f < 30; ++f) Step();
    EXPECT_EQ(t->objectWork->action, kStRocketWaiting);
    EXPECT_TRUE(EffectCalls().empty());
    SwitchChannelStates[5] = kSwitchChannelOn;
    Step();
    EXPECT_EQ(t->objectWork->action, kStRocketOpening);
    EXPECT_EQ(EffectCalls(), std::vector<std::string>{"PlaySoundEffect"});
    EXPECT_TRUE(Channel(kStRocketArmedSound, 0));
    SwitchChannelStates[5] = 0;
    for (int f = 0; f < 40; ++f) Step();
    EXPECT_EQ(t->objectWork->action, kStRocketOpening);
    EXPECT_EQ(W(t)->frame, 7.0f) << "fully open, waiting for a player";
}

// Armed: the grip 0.5 then 1.0, the carrier up 0.5 a frame from 1.5 below
// the base to 8 above, then open 3, 6, 7; a player within 60 is taken on
// the frame it is fully open (not before), one at 61 never. While it opens a
// near player's controls are held 5 frames.
TEST_F(Stg30RocketTest, GripRiseAndOpeningThenBoardingOnlyAtSevenWithin60) {
    for (float reach : {59.0f, 61.0f}) {
        player_->objectWork->pos = {0.0f, 0.0f, reach};
        player_->objectWork->nextAction = 0;
        Task* t = Base({300, 108, 0});
        Step();  // the carrier is made
        ASSERT_NE(Carrier(t), nullptr);
        Step();  // armed
        ASSERT_EQ(t->objectWork->action, kStRocketOpening);
        EXPECT_EQ(Carrier(t)->objectWork->pos.y, -1.5f);
        std::vector<float> grips, opens, heights;
        int boardedAt = -1;
        for (int f = 0; f < 40 && boardedAt < 0; ++f) {
            works_[0].noControlTimer = 0;
            Step();
            grips.push_back(W(t)->ramp);
            opens.push_back(W(t)->frame);
            heights.push_back(Carrier(t)->objectWork->pos.y);
            if (t->objectWork->action == kStRocketTurning) boardedAt = f;
            else EXPECT_EQ(works_[0].noControlTimer, reach < 60.0f ? 5 : 0) << f;
        }
        EXPECT_EQ(grips[0], 0.5f);
        EXPECT_EQ(grips[1], 1.0f);
        EXPECT_EQ(heights[0], -1.5f) << "no rise before the grip is full";
        // From frame 1 the carrier climbs 0.5 a frame: 19 frames to +8.
        for (int k = 1; k <= 19; ++k) EXPECT_FLOAT_EQ(heights[size_t(k)], -1.5f + 0.5f * float(k)) << k;
        EXPECT_EQ(opens[18], 0.0f);
        EXPECT_EQ(opens[19], 3.0f);
        EXPECT_EQ(opens[20], 6.0f);
        EXPECT_EQ(opens[21], 7.0f);
        if (reach < 60.0f) {
            EXPECT_EQ(boardedAt, 21) << "taken on the frame it is fully open";
            EXPECT_EQ(W(t)->rides, 1);
            EXPECT_EQ(Carrier(t)->objectWork->nextAction, 0);
            EXPECT_EQ(Carrier(t)->objectWork->action, kStCarrierHeld);
        } else {
            EXPECT_EQ(boardedAt, -1);
            EXPECT_EQ(W(t)->rides, 0);
        }
        FreeTask(t);
    }
}

// Turning with the rider: heading and pitch move toward the aim from the
// carrier by at most 0x300 a frame; the grip falls (0.5, then 0: let go,
// flying) only once both equal the aim exactly and the frame word is above
// 7. Cases: the aim reached in 5 frames (let go at 8 and 9), in 10 (let go
// at 10 and 11), and a steep rocket turning half round (43 frames).
TEST_F(Stg30RocketTest, ItTurnsAtMost0x300AFrameAndLetsGoOnlyAtExactAimAfterFrame7) {
    struct Case {
        VxVector target;
        int letGo;  // the turning frame the rider is let go on
    };
    const Case cases[] = {{{300, 108, 0}, 9}, {{0, 250, 300}, 11}, {{0, -200, 0}, 44}};
    for (const Case& c : cases) {
        player_->objectWork->pos = {0.0f, 0.0f, 20.0f};
        Task* t = Base(c.target);
        ASSERT_GT(UntilBoarded(t), 0);
        Task* carrier = Carrier(t);
        ObjectWork* cw = carrier->objectWork;
        const VxVector e{c.target.x - cw->pos.x, c.target.y - (kStg30RocketBaseAt.y + 8.0f), c.target.z - cw->pos.z};
        const int32_t h = RocketTestHeading(e), p = RocketTestClimb(e);
        int32_t y = cw->ang.y, z = cw->ang.z;
        int letGo = -1;
        for (int f = 1; f <= 80 && letGo < 0; ++f) {
            Step();
            const int32_t dy = RocketTestWrap(h - y), dz = RocketTestWrap(p - z);
            y += std::abs(dy) <= 0x300 ? dy : (dy > 0 ? 0x300 : -0x300);
            z += std::abs(dz) <= 0x300 ? dz : (dz > 0 ? 0x300 : -0x300);
            EXPECT_EQ(RocketTestWrap(cw->ang.y), RocketTestWrap(y)) << f;
            EXPECT_EQ(RocketTestWrap(cw->ang.z), RocketTestWrap(z)) << f;
            const bool aimed = RocketTestWrap(y - h) == 0 && RocketTestWrap(z - p) == 0;
            if (cw->action == kStCarrierFlying) letGo = f;
            else if (!aimed || f <= 7) EXPECT_EQ(W(t)->ramp, 1.0f) << f;
            else EXPECT_EQ(W(t)->ramp, 0.5f) << f;
        }
        EXPECT_EQ(letGo, c.letGo) << c.target.x << "," << c.target.y << "," << c.target.z;
        EXPECT_EQ(Carrier(t), nullptr) << "the base forgets it";
        EXPECT_EQ(t->objectWork->action, kStRocketWaiting);
        EXPECT_EQ(W(t)->rides, 1);
        FreeTask(t);
    }
}

// Let go: 9 units a frame straight at the destination with the rider at the
// hand point (-4, -6, 0); the rumble every 19th frame with a rider (1 frame,
// strength 1); the burst on the first frame within 9 drops the rider (action
// 15) and ends the count; the base stays though its rider is far beyond its
// range, and goes once the ride is over. The effects in order: armed, then
// the timed thrust (owner the carrier) every frame with a rider, the
// burst's frame too, with the new carrier's arming between.
TEST_F(Stg30RocketTest, ItFliesNineAFrameBurstsWithinNineAndIsNotRangeFreedWhileRiding) {
    const VxVector target{2000.0f, 108.0f, 0.0f};
    Task* t = Base(target);
    const int boarded = UntilBoarded(t);
    ASSERT_GT(boarded, 0);
    Task* carrier = Carrier(t);
    const uint32_t carrierKey = SoundOwnerKey(carrier);
    ObjectWork* cw = carrier->objectWork;
    const std::vector<VibrateCall>& rumble = VibrateCallRecord();
    const size_t rumbleBefore = rumble.size();
    int riderFrame = 1;  // the boarding frame was the first with a rider
    while (cw->action != kStCarrierFlying) {
        Step();
        ++riderFrame;
        ASSERT_LT(riderFrame, 40);
    }
    std::vector<VibrateCall> wantRumble;
    if (riderFrame % 19 == 0) wantRumble.push_back({0, 60, 1, 1});
    const int letGo = riderFrame;
    VxVector last = cw->pos;
    bool ended = false;
    for (int f = 0; f < 400 && !ended; ++f) {
        const float before = RocketTestDistance(target, last);
        Step();
        ++riderFrame;
        if (!HasChild(t, carrier) || carrier->exec == &FreeTask) {
            EXPECT_LE(before, 9.0f) << "bursts only within 9";
            ended = true;
            break;
        }
        EXPECT_GT(before, 9.0f) << "bursts on the first frame within 9";
        EXPECT_NEAR(RocketTestDistance(cw->pos, last), 9.0f, 2e-3) << f;
        last = cw->pos;
        EXPECT_NEAR(player_->objectWork->pos.x, cw->pos.x - 4.0f, 1e-3);
        EXPECT_NEAR(player_->objectWork->pos.y, cw->pos.y - 6.0f, 1e-3);
        if (riderFrame % 19 == 0) wantRumble.push_back({0, 60, 1, 1});
        EXPECT_TRUE(TaskAlive(t)) << "no range-free while riding, "
                                  << RocketTestDistance(player_->objectWork->pos, kStg30RocketBaseAt);
        EXPECT_TRUE(Channel(kStRocketThrustSound, carrierKey));
    }
    ASSERT_TRUE(ended);
    EXPECT_EQ(std::vector<VibrateCall>(rumble.begin() + long(rumbleBefore), rumble.end()), wantRumble);
    Step();
    EXPECT_FALSE(HasChild(t, carrier));
    EXPECT_EQ(player_->objectWork->nextAction, 15) << "the rider drops off";
    EXPECT_EQ(W(t) != nullptr ? W(t)->rides : -1, 0);
    for (int f = 0; f < 3; ++f) Step();
    EXPECT_FALSE(TaskAlive(t)) << "ride over, the base beyond everyone's range goes";
    // The effects: armed, the timed thrust once a frame with a rider (the
    // burst's too); the base makes a new carrier the frame after the let-go
    // and arms it the next, before that frame's thrust.
    std::vector<std::string> want{"PlaySoundEffect"};
    for (int f = 1; f <= riderFrame; ++f) {
        if (f == letGo + 2) want.push_back("PlaySoundEffect");
        want.push_back("PlaySoundEffectTimed");
    }
    EXPECT_EQ(EffectCalls(), want);
}

// Once let go, the carrier's freeze test reads its base's mark, which the
// let-go cleared: while the world is frozen the flying carrier and its rider
// hold still, and they fly on at 9 a frame once it thaws.
TEST_F(Stg30RocketTest, AFlyingCarrierHoldsStillWhileTheWorldIsFrozen) {
    const VxVector target{2000.0f, 108.0f, 0.0f};
    Task* t = Base(target);
    ASSERT_GT(UntilBoarded(t), 0);
    Task* carrier = Carrier(t);
    ObjectWork* cw = carrier->objectWork;
    for (int f = 0; f < 40 && cw->action != kStCarrierFlying; ++f) Step();
    ASSERT_EQ(cw->action, kStCarrierFlying);
    for (int f = 0; f < 3; ++f) Step();
    ASSERT_EQ(t->objectWork->character, 0) << "the let-go clears the base's mark";
    const VxVector at = cw->pos;
    const VxVector riderAt = player_->objectWork->pos;
    FreezeByte = 1;
    for (int f = 0; f < 5; ++f) {
        Step();
        ASSERT_TRUE(HasChild(t, carrier));
        EXPECT_EQ(RocketTestDistance(cw->pos, at), 0.0f) << "frozen frame " << f;
        EXPECT_EQ(RocketTestDistance(player_->objectWork->pos, riderAt), 0.0f) << "frozen frame " << f;
    }
    FreezeByte = 0;
    Step();
    ASSERT_TRUE(HasChild(t, carrier));
    EXPECT_NEAR(RocketTestDistance(cw->pos, at), 9.0f, 2e-3) << "it flies on once thawed";
}

// A rider freed in flight (the second player leaving): nothing more is asked
// of him, the carrier flies on and bursts, and the ride count still drops,
// so the base is range-freed once no one is near.
TEST_F(Stg30RocketTest, ARiderFreedInFlightStillEndsTheRideCount) {
    MakePlayer(1);
    players_[1]->objectWork->pos = {0.0f, 0.0f, 20.0f};
    player_->objectWork->pos = {0.0f, 0.0f, 300.0f};  // in range, out of reach
    const VxVector target{600.0f, 108.0f, 0.0f};
    Task* t = Base(target);
    ASSERT_GT(UntilBoarded(t), 0);
    Task* carrier = Carrier(t);
    EXPECT_EQ(carrier->objectWork->nextAction, 1);
    while (carrier->objectWork->action != kStCarrierFlying) Step();
    for (int f = 0; f < 5; ++f) Step();
    // Player 1 leaves; player 0 is far from the base.
    PlayerTasks[1] = nullptr;
    PlayerObjectWorks[1] = nullptr;
    PlayerWorks[1] = nullptr;
    player_->objectWork->pos = {5000.0f, 0.0f, 0.0f};
    bool burst = false;
    for (int f = 0; f < 200 && !burst; ++f) {
        Step();
        if (!HasChild(t, carrier)) burst = true;
    }
    EXPECT_TRUE(burst);
    for (int f = 0; f < 3; ++f) Step();
    EXPECT_FALSE(TaskAlive(t)) << "the count came back to 0";
}

// The destructors clear the slots they free: the base's record slot is null
// after its destructor (its carrier and rider let go), and freeing the task
// afterwards frees nothing twice.
TEST_F(Stg30RocketTest, TheDestructorsClearTheirSlots) {
    const size_t before = GameBlocksHeld();
    player_->objectWork->pos = {0.0f, 0.0f, 20.0f};
    Task* t = Base({300, 108, 0});
    ASSERT_GT(UntilBoarded(t), 0);
    Task* carrier = Carrier(t);
    ASSERT_NE(carrier, nullptr);
    player_->objectWork->nextAction = 0;
    StRocketDestructor(t);
    EXPECT_EQ(t->velocityWork, nullptr);
    EXPECT_EQ(t->child, nullptr) << "the carrier went with it";
    EXPECT_EQ(player_->objectWork->nextAction, 15) << "its rider dropped off";
    FreeTask(t);
    SweepDeferredFree(1);
    EXPECT_EQ(GameBlocksHeld(), before);
}

}  // namespace
