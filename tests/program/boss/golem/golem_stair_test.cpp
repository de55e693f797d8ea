// The golem's steps (retraction speed by health, the freeze at health 0, the
// return after the player has left), the head targets' re-arming, and the
// limb rocks' count beside the bursts that share their piece routine.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/crt.h"
#include "src/boss/golem/golem.h"
#include "src/boss/golem/golem_stair.h"
#include "src/boss/golem/golem_weak.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/kernel/memory.h"
#include "src/player/player.h"
#include "src/kernel/task.h"

namespace {

class GolemStairTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        baseHeld_ = GameBlocksHeld();
        savedObject_ = PlayerObjectWorks[0];
        savedWork_ = PlayerWorks[0];
        player_ = ObjectWork{};
        playerWork_ = PlayerWork{};
        PlayerObjectWorks[0] = &player_;
        PlayerWorks[0] = &playerWork_;
        LandInitBuffers();
        CollisionResetAll();
        work_ = GolemWork{};
        work_.health = 5.0f;
        work_.maxHealth = 5.0f;
        GolemWorkPtr = &work_;
        golem_ = CreateTaskWithWorks(kTaskWorkObject, 2, EmptyFunction, "golem");
        ASSERT_NE(golem_, nullptr);
        crt::srand(48);
    }
    void TearDown() override {
        FreeAllTasks();
        LandFreeBuffers();
        PlayerObjectWorks[0] = savedObject_;
        PlayerWorks[0] = savedWork_;
        GolemWorkPtr = nullptr;
        SweepDeferredFree(1);
        EXPECT_EQ(GameBlocksHeld(), baseHeld_);
        for (Task* t : GolemBodySteps) EXPECT_EQ(t, nullptr);
        for (Task* t : GolemHeadTargets) EXPECT_EQ(t, nullptr);
    }

    // Player 0 on the ground on the object of this task, at (x, y, z).
    void StandOn(Task* floor, float x, float z) {
        player_.flags = 0x1;
        player_.pos = {x, 120.0f, z};
        playerWork_.objectUnder = floor;
    }
    void Frame() { ExecTaskLevel(2); }

    int LiveChildren() const {
        int n = 0;
        for (Task* c = golem_->child; c != nullptr; c = c->next == golem_->child ? nullptr : c->next)
            if (c->exec != FreeTask) ++n;
        return n;
    }

    ObjectWork player_{};
    PlayerWork playerWork_{};
    ObjectWork* savedObject_ = nullptr;
    PlayerWork* savedWork_ = nullptr;
    GolemWork work_{};
    Task* golem_ = nullptr;
    int64_t baseHeld_ = 0;
};

// Each step starts fully out.
TEST_F(GolemStairTest, StepsStartOutAtTheirFullOffsets) {
    CreateBodySteps(golem_);
    CreateHeadSteps(golem_);
    const struct {
        Task* step;
        float depth, side;
        int floor;
    } cases[] = {
        {GolemBodySteps[0], -40.0f, 0.0f, 0x1b},  {GolemBodySteps[1], -70.0f, 0.0f, 0x1c},
        {GolemBodySteps[2], -100.0f, 0.0f, 0x1d}, {GolemHeadSteps[0], -23.0f, -10.0f, 0x1e},
        {GolemHeadSteps[1], -24.0f, 0.0f, 0x1f},  {GolemHeadSteps[2], -12.5f, 5.0f, 0x20},
    };
    for (const auto& c : cases) {
        GolemStepWork* w = GetGolemStepWork(c.step);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->state, 1);
        EXPECT_EQ(w->depth, c.depth);
        EXPECT_EQ(w->side, c.side);
        EXPECT_EQ(c.step->objectWork->kind, c.floor);
    }
}

// A step the player stands on slides in by f of its full offset a frame,
// f = 0.0015 at health 5, 0.0025 at 3 and 0.0035 at 1.
TEST_F(GolemStairTest, AStepRetractsFasterAsTheGolemWeakens) {
    const struct {
        float health;
        double fraction;
    } cases[] = {{5.0f, 0.0015}, {3.0f, 0.0025}, {1.0f, 0.0035}};
    for (const auto& c : cases) {
        CreateBodySteps(golem_);
        work_.health = c.health;
        Task* step = GolemBodySteps[2];  // full depth -100, limit 0
        StandOn(step, 100.0f, 0.0f);
        Frame();  // sees the player: retraction requested
        GolemStepWork* w = GetGolemStepWork(step);
        EXPECT_EQ(w->depth, -100.0f);
        for (int n = 1; n <= 40; ++n) {
            Frame();
            EXPECT_NEAR(w->depth, -100.0 + 100.0 * c.fraction * n, 1e-3) << c.health << " frame " << n;
        }
        // The other steps stay out.
        EXPECT_EQ(GetGolemStepWork(GolemBodySteps[1])->depth, -70.0f);
        FreeAllTasks();
        SweepDeferredFree(1);
        golem_ = CreateTaskWithWorks(kTaskWorkObject, 2, EmptyFunction, "golem");
    }
}

// At health 0 a retracting step stops where it is and an extending one too.
TEST_F(GolemStairTest, StepsFreezeAtHealthZero) {
    CreateBodySteps(golem_);
    Task* step = GolemBodySteps[1];
    StandOn(step, 0.0f, 100.0f);
    Frame();
    for (int n = 0; n < 10; ++n) Frame();
    GolemStepWork* w = GetGolemStepWork(step);
    const float reached = w->depth;
    EXPECT_GT(reached, -70.0f);
    work_.health = 0.0f;
    for (int n = 0; n < 300; ++n) Frame();
    EXPECT_EQ(w->depth, reached);
    // An extending step (health back above 0 until it is in, then 0).
    work_.health = 5.0f;
    player_.pos = {1000.0f, 0.0f, 0.0f};
    playerWork_.objectUnder = nullptr;
    for (int n = 0; n < 1000 && w->depth < w->depthLimit; ++n) Frame();
    ASSERT_EQ(w->depth, 0.0f);
    for (int n = 0; n < 200; ++n) Frame();  // out of the 180-frame wait, extending
    const float moving = w->depth;
    EXPECT_LT(moving, 0.0f);
    work_.health = 0.0f;
    for (int n = 0; n < 100; ++n) Frame();
    EXPECT_EQ(w->depth, moving);
}

// Stepping off does not stop the retraction; the step stays in while the
// player is near the golem; away from it, the step comes out once it has been
// in for more than 180 frames.
TEST_F(GolemStairTest, AStepStaysInWhileThePlayerIsNearAndComesOutAfter180Frames) {
    CreateBodySteps(golem_);
    GolemStepWork* w = GetGolemStepWork(GolemBodySteps[0]);  // full depth -40, limit -10
    StandOn(GolemBodySteps[0], 50.0f, 50.0f);
    Frame();
    Frame();
    playerWork_.objectUnder = nullptr;  // off the step, still near (70.7 < 165)
    int frames = 1;
    while (w->depth < -10.0f && frames < 2000) {
        Frame();
        ++frames;
    }
    // At health 5: 30 units at 0.0015 x 40 = 0.06 a frame: 500 frames.
    EXPECT_NEAR(frames, 500, 1);
    EXPECT_EQ(w->depth, -10.0f);
    for (int n = 0; n < 400; ++n) Frame();
    EXPECT_EQ(w->depth, -10.0f);           // near: stays in
    player_.pos = {0.0f, 120.0f, 165.0f};  // exactly 165: no longer near
    Frame();
    Frame();
    EXPECT_LT(w->depth, -10.0f);
    // Back out at 0.005 x 40 = 0.2 a frame, exactly to the full depth.
    for (int n = 0; n < 200; ++n) Frame();
    EXPECT_EQ(w->depth, -40.0f);
    EXPECT_EQ(w->state, 1);

    // Leaving as the step gets in: the state change takes effect a frame
    // later, and "more than 180 frames in" is first seen on the 182nd frame
    // of that state, so the step moves on the 183rd frame.
    GolemStepWork* v = GetGolemStepWork(GolemBodySteps[2]);  // -100, limit 0
    StandOn(GolemBodySteps[2], 50.0f, 50.0f);
    while (v->depth < 0.0f) Frame();
    player_.pos = {400.0f, 120.0f, 0.0f};
    playerWork_.objectUnder = nullptr;
    for (int n = 0; n < 182; ++n) Frame();
    EXPECT_EQ(v->depth, 0.0f);
    Frame();
    EXPECT_LT(v->depth, 0.0f);
}

// A struck head target is disarmed and re-arms after exactly 180 frames; a
// disarmed target registers no collision.
TEST_F(GolemStairTest, AStruckHeadTargetRearmsAfterExactly180Frames) {
    CreateHeadSteps(golem_);
    Task* target = GolemHeadTargets[1];
    ASSERT_NE(target, nullptr);
    GolemStepWork* w = GetGolemStepWork(GolemHeadSteps[1]);
    auto registered = [&]() {
        CollisionResetAll();
        Frame();
        CollisionResetAll();
        Task* const* list = CollisionGetPrevClassList(0);
        for (int i = 0; i < CollisionGetPrevClassCount(0); ++i)
            if (list[i] == target) return true;
        return false;
    };
    EXPECT_TRUE(registered());
    target->objectWork->flags |= 0x4;  // a player attack struck it
    EXPECT_FALSE(registered());
    EXPECT_EQ(w->targetHit, 1);
    EXPECT_EQ(GetGolemStepWork(GolemHeadSteps[0])->targetHit, 0);
    for (int n = 1; n < 180; ++n) {
        ASSERT_FALSE(registered()) << n;
        ASSERT_EQ(w->targetHit, 1) << n;
    }
    EXPECT_TRUE(registered());  // the 180th frame
    EXPECT_EQ(w->targetHit, 0);
    EXPECT_EQ(target->objectWork->collision->shapes[0].flags & kShapeDisabled, 0u);
}

// Limb rocks: none while the node moves 2.0 or less; at most 33 alive (none
// made while more than 32 are); each adds one to the count.
TEST_F(GolemStairTest, LimbRocksNeedMovementAndStopAt33) {
    VxMatrix m;
    vxIdentityMatrix(&m);
    for (int n = 0; n < 600; ++n) {
        m.m[0][3] = (n % 2) * 2.0f;  // moves exactly 2.0
        m.m[1][3] = 500.0f;
        TryLimbDebris(golem_, 4, m);
    }
    EXPECT_EQ(work_.debrisCount, 0);
    EXPECT_EQ(LiveChildren(), 0);
    for (int n = 0; n < 20000 && work_.debrisCount < 40; ++n) {
        m.m[0][3] = (n % 2) * 10.0f;
        TryLimbDebris(golem_, 4, m);
    }
    EXPECT_EQ(work_.debrisCount, 33);
    EXPECT_EQ(LiveChildren(), 33);
}

// Burst pieces stay outside the debris count: with no rock alive the count
// stays 0 after bursts end; with rocks alive it equals the rocks, before and
// after the bursts end, and falls to 0 when the rocks end.
TEST_F(GolemStairTest, TheDebrisCountEqualsTheLiveRocksWhateverTheBurstsDo) {
    for (int n = 0; n < 3; ++n)
        CreateGolemBurst(golem_, n == 1 ? kGolemBurstArmour : kGolemBurstSparks, VxVector{0.0f, 300.0f, 0.0f}, nullptr,
                         VxVector{});
    for (int n = 0; n < 200; ++n) Frame();
    EXPECT_EQ(LiveChildren(), 0);
    EXPECT_EQ(work_.debrisCount, 0);

    VxMatrix m;
    vxIdentityMatrix(&m);
    for (int n = 0; n < 20000 && work_.debrisCount < 5; ++n) {
        m.m[0][3] = (n % 2) * 10.0f;
        m.m[1][3] = 2000.0f;
        TryLimbDebris(golem_, 7, m);
    }
    ASSERT_EQ(work_.debrisCount, 5);
    for (int n = 0; n < 4; ++n)
        CreateGolemBurst(golem_, kGolemBurstSparks, VxVector{0.0f, 2000.0f, 0.0f}, nullptr, VxVector{});
    EXPECT_EQ(work_.debrisCount, 5);
    for (int n = 0; n < 100; ++n) Frame();  // the sparks (90 frames) are gone, the rocks (150) live
    EXPECT_EQ(LiveChildren(), 5);
    EXPECT_EQ(work_.debrisCount, 5);
    for (int n = 0; n < 60; ++n) Frame();
    EXPECT_EQ(LiveChildren(), 0);
    EXPECT_EQ(work_.debrisCount, 0);
    // A count already at 0 (set by hand) is never taken below 0.
    for (int n = 0; n < 20000 && work_.debrisCount < 2; ++n) {
        m.m[0][3] = (n % 2) * 10.0f;
        TryLimbDebris(golem_, 7, m);
    }
    work_.debrisCount = 0;
    for (int n = 0; n < 160; ++n) Frame();
    EXPECT_EQ(work_.debrisCount, 0);
}

// Rocks fall: a rock ends when it drops below height 0 before its lifetime.
TEST_F(GolemStairTest, ARockBelowTheGroundEnds) {
    VxMatrix m;
    vxIdentityMatrix(&m);
    for (int n = 0; n < 20000 && work_.debrisCount < 1; ++n) {
        m.m[0][3] = (n % 2) * 10.0f;
        m.m[1][3] = 20.0f;
        TryLimbDebris(golem_, 3, m);
    }
    ASSERT_EQ(work_.debrisCount, 1);
    // From about 20 up, falling with 0.08 a frame of gravity: well within 150 frames.
    for (int n = 0; n < 60; ++n) Frame();
    EXPECT_EQ(work_.debrisCount, 0);
    EXPECT_EQ(LiveChildren(), 0);
}

}  // namespace
