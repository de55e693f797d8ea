// The camera's motion requests: the stand-in runs a motion's frames by its step
// and then ends it, calling the end callback only when asked to.
#include <gtest/gtest.h>

#include "port/vx_motion.h"
#include "src/camera.h"
#include "src/memory.h"
#include "src/task.h"

namespace {

int g_ends = 0;
void CountEnd() { ++g_ends; }

class CameraMotionTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        FreeAllTasks();
        g_ends = 0;
        motion.frameCount = 10;
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
    }
    static void Run(int frames) {
        for (int i = 0; i < frames; ++i) ExecAllTaskLevels();
    }
    VxMotion motion{};
};

TEST_F(CameraMotionTest, AMotionEndsWhenTheNextStepWouldPassItsLastFrame) {
    struct Case {
        float step;
        uint32_t flags;
        int endRun;  // run on which the callback comes; 0 never
    };
    // Ten frames (last index 9): step 1 ends on the 9th run (frame 9), step 2 on
    // the 4th (frame 8, 8 + 2 > 9); without flag 0x20 no callback; hold and loop
    // never end.
    const Case cases[] = {{1.0f, kCameraMotionCallEnd, 9},
                          {2.0f, kCameraMotionCallEnd | kCameraMotionRotateAboutOrigin, 4},
                          {1.0f, 0, 0},
                          {1.0f, kCameraMotionCallEnd | kCameraMotionHold, 0},
                          {1.0f, kCameraMotionCallEnd | kCameraMotionLoop, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.endRun);
        SetUp();
        CameraMotionRequest request{};
        request.frameStep = c.step;
        request.motion = &motion;
        request.flags = c.flags;
        request.onEnd = CountEnd;
        ASSERT_EQ(CameraStartMotion(0, &request), 1);
        EXPECT_EQ(CameraBlocks[0].layerMode[kCameraMotionLayer], kCameraMotionLayer);
        for (int run = 1; run <= 30; ++run) {
            Run(1);
            EXPECT_EQ(g_ends, c.endRun != 0 && run >= c.endRun ? 1 : 0) << run;
        }
        if (c.endRun != 0) {
            EXPECT_EQ(CameraMotionFrame(), -1.0f);
            EXPECT_EQ(CameraBlocks[0].layerMode[kCameraMotionLayer], -1);
        }
    }
}

TEST_F(CameraMotionTest, ARequestWithoutMotionDataRunsNothing) {
    CameraMotionRequest request{};
    request.frameStep = 1.0f;
    request.flags = kCameraMotionCallEnd;
    request.onEnd = CountEnd;
    EXPECT_EQ(CameraStartMotion(0, &request), 1);
    Run(50);
    EXPECT_EQ(g_ends, 0);
    EXPECT_EQ(CameraStartMotion(4, &request), 0);
    EXPECT_EQ(CameraStartMotion(0, nullptr), 0);
}

}  // namespace
