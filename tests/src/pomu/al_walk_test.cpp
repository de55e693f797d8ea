// The small behaviours that take a creature somewhere: the frame each one
// ends on, the motion each starts, the walk's push along the facing and its
// length, the turns on the spot by their random draws, the touch field in
// front, and the two posture transitions.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/crt.h"
#include "port/vx_math.h"
#include "port/vx_motionctl.h"
#include "src/kernel/kernel_hooks.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/player/move_work.h"
#include "src/pomu/al_behavior.h"
#include "src/pomu/al_field.h"
#include "src/pomu/al_walk.h"
#include "src/pomu/al_world.h"
#include "src/pomu/pomu_mode.h"
#include "src/pomu/pomu_work.h"
#include "tests/support/pomu_behavior_scene.h"

namespace {

using pomutest::Creature;
using pomutest::MakeCreature;

// The game generator, written out: x = x * 214013 + 2531011, a draw is
// (x >> 16) & 0x7FFF.
struct WalkTestLcg {
    uint32_t x;
    int32_t Next() {
        x = x * 214013u + 2531011u;
        return int32_t((x >> 16) & 0x7FFF);
    }
};

class WalkTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        savedHooks_ = GameHooks;
        GameHooks.freeCollision = &CollisionFree;
        AL_CurrentArea = AL_NextArea = kAreaNeutralGarden;
        table_.assign(200, MotionTableEntry{});
        for (MotionTableEntry& e : table_) {
            e.next = -1;
            e.blendFrames = 12;
            e.end = 10.0f;
            e.speed = 1.0f;
        }
        c = MakeCreature();
        InitMotionControl(&c->work.motion, table_.data());
        ALW_ClearAll();
    }
    void TearDown() override {
        if (c->task.child != nullptr) FreeTaskWhenChildless(&c->task);
        ALW_ClearAll();
        GameHooks = savedHooks_;
        AL_CurrentArea = AL_NextArea = kAreaNone;
    }
    // Starts the behaviour as the queue does and runs it frame by frame, as
    // the creature's exec would (the motion's speed factor reset after each);
    // the frame on which it first returned `result` (0 never, within `limit`).
    int RunUntil(PomuBehaviorFn behavior, int32_t result, int limit) {
        AL_SetBehavior(&c->task, behavior, -1);
        for (int frame = 1; frame <= limit; ++frame) {
            const int32_t r = behavior(&c->task);
            lastSpeedFactor_ = c->work.motion.speedFactor;
            c->work.motion.speedFactor = 1.0f;
            if (r == result) return frame;
            if (c->current() != behavior) return -frame;  // replaced by another
        }
        return 0;
    }
    MoveWork& move() { return c->move; }
    ObjectWork& object() { return c->work.object; }
    std::vector<MotionTableEntry> table_;
    std::unique_ptr<Creature> c;
    float lastSpeedFactor_ = 0.0f;
    KernelHooks savedHooks_{};
};

TEST_F(WalkTest, NoticeEndsOnItsHundredAndTwentyThirdFrameWithTheEmotion) {
    EXPECT_EQ(RunUntil(AL_BehaviorNotice, kBehaviorDone, 400), 123);
    EXPECT_EQ(c->work.icon.requestCode, 1);
    EXPECT_EQ(c->work.icon.requestDuration, 180);
    EXPECT_EQ(c->work.behavior.clock, 1800);
    EXPECT_EQ(c->work.motion.index, 0);  // the motion is left alone
    EXPECT_EQ(c->work.motion.flags & kMotionCtlBlending, 0);
}

TEST_F(WalkTest, WalkToMoveTargetStandsThirtyTwoFramesThenWalksByTheRunStat) {
    struct Case {
        uint16_t points;
        int32_t area;
        int32_t motion;  // below 150 (tripled outside areas 6, 10, 11) crawls
    } cases[] = {{49, kAreaNeutralGarden, 115},
                 {50, kAreaNeutralGarden, 100},
                 {50, kAreaKindergarten, 115},
                 {149, kAreaKarate, 115},
                 {150, kAreaKindergarten, 100}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.points);
        AL_CurrentArea = AL_NextArea = k.area;
        c->data.statPoints[2] = k.points;
        object().pos = {0.0f, 0.0f, 0.0f};
        move().target = {1.0f, 0.0f, 3.0f};  // within 4.0 already
        move().acceleration = {};
        EXPECT_EQ(RunUntil(AL_BehaviorWalkToMoveTarget, kBehaviorDone, 100), 33);
        EXPECT_EQ(c->work.motion.next, k.motion);
        EXPECT_NE(c->work.motion.flags & kMotionCtlBlending, 0);
        EXPECT_EQ(c->work.face.eye, 4);
    }
}

TEST_F(WalkTest, WalkToMoveTargetPushesAlongItsFacingAndTurnsTowardTheTarget) {
    object().ang.y = 0;
    move().target = {100.0f, 0.0f, 0.0f};  // a quarter turn to the side
    AL_SetBehavior(&c->task, AL_BehaviorWalkToMoveTarget, -1);
    for (int frame = 1; frame <= 32; ++frame) {
        ASSERT_EQ(AL_BehaviorWalkToMoveTarget(&c->task), kBehaviorContinue);
        EXPECT_EQ(move().acceleration.x, 0.0f);  // standing
        EXPECT_EQ(move().acceleration.z, 0.0f);
    }
    EXPECT_EQ(object().ang.y, 0);
    ASSERT_EQ(AL_BehaviorWalkToMoveTarget(&c->task), kBehaviorContinue);
    EXPECT_EQ(object().ang.y, 384);  // one turning step
    EXPECT_FLOAT_EQ(move().acceleration.x, 0.044f * vxSin(384));
    EXPECT_FLOAT_EQ(move().acceleration.z, 0.044f * vxCos(384));
    EXPECT_EQ(c->work.motion.speedFactor, 1.5f);
}

TEST_F(WalkTest, WalksGiveUpForTheDefaultAfterEighteenHundredFrames) {
    object().pos = {0.0f, 0.0f, 0.0f};
    move().target = {0.0f, 0.0f, 500.0f};
    // 32 standing frames, then 1,799 walking ones; the default on the last.
    EXPECT_EQ(RunUntil(AL_BehaviorWalkToMoveTarget, kBehaviorDone, 3000), -1831);
    EXPECT_EQ(c->current(), AL_BehaviorIdle);

    Task fruit{};
    ObjectWork fruitWork{};
    fruit.objectWork = &fruitWork;
    fruitWork.pos = {0.0f, 0.0f, 500.0f};
    ASSERT_EQ(ALW_Register(kAlwPomu, &c->task, 0, &c->data), 1);
    ASSERT_EQ(ALW_Register(kAlwFruit, &fruit, 0, nullptr), 1);
    ALW_SetTarget(&c->task, &fruit);
    EXPECT_EQ(RunUntil(AL_BehaviorWalkToTarget, kBehaviorDone, 3000), -1831);
    EXPECT_EQ(c->current(), AL_BehaviorIdle);
}

TEST_F(WalkTest, WalkToTargetFollowsTheRegistryTargetOrIdlesWithoutOne) {
    // No registry entry at all: the default on the 33rd frame.
    EXPECT_EQ(RunUntil(AL_BehaviorWalkToTarget, kBehaviorDone, 100), -33);
    EXPECT_EQ(c->current(), AL_BehaviorIdle);

    Task fruit{};
    ObjectWork fruitWork{};
    fruit.objectWork = &fruitWork;
    ASSERT_EQ(ALW_Register(kAlwPomu, &c->task, 0, &c->data), 1);
    ASSERT_EQ(ALW_Register(kAlwFruit, &fruit, 0, nullptr), 1);
    // A target whose task has left the registry: the same.
    fruitWork.pos = {0.0f, 0.0f, 1.0f};
    ALW_SetTarget(&c->task, &fruit);
    ALW_Unregister(&fruit);
    EXPECT_EQ(RunUntil(AL_BehaviorWalkToTarget, kBehaviorDone, 100), -33);
    ASSERT_EQ(ALW_Register(kAlwFruit, &fruit, 0, nullptr), 1);

    struct Case {
        VxVector at;
        int expected;
    } cases[] = {{{0.0f, 0.0f, 3.9f}, 33}, {{2.0f, 0.0f, 2.0f}, 33}, {{0.0f, 0.0f, 4.0f}, 0}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.at.z);
        fruitWork.pos = k.at;
        object().pos = {0.0f, 0.0f, 0.0f};
        c->data.statPoints[2] = 0;  // never crawls to a registry target
        ALW_SetTarget(&c->task, &fruit);
        EXPECT_EQ(RunUntil(AL_BehaviorWalkToTarget, kBehaviorDone, 60), k.expected);
        EXPECT_EQ(c->work.motion.next, 100);
    }
}

TEST_F(WalkTest, FaceMoveTargetTurnsFiveHundredTwelveAFrameUntilWithinADegree) {
    struct Case {
        VxVector target;
        int expected;  // frame: quarter turn 16,384 / 512 = 32
    } cases[] = {{{0.0f, 0.0f, 10.0f}, 1}, {{10.0f, 0.0f, 0.0f}, 32}, {{0.0f, 0.0f, -10.0f}, 64}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.expected);
        object().ang.y = 0;
        move().target = k.target;
        InitMotionControl(&c->work.motion, table_.data());
        EXPECT_EQ(RunUntil(AL_BehaviorFaceMoveTarget, kBehaviorDone, 200), k.expected);
        // The blend to the walking motion over 15 frames was started first.
        EXPECT_EQ(c->work.motion.next, 100);
        EXPECT_FLOAT_EQ(c->work.motion.blendStep, 1.0f / 15.0f);
    }
}

TEST_F(WalkTest, TurnsOnTheSpotByTheirDraws) {
    // The first draw picks the direction (below 0.5: left), the second the
    // turning frames; each turning frame adds 364.
    struct Case {
        PomuBehaviorFn behavior;
        int32_t (*frames)(int32_t q);
        bool drawsFrames;
    } cases[] = {
        {AL_BehaviorTurnAway, [](int32_t q) { return 45 + int32_t(46.0f * (float(q) / 32768.0f)); }, true},
        {AL_BehaviorTurnAround, [](int32_t) { return 90; }, false},
        {AL_BehaviorTurnRandom, [](int32_t q) { return int32_t(91.0f * (float(q) / 32768.0f)); }, true},
    };
    for (const Case& k : cases) {
        for (uint32_t seed : {1u, 2u, 77u, 4096u}) {
            SCOPED_TRACE(seed);
            WalkTestLcg g{seed};
            const int32_t r = g.Next();
            const int32_t q = k.drawsFrames ? g.Next() : 0;
            const int32_t frames = k.frames(q);
            const int32_t step = float(r) / 32768.0f < 0.5f ? 364 : -364;
            crt::srand(seed);
            object().ang.y = 1000;
            // Set-up frame, the turning frames, then the one that finishes.
            EXPECT_EQ(RunUntil(k.behavior, kBehaviorDone, 200), frames + 2);
            EXPECT_EQ(object().ang.y, 1000 + step * frames);
            EXPECT_EQ(c->work.motion.next, 100);
        }
    }
    // A seed whose second draw is below 1 / 91 turns nothing and finishes on
    // the second frame.
    uint32_t seed = 1;
    for (;; ++seed) {
        WalkTestLcg g{seed};
        g.Next();
        if (int32_t(91.0f * (float(g.Next()) / 32768.0f)) == 0) break;
    }
    crt::srand(seed);
    object().ang.y = 5;
    EXPECT_EQ(RunUntil(AL_BehaviorTurnRandom, kBehaviorDone, 10), 2);
    EXPECT_EQ(object().ang.y, 5);
    EXPECT_EQ(lastSpeedFactor_, 1.0f);  // the finishing frame leaves the speed
}

TEST_F(WalkTest, TurnTowardTargetTurnsForNinetyFrames) {
    Task other{};
    ObjectWork otherWork{};
    other.objectWork = &otherWork;
    otherWork.pos = {-50.0f, 0.0f, 0.0f};  // a quarter turn the other way
    ASSERT_EQ(ALW_Register(kAlwPomu, &c->task, 0, &c->data), 1);
    ASSERT_EQ(ALW_Register(kAlwFruit, &other, 0, nullptr), 1);
    ALW_SetTarget(&c->task, &other);
    object().ang.y = 0;
    EXPECT_EQ(RunUntil(AL_BehaviorTurnTowardTarget, kBehaviorDone, 200), 92);
    EXPECT_EQ(int16_t(object().ang.y), -16384);  // reached after 32 of its 90 frames
    EXPECT_EQ(c->work.motion.next, 100);
}

TEST_F(WalkTest, TouchFrontLeavesATouchFieldAheadOnItsSixtySecondFrame) {
    struct Case {
        int32_t angle;
        bool onGround;
    } cases[] = {{0, true}, {0x4000, false}, {0x2000, true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.angle);
        object().pos = {10.0f, 2.0f, -4.0f};
        object().ang.y = k.angle;
        move().flags = k.onGround ? kMoveOnGround : 0;
        move().velocity = {1.0f, 0.5f, -2.0f};
        c->work.fieldTask = nullptr;
        AL_SetBehavior(&c->task, AL_BehaviorTouchFront, -1);
        for (int frame = 1; frame <= 61; ++frame) {
            ASSERT_EQ(AL_BehaviorTouchFront(&c->task), kBehaviorContinue) << frame;
            ASSERT_EQ(c->work.fieldTask, nullptr);
        }
        float expected = 1.0f;
        for (int i = 0; i < 61 && k.onGround; ++i) expected *= 0.9f;
        EXPECT_FLOAT_EQ(move().velocity.x, expected);
        EXPECT_FLOAT_EQ(move().velocity.z, -2.0f * expected);
        EXPECT_EQ(c->work.motion.next, 190);
        ASSERT_EQ(AL_BehaviorTouchFront(&c->task), kBehaviorDone);
        Task* field = c->work.fieldTask;
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->parent, &c->task);
        const ObjectWork* f = field->objectWork;
        EXPECT_FLOAT_EQ(f->pos.x, 10.0f + 3.0f * vxSin(k.angle));
        EXPECT_FLOAT_EQ(f->pos.y, 3.0f);
        EXPECT_FLOAT_EQ(f->pos.z, -4.0f + 3.0f * vxCos(k.angle));
        EXPECT_EQ(f->scale.x, 3.5f);
        EXPECT_EQ(f->spare, 10);  // lifetime
        ASSERT_NE(f->collision, nullptr);
        EXPECT_EQ(f->collision->shapes[0].kind, kFieldTouch);
        EXPECT_EQ(f->collision->shapes[0].a, 3.5f);
        FreeTask(field);
        EXPECT_EQ(c->work.fieldTask, nullptr);
    }
}

TEST_F(WalkTest, PostureTransitionsBlendByTheCurrentEntry) {
    struct Case {
        PomuBehaviorFn behavior;
        int32_t from;
        int32_t to;  // -1: finishes at once
        int32_t frames;
    } cases[] = {
        {AL_BehaviorStandUp, 1, 48, 40}, {AL_BehaviorStandUp, 2, 38, 40}, {AL_BehaviorStandUp, 3, 38, 35},
        {AL_BehaviorStandUp, 0, -1, 0},  {AL_BehaviorStandUp, 47, -1, 0}, {AL_BehaviorSettle, 0, 47, 40},
        {AL_BehaviorSettle, 2, 42, 40},  {AL_BehaviorSettle, 3, 42, 35},  {AL_BehaviorSettle, 1, -1, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.from);
        SetMotionControl(&c->work.motion, k.from);
        AL_SetBehavior(&c->task, k.behavior, -1);
        if (k.to < 0) {
            EXPECT_EQ(k.behavior(&c->task), kBehaviorDone);
            EXPECT_EQ(c->work.motion.index, k.from);
            EXPECT_EQ(c->work.motion.flags & kMotionCtlBlending, 0);
            continue;
        }
        EXPECT_EQ(k.behavior(&c->task), kBehaviorContinue);
        EXPECT_EQ(c->work.motion.next, k.to);
        EXPECT_FLOAT_EQ(c->work.motion.blendStep, 1.0f / float(k.frames));
        // It waits for the motion's end, then finishes.
        for (int i = 0; i < 5; ++i) EXPECT_EQ(k.behavior(&c->task), kBehaviorContinue);
        c->work.motion.flags |= kMotionCtlEnded;
        EXPECT_EQ(k.behavior(&c->task), kBehaviorDone);
    }
    // Without a motion table nothing can play: finished at once.
    c->work.motion.table = nullptr;
    c->work.motion.index = 1;
    AL_SetBehavior(&c->task, AL_BehaviorStandUp, -1);
    EXPECT_EQ(AL_BehaviorStandUp(&c->task), kBehaviorDone);
}

}  // namespace
