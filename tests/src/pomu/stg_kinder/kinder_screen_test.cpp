// The kindergarten's screen arithmetic: the name grid's glyphs in the
// 23-column atlas (codes 0, 95 and 255 empty), the interpolated sprite rects
// (t 16 base + offset, t 0 the base, an offset of -1 at t 8 adds 0) and the
// widened screen's edges.
#include <gtest/gtest.h>

#include "src/pomu/stg_kinder/kinder_screen.h"

namespace {

TEST(KinderScreen, AGlyphCodeSelectsItsAtlasCell) {
    struct Case {
        int32_t code;
        int16_t u0, u1, v0, v1;
    };
    // Glyph i = code - 1 (one less again from 96): column i mod 23 at 176,
    // row i / 23 at 352, insets 4 and 8, sizes 168 and 336.
    const Case cases[] = {
        {1, 4, 172, 8, 344},        {2, 180, 348, 8, 344},         {23, 3876, 4044, 8, 344},
        {24, 4, 172, 360, 696},     {94, 180, 348, 1416, 1752},    {96, 356, 524, 1416, 1752},
        {97, 532, 700, 1416, 1752}, {254, 3876, 4044, 3528, 3864},
    };
    for (const Case& c : cases) {
        KinderSpriteRect r{10, 20, 30, 40, 1, 2, 3, 4};
        KinderGlyphRect(c.code, &r);
        EXPECT_EQ(r.u0, c.u0) << c.code;
        EXPECT_EQ(r.u1, c.u1) << c.code;
        EXPECT_EQ(r.v0, c.v0) << c.code;
        EXPECT_EQ(r.v1, c.v1) << c.code;
        EXPECT_EQ(r.x0, 10) << "the screen rect is the caller's";
        EXPECT_EQ(r.y1, 40);
    }
    for (const int32_t code : {0, 95, 255}) {
        KinderSpriteRect r{10, 20, 30, 40, 1, 2, 3, 4};
        KinderGlyphRect(code, &r);
        EXPECT_EQ(r.u0, 0) << code;
        EXPECT_EQ(r.u1, 0) << code;
        EXPECT_EQ(r.v0, 0) << code;
        EXPECT_EQ(r.v1, 0) << code;
    }
}

TEST(KinderScreen, TheLerpSlidesFromBasePlusOffsetOntoTheBase) {
    const KinderSpriteRect base{100, 200, 50, 80, 1000, 2000, 3000, 4000};
    struct Case {
        KinderSpriteRect offset;
        int32_t t;
        KinderSpriteRect want;
    };
    const Case cases[] = {
        {{32, -32, 16, 0, 160, -160, 8, -8}, 16, {132, 168, 66, 80, 1160, 1840, 3008, 3992}},
        {{32, -32, 16, 0, 160, -160, 8, -8}, 0, {100, 200, 50, 80, 1000, 2000, 3000, 4000}},
        // x t / 16 toward zero: 32 x 8 / 16 = 16, -1 x 8 / 16 = 0 (not -1),
        // -33 x 8 / 16 = -16, 7 x 8 / 16 = 3.
        {{32, -1, -33, 7, -1, 1, 0, -17}, 8, {116, 200, 34, 83, 1000, 2000, 3000, 3992}},
    };
    for (const Case& c : cases) {
        const KinderSpriteRect r = KinderLerpRect(c.offset, base, c.t);
        SCOPED_TRACE(c.t);
        EXPECT_EQ(r.x0, c.want.x0);
        EXPECT_EQ(r.x1, c.want.x1);
        EXPECT_EQ(r.y0, c.want.y0);
        EXPECT_EQ(r.y1, c.want.y1);
        EXPECT_EQ(r.u0, c.want.u0);
        EXPECT_EQ(r.u1, c.want.u1);
        EXPECT_EQ(r.v0, c.want.v0);
        EXPECT_EQ(r.v1, c.want.v1);
    }
}

TEST(KinderScreen, AWiderWindowWidensBothEdges) {
    struct Case {
        float width, height, left, right;
    };
    // r = (w / 640) / (h / 480); left -320 (r - 1), right 640 + 320 (r - 1).
    const Case cases[] = {
        {640, 480, 0.0f, 640.0f},
        {1024, 768, 0.0f, 640.0f},
        {1280, 1024, 0.0f, 640.0f},
        {1280, 720, -106.6667f, 746.6667f},
        {1920, 1080, -106.6667f, 746.6667f},
        {1680, 1050, -64.0f, 704.0f},
        {0, 0, 0.0f, 640.0f},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(KinderScreenLeftFor(c.width, c.height), c.left, 1e-3f) << c.width << "x" << c.height;
        EXPECT_NEAR(KinderScreenRightFor(c.width, c.height), c.right, 1e-3f) << c.width << "x" << c.height;
    }
}

TEST(KinderScreen, ColoursTurnFromRgbaToTheVertexArgb) {
    EXPECT_EQ(KinderVertexColor(0xBB17C4FFu), 0xFFBB17C4u);
    EXPECT_EQ(KinderVertexColor(0xFFFFFF80u), 0x80FFFFFFu);
    EXPECT_EQ(KinderVertexColor(0x000000FFu), 0xFF000000u);
    EXPECT_EQ(KinderVertexColor(0xFFFFFFFFu), 0xFFFFFFFFu);
}

}  // namespace
