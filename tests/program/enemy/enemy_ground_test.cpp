// The enemies' ground, ceiling and wall response over generated land: the
// probe point and its query, the push out of the ceiling and the floor with
// the bounce, the edge guard at ledges, the slope tilt, the walls' push,
// reflection and turn, and the squash spring.
#include "src/enemy/enemy_ground.h"

#include <gtest/gtest.h>

#include <vector>

#include "src/land/land.h"
#include "support/land_scene.h"

namespace {

using namespace landtest;

// An upright wall in the plane z = z0 (x x0..x0 + 200, y 0..100) facing +z.
LandModelSpec WallZ(float x0, float z0) {
    LandModelSpec m;
    m.vertices = {{x0, 0, z0}, {x0 + 200, 0, z0}, {x0, 100, z0}, {x0 + 200, 100, z0}};
    LandMeshSpec s;
    s.kind = 0;
    s.indices = {0, 1, 2, 1, 3, 2};
    m.meshes = {s};
    m.materials = {0};
    m.centre = {x0 + 100, 50, z0};
    m.radius = 112;
    return m;
}

// The generated land of these tests, one region per case.
fixture::LandTableSpec EnemyLand() {
    fixture::LandTableSpec t;
    t.models = {
        FlatQuad(-100, 100, -100, 100, 0),  // 0 a floor at 0
        FlatQuad(600, 700, -50, 50, 0),     // 1 a ledge at 0 ...
        FlatQuad(700, 800, -50, 50, -60),   // 2 ... over ground 60 below
        FlatQuad(600, 700, 200, 300, 0),    // 3 a ledge at 0 ...
        FlatQuad(700, 800, 200, 300, -40),  // 4 ... over ground 40 below
        FlatQuad(-50, 50, 400, 500, 20),    // 5 a ceiling at 20
        WallX(-150),                        // 6 a wall at x = -150 facing +x
        WallZ(-100, -400),                  // 7 a wall at z = -400 facing +z
        Ramp30(200),                        // 8 a 30-degree ramp up along +x
        FlatQuad(400, 500, -50, 50, 20),    // 9 water at 20
    };
    for (int i = 0; i < int(t.models.size()); ++i) {
        const LandModelSpec& m = t.models[size_t(i)];
        t.entries.push_back(
            Entry({m.centre.x, m.centre.y, m.centre.z}, m.radius + 60, i == 9 ? kLandWater : kLandSolid, i));
    }
    t.visibleCount = 0;
    return t;
}

class EnemyGroundTest : public LandTestBase {
protected:
    void SetUp() override {
        LandTestBase::SetUp();
        ASSERT_NE(StartScene(EnemyLand()), nullptr);
        task_ = CreateTaskWithWorks(kTaskWorkObject, 2, nullptr, "enemy");
        ASSERT_NE(task_, nullptr);
        object_ = task_->objectWork;
        enemy_ = AllocEnemyWork(task_);
        ASSERT_NE(enemy_, nullptr);
        task_->destructor = &EnemyDestructor;
    }
    // Places the enemy and runs the four steps in their order.
    void Steps(VxVector position) {
        object_->pos = position;
        EnemyProbeSurfaces(enemy_, object_);
        EnemyCeilingStep(enemy_, object_);
        EnemyGroundStep(enemy_, object_);
        EnemyWallStep(enemy_, object_);
    }

    Task* task_ = nullptr;
    ObjectWork* object_ = nullptr;
    EnemyWork* enemy_ = nullptr;
};

// ---- The probe

TEST_F(EnemyGroundTest, ProbePointIsTheOffsetTurnedByTheAnglesAndEmptyDirectionsKeepSentinels) {
    enemy_->probeOffset = {10, 0, 0};
    object_->ang = {0, 0x4000, 0};
    object_->pos = {0, 5, 460};
    EnemyProbeSurfaces(enemy_, object_);
    EXPECT_NEAR(enemy_->probe.point.x, 0.0f, 1e-4f);
    EXPECT_NEAR(enemy_->probe.point.y, 5.0f, 1e-4f);
    EXPECT_NEAR(enemy_->probe.point.z, 450.0f, 1e-4f);
    const SurfaceHit& ceiling = enemy_->probe.hits[kLandPlusY];
    EXPECT_EQ(ceiling.found, 1);
    EXPECT_FLOAT_EQ(ceiling.value, 20.0f);
    const SurfaceHit& floor = enemy_->probe.hits[kLandMinusY];
    EXPECT_EQ(floor.found, 0);
    EXPECT_FLOAT_EQ(floor.value, -1000000.0f);
    EXPECT_FLOAT_EQ(enemy_->probe.hits[kLandPlusX].value, 1000000.0f);
    EXPECT_EQ(enemy_->probe.hits[kLandPlusZ].found, 0);
    EXPECT_FLOAT_EQ(enemy_->probe.hits[kLandPlusZ].value, 1000000.0f);
    EXPECT_EQ(enemy_->probe.hits[kLandMinusX].found, 0);
    EXPECT_FLOAT_EQ(enemy_->probe.hits[kLandMinusX].value, -1000000.0f);
}

TEST_F(EnemyGroundTest, ProbingAllSurfacesReportsAFloorOfWater) {
    object_->pos = {450, 20, 0};  // probe point 25: water 5 below
    enemy_->flags |= kEnemyProbeAllSurfaces;
    EnemyProbeSurfaces(enemy_, object_);
    EXPECT_NE(enemy_->flags & kEnemyProbeOnSpecial, 0);
    EXPECT_EQ(enemy_->probe.hits[kLandMinusY].found, 1);
    EXPECT_FLOAT_EQ(enemy_->probe.hits[kLandMinusY].value, 20.0f);
    // Over solid ground the flag goes again.
    object_->pos = {0, 20, 0};
    EnemyProbeSurfaces(enemy_, object_);
    EXPECT_EQ(enemy_->flags & kEnemyProbeOnSpecial, 0);
    EXPECT_FLOAT_EQ(enemy_->probe.hits[kLandMinusY].value, 0.0f);
    // The ordinary probe does not see the water and leaves the flag alone.
    enemy_->flags = uint16_t((enemy_->flags & ~kEnemyProbeAllSurfaces) | kEnemyProbeOnSpecial);
    object_->pos = {450, 20, 0};
    EnemyProbeSurfaces(enemy_, object_);
    EXPECT_EQ(enemy_->probe.hits[kLandMinusY].found, 0);
    EXPECT_NE(enemy_->flags & kEnemyProbeOnSpecial, 0);
}

// ---- Ceiling and floor

TEST_F(EnemyGroundTest, FeetBelowTheFloorRiseByThreeTenthsAndTheFallBounces) {
    enemy_->groundOffset = -3.0f;  // probe point 1 above the floor, feet 2 below it
    enemy_->velocity = {1.0f, -1.0f, 2.0f};
    enemy_->groundNormal = {0.5f, 0.5f, 0.0f};
    Steps({0, -4, 0});
    EXPECT_NEAR(object_->pos.y, -3.4f, 1e-5f);
    EXPECT_NEAR(enemy_->velocity.y, 0.9f, 1e-6f);
    EXPECT_NEAR(enemy_->velocity.x, 0.8f, 1e-6f);
    EXPECT_NEAR(enemy_->velocity.z, 1.6f, 1e-6f);
    EXPECT_NE(enemy_->flags & kEnemyOnGround, 0);
    EXPECT_EQ(enemy_->flags & kEnemyAirborne, 0);
    EXPECT_FLOAT_EQ(enemy_->groundNormal.x, 0.0f);
    EXPECT_FLOAT_EQ(enemy_->groundNormal.y, 1.0f);
    // Feet above the floor: nothing moves, the normal is up and OnGround goes.
    enemy_->groundOffset = -1.0f;
    enemy_->velocity = {1.0f, -1.0f, 0.0f};
    Steps({0, 3, 0});
    EXPECT_FLOAT_EQ(object_->pos.y, 3.0f);
    EXPECT_FLOAT_EQ(enemy_->velocity.y, -1.0f);
    EXPECT_EQ(enemy_->flags & kEnemyOnGround, 0);
}

TEST_F(EnemyGroundTest, ACeilingInsideTheClearancePushesDownAndStopsTheRise) {
    enemy_->velocity = {0.0f, 3.0f, 0.0f};
    Steps({0, 7, 450});  // probe point 12: ceiling 8 above, clearance 10
    EXPECT_NEAR(object_->pos.y, 6.4f, 1e-5f);
    EXPECT_FLOAT_EQ(enemy_->velocity.y, 0.0f);
    EXPECT_NE(enemy_->flags & kEnemyHitCeiling, 0);
    enemy_->velocity = {0.0f, 3.0f, 0.0f};
    Steps({0, 4, 450});  // ceiling 11 above
    EXPECT_FLOAT_EQ(object_->pos.y, 4.0f);
    EXPECT_FLOAT_EQ(enemy_->velocity.y, 3.0f);
    EXPECT_EQ(enemy_->flags & kEnemyHitCeiling, 0);
}

TEST_F(EnemyGroundTest, EdgeGuardPutsTheWalkerBackBeforeADeepLedgeOnly) {
    struct Case {
        const char* what;
        VxVector previous, position;
        bool airborne;
        bool guarded;
    };
    const Case cases[] = {
        {"60 deep: back", {695, 0, 0}, {705, 0, 0}, false, true},
        {"40 deep: on and down", {695, 0, 250}, {705, 0, 250}, false, false},
        {"no floor at all (water is not seen): back", {450, 0, 60}, {450, 0, 0}, false, true},
        {"airborne: no guard", {695, 0, 0}, {705, 0, 0}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        enemy_->flags = uint16_t(kEnemyEdgeGuard | (c.airborne ? kEnemyAirborne : 0));
        enemy_->previousPosition = c.previous;
        enemy_->velocity = {10.0f, -0.5f, 2.0f};
        enemy_->groundNormal = {1, 0, 0};
        Steps(c.position);
        if (c.guarded) {
            EXPECT_NEAR(object_->pos.x, c.previous.x - 4.0f, 1e-4f);
            EXPECT_NEAR(object_->pos.y, c.previous.y, 1e-4f);
            EXPECT_NEAR(object_->pos.z, c.previous.z - 0.8f, 1e-4f);
            EXPECT_EQ(enemy_->velocity.x, 0.0f);
            EXPECT_EQ(enemy_->velocity.y, 0.0f);
            EXPECT_EQ(enemy_->velocity.z, 0.0f);
            EXPECT_EQ(enemy_->flags & (kEnemyAirborne | kEnemyOnGround), kEnemyAirborne | kEnemyOnGround);
            EXPECT_FLOAT_EQ(enemy_->groundNormal.y, 1.0f);
        } else {
            EXPECT_FLOAT_EQ(object_->pos.x, c.position.x);
            EXPECT_FLOAT_EQ(object_->pos.z, c.position.z);
            EXPECT_FLOAT_EQ(enemy_->velocity.x, 10.0f);
            EXPECT_EQ(enemy_->flags & kEnemyOnGround, 0);
            EXPECT_FLOAT_EQ(enemy_->groundNormal.y, 1.0f);
        }
    }
}

TEST_F(EnemyGroundTest, AlignToGroundTiltsTowardTheSlopeBy128AFrame) {
    // The ramp at x = 250 lies 50 tan 30 = 28.87 high; 30 degrees is 5461 units about z.
    enemy_->flags = kEnemyAlignToGround;
    enemy_->groundOffset = -5.0f;
    object_->ang = {0, 0, 0};
    Steps({250, 25, 0});  // feet 25, under the ramp
    EXPECT_EQ(object_->ang.x, 0);
    EXPECT_EQ(object_->ang.z, 128);
    EXPECT_NEAR(enemy_->groundNormal.x, -0.5f, 1e-4f);
    EXPECT_NEAR(enemy_->groundNormal.y, 0.8660254f, 1e-4f);
    object_->ang = {0, 0, 5400};
    Steps({250, 25, 0});
    EXPECT_NEAR(object_->ang.z, 5461, 2);
    // Without the flag the angles stay.
    enemy_->flags = 0;
    object_->ang = {0, 0, 0};
    Steps({250, 25, 0});
    EXPECT_EQ(object_->ang.z, 0);
}

// ---- Walls

TEST_F(EnemyGroundTest, WallsPushOutReflectTheSpeedIntoThemAndTurnTheFacing) {
    struct Case {
        const char* what;
        VxVector position;
        VxVector velocity;
        VxVector positionAfter, velocityAfter;
        int32_t facingAfter;
        bool touching;
    };
    // Radius 15, bounce 0.7, turn 1024, facing 0x100 at the start; the probe
    // point is 5 above the position.
    const Case cases[] = {
        {"5 from an x wall, moving in and to +z: pushed 3.5, turned +1024",
         {-145, 20, 0},
         {-2, 0.5f, 1},
         {-141.5f, 20, 0},
         {0.8f, 0.5f, 1},
         0x500,
         true},
        {"moving in and to -z: turned -1024",
         {-145, 20, 0},
         {-2, 0, -1},
         {-141.5f, 20, 0},
         {0.8f, 0, -1},
         0xFD00,
         true},
        {"moving away: pushed only", {-145, 20, 0}, {2, 0, 0}, {-141.5f, 20, 0}, {2, 0, 0}, 0x100, true},
        {"20 from the wall: nothing", {-130, 20, 0}, {-2, 0, 0}, {-130, 20, 0}, {-2, 0, 0}, 0x100, false},
        {"behind the wall (it faces away): nothing", {-155, 20, 0}, {2, 0, 0}, {-155, 20, 0}, {2, 0, 0}, 0x100, false},
        {"5 from a z wall", {0, 20, -395}, {0, 0, -2}, {0, 20, -391.5f}, {0, 0, 0.8f}, 0x500, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        enemy_->flags = kEnemyTouchingWall;
        enemy_->velocity = c.velocity;
        object_->ang.y = 0x100;
        object_->pos = c.position;
        EnemyProbeSurfaces(enemy_, object_);
        EnemyWallStep(enemy_, object_);
        EXPECT_NEAR(object_->pos.x, c.positionAfter.x, 1e-4f);
        EXPECT_FLOAT_EQ(object_->pos.y, c.positionAfter.y);
        EXPECT_NEAR(object_->pos.z, c.positionAfter.z, 1e-4f);
        EXPECT_NEAR(enemy_->velocity.x, c.velocityAfter.x, 1e-5f);
        EXPECT_NEAR(enemy_->velocity.y, c.velocityAfter.y, 1e-5f);
        EXPECT_NEAR(enemy_->velocity.z, c.velocityAfter.z, 1e-5f);
        EXPECT_EQ(object_->ang.y, c.facingAfter);
        EXPECT_EQ((enemy_->flags & kEnemyTouchingWall) != 0, c.touching);
    }
}

// ---- The squash spring

TEST_F(EnemyGroundTest, SquashSpringFromAHit) {
    struct Case {
        const char* what;
        float scaleY, speed;
        float speedAfter, scaleYAfter;
    };
    const Case cases[] = {
        // 0.35 - (0 x 0.32 + 0.35 x 0.2) = 0.28.
        {"a hit at rest", 1.0f, 0.35f, 0.28f, 1.28f},
        // 0.28 - (0.28 x 0.32 + 0.28 x 0.2) = 0.1344.
        {"the second frame", 1.28f, 0.28f, 0.1344f, 1.4144f},
        // 0.5 - (0.6 x 0.32 + 0.1) = 0.208: 1.808 is clamped to 1.7.
        {"clamped above", 1.6f, 0.5f, 0.208f, 1.7f},
        // -0.5 - (-0.6 x 0.32 - 0.1) = -0.208: 0.192 is clamped to 0.3.
        {"clamped below", 0.4f, -0.5f, -0.208f, 0.3f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        object_->scale = {1.0f, c.scaleY, 5.0f};
        enemy_->squashSpeed = c.speed;
        EnemySquashStep(enemy_, object_);
        EXPECT_NEAR(enemy_->squashSpeed, c.speedAfter, 1e-6f);
        EXPECT_NEAR(object_->scale.y, c.scaleYAfter, 1e-6f);
        EXPECT_NEAR(object_->scale.x, 2.0f - c.scaleYAfter, 1e-6f);
        EXPECT_FLOAT_EQ(object_->scale.z, 5.0f);
    }
}

}  // namespace
