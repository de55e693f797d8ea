// The player body against other bodies, cylinders, boxes, walls and slope
// boxes, tested pair by pair on the test character's body record (radius 4,
// half height 10). Previous positions come from the position history.
#include <gtest/gtest.h>

#include <cmath>

#include "src/land/c_colli.h"
#include "src/land/c_colli_shape.h"
#include "src/kernel/game_flow.h"
#include "src/land/land.h"
#include "src/kernel/memory.h"
#include "src/player/player.h"
#include "src/player/playerload.h"
#include "src/kernel/task.h"

namespace {

class BodyTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        InitPlayerCommon();
        ResetGravity();
        CurrentStage = 10;
        ASSERT_NE(LoadTestCharacter(0, 0, "VantuExec"), nullptr);
        ASSERT_NE(LoadTestCharacter(1, 1, "KazrelExec"), nullptr);
    }
    void TearDown() override {
        FreeAllTasks();
        for (int p = 0; p < kPlayerSlotCount; ++p) ReleasePlayerWork(p);
        FreePlayerCommon();
        CurrentStage = 0;
        SweepDeferredFree(1);
    }
    // An object of the class with one shape; pushes players (mask 0x01).
    Task* Shape(CollisionShape shape, int32_t cls, VxVector position = {}) {
        Task* task = CreateTaskWithWorks(kTaskWorkObject, 2, nullptr, "shape");
        shape.classMask = uint8_t(shape.classMask | 0x01);
        CollisionInit(task, &shape, 1, cls);
        task->objectWork->pos = position;
        return task;
    }
    // Places player p now and one step back.
    void Place(int p, VxVector previous, VxVector now) {
        PlayerObjectWorks[p]->pos = now;
        SetPlayerHistoryPosition(p, &previous, 1);
        SetPlayerHistoryPosition(p, &now, 0);
    }
    void Test(int p, Task* other) {
        collision::ShapeSide a, b;
        collision::MakeSide(PlayerObjectWorks[p]->collision, 0, &a);
        collision::MakeSide(other->objectWork->collision, 0, &b);
        collision::TestShapePair(a, b);
    }
    VxVector& Pos(int p) { return PlayerObjectWorks[p]->pos; }
};

TEST_F(BodyTest, TwoBodiesShareTheSeparationBySpeed) {
    struct Case {
        float speedA, speedB, shareA;
    };
    const Case cases[] = {{1.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 0.5f}, {3.0f, 1.0f, 0.75f}};
    for (const Case& c : cases) {
        Place(0, {3, 0, 0}, {3, 0, 0});
        Place(1, {-3, 0, 0}, {-3, 0, 0});  // 6 apart, radii 4 + 4: overlap 2
        PlayerWorks[0]->localSpeed = {c.speedA, 0, 0};
        PlayerWorks[1]->localSpeed = {c.speedB, 0, 0};
        PlayerWorks[0]->collisionPush = {};
        PlayerWorks[1]->collisionPush = {};
        Test(0, PlayerTasks[1]);
        EXPECT_FLOAT_EQ(PlayerWorks[0]->collisionPush.x, 2.0f * c.shareA) << c.speedA << " " << c.speedB;
        EXPECT_FLOAT_EQ(PlayerWorks[1]->collisionPush.x, -2.0f * (1.0f - c.shareA));
        EXPECT_FLOAT_EQ(PlayerObjectWorks[0]->collision->contactNormal.x, 1.0f);
    }
}

TEST_F(BodyTest, CylinderLandingNeedsTheFootRadiusAndHeadBumpsStopBelow) {
    PlayerObjectWorks[0]->collision->shapes[0].c = 2.0f;  // foot radius
    CollisionShape cylinder{};
    cylinder.form = kShapeCylinder;
    cylinder.a = 5.0f;
    cylinder.b = 5.0f;
    Task* low = Shape(cylinder, 4, {0, 5, 0});  // top at 10
    struct Case {
        float x, expectedY;
    };
    // Feet 0.5 under the top: 6 from the axis lands (foot 2 + 5 = 7), 8 does not
    // (within the body radius 4 + 5 = 9, but not the foot's).
    for (const Case c : {Case{6.0f, 9.99f}, Case{8.0f, 9.5f}}) {
        Place(0, {c.x, 9.5f, 0}, {c.x, 9.5f, 0});
        Test(0, low);
        EXPECT_NEAR(Pos(0).y, c.expectedY, 1e-5f) << c.x;
    }
    Task* high = Shape(cylinder, 4, {0, 50, 0});  // bottom at 45
    Place(0, {0, 26.0f, 0}, {0, 26.0f, 0});       // body top 46: 1 above the bottom
    Test(0, high);
    EXPECT_NEAR(Pos(0).y + 20.0f, 45.01f, 1e-4f);
    Place(0, {0, 22.5f, 0}, {0, 22.5f, 0});  // top 42.5: below, untouched
    Test(0, high);
    EXPECT_EQ(Pos(0).y, 22.5f);
}

TEST_F(BodyTest, WallPutsABodyBehindItBackInFront) {
    CollisionShape wall{};
    wall.form = kShapeWall;
    wall.a = 50.0f;  // half width
    wall.b = 50.0f;  // half height
    Task* w = Shape(wall, 8);
    struct Case {
        float z;
        bool putBack;
    };
    for (const Case c : {Case{-20.0f, true}, Case{-29.9f, true}, Case{-31.0f, false}, Case{4.5f, false}}) {
        Place(0, {-10, 0, c.z}, {0, 0, c.z});  // moving along the wall
        Test(0, w);
        EXPECT_FLOAT_EQ(Pos(0).z, c.putBack ? 4.1f : c.z) << c.z;
        // The first sample that hits (2.5 along the move) gives x and z.
        EXPECT_FLOAT_EQ(Pos(0).x, c.putBack ? -7.5f : 0.0f);
    }
    // A move straight through the wall is caught by the samples on the way.
    Place(0, {0, 0, 40}, {0, 0, -200});
    Test(0, w);
    EXPECT_FLOAT_EQ(Pos(0).z, 4.1f);
    VxVector newest{};
    ASSERT_TRUE(GetPlayerHistoryPosition(0, 0, &newest));
    EXPECT_FLOAT_EQ(newest.z, 4.1f);
}

TEST_F(BodyTest, SlopeBoxLandsWithinThreeBelowItsTop) {
    CollisionShape slope{};
    slope.form = kShapeSlopeBox;
    slope.a = 20.0f;
    slope.b = 5.0f;  // top surface at 5
    slope.c = 20.0f;
    Task* q = Shape(slope, 4);
    struct Case {
        float below;
        bool lands;
    };
    for (const Case c : {Case{2.9f, true}, Case{3.1f, false}, Case{0.0f, true}}) {
        const float y = 5.0f - c.below;
        Place(0, {0, y, 0}, {0, y, 0});
        Test(0, q);
        EXPECT_NEAR(Pos(0).y, c.lands ? 4.999f : y, 1e-5f) << c.below;
    }
}

TEST_F(BodyTest, CrossingAYawedBoxStopsAtTheCrossedFace) {
    CollisionShape box{};
    box.form = kShapeBox;
    box.a = box.b = box.c = 10.0f;
    box.angleY = 0x4000;
    Task* x = Shape(box, 4, {0, 10, 0});  // spans y 0..20
    // From far outside on -x to far beyond on +x in one step.
    Place(0, {-40, 0, 0}, {40, 0, 0});
    Test(0, x);
    EXPECT_NEAR(Pos(0).x, -(4.0f + 10.0f) + 0.001f, 1e-4f);
    EXPECT_NEAR(Pos(0).z, 0.0f, 1e-4f);
    EXPECT_NEAR(Pos(0).y, 0.0f, 1e-4f);
    EXPECT_NEAR(PlayerObjectWorks[0]->collision->contactNormal.x, -1.0f, 1e-5f);
    // Landing on its top from above.
    Place(0, {0, 21, 0}, {0, 19.5f, 0});
    Test(0, x);
    EXPECT_NEAR(Pos(0).y, 19.99f, 1e-4f);
}

// The gravity box with the up axis +x (gravity toward -x): its y is world x,
// its x and z world y and z. Landing leaves the body 0.001 into the top and
// its tilt alone; a head bump moves the body until its top meets the bottom;
// a crossing of the side stops at the crossed face.
TEST_F(BodyTest, GravityBoxWorksInTheGravityFrame) {
    Gravity.direction = {-1.0f, 0.0f, 0.0f};
    Gravity.axisCode = 1;
    CollisionShape box{};
    box.form = kShapeGravityBox;
    box.a = box.b = box.c = 10.0f;  // spans world x, y and z -10..10
    Task* x = Shape(box, 4);
    struct Case {
        const char* what;
        VxVector previous, now, expected;
    };
    const Case cases[] = {
        // Feet (position) 0.5 below the top face x = 10.
        {"landing", {9.5f, 0, 0}, {9.5f, 0, 0}, {10.0f - 0.001f, 0, 0}},
        // Body top (position + 20) 1 above the bottom face x = -10.
        {"head bump", {-29.0f, 0, 0}, {-29.0f, 0, 0}, {-30.0f, 0, 0}},
        // Along z through the box in one step: stopped 0.001 inside -z - 14.
        {"side", {-5.0f, 0, -40.0f}, {-5.0f, 0, 40.0f}, {-5.0f, 0, -14.0f + 0.001f}},
    };
    for (const Case& c : cases) {
        Place(0, c.previous, c.now);
        PlayerObjectWorks[0]->ang = {0x100, 0, 0x200};
        PlayerWorks[0]->collisionPush = {};
        Test(0, x);
        EXPECT_NEAR(Pos(0).x, c.expected.x, 1e-4f) << c.what;
        EXPECT_NEAR(Pos(0).y, c.expected.y, 1e-4f) << c.what;
        EXPECT_NEAR(Pos(0).z, c.expected.z, 1e-4f) << c.what;
        EXPECT_EQ(PlayerObjectWorks[0]->ang.x, 0x100) << c.what;
        EXPECT_EQ(PlayerWorks[0]->collisionPush.x, 0.0f) << c.what;
        VxVector newest{};
        ASSERT_TRUE(GetPlayerHistoryPosition(0, 0, &newest));
        EXPECT_EQ(newest.x, Pos(0).x) << c.what;
    }
    EXPECT_NEAR(PlayerObjectWorks[0]->collision->contactNormal.z, -1.0f, 1e-6f);
    ResetGravity();
}

// A tilted cylinder: beside its axis the body is pushed out (with the small
// sideways nudge when the offset has no z), beyond its upper end it is set
// on the end.
TEST_F(BodyTest, TiltedCylinderPushesSidewaysAndCarriesOnItsEnd) {
    Place(0, {0, 0, 0}, {0, 0, 0});
    collision::ShapeSide body;
    collision::MakeSide(PlayerObjectWorks[0]->collision, 0, &body);
    const VxVector c = body.centre;
    CollisionShape tube{};
    tube.form = kShapeTiltedCylinder;
    tube.a = 3.0f;
    tube.b = 20.0f;
    tube.angleZ = 0x4000;  // lying along x
    Task* lying = Shape(tube, 4, {c.x, c.y + 5.0f, c.z});
    Test(0, lying);
    // Axis 5 above the centre: out by 3 + 4 - 5 - 0.1 along (0, -5, 1).
    const float k = 1.9f / std::sqrt(26.0f);
    EXPECT_NEAR(Pos(0).y, -5.0f * k, 1e-4f);
    EXPECT_NEAR(Pos(0).z, k, 1e-4f);
    EXPECT_NEAR(Pos(0).x, 0.0f, 1e-4f);
    FreeTask(lying);

    // Upright, its top 7 below the body centre (the body's bottom 3 into it).
    Place(0, {0, 0, 0}, {0, 0, 0});
    PlayerObjectWorks[0]->collision->flags = 0;
    tube.angleZ = 0;
    tube.b = 5.0f;
    Task* post = Shape(tube, 4, {c.x, c.y - 12.0f, c.z});
    Test(0, post);
    EXPECT_NEAR(Pos(0).y, 3.0f, 1e-4f);
    EXPECT_NE(PlayerObjectWorks[0]->collision->flags & kCollisionRests, 0);
    // Farther out than the two radii: untouched.
    Place(0, {8, 0, 0}, {8, 0, 0});
    Test(0, post);
    EXPECT_EQ(Pos(0).y, 0.0f);
}

}  // namespace
