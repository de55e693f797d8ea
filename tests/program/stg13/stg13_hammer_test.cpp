// The hammers: HAMMER's press cycle on the frame clock (equal placements in
// step, the phase, the pause, the stroke's direction, a reload, the riders'
// carry record, the speed word read unsigned), HAMMER2's whirr and spin, and
// HAMMER3's release, fall, strike and rest.
#include <gtest/gtest.h>

#include <cmath>
#include <list>
#include <vector>

#include "src/land/c_colli.h"
#include "port/vx_angle.h"
#include "src/land/land.h"
#include "src/land/land_ground.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/player/player.h"
#include "src/object/set.h"
#include "src/sound/sound.h"
#include "src/stagecommon/traffic.h"
#include "src/stg13/hammer.h"
#include "src/kernel/task.h"
#include "support/game_dir.h"
#include "tests/program/stg13/road_object_scene.h"

namespace {

constexpr double kStg13HammerPi = 3.14159265358979323846;

// The head's offset from its rest position, from the cycle's laws with the
// maths library's sine: half = 0x8000 / speed, c = half + pause, the clock
// shifted by phase / 256 of the cycle; in the pause part the head waits at
// the end of the half it has finished.
double ExpectedOffset(uint32_t speed, int pause, int phase, bool up, double stroke, uint32_t frame) {
    const int64_t half = speed == 0 ? 0x8000 : 0x8000 / speed;
    const int64_t c = half + pause, full = 2 * c;
    const int64_t e = (int64_t(phase) * full / 256 + int64_t(frame)) % full;
    int action = e < c ? 0 : 1;
    int64_t counter = e < c ? e : e - c;
    if (counter > half) {
        counter = 0;
        action ^= 1;
    }
    const double angle = double(counter) * double(speed) - (action == 0 ? 32768.0 : 0.0) - 16384.0;
    const double offset = (std::sin(angle * kStg13HammerPi / 32768.0) * 0.5 + 0.5) * stroke;
    return up ? offset : -offset;
}

class HammerTest : public roadobjecttest::RoadObjectScene {
protected:
    void SetUp() override {
        RoadObjectScene::SetUp();
        savedFrame_ = GlobalFrameCounter;
        GlobalFrameCounter = 1000;
    }
    void TearDown() override {
        CloseSoundAndTasks();
        LandFreeBuffers();
        RestorePlayers();
        Hammer3DynamiteCount = savedCount_;
        Hammer3ReleaseHook = nullptr;
        ObjectFreezeFlag = 0;
        GlobalFrameCounter = savedFrame_;
        SweepDeferredFree(1);
        ExpectNoBlocksLeft();
    }

    // A placement's task as the placement manager makes it (row work flags),
    // on a slot of NewSlot's: the hammers' destructors still write to their
    // slots when the tear-down frees the tasks.
    Task* Place(TaskCallback load, uint32_t works, VxAngle3 ang, VxVector pos, VxVector scale, SetObjectSlot* slot) {
        Task* t = CreateTaskWithWorks(works, 2, load, "HAMMER");
        if (t == nullptr) return nullptr;
        t->objectWork->ang = ang;
        t->objectWork->pos = pos;
        t->objectWork->scale = scale;
        slot->flags = kSetSlotKeepLoaded | kSetSlotLoaded | kSetSlotActive;
        slot->task = t;
        slot->unloadRangeSquared = 640000.0f;
        t->setEntry = slot;
        return t;
    }
    Task* PlaceHammer(VxAngle3 ang, VxVector pos, VxVector scale, SetObjectSlot* slot) {
        return Place(&ObjectHammer, kTaskWorkObject | kTaskWorkAux, ang, pos, scale, slot);
    }
    // One logic step: the objects run, then the clock moves on.
    static void Step() {
        ExecTaskLevel(2);
        SweepDeferredFree(0);
        ++GlobalFrameCounter;
    }
    static float HeadY(const Task* t) { return HammerHeadNode(t)->node.pos[1]; }

    static std::vector<const SoundChannel*> Channels(int effect, uint32_t owner) {
        std::vector<const SoundChannel*> out;
        for (const SoundChannel& c : SoundChannels)
            if ((c.state & kChannelUsed) && c.effect == effect && c.owner == owner) out.push_back(&c);
        return out;
    }

    uint32_t savedFrame_ = 0;
    int32_t (*savedCount_)(int32_t) = Hammer3DynamiteCount;
};

// ---- HAMMER ----

struct CycleCase {
    const char* name;
    int32_t angleX;  // pause | up << 8
    int32_t angleZ;  // speed word
    uint32_t speed;  // the speed it means
    float stroke;
};

TEST_F(HammerTest, HeadFollowsTheCycleOnTheClockAndRidersGetItsDisplacement) {
    const CycleCase cases[] = {
        {"down, pause 10", 10, 0x400, 0x400, 80.0f},
        {"up, pause 0", 0x100, 0x200, 0x200, 60.0f},
        {"up, pause 30", 0x0100 | 30, 0x155, 0x155, 40.0f},
        // A negative word: only its low 16 bits count, read unsigned.
        {"negative word", 4, int32_t(0xFFFF0400u), 0x400, 50.0f},
        // The low 16 bits' top bit set: speed 0x8000 (read signed it would
        // give a negative half and cycle), a half of one frame.
        {"top bit set", 3, int32_t(0x00018000u), 0x8000, 30.0f},
    };
    for (const CycleCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetObjectSlot& slot = NewSlot();
        GlobalFrameCounter = 5000;
        Task* t = PlaceHammer({c.angleX, 0x4000, c.angleZ}, {100, 20, 300}, {0, 0, c.stroke}, &slot);
        ASSERT_NE(t, nullptr);
        Step();  // the load
        ASSERT_NE(HammerHeadNode(t), nullptr);
        const bool up = (c.angleX >> 8) != 0;
        float previous = HeadY(t);
        const int64_t half = 0x8000 / c.speed, full = 2 * (half + (c.angleX & 0xff));
        for (int64_t f = 0; f < full + 5; ++f) {
            const uint32_t frame = GlobalFrameCounter;
            Step();
            const double expected = ExpectedOffset(c.speed, c.angleX & 0xff, 0, up, c.stroke, frame);
            ASSERT_NEAR(HeadY(t) - 20.0f, expected, 0.1) << "frame " << frame;
            const LandCarryRecord* rider = LandCarryOf(t, 0);
            ASSERT_NE(rider, nullptr);
            EXPECT_FLOAT_EQ(rider->positionChange.y, HeadY(t) - previous);
            EXPECT_FLOAT_EQ(LandCarryOf(t, 1)->positionChange.y, HeadY(t) - previous);
            EXPECT_EQ(rider->positionChange.x, 0.0f);
            EXPECT_EQ(rider->positionChange.z, 0.0f);
            previous = HeadY(t);
        }
        FreeTask(t);
    }
}

TEST_F(HammerTest, EqualPlacementsMoveAlikeAndPhase128IsHalfACycleLater) {
    SetObjectSlot &s1 = NewSlot(), &s2 = NewSlot(), &s3 = NewSlot();
    const int pause = 12;
    const uint32_t speed = 0x300;  // half 42 frames
    const int32_t c = 0x8000 / speed + pause;
    Task* a = PlaceHammer({pause, 0x0000, int32_t(speed)}, {0, 0, 0}, {0, 0, 100}, &s1);
    Task* b = PlaceHammer({pause, 0x0000, int32_t(speed)}, {500, 40, 0}, {0, 0, 100}, &s2);
    Task* late = PlaceHammer({pause, 0x0080, int32_t(speed)}, {-500, 0, 0}, {0, 0, 100}, &s3);
    Step();
    std::vector<float> aOffsets, lateOffsets;
    for (int f = 0; f < 4 * c; ++f) {
        Step();
        EXPECT_NEAR(HeadY(a) - 0.0f, HeadY(b) - 40.0f, 1e-4f) << f;
        aOffsets.push_back(HeadY(a));
        lateOffsets.push_back(HeadY(late));
    }
    // The phase-128 hammer now is where the phase-0 one will be c frames on.
    for (int f = 0; f + c < 4 * c; ++f) EXPECT_FLOAT_EQ(lateOffsets[f], aOffsets[f + c]) << f;
    // And the two are not simply equal.
    int differ = 0;
    for (int f = 0; f < 4 * c; ++f) differ += lateOffsets[f] != aOffsets[f];
    EXPECT_GT(differ, c);
}

TEST_F(HammerTest, PauseZeroNeverRestsAndAPauseHoldsTheEnds) {
    struct Case {
        int pause;
        int longestRest;  // frames the head holds one position at an end, in a row
    };
    // With pause p the head holds each end from the half's last frame through
    // the p - 1 pause frames into the next half's first: p + 1 equal frames.
    for (const Case cs : {Case{0, 1}, Case{9, 10}}) {
        SCOPED_TRACE(cs.pause);
        SetObjectSlot& slot = NewSlot();
        Task* t = PlaceHammer({cs.pause, 0, 0x400}, {0, 0, 0}, {0, 0, 70}, &slot);
        Step();
        const int full = 2 * (0x8000 / 0x400 + cs.pause);
        float previous = HeadY(t);
        int run = 1, longest = 1, restingFrames = 0;
        for (int f = 0; f < 2 * full; ++f) {
            Step();
            if (t->objectWork->character != 0) ++restingFrames;
            run = HeadY(t) == previous ? run + 1 : 1;
            if (run > longest) longest = run;
            previous = HeadY(t);
        }
        EXPECT_EQ(longest, cs.longestRest);
        if (cs.pause == 0) EXPECT_EQ(restingFrames, 0);
        else EXPECT_EQ(restingFrames, 2 * 2 * (cs.pause - 1));
        FreeTask(t);
    }
}

TEST_F(HammerTest, DownwardHammerMovesBelowItsPlacementAndUpwardAbove) {
    for (const bool up : {false, true}) {
        SCOPED_TRACE(up);
        SetObjectSlot& slot = NewSlot();
        Task* t = PlaceHammer({5 | (up ? 0x200 : 0), 0, 0x400}, {0, 50, 0}, {1, 1, 90}, &slot);
        Step();
        float low = 1e9f, high = -1e9f;
        for (int f = 0; f < 2 * (0x20 + 5); ++f) {
            Step();
            low = std::fmin(low, HeadY(t));
            high = std::fmax(high, HeadY(t));
        }
        if (up) {
            EXPECT_NEAR(low, 50.0f, 1e-3f);
            EXPECT_NEAR(high, 140.0f, 0.05f);
        } else {
            EXPECT_NEAR(high, 50.0f, 1e-3f);
            EXPECT_NEAR(low, -40.0f, 0.05f);
        }
        FreeTask(t);
    }
}

TEST_F(HammerTest, ReloadedHammerResumesWhereTheClockSays) {
    SetObjectSlot &s1 = NewSlot(), &s2 = NewSlot();
    Task* kept = PlaceHammer({7, 0x30, 0x280}, {0, 0, 0}, {0, 0, 100}, &s1);
    Task* reloaded = PlaceHammer({7, 0x30, 0x280}, {0, 0, 0}, {0, 0, 100}, &s2);
    Step();
    for (int f = 0; f < 20; ++f) Step();
    FreeTask(reloaded);
    SweepDeferredFree(1);
    // Away for 37 frames.
    for (int f = 0; f < 37; ++f) Step();
    reloaded = PlaceHammer({7, 0x30, 0x280}, {0, 0, 0}, {0, 0, 100}, &s2);
    Step();  // the load (the kept one steps too)
    for (int f = 0; f < 30; ++f) {
        Step();
        EXPECT_FLOAT_EQ(HeadY(reloaded), HeadY(kept)) << f;
        EXPECT_EQ(reloaded->objectWork->action, kept->objectWork->action);
        EXPECT_EQ(reloaded->objectWork->spare, kept->objectWork->spare);
    }
}

TEST_F(HammerTest, SpeedWordIsReadUnsignedAndZeroGivesTheLongHalf) {
    EXPECT_EQ(HammerSpeed(int32_t(0xFFFF8000u), false), 0x8000u);
    EXPECT_EQ(HammerHalfFrames(HammerSpeed(int32_t(0xFFFF8000u), false)), 1);
    EXPECT_EQ(HammerHalfFrames(HammerSpeed(0x9000, false)), 1);  // not 0: the cycle stays a cycle
    EXPECT_EQ(HammerHalfFrames(HammerSpeed(0x10000, false)), 0x8000);
    EXPECT_EQ(HammerHalfFrames(0x100), 0x80);
    // Stage 17: the low 12 bits.
    EXPECT_EQ(HammerSpeed(0x3400, true), 0x400u);
    EXPECT_EQ(HammerSpeed(0xF000, true), 0u);
    // A speed above 0x7fff with no pause moves every frame without a fault,
    // the counter within its half.
    SetObjectSlot& slot = NewSlot();
    Task* t = PlaceHammer({0, 0, int32_t(0xFFFFC000u)}, {0, 0, 0}, {0, 0, 10}, &slot);
    Step();
    for (int f = 0; f < 8; ++f) {
        Step();
        EXPECT_LE(t->objectWork->spare, 1);
        EXPECT_TRUE(std::isfinite(HeadY(t)));
        EXPECT_LE(HeadY(t), 0.0f);
        EXPECT_GE(HeadY(t), -10.0f);
    }
    // Speed 0: the head stays practically still.
    SetObjectSlot& still = NewSlot();
    Task* z = PlaceHammer({0, 0, 0}, {0, 0, 0}, {0, 0, 10}, &still);
    Step();  // the load
    Step();  // the head goes where the clock puts it
    const float at = HeadY(z);
    for (int f = 0; f < 50; ++f) Step();
    EXPECT_NEAR(HeadY(z), at, 1e-3f);
}

TEST_F(HammerTest, Stage17FormTakesTwelveSpeedBitsAndMarksTheFloor) {
    SetObjectSlot &s13 = NewSlot(), &s17 = NewSlot(), &plain = NewSlot();
    Task* a = PlaceHammer({6, 0x40, 0x400}, {0, 0, 0}, {0, 0, 70}, &s13);
    // The top four bits switch the floor marker on and leave the speed alone.
    Task* b = Place(&ObjectHammer17, kTaskWorkObject | kTaskWorkAux | kTaskWorkUser, {6, 0x40, 0x3400}, {0, 0, 0},
                    {0, 0, 70}, &s17);
    // The 16-bit reading of 0x3400 is another speed.
    Task* c = PlaceHammer({6, 0x40, 0x3400}, {0, 0, 0}, {0, 0, 70}, &plain);
    Step();
    int differ = 0;
    for (int f = 0; f < 2 * (0x20 + 6); ++f) {
        Step();
        EXPECT_FLOAT_EQ(HeadY(b), HeadY(a)) << f;
        differ += HeadY(c) != HeadY(a);
    }
    EXPECT_GT(differ, 0);
}

TEST_F(HammerTest, Stage14FormStandsStillWhileTheFreezeHolds) {
    SetObjectSlot &s13 = NewSlot(), &s14 = NewSlot();
    Task* a = PlaceHammer({0, 0, 0x400}, {0, 0, 0}, {0, 0, 70}, &s13);
    Task* b = Place(&ObjectHammer14, kTaskWorkObject | kTaskWorkAux, {0, 0, 0x400}, {0, 0, 0}, {0, 0, 70}, &s14);
    Step();
    Step();
    EXPECT_FLOAT_EQ(HeadY(b), HeadY(a));
    ObjectFreezeFlag = 1;
    const float held = HeadY(b);
    for (int f = 0; f < 10; ++f) {
        Step();
        EXPECT_FLOAT_EQ(HeadY(b), held) << f;
    }
    EXPECT_NE(HeadY(a), held);  // the stage 13 form keeps to the clock
    ObjectFreezeFlag = 0;
    Step();
    EXPECT_FLOAT_EQ(HeadY(b), HeadY(a));
}

TEST_F(HammerTest, NearFlagFollowsAPlayerOnTheHead) {
    SetObjectSlot& slot = NewSlot();
    Task* body = CreateTaskWithWorks(kTaskWorkObject, 1, &EmptyFunction, "player");
    static const CollisionShape sphere = {0, kShapeSphere, 0x70, 0, 0, {0, 0, 0}, 5, 0, 0, 0, 0, 0};
    ASSERT_NE(body, nullptr);
    CollisionInit(body, &sphere, 1, 0);
    ObjectWork& player = *body->objectWork;
    PlayerObjectWorks[0] = &player;
    player.pos = {0, 1000, 0};
    Task* t = PlaceHammer({0, 0, 0x400}, {0, 0, 0}, {0, 0, 50}, &slot);
    Step();
    Step();
    EXPECT_EQ(t->objectWork->flags & 0x100, 0);
    player.pos = {0, HeadY(t) + 40.0f, 0};
    Step();
    EXPECT_NE(t->objectWork->flags & 0x100, 0);
    player.pos = {0, 1000, 0};
    Step();
    EXPECT_EQ(t->objectWork->flags & 0x100, 0);
}

// ---- HAMMER2 ----

TEST_F(HammerTest, SpinningHammerWhirrsEveryFrameOnOneChannelAndSpinsOnTheClock) {
    SetObjectSlot& slot = NewSlot();
    Task* t = Place(&ObjectHammer2, kTaskWorkObject | kTaskWorkAux, {0x123, 0x2000, 0}, {10, 0, 10}, {0, 0, 0}, &slot);
    Step();
    const uint32_t owner = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(t->objectWork));
    for (int f = 0; f < 12; ++f) {
        const uint32_t frame = GlobalFrameCounter;
        Step();
        const auto channels = Channels(kHammer2Effect, owner);
        ASSERT_EQ(channels.size(), 1u) << f;
        EXPECT_EQ(channels[0]->life, kHammer2EffectFrames);
        EXPECT_EQ(HammerHeadNode(t)->node.ang[0], int32_t((0x123u * frame) & 0xffffu));
    }
    // Gone with its owner once it stops: the life runs out after 5 frames.
    FreeTask(t);
    SweepDeferredFree(1);
    for (int f = 0; f < 6; ++f) UpdateSound();
    EXPECT_TRUE(Channels(kHammer2Effect, owner).empty());
}

// ---- HAMMER3 ----

TEST_F(HammerTest, PendulumWithoutDynamiteFallsStrikesOnceAndReloadsAtRest) {
    Hammer3DynamiteCount = [](int32_t) { return 0; };
    for (const int32_t slant : {0, 0x0800}) {
        SCOPED_TRACE(slant);
        SetObjectSlot& slot = NewSlot();
        Task* t = Place(&ObjectHammer3, kTaskWorkObject | kTaskWorkAux | kTaskWorkUser | kTaskWorkVelocity,
                        {slant, 0, 3}, {0, 0, 0}, {0, 0, 0}, &slot);
        Step();  // the load
        ASSERT_NE(Hammer3WorkOf(t), nullptr);
        EXPECT_EQ(t->objectWork->action, kHammer3Held);
        Step();  // the first exec: released
        EXPECT_EQ(t->objectWork->nextAction, kHammer3Falling);
        const uint32_t owner = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(t->objectWork));
        int frames = 0, strikes = 0;
        bool struck = false;
        while (t->objectWork->action != kHammer3Rest && frames < 1000) {
            Step();
            ++frames;
            const auto ch = Channels(kHammer3StrikeEffect, owner);
            if (!struck && t->objectWork->action == kHammer3Settling) {
                struck = true;
                ++strikes;
                EXPECT_EQ(slot.savedByte, 1);
                ASSERT_EQ(ch.size(), 1u);
                EXPECT_EQ(ch[0]->volumeOffset, kHammer3StrikeVolume);
                EXPECT_NEAR(Hammer3WorkOf(t)->armAngle, float(0x4000 - slant), 1e-3f);
                frames = 0;
            }
            if (!struck) {
                EXPECT_EQ(slot.savedByte, 0);
            }
        }
        EXPECT_EQ(strikes, 1);
        EXPECT_EQ(t->objectWork->action, kHammer3Rest);
        EXPECT_LE(frames, 180);  // settled within 3 seconds of the strike
        // Resting: nothing moves any more.
        const VxVector head = Hammer3WorkOf(t)->headPos;
        for (int f = 0; f < 5; ++f) Step();
        EXPECT_FLOAT_EQ(Hammer3WorkOf(t)->headPos.y, head.y);
        EXPECT_FLOAT_EQ(LandCarryOf(t, 0)->positionChange.y, 0.0f);
        FreeTask(t);
        SweepDeferredFree(1);
        // Made again from its placement: at rest at once, at 0x4000 - slant.
        StopAllSoundEffects();
        Task* again = Place(&ObjectHammer3, kTaskWorkObject | kTaskWorkAux | kTaskWorkUser | kTaskWorkVelocity,
                            {slant, 0, 3}, {0, 0, 0}, {0, 0, 0}, &slot);
        Step();
        EXPECT_EQ(again->objectWork->action, kHammer3Rest);
        EXPECT_FLOAT_EQ(Hammer3WorkOf(again)->armAngle, float(0x4000 - slant));
        for (int f = 0; f < 10; ++f) Step();
        EXPECT_EQ(again->objectWork->action, kHammer3Rest);
        EXPECT_TRUE(
            Channels(kHammer3StrikeEffect, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(again->objectWork)))
                .empty());
        FreeTask(again);
        SweepDeferredFree(1);
    }
}

TEST_F(HammerTest, PendulumArmFallsAtTheSpeedOfItsReleaseHeightAndTheStrikeShakesOnlyNearPlayers) {
    Hammer3DynamiteCount = [](int32_t) { return 0; };
    for (const bool near : {true, false}) {
        SCOPED_TRACE(near);
        ObjectWork player{};
        player.pos = near ? VxVector{0.0f, 10.0f, 0.0f} : VxVector{0.0f, 0.0f, 1000.0f};
        PlayerObjectWorks[0] = &player;
        SetObjectSlot& slot = NewSlot();
        Task* t = Place(&ObjectHammer3, kTaskWorkObject | kTaskWorkAux | kTaskWorkUser, {0, 0, 1}, {0, 0, 0}, {0, 1, 0},
                        &slot);
        Step();  // the load
        Step();  // released
        Step();  // the first frame of the fall, from the arm angle 0
        // Arm length sqrt(2968.75); a = A + 28504 units; speed in radians a
        // frame, turned into angle units by the two-decimal factor.
        const double l1 = std::sqrt(2968.75);
        const double a = 28504.0 * kStg13HammerPi / 32768.0;
        const double speed = std::sqrt(4.5796 - 0.016 * l1 * (1.0 - std::cos(a))) / l1 * kRadiansToAngle2PlacesF;
        EXPECT_NEAR(Hammer3WorkOf(t)->armSpeed, speed, 0.05);
        EXPECT_NEAR(Hammer3WorkOf(t)->armAngle, speed, 0.05);
        ResetSoundCallRecord();
        int frames = 0;
        while (t->objectWork->action == kHammer3Falling && frames < 500) {
            Step();
            ++frames;
        }
        EXPECT_EQ(t->objectWork->action, kHammer3Settling);
        EXPECT_EQ(SoundCallCount("Vibrate"), near ? 1 : 0);
        // The rebound: -0.85 cos(slant) of the arm's speed (straight: slant 0).
        EXPECT_LT(Hammer3WorkOf(t)->armSpeed, 0.0f);
        FreeTask(t);
        SweepDeferredFree(1);
        PlayerObjectWorks[0] = nullptr;
    }
}

TEST_F(HammerTest, PendulumHeldWhileItsGroupHasDynamiteOrTheHookSaysNo) {
    static int32_t live = 2;
    Hammer3DynamiteCount = [](int32_t group) { return group == 3 ? live : 0; };
    SetObjectSlot &s1 = NewSlot(), &s2 = NewSlot();
    Task* grouped =
        Place(&ObjectHammer3, kTaskWorkObject | kTaskWorkAux | kTaskWorkUser, {0, 0, 3}, {0, 0, 0}, {0, 0, 0}, &s1);
    Task* hooked =
        Place(&ObjectHammer3, kTaskWorkObject | kTaskWorkAux | kTaskWorkUser, {0, 0, 0}, {300, 0, 0}, {0, 0, 0}, &s2);
    Step();
    for (int f = 0; f < 20; ++f) Step();
    EXPECT_EQ(grouped->objectWork->action, kHammer3Held);
    EXPECT_EQ(hooked->objectWork->action, kHammer3Held);  // no hook: held
    live = 0;
    Hammer3ReleaseHook = [](const VxVector* at) { return at->x > 200.0f ? 1 : 0; };
    Step();
    Step();
    EXPECT_EQ(grouped->objectWork->action, kHammer3Falling);
    EXPECT_EQ(hooked->objectWork->action, kHammer3Falling);
}

}  // namespace
