// E DOSK, the hovering robot: the variant from the placement, the gunner's
// volleys and aim, the springboard's throw, the chargers' field, the hidden
// robot's appearance, the bomber's bombs, defeats and their score, and the
// ball of a caught robot.
#include "src/enemy/e_dosk.h"

#include <gtest/gtest.h>

#include <cmath>

#include "port/vx_angle.h"
#include "src/land/c_colli.h"
#include "src/enemy/enemy.h"
#include "tests/support/dosk_scene.h"

namespace {

using dosktest::Call;
using dosktest::DoskScene;

double EDoskRadians(double units) { return units * kAngleToRadians; }

class EDoskTest : public DoskScene {
protected:
    // A robot of the variant at the point with the set file's values.
    Task* Robot(float variant, VxVector at, int32_t angX = 0, int32_t angZ = 0, float scaleY = 0.0f,
                float scaleZ = 0.0f, int32_t angY = 0) {
        Task* t = Place(&EDosk, {angX, angY, angZ}, at, {variant, scaleY, scaleZ});
        EXPECT_NE(t, nullptr);
        Step(t);  // the loader
        return t;
    }
    static EnemyWork* Enemy(Task* t) { return GetEnemyWork(t); }
    static bool ShapeLive(Task* t, int i) {
        const CollisionRecord* r = t->objectWork->collision;
        return r != nullptr && i < r->shapeCount && (r->shapes[i].flags & kShapeDisabled) == 0;
    }
};

TEST_F(EDoskTest, ThePlacementsXScaleChoosesTheVariantItsFirstActionAndMotion) {
    PlacePlayer(0, {300, 0, 0});
    struct Case {
        float scaleX;
        int variant;
        int action;
        int row;
    };
    const Case cases[] = {
        {0.0f, 0, 1, 0}, {9.7f, 0, 1, 0}, {-1.0f, 0, 1, 0}, {1.5f, 1, 1, 0}, {3.0f, 3, 1, 0},
        {4.0f, 4, 7, 2}, {5.0f, 5, 2, 0}, {6.0f, 6, 1, 4},  {7.9f, 7, 6, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scaleX);
        Task* t = Robot(c.scaleX, {0, 20, 0}, 0, 0, 100.0f);
        EXPECT_EQ(t->objectWork->character, c.variant);
        EXPECT_EQ(t->objectWork->action, c.action);
        EXPECT_EQ(Enemy(t)->motion.current, c.row);
        EXPECT_EQ(t->exec, &EDoskExec);
    }
}

TEST_F(EDoskTest, TheGunnerFiresVolleysOfThreeOnePerPassOfItsFiringRowWithPeriodRaisedToSixty) {
    // The player in the watched area (the home: fraction 0), level with the muzzle.
    PlacePlayer(0, {30, 30.0f - 9.2f, 0});
    // 3 shots, period 45 in the z angle's low byte, bullet speed 2.0, no bob.
    Task* t = Robot(4.0f, {0, 30, 0}, 0x0003, 0x002D, 2.0f);
    ASSERT_EQ(Enemy(t)->timer, 60);
    Steps(t, 400);
    const std::vector<Call> shots = Calls("bullet");
    ASSERT_GE(shots.size(), 6u);
    for (const Call& s : shots) {
        EXPECT_NEAR(s.a.x, 7.5f, 1e-4f);
        EXPECT_NEAR(s.a.y, 30.0f - 9.2f, 1e-4f);
        EXPECT_NEAR(s.a.z, 0.0f, 1e-4f);
        EXPECT_NEAR(s.b.x, 2.0f, 1e-4f);
        EXPECT_NEAR(s.b.y, 0.0f, 1e-4f);
        EXPECT_NEAR(s.b.z, 0.0f, 1e-4f);
        EXPECT_EQ(s.n, 1) << "ground checks on";
    }
    // The timer passes 60 before the first shot, which comes once the
    // firing row (5 frames at 0.2) has reached its second frame.
    EXPECT_GE(shots[0].frame, 61 + 5);
    // Within a volley one shot per pass of the row: a pass is 20 updates and
    // the two frames of leaving and re-entering it.
    for (size_t i = 0; i + 1 < 6; ++i) {
        const int gap = shots[i + 1].frame - shots[i].frame;
        if (i % 3 == 2) {
            EXPECT_GE(gap, 61 + 5) << "a new volley only after the period";
            EXPECT_LE(gap, 61 + 30);
        } else {
            EXPECT_GE(gap, 20) << i;
            EXPECT_LE(gap, 24) << i;
        }
    }
}

TEST_F(EDoskTest, TheGunnerWaitsWhileNoPlayerIsNearItsArea) {
    PlacePlayer(0, {150, 30, 0});
    Task* t = Robot(4.0f, {0, 30, 0}, 0x0003, 0x002D, 2.0f);  // beyond the near range 60, within the unload range
    Steps(t, 300);
    EXPECT_TRUE(Calls("bullet").empty());
    EXPECT_EQ(t->objectWork->spare, 0);
}

TEST_F(EDoskTest, TheGunnersAimKeepsItsPitchBetweenMinus9216And3072AndSkipsGroundChecksOnRequest) {
    struct Case {
        const char* what;
        float playerY;
        int32_t angX;
        double pitch;
        int landCheck;
    };
    const Case cases[] = {
        {"far above", 300.0f, 0x0001, 3072.0, 1},
        {"far below", -300.0f, 0x0001, -9216.0, 1},
        {"level, no ground check", 30.0f - 9.2f, 0x0011, 0.0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FreeAllTasks();
        SweepDeferredFree(1);
        dosktest::Log().clear();
        PlacePlayer(0, {20, c.playerY, 0});
        Task* t = Robot(4.0f, {0, 30, 0}, c.angX, 0, 2.0f);
        Steps(t, 120);
        const std::vector<Call> shots = Calls("bullet");
        ASSERT_FALSE(shots.empty());
        EXPECT_NEAR(shots[0].b.x, 2.0 * std::cos(EDoskRadians(c.pitch)), 1e-3);
        EXPECT_NEAR(shots[0].b.y, 2.0 * std::sin(EDoskRadians(c.pitch)), 1e-3);
        EXPECT_NEAR(shots[0].b.z, 0.0, 1e-3);
        EXPECT_EQ(shots[0].n, c.landCheck);
    }
}

TEST_F(EDoskTest, TheSpringboardThrowsOnlyAnExistingPlayerZeroOrOneStraightUp) {
    struct Case {
        const char* what;
        int32_t strength;
        int32_t hitPlayer;
        bool player1Exists;
        bool thrown;
    };
    const Case cases[] = {
        {"strength 5, player 0", 5, 0, false, true},
        {"strength 0 still throws", 0, 0, false, true},
        {"player 1", 9, 1, true, true},
        {"player 1 without records", 9, 1, false, false},
        {"a number beyond the players", 9, 5, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FreeAllTasks();
        SweepDeferredFree(1);
        dosktest::Log().clear();
        PlayerObjectWorks[1] = nullptr;
        PlacePlayer(0, {20, 0, 0});
        if (c.player1Exists) PlacePlayer(1, {25, 0, 0});
        Task* t = Robot(6.0f, {0, 12, 0}, c.strength, 0, 2.0f);
        Step(t);
        dosktest::SpringAnswer() = c.hitPlayer;
        Step(t);
        dosktest::SpringAnswer() = -1;
        const std::vector<Call> launches = Calls("launch");
        if (!c.thrown) {
            EXPECT_TRUE(launches.empty());
            EXPECT_TRUE(Calls("sound").empty());
            EXPECT_TRUE(Calls("vibrate").empty());
            EXPECT_EQ(Enemy(t)->motion.requested, 4);
            continue;
        }
        ASSERT_EQ(launches.size(), 1u);
        EXPECT_EQ(launches[0].n, c.hitPlayer);
        EXPECT_EQ(launches[0].a.x, 0.0f);
        EXPECT_EQ(launches[0].a.y, float(c.strength));
        EXPECT_EQ(launches[0].a.z, 0.0f);
        const std::vector<Call> sounds = Calls("sound");
        ASSERT_EQ(sounds.size(), 1u);
        EXPECT_EQ(sounds[0].n, 0x1000);
        const std::vector<Call> pads = Calls("vibrate");
        ASSERT_EQ(pads.size(), 1u);
        EXPECT_EQ(pads[0].n, c.hitPlayer);
        EXPECT_EQ(pads[0].m, 15 * 100 + 4) << "value 15, strength 4";
        EXPECT_EQ(Enemy(t)->motion.current, 5) << "the throw motion";
    }
}

TEST_F(EDoskTest, AChargerStaysCharged301FramesWithItsSphereLiveAndForGoodWithPeriodZero) {
    PlacePlayer(0, {100, 0, 0});
    Task* t = Robot(2.0f, {0, 20, 0}, 0, 0, 100.0f);
    ASSERT_EQ(t->objectWork->action, 1);
    EXPECT_FALSE(ShapeLive(t, 1));
    int charged = 0, firstCharged = -1, liveWhileCharged = 0;
    for (int i = 0; i < 101 + 301 + 50; ++i) {
        if (t->objectWork->action == 5) {
            if (firstCharged < 0) firstCharged = i;
            ++charged;
            liveWhileCharged += ShapeLive(t, 1) ? 1 : 0;
        }
        Step(t);
    }
    EXPECT_EQ(firstCharged, 101) << "the timer word exceeds the period 100 in the 101st step";
    EXPECT_EQ(charged, 301);
    EXPECT_EQ(liveWhileCharged, 301);
    EXPECT_EQ(t->objectWork->action, 1);
    EXPECT_FALSE(ShapeLive(t, 1));

    FreeAllTasks();
    SweepDeferredFree(1);
    Task* forGood = Robot(2.0f, {0, 20, 0}, 0, 0, 0.0f);
    Step(forGood);
    EXPECT_EQ(forGood->objectWork->action, 5) << "charged after its first frame";
    Steps(forGood, 1000);
    EXPECT_EQ(forGood->objectWork->action, 5) << "and for good";
}

TEST_F(EDoskTest, TheChargeTimerStartsFromTheOffsetAndAPeriodOfMinus302StartsAtZero) {
    PlacePlayer(0, {100, 0, 0});
    struct Case {
        float variant, period;
        int action;
        int timerWord;
    };
    // Offset 3 (x-angle low byte) at stage frame 7: the start word is 10 modulo (period + 302).
    const Case cases[] = {
        {2.0f, 10.0f, 1, 10},     // 10 does not exceed 10
        {2.0f, 5.0f, 5, 4},       // exceeds 5: charged, 10 - 6 left
        {3.0f, 5.0f, 1, 10},      // only variant 2 starts charged
        {3.0f, -302.0f, 1, 0},    // a divisor of 0: the word starts at 0
        {2.0f, -302.0f, 5, 301},  // 0 exceeds -302: charged, 0 - (-301) left
        {2.0f, -300.0f, 5, 299},  // 10 modulo 2 = 0 exceeds -300: 0 - (-299) left
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.period);
        FreeAllTasks();
        SweepDeferredFree(1);
        GlobalFrameCounter = 7;
        Task* t = Robot(c.variant, {0, 20, 0}, 0x0003, 0, c.period);
        EXPECT_EQ(t->objectWork->action, c.action);
        EXPECT_EQ(t->objectWork->spare, c.timerWord);
        EXPECT_EQ(t->objectWork->scale.y, 2.0f);
    }
}

TEST_F(EDoskTest, TheHiddenRobotShowsItselfInAboutThirtyFramesOnceAPlayerIsNear) {
    PlacePlayer(0, {200, 20, 0});
    Task* t = Robot(5.0f, {0, 20, 0}, 0, 0x0301, 3.0f);
    EXPECT_EQ(t->objectWork->ang.z, 0x0300) << "bit 0 cleared";
    EXPECT_FALSE(ShapeLive(t, 0));
    Steps(t, 50);
    EXPECT_EQ(t->objectWork->action, 2);
    EXPECT_TRUE(Calls("soundAt").empty());
    PlacePlayer(0, {30, 20, 0});
    Step(t);
    EXPECT_EQ(t->objectWork->action, 3);
    const std::vector<Call> appear = Calls("soundAt");
    ASSERT_EQ(appear.size(), 1u);
    EXPECT_EQ(appear[0].n, 0x400F);
    EXPECT_EQ(appear[0].m, 127);
    EXPECT_EQ(appear[0].f, 0.0f) << "no owner";
    int frames = 0;
    while (t->objectWork->action == 3 && frames < 100) {
        Step(t);
        ++frames;
    }
    // 20 steps of 0.05 for the alpha, 10 of 0.1 for the colour, one to finish.
    EXPECT_GE(frames, 29);
    EXPECT_LE(frames, 33);
    EXPECT_EQ(t->objectWork->action, 1);
    EXPECT_TRUE(ShapeLive(t, 0));
}

TEST_F(EDoskTest, ADefeatScores100Or200BySpinAttackDropsDebrisAndTheSlotNeverReturns) {
    struct Case {
        const char* what;
        float variant;
        int32_t spin;
        bool hit, touch;
        int points;  // 0: survives
        bool twoPlayer;
    };
    const Case cases[] = {
        {"an attack", 0.0f, 0, true, false, 100, false},
        {"a spin attack", 0.0f, 1, true, false, 200, false},
        {"the chaser by a touch", 1.0f, 0, false, true, 100, false},
        {"a plain robot survives a touch", 0.0f, 0, false, true, 0, false},
        {"two-player play: no drive", 0.0f, 0, true, false, 100, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FreeAllTasks();
        SweepDeferredFree(1);
        dosktest::Log().clear();
        TwoPlayerMode = c.twoPlayer ? 1 : 0;
        PlacePlayer(0, {15, 20, 0});
        Task* t = Robot(c.variant, {0, 20, 0}, 0, 0, 0.0f);
        SetObjectSlot* slot = t->setEntry;
        Step(t);
        dosktest::SpinAnswer() = c.spin;
        dosktest::TouchAnswer() = c.touch ? 1 : 0;
        if (c.hit) t->objectWork->flags |= 0x4;
        Step(t);
        dosktest::TouchAnswer() = 0;
        const std::vector<Call> scores = Calls("score");
        if (c.points == 0) {
            EXPECT_TRUE(scores.empty());
            EXPECT_EQ(t->objectWork->action, 1);
            continue;
        }
        ASSERT_EQ(scores.size(), 1u);
        EXPECT_EQ(scores[0].n, c.points);
        const std::vector<Call> debris = Calls("debris");
        ASSERT_EQ(debris.size(), 1u);
        EXPECT_EQ(debris[0].n, 2) << "a piece per model of the body";
        EXPECT_EQ(Calls("drive").size(), c.twoPlayer ? 0u : 1u);
        EXPECT_EQ(t->objectWork->action, 8);
        EXPECT_FALSE(ShapeLive(t, 0));
        Step(t);
        EXPECT_EQ(t->objectWork->action, 9);
        Step(t);
        EXPECT_EQ(t->exec, &FreeTask);
        EXPECT_EQ(slot->flags & 0x8001, 0) << "never to return";
    }
}

TEST_F(EDoskTest, TheBomberDropsABombOfItsKindBelowItselfEveryPeriodPlusOneFrames) {
    PlacePlayer(0, {60, 0, 0});
    struct Case {
        int32_t kindByte;
        int32_t kind;
    };
    for (const Case& c : {Case{2, 2}, Case{6, 0}}) {
        SCOPED_TRACE(c.kindByte);
        FreeAllTasks();
        SweepDeferredFree(1);
        dosktest::Log().clear();
        dosktest::Frame() = 0;
        Task* t = Robot(7.0f, {0, 40, 0}, c.kindByte, 0x0100, 30.0f, 20.0f);
        std::vector<VxVector> positions(200);
        for (int i = 1; i < 100; ++i) {
            Step(t);
            positions[size_t(dosktest::Frame())] = t->objectWork->pos;
        }
        const std::vector<Call> bombs = Calls("bomb");
        ASSERT_EQ(bombs.size(), 3u);
        EXPECT_EQ(bombs[0].frame, 31);
        EXPECT_EQ(bombs[1].frame, 62);
        EXPECT_EQ(bombs[2].frame, 93);
        for (const Call& b : bombs) {
            const VxVector& p = positions[size_t(b.frame + 1)];
            EXPECT_FLOAT_EQ(b.a.x, p.x);
            EXPECT_FLOAT_EQ(b.a.y, p.y - 6.0f);
            EXPECT_FLOAT_EQ(b.a.z, p.z);
            EXPECT_EQ(b.n, c.kind);
            EXPECT_EQ(b.m, 1) << "variant 1";
            EXPECT_EQ(b.f, 0.0f) << "no parent";
        }
        // It circles its home at the radius (the z scale).
        const VxVector& p = positions[50];
        EXPECT_NEAR(std::sqrt(p.x * p.x + p.z * p.z), 20.0f, 1e-3f);
    }
}

TEST_F(EDoskTest, ACaughtRobotBecomesABallOnlyForAnExistingCatcher) {
    struct Case {
        uint8_t catcher;
        bool player1;
        bool ball;
    };
    for (const Case& c : {Case{1, true, true}, Case{1, false, false}, Case{5, true, false}}) {
        SCOPED_TRACE(int(c.catcher));
        FreeAllTasks();
        SweepDeferredFree(1);
        dosktest::Log().clear();
        PlayerObjectWorks[1] = nullptr;
        PlacePlayer(0, {15, 20, 0});
        if (c.player1) PlacePlayer(1, {0, 20, 15});
        Task* t = Robot(0.0f, {0, 20, 0});
        Enemy(t)->flags |= kEnemyCaught;
        Enemy(t)->catcherPlayer = c.catcher;
        t->objectWork->flags |= 0x4;
        Step(t);
        const std::vector<Call> balls = Calls("ball");
        ASSERT_EQ(balls.size(), c.ball ? 1u : 0u);
        if (!c.ball) continue;
        EXPECT_EQ(balls[0].n, c.catcher);
        EXPECT_EQ(balls[0].a.x, 0.15f);
        EXPECT_EQ(balls[0].a.y, 0.15f);
        EXPECT_EQ(balls[0].a.z, 0.15f);
    }
}

}  // namespace
