// The shared draws off-screen: a chunk model scaled by a vector covers the
// scaled area (its bounding radius put back after), and the ground shade
// darkens what lies under it.
#include <gtest/gtest.h>

#include "port/vx_chunk.h"
#include "port/vx_math.h"
#include "port/vx_object.h"
#include "src/boss/golem/golem_sub.h"
#include "src/object/ground_shade.h"
#include "tests/support/model_scene.h"

namespace {

int Red(uint32_t p) { return static_cast<int>((p >> 16) & 0xFF); }
int Green(uint32_t p) { return static_cast<int>((p >> 8) & 0xFF); }

class SubDrawTest : public modeltest::ModelScene {};

TEST_F(SubDrawTest, AChunkModelScaledByAVectorCoversTheScaledArea) {
    modeltest::ColourQuad quad(0, 255, 0);
    quad.model.r = 0.6f;
    int px = 0, py = 0;
    // 0.6 to the right and 0.6 up: outside the quad's half width of 0.4, inside
    // once x is scaled by 2 (0.8); y stays at scale 1.
    Project(0.6f, 0.0f, &px, &py);
    ClearFrame();
    vxPushMatrix();
    vxDrawChunkModel(&quad.model);
    vxPopMatrix();
    EXPECT_EQ(Green(Pixel(Frame(), px, py)), 0);

    ClearFrame();
    const VxVector scale = {2.0f, 1.0f, 1.0f};
    vxPushMatrix();
    DrawChunkModelScaled(&scale, &quad.model);
    vxPopMatrix();
    const std::vector<uint8_t> frame = Frame();
    EXPECT_GT(Green(Pixel(frame, px, py)), 200);
    int qx = 0, qy = 0;
    Project(0.0f, 0.6f, &qx, &qy);
    EXPECT_EQ(Green(Pixel(frame, qx, qy)), 0);
    EXPECT_FLOAT_EQ(quad.model.r, 0.6f);
}

TEST_F(SubDrawTest, TheGroundShadeDarkensWhatLiesUnderIt) {
    modeltest::ColourQuad quad(255, 255, 255);
    auto drawQuad = [&] {
        vxPushMatrix();
        vxScaleTop(4.0f, 4.0f, 1.0f);
        vxDrawChunkModel(&quad.model);
        vxPopMatrix();
    };
    ClearFrame();
    drawQuad();
    const uint32_t plain = Pixel(Frame(), 320, 240);
    ASSERT_GT(Red(plain), 200);

    ClearFrame();
    drawQuad();
    // The flat shade turned to face the camera, just in front of the quad.
    vxPushMatrix();
    vxTranslate(vxCurrentMatrix(), 0.0f, 0.0f, 1.0f);
    vxRotateX(vxCurrentMatrix(), 0x4000);
    vxScaleTop(0.08f, 1.0f, 0.08f);
    DrawGroundShade();
    vxPopMatrix();
    const std::vector<uint8_t> frame = Frame();
    const uint32_t shaded = Pixel(frame, 320, 240);
    EXPECT_LT(Red(shaded), Red(plain) - 60);
    EXPECT_GT(Red(shaded), 20);  // darkened, not black
    // Beyond the shade's radius (0.8 after the scale, under 1.2 at the quad's
    // depth) and inside the quad's (1.6) the quad is untouched.
    int px = 0, py = 0;
    Project(1.4f, 0.0f, &px, &py);
    EXPECT_GT(Red(Pixel(frame, px, py)), 200);
}

}  // namespace
