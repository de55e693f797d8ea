// The ghost boss's cameras: the intro's one extra push after 240 frames for
// 50, the EASYSET glides that end exactly on their end points, and the USER
// camera that follows the sand timer.
#include <gtest/gtest.h>

#include <memory>

#include "src/boss/murkane/bogy_tail.h"
#include "src/camera/camera.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/player/player.h"
#include "tests/support/player_slots.h"

namespace {

class BogyCameraTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        slots_.Take(false, false);
        object_ = std::make_unique<ObjectWork>();
        work_ = std::make_unique<PlayerWork>();
        PlayerObjectWorks[0] = object_.get();
        PlayerWorks[0] = work_.get();
        StartCamera(1);
        boss_ = CreateTaskWithWorks(kTaskWorkObject, 2, &EmptyFunction, "camera owner");
        ASSERT_NE(boss_, nullptr);
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        FreeCamera();
        slots_.Restore();
    }
    static int32_t TopMode() { return CameraGetLayerMode(0, CameraGetTopLayer(0)); }
    static void Step() {
        ExecAllTaskLevels();
        SweepDeferredFree(0);
    }

    sampletest::PlayerSlotsAside slots_;
    std::unique_ptr<ObjectWork> object_;
    std::unique_ptr<PlayerWork> work_;
    Task* boss_ = nullptr;
};

TEST_F(BogyCameraTest, TheIntroPushesOnceAfter240FramesFor50) {
    const VxVector ghost = {120.0f, -35.0f, 60.0f};
    BogyIntroRequest r{};
    r.pushes = 1;
    r.pauseFrames = 0;
    r.pushFrames = 50;
    r.point = &ghost;
    r.timeStep = 1.0f;
    r.baseYaw = 0x8000;
    r.startDistance = 300.0f;
    r.endDistance = 150.0f;
    r.yawSweep = 0x4000;
    // A boss arena's cameras start without the stages' INIT layer.
    if (TopMode() == kCameraModeInit) CameraReleaseTopLayer(0);
    const int32_t below = TopMode();
    Task* intro = CreateBogyIntroCamera(boss_, &r);
    ASSERT_NE(intro, nullptr);
    EXPECT_EQ(TopMode(), kCameraModeBossInit);
    // The work the push shows: the ghost looked at from 150 along the yaw,
    // at height -10.
    const CameraWork& e = CameraEasySetBuffer[0];
    EXPECT_FLOAT_EQ(e.target.x, ghost.x);
    EXPECT_FLOAT_EQ(e.target.z, ghost.z);
    EXPECT_NEAR(e.eye.x, ghost.x, 1e-3);  // sin 0x8000 = 0
    EXPECT_NEAR(e.eye.z, ghost.z - 150.0f, 1e-3);
    EXPECT_FLOAT_EQ(e.eye.y, -10.0f);
    int pushedAt = -1, releasedAt = -1, pushes = 0;
    int32_t previous = TopMode();
    for (int frame = 1; frame <= 400; ++frame) {
        Step();
        const int32_t now = TopMode();
        if (now == kCameraModeEasySet && previous != kCameraModeEasySet) {
            ++pushes;
            pushedAt = frame;
        }
        if (now != kCameraModeEasySet && previous == kCameraModeEasySet) releasedAt = frame;
        previous = now;
    }
    EXPECT_EQ(pushes, 1);
    EXPECT_EQ(pushedAt, 240);
    EXPECT_EQ(releasedAt, 290);
    EXPECT_EQ(TopMode(), kCameraModeBossInit);
    // Its destructor takes the BOSSINIT layer away.
    FreeTask(intro);
    EXPECT_EQ(TopMode(), below);
}

TEST_F(BogyCameraTest, AGlideOfNFramesEndsExactlyOnItsEndPoints) {
    const BogyCameraPoints p = {
        {10.0f, 20.0f, 30.0f}, {-100.0f, 60.0f, 7.0f}, {210.0f, -40.0f, 0.1f}, {33.3f, 140.0f, -250.7f}};
    for (const int n : {1, 7, 30, 45}) {
        SCOPED_TRACE(n);
        Task* cam = CreateBogyCamera(boss_, &p);
        ASSERT_NE(cam, nullptr);
        EXPECT_EQ(TopMode(), kCameraModeEasySet);
        const CameraWork& e = CameraEasySetBuffer[0];
        EXPECT_FLOAT_EQ(e.eye.x, p.startEye.x);
        EXPECT_FLOAT_EQ(e.target.y, p.startLook.y);
        Step();  // holds
        BogyCameraGlide(cam, n);
        for (int k = 1; k <= n; ++k) {
            Step();
            if (k < n) {
                const float f = float(k) / float(n);
                EXPECT_NEAR(e.eye.z, p.startEye.z + (p.endEye.z - p.startEye.z) * f, 1e-2);
                EXPECT_NEAR(e.target.x, p.startLook.x + (p.endLook.x - p.startLook.x) * f, 1e-2);
            }
        }
        EXPECT_EQ(e.eye.x, p.endEye.x);
        EXPECT_EQ(e.eye.y, p.endEye.y);
        EXPECT_EQ(e.eye.z, p.endEye.z);
        EXPECT_EQ(e.target.x, p.endLook.x);
        EXPECT_EQ(e.target.y, p.endLook.y);
        EXPECT_EQ(e.target.z, p.endLook.z);
        // It holds there.
        Step();
        Step();
        EXPECT_EQ(e.eye.z, p.endEye.z);
        // Its destructor releases the layer and blends into the one below
        // with THREE2.
        const int32_t layer = CameraGetTopLayer(0);
        FreeTask(cam);
        EXPECT_LT(CameraGetTopLayer(0), layer);
        EXPECT_EQ(CameraBlocks[0].adjusts[CameraGetTopLayer(0)].number, kCameraAdjustThree2);
    }
}

TEST_F(BogyCameraTest, TheUserCameraLooksFiveAboveTheFollowedPointFromItsEye) {
    VxVector sand = {150.0f, -40.0f, 30.0f};
    VxVector eye = {300.0f, 140.0f, 0.0f};
    const int32_t layer = CameraGetTopLayer(0);
    StartBogyUserCamera(&sand, &eye, kCameraAdjustThree2);
    ASSERT_EQ(TopMode(), kCameraModeUser);
    eye.x = 0.0f;  // the eye was copied at the start
    CameraLayer& top = CameraBlocks[0].modes[CameraGetTopLayer(0)];
    ASSERT_NE(top.function, nullptr);
    for (const float z : {30.0f, 10.0f, -25.0f}) {
        sand.z = z;
        top.function(&CameraBlocks[0], &top);
        EXPECT_FLOAT_EQ(CameraWorkRecord.eye.x, 300.0f);
        EXPECT_FLOAT_EQ(CameraWorkRecord.target.x, 150.0f);
        EXPECT_FLOAT_EQ(CameraWorkRecord.target.y, -35.0f);
        EXPECT_FLOAT_EQ(CameraWorkRecord.target.z, z);
    }
    EndBogyUserCamera(kCameraAdjustNone);
    EXPECT_EQ(CameraGetTopLayer(0), layer);
}

}  // namespace
