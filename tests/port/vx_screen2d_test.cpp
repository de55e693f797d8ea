// Screen polygons, 3D lines and points, and immediate 3D geometry, drawn
// off-screen and probed by pixel.
#include <gtest/gtest.h>

#include <vector>

#include "port/render/render_device.h"
#include "port/vx_chunk.h"
#include "port/vx_immediate.h"
#include "port/vx_math.h"
#include "port/vx_screen2d.h"
#include "port/vx_state.h"
#include "port/vx_texlist.h"
#include "tests/support/screen_scene.h"

namespace {

using screentest::NearColor;
using screentest::ScreenScene;

constexpr uint32_t kBlack = 0xFF000000u;
constexpr uint32_t kGreen = 0xFF00FF00u;

void FillRect(float x0, float y0, float x1, float y1, float depth, uint32_t color) {
    const VxScreenVertexColored v[4] = {
        {x0, y0, depth, color}, {x1, y0, depth, color}, {x0, y1, depth, color}, {x1, y1, depth, color}};
    vxDrawPolygon2D(0, 4, v);
}

class Screen2DTest : public ScreenScene {};

// The whole virtual screen at depth 1.0 on a wide back buffer: the 4:3 area is
// 720 * 4 / 3 = 960 pixels wide, centred, leaving (1280 - 960) / 2 = 160 pixels
// on each side.
TEST_F(Screen2DTest, FullScreenPolygonFillsCentred43AreaWithEqualBars) {
    StartScene(1280, 720);
    FillRect(0.0f, 0.0f, 640.0f, 480.0f, 1.0f, kGreen);
    const auto frame = Frame();
    struct Probe {
        int x, y;
        uint32_t want;
    } const probes[] = {
        {0, 360, kBlack},    {158, 360, kBlack},  {162, 360, kGreen},  {640, 360, kGreen},
        {1117, 360, kGreen}, {1122, 360, kBlack}, {1279, 360, kBlack}, {640, 1, kGreen},
        {640, 718, kGreen},  {162, 1, kGreen},    {1117, 718, kGreen}, {100, 100, kBlack},
    };
    for (const Probe& p : probes)
        EXPECT_TRUE(NearColor(Pixel(frame, p.x, p.y), p.want))
            << "(" << p.x << ", " << p.y << ") = " << std::hex << Pixel(frame, p.x, p.y);
    // The bars are equal: the first and last lit columns are mirror images.
    int first = -1, last = -1;
    for (int x = 0; x < 1280; ++x)
        if (NearColor(Pixel(frame, x, 360), kGreen)) {
            if (first < 0) first = x;
            last = x;
        }
    EXPECT_EQ(first, 1279 - last);
    EXPECT_NEAR(first, 160, 1);
}

TEST_F(Screen2DTest, PolygonLandsOnItsVirtualPixels) {
    // 640 x 480 back buffer: virtual pixels are device pixels.
    FillRect(100.0f, 50.0f, 200.0f, 150.0f, 0.25f, kGreen);
    const auto frame = Frame();
    EXPECT_TRUE(NearColor(Pixel(frame, 101, 51), kGreen));
    EXPECT_TRUE(NearColor(Pixel(frame, 198, 148), kGreen));
    EXPECT_TRUE(NearColor(Pixel(frame, 98, 100), kBlack));
    EXPECT_TRUE(NearColor(Pixel(frame, 202, 100), kBlack));
    EXPECT_TRUE(NearColor(Pixel(frame, 150, 48), kBlack));
    EXPECT_TRUE(NearColor(Pixel(frame, 150, 152), kBlack));
}

TEST_F(Screen2DTest, TranslucentPolygonBlendsWithRenderStateCodes) {
    FillRect(0.0f, 0.0f, 640.0f, 480.0f, 0.5f, 0xFFFF0000u);
    // Default codes: source alpha, inverse source alpha. Half-transparent green
    // over red (nearer: depth 1.0 against 0.5) gives about half of each.
    const VxScreenVertexColored v[4] = {{0, 0, 1.0f, 0x8000FF00u},
                                        {640, 0, 1.0f, 0x8000FF00u},
                                        {0, 480, 1.0f, 0x8000FF00u},
                                        {640, 480, 1.0f, 0x8000FF00u}};
    vxDrawPolygon2D(1, 4, v);
    const uint32_t p = Pixel(Frame(), 320, 240);
    EXPECT_TRUE(NearColor(p & 0x00FFFFFFu, 0x007F8000u, 4)) << std::hex << p;
}

// The set-up of blended textured draws switches the alpha test off on the device,
// then takes the alpha-tested depth mode only for an even destination code with a
// texture of source format 14, else the translucent one. A mode already current
// is not set again, so the alpha test stays off.
TEST_F(Screen2DTest, BlendedTexturedSetUpChoosesItsDepthMode) {
    struct Case {
        uint32_t dst;
        bool textured;
        uint32_t format;
        int before, mode;
        uint32_t alphaTest, depthWrite;
    };
    const Case cases[] = {
        {4, true, 14, kVxZModeNone, kVxZModeAlphaTest, 1, 1},
        {6, true, 14, kVxZModeOpaque, kVxZModeAlphaTest, 1, 1},
        {5, true, 14, kVxZModeNone, kVxZModeTranslucent, 0, 0},
        {4, true, 5, kVxZModeNone, kVxZModeTranslucent, 0, 0},
        {4, false, 14, kVxZModeNone, kVxZModeTranslucent, 0, 0},
        {4, true, 14, kVxZModeAlphaTest, kVxZModeAlphaTest, 0, 1},  // already current: the test stays off
    };
    VxTexDescriptor desc{};
    const uint32_t savedB = vxRenderState->materialB;
    VxTexDescriptor* const savedTexture = vxRenderState->texture;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "dst " << c.dst << " textured " << c.textured << " format " << c.format
                                        << " before " << c.before);
        desc.sourceFormat = c.format;
        vxRenderState->texture = c.textured ? &desc : nullptr;
        vxRenderState->materialB = (savedB & ~(7u << 26)) | (c.dst << 26);
        // Put the device in the mode the case starts from (alpha test on in any case).
        VxZMode = kVxZModeNone;
        if (c.before == kVxZModeAlphaTest) vxSetZModeAlphaTest();
        if (c.before == kVxZModeOpaque) vxSetZModeOpaque();
        vxport::SetRenderState(Ostrel::RenderCore::kRsAlphaTestEnable, 1);
        vxPrepareTexturedDrawBlended();
        EXPECT_EQ(VxZMode, c.mode);
        uint32_t alphaTest = 9, depthWrite = 9;
        device->GetRenderState(Ostrel::RenderCore::kRsAlphaTestEnable, &alphaTest);
        device->GetRenderState(Ostrel::RenderCore::kRsZWriteEnable, &depthWrite);
        EXPECT_EQ(alphaTest, c.alphaTest);
        EXPECT_EQ(depthWrite, c.depthWrite);
    }
    vxRenderState->materialB = savedB;
    vxRenderState->texture = savedTexture;
    VxZMode = kVxZModeNone;
}

TEST_F(Screen2DTest, LinesAreDrawnInPairsAndAnOddPointEndsNoLine) {
    // View space (the camera is at the origin looking down -z): at z = -10 the
    // lines cross the screen horizontally at y = +2 (upper half) and y = -2.
    const VxVector pts[5] = {{-20, 2, -10}, {20, 2, -10}, {-20, -2, -10}, {20, -2, -10}, {0, 0, -10}};
    vxBeginLines3D(0xFFFFFFFFu, 0);
    vxDrawLines3D(5, pts);
    const auto frame = Frame();
    auto rowLit = [&](int lo, int hi) {
        for (int y = lo; y < hi; ++y)
            if (NearColor(Pixel(frame, 320, y), 0xFFFFFFFFu, 40)) return true;
        return false;
    };
    EXPECT_TRUE(rowLit(100, 235));
    EXPECT_TRUE(rowLit(245, 380));
    // The line colour is kept in RGBA order.
    EXPECT_EQ(vxLineColor, 0xFFFFFFFFu);
    vxBeginLines3D(0x80112233u, 1);
    EXPECT_EQ(vxLineColor, 0x11223380u);
}

TEST_F(Screen2DTest, PointsUseThePointColour) {
    const VxVector pt{0, 0, -10};
    vxBeginPoints3D(0xFFFF00FFu);
    EXPECT_EQ(vxPointColor, 0xFF00FFFFu);
    vxDrawPoints3D(1, &pt, 1.0f);
    const auto frame = Frame();
    bool lit = false;
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx)
            if (NearColor(Pixel(frame, 320 + dx, 240 + dy), 0xFFFF00FFu, 40)) lit = true;
    EXPECT_TRUE(lit);
}

}  // namespace

// ---------------------------------------------------------------- immediate geometry

namespace {

class ImmediateTest : public screentest::ScreenScene {};

TEST_F(ImmediateTest, ColouredStripOfThreeIsOneTriangleAndEmptyDrawsNothing) {
    vxBeginPolygon3D(0);
    const VxColoredVertex3D tri[3] = {{-2, -2, -10, 0xFF0000FFu}, {2, -2, -10, 0xFF0000FFu}, {0, 2, -10, 0xFF0000FFu}};
    d3d->ResetCallCounts();
    vxDrawColoredStrip3D(tri, 3);
    vxDrawColoredStrip3D(tri, 0);
    EXPECT_EQ(d3d->CallCounts().drawPrimitiveUP, 1u);
    const auto frame = Frame();
    EXPECT_TRUE(NearColor(Pixel(frame, 320, 240), 0xFF0000FFu)) << std::hex << Pixel(frame, 320, 240);
    EXPECT_TRUE(NearColor(Pixel(frame, 20, 20), kBlack));
}

TEST_F(ImmediateTest, MeshListOfTwoPartsDrawsTwoTriangleLists) {
    std::vector<MeshListVertex> v(15);
    for (size_t i = 0; i < v.size(); ++i) {
        const float k = static_cast<float>(i % 3);
        v[i] = {{k - 1.0f, (i % 3 == 2) ? 1.0f : -1.0f, -10.0f}, {0, 0, 1}, 0x00FF00FFu, 0, 0};
    }
    MeshListMaterial m0{}, m1{};
    m0.vertexCount = 6;
    m1.vertexCount = 9;
    MeshListMaterial* mats[2] = {&m0, &m1};
    const VxMeshList list{2, v.data(), 15, mats, 2};
    const VxVector pos{0, 0, 0}, scale{1, 1, 1};
    const int32_t rot[3] = {0, 0, 0};
    d3d->ResetCallCounts();
    vxDrawMeshList(&pos, rot, &scale, &list, 1);
    EXPECT_EQ(d3d->CallCounts().drawPrimitiveUP, 2u);
    // Parts beyond the vertices given draw what is left and no more.
    MeshListMaterial big{};
    big.vertexCount = 40;
    MeshListMaterial* one[2] = {&m0, &big};
    const VxMeshList overlong{2, v.data(), 15, one, 2};
    d3d->ResetCallCounts();
    vxDrawMeshList(&pos, rot, &scale, &overlong, 1);
    EXPECT_EQ(d3d->CallCounts().drawPrimitiveUP, 2u);
}

TEST_F(ImmediateTest, TexturedRectangleTakesItsColourInRgbaOrder) {
    screentest::SolidTexlist tex(0xFFFFFFFFu, 5);
    VxTexName& name = tex.list()->textures[0];
    ASSERT_NE(name.entry, nullptr);
    VxTexBinding binding{name.entry->info->desc.texture, 1, 1, 0, 0, 0, 5};
    vxBegin2D();
    // The movie bridge's depth for z = -2: -1 / (z + 1) = 1, which the rectangle
    // turns back into -2.
    vxDrawTexturedRect(&binding, 300.0f, 200.0f, 40.0f, 40.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0xFF0000FFu);
    EXPECT_EQ(binding.wrapS, 0);  // reset to clamp
    EXPECT_EQ(binding.palette, -1);
    const auto frame = Frame();
    EXPECT_TRUE(NearColor(Pixel(frame, 320, 220), 0xFFFF0000u)) << std::hex << Pixel(frame, 320, 220);
    EXPECT_TRUE(NearColor(Pixel(frame, 296, 220), kBlack));
    EXPECT_TRUE(NearColor(Pixel(frame, 344, 220), kBlack));
}

}  // namespace
