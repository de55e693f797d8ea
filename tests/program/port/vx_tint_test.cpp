// The colour tint: window lookups, the fades at window edges, the shipped tables
// (all white) and the tint reaching the drawn picture.
#include <gtest/gtest.h>

#include "port/vx_immediate.h"
#include "port/vx_state.h"
#include "port/vx_tint.h"
#include "src/kernel/tint.h"
#include "tests/support/screen_scene.h"

namespace {

using screentest::NearColor;
using screentest::ScreenScene;

void ExpectRegister(float r, float g, float b) {
    const float* reg = vxport::PixelRegister(kTintRegister);
    EXPECT_NEAR(reg[0], r, 1e-5f);
    EXPECT_NEAR(reg[1], g, 1e-5f);
    EXPECT_NEAR(reg[2], b, 1e-5f);
    EXPECT_EQ(reg[3], 1.0f);
}

TEST(TintTest, AWindowHoldsItsColourAndFadesToWhiteOverThirtyUnits) {
    const TintWindow w[] = {{100.0f, 200.0f, 0.2f, 0.4f, 0.6f}};
    struct Case {
        float t;
        float r, g, b;
    };
    const Case cases[] = {
        {60.0f, 1.0f, 1.0f, 1.0f},   // far before
        {70.0f, 1.0f, 1.0f, 1.0f},   // exactly start - 30: white
        {85.0f, 0.6f, 0.7f, 0.8f},   // halfway into the fade: 0.5 + 0.5 x colour
        {100.0f, 0.2f, 0.4f, 0.6f},  // at the start
        {200.0f, 0.2f, 0.4f, 0.6f},  // at the end
        {215.0f, 0.6f, 0.7f, 0.8f},  // end + 15: halfway
        {230.0f, 1.0f, 1.0f, 1.0f},  // end + 30
        {500.0f, 1.0f, 1.0f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        ApplyTintWindows(w, 1, c.t);
        ExpectRegister(c.r, c.g, c.b);
    }
}

TEST(TintTest, GapsShorterThanSixtyStayWhiteAndLongerGapsFadeFromBothSides) {
    const TintWindow close[] = {{100.0f, 200.0f, 0.0f, 0.0f, 0.0f}, {250.0f, 300.0f, 0.0f, 0.0f, 0.0f}};
    for (float t : {201.0f, 210.0f, 225.0f, 249.0f}) {
        ApplyTintWindows(close, 2, t);
        ExpectRegister(1.0f, 1.0f, 1.0f);
    }
    const TintWindow apart[] = {{100.0f, 200.0f, 0.0f, 0.0f, 0.0f}, {300.0f, 400.0f, 0.3f, 0.3f, 0.3f}};
    ApplyTintWindows(apart, 2, 210.0f);  // f = 1/3 after the first window
    ExpectRegister(1.0f / 3.0f, 1.0f / 3.0f, 1.0f / 3.0f);
    ApplyTintWindows(apart, 2, 250.0f);
    ExpectRegister(1.0f, 1.0f, 1.0f);
    ApplyTintWindows(apart, 2, 285.0f);  // f = 1/2 before the second window
    ExpectRegister(0.65f, 0.65f, 0.65f);
    ApplyTintWindows(apart, 2, 350.0f);
    ExpectRegister(0.3f, 0.3f, 0.3f);
}

TEST(TintTest, TheShippedTablesAreWhiteAndUnknownKeysAreWhite) {
    vxSetColorTint(0.25f);
    ExpectRegister(0.25f, 0.25f, 0.25f);
    struct Case {
        int32_t event;
        float frame;
    };
    for (const Case& c : {Case{100, 10.0f}, Case{100, 200.0f}, Case{360, 180.0f}, Case{5, 50.0f}}) {
        vxSetColorTint(0.25f);
        ApplyEventTint(c.event, c.frame);
        ExpectRegister(1.0f, 1.0f, 1.0f);
    }
    vxSetColorTint(0.25f);
    ApplyMovieTint(401, 200.0f);
    ExpectRegister(1.0f, 1.0f, 1.0f);
    vxSetColorTint(0.25f);
    ApplyStageTint(10.0f);
    ExpectRegister(1.0f, 1.0f, 1.0f);
    CurrentEvent = -1;
}

class TintPictureTest : public ScreenScene {};

TEST_F(TintPictureTest, AColouredWindowTintsTheDrawnFrame) {
    const TintWindow w[] = {{0.0f, 100.0f, 1.0f, 0.5f, 0.0f}};
    ApplyTintWindows(w, 1, 50.0f);
    // A white triangle of the model programs in the middle of the frame.
    vxBeginPolygon3D(0);
    const VxColoredVertex3D tri[3] = {{-2, -2, -10, 0xFFFFFFFFu}, {2, -2, -10, 0xFFFFFFFFu}, {0, 2, -10, 0xFFFFFFFFu}};
    vxDrawColoredStrip3D(tri, 3);
    const auto frame = Frame();
    vxSetColorTint(1.0f);
    EXPECT_TRUE(NearColor(Pixel(frame, 320, 240), 0xFFFF8000u, 2)) << std::hex << Pixel(frame, 320, 240);
    EXPECT_TRUE(NearColor(Pixel(frame, 20, 20), 0xFF000000u)) << std::hex << Pixel(frame, 20, 20);
}

}  // namespace
