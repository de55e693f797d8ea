// Climbing: the body standing on a wall (orientation, ceilings, short steps,
// crossing walls, land that cannot be climbed) and the move over the top of a
// wall (no land, the nearer of two floors, surfaces moved away from).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "src/figure/brakkon/brakkon.h"
#include "src/kernel/game_flow.h"
#include "src/land/land.h"
#include "src/land/land_ground.h"
#include "src/land/landcoll.h"
#include "src/player/player_input.h"
#include "src/player/player_physics.h"
#include "src/player/player_service.h"
#include "src/player/playerload.h"
#include "support/land_scene.h"

namespace {

using namespace landtest;

// A quad of two triangles (a, b, c) and (b, d, c): its face is (b - a) x (c - a).
LandModelSpec BrakkonClimbQuad(LandVec a, LandVec b, LandVec c, LandVec d, uint32_t material = 0) {
    LandModelSpec m;
    m.vertices = {a, b, c, d};
    LandMeshSpec s;
    s.kind = 0;
    s.indices = {0, 1, 2, 1, 3, 2};
    m.meshes = {s};
    m.materials = {material};
    m.centre = {(a.x + d.x) / 2, (a.y + d.y) / 2, (a.z + d.z) / 2};
    m.radius = 150;
    return m;
}

// Upright wall in the plane x = 0 facing +x.
LandModelSpec UprightWall() { return BrakkonClimbQuad({0, 0, -100}, {0, 100, -100}, {0, 0, 100}, {0, 100, 100}); }
// A wall leaning back at 45 degrees through the origin, facing (1, 1, 0) / sqrt 2.
LandModelSpec SlopedWall() {
    return BrakkonClimbQuad({50, -50, -100}, {-50, 50, -100}, {50, -50, 100}, {-50, 50, 100});
}
// A wall leaning back at 45 degrees through the origin, facing (0, 1, 1) / sqrt 2.
LandModelSpec SlopedWallZ() {
    return BrakkonClimbQuad({100, -50, 50}, {100, 50, -50}, {-100, -50, 50}, {-100, 50, -50});
}
// A ceiling at height y over x -50..50 facing down.
LandModelSpec Ceiling(float y) { return BrakkonClimbQuad({-50, y, -100}, {50, y, -100}, {-50, y, 100}, {50, y, 100}); }
// An upright wall in the plane z = z0 facing -z (sign -1) or +z (sign +1).
LandModelSpec SideWall(float z0, float sign) {
    if (sign < 0) return BrakkonClimbQuad({-50, 0, z0}, {-50, 100, z0}, {50, 0, z0}, {50, 100, z0});
    return BrakkonClimbQuad({50, 0, z0}, {50, 100, z0}, {-50, 0, z0}, {-50, 100, z0});
}

class ClimbTest : public LandTestBase {
protected:
    void SetUp() override {
        LandTestBase::SetUp();
        CurrentStage = 10;
        TwoPlayerMode = 0;
        std::memset(AnalogInput, 0, sizeof AnalogInput);
        std::memset(AltCharacterBytes, 0, sizeof AltCharacterBytes);
        std::memset(CostumeBytes, 0, sizeof CostumeBytes);
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        std::memset(AnalogInput, 0, sizeof AnalogInput);
        CurrentStage = 0;
        LandTestBase::TearDown();
    }
    // Loads the digger and starts the scene of the given models, one solid
    // entry each (attributes per model).
    bool Start(const std::vector<LandModelSpec>& models, const std::vector<uint32_t>& attributes) {
        fixture::LandTableSpec t;
        t.models = models;
        for (size_t i = 0; i < models.size(); ++i)
            t.entries.push_back(Entry(models[i].centre, 200, attributes[i], int(i)));
        t.visibleCount = 0;
        if (StartScene(t) == nullptr) return false;
        task_ = LoadBrakkon(0);
        return task_ != nullptr;
    }
    ObjectWork* O() { return task_->objectWork; }
    PlayerWork* W() { return PlayerWorks[0]; }
    VxVector& Velocity() { return PlayerVelocityOf(task_->velocityWork)->velocity; }
    // The body lying against a wall of normal n: its up along n.
    void LieOn(const VxVector& n, const VxVector& at) {
        O()->pos = at;
        O()->ang = {};
        UpVectorAngles(n, &O()->ang.x, &O()->ang.z);
    }
    int32_t Climb(const VxVector& w) {
        Velocity() = w;
        W()->collisionPush = {0.0f, 0.0f, 0.0f};
        const VxVector& p = O()->pos;
        LandCollectNear(p.x, p.y, p.z, 200.0f);
        return CollideClimbingPlayer(O(), task_->velocityWork, W());
    }
    VxVector BodyAxis(float x, float y, float z) {
        VxVector v{x, y, z};
        VectorToObjectWorld(&v, O());
        return v;
    }
    Task* task_ = nullptr;
};

// On an upright wall the forward (the body's x axis) points straight up; on a
// wall leaning back it points up the slope. Held long enough, the body's up
// is the wall's normal.
TEST_F(ClimbTest, OnTheWallTheForwardPointsUpTheWall) {
    struct Case {
        const char* what;
        LandModelSpec wall;
        VxVector normal, up;  // up the wall
        VxVector at;
    };
    const float s = 0.70710678f;
    const Case cases[] = {{"upright", UprightWall(), {1, 0, 0}, {0, 1, 0}, {0, 30, 0}},
                          {"sloped", SlopedWall(), {s, s, 0}, {-s, s, 0}, {0, 0, 0}},
                          {"facing +z", SideWall(0.0f, 1), {0, 0, 1}, {0, 1, 0}, {0, 30, 0}},
                          {"facing -z", SideWall(0.0f, -1), {0, 0, -1}, {0, 1, 0}, {0, 30, 0}},
                          {"sloped facing +z", SlopedWallZ(), {0, s, s}, {0, s, -s}, {0, 0, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(Start({c.wall}, {kLandSolid}));
        LieOn(c.normal, c.at);
        for (int i = 0; i < 3; ++i) Climb({0.0f, 0.0f, 0.0f});
        EXPECT_NE(O()->flags & kPlayerFlagOnGround, 0) << "holding the wall";
        const VxVector forward = BodyAxis(1, 0, 0), up = BodyAxis(0, 1, 0);
        EXPECT_NEAR(forward.x, c.up.x, 0.01f);
        EXPECT_NEAR(forward.y, c.up.y, 0.01f);
        EXPECT_NEAR(forward.z, c.up.z, 0.01f);
        EXPECT_NEAR(up.x, c.normal.x, 0.01f);
        EXPECT_NEAR(up.y, c.normal.y, 0.01f);
        EXPECT_NEAR(up.z, c.normal.z, 0.01f);
        EXPECT_NEAR(W()->surfaceUp.x, c.normal.x, 0.01f);
        EXPECT_NEAR(W()->surfaceUp.y, c.normal.y, 0.01f);
        EXPECT_NEAR(W()->surfaceUp.z, c.normal.z, 0.01f);
        FreeAllTasks();
        SweepDeferredFree(1);
        StopLandManager();
        ReleaseDataModule();
    }
}

// A body still upright against the wall turns halfway to the wall's normal in
// one call: its up becomes (n + u) / |n + u|.
TEST_F(ClimbTest, TheBodysUpTurnsHalfwayToTheWallEachCall) {
    ASSERT_TRUE(Start({UprightWall()}, {kLandSolid}));
    const float s = 0.70710678f;
    // Up leaning 45 degrees toward the wall's normal already (dot 0.707).
    LieOn({s, s, 0.0f}, {0.0f, 20.0f, 0.0f});
    Climb({0.0f, 0.0f, 0.0f});
    ASSERT_NE(O()->flags & kPlayerFlagOnGround, 0);
    // (n + u) / 2 normalised: (1 + s, s, 0) / |.|
    const float len = std::sqrt((1 + s) * (1 + s) + s * s);
    const VxVector up = BodyAxis(0, 1, 0);
    EXPECT_NEAR(up.x, (1 + s) / len, 0.002f);
    EXPECT_NEAR(up.y, s / len, 0.002f);
    EXPECT_NEAR(up.z, 0.0f, 0.002f);
}

// A step of 0.3 or less keeps the position and zeroes the speed and the
// velocity; a longer one places the feet on the wall.
TEST_F(ClimbTest, AShortStepStopsTheClimber) {
    ASSERT_TRUE(Start({UprightWall()}, {kLandSolid}));
    struct Case {
        float step;
        bool moves;
    };
    for (const Case c : {Case{0.2f, false}, Case{0.29f, false}, Case{1.0f, true}, Case{2.5f, true}}) {
        SCOPED_TRACE(c.step);
        LieOn({1, 0, 0}, {0.0f, 30.0f, 0.0f});
        W()->localSpeed = {c.step, 0.0f, 0.0f};
        Climb({0.0f, c.step, 0.0f});
        ASSERT_NE(O()->flags & kPlayerFlagOnGround, 0);
        if (c.moves) {
            EXPECT_NEAR(O()->pos.y, 30.0f + c.step, 0.01f);
            EXPECT_NEAR(O()->pos.x, 0.0f, 0.01f);
            EXPECT_NE(Velocity().y, 0.0f);
        } else {
            EXPECT_EQ(O()->pos.y, 30.0f);
            EXPECT_EQ(Velocity().y, 0.0f);
            EXPECT_EQ(W()->localSpeed.x, 0.0f);
        }
    }
}

// Into a ceiling with the stick held the climber stays; with the stick
// released it is pushed 0.5 off along the ceiling's normal. It holds no wall
// either way (the call ends there).
TEST_F(ClimbTest, ACeilingStopsTheClimberOrPushesItOff) {
    ASSERT_TRUE(Start({UprightWall(), Ceiling(40.0f)}, {kLandSolid, kLandSolid}));
    for (bool held : {true, false}) {
        SCOPED_TRACE(held);
        AnalogInput[0] = {0, held ? 1.0f : 0.0f};
        LieOn({1, 0, 0}, {0.0f, 35.0f, 0.0f});
        Climb({0.0f, 2.0f, 0.0f});
        EXPECT_EQ(O()->flags & kPlayerFlagOnGround, 0);
        EXPECT_NEAR(O()->pos.x, 0.0f, 1e-5f);
        EXPECT_NEAR(O()->pos.y, held ? 35.0f : 34.5f, 1e-4f);
    }
}

// Two walls across the climber in one call: the velocity turns along the
// first (keeping its length), the second ends the call before the climber
// is placed. With the first wall alone it goes on to hold the wall.
TEST_F(ClimbTest, OfTwoCrossingWallsTheFirstRedirectsAndTheSecondEndsTheCall) {
    const VxVector start{0.0f, 30.0f, 0.0f};
    {
        ASSERT_TRUE(
            Start({SideWall(4.0f, -1), UprightWall(), SideWall(-4.0f, 1)}, {kLandSolid, kLandSolid, kLandSolid}));
        AnalogInput[0] = {0, 1.0f};
        LieOn({1, 0, 0}, start);
        Climb({0.0f, 1.0f, 1.0f});
        const VxVector w = Velocity();
        EXPECT_NEAR(w.z, 0.0f, 1e-4f) << "along the first wall";
        EXPECT_NEAR(std::sqrt(w.x * w.x + w.y * w.y + w.z * w.z), std::sqrt(2.0f), 1e-4f);
        EXPECT_EQ(O()->flags & kPlayerFlagOnGround, 0);
        EXPECT_EQ(O()->pos.y, start.y);
        FreeAllTasks();
        SweepDeferredFree(1);
        StopLandManager();
        ReleaseDataModule();
    }
    ASSERT_TRUE(Start({SideWall(4.0f, -1), UprightWall()}, {kLandSolid, kLandSolid}));
    AnalogInput[0] = {0, 1.0f};
    LieOn({1, 0, 0}, start);
    Climb({0.0f, 1.0f, 1.0f});
    EXPECT_NEAR(Velocity().z, 0.0f, 1e-4f);
    EXPECT_NE(O()->flags & kPlayerFlagOnGround, 0);
}

// A wall owned by a moving object: the object's carry record for the player
// moves the climber (once for the object under it, once more for the wall
// held) and turns its body by the record's angle change.
TEST_F(ClimbTest, AMovingWallCarriesAndTurnsTheClimber) {
    // The wall's model is in the table but not collided there; the object
    // enters it in the dynamic list.
    ASSERT_TRUE(Start({UprightWall()}, {0u}));
    Task* owner = CreateTaskWithWorks(kTaskWorkObject | kTaskWorkAux, 2, nullptr, "MovingWall");
    ASSERT_NE(owner, nullptr);
    VxObject* wall = CurrentLandTable->entries[0].object;
    ASSERT_NE(wall, nullptr);
    ASSERT_EQ(AddDynamicCollision(kLandSolid, owner, wall), 0);
    UpdateLandPolygonCache();
    LandCarryRecord* carry = LandCarryOf(owner, 0);
    *carry = {};
    LieOn({1, 0, 0}, {0.0f, 30.0f, 0.0f});
    Climb({0.0f, 0.0f, 0.0f});
    ASSERT_NE(O()->flags & kPlayerFlagOnGround, 0);
    EXPECT_EQ(W()->objectUnder, owner);
    const VxAngle3 still = O()->ang;
    EXPECT_EQ(O()->pos.z, 0.0f);
    carry->positionChange = {0.0f, 0.0f, 2.0f};
    carry->angleChange = {0, 0x100, 0};
    Climb({0.0f, 0.0f, 0.0f});
    ASSERT_NE(O()->flags & kPlayerFlagOnGround, 0);
    EXPECT_NEAR(O()->pos.z, 4.0f, 0.01f);
    EXPECT_NEAR(O()->pos.y, 30.0f, 0.01f);
    EXPECT_EQ(uint16_t(O()->ang.y), uint16_t(still.y + 0x100));
    EXPECT_EQ(uint16_t(O()->ang.x), uint16_t(still.x));
    RemoveDynamicCollision(owner, wall);
}

// Land with any of 0x8001080 is not climbed: the call ends, the climber holds
// nothing and stays.
TEST_F(ClimbTest, LandMarkedUnclimbableIsNotClimbed) {
    for (uint32_t bits : {0x80u, 0x1000u, 0x8000000u}) {
        SCOPED_TRACE(bits);
        ASSERT_TRUE(Start({UprightWall()}, {kLandSolid | bits}));
        LieOn({1, 0, 0}, {0.0f, 30.0f, 0.0f});
        Climb({0.0f, 1.0f, 0.0f});
        EXPECT_EQ(O()->flags & kPlayerFlagOnGround, 0);
        EXPECT_EQ(O()->pos.y, 30.0f);
        FreeAllTasks();
        SweepDeferredFree(1);
        StopLandManager();
        ReleaseDataModule();
    }
}

// The climb-over move with no land near: the body moves by velocity plus
// push and forgets the object and floor under it.
TEST_F(ClimbTest, ClimbOverWithNoLandMovesByVelocityAndPush) {
    ASSERT_TRUE(Start({UprightWall()}, {kLandSolid}));
    int floor = 0;
    O()->pos = {1000.0f, 500.0f, 1000.0f};
    W()->collisionPush = {0.5f, 0.0f, -0.25f};
    W()->lastFloor = &floor;
    W()->objectUnder = task_;
    O()->flags = kPlayerFlagOnGround;
    LandCollectNear(1000.0f, 500.0f, 1000.0f, 50.0f);
    const VxVector v{1.0f, 2.0f, 3.0f};
    EXPECT_EQ(BrakkonClimbOverMove(&v, W(), O()), 0);
    EXPECT_FLOAT_EQ(O()->pos.x, 1001.5f);
    EXPECT_FLOAT_EQ(O()->pos.y, 502.0f);
    EXPECT_FLOAT_EQ(O()->pos.z, 1002.75f);
    EXPECT_EQ(W()->lastFloor, nullptr);
    EXPECT_EQ(W()->objectUnder, nullptr);
    EXPECT_EQ(O()->flags & kPlayerFlagOnGround, 0);
    EXPECT_EQ(W()->previousObjectFlags, 0x1);
}

// Clipping to the floor: of two floor-like contacts the step is shortened to
// the nearer resolved centre; a steep contact is not floor-like; a step that
// does not reach the nearer floor is kept.
TEST_F(ClimbTest, ClimbOverStopsAtTheNearerOfTwoFloors) {
    LandSphereQuery q{};
    q.centre = {0.0f, 10.0f, 0.0f};
    q.callerVector = {0.0f, 1.0f, 0.0f};
    LandContactCount = 3;
    LandContacts[0] = {};
    LandContacts[0].orientedNormal = {0.0f, 1.0f, 0.0f};
    LandContacts[0].resolvedCentre = {0.0f, 5.0f, 0.0f};  // 5 away
    LandContacts[1] = {};
    LandContacts[1].orientedNormal = {0.6f, 0.8f, 0.0f};   // within 0x2C00 of up
    LandContacts[1].resolvedCentre = {3.0f, 10.0f, 0.0f};  // 3 away
    LandContacts[2] = {};
    LandContacts[2].orientedNormal = {1.0f, 0.0f, 0.0f};   // a wall, not floor-like
    LandContacts[2].resolvedCentre = {1.0f, 10.0f, 0.0f};  // 1 away
    q.velocity = {0.0f, -8.0f, 6.0f};                      // length 10
    EXPECT_EQ(ClipClimbMoveToFloor(&q), 1);
    EXPECT_NEAR(q.velocity.y, -8.0f * 0.3f, 1e-5f);
    EXPECT_NEAR(q.velocity.z, 6.0f * 0.3f, 1e-5f);
    // A step of 2 does not reach the nearer floor (3 away): kept.
    q.velocity = {0.0f, -2.0f, 0.0f};
    EXPECT_EQ(ClipClimbMoveToFloor(&q), 0);
    EXPECT_EQ(q.velocity.y, -2.0f);
    // Only the wall: nothing floor-like.
    LandContacts[0] = LandContacts[2];
    LandContactCount = 1;
    q.velocity = {0.0f, -8.0f, 6.0f};
    EXPECT_EQ(ClipClimbMoveToFloor(&q), 0);
    LandContactCount = 0;
}

// Applying a contact: moving away from the surface only the wall normal
// changes; into it the body goes to the resolved centre and slides on.
TEST_F(ClimbTest, AContactMovedAwayFromOnlySetsTheWallNormal) {
    ASSERT_TRUE(Start({UprightWall()}, {kLandSolid}));
    const VxVector b{0.0f, 5.7f, 0.0f};
    LandSphereQuery q{};
    q.orientedNormal = {0.0f, 1.0f, 0.0f};
    q.resolvedCentre = {1.0f, 7.0f, 2.0f};
    q.tangentialVelocity = {0.5f, 0.0f, 0.0f};
    O()->pos = {9.0f, 9.0f, 9.0f};
    q.velocity = {0.0f, 1.0f, 0.0f};  // away
    ApplyClimbContact(O(), &q, &b, W());
    EXPECT_EQ(W()->wallNormal.y, 1.0f);
    EXPECT_EQ(O()->pos.x, 9.0f);
    EXPECT_EQ(q.velocity.y, 1.0f);
    q.velocity = {0.0f, -1.0f, 0.0f};  // into it
    ApplyClimbContact(O(), &q, &b, W());
    EXPECT_FLOAT_EQ(O()->pos.x, 1.0f);
    EXPECT_FLOAT_EQ(O()->pos.y, 7.0f - 5.7f);
    EXPECT_FLOAT_EQ(O()->pos.z, 2.0f);
    EXPECT_EQ(q.velocity.x, 0.5f);
    EXPECT_EQ(q.velocity.y, 0.0f);
}

}  // namespace
