// Sprites drawn off-screen: mirroring by flags, colour override, and the
// vertices written for 2D depths and projected 3D points.
#include <gtest/gtest.h>

#include <cstring>

#include "port/render/vertex_stream.h"
#include "port/vx_chunk.h"
#include "port/vx_sprite.h"
#include "port/vx_view.h"
#include "tests/support/screen_scene.h"

namespace {

using screentest::NearColor;

constexpr uint32_t R = 0xFFFF0000u, G = 0xFF00FF00u, B = 0xFF0000FFu, W = 0xFFFFFFFFu;
// Quadrants: top-left red, top-right green, bottom-left blue, bottom-right white.
constexpr uint32_t kQuadrants[16] = {R, R, G, G, R, R, G, G, B, B, W, W, B, B, W, W};

struct StreamVertex {
    float x, y, z;
    uint32_t color;
    float u, v;
};

// The four vertices the last sprite wrote (the stream keeps them after the draw).
void LastSprite(StreamVertex out[4]) {
    std::memcpy(out, vxStream.buffer + vxStream.cursor - 4 * sizeof(StreamVertex), 4 * sizeof(StreamVertex));
}

class SpriteTest : public screentest::ScreenScene {};

TEST_F(SpriteTest, FlagsFourAndEightMirrorThePicture) {
    screentest::SolidTexlist tex(kQuadrants, 1);
    const VxSpriteFrame frame{200, 200, 0, 0, 0, 0, 256, 256, 0, 0};
    const VxSprite sprite{220.0f, 140.0f, 0.0f, 1.0f, 1.0f, 0, tex.list(), &frame};
    struct Case {
        int32_t flags;
        uint32_t tl, tr, bl, br;  // what each quadrant of the screen shows
    } const cases[] = {
        {0, R, G, B, W},
        {0x04, G, R, W, B},
        {0x08, B, W, R, G},
        {0x0C, W, B, G, R},
    };
    for (const Case& c : cases) {
        ClearFrame();
        vxDrawSprite2D(0, &sprite, -1.0f, c.flags);
        const auto f = Frame();
        EXPECT_TRUE(NearColor(Pixel(f, 270, 190), c.tl)) << c.flags << std::hex << " " << Pixel(f, 270, 190);
        EXPECT_TRUE(NearColor(Pixel(f, 370, 190), c.tr)) << c.flags;
        EXPECT_TRUE(NearColor(Pixel(f, 270, 290), c.bl)) << c.flags;
        EXPECT_TRUE(NearColor(Pixel(f, 370, 290), c.br)) << c.flags;
        EXPECT_TRUE(NearColor(Pixel(f, 215, 240), 0xFF000000u)) << c.flags;  // left of the sprite
        EXPECT_TRUE(NearColor(Pixel(f, 425, 240), 0xFF000000u)) << c.flags;  // right of it
        // The vertex order stays A, B, C, D whatever the mirroring.
        StreamVertex v[4];
        LastSprite(v);
        EXPECT_LT(v[0].y / v[0].z, v[1].y / v[1].z);
        EXPECT_LT(v[0].x / v[0].z, v[2].x / v[2].z);
    }
}

TEST_F(SpriteTest, TwoDimensionalDepthIsAtMostMinusOne) {
    screentest::SolidTexlist tex(W, 2);
    // Centre equal to the size: the sprite lies up and to the left of its position.
    const VxSpriteFrame frame{40, 20, 40, 20, 0, 0, 256, 256, 0, 0};
    const VxSprite sprite{300.0f, 200.0f, 0.0f, 2.0f, 1.0f, 0, tex.list(), &frame};
    struct Case {
        float depth, z;
    } const cases[] = {{0.0f, -1.0f}, {-5.0f, -5.0f}, {3.0f, -1.0f}};
    for (const Case& c : cases) {
        vxDrawSprite2D(0, &sprite, c.depth, 0);
        StreamVertex v[4];
        LastSprite(v);
        // Corners A (left, top), B (left, bottom), C (right, top), D (right, bottom):
        // left = -40 * 2 = -80, right = 0, top = -20, bottom = 0, times z.
        const float x[4] = {220, 220, 300, 300}, y[4] = {180, 200, 180, 200};
        for (int i = 0; i < 4; ++i) {
            EXPECT_FLOAT_EQ(v[i].z, c.z);
            EXPECT_FLOAT_EQ(v[i].x, x[i] * c.z) << i;
            EXPECT_FLOAT_EQ(v[i].y, y[i] * c.z) << i;
            EXPECT_EQ(v[i].color, 0xFFFFFFFFu);
        }
    }
}

TEST_F(SpriteTest, ColourOverrideAndNoAspectRestoresTheFactor) {
    screentest::SolidTexlist tex(W, 3);
    const VxSpriteFrame frame{100, 100, 50, 50, 0, 0, 256, 256, 0, 0};
    VxColorOverride[0] = 1.0f;   // alpha
    VxColorOverride[1] = 0.5f;   // red
    VxColorOverride[2] = 0.25f;  // green
    VxColorOverride[3] = 0.0f;   // blue
    vxScreen.xfactor = 0.75f;
    const VxSpriteDrawRecord rec{tex.list(), &frame, 0, 320.0f, 240.0f, -1.0f, 1.0f, 1.0f, 0, 0x02};
    vxDrawSpriteNoAspect(&rec);
    EXPECT_EQ(vxScreen.xfactor, 0.75f);
    StreamVertex v[4];
    LastSprite(v);
    EXPECT_EQ(v[0].color, 0xFF7F3F00u);                 // 127, 63, 0 truncated
    EXPECT_FLOAT_EQ(v[0].x, (320.0f - 50.0f) * -1.0f);  // factor 1.0 while drawing
    const auto f = Frame();
    EXPECT_TRUE(NearColor(Pixel(f, 320, 240), 0xFF7F3F00u, 4)) << std::hex << Pixel(f, 320, 240);
}

TEST_F(SpriteTest, ThreeDimensionalSpriteIsProjectedAndClampedBehindTheEye) {
    screentest::SolidTexlist tex(W, 4);
    const VxSpriteFrame frame{10, 10, 5, 5, 0, 0, 256, 256, 0, 0};
    struct Case {
        float vz, z;
    } const cases[] = {{-10.0f, -10.0f}, {-0.5f, -1.0f}, {4.0f, -1.0f}};
    for (const Case& c : cases) {
        const VxSprite sprite{2.0f, 1.0f, c.vz, 1.0f, 1.0f, 0, tex.list(), &frame};
        vxDrawSprite3D(0, &sprite, 0);
        StreamVertex v[4];
        LastSprite(v);
        const float p = vxScreen.dist / -c.z;
        const float sx = 2.0f * vxScreen.xfactor * p + 320.0f, sy = 240.0f - 1.0f * vxScreen.yfactor * p;
        EXPECT_FLOAT_EQ(v[0].z, c.z);
        EXPECT_NEAR(v[0].x / c.z, sx - 5.0f * p, 1e-3f);
        EXPECT_NEAR(v[3].y / c.z, sy + 5.0f * p, 1e-3f);
    }
}

}  // namespace
