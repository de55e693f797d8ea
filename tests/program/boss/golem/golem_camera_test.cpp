// The golem fight's camera: the intro request, the pit view from every state
// but the intro and the climb, the views the scientist-side camera never
// takes, and the easy-set block of the pit view.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "src/boss/golem/golem.h"
#include "src/boss/golem/golem_camera.h"
#include "src/camera/camera.h"
#include "src/kernel/memory.h"
#include "src/player/player.h"
#include "src/player/player_input.h"
#include "src/kernel/task.h"
#include "support/player_slots.h"

namespace {

constexpr double kGolemCameraPi = 3.14159265358979323846;

class GolemCameraTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        slots_.Take(false, false);
        StartCamera(1);
        savedInput_ = PlayerInputEnabled;
        object_ = std::make_unique<ObjectWork>();
        work_ = std::make_unique<PlayerWork>();
        PlayerObjectWorks[0] = object_.get();
        PlayerWorks[0] = work_.get();
        golem_ = CreateTaskWithWorks(kTaskWorkObject, 2, EmptyFunction, "BossGolemExec");
        ASSERT_NE(golem_, nullptr);
        g_ = GolemWork{};
        g_.nextState = -1;
        g_.cameraHeight = 200.0f;
        g_.smoothedCameraHeight = 200.0f;
        GolemWorkPtr = &g_;
    }
    void TearDown() override {
        GolemWorkPtr = nullptr;
        FreeCamera();
        FreeAllTasks();
        SweepDeferredFree(1);
        slots_.Restore();
        PlayerInputEnabled = savedInput_;
    }
    void PlayerAt(float x, float y, float z, uint8_t action = 0) {
        object_->pos = {x, y, z};
        object_->action = action;
    }
    void Step() { StepGolemCamera(golem_); }
    // Puts the machine straight into a state, as if it had run there.
    void Enter(int32_t state) {
        g_.cameraNextState = state;
        Step();
        ASSERT_EQ(g_.cameraState, state);
    }

    sampletest::PlayerSlotsAside slots_;
    uint8_t savedInput_ = 1;
    std::unique_ptr<ObjectWork> object_;
    std::unique_ptr<PlayerWork> work_;
    Task* golem_ = nullptr;
    GolemWork g_{};
};

TEST_F(GolemCameraTest, TheIntroStartsTheBossIntroCameraAndLocksInput) {
    golem_->objectWork->pos = {0.0f, 20.0f, 0.0f};
    g_.yaw = 0x1000;
    PlayerInputEnabled = 1;
    PlayerAt(0.0f, 200.0f, 210.0f);
    InitGolemCamera(golem_);
    EXPECT_EQ(g_.cameraState, 0);
    EXPECT_EQ(g_.cameraNextState, -1);
    EXPECT_EQ(PlayerInputEnabled, 0);
    const CameraBossInitRequest* r = CameraRunningBossInit(0);
    ASSERT_NE(r, nullptr);
    EXPECT_FLOAT_EQ(r->timeStep, 0.8f);
    EXPECT_EQ(r->baseYaw, 0x1000 + 0x5800);
    ASSERT_NE(r->point, nullptr);
    EXPECT_FLOAT_EQ(r->point->x, 0.0f);
    EXPECT_FLOAT_EQ(r->point->y, 300.0f);  // 280 above the golem
    EXPECT_FLOAT_EQ(r->point->z, 0.0f);
    EXPECT_FLOAT_EQ(r->startDistance, 375.0f);
    EXPECT_FLOAT_EQ(r->endDistance, 300.0f);
    EXPECT_EQ(r->yawSweep, 0x6800);
    // The intro holds whatever player 0 does; the golem ends it.
    PlayerAt(0.0f, 20.0f, 230.0f);
    for (int i = 0; i < 30; ++i) Step();
    EXPECT_EQ(g_.cameraState, 0);
    EXPECT_EQ(g_.cameraFrames, 30);
    // The golem's request to leave the intro unlocks input.
    g_.cameraNextState = 1;
    PlayerAt(0.0f, 250.0f, 230.0f);
    Step();
    EXPECT_EQ(g_.cameraState, 1);
    EXPECT_EQ(g_.cameraPreviousState, 0);
    EXPECT_EQ(PlayerInputEnabled, 1);
}

TEST_F(GolemCameraTest, AFallIntoThePitGivesThePitViewFromAnyStateButTheIntroAndTheClimb) {
    struct Where {
        const char* name;
        VxVector p;
    } const pits[] = {{"far out", {230.0f, 60.0f, 0.0f}},
                      {"near the golem", {0.0f, 40.0f, 120.0f}},
                      {"behind it", {-30.0f, 100.0f, -150.0f}}};
    const int32_t states[] = {1, 2, 3, 4, 5, 7};
    for (int variant = 0; variant < 2; ++variant) {
        for (const Where& w : pits) {
            for (int32_t s : states) {
                if (variant == 1 && (s == 2 || s == 4)) continue;
                SCOPED_TRACE(::testing::Message() << w.name << ", state " << s << ", variant " << variant);
                g_.variant = variant;
                PlayerAt(0.0f, 250.0f, 230.0f);
                Enter(s);
                PlayerAt(w.p.x, w.p.y, w.p.z);
                Step();
                Step();
                EXPECT_EQ(g_.cameraState, 7);
            }
        }
    }
    // The intro and the climb (hanging from a handle) keep their views.
    g_ = GolemWork{};
    g_.cameraNextState = -1;
    PlayerAt(230.0f, 60.0f, 0.0f);
    for (int i = 0; i < 5; ++i) Step();
    EXPECT_EQ(g_.cameraState, 0);
    PlayerAt(230.0f, 60.0f, 0.0f, 51);
    Enter(8);
    for (int i = 0; i < 5; ++i) Step();
    EXPECT_EQ(g_.cameraState, 8);
}

TEST_F(GolemCameraTest, ThePitViewLooksFromTheRingTowardThePlayer) {
    PlayerInputEnabled = 0;
    PlayerAt(200.0f, 50.0f, 0.0f);
    Enter(7);
    EXPECT_EQ(PlayerInputEnabled, 1);
    EXPECT_EQ(CameraGetLayerMode(0, 2), kCameraModeEasySet);
    // Direction 0x4000 (along +x); r = ((200 - 50) / 250) x 30 + 125 = 143.
    const CameraWork& e = CameraEasySetBuffer[0];
    EXPECT_EQ(e.resolveKind, 3);
    EXPECT_NEAR(e.target.x, 143.0f, 0.05f);
    EXPECT_NEAR(e.target.y, 20.0f, 1e-4f);
    EXPECT_NEAR(e.target.z, 0.0f, 0.05f);
    EXPECT_EQ(e.angleX, -4096);
    EXPECT_EQ(e.angleY, 0x4000);
    EXPECT_EQ(e.angleZ, 0);
    EXPECT_FLOAT_EQ(e.distance, 225.0f);
    // A player hanging from a handle gets the climbing view.
    PlayerAt(200.0f, 50.0f, 0.0f, 51);
    Step();
    Step();
    EXPECT_EQ(g_.cameraState, 8);
    const double d = 0.3 * kGolemCameraPi;  // somewhere else on the ring, low
    PlayerAt(float(180.0 * std::cos(d)), 80.0f, float(180.0 * std::sin(d)), 51);
    Step();
    EXPECT_EQ(g_.cameraState, 8);
    EXPECT_FLOAT_EQ(CameraEasySetBuffer[0].distance, 310.0f);
}

TEST_F(GolemCameraTest, TheCloseAndThrowViewsAskTheBossPointCameraBehindThePlayer) {
    struct Case {
        int32_t state;
        float distance;
        int32_t adjust;
        float heightFactor;  // of the player's height
    } const cases[] = {{3, 120.0f, kCameraAdjustRelative5, 0.5f}, {5, 50.0f, kCameraAdjustRelative4, 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        // Near the golem, up on its body, a third of the way round from +z.
        const double a = kGolemCameraPi / 3.0;
        PlayerAt(float(120.0 * std::sin(a)), 240.0f, float(120.0 * std::cos(a)));
        g_.throwActive = 1;
        PlayerInputEnabled = 0;
        Enter(c.state);
        const CameraBossPointWork* k = CameraBossPointRunning[0];
        ASSERT_NE(k, nullptr);
        EXPECT_EQ(CameraGetLayerMode(0, CameraGetTopLayer(0)), kCameraModeBossPoint);
        EXPECT_EQ(k->request.point, &g_.cameraPoint);
        EXPECT_FLOAT_EQ(k->request.distance, c.distance);
        EXPECT_FLOAT_EQ(k->request.height, 0.0f);
        EXPECT_EQ(k->request.adjust, c.adjust);
        EXPECT_EQ(k->request.collision, 0);
        EXPECT_EQ(k->request.lookAround, 0);
        EXPECT_FLOAT_EQ(k->request.lean, 1.0f);
        EXPECT_FLOAT_EQ(k->request.targetRaise, 0.0f);
        EXPECT_EQ(k->request.hold, 0);
        EXPECT_EQ(PlayerInputEnabled, 1);
        // 100 behind the centre, opposite the player's direction (60 degrees).
        EXPECT_NEAR(g_.cameraYaw, 10922, 2);
        EXPECT_NEAR(g_.cameraPoint.x, -100.0 * std::sin(a), 0.05);
        EXPECT_NEAR(g_.cameraPoint.y, 240.0f * c.heightFactor, 1e-3f);
        EXPECT_NEAR(g_.cameraPoint.z, -100.0 * std::cos(a), 0.05);
        // Leaving the view takes the boss-point layer down.
        g_.throwActive = 0;
        PlayerAt(0.0f, 250.0f, 230.0f);
        Step();
        Step();
        EXPECT_EQ(g_.cameraState, 1);
        EXPECT_NE(CameraGetLayerMode(0, CameraGetTopLayer(0)), kCameraModeBossPoint);
    }
}

TEST_F(GolemCameraTest, TheScientistSideCameraNeverTakesTheWeakSpotOrBehindViews) {
    // Player 0 goes round: on the footholds in front, behind the golem, near
    // it, right by its head, in the pit; for a while flung by the golem.
    const VxVector tour[] = {{0.0f, 250.0f, 230.0f}, {0.0f, 250.0f, -230.0f}, {0.0f, 250.0f, 120.0f},
                             {0.0f, 250.0f, 50.0f},  {20.0f, 260.0f, -40.0f}, {0.0f, 250.0f, -230.0f},
                             {180.0f, 50.0f, 0.0f},  {0.0f, 250.0f, 230.0f},  {10.0f, 300.0f, 30.0f}};
    for (int variant = 0; variant < 2; ++variant) {
        SCOPED_TRACE(variant);
        g_ = GolemWork{};
        g_.variant = variant;
        g_.cameraNextState = 1;
        g_.cameraHeight = g_.smoothedCameraHeight = 200.0f;
        std::vector<int> seen(kGolemCameraStates, 0);
        for (int round = 0; round < 3; ++round) {
            for (const VxVector& p : tour) {
                PlayerAt(p.x, p.y, p.z);
                g_.throwActive = round == 1 && p.z == 50.0f ? 1 : 0;
                for (int f = 0; f < 4; ++f) {
                    Step();
                    ++seen[size_t(g_.cameraState)];
                }
            }
        }
        if (variant == 1) {
            EXPECT_EQ(seen[2], 0);
            EXPECT_EQ(seen[4], 0);
        } else {
            // The same tour takes the hero-side camera to both.
            EXPECT_GT(seen[2], 0);
            EXPECT_GT(seen[4], 0);
        }
        EXPECT_GT(seen[3], 0);
        EXPECT_GT(seen[7], 0);
    }
}

}  // namespace
