// Screen viewports (kinds 0-2, save and restore), direction angles, and the
// frame load probes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "port/app_shell.h"
#include "port/vx_state.h"
#include "port/vx_view.h"
#include "src/kernel/frame_probe.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/kernel/screen_viewport.h"

namespace {

class ViewportTest : public ::testing::Test {
protected:
    void SetUp() override {
        ScreenWidth = 640.0f;
        ScreenHeight = 480.0f;
        vxport::ResetShadows();
        vxSetBackBufferSize(640.0f, 480.0f);
        vxInitLibrary();
        vxSetPerspective(0x31C7, 4.0f / 3.0f, 1.0f, 100000.0f);
        ResetScreenViewport();
    }
    static void Viewport(float out[4]) { vxport::GetViewportPixels(out); }
    static void Scissor(float out[4]) { vxport::GetScissorPixels(out); }
};

struct KindCase {
    const char* what;
    ScreenViewportRecord record;
    int32_t kind;
    float cx, cy, sx, sy;
};

class ApplyKindTest : public ViewportTest, public ::testing::WithParamInterface<KindCase> {};

TEST_P(ApplyKindTest, ChoosesCentreAndSizeAndSetsScreenViewportScissorAndProjection) {
    const KindCase c = GetParam();
    SetScreenViewport(&c.record);
    ApplyScreenViewport(c.kind);
    EXPECT_EQ(AppliedViewportCenter[0], c.cx) << c.what;
    EXPECT_EQ(AppliedViewportCenter[1], c.cy) << c.what;
    EXPECT_EQ(AppliedViewportSize[0], c.sx) << c.what;
    EXPECT_EQ(AppliedViewportSize[1], c.sy) << c.what;
    EXPECT_EQ(vxScreen.cx, c.cx);
    EXPECT_EQ(vxScreen.cy, c.cy);
    EXPECT_EQ(vxScreen.w, c.sx);
    EXPECT_EQ(vxScreen.h, c.sy);
    // The device rectangle: centre - size / 2 and the size, in whole pixels at 640 x 480.
    float vp[4], sc[4];
    Viewport(vp);
    Scissor(sc);
    const float x = std::trunc(c.cx - c.sx / 2.0f + 0.1f), y = std::trunc(c.cy - c.sy / 2.0f + 0.1f);
    EXPECT_EQ(vp[0], x) << c.what;
    EXPECT_EQ(vp[1], y) << c.what;
    EXPECT_EQ(vp[2], std::trunc(c.sx + 0.1f)) << c.what;
    EXPECT_EQ(vp[3], std::trunc(c.sy + 0.1f)) << c.what;
    EXPECT_EQ(sc[0], c.cx - c.sx / 2.0f);
    EXPECT_EQ(sc[2], c.sx);
    EXPECT_FLOAT_EQ(vxProjection.aspect, c.sx / c.sy);
    EXPECT_EQ(vxProjection.nearZ, 1.0f);
    EXPECT_EQ(vxProjection.farZ, 100000.0f);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, ApplyKindTest,
    ::testing::Values(
        KindCase{"full screen, kind 0", {0, 0, 640, 480, 320, 240, 320, 240}, 0, 320, 240, 640, 480},
        KindCase{"kind 0 after a half record", {0, 0, 320, 480, 160, 240, 320, 240}, 0, 320, 240, 640, 480},
        KindCase{"left half, kind 1", {0, 0, 320, 480, 160, 240, 320, 240}, 1, 160, 240, 320, 480},
        KindCase{"left half, kind 2", {0, 0, 320, 480, 160, 240, 320, 240}, 2, 320, 240, 321, 480},
        KindCase{"top half, kind 2", {0, 0, 640, 240, 320, 120, 320, 240}, 2, 320, 240, 640, 241},
        KindCase{"right half, kind 2", {320, 0, 640, 480, 480, 240, 320, 240}, 2, 320, 240, 640, 480},
        KindCase{"right edge in cell 20, kind 2", {321, 0, 641, 480, 480, 240, 320, 240}, 2, 320, 240, 321, 480},
        KindCase{"bottom edge in cell 15, kind 2", {0, 241, 640, 481, 320, 360, 320, 240}, 2, 320, 240, 640, 241}));

TEST_F(ViewportTest, TheRecordBecomesSizeCentresAndCellEdges) {
    const ScreenViewportRecord r{64, 32, 320, 480, 192, 256, 300, 200};
    SetScreenViewport(&r);
    const ScreenViewport& v = CurrentScreenViewport;
    EXPECT_EQ(v.width, 256.0f);
    EXPECT_EQ(v.height, 448.0f);
    EXPECT_EQ(v.centerX, 192.0f);
    EXPECT_EQ(v.centerY, 256.0f);
    EXPECT_EQ(v.gridCenterX, 300.0f);
    EXPECT_EQ(v.gridCenterY, 200.0f);
    EXPECT_EQ(v.leftCell, 2.0f);
    EXPECT_EQ(v.topCell, 1.0f);
    EXPECT_EQ(v.rightCell, 319.0f / 32.0f);  // a quotient, not rounded
    EXPECT_EQ(v.bottomCell, 479.0f / 32.0f);
}

TEST_F(ViewportTest, AnUnknownKindChangesNothing) {
    const ScreenViewportRecord half{0, 0, 320, 480, 160, 240, 320, 240};
    SetScreenViewport(&half);
    VxScreen before;
    std::memcpy(&before, &vxScreen, sizeof before);
    float vpBefore[4], vpAfter[4];
    Viewport(vpBefore);
    ApplyScreenViewport(3);
    Viewport(vpAfter);
    EXPECT_EQ(std::memcmp(&before, &vxScreen, sizeof before), 0);
    EXPECT_EQ(std::memcmp(vpBefore, vpAfter, sizeof vpBefore), 0);
    EXPECT_EQ(AppliedViewportSize[0], 640.0f);
}

TEST_F(ViewportTest, SaveChangeRestoreLeavesScreenViewportAndAngleAsBefore) {
    VxScreen screenBefore;
    std::memcpy(&screenBefore, &vxScreen, sizeof screenBefore);
    const ScreenViewport viewportBefore = CurrentScreenViewport;
    const int32_t angleBefore = vxProjection.fovX;
    SaveScreenViewport();

    const ScreenViewportRecord half{0, 0, 320, 480, 160, 240, 320, 240};
    SetScreenViewport(&half);
    ApplyScreenViewport(1);
    vxSetPerspective(0x2000, 0.5f, 1.0f, 100000.0f);
    ASSERT_NE(vxProjection.fovX, angleBefore);

    RestoreScreenViewport();
    EXPECT_EQ(std::memcmp(&screenBefore, &vxScreen, sizeof screenBefore), 0);
    EXPECT_EQ(std::memcmp(&viewportBefore, &CurrentScreenViewport, sizeof viewportBefore), 0);
    EXPECT_EQ(vxProjection.fovX, angleBefore);
    EXPECT_FLOAT_EQ(vxProjection.aspect, 640.0f / 480.0f);
    float vp[4];
    Viewport(vp);
    EXPECT_EQ(vp[0], 0.0f);
    EXPECT_EQ(vp[2], 640.0f);
    EXPECT_EQ(vp[3], 480.0f);
}

// ---- direction angles

// pitch = asin(z) and yaw = -atan2(x, y), in 65,536ths of a turn with pi as 3.141592.
int32_t Units(double radians) { return static_cast<int32_t>(radians * 32768.0 / 3.141592); }

TEST(VectorToAngles, PolesNearAxisAndGeneralDirections) {
    struct Case {
        float x, y, z;
        int32_t pitch, yaw;
    } const cases[] = {
        {0.0f, 0.0f, 1.0f, 0x4000, 0},
        {0.0f, 0.0f, -1.0f, 0xC000, 0},
        {0.001f, -0.0015f, 0.3f, 0x4000, 0},   // |x|, |y| below the limit, z above 0
        {-0.001f, 0.001f, -0.2f, 0xC000, 0},   // and below 0
        {0.005f, 0.0f, 0.999965f, 0x4000, 0},  // z above 0.99996
        {0.0f, 0.6f, 0.8f, Units(std::asin(0.8)), 0},
        {1.0f, 0.0f, 0.0f, 0, Units(-std::atan2(1.0, 0.0))},
        {0.6f, 0.0f, -0.8f, Units(std::asin(-0.8)), Units(-std::atan2(0.6, 0.0))},
        {-0.48f, 0.64f, 0.6f, Units(std::asin(0.6)), Units(-std::atan2(-0.48, 0.64))},
    };
    for (const Case& c : cases) {
        int32_t pitch = -1, yaw = -1;
        VectorToAngles(&pitch, &yaw, c.x, c.y, c.z);
        EXPECT_EQ(pitch, c.pitch) << c.x << " " << c.y << " " << c.z;
        EXPECT_EQ(yaw, c.yaw) << c.x << " " << c.y << " " << c.z;
    }
    EXPECT_EQ(Units(std::asin(0.8)), 9672);  // the formula by hand: 0.927295 rad
}

// ---- frame load probes

class ProbeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ProbeTickCounter = 0;
        ProbeClockRate = 0;
        ProbeFrameMark = 0;
        ProbeLevel6Mark = 0;
    }
};

TEST_F(ProbeTest, ThousandthsOfASixtiethOfASecond) {
    ProbeClockRate = 4u * 60u * 1000u;  // 1,000 ticks per frame
    ProbeTickCounter = 0;
    EXPECT_EQ(ProbeFrameStart(), 0.0f);
    ProbeTickCounter = -1000;  // the time is -counter
    EXPECT_EQ(ProbeSinceLastMark(), 1000.0f);
    ProbeTickCounter = -1250;
    EXPECT_EQ(ProbeSinceLastMark(), 250.0f);
    EXPECT_EQ(ProbeFrameMark, 1250);
    EXPECT_EQ(ProbeLevel6Start(), 0.0f);  // the level-6 mark stays 0
    ProbeTickCounter = -500;
    EXPECT_EQ(ProbeFrameStart(), 500.0f);
    EXPECT_EQ(FrameStartLoad, 500.0f);
}

TEST_F(ProbeTest, WithNoClockEveryProbeIsNotANumber) {
    EXPECT_TRUE(std::isnan(ProbeFrameStart()));
    EXPECT_TRUE(std::isnan(FrameStartLoad));
    EXPECT_TRUE(std::isnan(ProbeSinceLastMark()));
    EXPECT_TRUE(std::isnan(ProbeLevel6Start()));
    EXPECT_TRUE(std::isnan(Level6Load));
    // The next measure again runs from mark 0.
    ProbeClockRate = 240000;
    ProbeTickCounter = -2000;
    EXPECT_EQ(ProbeSinceLastMark(), 2000.0f);
}

// The frame driver opens every frame on the whole screen and restarts the probes:
// a split viewport and a running tick count left by the last frame are gone, and
// the frame-start load it stores is measured from the reset counter.
TEST_F(ProbeTest, EveryFrameStartsOnTheWholeScreenWithTheProbesReset) {
    InstallAllocatorTable();
    ResetMainStateForStart();
    GameMainState = 3;  // a state without work
    const ScreenViewportRecord half = {0.0f, 0.0f, 320.0f, 240.0f, 160.0f, 120.0f, 160.0f, 120.0f};
    SetScreenViewport(&half);
    ApplyScreenViewport(1);
    ASSERT_EQ(AppliedViewportSize[0], 320.0f);
    ProbeClockRate = 4u * 60u * 1000u;
    ProbeTickCounter = -3000;
    ProbeFrameMark = 77;
    FrameStartLoad = 123.0f;
    EXPECT_EQ(RunFrame(), 0);
    EXPECT_EQ(CurrentScreenViewport.width, 640.0f);
    EXPECT_EQ(CurrentScreenViewport.height, 480.0f);
    EXPECT_EQ(AppliedViewportCenter[0], 320.0f);
    EXPECT_EQ(AppliedViewportCenter[1], 240.0f);
    EXPECT_EQ(AppliedViewportSize[0], 640.0f);
    EXPECT_EQ(AppliedViewportSize[1], 480.0f);
    EXPECT_EQ(ProbeTickCounter, 0);
    EXPECT_EQ(ProbeFrameMark, 0);
    EXPECT_EQ(FrameStartLoad, 0.0f);
    EXPECT_EQ(Level6Load, 0.0f);
    SweepDeferredFree(1);
}

}  // namespace
