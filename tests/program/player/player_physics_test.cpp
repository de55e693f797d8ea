// The common player physics on a bare record: the ground and air models with
// the standard integration, the stop rules, the push bands, the turns, the
// stick read and the jump hold; and a standing player on slopes either side
// of the slide angle, by the ground model alone and over land, and on a
// moving platform and beside it.
// Expected values follow from the physics words of the hero row (gravity
// 0.08, ground acceleration 0.05, hold friction -0.2825, slow-down -0.06,
// ground drag -0.008, vertical drag -0.01, walk 0.46, jog 1.39, free run 3.0).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iterator>

#include "port/vx_angle.h"
#include "src/land/c_colli.h"
#include "src/figure/walker/walker_work.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/stage_session.h"
#include "src/land/land.h"
#include "src/land/land_ground.h"
#include "src/player/player_input.h"
#include "src/camera/camera.h"
#include "port/vx_motion.h"
#include "src/land/pathctrl.h"
#include "src/player/player_physics.h"
#include "src/player/playerload.h"
#include "src/player/playersub.h"
#include "src/player/player_service.h"
#include "tests/support/land_scene.h"
#include "tests/support/low_object.h"

namespace {

// A partner the body touches through hit 0 of its collision record, with
// one shape of the kind; made in place (it points into itself).
struct TouchedPartner {
    Task task{};
    ObjectWork object{};
    CollisionShape shape{};
    CollisionRecord record{};
    CollisionRecord own{};
    TouchedPartner(uint8_t kind, ObjectWork* player) {
        shape.kind = kind;
        record.shapes = &shape;
        record.shapeCount = 1;
        object.collision = &record;
        task.objectWork = &object;
        for (CollisionHit& h : own.hits) h = {0xFF, 0xFF, 0, nullptr};
        own.hits[0] = {0, 0, 0, &task};
        player->collision = &own;
    }
    TouchedPartner(const TouchedPartner&) = delete;
};

class PlayerPhysicsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetGravity();
        CurrentStage = 10;
        GameViewMode = 0;
        std::memset(AnalogInput, 0, sizeof AnalogInput);
        std::memset(ControlRecords, 0, sizeof ControlRecords);
        std::memset(&work_, 0, sizeof work_);
        std::memset(&velocityWork_, 0, sizeof velocityWork_);
        object_ = {};
        work_.physics = PlayerPhysicsTable[0];
        work_.grip = 1.0f;
        work_.slopeFactor = 1.0f;
        work_.surfaceUp = {0.0f, 1.0f, 0.0f};
        object_.flags = kPlayerFlagOnGround;
    }
    void TearDown() override {
        ResetGravity();
        CurrentStage = 0;
        std::memset(AnalogInput, 0, sizeof AnalogInput);
        std::memset(ControlRecords, 0, sizeof ControlRecords);
    }
    void Stick(int32_t angle, float magnitude) { AnalogInput[0] = {angle, magnitude}; }
    PlayerVelocity* V() { return PlayerVelocityOf(&velocityWork_); }

    // The ground recipe without land: model, integration, speed from velocity.
    void GroundStep() {
        CalcPlayerGroundAccel(&object_, &velocityWork_, &work_);
        IntegratePlayerSpeed(&object_, &work_, &velocityWork_);
        UpdatePlayerSpeedFromVelocity(&object_, &velocityWork_, &work_);
    }

    ObjectWork object_{};
    PlayerWork work_{};
    PlayerVelocityWork velocityWork_{};
};

// Pushing an object, the body's speed turned into the world (its height
// dropped) becomes the push of the object pushed: the carried one, or else
// the partner of the latest contact; an object that is not pushable stops
// the body and takes nothing. Facing 0x8000, the stage-16 pace 0.1 forward
// is 0.1 toward -x.
TEST_F(PlayerPhysicsTest, TheObjectPushedTakesTheBodysSpeedAsItsPush) {
    CurrentStage = 16;
    object_.ang.y = 0x8000;
    struct Pushed {
        Task task{};
        PlayerVelocityWork velocity{};
        CollisionRecord record{};
        Pushed() {
            task.velocityWork = &velocity;
            record.owner = &task;
        }
        const VxVector& Push() { return PlayerVelocityOf(&velocity)->push; }
    };
    Pushed carried, partner;
    CollisionRecord own{};
    own.lastPartner = &partner.record;
    object_.collision = &own;
    work_.acceleration = {0.05f, 0.02f, 0.0f};
    for (bool carrying : {true, false}) {
        SCOPED_TRACE(carrying);
        work_.carriedObject = carrying ? &carried.task : nullptr;
        work_.localSpeed = {0.0f, 0.0f, 0.0f};
        for (int i = 0; i < 5; ++i) IntegratePlayerSpeedOnObject(&object_, &work_, &velocityWork_, true, nullptr);
        const VxVector& push = (carrying ? carried : partner).Push();
        EXPECT_NEAR(push.x, -0.1f, 1e-5f);
        EXPECT_EQ(push.y, 0.0f);
        EXPECT_NEAR(push.z, 0.0f, 1e-5f);
        EXPECT_NE(V()->velocity.y, 0.0f);
    }
    PlayerVelocityOf(&partner.velocity)->push = {0.0f, 0.0f, 0.0f};
    IntegratePlayerSpeedOnObject(&object_, &work_, &velocityWork_, false, nullptr);
    EXPECT_EQ(partner.Push().x, 0.0f);
    EXPECT_EQ(V()->velocity.x, 0.0f);
    object_.collision = nullptr;
}

TEST_F(PlayerPhysicsTest, RunningFromRestOnLevelGround) {
    Stick(0, 1.0f);  // straight ahead (facing 0)
    GroundStep();
    EXPECT_NEAR(work_.localSpeed.x, 0.05f, 1e-6f);
    const float hold = 0.08f * 0.2825f;  // the hold caps the 0.05 push
    float expected = work_.localSpeed.x;
    while (expected + hold < 3.0f) {
        GroundStep();
        expected += hold;
        ASSERT_NEAR(work_.localSpeed.x, expected, 2e-5f);
        EXPECT_EQ(work_.localSpeed.z, 0.0f);
    }
    // Above the free-run speed: push 0.4 x 0.05 against 1.7 x the ground drag.
    while (expected < 3.0f) {
        GroundStep();
        expected = work_.localSpeed.x;
    }
    float previous = expected;
    for (int step = 0; step < 800; ++step) {
        const float drag = (previous - 3.0f) * -0.008f * 1.7f;
        const float next = previous + (0.02f + drag);
        GroundStep();
        ASSERT_NEAR(work_.localSpeed.x, next, 1e-4f) << step;
        previous = work_.localSpeed.x;
    }
    const float limit = 3.0f + 0.02f / (0.008f * 1.7f);
    EXPECT_LT(work_.localSpeed.x, limit);
    EXPECT_GT(work_.localSpeed.x, limit - 0.01f);
}

TEST_F(PlayerPhysicsTest, ReleasedStickStopsOnLevelGroundButNotOnASlope) {
    struct Case {
        float slope;
        bool stops;
    };
    for (const Case c : {Case{1.0f, true}, Case{0.6f, false}}) {
        SetUp();
        work_.slopeFactor = c.slope;
        work_.localSpeed = {0.35f, 0.0f, 0.0f};
        V()->velocity = {0.35f, 0.0f, 0.0f};
        CalcPlayerGroundAccel(&object_, &velocityWork_, &work_);
        IntegratePlayerSpeed(&object_, &work_, &velocityWork_);
        if (c.stops) {
            EXPECT_EQ(work_.localSpeed.x, 0.0f);
            EXPECT_EQ(V()->velocity.x, 0.0f);
        } else {
            EXPECT_GT(work_.localSpeed.x, 0.3f) << c.slope;
        }
    }
}

// The slide angle. A player standing without input on a slope is let go by
// the ground model only when the pull along the slope, gravity x sin(slope) =
// 0.08 sin(slope), reaches the 0.051 below which a standing player's
// acceleration is dropped (the static hold, 0.08 cos(slope) x 0.2825, is
// smaller on every such slope): sin(slope) = 0.6375, about 39.6 degrees.
constexpr double kPi = 3.14159265358979;
int32_t DegreesToAngle(double degrees) { return int32_t(std::lround(degrees * 65536.0 / 360.0)); }
double AngleSin(int32_t a) { return std::sin(double(a) * 2.0 * kPi / 65536.0); }
double AngleCos(int32_t a) { return std::cos(double(a) * 2.0 * kPi / 65536.0); }

class PlayerSlopeTest : public PlayerPhysicsTest {
protected:
    // Stands the body still on a slope of `angle`, facing down it or up it:
    // the body is tilted about its sideways axis, its up is the slope's
    // normal and the slope factor its cosine.
    void StandOnSlope(int32_t angle, bool downhill) {
        SetUp();
        for (const int32_t z : {angle, -angle}) {
            object_.ang.z = z;
            VxVector forward = {1.0f, 0.0f, 0.0f};
            VectorToObjectWorld(&forward, &object_);
            if (angle == 0 || (forward.y < 0.0f) == downhill) break;
        }
        VxVector up = {0.0f, 1.0f, 0.0f};
        VectorToObjectWorld(&up, &object_);
        work_.surfaceUp = up;
        work_.slopeFactor = up.y;  // -(up . gravity), gravity straight down
        ASSERT_NEAR(up.y, AngleCos(angle), 1e-5);
    }
};

// The ground model's forward acceleration of a player standing without input:
// 0 below the slide angle; above it the pull along the slope (down the slope:
// forward when facing downhill, backward when facing uphill), ten times the
// pull on slopes steeper than a slope factor of 0.71.
TEST_F(PlayerSlopeTest, TheGroundModelLetsAStandingPlayerGoOnlyAboveTheSlideAngle) {
    struct Case {
        double degrees;
        double factor;  // of the pull, 0 where the player is held
    } const cases[] = {{0, 0},  {10, 0}, {20, 0}, {30, 0},  {38, 0}, {39.5, 0},
                       {40, 1}, {42, 1}, {44, 1}, {46, 10}, {50, 10}};
    for (const Case& c : cases) {
        for (const bool downhill : {true, false}) {
            const int32_t angle = DegreesToAngle(c.degrees);
            StandOnSlope(angle, downhill);
            CalcPlayerGroundAccel(&object_, &velocityWork_, &work_);
            const double pull = 0.08 * AngleSin(angle) * c.factor;
            EXPECT_NEAR(work_.acceleration.x, downhill ? pull : -pull, 1e-5)
                << c.degrees << (downhill ? " facing down" : " facing up");
            EXPECT_EQ(work_.acceleration.z, 0.0f) << c.degrees;
        }
    }
}

TEST_F(PlayerPhysicsTest, FallingFollowsGravityAndVerticalDrag) {
    object_.flags = 0;
    float vy = 0.0f;
    for (int step = 0; step < 200; ++step) {
        CalcPlayerAirAccel(&work_, &object_, &velocityWork_);
        IntegratePlayerSpeed(&object_, &work_, &velocityWork_);
        UpdatePlayerSpeedFromVelocity(&object_, &velocityWork_, &work_);
        vy = 0.99f * vy - 0.08f;
        ASSERT_NEAR(V()->velocity.y, vy, 1e-5f) << step;
    }
    EXPECT_EQ(work_.slopeFactor, 1.0f);
}

TEST_F(PlayerPhysicsTest, StickPushBands) {
    struct Case {
        float vx, magnitude, push;
    };
    const float w15 = 0.05f;
    const Case cases[] = {
        {0.3f, 0.4f, 0.0f},        // between 0.4 x walk and walk, magnitude 0.6 or less
        {0.1f, 0.4f, 0.5f * w15},  // slow: the magnitude is raised to 0.5
        {0.1f, 0.8f, 0.8f * w15},
        {1.0f, 0.3f, 0.3f * w15},  // the jog band pushes for every magnitude
        {2.0f, 0.5f, 0.3f * 0.5f * w15},
        {2.0f, 1.0f, w15},
        {3.5f, 1.0f, 0.4f * w15},
    };
    for (const Case& c : cases) {
        SetUp();
        Stick(0, c.magnitude);
        work_.localSpeed = {c.vx, 0.0f, 0.0f};
        V()->velocity = {c.vx, 0.0f, 0.0f};
        CalcPlayerGroundAccel(&object_, &velocityWork_, &work_);
        EXPECT_NEAR(work_.stickAcceleration, c.push, 1e-7f) << c.vx << " " << c.magnitude;
    }
}

TEST_F(PlayerPhysicsTest, StickBackwardAtSpeedSlowsAndTurns) {
    Stick(0x8000, 1.0f);
    work_.localSpeed = {2.0f, 0.0f, 0.0f};
    V()->velocity = {2.0f, 0.0f, 0.0f};
    CalcPlayerGroundAccel(&object_, &velocityWork_, &work_);
    EXPECT_FLOAT_EQ(work_.stickAcceleration, -0.06f);
    EXPECT_EQ(AngleDifference(object_.ang.y, 0), 2048);  // TurnPlayerToAngle's largest step
    EXPECT_EQ(V()->target.y, 0x8000);
}

TEST_F(PlayerPhysicsTest, SteepSlowSlopeDoublesSidewaysGravityOnly) {
    // A body tilted about its forward axis: gravity has a sideways part.
    object_.ang.x = 0x1000;
    const float side = 0.08f * std::sin(float(0x1000) * 3.14159265f / 32768.0f);
    Stick(0, 1.0f);
    work_.grip = 0.0f;  // no hold: the combination leaves the gravity terms visible
    struct Case {
        float slope, zFactor;
    };
    for (const Case c : {Case{0.6f, 2.0f}, Case{0.9f, 1.0f}}) {
        work_.slopeFactor = c.slope;
        work_.localSpeed = {0.2f, 0.0f, 0.0f};
        V()->velocity = {0.2f, 0.0f, 0.0f};
        object_.ang.y = 0;
        CalcPlayerGroundAccel(&object_, &velocityWork_, &work_);
        EXPECT_NEAR(std::fabs(work_.acceleration.z), c.zFactor * side, 1e-5f) << c.slope;
        EXPECT_NEAR(work_.acceleration.x, 0.05f, 1e-6f) << c.slope;
    }
}

TEST_F(PlayerPhysicsTest, IntegrationStopRulesAndLimits) {
    // A speed that would change sign stops at 0.
    for (const float sign : {1.0f, -1.0f}) {
        work_.localSpeed = {sign * 0.1f, 0.0f, 0.0f};
        work_.acceleration = {-sign * 0.3f, 0.0f, 0.0f};
        IntegratePlayerSpeed(&object_, &work_, &velocityWork_);
        EXPECT_EQ(work_.localSpeed.x, 0.0f);
    }
    // Without input small world components go.
    work_.localSpeed = {0.0f, 0.0f, 0.0f};
    work_.acceleration = {0.0f, 0.015f, 0.0f};
    IntegratePlayerSpeed(&object_, &work_, &velocityWork_);
    EXPECT_EQ(V()->velocity.y, 0.0f);
    // The world velocity is clamped to words 2 and 3.
    Stick(0, 1.0f);
    work_.localSpeed = {40.0f, -30.0f, 0.0f};
    work_.acceleration = {0.0f, 0.0f, 0.0f};
    IntegratePlayerSpeed(&object_, &work_, &velocityWork_);
    EXPECT_EQ(V()->velocity.x, 16.0f);
    EXPECT_EQ(V()->velocity.y, -16.0f);
}

TEST_F(PlayerPhysicsTest, PushingAndGliding) {
    struct Case {
        int16_t stage;
        float limit;
    };
    for (const Case c : {Case{16, 0.1f}, Case{10, 0.6f}}) {
        CurrentStage = c.stage;
        work_.localSpeed = {0.0f, 0.0f, 0.0f};
        work_.acceleration = {0.05f, 0.0f, 0.0f};
        VxVector pushed{};
        float highest = 0.0f;
        for (int step = 0; step < 40; ++step) {
            IntegratePlayerSpeedOnObject(&object_, &work_, &velocityWork_, true, &pushed);
            highest = std::fmax(highest, work_.localSpeed.x);
        }
        EXPECT_FLOAT_EQ(highest, c.limit) << c.stage;
        EXPECT_FLOAT_EQ(pushed.x, c.limit);
    }
    IntegratePlayerSpeedOnObject(&object_, &work_, &velocityWork_, false, nullptr);
    EXPECT_EQ(work_.localSpeed.x, 0.0f);
    EXPECT_EQ(V()->velocity.x, 0.0f);

    // Gliding from a standstill: 0.15 a step while below 1.5, at most 3.5.
    work_.localSpeed = {-0.4f, 0.0f, 0.0f};
    work_.acceleration = {0.0f, 0.0f, 0.0f};
    float vx = 0.0f;
    for (int step = 0; step < 12; ++step) {
        IntegratePlayerGlideSpeed(&object_, &work_, &velocityWork_);
        if (vx < 1.5f) vx += 0.15f;
        ASSERT_FLOAT_EQ(work_.localSpeed.x, vx) << step;
    }
    EXPECT_GE(vx, 1.5f);
    work_.acceleration = {1.0f, 0.0f, 0.0f};
    for (int step = 0; step < 5; ++step) IntegratePlayerGlideSpeed(&object_, &work_, &velocityWork_);
    EXPECT_EQ(work_.localSpeed.x, 3.5f);
}

TEST_F(PlayerPhysicsTest, StickReadRules) {
    struct Case {
        int16_t timer;
        uint16_t flags;
        float gravityY;
        int32_t expected;  // -1: no input
    };
    const Case cases[] = {
        {0, 0, -1.0f, 0x1234},
        {5, 0, -1.0f, -1},                       // no-control timer
        {5, kPlayerFlagAutoRun, -1.0f, 0x1234},  // path auto-run reads the stick anyway
        {0, kPlayerFlagNoControl, -1.0f, -1},
        {0, 0, 1.0f, 0x8000 - 0x1234},  // upside-down gravity mirrors the stick
    };
    Stick(0x1234, 0.7f);
    for (const Case& c : cases) {
        work_.noControlTimer = c.timer;
        object_.flags = c.flags;
        Gravity.direction = {0.0f, c.gravityY, 0.0f};
        int32_t angle = -1;
        float magnitude = 0.0f;
        const int32_t got = GetPlayerStickInput(&object_, &work_, &angle, &magnitude);
        EXPECT_EQ(got, c.expected >= 0 ? 1 : 0) << c.timer << " " << c.flags;
        if (c.expected >= 0) {
            EXPECT_EQ(angle, c.expected);
            EXPECT_FLOAT_EQ(magnitude, 0.7f);
        }
    }
}

TEST_F(PlayerPhysicsTest, TurnSteps) {
    struct Case {
        int32_t difference, step;
    };
    const Case cases[] = {{8192, 2048}, {4096, 512}, {6000, 1500}, {0x7000, 2048}, {-4096, 512}, {100, 12}};
    for (const Case& c : cases) {
        object_.ang.y = 0;
        TurnPlayerToAngle(&object_, &work_, c.difference);
        EXPECT_EQ(AngleDifference(object_.ang.y, 0), c.step) << c.difference;
        EXPECT_EQ(int16_t(uint16_t(object_.ang.y)) > 0, c.difference > 0) << c.difference;
    }
    // Airborne the local speed mostly turns with the body (0.9 of the re-expressed speed).
    object_.flags = 0;
    object_.ang.y = 0;
    work_.localSpeed = {1.0f, 0.0f, 0.0f};
    TurnPlayerToAngle(&object_, &work_, 0x4000);
    EXPECT_NEAR(std::sqrt(work_.localSpeed.x * work_.localSpeed.x + work_.localSpeed.z * work_.localSpeed.z),
                std::sqrt(0.1f * 0.1f + 0.9f * 0.9f * 1.0f + 2 * 0.1f * 0.9f * std::cos(2048 * 3.14159265f / 32768)),
                1e-4f);
    // Keeping momentum: at most 8192 away, the world speed unchanged.
    object_.flags = kPlayerFlagOnGround;
    object_.ang.y = 0;
    work_.localSpeed = {2.0f, 0.0f, 0.0f};
    TurnPlayerKeepMomentum(&object_, &work_, 0x6000);
    EXPECT_EQ(AngleDifference(object_.ang.y, 0), 8192);
    VxVector world = work_.localSpeed;
    VectorToObjectWorld(&world, &object_);
    EXPECT_NEAR(world.x, 2.0f, 1e-5f);
    EXPECT_NEAR(world.z, 0.0f, 1e-5f);
}

TEST_F(PlayerPhysicsTest, JumpHoldCountsWhileHeld) {
    work_.physics.jumpHoldFrames = 60;
    EXPECT_EQ(CountPlayerJumpHold(&work_), 0);  // not held
    EXPECT_EQ(work_.jumpHold, 0);
    ControlRecords[0].held = input_bits::kA;
    int ones = 0;
    for (int step = 0; step < 70; ++step) {
        const int32_t r = CountPlayerJumpHold(&work_);
        if (step < 60) EXPECT_EQ(r, 1) << step;
        ones += r;
    }
    EXPECT_EQ(ones, 60);
    EXPECT_EQ(work_.jumpHold, 70);
}

TEST_F(PlayerPhysicsTest, RingPlacement) {
    struct Case {
        float distance;  // from the anchor
        float x;         // after
    };
    // Ring 2.22 + shape 1.0 = 3.22; the direction to the player is 0.5 long.
    const Case cases[] = {
        {3.22f, -3.22f},  // exactly on the ring: still placed
        {3.5f, -3.22f},   // within the half unit: placed
        {5.0f, -4.5f},    // farther: one move toward it
        {2.0f, -2.0f},    // inside: nothing
    };
    for (const Case& c : cases) {
        object_.pos = {-c.distance, 0.0f, 0.0f};
        work_.draw.attachPlaced = 0;
        EXPECT_EQ(KeepPlayerOnRing(&object_, &work_, {0.0f, 0.0f, 0.0f}, 2.22f, 1.0f, {-0.5f, 0.0f, 0.0f}), 1);
        EXPECT_NEAR(object_.pos.x, c.x, 1e-5f) << c.distance;
        EXPECT_EQ(work_.draw.attachPlaced, c.distance >= 3.22f ? 1 : 0) << c.distance;
    }
}

// Direction classes against the facing 0 (heading +x) under normal gravity:
// a vector's heading is that of its reverse, so a wall normal pointing back
// at the player is "front".
TEST_F(PlayerPhysicsTest, DirectionClasses) {
    const float c = std::cos(0x2000 * 3.14159265f / 32768.0f), s = std::sin(0x2000 * 3.14159265f / 32768.0f);
    struct WallCase {
        VxVector normal;
        int32_t facing;  // GetWallVsFacingClass
    };
    const WallCase walls[] = {
        {{-1.0f, 0.0f, 0.0f}, 4}, {{-c, 0.0f, -s}, 3},  // 0x2000 off: side
        {{0.0f, 0.0f, 1.0f}, 2},  {{1.0f, 0.0f, 0.0f}, 1}, {{0.0f, 0.0f, 0.0f}, 0},
    };
    for (const WallCase& w : walls) {
        work_.wallNormal = w.normal;
        EXPECT_EQ(GetWallVsFacingClass(&work_, &object_), w.facing) << w.normal.x << " " << w.normal.z;
    }
    // The wall against the stick: without a stick class 0.
    work_.wallNormal = {-1.0f, 0.0f, 0.0f};
    EXPECT_EQ(GetWallVsStickClass(&work_, &object_), 0);
    Stick(0x8000, 1.0f);
    EXPECT_EQ(GetWallVsStickClass(&work_, &object_), 1);

    // The stick against the facing: front within 0x1400.
    struct StickCase {
        int32_t angle, expected;
    };
    const StickCase sticks[] = {{0x1400, 4}, {0x1401, 3}, {-0x3400, 3}, {0x3401, 2}, {0x6000, 2}, {-0x6001, 1}};
    for (const StickCase& k : sticks) {
        Stick(k.angle, 1.0f);
        EXPECT_EQ(GetStickVsFacingClass(&object_, &work_), k.expected) << k.angle;
    }
    object_.flags = kPlayerFlagNoControl;
    EXPECT_EQ(GetStickVsFacingClass(&object_, &work_), 0);
    object_.flags = kPlayerFlagOnGround;

    // The collision's stored contact normal against the facing and the stick.
    CollisionRecord record{};
    record.contactNormal = {-1.0f, 0.0f, 0.0f};
    object_.collision = &record;
    EXPECT_EQ(GetSurfaceDirectionClass(&work_, &object_), 4);
    Stick(0x7000, 1.0f);
    EXPECT_EQ(GetStickVsNormalClass(&object_, &work_), 1);
    object_.collision = nullptr;
}

// The downhill turns on a body tilted about its forward axis by 0x1800
// (33.75 degrees: the gravity's up part, -cos, lies above -0.87).
TEST_F(PlayerPhysicsTest, DownhillTurns) {
    object_.ang.x = 0x1800;
    VxVector g = Gravity.direction;
    VectorToObjectLocal(&g, &object_);
    const float side = std::sin(0x1800 * 3.14159265f / 32768.0f);
    ASSERT_NEAR(std::fabs(g.z), side, 1e-4f);
    const int32_t towards = g.z > 0.0f ? 1 : -1;  // the downhill side

    // Running over a 0x80000 surface: toward the downhill heading by |g.z| x 2048.
    work_.localSpeed = {1.0f, 0.0f, 0.0f};
    V()->velocity = {1.0f, 0.0f, 0.0f};
    TurnPlayerDownSlopeRunning(&work_, &object_, &velocityWork_);
    EXPECT_NEAR(int16_t(uint16_t(object_.ang.y)), towards * int32_t(side * 2048.0f), 1);
    // Below the walk speed nothing turns.
    object_.ang.y = 0;
    V()->velocity = {0.4f, 0.0f, 0.0f};
    TurnPlayerDownSlopeRunning(&work_, &object_, &velocityWork_);
    EXPECT_EQ(object_.ang.y, 0);

    // The plain downhill turn reports whether the slope falls ahead (+) or
    // behind (-) the body: a body pitched nose-up faces uphill.
    object_.ang = {0, 0, 0x1000};
    VxVector forward = {1.0f, 0.0f, 0.0f};
    VectorToObjectWorld(&forward, &object_);
    ASSERT_GT(forward.y, 0.0f);
    V()->velocity = {};
    EXPECT_NEAR(TurnPlayerDownSlope(&work_, &object_, &velocityWork_), -1.0f, 1e-5f);
    object_.ang = {0, 0, -0x1000};
    EXPECT_NEAR(TurnPlayerDownSlope(&work_, &object_, &velocityWork_), 1.0f, 1e-5f);
}

// The brake and friction models on level ground (gravity 0.08 straight
// down): drag word 21, brake word 18 (-0.18), rolling friction word 24
// (-0.1) x the pressing gravity, an exact stop instead of a reversal, static
// friction word 26 at rest.
TEST_F(PlayerPhysicsTest, BrakeAndFrictionModels) {
    const float roll = 0.08f * 0.1f;
    struct Case {
        float vx;
        float brake, friction;  // ax of the two models
    };
    const Case cases[] = {
        {2.0f, -0.016f - 0.18f + roll, -0.016f + roll},
        {10.0f, -0.08f - 0.18f + roll, -0.08f + roll},
        {0.1f, -0.1f, 0.0f},  // the brake would reverse the speed: it stops exactly; the drag alone would cross 0
        {-2.0f, 0.016f + 0.18f - roll, 0.016f - roll},
        {0.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        work_.localSpeed = {c.vx, 0.0f, 0.0f};
        CalcPlayerBrakeAccel(&work_, &object_, &velocityWork_);
        EXPECT_NEAR(work_.acceleration.x, c.brake, 1e-6f) << c.vx;
        EXPECT_NEAR(work_.acceleration.y, -0.08f, 1e-6f) << c.vx;
        work_.localSpeed = {c.vx, 0.0f, 0.0f};
        CalcPlayerFrictionAccel(&velocityWork_, &object_, &work_);
        EXPECT_NEAR(work_.acceleration.x, c.friction, 1e-6f) << c.vx;
    }
    // Airborne: the drag only.
    object_.flags = 0;
    work_.localSpeed = {2.0f, 0.0f, 0.0f};
    CalcPlayerBrakeAccel(&work_, &object_, &velocityWork_);
    EXPECT_NEAR(work_.acceleration.x, -0.016f, 1e-6f);

    // The friction model takes the surface push (scaled by word 4 over
    // gravity / 1.4) on y and z, and consumes it.
    object_.flags = kPlayerFlagOnGround;
    PlayerSurfaceWork query{};
    query.normalVelocity = {0.5f, -1.0f, 0.5f};
    work_.sphereQuery = &query;
    work_.localSpeed = {};
    CalcPlayerFrictionAccel(&velocityWork_, &object_, &work_);
    const float scale = 3.0f / (0.08f / 1.4f);
    EXPECT_NEAR(work_.acceleration.y, -0.08f - 1.0f / scale, 1e-6f);
    EXPECT_EQ(work_.acceleration.x, 0.0f);
    EXPECT_EQ(query.normalVelocity.y, 0.0f);
    work_.sphereQuery = nullptr;
}

TEST_F(PlayerPhysicsTest, SlideAndAirWithoutGravity) {
    // Upside down above word 10 the gravity's pressing part is turned and x8.
    work_.slopeFactor = -0.5f;
    work_.localSpeed = {2.0f, 0.0f, 0.0f};
    CalcPlayerSlideAccel(&velocityWork_, &object_, &work_);
    EXPECT_NEAR(work_.acceleration.y, 0.64f, 1e-6f);
    EXPECT_NEAR(work_.acceleration.x, -0.016f, 1e-6f);
    // With flag 0x0100 on a slope the forward drag is a light 0.0002.
    work_.slopeFactor = 0.9f;
    object_.flags = kPlayerFlagOnGround | kPlayerFlagRotatedBody;
    CalcPlayerSlideAccel(&velocityWork_, &object_, &work_);
    EXPECT_NEAR(work_.acceleration.x, -0.0004f, 1e-7f);

    // In the air a falling player doubles the stick push; without gravity the
    // push stays single and no gravity is added.
    object_.flags = 0;
    Stick(0, 1.0f);
    V()->velocity = {0.0f, -1.0f, 0.0f};
    work_.localSpeed = {0.0f, -1.0f, 0.0f};
    CalcPlayerAirAccel(&work_, &object_, &velocityWork_);
    EXPECT_NEAR(work_.acceleration.x, 2.0f * 0.031f, 1e-6f);
    EXPECT_NEAR(work_.acceleration.y, -0.08f + 0.01f, 1e-6f);
    work_.localSpeed = {0.0f, -1.0f, 0.0f};
    CalcPlayerAirAccelNoGravity(&work_, &object_, &velocityWork_);
    EXPECT_NEAR(work_.acceleration.x, 0.031f, 1e-6f);
    EXPECT_NEAR(work_.acceleration.y, 0.01f, 1e-6f);
}

// Surface attribute 0x100: no slope rules, a flat push below word 10, the
// slow-down without stick, the sideways speed halved.
TEST_F(PlayerPhysicsTest, SurfaceFrameModel) {
    work_.surfaceAttributes = 0x100;
    struct Case {
        bool stick;
        float vx, vz;
        float ax, az;
    };
    const Case cases[] = {
        {true, 0.0f, 0.0f, 0.05f, 0.0f},
        {false, 0.35f, 0.3f, -0.06f, -0.15f},
        {false, 2.0f, 0.0f, -0.016f - 0.06f, 0.0f},
    };
    for (const Case& c : cases) {
        Stick(0, c.stick ? 1.0f : 0.0f);
        work_.localSpeed = {c.vx, 0.0f, c.vz};
        CalcPlayerGroundAccel(&object_, &velocityWork_, &work_);
        EXPECT_NEAR(work_.acceleration.x, c.ax, 1e-6f) << c.vx;
        EXPECT_NEAR(work_.acceleration.z, c.az, 1e-6f) << c.vx;
    }
    // The standard model drags that sideways speed by word 23 (-0.4) less
    // the sideways friction, word 25 (-0.6) x the pressing gravity.
    work_.surfaceAttributes = 0;
    Stick(0, 0.0f);
    work_.localSpeed = {0.35f, 0.0f, 0.3f};
    CalcPlayerGroundAccel(&object_, &velocityWork_, &work_);
    EXPECT_NEAR(work_.acceleration.z, -0.4f * 0.3f + 0.08f * 0.6f, 1e-6f);
}

// Surface attribute 0x100000: the raw stick pushed up asks to go away from
// the camera (yaw 0: along -z, a quarter turn right of the facing +x); the
// turn toward it is limited by the forward speed band.
TEST_F(PlayerPhysicsTest, StickFrameModelTurnsTowardTheViewBySpeedBand) {
    work_.surfaceAttributes = 0x100000;
    struct Case {
        float vx;
        int32_t facing;
    };
    const Case cases[] = {{0.2f, -2048}, {0.5f, -1024}, {1.5f, -512}, {3.0f, -256}, {6.0f, -0x2000}};
    for (const Case& c : cases) {
        object_.ang.y = 0;
        V()->target.y = 0;
        Stick(0, 1.0f);
        ControlRecords[0].stickX = 0;
        ControlRecords[0].stickY = -100;
        work_.localSpeed = {c.vx, 0.0f, 0.0f};
        V()->velocity = {};
        CalcPlayerGroundAccel(&object_, &velocityWork_, &work_);
        // Above word 13 the whole quarter turn is asked; the turn keeping
        // momentum moves at most 8192.
        if (c.vx > 5.09f) {
            EXPECT_EQ(int16_t(uint16_t(V()->target.y)), -0x4000);
            EXPECT_EQ(int16_t(uint16_t(object_.ang.y)), -0x2000);
        } else {
            EXPECT_EQ(int16_t(uint16_t(object_.ang.y)), c.facing) << c.vx;
        }
    }
    // Gravity pulls straight into the surface: on a wall facing +z the pull
    // is along -z.
    Stick(0, 0.0f);
    work_.surfaceUp = {0.0f, 0.0f, 1.0f};
    work_.localSpeed = {};
    work_.grip = 0.0f;
    CalcPlayerGroundAccel(&object_, &velocityWork_, &work_);
    VxVector pull = work_.acceleration;
    VectorToObjectWorld(&pull, &object_);
    EXPECT_NEAR(pull.z, -0.08f, 1e-6f);
    EXPECT_NEAR(pull.y, 0.0f, 1e-6f);
}

// What a player may hold by the object's kind byte, and the liftable kind
// refused while the body touches a kind-14 partner without a kind-15 one.
TEST_F(PlayerPhysicsTest, CarryClassesByKind) {
    ObjectWork held{};
    struct Case {
        uint8_t kind;
        int32_t cls;
    };
    const Case cases[] = {{10, 0x200}, {11, 0x400}, {12, 0x200}, {13, 0x800}, {14, 0x1000}, {15, 0}, {9, 0}};
    for (const Case& c : cases) {
        held.kind = c.kind;
        EXPECT_EQ(GetCarryObjectClass(&held, &work_, &object_), c.cls) << int(c.kind);
    }
    work_.characterId = 6;  // the walkers hold nothing
    held.kind = 10;
    EXPECT_EQ(GetCarryObjectClass(&held, &work_, &object_), 0);
    work_.characterId = 0;

    TouchedPartner touched(14, &object_);
    held.kind = 11;
    EXPECT_EQ(GetCarryObjectClass(&held, &work_, &object_), 0);
    object_.flags = kPlayerFlagCarrying;  // while carrying it counts
    EXPECT_EQ(GetCarryObjectClass(&held, &work_, &object_), 0x400);
    object_.collision = nullptr;
}

// The attached object is what the player last found to hold on to. Once the
// player no longer touches it (and is not in the middle of lifting it, action
// 19), or once it has been freed, the next search finds what the player
// touches now: a kept one would pull the next lift back to where it was.
TEST_F(PlayerPhysicsTest, AnObjectNoLongerTouchedIsLetGoForTheOneTouchedNow) {
    struct Holdable {
        Task task{};
        ObjectWork object{};
        CollisionShape shape{};
        CollisionRecord record{};
    };
    Holdable first, second;
    for (Holdable* h : {&first, &second}) {
        h->object.kind = 10;
        h->object.flags = 0x40;
        h->record.shapes = &h->shape;
        h->record.shapeCount = 1;
        h->object.collision = &h->record;
        h->task.objectWork = &h->object;
    }
    first.object.pos = {2.0f, 0.0f, 0.0f};  // both straight ahead of a player facing +x
    second.object.pos = {3.0f, 0.0f, 0.0f};
    CollisionRecord own{};
    own.flags = kCollisionTouched | kCollisionSide;
    object_.collision = &own;
    object_.ang.y = 0;
    Task player{};
    player.objectWork = &object_;
    Task* const saved = PlayerTasks[0];
    PlayerTasks[0] = &player;
    work_.playerNumber = 0;
    auto touch = [&own](Task* partner) {
        for (CollisionHit& h : own.hits) h = {0xFF, 0xFF, 0, nullptr};
        own.hits[0] = {0, 0, 0, partner};
    };

    touch(&first.task);
    EXPECT_EQ(GetPlayerContactObjectFlags(&work_, &object_), 0x200);
    EXPECT_EQ(work_.attachedObject, &first.task);

    touch(&second.task);  // walked on to the other one
    EXPECT_EQ(GetPlayerContactObjectFlags(&work_, &object_), 0x200);
    EXPECT_EQ(work_.attachedObject, &second.task);

    object_.action = 19;  // lifting: the one reached for is kept out of touch
    touch(&first.task);
    EXPECT_EQ(FindAttachableObject(&work_, &object_), 0x200);
    EXPECT_EQ(work_.attachedObject, &second.task);

    second.task.exec = &FreeTask;  // freed while being lifted
    EXPECT_EQ(FindAttachableObject(&work_, &object_), 0x200);
    EXPECT_EQ(work_.attachedObject, &first.task);

    object_.action = 0;
    touch(nullptr);  // touching nothing holdable
    EXPECT_EQ(FindAttachableObject(&work_, &object_), 0);
    EXPECT_EQ(work_.attachedObject, nullptr);

    PlayerTasks[0] = saved;
    object_.collision = nullptr;
}

// The climbing velocity from the raw stick (each axis over 64, at most 1),
// scaled by the climber's kind, sideways mirrored on a 0x4000 surface whose
// climber's up faces the camera; kind 3 reads the analog angle instead.
TEST_F(PlayerPhysicsTest, ClimbVelocityFromTheStick) {
    Stick(0, 1.0f);
    ControlRecords[0].stickX = 32;
    ControlRecords[0].stickY = -200;  // clamped to -64: straight up
    struct Case {
        uint8_t kind;
        uint32_t attributes;
        float up, side;
    };
    const Case cases[] = {
        {0, 0, 0.8f, 0.4f},
        {15, 0, 0.96f, 0.48f},
        {16, 0, 0.56f, 0.28f},
        {0, 0x4000, 0.8f, -0.4f},
    };
    // A running camera whose eye lies above and behind the climber, so its up
    // faces the camera.
    CameraState camera{};
    camera.eye = {0.0f, 400.0f, 900.0f};
    Task cameraTask{};
    Task* const savedTask = CameraTask;
    CameraState* const savedState = CameraStates[0];
    const int32_t savedCount = CameraCountInUse;
    CameraTask = &cameraTask;
    CameraStates[0] = &camera;
    CameraCountInUse = 1;
    for (const Case& c : cases) {
        object_.kind = 1;  // a pad player
        work_.kind = int8_t(c.kind);
        work_.surfaceAttributes = c.attributes;
        CalcPlayerClimbAccel(&object_, &work_);
        EXPECT_NEAR(work_.acceleration.x, c.up, 1e-6f) << int(c.kind) << " " << c.attributes;
        EXPECT_NEAR(work_.acceleration.z, c.side, 1e-6f) << int(c.kind) << " " << c.attributes;
        EXPECT_EQ(work_.acceleration.y, 0.0f);
    }
    CameraTask = savedTask;
    CameraStates[0] = savedState;
    CameraCountInUse = savedCount;
    object_.kind = 3;
    work_.surfaceAttributes = 0;
    Stick(0x8000, 1.0f);
    CalcPlayerClimbAccel(&object_, &work_);
    EXPECT_NEAR(work_.acceleration.x, 0.8f, 1e-5f);
    EXPECT_NEAR(work_.acceleration.z, 0.0f, 1e-5f);
    Stick(0, 0.0f);
    CalcPlayerClimbAccel(&object_, &work_);
    EXPECT_EQ(work_.acceleration.x, 0.0f);
}

// In the air the body rights itself toward the gravity by 2048 a step,
// turning about its centre (half the body height up the body).
TEST_F(PlayerPhysicsTest, AirborneBodyRightsItselfAboutItsCentre) {
    object_.flags = 0;
    object_.ang = {0, 0, 0x3000};
    object_.pos = {5.0f, 20.0f, 0.0f};
    VxVector half = {0.0f, 5.0f, 0.0f};
    VectorToObjectWorld(&half, &object_);
    const VxVector centre = {object_.pos.x + half.x, object_.pos.y + half.y, object_.pos.z + half.z};
    AlignPlayerToGravityInAir(&object_, &work_);
    EXPECT_EQ(object_.ang.z, 0x3000 - 2048);
    half = {0.0f, 5.0f, 0.0f};
    VectorToObjectWorld(&half, &object_);
    EXPECT_NEAR(object_.pos.x + half.x, centre.x, 1e-4f);
    EXPECT_NEAR(object_.pos.y + half.y, centre.y, 1e-4f);
    // Faster than word 13 without the upgrade: nothing.
    work_.localSpeed = {6.0f, 0.0f, 0.0f};
    AlignPlayerToGravityInAir(&object_, &work_);
    EXPECT_EQ(object_.ang.z, 0x3000 - 2048);
    work_.upgrades = kPlayerUpgradeSuper;
    AlignPlayerToGravityInAir(&object_, &work_);
    EXPECT_EQ(object_.ang.z, 0x3000 - 4096);
}

// Steering toward what the player rides: the centre of the first partner
// shape of kind 1, by at most 4096; without one, by the stick. On a
// stick-frame surface the raw stick turns the view direction instead.
TEST_F(PlayerPhysicsTest, RideObjectAndStickFrameSteering) {
    TouchedPartner ridden(1, &object_);
    ridden.object.pos = {10.0f, 0.0f, 10.0f};
    TurnPlayerToRideObject(&object_, &velocityWork_, &work_);
    EXPECT_EQ(V()->target.y, 0x2000);
    EXPECT_EQ(object_.ang.y, 0x1000);
    EXPECT_EQ(work_.turnObject, &ridden.task);
    object_.collision = nullptr;

    // The raw stick pulled back (atan2(0, 100) = 0) keeps the view direction
    // (-z), a quarter turn to the right of the facing; the limited turn
    // moves 256.
    object_.ang.y = 0;
    work_.surfaceAttributes = 0x100000;
    Stick(0, 1.0f);
    ControlRecords[0].stickX = 0;
    ControlRecords[0].stickY = 100;
    TurnPlayerByStick(&object_, &velocityWork_, &work_);
    EXPECT_EQ(uint16_t(V()->target.y), 0xC000);
    EXPECT_EQ(int16_t(uint16_t(object_.ang.y)), -256);
}

// The stick-frame turn reads the stick against the running camera: a camera
// turned 0x2000 (45 degrees) and looking 3640 units (20 degrees) down sees
// along (-cos p sin 45, sin p, -cos p cos 45). The body facing +x turns by the
// angle between its forward and that view, the wrong way round: without the
// pitch it would be the heading 0xA000.
TEST_F(PlayerPhysicsTest, StickFrameTurnReadsTheRunningCamerasView) {
    CameraState camera{};
    camera.angleX = -3640;
    camera.angleY = 0x2000;
    Task cameraTask{};
    Task* const savedTask = CameraTask;
    CameraState* const savedState = CameraStates[0];
    const int32_t savedCount = CameraCountInUse;
    CameraTask = &cameraTask;
    CameraStates[0] = &camera;
    CameraCountInUse = 1;
    object_.ang.y = 0;
    work_.surfaceAttributes = 0x100000;
    work_.surfaceUp = {0.0f, 1.0f, 0.0f};
    Stick(0, 1.0f);
    ControlRecords[0].stickX = 0;
    ControlRecords[0].stickY = 100;
    TurnPlayerByStick(&object_, &velocityWork_, &work_);
    CameraTask = savedTask;
    CameraStates[0] = savedState;
    CameraCountInUse = savedCount;
    const double unit = 2.0 * 3.14159265358979 / 65536.0, pitch = -3640 * unit;
    const double between = std::acos(-std::cos(pitch) * std::sin(0x2000 * unit)) / unit;
    EXPECT_NEAR(int32_t(uint16_t(V()->target.y)), 65536.0 - between, 2.0);
    EXPECT_GT(std::abs(int32_t(uint16_t(V()->target.y)) - 0xA000), 400);  // the pitch counts
}

// Pushing along a surface: the stick toward the surface pushes (+), away
// from it pulls (-); the body faces the surface at once.
TEST_F(PlayerPhysicsTest, SurfaceModelPushesAndPulls) {
    CollisionRecord record{};
    record.contactNormal = {0.0f, 0.0f, -1.0f};  // the surface lies toward +z
    object_.collision = &record;
    object_.ang.y = 0x1234;
    struct Case {
        int32_t stick;
        float ax;
    };
    const Case cases[] = {{0x4000, 0.05f}, {-0x4000, -0.05f}};
    for (const Case& c : cases) {
        Stick(c.stick, 1.0f);
        work_.localSpeed = {};
        CalcPlayerSurfaceAccel(&object_, &velocityWork_, &work_);
        EXPECT_NEAR(work_.acceleration.x, c.ax, 1e-6f) << c.stick;
        EXPECT_EQ(object_.ang.y, 0x4000) << c.stick;
    }
    object_.collision = nullptr;
}

// The board: falling with 0.05 more gravity; the carve turning by a rate
// that falls with the speed (clamped to 640 at 5.0) and dragging while it
// carves; the speed pulled toward the facing; the brake slowing by 3% above
// 2.2; slow in the air the board drifting downhill by 512.
TEST_F(PlayerPhysicsTest, RidingModels) {
    CalcPlayerRideFallAccel(&object_, &work_, &velocityWork_);
    EXPECT_NEAR(work_.acceleration.y, -0.13f, 1e-6f);

    const float hold = 0.08f * 0.2825f;
    Stick(0, 1.0f);
    ControlRecords[0].stickX = 0;
    ControlRecords[0].stickY = -64;  // pushed up: the full carve
    work_.localSpeed = {5.0f, 0.0f, 0.0f};
    CalcPlayerRideAccel(&object_, &work_, &velocityWork_, 7.82f);
    EXPECT_EQ(V()->target.y, 640);
    EXPECT_EQ(object_.ang.y, 640 / 16 + 256);
    EXPECT_NEAR(work_.stickAcceleration, 1.0f, 1e-6f);
    EXPECT_NEAR(work_.acceleration.x, -0.008f * 5.0f + hold, 1e-6f);

    // Without stick at 12 with a sideways 2: l = 0.6 + 0.3 x 0.5 / 11.5.
    Stick(0, 0.0f);
    object_.ang.y = 0;
    work_.localSpeed = {12.0f, 0.0f, 2.0f};
    CalcPlayerRideAccel(&object_, &work_, &velocityWork_, 7.82f);
    const float l = 0.6f + 0.3f * 0.5f / 11.5f;
    EXPECT_NEAR(work_.localSpeed.x, l * 12.0f + (1.0f - l) * std::sqrt(148.0f), 1e-4f);
    EXPECT_NEAR(work_.localSpeed.z, l * 2.0f, 1e-5f);

    struct Brake {
        float vx, ax;
    };
    for (const Brake b : {Brake{3.0f, -0.09f - 0.024f}, Brake{1.0f, -0.015f - 0.008f}, Brake{0.3f, 0.0f}}) {
        object_.ang.y = 0;
        work_.localSpeed = {b.vx, 0.0f, 0.0f};
        V()->velocity = {b.vx, 0.0f, 0.0f};
        CalcPlayerRideBrakeAccel(&object_, &work_, &velocityWork_);
        EXPECT_NEAR(work_.acceleration.x, b.ax, 1e-6f) << b.vx;
    }

    object_.flags = 0;
    object_.ang.y = 0;
    work_.localSpeed = {};
    work_.probes[0].floorAngleX = 0x1000;
    CalcPlayerRideAirAccel(&object_, &work_, &velocityWork_);
    ObjectWork floor{};
    floor.ang.x = 0x1000;
    VxVector up = {0.0f, 1.0f, 0.0f};
    VectorToObjectWorld(&up, &floor);
    EXPECT_EQ(int16_t(uint16_t(object_.ang.y)), up.z > 0.0f ? 512 : -512);
}

// Touching a kind-17 surface the stick is read against it: on a level one
// the raw stick's pull picks the side (up: a quarter turn, down: three
// quarters); on an upright one the analog stick's side of its up does.
TEST_F(PlayerPhysicsTest, StickReadOnAKind17Surface) {
    TouchedPartner touched(17, &object_);
    ObjectWork& surface = touched.object;
    struct Case {
        int32_t surfaceZ;
        int16_t rawY;
        int32_t stick, angle;
    };
    const Case cases[] = {
        {0, -10, 0x1234, 0x4000},
        {0, 10, 0x1234, 0xC000},
        {0x4000, 0, 0, 0},
        {0x4000, 0, 0x8000, 0x8000},
    };
    for (const Case& c : cases) {
        surface.ang.z = c.surfaceZ;
        ControlRecords[0].stickY = c.rawY;
        Stick(c.stick, 1.0f);
        int32_t angle = -1;
        ASSERT_EQ(GetPlayerStickInput(&object_, &work_, &angle, nullptr), 1);
        EXPECT_EQ(uint16_t(angle), c.angle) << c.surfaceZ << " " << c.rawY << " " << c.stick;
    }
    Stick(0x8000, 1.0f);
    EXPECT_EQ(IsStickAwayFromFacing(&object_, &work_), 0);
    object_.collision = nullptr;
    EXPECT_EQ(IsStickAwayFromFacing(&object_, &work_), 1);
}

// Held on to an object, the player is kept on the ring of its anchor's kind
// (kind 11: 2.55 beyond the body's radius 4): near the ring it is placed on
// it, farther out it moves one unit toward it; other kinds keep nothing.
TEST_F(PlayerPhysicsTest, AttachRadiusKeepsThePlayerOnTheRing) {
    Task handle{};
    ObjectWork handleObject{};
    CollisionRecord handleRecord{};
    handleRecord.owner = &handle;
    handleObject.collision = &handleRecord;
    handle.objectWork = &handleObject;
    CollisionShape body{};
    body.a = 4.0f;
    CollisionRecord own{};
    own.shapes = &body;
    own.shapeCount = 1;
    object_.collision = &own;
    work_.attachedObject = &handle;
    struct Case {
        uint8_t kind;
        float x;
        int32_t result;
        float after;
    };
    const Case cases[] = {{11, 7.0f, 1, 6.55f}, {11, 10.0f, 1, 9.0f}, {9, 7.0f, 0, 7.0f}};
    for (const Case& c : cases) {
        handleObject.kind = c.kind;
        object_.pos = {c.x, 0.0f, 0.0f};
        object_.ang.y = 0;
        V()->target.y = 0;
        EXPECT_EQ(KeepPlayerAtAttachRadius(&velocityWork_, &object_, &work_), c.result) << int(c.kind) << " " << c.x;
        EXPECT_NEAR(object_.pos.x, c.after, 1e-5f) << int(c.kind) << " " << c.x;
        // The body turns toward the handle: the target by 0x800 a step.
        EXPECT_EQ(AngleDifference(V()->target.y, 0), 0x800);
    }
    object_.collision = nullptr;
}

}  // namespace

namespace {

// A straight format-1 path from the origin along +z, 100 long.
struct StraightPath {
    PathPoint points[2];
    PathRecord record{};
    StraightPath() {
        points[0] = {0, 0, 100.0f, {0.0f, 0.0f, 0.0f}};
        points[1] = {0, 0, 0.0f, {0.0f, 0.0f, 100.0f}};
        record.kind = 1;
        record.count = 2;
        record.totalLength = 100.0f;
        record.points = points;
    }
};

}  // namespace

TEST_F(PlayerPhysicsTest, PathSteerTurnsAlongThePathAndSteersSideways) {
    lowtest::LowObject<StraightPath> lowPath;  // low: the record's 32-bit reference points to its points
    StraightPath& path = *lowPath;
    work_.path = &path.record;
    work_.pathDistance = 10.0f;
    object_.pos = {0.0f, 0.0f, 10.0f};
    // Facing heading 0 (+x); the path runs along +z, heading 0x4000: the
    // target is the facing plus a quarter turn, the facing moves by 8192.
    struct Case {
        float vx;
        float ax;  // ground drag -0.008 above 5 (by vx - 5) and below 0
    };
    for (const Case c : {Case{6.0f, -0.008f}, Case{3.0f, 0.0f}, Case{-1.0f, 0.008f}}) {
        object_.ang.y = 0;
        work_.localSpeed = {c.vx, 0.0f, 0.0f};
        CalcPlayerPathSteerAccel(&object_, &velocityWork_, &work_);
        EXPECT_EQ(AngleDifference(V()->target.y, 0x4000), 0) << c.vx;
        EXPECT_EQ(AngleDifference(object_.ang.y, 0x2000), 0) << c.vx;
        EXPECT_NEAR(work_.acceleration.x, c.ax, 1e-6f) << c.vx;
        EXPECT_NEAR(work_.acceleration.y, -0.08f, 1e-6f) << c.vx;  // gravity into the surface
        EXPECT_EQ(work_.stickAcceleration, 0.0f);
    }
    // The raw stick pushed up (y -64): h = 0xC000 - heading(-64, 0) = 0x4000,
    // sin h = 1: the magnitude goes to the sideways acceleration.
    Stick(0, 0.5f);
    ControlRecords[0].stickY = -64;
    object_.ang.y = 0x4000;
    work_.localSpeed = {3.0f, 0.0f, 0.0f};
    CalcPlayerPathSteerAccel(&object_, &velocityWork_, &work_);
    EXPECT_NEAR(work_.stickAcceleration, 0.5f, 1e-4f);
    EXPECT_NEAR(work_.acceleration.z, 0.5f, 1e-4f);
    EXPECT_EQ(AngleDifference(object_.ang.y, 0x4000), 0);  // already along the path
    // Past the open path's end there is no direction: the facing stays.
    work_.pathDistance = 100.5f;
    object_.ang.y = 0x1000;
    V()->target.y = 0x1000;
    CalcPlayerPathSteerAccel(&object_, &velocityWork_, &work_);
    EXPECT_EQ(AngleDifference(object_.ang.y, 0x1000), 0);
    EXPECT_EQ(AngleDifference(V()->target.y, 0x1000), 0);
}

TEST_F(PlayerPhysicsTest, PathAutoRunSteersTheGroundModelAndEndsWithoutStick) {
    lowtest::LowObject<StraightPath> lowPath;  // low: the record's 32-bit reference points to its points
    StraightPath& path = *lowPath;
    work_.path = &path.record;
    object_.pos = {0.0f, 0.0f, 10.0f};
    object_.ang.y = 0x3000;
    object_.flags = kPlayerFlagOnGround | kPlayerFlagAutoRun;
    Stick(0x3000, 1.0f);
    CalcPlayerGroundAccel(&object_, &velocityWork_, &work_);
    // The route's heading becomes the stick angle; the forward speed is held
    // at 1.2 x word 13 at least; the body is pressed on by the extra 0.8.
    EXPECT_LT(AngleDifference(V()->target.y, 0x4000), 0x100);
    // The facing turns toward the route: half the 0x1000 left (the body's
    // forward and the look are not parallel to the path alike), then the
    // limited turn at 1.2 x word 13 (about 191 more).
    // 256 - 256 x sqrt((6.108 - 5.09) / 16) = 191.4.
    EXPECT_NEAR(AngleDifference(object_.ang.y, 0x4000), 0x800 - 191, 1);
    EXPECT_NE(object_.flags & kPlayerFlagAutoRun, 0);
    EXPECT_GE(work_.localSpeed.x, 1.2f * 5.09f - 1e-4f);
    EXPECT_NEAR(work_.acceleration.y, -0.08f - 0.8f, 1e-5f);
    // The plain stick turn hands over to the auto-run too: with the stick
    // released it ends at once, whatever the speed.
    Stick(0, 0.0f);
    work_.localSpeed.x = 8.0f;
    TurnPlayerByStick(&object_, &velocityWork_, &work_);
    EXPECT_EQ(object_.flags & kPlayerFlagAutoRun, 0);
    // Without the flag the same stick gives no extra term.
    Stick(0x3000, 1.0f);
    work_.localSpeed.x = 0.0f;
    CalcPlayerGroundAccel(&object_, &velocityWork_, &work_);
    EXPECT_NEAR(work_.acceleration.y, -0.08f, 1e-5f);
    // A route that cannot be evaluated ends the auto-run; the stick steers.
    object_.flags = kPlayerFlagOnGround | kPlayerFlagAutoRun;
    work_.path = nullptr;
    CalcPlayerGroundAccel(&object_, &velocityWork_, &work_);
    EXPECT_EQ(object_.flags & kPlayerFlagAutoRun, 0);
    EXPECT_EQ(AngleDifference(V()->target.y, 0x3000), 0);
    EXPECT_NEAR(work_.acceleration.y, -0.08f, 1e-5f);
}

TEST_F(PlayerPhysicsTest, WalkerInItsLimitedStateTurnsByTheLimitedTurn) {
    // Walker row: free run 1, walk 0.46, jog 1.39, run 1.8, word 15 0.1,
    // word 17 -0.1. At vx 1.5 a stick 0x6000 away is the wide turn at speed.
    struct Case {
        int8_t id;
        uint8_t state;
        float push;    // the stick acceleration
        int32_t step;  // how far the facing turns
    };
    const Case cases[] = {
        {6, 1, 0.04f, 256},   // limited turn, keeps the push 0.4 x 0.1 above word 4
        {7, 1, 0.04f, 256},   //
        {6, 0, -0.1f, 2048},  // the common turn and the slow-down
        {0, 1, -0.1f, 2048},  // not a walker: the state byte means nothing
    };
    for (const Case& c : cases) {
        SetUp();
        WalkerWork walker{};
        walker.player = work_;
        walker.player.physics = PlayerPhysicsTable[6];
        walker.player.characterId = c.id;
        walker.aimActive = c.state;
        walker.player.localSpeed = {1.5f, 0.0f, 0.0f};
        V()->velocity = {1.5f, 0.0f, 0.0f};
        Stick(0x6000, 1.0f);
        CalcPlayerGroundAccel(&object_, &velocityWork_, &walker.player);
        EXPECT_NEAR(walker.player.stickAcceleration, c.push, 1e-6f) << int(c.id) << " " << int(c.state);
        EXPECT_EQ(AngleDifference(object_.ang.y, 0), c.step) << int(c.id) << " " << int(c.state);
    }
    // The third case (jog to run band, over 8192 away, below the slow-down
    // speed): the push cut to 0.8 x, limited in state 1.
    SetUp();
    WalkerWork walker{};
    walker.player = work_;
    walker.player.physics = PlayerPhysicsTable[6];
    walker.player.characterId = 6;
    walker.aimActive = 1;
    walker.player.localSpeed = {0.5f, 0.0f, 0.0f};
    V()->velocity = {0.5f, 0.0f, 0.0f};
    Stick(0x6000, 1.0f);
    CalcPlayerGroundAccel(&object_, &velocityWork_, &walker.player);
    EXPECT_NEAR(walker.player.stickAcceleration, 0.8f * 0.1f, 1e-6f);
    EXPECT_EQ(AngleDifference(object_.ang.y, 0), 256);
}

namespace {

// An object in player 0's near-object list, with a collision record of the
// class and an owner task (with or without a velocity work).
struct NearObject {
    Task task{};
    ObjectWork object{};
    CollisionRecord record{};
    PlayerVelocityWork velocity{};
    void Set(uint16_t cls, uint8_t kind, const VxVector& pos, bool withVelocity) {
        record.collisionClass = cls;
        record.owner = &task;
        object.kind = kind;
        object.pos = pos;
        object.collision = &record;
        task.objectWork = &object;
        task.velocityWork = withVelocity ? &velocity : nullptr;
    }
};

void SetNearList(std::initializer_list<CollisionNearEntry> entries) {
    uint16_t n = 0;
    for (const CollisionNearEntry& e : entries) PlayerNearOther[0][n++] = e;
    PlayerNearOther[0][n] = {nullptr, 0.0f};
    PlayerNearOtherCount[0] = n;
}

}  // namespace

TEST_F(PlayerPhysicsTest, NearestTargetTurnsTowardTheNearestEnemyOrObject) {
    NearObject held, far, near, other;
    held.Set(2, 10, {10.0f, 0.0f, 0.0f}, true);  // a held kind: passed over
    far.Set(3, 0, {-10.0f, 0.0f, 0.0f}, true);   // farther
    near.Set(2, 0, {0.0f, 0.0f, 10.0f}, true);   // the nearest candidate, heading 0x4000
    other.Set(5, 0, {10.0f, 0.0f, 0.0f}, true);  // class 5: passed over
    SetNearList({{&held.object, 1.0f}, {&far.object, 50.0f}, {&near.object, 20.0f}, {&other.object, 2.0f}});
    struct Case {
        int32_t flags;
        int32_t facing;  // after one call from facing 0
    };
    const Case cases[] = {
        {0, 0x400}, {kTargetTurnFast, 0x1000}, {kTargetTurnAtOnce, 0x4000}, {kTargetTurnAheadOnly, 0}};
    for (const Case& c : cases) {
        object_.ang.y = 0;
        V()->target.y = 0;
        work_.turnObject = nullptr;
        TurnPlayerToNearestTarget(&work_, &object_, &velocityWork_, c.flags);
        EXPECT_EQ(AngleDifference(object_.ang.y, c.facing), 0) << c.flags;
        if (c.flags != kTargetTurnAheadOnly) {
            EXPECT_EQ(AngleDifference(V()->target.y, 0x4000), 0) << c.flags;
            EXPECT_EQ(work_.turnObject, &near.task) << c.flags;
        } else {
            EXPECT_EQ(work_.turnObject, nullptr);  // 0x4000 aside: nothing
        }
    }
    // Upside-down gravity mirrors the heading: a target at heading 0x1000
    // is turned to as 0x8000 - 0x1000.
    NearObject aside;
    aside.Set(2, 0, {10.0f * vxCos(0x1000), 0.0f, 10.0f * vxSin(0x1000)}, true);
    SetNearList({{&aside.object, 5.0f}});
    Gravity.direction = {0.0f, 1.0f, 0.0f};
    object_.ang.y = 0;
    TurnPlayerToNearestTarget(&work_, &object_, &velocityWork_, kTargetTurnAtOnce);
    EXPECT_LT(AngleDifference(V()->target.y, 0x7000), 2);
    ResetGravity();
    // Ties keep the first; a target whose owner has no velocity work, or one
    // that takes no lock-on when only those count, leaves the turn to the
    // stick (the limited turn toward the stick angle).
    NearObject tie;
    tie.Set(3, 0, {0.0f, 0.0f, -10.0f}, true);
    SetNearList({{&near.object, 20.0f}, {&tie.object, 20.0f}});
    object_.ang.y = 0;
    TurnPlayerToNearestTarget(&work_, &object_, &velocityWork_, kTargetTurnAtOnce);
    EXPECT_EQ(AngleDifference(object_.ang.y, 0x4000), 0);
    Stick(0x2000, 1.0f);
    for (int variant = 0; variant < 2; ++variant) {
        near.task.velocityWork = variant == 0 ? nullptr : &near.velocity;
        SetNearList({{&near.object, 20.0f}});
        object_.ang.y = 0;
        work_.turnObject = nullptr;
        TurnPlayerToNearestTarget(&work_, &object_, &velocityWork_, variant == 0 ? 0 : kTargetTurnLockOnOnly);
        EXPECT_EQ(AngleDifference(V()->target.y, 0x2000), 0) << variant;
        EXPECT_EQ(AngleDifference(object_.ang.y, 256), 0) << variant;
        EXPECT_EQ(work_.turnObject, nullptr) << variant;
    }
    // No candidate: nothing, except in the garden with an empty list, where
    // the stick turns the player (the limited turn with flag 0x4).
    SetNearList({});
    object_.ang.y = 0;
    V()->target.y = 0;
    TurnPlayerToNearestTarget(&work_, &object_, &velocityWork_, kTargetTurnLimited);
    EXPECT_EQ(object_.ang.y, 0);
    CurrentStage = 90;
    TurnPlayerToNearestTarget(&work_, &object_, &velocityWork_, kTargetTurnLimited);
    EXPECT_EQ(AngleDifference(object_.ang.y, 256), 0);
    object_.ang.y = 0;
    TurnPlayerToNearestTarget(&work_, &object_, &velocityWork_, 0);
    EXPECT_EQ(AngleDifference(object_.ang.y, 2048), 0);  // the common turn: 8192 / 4
    SetNearList({});
}

TEST_F(PlayerPhysicsTest, SwingPushesTheAttachedObjectByTheMotionsProgress) {
    Task handle{};
    ObjectWork handleObject{};
    PlayerVelocityWork handleVelocity{};
    handle.objectWork = &handleObject;
    handle.velocityWork = &handleVelocity;
    work_.attachedObject = &handle;
    object_.pos = {3.0f, 5.0f, 4.0f};  // horizontal direction (0.6, 0, 0.8)
    VxMotion motion{};
    PlayerMotionRow rows[2] = {};
    rows[1].motionSlot = 7;
    const CharacterMotionEntry saved = CharacterMotionTable[7];
    CharacterMotionTable[7].motion = &motion;
    work_.motion.rows = rows;
    work_.motion.current = 1;
    struct Case {
        uint32_t frames;
        float frame;
        float s;  // f / (n/2) up to the middle, (n - f) / (n/2) after it
    };
    const Case cases[] = {{40, 10.0f, 0.5f}, {40, 20.0f, 1.0f}, {40, 30.0f, 0.5f}, {40, 0.0f, 0.0f}, {30, 27.0f, 0.2f}};
    for (const Case& c : cases) {
        motion.frameCount = c.frames;
        work_.motion.frame = c.frame;
        PlayerVelocityOf(&handleVelocity)->push = {9.0f, 9.0f, 9.0f};
        SwingPlayerOnAttachedObject(&object_, &work_);
        const VxVector& push = PlayerVelocityOf(&handleVelocity)->push;
        EXPECT_NEAR(push.x, -0.6f * c.s, 1e-6f) << c.frames << " " << c.frame;
        EXPECT_EQ(push.y, 0.0f);
        EXPECT_NEAR(push.z, -0.8f * c.s, 1e-6f) << c.frames << " " << c.frame;
    }
    // A motion without frames, or a player straight above the object: the
    // push stays as it was.
    for (int variant = 0; variant < 2; ++variant) {
        motion.frameCount = variant == 0 ? 0 : 40;
        object_.pos = variant == 0 ? VxVector{3.0f, 5.0f, 4.0f} : VxVector{0.0f, 5.0f, 0.0f};
        PlayerVelocityOf(&handleVelocity)->push = {9.0f, 9.0f, 9.0f};
        SwingPlayerOnAttachedObject(&object_, &work_);
        EXPECT_EQ(PlayerVelocityOf(&handleVelocity)->push.x, 9.0f) << variant;
    }
    CharacterMotionTable[7] = saved;
}

namespace {

// Ramps of these slopes rising along +x from x = 0 to x = 300, each 100 wide
// in z round its own z.
constexpr double kRampDegrees[] = {0, 30, 38, 42, 50};
constexpr float kRampRun = 300.0f;
float RampZ(int i) { return 400.0f * float(i + 1); }
fixture::LandModelSpec PlayerPhysicsRamp(double degrees, float z) {
    const float h = kRampRun * float(std::tan(degrees * kPi / 180.0));
    fixture::LandModelSpec m;
    m.vertices = {{0, 0, z - 50}, {0, 0, z + 50}, {kRampRun, h, z - 50}, {kRampRun, h, z + 50}};
    fixture::LandMeshSpec strip;
    strip.kind = 2;
    strip.strips = {{0, 2, 1, 3}};
    strip.stripFlip = {true};
    m.meshes = {strip};
    m.materials = {0};
    m.centre = {kRampRun / 2, h / 2, z};
    m.radius = std::sqrt(kRampRun * kRampRun / 4 + h * h / 4 + 2500.0f) + 1.0f;
    return m;
}

class PlayerOnLandTest : public landtest::LandTestBase {
protected:
    void SetUp() override {
        LandTestBase::SetUp();
        CurrentStage = 10;
        std::memset(AnalogInput, 0, sizeof AnalogInput);
        std::memset(ControlRecords, 0, sizeof ControlRecords);
        fixture::LandTableSpec scene;
        scene.models = {landtest::FlatQuad(-100, 100, -100, 100, 0)};
        scene.entries = {landtest::Entry({0, 0, 0}, 150, kLandDrawn, -2),
                         landtest::Entry({0, 0, 0}, 150, kLandSolid, 0)};
        for (int i = 0; i < int(std::size(kRampDegrees)); ++i) {
            scene.models.push_back(PlayerPhysicsRamp(kRampDegrees[i], RampZ(i)));
            const fixture::LandModelSpec& m = scene.models.back();
            scene.entries.push_back(landtest::Entry(m.centre, m.radius, kLandSolid, i + 1));
        }
        scene.visibleCount = 1;
        ASSERT_NE(StartScene(scene), nullptr);
        task_ = LoadTestCharacter(0, 0, "VantuExec");
        ASSERT_NE(task_, nullptr);
        o_ = task_->objectWork;
        p_ = PlayerWorks[0];
        v_ = PlayerVelocityOf(task_->velocityWork);
    }
    void TearDown() override {
        FreeAllTasks();
        CurrentStage = 0;
        TimeStopOwner = 0;
        LandTestBase::TearDown();
    }
    void Step() {
        LandViewCameras[0].pos = o_->pos;
        UpdateLandPolygonCache();
        LandCollectNear(o_->pos.x, o_->pos.y, o_->pos.z, 200.0f);
        task_->exec(task_);
    }
    Task* task_ = nullptr;
    ObjectWork* o_ = nullptr;
    PlayerWork* p_ = nullptr;
    PlayerVelocity* v_ = nullptr;
};

// A player standing without input on land, the whole ground recipe with the
// collide-and-move: on level ground and on the ramps below the slide angle it
// stays where it stands; above it it goes down the ramp, at least by what the
// ground model's pull alone gives in 60 frames (every other frame 0.08 sin
// along the slope, so 30 x 0.08 sin x sin down).
TEST_F(PlayerOnLandTest, AStandingPlayerStaysPutBelowTheSlideAngleAndGoesDownAbove) {
    for (int i = 0; i < int(std::size(kRampDegrees)); ++i) {
        for (const bool downhill : {true, false}) {
            const double degrees = kRampDegrees[i];
            const int32_t angle = DegreesToAngle(degrees);
            const bool slides = degrees > 39.6;
            // On the ramp's middle, the body standing on it: its sphere (radius
            // 5, centre 5 above the feet) touches the plane.
            const float x = kRampRun / 2;
            const float y = x * float(std::tan(degrees * kPi / 180.0)) + 5.0f / float(AngleCos(angle)) - 5.0f;
            o_->pos = {x, y, RampZ(i)};
            o_->ang = {0, downhill ? 0x8000 : 0, 0};
            // The body tilted onto the ramp (its up along the ramp's normal).
            for (const int32_t z : {angle, -angle}) {
                o_->ang.z = z;
                VxVector up = {0.0f, 1.0f, 0.0f};
                VectorToObjectWorld(&up, o_);
                if (up.x < 0.0f) break;
            }
            v_->target = o_->ang;
            o_->flags = kPlayerFlagOnGround;
            p_->previousObjectFlags = kPlayerFlagOnGround;
            p_->localSpeed = {0.0f, 0.0f, 0.0f};
            v_->velocity = {0.0f, 0.0f, 0.0f};
            VxVector up = {0.0f, 1.0f, 0.0f};
            VectorToObjectWorld(&up, o_);
            p_->surfaceUp = up;
            p_->slopeFactor = up.y;
            const VxVector start = o_->pos;
            for (int step = 0; step < 60; ++step) Step();
            const char* facing = downhill ? " facing down" : " facing up";
            EXPECT_NE(o_->flags & kPlayerFlagOnGround, 0) << degrees << facing;
            if (!slides) {
                EXPECT_NEAR(o_->pos.x, start.x, 1e-3f) << degrees << facing;
                EXPECT_NEAR(o_->pos.y, start.y, 1e-3f) << degrees << facing;
                EXPECT_NEAR(o_->pos.z, start.z, 1e-3f) << degrees << facing;
            } else {
                const double least = 30.0 * 0.08 * AngleSin(angle) * AngleSin(angle);
                EXPECT_LT(o_->pos.y, start.y - least) << degrees << facing;
                EXPECT_LT(o_->pos.x, start.x) << degrees << facing;  // down the ramp is -x
                EXPECT_NEAR(o_->pos.z, start.z, 1e-3f) << degrees << facing;
            }
        }
    }
}

// A platform of moving land: an 80 x 80 square at its node's height, entered
// into the dynamic collision list by its own task, whose auxiliary work holds
// the two carry records. Made in low memory (the node's and the model's 32-bit
// references point into it).
struct MovingPlatform {
    Task* task = nullptr;
    VxObject node = {};
    lowtest::LowVector<VxVector> vertices = {{-40, 0, -40}, {-40, 0, 40}, {40, 0, -40}, {40, 0, 40}};
    lowtest::LowVector<uint16_t> indices = {0, 1, 2, 3};
    LandMeshSet set = {};
    LandCollisionModel model = {};
    explicit MovingPlatform(VxVector at) {
        set.kindMaterial = 1u << 14;  // quadrilaterals
        set.primitiveCount = 1;
        set.indices = indices.data();
        model.vertices = vertices.data();
        model.meshSets = &set;
        model.meshSetCount = 1;
        model.radius = 57;
        node.model = &model;
        node.scl[0] = node.scl[1] = node.scl[2] = 1;
        node.pos[0] = at.x;
        node.pos[1] = at.y;
        node.pos[2] = at.z;
        task = CreateTaskWithWorks(kTaskWorkObject | kTaskWorkAux, 2, &EmptyFunction, "Platform");
    }
    VxVector Position() const { return {node.pos[0], node.pos[1], node.pos[2]}; }
    // One step of the platform's exec: it moves and tells both players.
    void Move(const VxVector& d) {
        node.pos[0] += d.x;
        node.pos[1] += d.y;
        node.pos[2] += d.z;
        for (int p = 0; p < 2; ++p) *LandCarryOf(task, p) = {0, {0, 0, 0}, d};
    }
};

// A player standing without input on a moving platform keeps his place on
// it: every step he moves by exactly the platform's displacement, sliding,
// rising, sinking or all at once. A player standing on the level ground
// beside the moving platform (within its reach) does not move, nor does a
// rider while the time stop holds the platform still (its carry records
// still holding its last motion).
TEST_F(PlayerOnLandTest, AStandingPlayerRidesAMovingPlatformAndNothingElseMovesHim) {
    const VxVector platformAt = {-170.0f, 20.0f, 0.0f};
    struct Case {
        const char* what;
        VxVector step;
        VxVector stand;  // where the player stands
        bool rides;
        bool timeStop;
    };
    const Case cases[] = {
        {"still", {0.0f, 0.0f, 0.0f}, platformAt, true, false},
        {"sliding", {0.5f, 0.0f, -0.3f}, platformAt, true, false},
        {"rising", {0.0f, 0.3f, 0.0f}, platformAt, true, false},
        {"sinking", {0.0f, -0.3f, 0.0f}, platformAt, true, false},
        {"rising and sliding", {-0.4f, 0.25f, 0.35f}, platformAt, true, false},
        {"sinking and sliding", {0.4f, -0.25f, 0.35f}, platformAt, true, false},
        {"beside it", {-0.4f, 0.25f, 0.35f}, {-95.0f, 0.0f, 0.0f}, false, false},
        {"time stop", {0.5f, 0.3f, -0.3f}, platformAt, false, true},
    };
    for (const Case& c : cases) {
        lowtest::LowObject<MovingPlatform> platform(platformAt);
        ASSERT_NE(platform->task, nullptr);
        ASSERT_NE(AddDynamicCollision(kLandMoving | kLandSolid, platform->task, &platform->node), 256);
        o_->pos = c.stand;
        o_->ang = {0, 0, 0};
        v_->target = o_->ang;
        o_->flags = kPlayerFlagOnGround;
        p_->previousObjectFlags = kPlayerFlagOnGround;
        p_->localSpeed = {0.0f, 0.0f, 0.0f};
        v_->velocity = {0.0f, 0.0f, 0.0f};
        p_->surfaceUp = {0.0f, 1.0f, 0.0f};
        p_->slopeFactor = 1.0f;
        p_->lastFloor = nullptr;
        Step();  // standing, before anything moves
        ASSERT_NE(o_->flags & kPlayerFlagOnGround, 0) << c.what;
        ASSERT_EQ(p_->objectUnder, c.stand.x == platformAt.x ? platform->task : nullptr) << c.what;
        const VxVector start = o_->pos;
        const VxVector offset = {start.x - platformAt.x, start.y - platformAt.y, start.z - platformAt.z};
        if (c.timeStop) {
            platform->Move(c.step);  // the last step before the time stop
            Step();
            TimeStopOwner = 1;
        }
        const VxVector held = o_->pos;
        for (int step = 0; step < 60; ++step) {
            if (!c.timeStop) platform->Move(c.step);
            Step();
            ASSERT_NE(o_->flags & kPlayerFlagOnGround, 0) << c.what << " step " << step;
            const VxVector at = platform->Position();
            const VxVector expected = c.rides ? VxVector{at.x + offset.x, at.y + offset.y, at.z + offset.z} : held;
            ASSERT_NEAR(o_->pos.x, expected.x, 1e-3f) << c.what << " step " << step;
            ASSERT_NEAR(o_->pos.y, expected.y, 1e-3f) << c.what << " step " << step;
            ASSERT_NEAR(o_->pos.z, expected.z, 1e-3f) << c.what << " step " << step;
        }
        TimeStopOwner = 0;
        if (c.timeStop) {
            // The step before the time stop carried him with the platform.
            EXPECT_NEAR(held.x, start.x + c.step.x, 1e-3f) << c.what;
            EXPECT_NEAR(held.y, start.y + c.step.y, 1e-3f) << c.what;
            EXPECT_NEAR(held.z, start.z + c.step.z, 1e-3f) << c.what;
        }
        RemoveDynamicCollision(platform->task, &platform->node);
        FreeTask(platform->task);
    }
}

}  // namespace
