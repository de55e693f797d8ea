// The collide-and-move of the test character over generated land: a drop and
// a landing, a ledge without input, a held player over a step, a land wall met
// at 45 degrees, solid objects met at speed, and the water physics.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "src/land/c_colli.h"
#include "port/vx_angle.h"
#include "src/kernel/game_flow.h"
#include "src/land/land_ground.h"
#include "src/player/player_input.h"
#include "src/player/player_move.h"
#include "src/player/player_physics.h"
#include "src/player/player_service.h"
#include "src/player/playerload.h"
#include "support/land_scene.h"
#include "support/low_object.h"

namespace {

using namespace landtest;

// One model of two: b's vertices follow a's, its meshes index them there.
fixture::LandModelSpec Joined(fixture::LandModelSpec a, const fixture::LandModelSpec& b) {
    const uint16_t base = uint16_t(a.vertices.size());
    a.vertices.insert(a.vertices.end(), b.vertices.begin(), b.vertices.end());
    for (fixture::LandMeshSpec mesh : b.meshes) {
        for (uint16_t& i : mesh.indices) i = uint16_t(i + base);
        mesh.material = int(a.materials.size());
        a.meshes.push_back(mesh);
    }
    a.materials.push_back(0);
    a.radius = 400.0f;
    return a;
}

fixture::LandModelSpec Shifted(fixture::LandModelSpec m, float dz) {
    for (fixture::LandVec& v : m.vertices) v.z += dz;
    m.centre.z += dz;
    return m;
}

// Floor at y = 0 over x -300..100, z -100..100 (its edge at x = 100) and an
// upright wall at x = -150 facing +x. Around z = 1000 the same floor and wall
// as one entry whose walls the first pass leaves alone (0x80000); around
// z = -1000 the floor with a wall that stops runners (0x400000).
constexpr float kJoinedZ = 1000.0f;
constexpr float kStopWallZ = -1000.0f;
// A 30-degree ramp rising along +x from x = 200, around z = 1500.
constexpr float kRampZ = 1500.0f;
fixture::LandTableSpec MoveScene() {
    fixture::LandTableSpec t;
    t.models = {FlatQuad(-300, 100, -100, 100, 0),
                WallX(-150),
                Shifted(Joined(FlatQuad(-300, 100, -100, 100, 0), WallX(-150)), kJoinedZ),
                Shifted(FlatQuad(-300, 100, -100, 100, 0), kStopWallZ),
                Shifted(WallX(-150), kStopWallZ),
                Shifted(Ramp30(200), kRampZ)};
    t.entries = {
        Entry({0, 0, 0}, 150, kLandDrawn, -2),
        Entry({-100, 0, 0}, 320, kLandSolid, 0),
        Entry({-150, 50, 0}, 150, kLandSolid, 1),
        Entry({-100, 0, kJoinedZ}, 400, kLandSolid | 0x80000, 2),
        Entry({-100, 0, kStopWallZ}, 320, kLandSolid, 3),
        Entry({-150, 50, kStopWallZ}, 150, kLandSolid | 0x400000, 4),
        Entry({250, 28.9f, kRampZ}, 80, kLandSolid, 5),
    };
    t.visibleCount = 1;
    return t;
}

class PlayerMoveTest : public LandTestBase {
protected:
    void SetUp() override {
        LandTestBase::SetUp();
        CurrentStage = 10;
        std::memset(AnalogInput, 0, sizeof AnalogInput);
        std::memset(ControlRecords, 0, sizeof ControlRecords);
        ASSERT_NE(StartScene(MoveScene()), nullptr);
        task_ = LoadTestCharacter(0, 0, "VantuExec");
        ASSERT_NE(task_, nullptr);
        o_ = task_->objectWork;
        p_ = PlayerWorks[0];
        v_ = PlayerVelocityOf(task_->velocityWork);
    }
    void TearDown() override {
        FreeAllTasks();
        CurrentStage = 0;
        std::memset(AnalogInput, 0, sizeof AnalogInput);
        std::memset(ControlRecords, 0, sizeof ControlRecords);
        LandTestBase::TearDown();
    }
    void Step() {
        LandCollectNear(o_->pos.x, o_->pos.y, o_->pos.z, 200.0f);
        task_->exec(task_);
    }
    int32_t Move() {
        LandCollectNear(o_->pos.x, o_->pos.y, o_->pos.z, 200.0f);
        return PlayerCollideAndMove(o_, task_->velocityWork, p_);
    }

    Task* task_ = nullptr;
    ObjectWork* o_ = nullptr;
    PlayerWork* p_ = nullptr;
    PlayerVelocity* v_ = nullptr;
};

TEST_F(PlayerMoveTest, DropLandsAndStays) {
    o_->pos = {0.0f, 50.0f, 0.0f};
    o_->flags = 0;
    float vy = 0.0f;
    int steps = 0;
    while ((o_->flags & kPlayerFlagOnGround) == 0 && steps < 200) {
        Step();
        vy = 0.99f * vy - 0.08f;
        if ((o_->flags & kPlayerFlagOnGround) == 0) ASSERT_NEAR(v_->velocity.y, vy, 1e-5f) << steps;
        ++steps;
    }
    ASSERT_NE(o_->flags & kPlayerFlagOnGround, 0);
    EXPECT_EQ(p_->slopeFactor, 1.0f);
    EXPECT_EQ(p_->localSpeed.y, 0.0f);
    EXPECT_GE(o_->pos.y, -1e-4f);
    EXPECT_LE(o_->pos.y, 1.0f);
    const float height = o_->pos.y;
    for (int step = 0; step < 60; ++step) {
        Step();
        ASSERT_EQ(o_->pos.y, height) << step;
        ASSERT_NE(o_->flags & kPlayerFlagOnGround, 0);
        ASSERT_EQ(p_->localSpeed.y, 0.0f);
    }
}

TEST_F(PlayerMoveTest, ReleasedAtALedgeStopsAtTheEdge) {
    o_->pos = {99.5f, 0.0f, 0.0f};
    p_->localSpeed = {1.0f, 0.0f, 0.0f};
    v_->velocity = {1.0f, 0.0f, 0.0f};
    bool stopped = false;
    for (int step = 0; step < 5 && !stopped; ++step) {
        const VxVector before = o_->pos;
        LandCollectNear(o_->pos.x, o_->pos.y, o_->pos.z, 200.0f);
        CalcPlayerGroundAccel(o_, task_->velocityWork, p_);
        IntegratePlayerSpeed(o_, p_, task_->velocityWork);
        const VxVector w = v_->velocity;
        Move();
        if (o_->pos.x < before.x) {
            stopped = true;
            EXPECT_FLOAT_EQ(o_->pos.x, before.x - 0.5f * w.x);
            EXPECT_FLOAT_EQ(o_->pos.y, before.y - 0.5f * w.y);
            EXPECT_EQ(v_->velocity.x, 0.0f);
            EXPECT_GT(before.x, 100.0f);  // the centre had passed the edge
        }
        UpdatePlayerSpeedFromVelocity(o_, task_->velocityWork, p_);
        ResetPlayerFrameState(task_->velocityWork, o_, p_);
    }
    EXPECT_TRUE(stopped);
}

TEST_F(PlayerMoveTest, HeldPlayerIsPulledDownOverAStep) {
    AnalogInput[0] = {0, 1.0f};  // stick held: no stop at the edge
    o_->pos = {100.5f, 0.0f, 0.0f};
    o_->flags = kPlayerFlagHeld;
    p_->localSpeed = {1.0f, 0.0f, 0.0f};
    v_->velocity = {1.0f, 0.0f, 0.0f};
    Move();
    EXPECT_FLOAT_EQ(o_->pos.x, 101.5f);
    EXPECT_FLOAT_EQ(o_->pos.y, -0.5f);
    EXPECT_EQ(v_->velocity.x, 1.0f);
    EXPECT_EQ(p_->localSpeed.x, 1.0f);
    EXPECT_NE(o_->flags & kPlayerFlagHeld, 0);
}

TEST_F(PlayerMoveTest, LandWallAtFortyFiveDegreesSlides) {
    const float d = std::sqrt(0.5f);
    o_->pos = {-144.5f, 0.0f, 0.0f};
    o_->ang.y = 0xA000;  // facing the way it moves
    p_->localSpeed = {1.0f, 0.0f, 0.0f};
    v_->velocity = {-d, 0.0f, -d};
    EXPECT_EQ(Move(), kPlayerMoveSliding);
    EXPECT_NEAR(o_->pos.x, -145.0f, 1e-3f);  // the body's half height from the wall
    // On the ground the slide keeps the whole length of the move (1) along
    // the wall.
    EXPECT_NEAR(o_->pos.z, -1.0f, 1e-3f);
    EXPECT_NEAR(o_->pos.y, 0.0f, 1e-3f);
    EXPECT_NE(o_->flags & kPlayerFlagOnGround, 0);
    EXPECT_FLOAT_EQ(p_->wallNormal.x, 1.0f);
    // The body now faces along the wall, the way it slides (-z).
    VxVector forward = {1.0f, 0.0f, 0.0f};
    VectorToObjectWorld(&forward, o_);
    EXPECT_GT(-forward.z, 0.99f) << forward.x << " " << forward.z;
}

// A class-4 box met through the collision hits: the partner is solid (0x4)
// and pushes players away (class-mask bit 0x01).
TEST_F(PlayerMoveTest, SolidObjectsStopAtSpeed) {
    Task* box = CreateTaskWithWorks(kTaskWorkObject, 2, nullptr, "box");
    CollisionShape shape{};
    shape.form = kShapeBox;
    shape.classMask = 0x01;
    shape.a = shape.b = shape.c = 10.0f;
    CollisionInit(box, &shape, 1, 4);
    ASSERT_NE(box->objectWork->collision, nullptr);
    box->objectWork->collision->flags |= 0x4;
    CollisionRecord* record = o_->collision;
    ASSERT_NE(record, nullptr);
    struct Case {
        float speed;
        VxVector w;
        int32_t code;
        bool allStopped;
    };
    const Case cases[] = {
        {15.0f, {15.0f, 0.0f, 0.0f}, kPlayerMoveStopped, true},
        {14.9f, {14.9f, 0.5f, 0.0f}, kPlayerMoveStopped, false},  // head-on above word 12
        {3.0f, {3.0f, 0.0f, 0.0f}, kPlayerMoveSliding, false},    // below word 12
    };
    for (const Case& c : cases) {
        o_->pos = {0.0f, 0.0f, 0.0f};
        record->flags = uint16_t(record->flags | 0x14);
        record->contactNormal = {-1.0f, 0.0f, 0.0f};
        record->hits[0].ownShape = 0;
        record->hits[0].partnerShape = 0;
        record->hits[0].partner = box;
        p_->localSpeed = {c.speed, 0.0f, 0.0f};
        v_->velocity = c.w;
        EXPECT_EQ(Move(), c.code) << c.speed;
        if (c.allStopped) {
            EXPECT_EQ(p_->localSpeed.x, 0.0f);
            EXPECT_EQ(v_->velocity.x, 0.0f);
            EXPECT_EQ(v_->velocity.y, 0.0f);
        } else if (c.code == kPlayerMoveStopped) {
            EXPECT_EQ(v_->velocity.x, 0.0f);
            EXPECT_EQ(v_->velocity.z, 0.0f);
            EXPECT_EQ(p_->localSpeed.x, c.speed);
        } else {
            EXPECT_EQ(v_->velocity.x, c.speed);
        }
        EXPECT_FLOAT_EQ(p_->wallNormal.x, -1.0f);
    }
    record->hits[0] = {0xFF, 0xFF, 0, nullptr};
}

TEST_F(PlayerMoveTest, WaterChangesGravityAndAcceleration) {
    struct Case {
        uint32_t above;
        float surface, gravity, acceleration, verticalDrag;
    };
    const Case cases[] = {
        {0x0002, 50.0f, 0.08f * 0.45f, 0.05f * 0.65f, -0.01f * 1.5f},
        {0x2000, 50.0f, 0.08f * 0.6f, 0.05f * 0.45f, -0.01f * 2.0f},
        {0x0002, 5.0f, 0.08f * 0.6f, 0.05f * 0.45f, -0.01f * 2.0f},  // above the surface: unchanged
        {0x0000, 0.0f, 0.08f, 0.05f, -0.01f},
    };
    o_->pos = {0.0f, 0.0f, 0.0f};
    for (const Case& c : cases) {
        p_->probes[0].aboveAttributes = c.above;
        p_->probes[0].aboveHeight = c.surface;
        ApplyPlayerSurfaceAttributes(p_, 0, o_);
        EXPECT_FLOAT_EQ(p_->physics.gravity, c.gravity) << c.above << " " << c.surface;
        EXPECT_FLOAT_EQ(p_->physics.groundAcceleration, c.acceleration);
        EXPECT_FLOAT_EQ(p_->physics.verticalDrag, c.verticalDrag);
    }
    // Out of the water every move puts word 15 back to the table value.
    p_->physics.groundAcceleration = 0.1f;
    ApplyPlayerSurfaceAttributes(p_, 0, o_);
    EXPECT_FLOAT_EQ(p_->physics.groundAcceleration, 0.05f);
    struct Grip {
        uint32_t bits;
        float grip;
    };
    for (const Grip g :
         {Grip{0x8 | 0x4, 0.15f}, Grip{0x4, 0.1f}, Grip{0x10, 0.5f}, Grip{0x200000, 1.5f}, Grip{0, 1.0f}}) {
        ApplyPlayerSurfaceAttributes(p_, g.bits, o_);
        EXPECT_FLOAT_EQ(p_->grip, g.grip) << g.bits;
    }
}

TEST_F(PlayerMoveTest, JumpRisesWhileHeldAndLandsAgain) {
    o_->pos = {0.0f, 0.0f, 0.0f};
    Step();  // settle on the floor
    ASSERT_NE(o_->flags & kPlayerFlagOnGround, 0);
    ControlRecords[0].pressed = input_bits::kA;
    ControlRecords[0].held = input_bits::kA;
    Step();
    ControlRecords[0].pressed = 0;
    EXPECT_EQ(o_->flags & kPlayerFlagOnGround, 0);
    EXPECT_GT(o_->pos.y, 1.0f);
    float highest = o_->pos.y;
    int steps = 0;
    while ((o_->flags & kPlayerFlagOnGround) == 0 && steps < 400) {
        Step();
        highest = std::fmax(highest, o_->pos.y);
        ++steps;
    }
    EXPECT_NE(o_->flags & kPlayerFlagOnGround, 0);
    EXPECT_GT(highest, 20.0f);
    EXPECT_LE(o_->pos.y, 1.0f);
    EXPECT_GE(o_->pos.y, 0.0f);
}

// A wall in the floor's own entry that still blocks the move: met head-on at
// run speed it stops the move (code 2); slower it slows the velocity to
// 0.2 x word 9 (code 1) and the body ends against it; met at 45 degrees and
// pushed into by more than 4.5 it turns the velocity along it (code 1) and
// the facing with it.
TEST_F(PlayerMoveTest, WallsOfTheFloorEntryBlockTheMove) {
    const float d = std::sqrt(0.5f);
    const float walk = p_->physics.walkSpeed;
    struct Case {
        const char* what;
        float vx;
        VxVector w;
        int32_t code;
        VxVector velocity;  // after the move
        float x, z;         // position after the move
    };
    const Case cases[] = {
        {"head-on at run speed", 8.0f, {-8.0f, 0.0f, 0.0f}, kPlayerMoveStopped, {-8.0f, 0.0f, 0.0f}, -144.0f, 0.0f},
        {"head-on below word 12",
         3.0f,
         {-8.0f, 0.0f, 0.0f},
         kPlayerMoveSliding,
         {-0.2f * walk, 0.0f, 0.0f},
         -145.0f,
         0.0f},
        {"at 45 degrees", 8.0f, {-8.0f * d, 0.0f, -8.0f * d}, kPlayerMoveSliding, {0.0f, 0.0f, -8.0f}, -144.0f, -8.0f},
    };
    for (const Case& c : cases) {
        o_->pos = {-144.0f, 0.0f, kJoinedZ};
        o_->flags = kPlayerFlagOnGround;
        o_->ang = {0, 0xA000, 0};
        v_->target = {0, 0xA000, 0};
        p_->localSpeed = {c.vx, 0.0f, 0.0f};
        v_->velocity = c.w;
        EXPECT_EQ(Move(), c.code) << c.what;
        EXPECT_NEAR(v_->velocity.x, c.velocity.x, 1e-4f) << c.what;
        EXPECT_NEAR(v_->velocity.z, c.velocity.z, 1e-4f) << c.what;
        EXPECT_NEAR(o_->pos.x, c.x, 1e-3f) << c.what;
        EXPECT_NEAR(o_->pos.z - kJoinedZ, c.z, 1e-3f) << c.what;
        EXPECT_NEAR(o_->pos.y, 0.0f, 1e-3f) << c.what;
        EXPECT_NE(o_->flags & kPlayerFlagOnGround, 0) << c.what;
        EXPECT_FLOAT_EQ(p_->wallNormal.x, 1.0f) << c.what;
    }
    // The redirect faced the body along the wall (heading of -z).
    EXPECT_EQ(uint16_t(o_->ang.y), 0xC000);
    EXPECT_EQ(uint16_t(v_->target.y), 0xC000);
}

// On the ground a wall within 1536 of head-on zeroes the velocity before the
// move; at run speed against a wall that stops runners the code is 2.
TEST_F(PlayerMoveTest, HeadOnWallStopsARunnerBeforeTheMove) {
    o_->pos = {-144.0f, 0.0f, kStopWallZ};
    o_->flags = kPlayerFlagOnGround;
    p_->localSpeed = {5.0f, 0.0f, 0.0f};
    v_->velocity = {-5.0f, 0.0f, 0.0f};
    EXPECT_EQ(Move(), kPlayerMoveStopped);
    EXPECT_EQ(v_->velocity.x, 0.0f);
    EXPECT_FLOAT_EQ(o_->pos.x, -144.0f);
    EXPECT_NE(o_->flags & kPlayerFlagOnGround, 0);
    // Below word 12 the velocity goes too, without the stop code.
    p_->localSpeed = {3.0f, 0.0f, 0.0f};
    v_->velocity = {-5.0f, 0.0f, 0.0f};
    EXPECT_NE(Move(), kPlayerMoveStopped);
    EXPECT_EQ(v_->velocity.x, 0.0f);
}

// On a level floor a tilted body rights itself by a step that grows with the
// forward speed: 1024 below word 9, at most 4096 from word 9, 5376 from
// word 10, 8192 from word 11, the whole tilt from word 13.
TEST_F(PlayerMoveTest, TiltedBodyRightsItselfByTheSpeedStep) {
    const PlayerPhysicsParams& P = p_->physics;
    struct Case {
        float vx;
        int32_t z;  // Z angle after one move from -0x3000
    };
    const Case cases[] = {
        {0.3f, -0x3000 + 1024},       {P.walkSpeed, -0x3000 + 4096}, {P.jogSpeed, -0x3000 + 5376},
        {P.runSpeed, -0x3000 + 8192}, {P.topSpeedBand, 0},
    };
    for (const Case& c : cases) {
        o_->pos = {0.0f, 0.0f, 0.0f};
        o_->flags = kPlayerFlagOnGround;
        // Pitched nose down: the floor below lies ahead of the body (nose up
        // by this much it would lie behind it, and would not be stood on).
        o_->ang = {0, 0, -0x3000};
        p_->localSpeed = {c.vx, 0.0f, 0.0f};
        v_->velocity = {c.vx, 0.0f, 0.0f};
        Move();
        ASSERT_NE(o_->flags & kPlayerFlagOnGround, 0) << c.vx;
        if (c.z == 0) {
            EXPECT_LE(std::abs(int16_t(uint16_t(o_->ang.z))), 2) << c.vx;
        } else {
            EXPECT_EQ(int16_t(uint16_t(o_->ang.z)), c.z) << c.vx;
        }
        EXPECT_EQ(v_->target.z, 0) << c.vx;
    }
}

// Round a pole (a class-4 cylinder wider than the body) at run speed the
// velocity and the facing curve away from the side the pole lies on, by
// asin(1 / (10 + 4)); facing a kind-18 blocker square on while running
// stops the player with code 3.
TEST_F(PlayerMoveTest, PolesCurveThePlayerAndBlockersStopIt) {
    Task* pole = CreateTaskWithWorks(kTaskWorkObject, 2, nullptr, "pole");
    CollisionShape shape{};
    shape.form = kShapeCylinder;
    shape.classMask = 0x01;
    shape.a = 10.0f;
    shape.b = 20.0f;
    CollisionInit(pole, &shape, 1, 4);
    pole->objectWork->collision->flags |= 0x4;
    pole->objectWork->pos = {10.0f, 0.0f, 5.0f};  // ahead, on the +z side
    CollisionRecord* record = o_->collision;
    record->flags = uint16_t(record->flags | 0x14);
    record->contactNormal = {-1.0f, 0.0f, 0.0f};
    record->hits[0] = {0, 0, 0, pole};
    o_->pos = {0.0f, 0.0f, 0.0f};
    o_->flags = kPlayerFlagOnGround;
    p_->localSpeed = {3.0f, 0.0f, 0.0f};
    v_->velocity = {3.0f, 0.0f, 0.0f};
    EXPECT_EQ(Move(), kPlayerMoveSliding);
    const int32_t turn = int32_t(std::asin(1.0 / 14.0) * kRadiansToAngle3Places);
    EXPECT_EQ(int16_t(uint16_t(o_->ang.y)), -turn);
    EXPECT_NEAR(v_->velocity.z, -3.0f * std::sin(float(turn) * 3.14159265f / 32768.0f), 1e-3f);
    EXPECT_LT(v_->velocity.z, 0.0f);
    record->hits[0] = {0xFF, 0xFF, 0, nullptr};

    Task* blocker = CreateTaskWithWorks(kTaskWorkObject, 2, nullptr, "blocker");
    shape.kind = 18;
    shape.form = kShapeBox;
    CollisionInit(blocker, &shape, 1, 4);
    struct Case {
        int32_t blockerYaw;
        int32_t code;
    };
    for (const Case c : {Case{0x4000, kPlayerMoveBlocked}, Case{0x0000, kPlayerMoveFree}}) {
        blocker->objectWork->ang.y = c.blockerYaw;
        o_->pos = {0.0f, 0.0f, 0.0f};
        o_->ang.y = 0;
        o_->flags = kPlayerFlagOnGround;
        record->flags = uint16_t(record->flags | kCollisionTouched);
        record->lastPartner = blocker->objectWork->collision;
        record->lastPartnerShape = 0;
        p_->localSpeed = {2.0f, 0.0f, 0.0f};
        v_->velocity = {2.0f, 0.0f, 0.0f};
        EXPECT_EQ(Move(), c.code) << c.blockerYaw;
        EXPECT_EQ(v_->velocity.x, c.code == kPlayerMoveBlocked ? 0.0f : 2.0f) << c.blockerYaw;
    }
    record->lastPartner = nullptr;
}

// On the ground a contact well behind the body (its direction from the sphere
// centre dotted with the body's forward below -0.4) is not taken as floor: a
// level body on the 30-degree ramp facing down it (the contact lies along
// -n, 0.5 against the forward) leaves the ground; facing up it, or falling
// onto it, it stands. The velocity runs across the slope so that the contact
// is never one moved away from.
TEST_F(PlayerMoveTest, FloorContactBehindTheBodyIsNotStoodOn) {
    const float x = 250.0f;
    const float y = 50.0f * kTan30;  // the ramp's height at x
    struct Case {
        const char* what;
        int32_t yaw;
        uint16_t flags;
        VxVector w;
        bool stands;
    };
    const Case cases[] = {
        {"facing down the slope", 0x8000, kPlayerFlagOnGround, {0.0f, 0.0f, 2.0f}, false},
        {"facing up the slope", 0x0000, kPlayerFlagOnGround, {0.0f, 0.0f, 2.0f}, true},
        {"falling onto it facing down", 0x8000, 0, {0.0f, -1.0f, 2.0f}, true},
    };
    for (const Case& c : cases) {
        p_->surfaceAttributes = 0;
        o_->pos = {x, y, kRampZ};
        o_->ang = {0, c.yaw, 0};
        o_->flags = c.flags;
        p_->previousObjectFlags = c.flags;
        p_->localSpeed = {2.0f, c.w.y, 0.0f};
        v_->velocity = c.w;
        Move();
        EXPECT_EQ((o_->flags & kPlayerFlagOnGround) != 0, c.stands) << c.what;
        if (c.stands) {
            // Standing on the plane: the sphere centre 5 from it.
            const float cx = o_->pos.x, cy = o_->pos.y + 5.0f;
            const float distance = (cy - (cx - 200.0f) * kTan30) * std::cos(3.14159265f / 6.0f);
            EXPECT_NEAR(distance, 5.0f, 5e-3f) << c.what;
        }
    }
}

// A steep contact that faces against gravity is measured against the
// gravity's up: with gravity along -x the upright wall is a floor found by
// gravity, stood on, its angles taken at once (X 0, Z -0x4000), and a body
// lying the other way up on it (Z more than 0x4000 from the contact's)
// turns round. Under the usual gravity the same contact is a wall.
TEST_F(PlayerMoveTest, SteepContactFacingAgainstGravityIsAFloorFoundByGravity) {
    struct Case {
        const char* what;
        VxVector gravity;
        int32_t bodyZ;
        bool stands;
        int32_t yaw;  // after the move
    };
    const Case cases[] = {
        {"sideways gravity", {-1.0f, 0.0f, 0.0f}, -0x2000, true, 0x4000},
        {"sideways gravity, body the other way up", {-1.0f, 0.0f, 0.0f}, 0x4000, true, 0xC000},
        {"usual gravity", {0.0f, -1.0f, 0.0f}, 0, false, 0x4000},
    };
    for (const Case& c : cases) {
        Gravity.direction = c.gravity;
        o_->pos = {-145.0f, 50.0f, 0.0f};
        o_->ang = {0, 0x4000, c.bodyZ};  // facing along the wall
        v_->target = o_->ang;
        o_->flags = kPlayerFlagOnGround;
        p_->previousObjectFlags = kPlayerFlagOnGround;
        p_->surfaceAttributes = 0;
        p_->localSpeed = {2.0f, 0.0f, 0.0f};
        v_->velocity = {-2.0f, 0.0f, 0.0f};
        Move();
        EXPECT_EQ((o_->flags & kPlayerFlagOnGround) != 0, c.stands) << c.what;
        EXPECT_EQ(uint16_t(o_->ang.y), c.yaw) << c.what;
        if (c.stands) {
            EXPECT_EQ(int16_t(uint16_t(o_->ang.x)), 0) << c.what;
            EXPECT_EQ(int16_t(uint16_t(o_->ang.z)), -0x4000) << c.what;
            EXPECT_EQ(uint16_t(v_->target.y), c.yaw) << c.what;
        }
        EXPECT_NEAR(o_->pos.x, -145.0f, 1e-3f) << c.what;  // kept the radius off the wall
    }
    ResetGravity();
}

// After a surface-frame floor (previous surface attribute 0x100) the query's
// up is the surface up: with the surface up along +x the upright wall is the
// floor, the sphere rests 5 from it with the feet on it; without the
// attribute the same contact is a wall.
TEST_F(PlayerMoveTest, SurfaceFrameMoveTakesTheSurfaceUp) {
    for (const bool frame : {true, false}) {
        o_->pos = {-150.0f, 50.0f, 0.0f};
        o_->ang = {0, 0, 0};
        o_->flags = kPlayerFlagOnGround;
        p_->previousObjectFlags = kPlayerFlagOnGround;
        p_->surfaceAttributes = frame ? 0x100 : 0;
        p_->surfaceUp = {1.0f, 0.0f, 0.0f};
        p_->localSpeed = {2.0f, 0.0f, 0.0f};
        v_->velocity = {0.0f, 0.0f, 2.0f};
        Move();
        EXPECT_EQ((o_->flags & kPlayerFlagOnGround) != 0, frame) << frame;
        if (frame) {
            EXPECT_NEAR(o_->pos.x, -150.0f, 1e-3f);
            EXPECT_NEAR(o_->pos.z, 2.0f, 1e-3f);
            EXPECT_FLOAT_EQ(p_->surfaceUp.x, 1.0f);
        } else {
            // The wall holds the sphere (centre at the body's height) out.
            EXPECT_NEAR(o_->pos.x, -145.0f, 1e-3f);
        }
    }
}

// Flag 0x0100 or action 52: the query's up and the sphere offset turn with
// the body. A body turned onto the upright wall (its up along +x) stands on
// it with no steepness test, its feet on the wall; the surface up becomes
// the body's up, the target X and Z angles the contact's (0, -0x4000); the
// move along the wall (6) is taken whole (4.1 on the plane, the rest after).
// In the plain stage the same body only rests against the wall.
TEST_F(PlayerMoveTest, RotatedStageStandsOnTheBodysOwnFloor) {
    struct Case {
        const char* what;
        uint16_t flags;
        uint8_t action;
        bool rotated;
    };
    const Case cases[] = {
        {"flag 0x0100", uint16_t(kPlayerFlagOnGround | 0x0100), 0, true},
        {"action 52", kPlayerFlagOnGround, 52, true},
        {"plain", kPlayerFlagOnGround, 0, false},
    };
    for (const Case& c : cases) {
        o_->pos = {-150.0f, 50.0f, 0.0f};
        o_->ang = {0, 0, -0x4000};
        VxVector up = {0.0f, 1.0f, 0.0f};
        VectorToObjectWorld(&up, o_);
        ASSERT_GT(up.x, 0.9999f);
        o_->flags = c.flags;
        o_->action = c.action;
        p_->previousObjectFlags = kPlayerFlagOnGround;
        p_->surfaceUp = {0.0f, 1.0f, 0.0f};
        p_->surfaceAttributes = 0;
        p_->localSpeed = {6.0f, 0.0f, 0.0f};
        v_->velocity = {0.0f, 0.0f, 6.0f};
        v_->target = {0, 0, 0};
        Move();
        if (c.rotated) {
            EXPECT_NE(o_->flags & kPlayerFlagOnGround, 0) << c.what;
            EXPECT_NEAR(o_->pos.x, -150.0f, 1e-3f) << c.what;
            EXPECT_NEAR(o_->pos.y, 50.0f, 1e-3f) << c.what;
            EXPECT_NEAR(o_->pos.z, 6.0f, 1e-3f) << c.what;
            EXPECT_NEAR(p_->surfaceUp.x, 1.0f, 1e-5f) << c.what;
            EXPECT_EQ(int16_t(uint16_t(v_->target.x)), 0) << c.what;
            EXPECT_EQ(int16_t(uint16_t(v_->target.z)), -0x4000) << c.what;
        } else {
            EXPECT_EQ(o_->flags & kPlayerFlagOnGround, 0) << c.what;
            EXPECT_NEAR(o_->pos.x, -145.0f, 1e-3f) << c.what;
        }
    }
    o_->action = 0;
}

// A lift registered as dynamic land by its own task, its auxiliary work
// holding the two carry records. Made in low memory (lowtest::LowObject): the
// node's and the model's 32-bit references point into it.
struct CarryLift {
    Task* task = nullptr;
    VxObject node = {};
    lowtest::LowVector<VxVector> vertices = {{-20, 0, -20}, {-20, 0, 20}, {20, 0, -20}, {20, 0, 20}};
    lowtest::LowVector<uint16_t> indices = {0, 1, 2, 3};
    LandMeshSet set = {};
    LandCollisionModel model = {};
    CarryLift() {
        set.kindMaterial = 1u << 14;
        set.primitiveCount = 1;
        set.indices = indices.data();
        model.vertices = vertices.data();
        model.meshSets = &set;
        model.meshSetCount = 1;
        model.radius = 29;
        node.model = &model;
        node.scl[0] = node.scl[1] = node.scl[2] = 1;
        node.pos[0] = 1000;
        node.pos[1] = 50;
        task = CreateTaskWithWorks(kTaskWorkObject | kTaskWorkAux, 2, &EmptyFunction, "Lift");
    }
};

struct CarryCall {
    int calls = 0;
    int32_t player = -1;
    PlayerWork* work = nullptr;
    ObjectWork* object = nullptr;
    LandCarryRecord* record = nullptr;
    VxVector seen{};
    float push = 0.0f;
};
CarryCall g_carry;
void CarryAlong(int32_t player, PlayerWork* work, ObjectWork* object, LandCarryRecord* record) {
    ++g_carry.calls;
    g_carry.player = player;
    g_carry.work = work;
    g_carry.object = object;
    g_carry.record = record;
    g_carry.seen = object->pos;
    object->pos.x += g_carry.push;
}

// A still player settling by half a unit onto a floor without a carry
// callback stays where it is; on a lift whose carry record holds a callback,
// the callback is called with the player number, its works and the record,
// seeing the settled position, and the body takes the position it leaves.
TEST_F(PlayerMoveTest, CarryCallbackOfTheFloorMovesTheBody) {
    lowtest::LowObject<CarryLift> lowLift;
    CarryLift& lift = *lowLift;
    ASSERT_NE(lift.task, nullptr);
    ASSERT_NE(AddDynamicCollision(kLandMoving | kLandSolid, lift.task, &lift.node), 256);
    LandViewCameras[0].pos = {1000.0f, 50.0f, 0.0f};
    UpdateLandPolygonCache();
    LandCarryRecord* record = LandCarryOf(lift.task, 0);
    ASSERT_NE(record, nullptr);
    struct Case {
        const char* what;
        bool callback;
        float push;
        VxVector end;
    };
    const Case cases[] = {
        {"no callback", false, 0.0f, {1000.0f, 50.5f, 0.0f}},
        {"callback leaving it", true, 0.0f, {1000.0f, 50.0f, 0.0f}},
        {"callback moving it", true, 3.0f, {1003.0f, 50.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        g_carry = {};
        g_carry.push = c.push;
        *record = {};
        p_->surfaceAttributes = 0;
        if (c.callback) SetLandCarryCallback(record, &CarryAlong);
        o_->pos = {1000.0f, 50.5f, 0.0f};
        o_->ang = {0, 0, 0};
        o_->flags = kPlayerFlagOnGround;
        p_->previousObjectFlags = kPlayerFlagOnGround;
        p_->localSpeed = {0.0f, 0.0f, 0.0f};
        v_->velocity = {0.0f, 0.0f, 0.0f};
        Move();
        EXPECT_NE(o_->flags & kPlayerFlagOnGround, 0) << c.what;
        EXPECT_EQ(p_->objectUnder, lift.task) << c.what;
        EXPECT_NEAR(o_->pos.x, c.end.x, 1e-3f) << c.what;
        EXPECT_NEAR(o_->pos.y, c.end.y, 1e-3f) << c.what;
        EXPECT_EQ(g_carry.calls, c.callback ? 1 : 0) << c.what;
        if (c.callback) {
            EXPECT_EQ(g_carry.player, 0);
            EXPECT_EQ(g_carry.work, p_);
            EXPECT_EQ(g_carry.object, o_);
            EXPECT_EQ(g_carry.record, record);
            EXPECT_NEAR(g_carry.seen.y, 50.0f, 1e-3f);
        }
    }
    RemoveDynamicCollision(lift.task, &lift.node);
}

}  // namespace

// The wider sphere's radius follows the speed between words 9 and 13 and is
// 5.1 at top speed or on surface-frame ground.
TEST_F(PlayerMoveTest, FloorProbeRadiusFollowsTheSpeed) {
    p_->physics.walkSpeed = 2.0f;
    p_->physics.topSpeedBand = 6.0f;
    struct Case {
        const char* what;
        float vx;
        uint32_t previousAttributes;
        bool surfaceFrameEntry, rising;
        float radius;
    };
    const Case cases[] = {
        {"standing", 0.0f, 0, false, false, 4.1f},
        {"below word 9", 1.99f, 0, false, false, 4.1f},
        {"at word 9", 2.0f, 0, false, false, 4.1f},
        {"half way", 4.0f, 0, false, false, 4.6f},
        {"just below word 13", 5.0f, 0, false, false, 4.85f},
        {"at word 13", 6.0f, 0, false, false, 5.1f},
        {"after a surface-frame floor", 0.0f, 0x100, false, true, 5.1f},
        {"surface-frame entry, not rising", 0.0f, 0, true, false, 5.1f},
        {"surface-frame entry, rising", 0.0f, 0, true, true, 4.1f},
    };
    for (const Case& c : cases) {
        p_->localSpeed = {c.vx, 0.0f, 0.0f};
        p_->previousSurfaceAttributes = c.previousAttributes;
        EXPECT_NEAR(PlayerFloorProbeRadius(p_, c.surfaceFrameEntry, c.rising), c.radius, 1e-5f) << c.what;
    }
}

// The second look finds the floor of the entry under a body beside a wall:
// moving along the wall the sphere settles on the floor's plane and the
// tangential velocity moves with the contact; headed into the wall the wall's
// resolution stays. Nothing in reach leaves the contact and the contact list
// untouched.
TEST_F(PlayerMoveTest, FloorProbeTakesTheFloorPastAWall) {
    const VxObject* joined = nullptr;
    LandCollectNear(-146.0f, 0.5f, kJoinedZ, 200.0f);
    for (int i = 0; i < LandNearCount; ++i)
        if ((LandNearList[i].attributes & 0x80000) != 0) joined = LandNearList[i].object;
    ASSERT_NE(joined, nullptr);

    LandSphereQuery q{};
    q.radius = 5.0f;
    q.centre = {-146.0f, 5.3f, kJoinedZ};
    q.velocity = {0.0f, 0.0f, -1.0f};
    CollectNearbyLandPolygons(&q);
    LandContact wall{};
    wall.orientedNormal = wall.normal = {1.0f, 0.0f, 0.0f};
    wall.contactPoint = {-150.0f, 5.3f, kJoinedZ};
    wall.resolvedCentre = {-145.0f, 5.3f, kJoinedZ - 1.0f};
    wall.tangentialVelocity = {0.0f, 0.0f, -1.0f};
    LandContactCount = 1;
    LandContacts[0] = wall;

    LandContact k = wall;
    ASSERT_TRUE(
        ProbePlayerFloorContinuation(joined, q, {-146.0f, 0.5f, kJoinedZ}, {0.0f, 1.0f, 0.0f}, 0.2f, 5.1f, false, &k));
    EXPECT_NEAR(k.orientedNormal.y, 1.0f, 1e-5f);
    EXPECT_NEAR(k.contactPoint.y, 0.0f, 1e-4f);
    // Dropped onto y = 0, raised by the query's radius.
    EXPECT_NEAR(k.resolvedCentre.x, -145.0f, 1e-4f);
    EXPECT_NEAR(k.resolvedCentre.y, 5.0f, 1e-4f);
    EXPECT_NEAR(k.resolvedCentre.z, kJoinedZ - 1.0f, 1e-3f);
    const VxVector shift = {k.contactPoint.x - wall.contactPoint.x, k.contactPoint.y - wall.contactPoint.y,
                            k.contactPoint.z - wall.contactPoint.z};
    EXPECT_NEAR(k.tangentialVelocity.x, shift.x, 1e-4f);
    EXPECT_NEAR(k.tangentialVelocity.y, shift.y, 1e-4f);
    EXPECT_NEAR(k.tangentialVelocity.z, -1.0f + shift.z, 1e-4f);
    // The caller's contact list is as it was.
    EXPECT_EQ(LandContactCount, 1);
    EXPECT_EQ(LandContacts[0].contactPoint.x, -150.0f);

    LandContact headed = wall;
    ASSERT_TRUE(ProbePlayerFloorContinuation(joined, q, {-146.0f, 0.5f, kJoinedZ}, {0.0f, 1.0f, 0.0f}, 0.2f, 5.1f, true,
                                             &headed));
    EXPECT_NEAR(headed.orientedNormal.y, 1.0f, 1e-5f);
    EXPECT_EQ(headed.resolvedCentre.x, wall.resolvedCentre.x);
    EXPECT_EQ(headed.resolvedCentre.y, wall.resolvedCentre.y);
    EXPECT_EQ(headed.tangentialVelocity.z, wall.tangentialVelocity.z);

    // 4.1 from 0.5 above the floor, lowered by 0.2: the sphere ends 0.2
    // above it and finds nothing.
    LandContact missed = wall;
    EXPECT_FALSE(ProbePlayerFloorContinuation(joined, q, {-146.0f, 0.5f, kJoinedZ}, {0.0f, 1.0f, 0.0f}, 0.2f, 4.1f,
                                              false, &missed));
    EXPECT_EQ(missed.orientedNormal.x, 1.0f);
    EXPECT_EQ(missed.resolvedCentre.x, wall.resolvedCentre.x);
    EXPECT_EQ(LandContactCount, 1);
    EXPECT_EQ(LandContacts[0].contactPoint.y, 5.3f);
}

// In the move: a runner on the ground half a unit above the floor beside a
// wall of the floor's entry touches only the wall; at top speed the wider
// sphere reaches the floor and the runner stands on it. Slow, the sphere is
// too small; held, the contact goes straight to the walls.
TEST_F(PlayerMoveTest, RunnerBesideAWallIsKeptOnTheFloorByTheWiderSphere) {
    struct Case {
        const char* what;
        float vx;
        uint16_t flags;
        bool stands;
    };
    const Case cases[] = {
        {"top speed", 6.0f, kPlayerFlagOnGround, true},
        {"slow", 0.5f, kPlayerFlagOnGround, false},
        {"held", 6.0f, kPlayerFlagOnGround | kPlayerFlagHeld, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        p_->physics.groundFollowReach = 0.2f;
        p_->physics.bodyHeight = 10.0f;
        p_->physics.walkSpeed = 2.0f;
        p_->physics.jogSpeed = 3.0f;
        p_->physics.topSpeedBand = 6.0f;
        p_->previousSurfaceAttributes = 0;
        p_->previousObjectFlags = c.flags;
        p_->lastFloor = nullptr;
        AnalogInput[0] = {0, 1.0f};  // a held stick: no stop at an edge
        o_->pos = {-146.0f, 0.5f, kJoinedZ};
        o_->flags = c.flags;
        o_->ang = {0, 0xC000, 0};
        v_->target = {0, 0xC000, 0};
        p_->localSpeed = {c.vx, 0.0f, 0.0f};
        v_->velocity = {0.0f, 0.0f, -1.0f};
        Move();
        EXPECT_EQ((o_->flags & kPlayerFlagOnGround) != 0, c.stands);
        if (c.stands) {
            EXPECT_NEAR(o_->pos.y, 0.0f, 1e-3f);
            EXPECT_NEAR(o_->pos.z, kJoinedZ - 1.0f, 1e-3f);
        }
    }
}
