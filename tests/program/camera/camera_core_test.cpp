// The camera core: the stage-start camera and the view it hands over, the
// split-screen viewports, the layer stack, the blend of the adjusters, the
// shake and the motion camera.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_motion.h"
#include "port/vx_state.h"
#include "support/camera_scene.h"

namespace {

using cameratest::CameraTestBase;
using cameratest::Dist;
using cameratest::kEyeHeight;

class CameraCoreTest : public CameraTestBase {};

// Where the current view puts a world point (view space: the eye at the
// origin looking down -z).
VxVector InView(const VxVector& world) {
    VxVector out{};
    vxTransformPoint(vxCurrentMatrix(), &out, &world);
    return out;
}

TEST_F(CameraCoreTest, InitOpensBehindAndAboveThePlayerAndHandsOverInItsSeventhFrame) {
    struct Case {
        int32_t yaw;
        VxVector behind;  // 60 back along the facing, the player's x axis: (cos yaw, 0, sin yaw)
    };
    const Case cases[] = {{0, {-60, 0, 0}}, {0x4000, {0, 0, -60}}, {0x8000, {60, 0, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.yaw);
        SetUp();
        CurrentStage = 5;
        const VxVector pos{100, 20, 50};
        PlacePlayer(0, pos, c.yaw);
        StartCamera(1);
        const VxVector eye{pos.x + c.behind.x, pos.y + 30, pos.z + c.behind.z};
        for (int frame = 0; frame < 7; ++frame) {
            Step();
            EXPECT_NEAR(State().eye.x, eye.x, 1e-3f) << frame;
            EXPECT_NEAR(State().eye.y, eye.y, 1e-3f) << frame;
            EXPECT_NEAR(State().eye.z, eye.z, 1e-3f) << frame;
            EXPECT_EQ(CameraGetTopLayer(0), frame < 6 ? 14 : 0) << frame;
        }
        // The view looks from the eye at the head.
        const VxVector head = InView(Head(0));
        EXPECT_NEAR(head.x, 0.0f, 1e-3f);
        EXPECT_NEAR(head.y, 0.0f, 1e-3f);
        EXPECT_NEAR(head.z, -Dist(eye, Head(0)), 1e-2f);
        EXPECT_EQ(vxProjection.fovX, 0x31C7);
        // CARMEL follows: the player walks away and the eye comes after it.
        for (int frame = 0; frame < 30; ++frame) {
            Object(0).pos.x += 2.0f;
            Step();
        }
        EXPECT_EQ(CameraGetLayerMode(0, 0), kCameraModeCarmel);
        const float d = Dist(State().eye, Object(0).pos);
        EXPECT_GE(d, 30.0f);
        EXPECT_LE(d, 70.0f);
        TearDown();
    }
}

TEST_F(CameraCoreTest, InitIsNeverSetFromStage60On) {
    for (int16_t stage : {60, 61}) {
        CurrentStage = stage;
        PlacePlayer(0, {0, 0, 0});
        StartCamera(1);
        EXPECT_EQ(CameraGetTopLayer(0), 0) << stage;
        EXPECT_EQ(CameraGetLayerMode(0, 14), kCameraModeNone) << stage;
    }
    CurrentStage = 59;
    CameraStartUpFlag = 1;
    StartCamera(1);
    EXPECT_EQ(CameraGetLayerMode(0, 14), kCameraModeNone);
    EXPECT_EQ(CameraStartUpFlag, 0);
}

// EDITOR2 right after the start looks from the origin at the origin: the look
// vector is all zero and the view looks along +x instead.
TEST_F(CameraCoreTest, AnAllZeroLookVectorLooksAlongX) {
    StartCamera(1);
    CameraPushMode(0, kCameraModeEditor2);
    Step(2);
    EXPECT_EQ(State().eye.x, 0.0f);
    EXPECT_EQ(State().look.x, 0.0f);
    EXPECT_EQ(State().look.y, 0.0f);
    EXPECT_EQ(State().look.z, 0.0f);
    const VxVector ahead = InView({10, 0, 0});
    EXPECT_NEAR(ahead.x, 0.0f, 1e-3f);
    EXPECT_NEAR(ahead.y, 0.0f, 1e-3f);
    EXPECT_NEAR(ahead.z, -10.0f, 1e-3f);
}

TEST_F(CameraCoreTest, SplitScreenViewportsAndFieldOfView) {
    // Two cameras side by side see through half the width.
    const int32_t split = 2 * static_cast<int32_t>(std::atan(0.5 * std::tan(0.6108118)) * kRadiansToAngle);
    ASSERT_EQ(split, 0x1B70);
    struct Case {
        uint8_t layout, single;
        float rects[2][4];  // x, y, w, h of cameras 0 and 1
        int32_t fov;
    };
    const Case cases[] = {
        {0, 0, {{0, 0, 320, 480}, {320, 0, 320, 480}}, split},
        {1, 0, {{0, 0, 640, 240}, {0, 240, 640, 240}}, 0x31C7},
        {0, 1, {{0, 0, 640, 480}, {0, 0, 640, 480}}, 0x31C7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "layout " << int(c.layout) << " single " << int(c.single));
        StartCamera(2);
        CameraSplitLayout = c.layout;
        CameraSingleViewport = c.single;
        Step();
        for (int camera = 0; camera < 2; ++camera) {
            EXPECT_EQ(CameraBlocks[camera].fieldOfView, c.fov) << camera;
            CameraApplyView(camera);
            float viewport[6], scissor[4];
            vxGetViewport(viewport);
            vxGetScissor(scissor);
            for (int i = 0; i < 4; ++i) {
                EXPECT_FLOAT_EQ(viewport[i], c.rects[camera][i]) << camera << " viewport " << i;
                EXPECT_FLOAT_EQ(scissor[i], c.rects[camera][i]) << camera << " scissor " << i;
            }
            EXPECT_EQ(vxProjection.fovX, c.fov);
        }
    }
}

TEST_F(CameraCoreTest, FifteenPushesFillTheLayersAndReleaseFallsBack) {
    StartCamera(1);
    for (int layer = 1; layer < 16; ++layer) {
        CameraLayer* l = CameraPushMode(0, kCameraModeFix2);
        ASSERT_NE(l, nullptr) << layer;
        EXPECT_EQ(l, &CameraBlocks[0].modes[layer]);
    }
    EXPECT_EQ(CameraPushMode(0, kCameraModeFix2), nullptr);
    EXPECT_EQ(CameraGetTopLayer(0), 15);

    // Releasing a layer below the top clears only its number.
    CameraReleaseLayer(7, 0);
    EXPECT_EQ(CameraGetTopLayer(0), 15);
    EXPECT_EQ(CameraGetLayerMode(0, 7), kCameraModeNone);

    // Releasing the top over layer 0 alone makes layer 0 the top, timers 0.
    StartCamera(1);
    CameraSetAdjust(0, 0, kCameraAdjustThree1);
    CameraPushMode(0, kCameraModeFix2);
    Step(5);
    ASSERT_EQ(CameraBlocks[0].modes[1].timer, 5);
    ASSERT_EQ(CameraBlocks[0].adjusts[1].timer, 4);  // the adjust step is skipped in the first pass
    CameraBlocks[0].modes[0].timer = 9;
    CameraBlocks[0].adjusts[0].timer = 9;
    CameraReleaseTopLayer(0);
    EXPECT_EQ(CameraGetTopLayer(0), 0);
    EXPECT_EQ(CameraBlocks[0].modes[0].timer, 0);
    EXPECT_EQ(CameraBlocks[0].adjusts[0].timer, 0);
    // Layer 0 is never released.
    CameraReleaseLayer(0, 0);
    EXPECT_EQ(CameraGetLayerMode(0, 0), kCameraModeCarmel);
}

TEST_F(CameraCoreTest, TablesRefuseIndicesOutsideThem) {
    StartCamera(1);
    struct Case {
        int32_t camera, layer, mode;
    };
    const Case cases[] = {{0, 1, 28}, {0, 1, -1}, {0, 16, 3}, {0, -1, 3}, {4, 1, 3}, {-1, 1, 3}};
    for (const Case& c : cases) {
        EXPECT_EQ(CameraSetMode(c.camera, c.layer, c.mode), nullptr) << c.camera << " " << c.layer << " " << c.mode;
        EXPECT_EQ(CameraSetAreaMode(c.layer, c.camera, c.mode, 1), nullptr);
    }
    EXPECT_EQ(CameraGetTopLayer(0), 0);
    EXPECT_EQ(CameraSetAdjust(0, 0, 14), 0);
    EXPECT_EQ(CameraSetAdjust(0, 0, -1), 0);
    EXPECT_EQ(CameraSetAdjust(3, 0, 2), 0);  // above the top
    EXPECT_EQ(CameraSetAdjust(0, 0, 13), 1);
}

// A USER layer whose callback asks for a fixed camera: target, angles and
// distance, or eye and target.
struct Wanted {
    int32_t kind = 0;
    VxVector eye{}, target{};
    int32_t angleY = 0;
    float distance = 50.0f;
};
Wanted g_wanted;
void WantedCamera(CameraBlock*, CameraLayer*) {
    CameraWork& w = CameraWorkRecord;
    w.resolveKind = g_wanted.kind;
    w.eye = g_wanted.eye;
    w.target = g_wanted.target;
    w.angleX = 0;
    w.angleY = g_wanted.angleY;
    w.angleZ = 0;
    w.distance = g_wanted.distance;
}

TEST_F(CameraCoreTest, Three1StandsStillFirstAndReachesTheModeAtFrame60) {
    StartCamera(1);
    g_wanted = {};
    g_wanted.eye = {0, 0, 0};
    g_wanted.target = {0, 0, -50};
    CameraPushUserMode(0, WantedCamera);
    Step(2);
    ASSERT_EQ(State().eye.x, 0.0f);
    g_wanted.eye = {120, 30, 0};
    g_wanted.target = {120, 30, -50};
    ASSERT_EQ(CameraSetAdjust(1, 0, kCameraAdjustThree1), 1);
    // Each frame k moves k / 60 of what is left.
    float last = 0.0f, expected = 0.0f;
    for (int frame = 0; frame <= 60; ++frame) {
        Step();
        const float x = State().eye.x;
        expected += (120.0f - expected) * static_cast<float>(frame) / 60.0f;
        EXPECT_NEAR(x, expected, 1e-3f) << frame;
        EXPECT_GE(x, last) << frame;
        EXPECT_LE(x, 120.0f) << frame;
        last = x;
    }
    EXPECT_EQ(last, 120.0f);
    EXPECT_EQ(State().eye.x, 120.0f);
    EXPECT_EQ(State().eye.y, 30.0f);
    Step();
    EXPECT_EQ(State().eye.x, 120.0f);
}

TEST_F(CameraCoreTest, AnAngleBlendTakesTheShorterArc) {
    StartCamera(1);
    g_wanted = {};
    g_wanted.kind = 3;
    g_wanted.angleY = 0xF000;
    CameraPushUserMode(0, WantedCamera);
    Step(2);
    ASSERT_EQ(static_cast<int16_t>(State().angleY), -0x1000);
    g_wanted.angleY = 0x1000;
    CameraSetAdjust(1, 0, kCameraAdjustThree1);
    int32_t last = -0x1000;
    bool crossedZero = false;
    for (int frame = 0; frame < 61; ++frame) {
        Step();
        const int32_t a = static_cast<int16_t>(State().angleY);
        EXPECT_GE(a, last) << frame;
        EXPECT_LE(a, 0x1000) << frame;
        crossedZero = crossedZero || (last < 0 && a >= 0);
        last = a;
    }
    EXPECT_TRUE(crossedZero);
    EXPECT_EQ(last, 0x1000);
}

TEST_F(CameraCoreTest, ShakeSustainsDecaysAndStops) {
    struct Case {
        int32_t timer;
        int sustainFrames;  // frames in state 1 before the decay; -1 never ends
    };
    const Case cases[] = {{0, 1}, {3, 4}, {-1, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.timer);
        StartCamera(1);
        Step();
        CameraBlock& b = CameraBlocks[0];
        b.shakeState = 1;
        b.shakeTimer = c.timer;
        b.shakeAmplitude = 8.0f;
        crt::srand(1234);
        int32_t r[3];
        crt::srand(1234);
        for (int32_t& v : r) v = crt::rand();
        crt::srand(1234);
        Step();
        EXPECT_FLOAT_EQ(b.shakeOffset.x, (r[0] / 32768.0f - 0.5f) * 8.0f);
        EXPECT_FLOAT_EQ(b.shakeOffset.z, (r[2] / 32768.0f - 0.5f) * 8.0f);
        if (c.sustainFrames < 0) {
            Step(500);
            EXPECT_EQ(b.shakeState, 1);
            EXPECT_EQ(b.shakeTimer, -1);
            continue;
        }
        Step(c.sustainFrames - 1);
        ASSERT_EQ(b.shakeState, 2);
        for (int frame = 60; frame > 0; --frame) {
            Step();
            const float bound = 0.5f * 8.0f * static_cast<float>(frame) / 60.0f;
            EXPECT_LE(std::fabs(b.shakeOffset.y), bound) << frame;
            EXPECT_EQ(b.shakeState, frame > 1 ? 2 : 0) << frame;
        }
        EXPECT_EQ(b.shakeOffset.x, 0.0f);
        // The view is built from the eye plus the offset.
        b.shakeState = 1;
        b.shakeTimer = 5;
        Step();
        CameraApplyView(0);
        EXPECT_EQ(b.view.px, State().eye.x + b.shakeOffset.x);
        b.shakeState = 0;
    }
}

// Camera 0 at (5, 6, 7) looking down -z through a USER layer at layer 1.
void StartFixedCamera() {
    StartCamera(1);
    g_wanted = {};
    g_wanted.eye = {5, 6, 7};
    g_wanted.target = {5, 6, -50};
    CameraPushUserMode(0, WantedCamera);
    cameratest::CameraPlayers::Step(2);
}

int g_motionEnds = 0;
void CountMotionEnd() { ++g_motionEnds; }

TEST_F(CameraCoreTest, AMotionEndsWhereTheNextStepPassesItsLastFrame) {
    struct Case {
        float step;
        uint32_t flags;
        int endFrame;  // the pass in which the motion ends; 0 never
    };
    // Ten frames (last index 9): step 1 evaluates frames 1 to 8 and ends on the
    // ninth pass; step 2 ends on the fourth (8 + 2 > 9).
    const Case cases[] = {{1.0f, kCameraMotionCallEnd, 9},
                          {2.0f, kCameraMotionCallEnd, 4},
                          {1.0f, kCameraMotionCallEnd | kCameraMotionHold, 0},
                          {1.0f, kCameraMotionCallEnd | kCameraMotionLoop, 0},
                          {1.0f, 0, 9}};
    VxMotion motion{};
    motion.frameCount = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.step << " " << c.flags);
        StartFixedCamera();
        g_motionEnds = 0;
        VxVector origin{300, 0, 0};
        CameraMotionRequest request{};
        request.frameStep = c.step;
        request.motion = &motion;
        request.origin = &origin;
        request.flags = c.flags;
        request.onEnd = CountMotionEnd;
        ASSERT_EQ(CameraStartMotion(0, &request), 1);
        EXPECT_EQ(CameraMotionActive, 1);
        for (int pass = 1; pass <= 20; ++pass) {
            Step();
            const bool running = c.endFrame == 0 || pass < c.endFrame;
            ASSERT_EQ(CameraGetTopLayer(0), running ? kCameraMotionLayer : 1) << pass;
            if (running) {
                // No tracks: the eye at the origin, looking down -z.
                EXPECT_EQ(State().eye.x, 300.0f) << pass;
                EXPECT_EQ(State().target.z, -1.0f) << pass;
            }
        }
        EXPECT_EQ(g_motionEnds, (c.endFrame != 0 && (c.flags & kCameraMotionCallEnd)) ? 1 : 0);
        if (c.endFrame != 0) {
            EXPECT_EQ(CameraMotionActive, 0);
            EXPECT_EQ(State().eye.x, 5.0f);
        }
    }
}

TEST_F(CameraCoreTest, AMotionEndingWithFlag8BlendsBackInsteadOfJumping) {
    VxMotion motion{};
    motion.frameCount = 3;
    for (bool blend : {false, true}) {
        SCOPED_TRACE(blend);
        StartFixedCamera();
        VxVector origin{300, 0, 0};
        CameraMotionRequest request{};
        request.frameStep = 1.0f;
        request.motion = &motion;
        request.origin = &origin;
        request.flags = blend ? kCameraMotionEndRelative : 0;
        CameraStartMotion(0, &request);
        Step();  // frame 1
        ASSERT_EQ(State().eye.x, 300.0f);
        Step();  // frame 2 + 1 > 2: the motion ends
        ASSERT_EQ(CameraGetTopLayer(0), 1);
        EXPECT_EQ(CameraBlocks[0].adjusts[1].number, blend ? kCameraAdjustRelative1 : kCameraAdjustNone);
        // Without flag 8 the saved camera is back at once; with it the blend
        // starts from the motion's camera and moves 1/60 of the way next.
        EXPECT_EQ(State().eye.x, blend ? 300.0f : 5.0f);
        Step();
        EXPECT_NEAR(State().eye.x, blend ? 300.0f + (5.0f - 300.0f) / 60.0f : 5.0f, 1e-3f);
    }
}

TEST_F(CameraCoreTest, AMotionTurnsAboutTheOriginByItsYaw) {
    VxMotion motion{};
    motion.frameCount = 100;
    StartCamera(1);
    VxVector origin{10, 0, 20};
    CameraMotionRequest request{};
    request.frameStep = 1.0f;
    request.motion = &motion;
    request.origin = &origin;
    request.yaw = 0x4000;
    request.flags = kCameraMotionRotateAboutOrigin;
    CameraStartMotion(0, &request);
    Step();
    // The look (0, 0, -1) turned a quarter about y.
    EXPECT_NEAR(State().eye.x, 10.0f, 1e-4f);
    EXPECT_NEAR(std::fabs(State().look.x), 1.0f, 1e-4f);
    EXPECT_NEAR(State().look.z, 0.0f, 1e-4f);
    EXPECT_EQ(CameraStartMotion(0, nullptr), 0);
    EXPECT_EQ(CameraStartMotion(4, &request), 0);
}

}  // namespace
