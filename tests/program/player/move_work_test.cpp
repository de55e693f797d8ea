// Movement work of objects on generated land: landing, bouncing, walls,
// water, resting, turning, and the camera view test.
#include "src/player/move_work.h"

#include <gtest/gtest.h>

#include <cmath>

#include "src/land/c_colli.h"
#include "src/camera/camera.h"
#include "support/land_scene.h"

namespace {

using namespace landtest;

class MoveWorkTest : public LandTestBase {
protected:
    // An object task with its movement work at the position.
    Task* MakeObject(VxVector pos) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, EmptyFunctionAs<TaskCallback>(), "mover");
        if (t == nullptr) return nullptr;
        t->objectWork->pos = pos;
        if (CreateMoveWork(t) == nullptr) return nullptr;
        return t;
    }
};

TEST_F(MoveWorkTest, DefaultsOfANewRecord) {
    Task* t = MakeObject({0, 0, 0});
    ASSERT_NE(t, nullptr);
    const MoveWork* w = GetMoveWork(t);
    EXPECT_EQ(w->turnStep, 256);
    EXPECT_EQ(w->probeHeight, 3.0f);
    EXPECT_EQ(w->wallRadius, 2.2f);
    EXPECT_EQ(w->footOffset, -3.0f);
    EXPECT_EQ(w->wallBounce, 0.8f);
    EXPECT_EQ(w->floorBounce, 0.9f);
    EXPECT_EQ(w->groundFriction, 0.8f);
    EXPECT_EQ(w->waterHeight, -2000000.0f);
    EXPECT_EQ(w->flags, 0);
    EXPECT_EQ(w->gravity, 0.0f);
}

TEST_F(MoveWorkTest, FootBelowALevelFloorLandsAndBounces) {
    ASSERT_NE(StartScene(GroundScene()), nullptr);
    Task* t = MakeObject({10, -0.5f, 20});  // the foot is the position: 0.5 into the floor at y 0
    ASSERT_NE(t, nullptr);
    MoveWork* w = GetMoveWork(t);
    w->velocity = {1.0f, -2.0f, 0.5f};
    MoveCheckLand(t);
    EXPECT_NEAR(t->objectWork->pos.y, 0.0f, 1e-5f);
    EXPECT_NEAR(w->velocity.y, 1.6f, 1e-5f);  // -2 - 0.9 x 2 x -2
    EXPECT_NEAR(w->velocity.x, 0.8f, 1e-6f);
    EXPECT_NEAR(w->velocity.z, 0.4f, 1e-6f);
    EXPECT_EQ(w->flags & kMoveOnGround, kMoveOnGround);
    EXPECT_EQ(t->objectWork->flags & 0x1, 0x1);
    EXPECT_NEAR(w->probePoint.y, 2.5f, 1e-6f);
    // Above the floor: no landing, and the ground bits go again.
    t->objectWork->pos.y = 1.0f;
    w->velocity = {1.0f, -0.5f, 0.0f};
    MoveCheckLand(t);
    EXPECT_EQ(t->objectWork->pos.y, 1.0f);
    EXPECT_EQ(w->velocity.y, -0.5f);
    EXPECT_EQ(w->flags & kMoveOnGround, 0);
    EXPECT_EQ(t->objectWork->flags & 0x1, 0);
}

TEST_F(MoveWorkTest, BounceModeMirrorsAboutASteepFloorWithoutFriction) {
    Task* t = MakeObject({0, -1, 0});
    ASSERT_NE(t, nullptr);
    MoveWork* w = GetMoveWork(t);
    const float nx = std::sqrt(1.0f - 0.49f);  // unit normal with y 0.7
    w->surfaces[kMoveFloor].found = 1;
    w->surfaces[kMoveFloor].value = 0.0f;
    w->surfaces[kMoveFloor].normal = {nx, 0.7f, 0.0f};
    w->velocity = {0.0f, -2.0f, 1.0f};
    w->flags = kMoveBounce;
    MoveLandOnGround(t);
    // v . n = -1.4; v += n x (-2 x 0.9 x -1.4) = n x 2.52.
    EXPECT_NEAR(w->velocity.x, nx * 2.52f, 1e-5f);
    EXPECT_NEAR(w->velocity.y, -2.0f + 0.7f * 2.52f, 1e-5f);
    EXPECT_NEAR(w->velocity.z, 1.0f, 1e-6f) << "no friction";
    EXPECT_EQ(w->flags, kMoveOnGround) << "the bounce mode is spent";
    EXPECT_NEAR(t->objectWork->pos.y, 0.0f, 1e-6f);
    // With a gentle floor (normal y above 0.78) bounce mode bounces straight up.
    t->objectWork->pos.y = -1.0f;
    w->surfaces[kMoveFloor].normal = {0.6f, 0.8f, 0.0f};
    w->velocity = {0.0f, -2.0f, 1.0f};
    w->flags = kMoveBounce;
    MoveLandOnGround(t);
    EXPECT_NEAR(w->velocity.y, 1.6f, 1e-5f);
    EXPECT_NEAR(w->velocity.z, 1.0f, 1e-6f);
}

TEST_F(MoveWorkTest, WallPushesOutReflectsAndRecordsTheFacedWall) {
    ASSERT_NE(StartScene(GroundScene()), nullptr);
    Task* t = MakeObject({-148.5f, 10, 0});  // 1.5 in front of the wall at x = -150
    ASSERT_NE(t, nullptr);
    MoveWork* w = GetMoveWork(t);
    w->velocity = {-1.0f, 0.0f, 0.5f};
    t->objectWork->ang.y = 0xC000;  // facing -x, into the wall
    MoveCheckLand(t);
    EXPECT_NEAR(t->objectWork->pos.x, -148.5f + 0.95f * (2.2f - 1.5f), 1e-4f);
    EXPECT_NEAR(w->velocity.x, -1.0f + 1.6f, 1e-5f);  // -2 x (u . v) x 0.8 along u = (1, 0, 0)
    EXPECT_NEAR(w->velocity.z, 0.5f, 1e-6f);
    EXPECT_EQ(w->flags & (kMoveTouchWall | kMoveFacingWall), kMoveTouchWall | kMoveFacingWall);
    EXPECT_NEAR(w->facedWall.normal.x, 1.0f, 1e-5f);
    EXPECT_NEAR(w->facedWall.point.x, -150.0f, 1e-4f);
    // Facing away from the wall: pushed, but not facing it.
    t->objectWork->pos = {-148.5f, 10, 0};
    t->objectWork->ang.y = 0x4000;
    MoveCheckLand(t);
    EXPECT_EQ(w->flags & (kMoveTouchWall | kMoveFacingWall), kMoveTouchWall);
    // Farther than the wall radius: untouched.
    t->objectWork->pos = {-147.0f, 10, 0};
    MoveCheckLand(t);
    EXPECT_EQ(t->objectWork->pos.x, -147.0f);
    EXPECT_EQ(w->flags & kMoveTouchWall, 0);
}

TEST_F(MoveWorkTest, WaterSurfaceIsNeverAFloor) {
    ASSERT_NE(StartScene(GroundScene()), nullptr);
    Task* t = MakeObject({450, 27, 0});  // probe point 10 above the water at y 20
    ASSERT_NE(t, nullptr);
    MoveWork* w = GetMoveWork(t);
    MoveCheckLand(t);
    EXPECT_EQ(w->flags & kMoveWater, kMoveWater);
    EXPECT_NEAR(w->waterHeight, 20.0f, 1e-4f);
    EXPECT_EQ(w->surfaces[kMoveFloor].found, 0);
    EXPECT_EQ(w->flags & kMoveOnGround, 0);
    // Away from the water the flag and height are reset.
    t->objectWork->pos = {0, 5, 0};
    MoveCheckLand(t);
    EXPECT_EQ(w->flags & kMoveWater, 0);
    EXPECT_EQ(w->waterHeight, -2000000.0f);
}

TEST_F(MoveWorkTest, RestingRuleStopsSlowObjectsAndWakesThem) {
    Task* t = MakeObject({5, 0, 5});
    ASSERT_NE(t, nullptr);
    MoveWork* w = GetMoveWork(t);
    w->flags = kMoveRestRule | kMoveOnGround;
    w->velocity = {0.005f, 0.0f, 0.005f};
    MoveIntegrate(t);
    EXPECT_EQ(w->flags & kMoveResting, kMoveResting);
    EXPECT_EQ(w->velocity.x, 0.0f);
    EXPECT_EQ(t->objectWork->pos.x, 5.0f) << "does not move that frame";
    // At rest nothing moves and the land check does nothing.
    t->objectWork->pos.y = -3.0f;
    MoveCheckLand(t);
    EXPECT_EQ(t->objectWork->pos.y, -3.0f);
    MoveIntegrate(t);
    EXPECT_EQ(t->objectWork->pos.x, 5.0f);
    // A push wakes it.
    w->acceleration = {0.5f, 0.0f, 0.0f};
    MoveIntegrate(t);
    EXPECT_EQ(w->flags & kMoveResting, 0);
    EXPECT_NEAR(t->objectWork->pos.x, 5.5f, 1e-6f);
    EXPECT_EQ(w->acceleration.x, 0.0f) << "the acceleration is used once";
}

TEST_F(MoveWorkTest, PushedRestingObjectMovesAgain) {
    Task* t = MakeObject({5, 0, 5});
    ASSERT_NE(t, nullptr);
    MoveWork* w = GetMoveWork(t);
    CollisionRecord record{};
    t->objectWork->collision = &record;
    w->flags = kMoveRestRule | kMoveResting | kMoveOnGround;
    w->velocity = {0.004f, 0.0f, 0.0f};
    MoveIntegrate(t);
    EXPECT_EQ(t->objectWork->pos.x, 5.0f) << "slow and not pushed: stays";
    record.flags = kCollisionPushed;
    MoveIntegrate(t);
    EXPECT_EQ(w->flags & kMoveResting, 0);
    EXPECT_NEAR(t->objectWork->pos.x, 5.004f, 1e-6f);
    t->objectWork->collision = nullptr;
}

TEST_F(MoveWorkTest, EqualFloorsKeepTheFirstEntry) {
    fixture::LandTableSpec spec;
    spec.models = {FlatQuad(-50, 50, -50, 50, 0)};
    spec.entries = {Entry({0, 0, 0}, 80, kLandSolid | 0x100, 0), Entry({0, 0, 0}, 80, kLandSolid | 0x200, 0)};
    ASSERT_NE(StartScene(spec), nullptr);
    Task* t = MakeObject({0, 2, 0});
    ASSERT_NE(t, nullptr);
    MoveQueryLand(t);
    const MoveWork* w = GetMoveWork(t);
    ASSERT_EQ(w->surfaces[kMoveFloor].found, 1);
    EXPECT_NEAR(w->surfaces[kMoveFloor].value, 0.0f, 1e-5f);
    EXPECT_EQ(w->surfaces[kMoveFloor].attributes, kLandSolid | 0x100u);
}

TEST_F(MoveWorkTest, IntegrateAddsGravityAndAcceleration) {
    Task* t = MakeObject({0, 10, 0});
    ASSERT_NE(t, nullptr);
    MoveWork* w = GetMoveWork(t);
    MoveSetGravity(t, -0.25f);
    w->velocity = {1.0f, 0.0f, -2.0f};
    w->acceleration = {0.5f, 1.0f, 0.0f};
    MoveIntegrate(t);
    EXPECT_FLOAT_EQ(w->velocity.y, 0.75f);
    EXPECT_FLOAT_EQ(t->objectWork->pos.x, 1.5f);
    EXPECT_FLOAT_EQ(t->objectWork->pos.y, 10.75f);
    EXPECT_FLOAT_EQ(t->objectWork->pos.z, -2.0f);
    MoveIntegrate(t);
    EXPECT_FLOAT_EQ(t->objectWork->pos.y, 11.25f);
}

TEST_F(MoveWorkTest, TurnToTargetStepsAndReportsWhatIsLeft) {
    Task* t = MakeObject({0, 0, 0});
    ASSERT_NE(t, nullptr);
    MoveWork* w = GetMoveWork(t);
    w->target = {0, 5, 100};  // yaw 0
    t->objectWork->ang.y = 0xF000;
    EXPECT_EQ(MoveTurnToTarget(t, 0x400), 0xC00);
    EXPECT_EQ(t->objectWork->ang.y, 0xF400);
    EXPECT_EQ(w->targetYaw, 0);
    t->objectWork->ang.y = 0x300;
    EXPECT_EQ(MoveTurnToTarget(t, 0x400), 0);
    EXPECT_EQ(t->objectWork->ang.y, 0);
    EXPECT_NEAR(MoveDistanceToTarget(t), std::sqrt(25.0f + 10000.0f), 1e-3f);
}

TEST_F(MoveWorkTest, PointAtDistanceToward) {
    const VxVector from = {10, 0, 0}, to = {0, 0, 0};
    VxVector out{};
    PointAtDistanceToward(&from, &out, &to, 4.0f);
    EXPECT_FLOAT_EQ(out.x, 4.0f);
    EXPECT_FLOAT_EQ(out.y, 0.0f);
    PointAtDistanceToward(&to, &out, &to, 4.0f);
    EXPECT_EQ(out.x, 0.0f);
}

TEST(MoveCameraViewTest, PointsOutOfViewNeedAngleAndReach) {
    CameraState state{};
    state.eye = {0, 0, 0};
    state.look = {0, 0, -10};
    CameraState* saved = CameraStates[0];
    const int32_t savedCurrent = CameraCurrent;
    CameraStates[0] = &state;
    CameraCurrent = 0;
    struct Case {
        VxVector p;
        float radius;
        int32_t out;
    };
    const Case cases[] = {
        {{40, 0, 0}, 20, 0},        // 90 degrees off, 400 + 1600 < 2500
        {{40, 0, 0}, 30, 1},        // 900 + 1600 = 2500
        {{60, 0, 0}, 0, 1},         // 3600
        {{0, 0, -100}, 50, 0},      // straight ahead
        {{100, 0, -100}, 0, 0},     // 45 degrees off: inside 50
        {{173.2f, 0, -100}, 0, 1},  // 60 degrees off
        {{0, 0, 100}, 0, 1},        // behind
    };
    for (const Case& c : cases) EXPECT_EQ(IsPointOutOfCameraView(&c.p, c.radius), c.out) << c.p.x << " " << c.radius;
    CameraStates[0] = saved;
    CameraCurrent = savedCurrent;
}

}  // namespace
