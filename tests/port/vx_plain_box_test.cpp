// The plain stand-in box, drawn off-screen and read back by pixels: its half
// sizes round the current origin, its one colour, and a colour whose alpha is
// below 0xFF blended over what lies behind.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "port/vx_immediate.h"
#include "tests/support/model_scene.h"

namespace {

class PlainBoxTest : public modeltest::ModelScene {
protected:
    // The pixel where a point of the box's near face (z = hz, so at depth
    // 5 - hz from the camera) lands.
    uint32_t NearFaceAt(const std::vector<uint8_t>& frame, float x, float y, float hz) const {
        const float toDepth5 = 5.0f / (5.0f - hz);
        int px = 0, py = 0;
        Project(x * toDepth5, y * toDepth5, &px, &py);
        return Pixel(frame, px, py) & 0x00FFFFFFu;
    }
    std::vector<uint8_t> Draw(float hx, float hy, float hz, uint32_t colour) {
        ClearFrame();
        vxDrawPlainBox3D(hx, hy, hz, colour);
        return Frame();
    }
};

TEST_F(PlainBoxTest, AnOpaqueBoxFillsItsHalfSizesInItsColour) {
    const std::vector<uint8_t> frame = Draw(1.0f, 0.5f, 0.5f, 0xFF20C040u);
    struct Probe {
        float x, y;
        uint32_t rgb;
    } const probes[] = {
        {0.0f, 0.0f, 0x20C040u},  {0.95f, 0.0f, 0x20C040u},  {-0.95f, 0.0f, 0x20C040u},
        {0.0f, 0.45f, 0x20C040u}, {0.0f, -0.45f, 0x20C040u}, {1.1f, 0.0f, 0x000000u},
        {-1.1f, 0.0f, 0x000000u}, {0.0f, 0.6f, 0x000000u},   {0.0f, -0.6f, 0x000000u},
    };
    for (const Probe& p : probes) {
        SCOPED_TRACE(::testing::Message() << p.x << ", " << p.y);
        const uint32_t got = NearFaceAt(frame, p.x, p.y, 0.5f);
        EXPECT_TRUE(modeltest::Near(got, p.rgb, 8)) << std::hex << got;
    }
}

// Alpha 0x80 over the black clear: each face layer passes half of what lies
// behind, so however many of the box's layers overlap the pixel (one to four:
// the near and far faces in both windings), a channel c shows between c/2 and
// 15c/16: never the colour itself and never black.
TEST_F(PlainBoxTest, ATranslucentBoxIsBlendedOverWhatLiesBehind) {
    const std::vector<uint8_t> opaque = Draw(1.0f, 1.0f, 0.5f, 0xFFF0A060u);
    EXPECT_TRUE(modeltest::Near(NearFaceAt(opaque, 0.0f, 0.0f, 0.5f), 0xF0A060u, 8));
    const std::vector<uint8_t> frame = Draw(1.0f, 1.0f, 0.5f, 0x80F0A060u);
    const uint32_t got = NearFaceAt(frame, 0.0f, 0.0f, 0.5f);
    for (int shift : {16, 8, 0}) {
        SCOPED_TRACE(shift);
        const int c = int((0xF0A060u >> shift) & 0xFF), g = int((got >> shift) & 0xFF);
        EXPECT_GE(g, c / 2 - 3) << std::hex << got;
        EXPECT_LE(g, c * 15 / 16 + 3) << std::hex << got;
    }
    EXPECT_EQ(NearFaceAt(frame, 1.2f, 0.0f, 0.5f), 0u);
}

}  // namespace
