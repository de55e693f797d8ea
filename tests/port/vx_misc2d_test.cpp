// Small graphics services: palette chunks, the matrix helpers, the parallel
// tests, the capsule-against-box overlap and a screen rectangle drawn
// off-screen.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "port/vx_math.h"
#include "port/vx_misc2d.h"
#include "port/vx_swap.h"
#include "tests/support/screen_scene.h"

namespace {

std::vector<uint8_t> Chunk(const char* tag, uint32_t size, size_t total) {
    std::vector<uint8_t> c(total, 0);
    std::memcpy(c.data(), tag, 4);
    std::memcpy(c.data() + 4, &size, 4);
    // Big-endian u16 fields: format 0x0102, then 3, 4, 5.
    const uint8_t fields[8] = {0x01, 0x02, 0x00, 0x03, 0x00, 0x04, 0x00, 0x05};
    std::memcpy(c.data() + 8, fields, 8);
    for (size_t i = 16; i < total; ++i) c[i] = static_cast<uint8_t>(i);
    return c;
}

TEST(PaletteChunkTest, LoadsEntriesAndSwapsTheFieldsOncePerPass) {
    std::vector<uint8_t> chunk = Chunk("GVPL", 8 + 32, 48);
    uint8_t entries[64] = {};
    VxPaletteRecord rec{entries, 0, {0, 0, 0}};
    vxPaletteBindingCache = {7, 7, {7, 7, 7}};
    vxBeginSwapPass();
    ASSERT_EQ(vxLoadPaletteChunk(&rec, chunk.data(), chunk.size(), sizeof entries), 1);
    EXPECT_EQ(rec.format, 0x0102);
    EXPECT_EQ(rec.fields[2], 5);
    EXPECT_EQ(entries[0], 16);
    EXPECT_EQ(entries[31], 47);
    EXPECT_EQ(entries[32], 0);  // only size - 8 bytes
    EXPECT_EQ(vxPaletteBindingCache.palette, -1);
    EXPECT_EQ(vxPaletteBindingCache.texture, -1);
    EXPECT_EQ(vxPaletteBindingCache.words[0], 0);
    // Loaded again within the pass: the fields are not swapped back.
    VxPaletteRecord again{entries, 0, {0, 0, 0}};
    ASSERT_EQ(vxLoadPaletteChunk(&again, chunk.data(), chunk.size(), sizeof entries), 1);
    EXPECT_EQ(again.format, 0x0102);
    EXPECT_EQ(again.fields[0], 3);
    vxEndSwapPass();
}

TEST(PaletteChunkTest, RefusesOtherTagsAndSizesBeyondTheChunkOrTheStorage) {
    uint8_t entries[16] = {};
    struct Case {
        const char* tag;
        uint32_t size;
        size_t total;
        size_t capacity;
    } const cases[] = {
        {"GVPX", 8 + 8, 24, 16},   // not a palette chunk
        {"GVPL", 8 + 64, 48, 16},  // claims more than the chunk holds
        {"GVPL", 8 + 32, 48, 16},  // more than the storage takes
        {"GVPL", 4, 48, 16},       // shorter than its own header
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> chunk = Chunk(c.tag, c.size, c.total);
        VxPaletteRecord rec{entries, 0, {0, 0, 0}};
        EXPECT_EQ(vxLoadPaletteChunk(&rec, chunk.data(), chunk.size(), c.capacity), -1) << c.tag << " " << c.size;
        EXPECT_EQ(entries[0], 0);
    }
    std::vector<uint8_t> tiny = Chunk("GVPL", 8, 16);
    VxPaletteRecord rec{entries, 0, {0, 0, 0}};
    EXPECT_EQ(vxLoadPaletteChunk(&rec, tiny.data(), 12, 16), -1);
}

TEST(ParallelTest, PlanesWithinAboutTwelveDegreesAreParallel) {
    struct Case {
        double degrees;
        int planes, line;
    } const cases[] = {{0, 1, 0}, {10, 1, 0}, {15, 0, 0}, {90, 0, 1}, {89, 0, 1}, {88, 0, 0}, {180, 1, 0}};
    for (const Case& c : cases) {
        const double rad = c.degrees * 3.14159265358979 / 180.0;
        const VxPlane a{{0, 0, 0}, {0, 1, 0}};
        const VxPlane b{{5, 5, 5}, {static_cast<float>(std::sin(rad)), static_cast<float>(std::cos(rad)), 0}};
        EXPECT_EQ(vxArePlanesParallel(&a, &b), c.planes) << c.degrees;
        // A line whose direction makes that angle with the plane's normal.
        const VxLine line{{1, 2, 3}, {static_cast<float>(std::sin(rad) * 3), static_cast<float>(std::cos(rad) * 3), 0}};
        EXPECT_EQ(vxIsLineParallelToPlane(&line, &a), c.line) << c.degrees;
    }
}

TEST(MatrixHelpersTest, MirrorSubtractClearAndRotate) {
    VxMatrix stack[32];
    vxSetMatrixStackBuffer(stack);
    vxResetMatrixStack();
    // Mirror across the plane through (0, 2, 0) with normal (0, 1, 1) / sqrt 2:
    // the point (0, 4, 2) lies at distance 4 / sqrt 2 in front; its image is (0, 0, -2).
    vxIdentityMatrix(nullptr);
    const VxPlane plane{{0, 2, 0}, {0, 1, 1}};
    vxMirrorAcrossPlane(&plane);
    VxVector out;
    const VxVector p{0, 4, 2};
    vxTransformPointTop(&p, &out);
    EXPECT_NEAR(out.x, 0.0f, 2e-3f);
    EXPECT_NEAR(out.y, 0.0f, 2e-3f);
    EXPECT_NEAR(out.z, -2.0f, 2e-3f);
    // A point on the plane stays.
    const VxVector on{3, 2, 0};
    vxTransformPointTop(&on, &out);
    EXPECT_NEAR(out.x, 3.0f, 2e-3f);
    EXPECT_NEAR(out.y, 2.0f, 2e-3f);
    EXPECT_NEAR(out.z, 0.0f, 2e-3f);

    vxIdentityMatrix(nullptr);
    vxTranslate(nullptr, 1, 2, 3);
    vxGardenSavedMatrix = *vxCurrentMatrix();
    vxGardenSavedMatrix.m[0][0] = 5.0f;
    vxSubtractFromSavedMatrix(nullptr);
    EXPECT_EQ(vxGardenSavedMatrix.m[0][0], 4.0f);
    EXPECT_EQ(vxGardenSavedMatrix.m[1][3], 0.0f);
    vxClearTranslation(nullptr);
    EXPECT_EQ(vxCurrentMatrix()->m[2][3], 0.0f);

    // Y then X then Z, each on the right: (0, 1, 0) under Z(0) stays, X(90)
    // turns it to (0, 0, 1), Y(90) to (1, 0, 0). In the other order (X after Y)
    // it would end at (0, 0, 1).
    vxIdentityMatrix(nullptr);
    vxRotateYXZ(0x4000, 0x4000, 0);
    const VxVector y{0, 1, 0};
    vxTransformPointTop(&y, &out);
    EXPECT_NEAR(out.x, 1.0f, 1e-4f);
    EXPECT_NEAR(out.y, 0.0f, 1e-4f);
    EXPECT_NEAR(out.z, 0.0f, 1e-4f);
    // Z last: (1, 0, 0) under Z(90) -> (0, 1, 0), then X(90) -> (0, 0, 1), Y(90) -> (1, 0, 0).
    vxIdentityMatrix(nullptr);
    vxRotateYXZ(0x4000, 0x4000, 0x4000);
    const VxVector x{1, 0, 0};
    vxTransformPointTop(&x, &out);
    EXPECT_NEAR(out.x, 1.0f, 1e-4f);
    EXPECT_NEAR(out.y, 0.0f, 1e-4f);
    EXPECT_NEAR(out.z, 0.0f, 1e-4f);
    vxSetMatrixStackBuffer(nullptr);  // the stack array ends with this test
}

// A box rotated 45 degrees about y, half size 1, centred at the origin.
void RotatedBox(VxVector corners[8]) {
    const float s = std::sqrt(0.5f);
    // Corners 0-3 form the bottom (y = -1) side, corner i + 4 lies above corner i.
    const float xz[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (int i = 0; i < 4; ++i) {
        const float x = xz[i][0], z = xz[i][1];
        const float rx = (x - z) * s, rz = (x + z) * s;
        corners[i] = {rx, -1.0f, rz};
        corners[i + 4] = {rx, 1.0f, rz};
    }
}

TEST(CapsuleBoxTest, OverlapCases) {
    VxVector box[8];
    RotatedBox(box);
    struct Case {
        VxCapsule c;
        int want;
        const char* what;
    } const cases[] = {
        {{{-5, 0, 0}, {5, 0, 0}, 0.1f}, 1, "axis through the box"},
        {{{0, 0.5f, 0}, {0, -0.5f, 0}, 0.0f}, 1, "wholly inside"},
        {{{0, 3, 0}, {0, 5, 0}, 1.5f}, 0, "above, out of reach"},
        {{{0, 3, 0}, {0, 5, 0}, 2.0f}, 1, "above, end cap reaches the top face"},
        // Rotated corners sit at x = +-sqrt 2; the bounds reach x = 1.414.
        {{{1.3f, -5, 1.3f}, {1.3f, 5, 1.3f}, 0.3f}, 0, "beside an edge, outside the rotated box"},
        // The face x + z = sqrt 2 lies (2 - sqrt 2) / sqrt 2 = 0.414 from (1, y, 1).
        {{{1.0f, -5, 1.0f}, {1.0f, 5, 1.0f}, 0.45f}, 1, "beside a face, within the radius"},
        {{{1.0f, -5, 1.0f}, {1.0f, 5, 1.0f}, 0.38f}, 0, "beside a face, just out of reach"},
        {{{10, 10, 10}, {11, 11, 11}, 1.0f}, 0, "bounds apart"},
        {{{1.6f, 0, -3}, {1.6f, 0, 3}, 0.2f}, 1, "passes the vertical edge at x = 1.414 within the radius"},
        {{{1.7f, 0, -3}, {1.7f, 0, 3}, 0.2f}, 0, "passes it just out of reach"},
    };
    for (const Case& c : cases) EXPECT_EQ(CapsuleIntersectsBox(&c.c, box), c.want) << c.what;
}

class ScreenRectTest : public screentest::ScreenScene {};

TEST_F(ScreenRectTest, RectangleCoversItsViewportArea) {
    vxScreenRectColor = 0x00FF00FFu;  // red, green, blue, alpha from the high byte
    vxBeginScreenRect(0);
    const VxScreenRect r{100, 50, 300, 150, 0, 1, 1, 0};
    vxDrawScreenRect(&r, 1.0f);
    const auto f = Frame();
    EXPECT_TRUE(screentest::NearColor(Pixel(f, 101, 51), 0xFF00FF00u)) << std::hex << Pixel(f, 101, 51);
    EXPECT_TRUE(screentest::NearColor(Pixel(f, 298, 148), 0xFF00FF00u));
    EXPECT_TRUE(screentest::NearColor(Pixel(f, 98, 100), 0xFF000000u));
    EXPECT_TRUE(screentest::NearColor(Pixel(f, 200, 152), 0xFF000000u));
}

}  // namespace
