// The ball toy: pushes and kicks, floating in water, the player's hands, a
// creature's hold and its hold periods, the rolling-fast flag, and the global
// pointer and flags a ball that ends leaves clear.
#include "src/pomu/al_toy/al_ball.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/player/move_work.h"
#include "src/player/player.h"
#include "src/pomu/al_shape.h"
#include "src/pomu/al_util.h"
#include "src/pomu/al_world.h"
#include "src/pomu/pomu_mode.h"
#include "tests/support/object_kernel_hooks.h"
#include "tests/support/pomu_behavior_scene.h"

namespace {

class BallToyTest : public ::testing::Test {
protected:
    void SetUp() override {
        hooks_.Install();
        FreeAllTasks();
        CollisionResetAll();
        ALW_ClearAll();
        AL_CurrentArea = AL_NextArea = kAreaNeutralGarden;
        player_ = ObjectWork{};
        PlayerObjectWorks[0] = &player_;
        // A kicking shape: a partner whose shape 0 has the kick kind.
        kickShape_ = {};
        kickShape_.kind = kBallKickKind;
        kickRecord_ = {};
        kickRecord_.shapes = &kickShape_;
        kickRecord_.shapeCount = 1;
        kickObject_ = {};
        kickObject_.collision = &kickRecord_;
        kicker_ = {};
        kicker_.objectWork = &kickObject_;
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        ALW_ClearAll();
        CollisionResetAll();
        PlayerObjectWorks[0] = nullptr;
        hooks_.Restore();
        AL_CurrentArea = AL_NextArea = kAreaNone;
    }
    // A ball high above any ground, through its first exec (rolling).
    static Task* Ball(float y = 50.0f) {
        const VxVector at = {0.0f, y, 0.0f};
        Task* t = ALO_CreateBall(&at, nullptr);
        if (t != nullptr) t->exec(t);
        return t;
    }
    static MoveWork* M(Task* t) { return GetMoveWork(t); }
    static uint8_t State(Task* t) { return t->objectWork->action; }
    static bool ShapeOn(Task* t, int n) { return (t->objectWork->collision->shapes[n].flags & kShapeDisabled) == 0; }
    // One frame in which the collision pass pushed the ball by d since its
    // last frame, optionally with the kicking shape on the ball's shape 1.
    void StepPushed(Task* t, const VxVector& d, bool kick) {
        ObjectWork* o = t->objectWork;
        *AL_RememberedPosition(M(t)) = o->pos;
        o->pos = {o->pos.x + d.x, o->pos.y + d.y, o->pos.z + d.z};
        CollisionRecord* r = o->collision;
        r->flags |= kCollisionPushed;
        for (CollisionHit& h : r->hits) h.ownShape = h.partnerShape = 0xFF;
        if (kick) r->hits[0] = {1, 0, 0, &kicker_};
        t->exec(t);
        r->flags &= uint16_t(~kCollisionPushed);
        for (CollisionHit& h : r->hits) h.ownShape = h.partnerShape = 0xFF;
    }

    ObjectWork player_{};
    CollisionShape kickShape_{};
    CollisionRecord kickRecord_{};
    ObjectWork kickObject_{};
    Task kicker_{};
    sampletest::ObjectKernelHooks hooks_;
};

TEST_F(BallToyTest, CreationSetsTheRollRecordMoveSettingsShapesAndRegistry) {
    ALO_BallInWater = 1;
    const VxVector at = {3.0f, 4.0f, 5.0f};
    const VxVector v = {0.1f, 0.2f, 0.3f};
    Task* t = ALO_CreateBall(&at, &v);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(ALO_BallInWater, 0);
    AlBallRoll* roll = AL_BallRollOf(t);
    ASSERT_NE(roll, nullptr);
    EXPECT_FLOAT_EQ(roll->inverseRadius, 0.6667f);
    EXPECT_EQ(roll->rollAngle, 0);
    EXPECT_FLOAT_EQ(roll->rollAxis.y, 1.0f);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_FLOAT_EQ(roll->orientation.m[r][c], r == c ? 1.0f : 0.0f);
    MoveWork* m = M(t);
    ASSERT_NE(m, nullptr);
    EXPECT_FLOAT_EQ(m->gravity, -0.05f);
    EXPECT_FLOAT_EQ(m->probeHeight, 1.0f);
    EXPECT_FLOAT_EQ(m->ownerValueA, 1.5f);
    EXPECT_FLOAT_EQ(m->footOffset, -2.5f);
    EXPECT_FLOAT_EQ(m->floorBounce, 0.85f);
    EXPECT_FLOAT_EQ(m->groundFriction, 0.99f);
    EXPECT_FLOAT_EQ(m->velocity.z, 0.3f);
    EXPECT_FLOAT_EQ(AL_RememberedPosition(m)->x, 3.0f);
    t->exec(t);  // the first exec
    EXPECT_EQ(t->exec, AL_BallExec);
    EXPECT_EQ(ALO_BallTask, t);
    EXPECT_EQ(State(t), kBallRolling);
    ASSERT_NE(t->objectWork->collision, nullptr);
    EXPECT_EQ(t->objectWork->collision->shapeCount, 3);
    EXPECT_EQ(t->objectWork->collision->shapes[2].kind, 0xA0);
    ALW_Entry* e = ALW_EntryOf(t);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->category, kAlwToy);
    EXPECT_EQ(e->kind, 4);
    // Rolling: shapes 0 and 1 on, the carrying shape off.
    t->exec(t);
    EXPECT_TRUE(ShapeOn(t, 0));
    EXPECT_TRUE(ShapeOn(t, 1));
    EXPECT_FALSE(ShapeOn(t, 2));
}

TEST_F(BallToyTest, APushGivesOnePointOneTimesWhatTheVelocityLacksAndAKickMoreUpToOne) {
    struct Case {
        const char* what;
        VxVector push;
        float startX;
        bool kick;
        VxVector want;  // horizontal velocity after the frame; y: the gain above gravity
    } cases[] = {
        {"a slow push from rest", {0.5f, 0.0f, 0.0f}, 0.0f, false, {0.55f, 0.0f, 0.0f}},
        {"a push on a ball already rolling", {0.5f, 0.0f, 0.0f}, 0.2f, false, {0.2f + 0.33f, 0.0f, 0.0f}},
        {"a ball faster than the push keeps its speed", {0.5f, 0.0f, 0.0f}, 0.6f, false, {0.6f, 0.0f, 0.0f}},
        {"a diagonal push goes along the push", {0.3f, 0.0f, 0.4f}, 0.0f, false, {0.33f, 0.0f, 0.44f}},
        {"a long push gains at most 1.0", {1.2f, 0.0f, 0.0f}, 0.0f, false, {1.0f, 0.0f, 0.0f}},
        {"a kick: 2.9 times and a hop", {0.2f, 0.0f, 0.0f}, 0.0f, true, {0.638f, 0.28f, 0.0f}},
        {"a strong kick gains at most 1.0", {0.5f, 0.0f, 0.0f}, 0.0f, true, {1.0f, 0.28f, 0.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Task* t = Ball();
        ASSERT_NE(t, nullptr);
        M(t)->velocity = {c.startX, 0.0f, 0.0f};
        StepPushed(t, c.push, c.kick);
        EXPECT_NEAR(M(t)->velocity.x, c.want.x, 1e-5f);
        EXPECT_NEAR(M(t)->velocity.z, c.want.z, 1e-5f);
        EXPECT_NEAR(M(t)->velocity.y, c.want.y - 0.05f, 1e-5f);
        FreeTask(t);
    }
}

TEST_F(BallToyTest, WaterLiftsByDepthNearTheSurfaceAndConstantlyWhenDeep) {
    struct Case {
        const char* what;
        float y, water;
        bool inWater;
        float vy;  // after one frame from (1, 0, 1)
        float vx;
    } cases[] = {
        // Deep: lift 2 x 0.05 = 0.1 against gravity 0.05.
        {"deep water", 0.0f, 10.0f, true, -0.05f + 0.1f, 0.975f},
        // Near the surface: (10 - 9.5 + 1.5) x 0.05 x 0.6667 = 0.06667.
        {"near the surface", 9.5f, 10.0f, true, -0.05f + 0.06667f, 0.975f},
        {"just above the surface", 11.0f, 10.0f, true, -0.05f + 0.5f * 0.05f * 0.6667f, 0.975f},
        {"above the float band", 11.6f, 10.0f, false, -0.05f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Task* t = Ball(c.y);
        ASSERT_NE(t, nullptr);
        M(t)->velocity = {1.0f, 0.0f, 1.0f};
        M(t)->waterHeight = c.water;
        t->exec(t);
        EXPECT_EQ(ALO_BallInWater, c.inWater ? 1 : 0);
        EXPECT_NEAR(M(t)->velocity.y, c.vy, 1e-5f);
        EXPECT_NEAR(M(t)->velocity.x, c.vx, 1e-6f);
        FreeTask(t);
    }
    // In deep water the lift stays 0.1 frame after frame: v' = 0.93 v + 0.05.
    Task* t = Ball(0.0f);
    ASSERT_NE(t, nullptr);
    M(t)->velocity = {0.0f, 0.0f, 0.0f};
    float want = 0.0f;
    for (int frame = 0; frame < 5; ++frame) {
        M(t)->waterHeight = 20.0f;  // the land query of each frame forgets it
        t->exec(t);
        want = want * 0.93f + 0.05f;
        EXPECT_NEAR(M(t)->velocity.y, want, 1e-5f) << frame;
    }
    // The flag is cleared at the start of every frame: out of the water it is 0.
    t->exec(t);
    EXPECT_EQ(ALO_BallInWater, 0);
}

TEST_F(BallToyTest, ThePlayersHandsTurnTheBallWithHimAndADropKeepsPartOfTheThrow) {
    Task* t = Ball();
    ASSERT_NE(t, nullptr);
    ObjectWork* o = t->objectWork;
    o->ang.y = 0x100;
    player_.ang.y = 0x1000;
    o->flags |= kAlCarried;
    t->exec(t);
    EXPECT_EQ(State(t), kBallCarried);
    t->exec(t);  // the first frame in the hands
    EXPECT_FALSE(ShapeOn(t, 0));
    EXPECT_FALSE(ShapeOn(t, 1));
    EXPECT_TRUE(ShapeOn(t, 2));
    player_.ang.y = 0x3000;
    t->exec(t);
    EXPECT_EQ(o->ang.y, 0x100 + 0x1000 - 0x3000);
    // The throw: the player's code gives the velocity and lets go.
    M(t)->velocity = {1.0f, 1.0f, -0.5f};
    M(t)->acceleration = {0.3f, 0.3f, 0.3f};
    o->flags &= uint16_t(~kAlCarried);
    t->exec(t);
    EXPECT_EQ(State(t), kBallRolling);
    EXPECT_FLOAT_EQ(M(t)->velocity.x, 0.4f);
    EXPECT_FLOAT_EQ(M(t)->velocity.y, 0.7f);
    EXPECT_FLOAT_EQ(M(t)->velocity.z, -0.2f);
    EXPECT_FLOAT_EQ(M(t)->acceleration.y, 0.0f);
    EXPECT_FLOAT_EQ(AL_RememberedPosition(M(t))->y, o->pos.y);
}

TEST_F(BallToyTest, RollingFastIsRollingAboveFourTenths) {
    struct Case {
        const char* what;
        float vx;
        bool carried;
        uint8_t flag;
    } cases[] = {
        {"rolling at 0.5", 0.5f, false, 1},
        {"rolling at 0.3", 0.3f, false, 0},
        {"carried at 0.5", 0.5f, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Task* t = Ball();
        ASSERT_NE(t, nullptr);
        if (c.carried) {
            t->objectWork->flags |= kAlCarried;
            t->exec(t);
        }
        M(t)->velocity = {c.vx, 0.0f, 0.0f};
        t->exec(t);
        EXPECT_EQ(ALO_BallRollingFast, c.flag);
        FreeTask(t);
    }
}

TEST_F(BallToyTest, ACreaturesHoldLetsGoOnCommandThreeAndEndsTheBallAfterItsPeriods) {
    auto holder = pomutest::MakeCreature();
    ASSERT_EQ(ALW_Register(kAlwPomu, &holder->task, 0, nullptr), 1);
    struct Case {
        const char* what;
        uint8_t periods;
        int32_t command;
        int frames;
        bool ended;
        uint8_t state;
    } cases[] = {
        {"let go", 2, kBallCommandLetGo, 1, false, kBallRolling},
        {"one period short of the end", 2, kBallCommandPlaying, 361, false, kBallHeld},
        {"the last period used up", 2, kBallCommandPlaying, 362, true, kBallHeld},
        {"no command: the periods do not count", 1, 0, 400, false, kBallHeld},
        {"0 wraps to 255 periods", 0, kBallCommandPlaying, 362, false, kBallHeld},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Task* t = Ball();
        ASSERT_NE(t, nullptr);
        AL_HoldObject(&holder->task, t);
        t->objectWork->action = kBallHeld;
        t->objectWork->nextAction = 0;
        t->objectWork->character = c.periods;
        ALW_EntryOf(&holder->task)->message = 0;
        for (int i = 0; i < c.frames && t->exec == AL_BallExec; ++i) {
            if (c.command != 0) ALW_EntryOf(t)->message = uint16_t(c.command);
            t->exec(t);
        }
        EXPECT_EQ(t->exec == FreeTask, c.ended);
        EXPECT_EQ(State(t), c.state);
        EXPECT_EQ(ALW_EntryOf(&holder->task)->message, c.ended ? kBallCommandPlayedOut : 0);
        if (c.state == kBallHeld && !c.ended) {
            EXPECT_FALSE(ShapeOn(t, 0));
            EXPECT_FALSE(ShapeOn(t, 2));
        }
        FreeTask(t);
        ALW_ClearLink(&holder->task);
    }
    // A hold whose holder has let go of the link: the ball rolls again.
    Task* t = Ball();
    ASSERT_NE(t, nullptr);
    t->objectWork->action = kBallHeld;
    t->exec(t);
    EXPECT_EQ(State(t), kBallRolling);
    ALW_Unregister(&holder->task);
}

TEST_F(BallToyTest, ABallThatEndsClearsThePointerAndBothFlags) {
    auto holder = pomutest::MakeCreature();
    ASSERT_EQ(ALW_Register(kAlwPomu, &holder->task, 0, nullptr), 1);
    // Freed with the garden's tasks, and freed after its hold periods.
    for (bool periods : {false, true}) {
        SCOPED_TRACE(periods ? "after its hold periods" : "with the garden's tasks");
        Task* t = Ball(0.0f);
        ASSERT_NE(t, nullptr);
        M(t)->velocity = {0.8f, 0.0f, 0.0f};
        M(t)->waterHeight = 10.0f;
        t->exec(t);
        ASSERT_EQ(ALO_BallTask, t);
        ASSERT_EQ(ALO_BallInWater, 1);
        ASSERT_EQ(ALO_BallRollingFast, 1);
        if (periods) {
            AL_HoldObject(&holder->task, t);
            t->objectWork->action = kBallHeld;
            t->objectWork->character = 1;
            for (int i = 0; i < 181; ++i) {
                ALW_EntryOf(t)->message = kBallCommandPlaying;
                t->exec(t);
            }
            ASSERT_EQ(t->exec, FreeTask);
            t->exec(t);  // the free function the task was left with
        } else {
            FreeObjectTasks();
        }
        EXPECT_EQ(ALO_BallTask, nullptr);
        EXPECT_EQ(ALO_BallInWater, 0);
        EXPECT_EQ(ALO_BallRollingFast, 0);
        EXPECT_EQ(ALW_Count(kAlwToy), 0);
    }
    ALW_Unregister(&holder->task);
}

}  // namespace
