// The digger family's actions on generated land: the jump and the glide
// against the glide model worked out here, the start of the glide from a long
// fall, the glide's bumps, water and stage limit, the wall grab, the climb at
// the stick's rate, letting go of a lost wall, the climb over the top, and the
// requests objects leave (the jump without hold lift, the route request, the
// carried object dropped first) and the bar hang's rest frames.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "port/vx_texlist.h"
#include "src/land/c_colli.h"
#include "src/figure/brakkon/brakkon.h"
#include "src/kernel/game_flow.h"
#include "src/land/land.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/mode.h"
#include "src/player/player_actions.h"
#include "src/player/player_input.h"
#include "src/player/player_miss.h"
#include "src/player/player_physics.h"
#include "src/player/player_service.h"
#include "src/player/playerload.h"
#include "src/player/playersub.h"
#include "support/land_scene.h"
#include "tools/fixture/prs_compress.h"
#include "tools/fixture/sample_brakkon.h"

namespace {

using namespace landtest;

constexpr uint32_t kBrakkonActionJump = 0x4;
constexpr uint32_t kBrakkonActionClimbable = kLandSolid | 0x400000;

// A quad of two triangles (a, b, c) and (b, d, c): its face is (b - a) x (c - a).
LandModelSpec BrakkonActionQuad(LandVec a, LandVec b, LandVec c, LandVec d) {
    LandModelSpec m;
    m.vertices = {a, b, c, d};
    LandMeshSpec s;
    s.kind = 0;
    s.indices = {0, 1, 2, 1, 3, 2};
    m.meshes = {s};
    m.materials = {0};
    m.centre = {(a.x + d.x) / 2, (a.y + d.y) / 2, (a.z + d.z) / 2};
    m.radius = 200;
    return m;
}
// A ceiling at height y over x0..x1, z -100..100, facing down.
LandModelSpec CeilingQuad(float x0, float x1, float y) {
    return BrakkonActionQuad({x0, y, -100}, {x1, y, -100}, {x0, y, 100}, {x1, y, 100});
}

class BrakkonActionTest : public LandTestBase {
protected:
    void SetUp() override {
        LandTestBase::SetUp();
        CurrentStage = 10;
        TwoPlayerMode = 0;
        DemoMode = 0;
        GameMainState = 0;
        SunglassesMask = 0;
        CurrentDeathZoneList = nullptr;
        std::memset(AltCharacterBytes, 0, sizeof AltCharacterBytes);
        std::memset(CostumeBytes, 0, sizeof CostumeBytes);
        Neutral();
        const std::string data = tree_.Root() + "/resource/gd_PC";
        std::filesystem::create_directories(data);
        std::string error;
        ASSERT_TRUE(fixture::WriteSampleBrakkon(data, &error)) << error;
        tree_.WriteData("NAVIKMDL.PRS", PrsCompress(fixture::BrakkonDiggerAltModelList()));
        tree_.WriteData("SELKO0MDL.PRS", PrsCompress(fixture::BrakkonBatAltModelList()));
        tree_.WriteData("NAVIKMTN.PRS", PrsCompress(fixture::BrakkonMotionList(false)));
        tree_.WriteData("SELKO0MTN.PRS", PrsCompress(fixture::BrakkonMotionList(false)));
    }
    void TearDown() override {
        CollisionResetAll();
        CollisionPass();
        FreeAllTasks();
        SweepDeferredFree(1);
        vxReleaseAllTextures();
        CurrentStage = 0;
        TwoPlayerMode = 0;
        GameMainState = 0;
        CurrentDeathZoneList = nullptr;
        std::memset(AltCharacterBytes, 0, sizeof AltCharacterBytes);
        Neutral();
        LandTestBase::TearDown();
    }
    static void Neutral() {
        std::memset(AnalogInput, 0, sizeof AnalogInput);
        std::memset(ControlRecords, 0, sizeof ControlRecords);
        std::memset(ActionButtons, 0, sizeof ActionButtons);
        std::memset(StickPushed, 0, sizeof StickPushed);
    }
    // One frame of pad 0: the held buttons (pressed: held now, not before)
    // and the raw stick.
    void Pad(uint32_t held, int16_t stickY = 0, float magnitude = 0.0f) {
        ControlRecord& r = ControlRecords[0];
        r.pressed = held & ~heldBefore_;
        r.released = heldBefore_ & ~held;
        r.held = held;
        r.notHeld = ~held;
        r.stickY = stickY;
        heldBefore_ = held;
        AnalogInput[0] = {magnitude > 0.0f ? 0x8000 : 0, magnitude};
    }
    void Step() {
        const VxVector& p = O()->pos;
        LandCollectNear(p.x, p.y, p.z, 200.0f);
        UpdateActionButtonBytes();
        task_->exec(task_);
        RecordPlayerHistory(0);
    }
    bool Start(const fixture::LandTableSpec& scene, Task* (*load)(int32_t) = LoadBrakkon) {
        table_ = StartScene(scene);
        if (table_ == nullptr) return false;
        task_ = load(0);
        return task_ != nullptr;
    }
    ObjectWork* O() { return task_->objectWork; }
    PlayerWork* W() { return &B()->player; }
    BrakkonWork* B() { return reinterpret_cast<BrakkonWork*>(task_->userWork); }
    PlayerVelocityWork* V() { return task_->velocityWork; }
    VxVector& Velocity() { return PlayerVelocityOf(task_->velocityWork)->velocity; }
    // In the air at p, facing angle y, in the given action.
    void PlaceInAir(const VxVector& p, int32_t angleY, uint8_t action, int16_t motion) {
        O()->pos = p;
        O()->ang = {0, angleY, 0};
        O()->flags = 0;
        O()->action = action;
        W()->motion.requested = motion;
        PlayerVelocityOf(V())->target = {0, angleY, 0};
        for (int i = 0; i < 8; ++i) RecordPlayerHistory(0);
        PlaceBody();
    }
    // The body shape where the exec places it at the end of a step.
    void PlaceBody() {
        VxVector up{0.0f, W()->physics.centreHeight, 0.0f};
        VectorToObjectWorld(&up, O());
        O()->collision->shapes[0].centre = {O()->pos.x + up.x, O()->pos.y + up.y, O()->pos.z + up.z};
    }

    Task* task_ = nullptr;
    LandTable* table_ = nullptr;
    uint32_t heldBefore_ = 0;
};

// A floor at y = 0 over x -400..400.
fixture::LandTableSpec OpenFloor() {
    fixture::LandTableSpec t;
    t.models = {FlatQuad(-400, 400, -100, 100, 0)};
    t.entries = {Entry({0, 0, 0}, 600, kLandSolid, 0)};
    t.visibleCount = 0;
    return t;
}

// The floor and a climbable upright wall in the plane x = -150 facing +x.
fixture::LandTableSpec BrakkonActionFloorAndWall(uint32_t wallAttributes = kBrakkonActionClimbable) {
    fixture::LandTableSpec t;
    t.models = {FlatQuad(-400, 400, -100, 100, 0), WallX(-150)};
    t.entries = {Entry({0, 0, 0}, 600, kLandSolid, 0), Entry({-150, 50, 0}, 150, wallAttributes, 1)};
    t.visibleCount = 0;
    return t;
}

// The glide model, worked out from the physics row: gravity scaled by 0.05
// and half the drags as the acceleration of a level body; the forward speed
// gains 0.15 below 1.5 (never from below 0) and stays at most 3.5.
VxVector GlideStep(const PlayerPhysicsParams& P, VxVector s) {
    const float ax = 0.5f * P.groundDrag * s.x;
    const float ay = -(P.gravity * 0.05f) + 0.5f * P.verticalDrag * s.y;
    const float az = 0.5f * P.sidewaysDrag * s.z;
    s = {s.x + ax, s.y + ay, s.z + az};
    if (s.x < 1.5f) {
        if (s.x < 0.0f) s.x = 0.0f;
        s.x += 0.15f;
    }
    if (s.x > 3.5f) s.x = 3.5f;
    return s;
}

// The digger jumps with the jump speed of its row, presses jump again in the
// air and glides while holding it: the glide starts at the minimum glide
// speed, and every gliding step moves it along the glide model's path.
TEST_F(BrakkonActionTest, GlideFollowsTheGlideModelFromTheSecondPress) {
    ASSERT_TRUE(Start(OpenFloor()));
    O()->pos = {0.0f, 0.0f, 0.0f};
    for (int i = 0; i < 5; ++i) Step();
    ASSERT_EQ(O()->action, 0);
    const PlayerPhysicsParams P = W()->physics;
    ASSERT_FLOAT_EQ(P.jumpSpeed, 1.66f);
    ASSERT_FLOAT_EQ(P.jogSpeed, 1.39f);
    // The jump: the upward speed is the jump speed before the step's physics.
    Pad(kBrakkonActionJump);
    Step();
    ASSERT_EQ(O()->action, 6);
    EXPECT_EQ(W()->motion.requested, 65);
    EXPECT_GT(W()->localSpeed.y, 1.5f);
    EXPECT_LE(W()->localSpeed.y, 1.66f);
    Pad(0);
    for (int i = 0; i < 4; ++i) Step();
    ASSERT_EQ(O()->action, 6);
    // The second press starts the glide.
    VxVector s = W()->localSpeed;
    Pad(kBrakkonActionJump);
    Step();
    ASSERT_EQ(O()->action, 59);
    EXPECT_EQ(W()->motion.requested, 105);
    // Start: the forward speed raised to the minimum glide speed, no rise.
    s = GlideStep(P, {std::fmax(s.x, P.jogSpeed), 0.0f, s.z});
    EXPECT_NEAR(W()->localSpeed.x, s.x, 0.001f);
    EXPECT_NEAR(W()->localSpeed.y, s.y, 0.001f);
    int glided = 0;
    for (int i = 0; i < 40; ++i) {
        const VxVector before = O()->pos;
        Step();
        if (O()->action != 59) break;
        s = GlideStep(P, s);
        SCOPED_TRACE(i);
        EXPECT_NEAR(W()->localSpeed.x, s.x, 0.001f);
        EXPECT_NEAR(W()->localSpeed.y, s.y, 0.001f);
        EXPECT_NEAR(O()->pos.x - before.x, s.x, 0.001f);
        EXPECT_NEAR(O()->pos.y - before.y, s.y, 0.001f);
        ++glided;
    }
    EXPECT_GE(glided, 20);
    // Letting go of the button releases the glide into the jump (motion 108).
    Pad(0);
    Step();
    EXPECT_EQ(O()->action, 6);
    EXPECT_EQ(W()->motion.requested, 108);
}

// Holding jump through a fall: the action timer counts the held steps and the
// step that finds it above 60 (the 62nd) starts the glide.
TEST_F(BrakkonActionTest, HoldingJumpThroughAFallGlidesOnTheSixtySecondStep) {
    ASSERT_TRUE(Start(OpenFloor()));
    PlaceInAir({0.0f, 3000.0f, 0.0f}, 0, 10, 15);
    B()->actionTimer = 0;
    heldBefore_ = kBrakkonActionJump;  // held already: no press
    for (int i = 1; i <= 61; ++i) {
        Pad(kBrakkonActionJump);
        Step();
        ASSERT_EQ(O()->action, 10) << "step " << i;
    }
    Pad(kBrakkonActionJump);
    Step();
    EXPECT_EQ(O()->action, 59);
    EXPECT_EQ(W()->motion.requested, 105);
    EXPECT_NEAR(W()->localSpeed.x, std::fmax(0.0f, W()->localSpeed.x), 0.0f);
    EXPECT_GE(W()->localSpeed.x, 1.39f);
}

// A glider running under a low ceiling bumps on every step (+12, 1 lost per
// step before the bump): the counter reads 12, 23, 34, 45, 56 after five
// bumps, which the glide survives, and 67 after the sixth, which ends it on
// the next step.
TEST_F(BrakkonActionTest, SixConsecutiveBumpsEndTheGlideFiveDoNot) {
    fixture::LandTableSpec t = OpenFloor();
    t.models.push_back(CeilingQuad(-300.0f, 100.0f, 60.0f));
    t.entries.push_back(Entry({-100, 60, 0}, 300, kLandSolid, 1));
    ASSERT_TRUE(Start(t));
    const PlayerPhysicsParams& P = W()->physics;
    // The probe (half the body height around the body centre) reaches 0.6
    // into the ceiling.
    PlaceInAir({-100.0f, 60.0f - P.centreHeight - 0.5f * P.bodyHeight + 0.6f, 0.0f}, 0, 59, 105);
    W()->localSpeed = {1.5f, 0.0f, 0.0f};
    B()->glideBumps = 0;
    heldBefore_ = kBrakkonActionJump;
    Pad(kBrakkonActionJump);
    Step();  // places the body shape
    ASSERT_EQ(O()->action, 59);
    B()->glideBumps = 0;
    for (int k = 1; k <= 6; ++k) {
        SCOPED_TRACE(k);
        ASSERT_EQ(O()->action, 59);
        Pad(kBrakkonActionJump);
        Step();
        EXPECT_EQ(int(B()->glideBumps), 11 * k + 1);
    }
    Pad(kBrakkonActionJump);
    Step();
    EXPECT_EQ(O()->action, 10);
    EXPECT_EQ(W()->motion.requested, 15);
    EXPECT_EQ(O()->flags & kPlayerFlagAttacking, 0);
}

// Water in the front probe is tested first: a glider meeting a water surface
// with a climbable wall right behind it skids (action 12, motion 107); the
// same wall without the water is grabbed (action 69, motion 106).
TEST_F(BrakkonActionTest, WaterInFrontEndsTheGlideInASkidEvenBeforeAWall) {
    for (bool water : {true, false}) {
        SCOPED_TRACE(water);
        fixture::LandTableSpec t = BrakkonActionFloorAndWall();
        t.models[1] = WallX(-152);
        t.entries[1] = Entry({-152, 50, 0}, 150, kBrakkonActionClimbable, 1);
        if (water) {
            t.models.push_back(WallX(-150));
            t.entries.push_back(Entry({-150, 50, 0}, 150, kLandWater, 2));
        }
        ASSERT_TRUE(Start(t));
        PlaceInAir({-120.0f, 40.0f, 0.0f}, 0x8000, 59, 105);
        W()->localSpeed = {1.5f, 0.0f, 0.0f};
        heldBefore_ = kBrakkonActionJump;
        for (int i = 0; i < 60 && O()->action == 59; ++i) {
            Pad(kBrakkonActionJump);
            Step();
        }
        if (water) {
            EXPECT_EQ(O()->action, 12);
            EXPECT_EQ(W()->motion.requested, 107);
        } else {
            EXPECT_EQ(O()->action, 69);
            EXPECT_EQ(W()->motion.requested, 106);
            EXPECT_NEAR(O()->pos.x, -152.0f, 0.5f);
        }
        FreeAllTasks();
        SweepDeferredFree(1);
        StopLandManager();
        ReleaseDataModule();
    }
}

// Gliding out of the stage's movement area turns the glider back (action 60,
// the target heading turned half round); once back inside it glides again on
// its 30th step there.
TEST_F(BrakkonActionTest, LeavingTheStageTurnsTheGliderBack) {
    fixture::LandTableSpec t = OpenFloor();
    t.models.push_back(FlatQuad(-100, 100, -100, 100, -50));
    t.entries.push_back(Entry({0, -50, 0}, 150, 0, 1));  // no land: the movement area's model
    ASSERT_TRUE(Start(t));
    static DeathZoneEntry list[2];
    list[0] = {0x10u, table_->entries[1].object};  // character 4
    list[1] = {0u, nullptr};
    CurrentDeathZoneList = list;
    PlaceInAir({80.0f, 300.0f, 0.0f}, 0, 59, 105);
    W()->localSpeed = {1.5f, 0.0f, 0.0f};
    heldBefore_ = kBrakkonActionJump;
    bool turned = false;
    int insideSteps = 0;
    for (int i = 0; i < 300; ++i) {
        Pad(kBrakkonActionJump);
        const bool outside = IsOutsideBrakkonAreas(O(), W()) != 0;
        const uint8_t action = O()->action;
        const int32_t heading = O()->ang.y;
        Step();
        if (action == 59 && outside) {
            ASSERT_EQ(O()->action, 60);
            EXPECT_EQ(int16_t(PlayerVelocityOf(V())->target.y - heading), int16_t(0x8000));
            EXPECT_EQ(B()->turnBackTimer, 30);
            turned = true;
        }
        if (action == 60 && !outside) {
            ++insideSteps;
            if (O()->action == 59) break;
        }
        if (action == 60 && outside) insideSteps = 0;
    }
    ASSERT_TRUE(turned);
    EXPECT_EQ(O()->action, 59);
    EXPECT_EQ(insideSteps, 30);
    EXPECT_FALSE(IsOutsideBrakkonAreas(O(), W()));
}

// A jump that meets a wall while still rising does not grab it; once the
// velocity turns down it does (action 69, motion 106, the wall-contact flag,
// the body's up along the wall's normal).
TEST_F(BrakkonActionTest, ARisingJumpDoesNotGrabAFallingOneDoes) {
    ASSERT_TRUE(Start(BrakkonActionFloorAndWall()));
    PlaceInAir({-141.0f, 20.0f, 0.0f}, 0x8000, 6, 65);
    W()->localSpeed = {1.0f, 1.66f, 0.0f};
    W()->jumpHold = int16_t(W()->physics.jumpHoldFrames);
    bool touchedRising = false;
    bool grabbed = false;
    for (int i = 0; i < 120 && !grabbed; ++i) {
        const float vy = Velocity().y;
        const bool rising = vy > 0.0f || i == 0;
        Step();
        if (rising && O()->pos.x < -143.0f) touchedRising = true;
        if (O()->action == 69) {
            grabbed = true;
            EXPECT_FALSE(rising) << "grabbed while rising, step " << i;
        }
    }
    EXPECT_TRUE(touchedRising);
    ASSERT_TRUE(grabbed);
    EXPECT_EQ(W()->motion.requested, 106);
    EXPECT_NE(O()->flags & kPlayerFlagOnGround, 0);
    VxVector up{0.0f, 1.0f, 0.0f};
    VectorToObjectWorld(&up, O());
    EXPECT_NEAR(up.x, 1.0f, 0.01f);
}

// On the wall, the grab motion over, the raw stick pushed fully up climbs 0.8
// a step (the bat's alternative 0.56); a push of 16 (a 0.2 step) leaves the
// climber where it is with its speed zeroed.
TEST_F(BrakkonActionTest, ClimbingMovesAtTheRawSticksRate) {
    struct Case {
        Task* (*load)(int32_t);
        uint8_t versus;
        float rate;
    };
    for (const Case c : {Case{LoadBrakkon, 0, 0.8f}, Case{LoadVelisse, 1, 0.56f}}) {
        SCOPED_TRACE(c.rate);
        TwoPlayerMode = c.versus;
        AltCharacterBytes[0] = c.versus;
        ASSERT_TRUE(Start(BrakkonActionFloorAndWall(), c.load));
        PlaceInAir({-145.0f, 30.0f, 0.0f}, 0x8000, 6, 67);
        W()->localSpeed = {1.0f, -0.5f, 0.0f};
        W()->jumpHold = int16_t(W()->physics.jumpHoldFrames);
        for (int i = 0; i < 30 && O()->action != 69; ++i) Step();
        ASSERT_EQ(O()->action, 69);
        for (int i = 0; i < 200 && W()->motion.requested == 106; ++i) Step();
        ASSERT_NE(W()->motion.requested, 106);
        for (int i = 0; i < 5; ++i) {
            Pad(0, -128, 1.0f);
            const VxVector before = O()->pos;
            Step();
            ASSERT_EQ(O()->action, 69);
            EXPECT_NEAR(O()->pos.y - before.y, c.rate, 0.01f) << i;
            EXPECT_NEAR(O()->pos.x, -150.0f, 0.05f);
        }
        Pad(0, -16, 1.0f);
        const VxVector before = O()->pos;
        Step();
        EXPECT_EQ(O()->pos.y, before.y);
        EXPECT_EQ(W()->localSpeed.x, 0.0f);
        EXPECT_EQ(W()->localSpeed.z, 0.0f);
        EXPECT_EQ(O()->action, 69);
        Pad(0);
        FreeAllTasks();
        SweepDeferredFree(1);
        StopLandManager();
        ReleaseDataModule();
        TwoPlayerMode = 0;
        AltCharacterBytes[0] = 0;
    }
}

// After a step with the wall in reach the climber holds on through five steps
// without one and lets go on the sixth (action 10, motion 15).
TEST_F(BrakkonActionTest, SixStepsWithoutAWallDropTheClimberFiveDoNot) {
    ASSERT_TRUE(Start(BrakkonActionFloorAndWall()));
    PlaceInAir({-145.0f, 30.0f, 0.0f}, 0x8000, 6, 67);
    W()->localSpeed = {1.0f, -0.5f, 0.0f};
    for (int i = 0; i < 30 && O()->action != 69; ++i) Step();
    ASSERT_EQ(O()->action, 69);
    Step();  // a step with the wall
    ASSERT_EQ(O()->action, 69);
    EXPECT_EQ(B()->climbGrace, 6);
    // Away from every wall, high over the floor.
    O()->pos = {100.0f, 60.0f, 0.0f};
    PlaceBody();
    for (int i = 1; i <= 5; ++i) {
        Step();
        ASSERT_EQ(O()->action, 69) << "step " << i;
    }
    Step();
    EXPECT_EQ(O()->action, 10);
    EXPECT_EQ(W()->motion.requested, 15);
}

// Moving up onto a floor-like surface (the wall normal's y 0.86 or more) the
// climber pulls itself over only when the surface above lies more than 20
// higher; moving down onto one it stands.
TEST_F(BrakkonActionTest, ClimbOverNeedsTheSurfaceMoreThanTwentyAbove) {
    ASSERT_TRUE(Start(BrakkonActionFloorAndWall()));
    struct Case {
        float vy, above;
        uint8_t action;
    };
    for (const Case c : {Case{0.5f, 20.5f, 70}, Case{0.5f, 19.5f, 69}, Case{-0.5f, 30.0f, 0}}) {
        SCOPED_TRACE(c.above);
        PlaceInAir({-150.0f, 40.0f, 0.0f}, 0, 69, 103);
        UpVectorAngles({1.0f, 0.0f, 0.0f}, &O()->ang.x, &O()->ang.z);
        O()->flags = kPlayerFlagOnGround;
        B()->climbGrace = 6;
        Velocity() = {0.0f, c.vy, 0.0f};
        W()->sphereQuery->orientedNormal = {0.0f, 0.9f, 0.436f};
        W()->probes[0].aboveHeight = 40.0f + c.above;
        RunBrakkonActionCase(O(), V(), W(), B());
        EXPECT_EQ(O()->action, c.action);
        if (c.action == 70) {
            EXPECT_EQ(W()->motion.requested, 104);
            const float h = W()->physics.bodyHeight;
            EXPECT_NEAR(Velocity().y, h * 0.03125f, 1e-5f);
            // The body's down (its -y, here -x in the world) scaled by 0.01 h.
            EXPECT_NEAR(Velocity().x, -0.01f * h, 1e-4f);
        }
    }
}

// Object requests: code 16 in action 0 jumps at once (action 6, motion 66)
// with the hold counter full, so holding jump adds no lift; code 17 never
// ends the step's checks (a jump press in the same step still jumps); while
// carrying, a code that cannot carry (9) drops the object first.
TEST_F(BrakkonActionTest, ObjectRequestsJumpRouteAndDropTheCarriedObject) {
    ASSERT_TRUE(Start(OpenFloor()));
    O()->pos = {0.0f, 0.0f, 0.0f};
    for (int i = 0; i < 5; ++i) Step();
    ASSERT_EQ(O()->action, 0);
    // 16.
    O()->nextAction = 16;
    O()->flags = uint16_t(O()->flags | kPlayerFlagActionRequest);
    Pad(kBrakkonActionJump);  // held through the jump
    W()->localSpeed = {0.0f, 2.0f, 0.0f};
    RunBrakkonActionCase(O(), V(), W(), B());
    EXPECT_EQ(O()->action, 6);
    EXPECT_EQ(W()->motion.requested, 66);
    EXPECT_EQ(W()->jumpHold, int16_t(W()->physics.jumpHoldFrames));
    O()->flags = uint16_t(O()->flags & ~kPlayerFlagActionRequest);
    heldBefore_ = kBrakkonActionJump;
    Pad(kBrakkonActionJump);
    UpdateActionButtonBytes();
    O()->flags = uint16_t(O()->flags & ~kPlayerFlagsGrounded);
    const float up = W()->localSpeed.y;
    RunBrakkonActionCase(O(), V(), W(), B());
    EXPECT_EQ(W()->localSpeed.y, up) << "no hold lift";
    // 17 with a jump press: the press still acts.
    O()->action = 0;
    O()->flags = uint16_t((O()->flags | kPlayerFlagActionRequest | kPlayerFlagOnGround) & ~kPlayerFlagNoControl);
    O()->nextAction = 17;
    heldBefore_ = 0;
    Pad(kBrakkonActionJump);
    UpdateActionButtonBytes();
    EXPECT_EQ(ApplyBrakkonObjectRequest(O(), V(), W(), B()), 0);
    O()->action = 0;
    RunBrakkonActionCase(O(), V(), W(), B());
    EXPECT_EQ(O()->action, 6);
    EXPECT_EQ(W()->motion.requested, 65);
    // 9 while carrying: dropped first, then action 18.
    Task carried{};
    ObjectWork carriedWork{};
    carriedWork.flags = 0x8000;
    carried.objectWork = &carriedWork;
    W()->carriedObject = &carried;
    O()->action = 21;
    O()->flags = uint16_t(O()->flags | kPlayerFlagCarrying | 0x1000);
    O()->nextAction = 9;
    W()->actionArgument = 40;
    EXPECT_EQ(ApplyBrakkonCarryRequest(O(), V(), W(), B()), 1);
    EXPECT_EQ(W()->carriedObject, nullptr);
    EXPECT_EQ(carriedWork.flags & 0x8000, 0);
    EXPECT_EQ(O()->flags & kPlayerFlagCarrying, 0);
    EXPECT_EQ(O()->action, 18);
    EXPECT_EQ(W()->motion.requested, 40);
    // 4 while carrying keeps the object (action 30, motion 45).
    W()->carriedObject = &carried;
    O()->flags = uint16_t(O()->flags | kPlayerFlagCarrying | 0x1000);
    O()->nextAction = 4;
    EXPECT_EQ(ApplyBrakkonCarryRequest(O(), V(), W(), B()), 1);
    EXPECT_EQ(W()->carriedObject, &carried);
    EXPECT_EQ(O()->action, 30);
    EXPECT_EQ(W()->motion.requested, 45);
    W()->carriedObject = nullptr;
    O()->flags = uint16_t(O()->flags & ~0x1800);
}

// The bar hang's frame walks by 2 toward the rest frames 16 and 30 and stops
// there (action 36, forward speed 0) unless the stick is held; held at a
// path end it stops only on a rest frame.
TEST_F(BrakkonActionTest, BarHangStopsOnTheRestFrames) {
    ASSERT_TRUE(Start(OpenFloor()));
    struct Case {
        float frame, speed, stickAccel;
        float magnitude;
        float frameAfter;
        bool stops;
    };
    const Case cases[] = {
        {14.0f, 0.375f, 1.0f, 0.0f, 16.0f, true},   // up to 16
        {14.0f, 0.375f, 1.0f, 1.0f, 16.0f, false},  // the stick keeps it going
        {28.0f, 0.375f, 1.0f, 0.0f, 30.0f, true},   // up to 30
        {30.0f, 0.375f, 1.0f, 0.0f, 0.0f, false},   // 32 wraps to 0
        {18.0f, -0.375f, 1.0f, 0.0f, 16.0f, true},  // down to 16
        {0.0f, -0.375f, 1.0f, 0.0f, 30.0f, true},   // below 0 wraps to 30
        {20.0f, 0.375f, 0.0f, 0.0f, 20.0f, false},  // held at the path's end
        {16.0f, 0.375f, 0.0f, 1.0f, 16.0f, true},   // on a rest frame there
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        O()->action = 37;
        O()->flags = kPlayerFlagAutoRun;
        O()->pos = {0.0f, 50.0f, 0.0f};
        O()->ang = {};
        W()->motion.frame = c.frame;
        W()->localSpeed = {c.speed, 0.0f, 0.0f};
        W()->stickAcceleration = c.stickAccel;
        AnalogInput[0] = {0, c.magnitude};
        StepBrakkonBarHang(O(), W());
        EXPECT_EQ(W()->motion.frame, c.frameAfter);
        EXPECT_EQ(O()->action, c.stops ? 36 : 37);
        EXPECT_EQ(W()->localSpeed.x, c.stops ? 0.0f : c.speed);
        EXPECT_NEAR(O()->pos.y, 50.0f - W()->physics.bodyHeight, 1e-4f) << "hangs below the path";
    }
}

// The water lift, worked out from its three cases: head (position + body
// height + 10) below the surface: 0.16 - 0.09 vy (0.06 - 0.04 vy while
// swimming, action 80); feet (position + 1) above it: g - 0.08; between: the
// mixed formula. The noise added stays below 0.0001.
TEST_F(BrakkonActionTest, BuoyancyByHeadAndFeetAgainstTheSurface) {
    ASSERT_TRUE(Start(OpenFloor()));
    const float H = W()->physics.bodyHeight, g = W()->physics.gravity;
    struct Case {
        uint8_t action;
        float y, vy, surface;
    };
    const Case cases[] = {
        {79, 0.0f, 0.5f, H + 10.5f},  // head under
        {80, 0.0f, 0.5f, H + 10.5f},  // head under, swimming
        {79, 0.0f, -0.3f, 0.5f},      // feet above
        {79, 0.0f, 0.2f, H * 0.5f},   // between
        {80, 10.0f, -0.4f, 20.0f},    // between, swimming
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.surface);
        O()->action = c.action;
        O()->pos = {0.0f, c.y, 0.0f};
        W()->localSpeed = {0.0f, c.vy, 0.0f};
        W()->probes[0].aboveHeight = c.surface;
        const float head = c.y + H + 10.0f, feet = c.y + 1.0f, s = c.surface;
        float expected;
        if (head < s) expected = c.action == 80 ? 0.06f - 0.04f * c.vy : 0.16f - 0.09f * c.vy;
        else if (feet > s) expected = g - 0.08f;
        else expected = 0.1f * (head - s) * (g - 0.08f) + 0.023f * (s - feet) - 0.3f * c.vy;
        for (int i = 0; i < 8; ++i) {
            ApplyBrakkonBuoyancy(O(), W(), V());
            const VxVector& push = PlayerVelocityOf(V())->push;
            EXPECT_EQ(push.x, 0.0f);
            EXPECT_EQ(push.z, 0.0f);
            EXPECT_GE(push.y - expected, -1e-6f);
            EXPECT_LT(push.y - expected, 0.0001f + 1e-6f);
        }
    }
}

// Falling into deep water (surface 30 over a floor at 0) the digger goes
// under into action 79 (motion 122); the buoyancy lifts it from near the
// floor to the height where the lift balances the gravity; with the stick
// held it swims (action 80, motion 117).
TEST_F(BrakkonActionTest, DeepWaterTakesTheFallerUnderAndTheStickSwims) {
    fixture::LandTableSpec t = OpenFloor();
    t.models.push_back(FlatQuad(-400, 400, -100, 100, 30));
    t.entries.push_back(Entry({0, 30, 0}, 600, kLandWater, 1));
    ASSERT_TRUE(Start(t));
    PlaceInAir({0.0f, 5.0f, 0.0f}, 0, 10, 15);
    for (int i = 0; i < 10 && O()->action == 10; ++i) Step();
    ASSERT_EQ(O()->action, 79);
    EXPECT_EQ(W()->motion.requested, 122);
    for (int i = 0; i < 400; ++i) {
        Step();
        ASSERT_EQ(O()->action, 79) << i;
    }
    // At rest the lift of the mixed case equals the gravity g:
    // 0.1 (y + H + 10 - s)(g - 0.08) + 0.023 (s - y - 1) = g.
    const float g = W()->physics.gravity, H = W()->physics.bodyHeight, s = 30.0f;
    const float rest = (g - 0.1f * (H + 10.0f - s) * (g - 0.08f) - 0.023f * (s - 1.0f)) / (0.1f * (g - 0.08f) - 0.023f);
    EXPECT_NEAR(O()->pos.y, rest, 0.5f);
    EXPECT_GT(rest, 15.0f);  // well up from where it went under
    AnalogInput[0] = {0x4000, 1.0f};
    Step();
    EXPECT_EQ(O()->action, 80);
    EXPECT_EQ(W()->motion.requested, 117);
}

// On stage 33 a hit by the other player bumps the digger back (action 6,
// motion 23, local speed (-3.0, 2.8, 0)) and hands the stage's hit-effect hook
// body point 1 with 11.0, 4 and 8.0; another stage, or the other player
// already hurt, gives no bump and no effect.
struct HitEffectCall {
    int calls = 0;
    float x = 0, y = 0, z = 0, size = 0, spread = 0;
    int32_t count = 0;
};
HitEffectCall g_hitEffect;
void RecordHitEffect(float x, float y, float z, float size, int32_t count, float spread) {
    g_hitEffect.calls += 1;
    g_hitEffect.x = x, g_hitEffect.y = y, g_hitEffect.z = z;
    g_hitEffect.size = size, g_hitEffect.count = count, g_hitEffect.spread = spread;
}

TEST_F(BrakkonActionTest, AStageThirtyThreeBumpHandsTheHitEffectBodyPointOne) {
    ASSERT_TRUE(Start(OpenFloor()));
    Task* other = LoadBrakkon(1);
    ASSERT_NE(other, nullptr);
    ASSERT_EQ(PlayerTasks[1], other);
    struct Case {
        const char* what;
        int32_t stage;
        uint8_t otherAction;
        bool bumped;
    };
    const Case cases[] = {
        {"stage 33", 33, 0, true},
        {"another stage", 10, 0, false},
        {"the other player hurt", 33, 15, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CurrentStage = c.stage;
        other->objectWork->action = c.otherAction;
        PlaceInAir({0, 20, 0}, 0, 6, 65);
        Velocity() = {1.0f, 0.0f, 0.0f};
        W()->draw.nodes[1] = {1.5f, 22.0f, -3.25f};
        W()->draw.nodes[0] = {9.0f, 9.0f, 9.0f};
        CollisionRecord* record = O()->collision;
        ASSERT_NE(record, nullptr);
        for (CollisionHit& h : record->hits) h = CollisionHit{0xFF, 0xFF, 0, nullptr};
        record->hits[0] = CollisionHit{0, 0, 0, other};
        record->hitCount = 1;
        g_hitEffect = {};
        BrakkonHitEffectHook = RecordHitEffect;
        EXPECT_EQ(CheckBrakkonStageBump(O(), V(), W(), B()), c.bumped ? 1 : 0);
        BrakkonHitEffectHook = nullptr;
        if (!c.bumped) {
            EXPECT_EQ(g_hitEffect.calls, 0);
            continue;
        }
        EXPECT_EQ(O()->action, 6);
        EXPECT_EQ(W()->motion.requested, 23);
        EXPECT_FLOAT_EQ(W()->localSpeed.x, -3.0f);
        EXPECT_FLOAT_EQ(W()->localSpeed.y, 2.8f);
        ASSERT_EQ(g_hitEffect.calls, 1);
        EXPECT_FLOAT_EQ(g_hitEffect.x, 1.5f);
        EXPECT_FLOAT_EQ(g_hitEffect.y, 22.0f);
        EXPECT_FLOAT_EQ(g_hitEffect.z, -3.25f);
        EXPECT_FLOAT_EQ(g_hitEffect.size, 11.0f);
        EXPECT_EQ(g_hitEffect.count, 4);
        EXPECT_FLOAT_EQ(g_hitEffect.spread, 8.0f);
    }
    // Without a hook the bump still happens.
    CurrentStage = 33;
    other->objectWork->action = 0;
    PlaceInAir({0, 20, 0}, 0, 6, 65);
    O()->collision->hits[0] = CollisionHit{0, 0, 0, other};
    O()->collision->hitCount = 1;
    EXPECT_EQ(CheckBrakkonStageBump(O(), V(), W(), B()), 1);
    EXPECT_EQ(O()->action, 6);
    EXPECT_EQ(W()->motion.requested, 23);
}

}  // namespace
