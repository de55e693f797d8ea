// Tundrel's fight, scripted headless: it cannot be hurt from the end of its
// introduction until it first rises above height 5; a landing loads 8, 12 or
// 16 missiles at health 4, 2-3 and 1; after a hit in flight at health 1 it
// sweeps four times before it lands again; its body knocks player 0 back only
// while the player's flag 0x100 is set; hits while stunned cost nothing; its
// destructor clears its slot.
#include <gtest/gtest.h>

#include <vector>

#include "src/boss/sentinark/grobo_tundrel.h"
#include "tests/support/grobo_robot_scene.h"
#include "tests/support/level_tasks.h"

namespace {

using grobotest::RobotScene;

class GroboTundrelTest : public RobotScene {
protected:
    Task* MakeAfterIntro() {
        const VxVector start{90.0f, 0.0f, 0.0f};
        Task* t = CreateBossTundrel(&start);
        EXPECT_NE(t, nullptr);
        EXPECT_EQ(BossTundrelTask, t);
        for (int i = 0; i < 450; ++i) Step();
        EXPECT_EQ(t->objectWork->action, kTundrelTakeOff);
        return t;
    }
    Task* Pit(Task* robot) { return TundrelWorkOf(robot)->pit; }
    int Loaded(Task* robot) {
        int n = 0;
        for (Task* m : TundrelWorkOf(robot)->missiles) n += m != nullptr ? 1 : 0;
        return n;
    }
};

TEST_F(GroboTundrelTest, ItCannotBeHurtUntilItRisesAboveHeightFive) {
    Task* robot = MakeAfterIntro();
    // The introduction ends standing at the centre's side with player 0 at
    // (-90, 0, 0).
    EXPECT_EQ(Player()->pos.x, -90.0f);
    EXPECT_NE(robot->objectWork->flags & kTundrelNotHittable, 0);
    int struck = 0;
    while (robot->objectWork->pos.y <= 5.0f && struck < 400) {
        StrikeCockpit(Pit(robot));
        Step();
        ++struck;
        ASSERT_EQ(Health(robot), 4.0f) << struck;
        ASSERT_EQ(robot->objectWork->action, kTundrelTakeOff);
    }
    EXPECT_GT(struck, 1);
    EXPECT_GT(robot->objectWork->pos.y, 5.0f);
    // The take-off sees the height on its next frame.
    Step();
    EXPECT_EQ(robot->objectWork->flags & kTundrelNotHittable, 0);
    StrikeCockpit(Pit(robot));
    Step();
    EXPECT_EQ(Health(robot), 3.0f);
    EXPECT_EQ(robot->objectWork->action, kTundrelHit);
    // Tundrel's knock-back is always (-2.5, 1.8, 0).
    EXPECT_EQ(playerWork_.localSpeed.x, -2.5f);
    EXPECT_EQ(playerWork_.localSpeed.y, 1.8f);
}

TEST_F(GroboTundrelTest, ALandingLoadsMissilesByTheHealthLeft) {
    struct Case {
        float health;
        int missiles;
    };
    const Case cases[] = {{4.0f, 8}, {3.0f, 12}, {2.0f, 12}, {1.0f, 16}};
    for (const Case& c : cases) {
        Task* robot = MakeAfterIntro();
        reinterpret_cast<BossWork*>(robot->userWork)->health = c.health;
        ASSERT_GE(StepUntil(robot, kTundrelFireMissiles, 8000), 0) << c.health;
        EXPECT_EQ(Loaded(robot), c.missiles) << c.health;
        // One launch every 15 frames, 45 after every fourth, until none is left.
        int frames = 0;
        while (Loaded(robot) > 0 && frames < 2000) {
            Step();
            ++frames;
        }
        const int groups = (c.missiles - 1) / 4;
        EXPECT_EQ(frames, 15 * (c.missiles - groups) + 45 * groups) << c.health;
        FreeTask(robot);
        EXPECT_EQ(BossTundrelTask, nullptr);
    }
}

TEST_F(GroboTundrelTest, AfterAHitInFlightAtHealthOneItSweepsFourTimes) {
    Task* robot = MakeAfterIntro();
    reinterpret_cast<BossWork*>(robot->userWork)->health = 2.0f;
    ASSERT_GE(StepUntil(robot, kTundrelSweep, 2000), 0);
    StrikeCockpit(Pit(robot));
    Step();
    ASSERT_EQ(robot->objectWork->action, kTundrelHit);
    ASSERT_EQ(Health(robot), 1.0f);
    int sweeps = 0;
    uint8_t last = robot->objectWork->action;
    for (int i = 0; i < 12000 && robot->objectWork->action != kTundrelLand; ++i) {
        Step();
        if (robot->objectWork->action == kTundrelSweep && last != kTundrelSweep) ++sweeps;
        last = robot->objectWork->action;
    }
    EXPECT_EQ(robot->objectWork->action, kTundrelLand);
    EXPECT_EQ(sweeps, 4);
}

TEST_F(GroboTundrelTest, TheBodyKnocksPlayerZeroBackOnlyWhileItsFlag0x100IsSet) {
    struct Case {
        uint16_t playerFlags;
        bool knocked;
    };
    const Case cases[] = {{0x100, true}, {0x0, false}};
    Task* robot = MakeAfterIntro();
    ASSERT_GE(StepUntil(robot, kTundrelFireMissiles, 8000), 0);
    for (const Case& c : cases) {
        Player()->pos = robot->objectWork->pos;
        Player()->pos.y += 15.0f;
        Player()->flags = c.playerFlags;
        playerWork_.noControlTimer = 0;
        StepWithCollision();
        StepWithCollision();
        EXPECT_EQ(playerWork_.noControlTimer == 60, c.knocked) << c.playerFlags;
    }
}

TEST_F(GroboTundrelTest, HitsWhileStunnedCostNothingAndTheDestructorClearsTheSlot) {
    Task* robot = MakeAfterIntro();
    ASSERT_GE(StepUntil(robot, kTundrelFireMissiles, 8000), 0);
    StrikeCockpit(Pit(robot));
    Step();
    ASSERT_EQ(robot->objectWork->action, kTundrelStunned);
    EXPECT_EQ(Health(robot), 3.0f);
    Step();
    robot->objectWork->flags &= uint16_t(~0x4u);
    playerWork_.noControlTimer = 0;
    StrikeCockpit(Pit(robot));
    Step();
    EXPECT_EQ(Health(robot), 3.0f);
    EXPECT_EQ(playerWork_.noControlTimer, 60);
    FreeTask(robot);
    EXPECT_EQ(BossTundrelTask, nullptr);
    EXPECT_EQ(stagetest::LiveTasks("BossTundrelExec").size(), 0u);
}

}  // namespace
