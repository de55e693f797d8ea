// The cameras placed from data: the boss start camera's phases and its end,
// a boss request over a full layer stack, KLAMATH's height, ASHLAND's field of
// view, POINT, FIX and the miss camera that keeps its eye.
#include <gtest/gtest.h>

#include <cmath>

#include "support/camera_scene.h"
#include "port/vx_angle.h"

namespace {

using cameratest::CameraTestBase;
using cameratest::Dist;
using cameratest::kEyeHeight;

class CameraScriptedTest : public CameraTestBase {
protected:
    // A mode at layer 1 with adjust NONE, reading `area`.
    CameraLayer* AreaMode(int32_t mode) {
        CameraLayer* l = CameraSetMode(0, 1, mode);
        if (l != nullptr) l->area = &area_;
        CameraSetAdjust(1, 0, kCameraAdjustNone);
        return l;
    }
    CameraAreaEntry area_{};
};

TEST_F(CameraScriptedTest, BossInitClosesInSweepsAndEnds) {
    PlacePlayer(0, {0, 0, 0});
    StartCamera(1);
    const VxVector point{100, 20, -40};
    const CameraBossInitRequest request{1.0f, 0, &point, 100.0f, 50.0f, 0x4000};
    ASSERT_EQ(CameraStartBossInit(&request, 0), 1);
    const int32_t layer = CameraGetTopLayer(0);
    EXPECT_EQ(CameraGetLayerMode(0, layer), kCameraModeBossInit);
    Step(30);  // clock 30: radius 50 + (1 - 30 / 60) x 50
    EXPECT_NEAR(Dist(State().eye, point), 75.0f, 1e-3f);
    EXPECT_NEAR(State().eye.z, point.z, 1e-3f);  // yaw 0: along +x
    Step(30);                                    // clock 60: still the first phase, radius 50, no sweep
    EXPECT_NEAR(Dist(State().eye, point), 50.0f, 1e-3f);
    EXPECT_NEAR(State().eye.z, point.z, 1e-3f);
    Step(1);  // clock 61: the sweep has begun (91 units)
    EXPECT_NEAR(Dist(State().eye, point), 50.0f, 1e-3f);
    EXPECT_NEAR(std::fabs(State().eye.z - point.z), 50.0f * std::sin(91.0f * 6.2831853f / 65536.0f), 1e-2f);
    Step(299);  // clock 360: still running
    EXPECT_EQ(CameraGetTopLayer(0), layer);
    Step(1);  // clock 361: released
    EXPECT_LT(CameraGetTopLayer(0), layer);
    EXPECT_EQ(CameraGetLayerMode(0, layer), 0);
}

TEST_F(CameraScriptedTest, BossRequestOverAFullStackChangesNothing) {
    PlacePlayer(0, {0, 0, 0});
    StartCamera(1);
    ASSERT_NE(CameraSetMode(0, 15, kCameraModeFix2), nullptr);
    ASSERT_EQ(CameraGetTopLayer(0), 15);
    const VxVector point{0, 0, 0};
    const CameraBossInitRequest init{1.0f, 0, &point, 10.0f, 10.0f, 0};
    const CameraBossKlamathRequest klamath{&point, &point, 50.0f, 10.0f, 0, 0, 0, 0.5f};
    EXPECT_EQ(CameraStartBossInit(&init, 0), 0);
    EXPECT_EQ(CameraStartBossKlamath(0, &klamath), 0);
    EXPECT_EQ(CameraGetTopLayer(0), 15);
    EXPECT_EQ(CameraGetLayerMode(0, 15), kCameraModeFix2);
}

TEST_F(CameraScriptedTest, KlamathWithoutHeightOffsetUsesHalfTheDistance) {
    PlacePlayer(0, {100, 0, 0});
    StartCamera(1);
    area_.point = {0, 0, 0};
    area_.distance = 50.0f;
    area_.heightOffset = 0.0f;
    ASSERT_NE(AreaMode(kCameraModeKlamath), nullptr);
    Step();
    // h = 25; eye 50 beyond the player, away from the point; u = 150.
    EXPECT_NEAR(State().eye.x, 150.0f, 1e-3f);
    EXPECT_NEAR(State().eye.y, 25.0f, 1e-3f);
    EXPECT_NEAR(State().eye.z, 0.0f, 1e-3f);
    EXPECT_NEAR(State().target.y, (150.0f - 50.0f) * 25.0f / 150.0f, 1e-3f);
    area_.heightOffset = 8.0f;  // fixed on the first frame: no change
    Step();
    EXPECT_NEAR(State().eye.y, 25.0f, 1e-3f);
}

TEST_F(CameraScriptedTest, AshlandFieldOfViewFromTheArea) {
    PlacePlayer(0, {0, 0, 0});
    StartCamera(1);
    area_.eye = {0, 50, 100};
    area_.word58 = 0;  // below 10: 70 degrees
    area_.word5C = 0;  // speed 0: at once
    ASSERT_NE(AreaMode(kCameraModeAshland), nullptr);
    CameraBlocks[0].fieldOfView = 0x1000;
    Step();
    EXPECT_EQ(area_.word58, 70);
    EXPECT_EQ(CameraBlocks[0].fieldOfView, int32_t(70 * kDegreesToAngleF));
    EXPECT_NEAR(State().eye.z, 100.0f, 1e-3f);
    // 40 degrees at 5 a frame: 910 units a step toward 7281.
    area_.word58 = 40;
    area_.word5C = 5;
    Step();
    EXPECT_EQ(CameraBlocks[0].fieldOfView, 12743 - 910);
}

TEST_F(CameraScriptedTest, PointLooksThroughThePlayerFromTheAreaPoint) {
    PlacePlayer(0, {30, 0, 40});
    StartCamera(1);
    area_.point = {0, 0, 0};
    area_.distance = 20.0f;
    area_.heightOffset = 5.0f;
    ASSERT_NE(AreaMode(kCameraModePoint), nullptr);
    Step();
    // Target: the head raised by 5; the eye 20 further along (0.6, 0, 0.8).
    EXPECT_NEAR(State().target.y, kEyeHeight + 5.0f, 1e-3f);
    EXPECT_NEAR(State().eye.x, 30.0f + 12.0f, 1e-3f);
    EXPECT_NEAR(State().eye.z, 40.0f + 16.0f, 1e-3f);
}

TEST_F(CameraScriptedTest, MissCameraKeepsTheEyeOfItsFirstFrame) {
    PlacePlayer(0, {0, 0, 0});
    StartCamera(1);
    area_.eye = {10, 20, 30};
    area_.point = {0, 0, 0};
    ASSERT_NE(AreaMode(kCameraModeFix), nullptr);
    Step();
    EXPECT_NEAR(State().eye.y, 20.0f, 1e-3f);
    ASSERT_NE(CameraSetMode(0, 2, kCameraModeLeave), nullptr);
    CameraSetAdjust(2, 0, kCameraAdjustNone);
    for (int frame = 0; frame < 5; ++frame) {
        Object(0).pos.y -= 10.0f;  // falling
        Step();
        EXPECT_NEAR(State().eye.x, 10.0f, 1e-3f);
        EXPECT_NEAR(State().eye.y, 20.0f, 1e-3f);
        EXPECT_NEAR(State().target.y, Head(0).y, 1e-3f);
    }
}

}  // namespace
