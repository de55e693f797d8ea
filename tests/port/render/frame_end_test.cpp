// The frame end: present and the lost-device cycle with its resource re-creation,
// drawing into a texture, the screen capture drawn back pixel for pixel, and the
// small state helpers (background colour, material blend codes, palettes).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "port/app_shell.h"
#include "port/render/frame_end.h"
#include "port/render/render_device.h"
#include "port/render/shader_set.h"
#include "port/render/vertex_stream.h"
#include "port/vx_view.h"
#include "tests/support/render_fixture.h"

using namespace Ostrel::RenderCore;

namespace {

class FrameEndTest : public rendertest::RenderDeviceTest {
protected:
    void SetUp() override {
        RenderDeviceTest::SetUp();
        DeviceLostFlag = 0;
        BlankFramePending = 0;
        ASSERT_TRUE(vxAllocVertexStream());
        vxBuildStandardVertexDeclarations();
    }
    void TearDown() override {
        vxFrameHooks = VxFrameHooks{};
        delete ScreenCaptureTexture;
        ScreenCaptureTexture = nullptr;
        delete SharedRenderTargetDepth;
        SharedRenderTargetDepth = nullptr;
        delete set;
        set = nullptr;
        vxFreeVertexStream();
        ScreenWidth = 640.f;
        ScreenHeight = 480.f;
        RenderDeviceTest::TearDown();
    }
    ShaderSet* set = nullptr;
};

TEST_F(FrameEndTest, LostDeviceSuspendsRenderingAndTheResetRebuildsDefaultPoolResources) {
    RenderTexture live, released, managed, target, depth;
    ASSERT_TRUE(live.Create(1, 64, 32, 1, kFormatA8R8G8B8, 1, kPoolDefault, 0));
    ASSERT_TRUE(released.Create(1, 16, 16, 1, kFormatA8R8G8B8, 1, kPoolDefault, 0));
    ASSERT_TRUE(managed.Create(1, 16, 16, 1, kFormatA8R8G8B8, 1, kPoolManaged, 0));
    ASSERT_TRUE(target.CreateRenderTarget(128, 64, kFormatA8R8G8B8, 0, false));
    ASSERT_TRUE(depth.CreateDepthSurface(128, 64, kFormatD24S8));
    released.Release();
    LockRecord r;
    ASSERT_TRUE(live.Lock(0, &r, kLockDiscard));
    std::memset(r.bits, 0xAB, 64 * 4);
    live.Unlock();
    IUnknownLike* const managedNative = managed.native;
    IUnknownLike* const liveNative = live.native;
    // The shader set (without programs) and a light 0 for the reset handler to upload.
    rendertest::EnterShaderGameDir(false);
    set = new ShaderSet(device);
    ASSERT_NE(vxLightTable[0], nullptr);
    const VxLight savedLight = *vxLightTable[0];
    for (int i = 0; i < 3; ++i) vxLightTable[0]->pos[i] = 1.f + i;
    vxLightTable[0]->dir[0] = 9.f;
    const float seven[4] = {7.f, 7.f, 7.f, 7.f};
    device->SetShaderConstants(1, 3, seven, 4);

    GetD3dTestSwitches().forceLost = true;
    vxPresentFrame();
    EXPECT_EQ(DeviceLostFlag, 1);
    EXPECT_TRUE(IsRenderingSuspended());  // still lost: nothing is re-created
    EXPECT_EQ(live.native, liveNative);

    GetD3dTestSwitches().forceLost = false;
    device->SetRenderState(kRsCullMode, kCullCcw);
    EXPECT_FALSE(IsRenderingSuspended());
    EXPECT_EQ(DeviceLostFlag, 0);
    // The live default-pool texture is back with its recorded shape, and empty.
    ASSERT_TRUE(live.IsCreated());
    // (The new object may take the old one's address: its emptied pixels
    // below show it is new.)
    auto* tex = dynamic_cast<IDirect3DBaseTexture9*>(live.native);
    ASSERT_NE(tex, nullptr);
    EXPECT_EQ(tex->Width(), 64u);
    EXPECT_EQ(tex->Height(), 32u);
    EXPECT_EQ(tex->Format(), D3DFMT_A8R8G8B8);
    EXPECT_EQ(tex->GetPool(), D3DPOOL_DEFAULT);
    ASSERT_TRUE(live.Lock(0, &r, kLockReadOnly));
    EXPECT_EQ(static_cast<uint8_t*>(r.bits)[0], 0);
    live.Unlock();
    EXPECT_FALSE(released.IsCreated());
    EXPECT_EQ(managed.native, managedNative);
    EXPECT_TRUE(target.IsCreated());
    EXPECT_TRUE(depth.IsCreated());
    // The reset handler zeroes pixel registers 0-7 and uploads light 0 to slot 0.
    float reg[4];
    d3d->GetPixelShaderConstantF(3, reg, 1);
    EXPECT_EQ(reg[0], 0.f);
    d3d->GetVertexShaderConstantF(20, reg, 1);
    EXPECT_EQ(reg[0], 1.f);
    EXPECT_EQ(reg[2], 3.f);
    EXPECT_EQ(reg[3], 9.f);
    *vxLightTable[0] = savedLight;
    // The reset handler leaves culling off.
    uint32_t cull = 9;
    ASSERT_TRUE(device->GetRenderState(kRsCullMode, &cull));
    EXPECT_EQ(cull, static_cast<uint32_t>(kCullNone));
    EXPECT_EQ(device->Present(), D3D_OK);

    // An inactive window suspends rendering without asking the device.
    WindowActive = 0;
    d3d->ResetCallCounts();
    EXPECT_TRUE(IsRenderingSuspended());
    WindowActive = 1;
}

TEST_F(FrameEndTest, PresentClearsToOpaqueBlackAndConsumesTheBlankFrame) {
    device->Clear(kClearTarget, 0xFF123456u, 1.f, 0);
    BlankFramePending = 1;
    vxPresentFrame();
    EXPECT_EQ(BlankFramePending, 0);
    EXPECT_EQ(vxStream.cursor, 0);
    uint32_t w = 0;
    const auto px = rendertest::ReadBackBuffer(d3d, &w);
    EXPECT_EQ(rendertest::PixelAt(px, w, 0, 0), 0xFF000000u);
    EXPECT_EQ(rendertest::PixelAt(px, w, 639, 479), 0xFF000000u);
}

TEST_F(FrameEndTest, DrawingIntoATextureKeepsItsTopRowFirstAndItsWinding) {
    SharedRenderTargetDepth = new RenderTexture();
    ASSERT_TRUE(SharedRenderTargetDepth->CreateDepthSurface(512, 512, kFormatD24S8));
    RenderTexture rt;
    ASSERT_TRUE(rt.CreateRenderTarget(512, 512, kFormatA8R8G8B8, 0, false));
    device->SetRenderState(kRsCullMode, kCullCcw);
    device->SetRenderState(kRsZEnable, 0);
    vxBeginRenderToTexture(&rt);
    EXPECT_EQ(RenderToTextureActive, 1);
    rendertest::DrawClipSpaceQuad(-1.f, 0.f, 1.f, 1.f, 0xFFFF0000u);  // upper half, clockwise
    vxEndRenderToTexture();
    EXPECT_EQ(RenderToTextureActive, 0);

    auto* tex = dynamic_cast<IDirect3DBaseTexture9*>(rt.native);
    ASSERT_NE(tex, nullptr);
    IDirect3DSurface9* s = nullptr;
    ASSERT_EQ(tex->GetSurfaceLevel(0, 0, &s), D3D_OK);
    std::vector<uint8_t> px;
    ASSERT_TRUE(d3d->ReadRenderTarget(s, &px, nullptr, nullptr));
    s->Release();
    EXPECT_EQ(rendertest::PixelAt(px, 512, 256, 10), 0xFFFF0000u);   // row 10 from the top
    EXPECT_EQ(rendertest::PixelAt(px, 512, 256, 500), 0x00000000u);  // cleared to 0
    // The back buffer is the target again.
    IDirect3DSurface9* current = nullptr;
    ASSERT_EQ(d3d->GetRenderTarget(0, &current), D3D_OK);
    EXPECT_EQ(current->GetKind(), IDirect3DSurface9::Kind::BackBuffer);
    current->Release();
    vxBeginRenderToTexture(nullptr);  // nothing for a null texture
    EXPECT_EQ(RenderToTextureActive, 0);
}

TEST_F(FrameEndTest, ACapturedFrameDrawnBackMatchesPixelForPixel) {
    rendertest::EnterShaderGameDir(true);
    set = new ShaderSet(device);
    // Pattern: 16 x 16 cells of distinct colours crossed by one-pixel lines; the
    // expected image is computed here from the same rules.
    std::vector<uint32_t> expected(640 * 480);
    auto cellColor = [](int cx, int cy) {
        return 0xFF000000u | static_cast<uint32_t>((cx * 6) << 16 | (cy * 8) << 8 | ((cx * 5 + cy * 3) & 255));
    };
    for (int cy = 0; cy < 30; ++cy)
        for (int cx = 0; cx < 40; ++cx) {
            RECT rc{cx * 16, cy * 16, cx * 16 + 16, cy * 16 + 16};
            d3d->Clear(1, &rc, D3DCLEAR_TARGET, cellColor(cx, cy), 1.f, 0);
            for (int y = rc.top; y < rc.bottom; ++y)
                for (int x = rc.left; x < rc.right; ++x) expected[y * 640 + x] = cellColor(cx, cy);
        }
    for (int x = 5; x < 640; x += 16) {
        RECT rc{x, 0, x + 1, 480};
        d3d->Clear(1, &rc, D3DCLEAR_TARGET, 0xFFFFFFF0u, 1.f, 0);
        for (int y = 0; y < 480; ++y) expected[y * 640 + x] = 0xFFFFFFF0u;
    }
    for (int y = 3; y < 480; y += 16) {
        RECT rc{0, y, 640, y + 1};
        d3d->Clear(1, &rc, D3DCLEAR_TARGET, 0xFF808081u, 1.f, 0);
        for (int x = 0; x < 640; ++x) expected[y * 640 + x] = 0xFF808081u;
    }
    ASSERT_TRUE(vxCreateScreenCaptureTexture());
    ASSERT_TRUE(vxCaptureScreenTexture());
    device->Clear(kClearTarget, 0xFF000000u, 1.f, 0);

    // The 2D projection of the virtual screen: a point (x f, y f, f) lands on pixel (x, y).
    const float proj[16] = {-1.f / 320.f, 0.f, 1.f, 0.f,  0.f, 1.f / 240.f, -1.f, 0.f,
                            0.f,          0.f, 0.f, 0.5f, 0.f, 0.f,         -1.f, 0.f};
    device->SetMatrixConstant(0, 8, proj);
    device->SetRenderState(kRsCullMode, kCullNone);
    device->SetRenderState(kRsZEnable, 0);
    vxDrawScreenTexture(255);
    uint32_t w = 0;
    const auto px = rendertest::ReadBackBuffer(d3d, &w);
    ASSERT_EQ(w, 640u);
    int mismatches = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            if (rendertest::PixelAt(px, 640, x, y) != expected[y * 640 + x] && mismatches++ < 5)
                ADD_FAILURE() << "pixel " << x << "," << y << ": " << std::hex << rendertest::PixelAt(px, 640, x, y)
                              << " != " << expected[y * 640 + x];
    EXPECT_EQ(mismatches, 0);
}

TEST_F(FrameEndTest, ScreenTextureIsWidenedAndCentredOnWideWindows) {
    struct Drawn {
        float x, y, w, h, depth;
        uint32_t rgba;
    };
    static Drawn drawn;
    vxFrameHooks.drawTexture2D = [](RenderTexture*, float x, float y, float w, float h, float depth, float, float,
                                    float, float, uint32_t rgba) { drawn = {x, y, w, h, depth, rgba}; };
    struct Case {
        float sw, sh, x, w;
    } const cases[] = {{640.f, 480.f, 0.f, 640.f}, {1280.f, 720.f, -106.666667f, 853.333333f}};
    for (const Case& c : cases) {
        ScreenWidth = c.sw;
        ScreenHeight = c.sh;
        ASSERT_TRUE(vxCreateScreenCaptureTexture());
        EXPECT_EQ(ScreenCaptureTexture->width, static_cast<int32_t>(c.sw));
        vxDrawScreenTexture(0x40);
        EXPECT_NEAR(drawn.x, c.x, 1e-3);
        EXPECT_NEAR(drawn.w, c.w, 1e-3);
        EXPECT_EQ(drawn.y, 0.f);
        EXPECT_EQ(drawn.h, 480.f);
        EXPECT_FLOAT_EQ(drawn.depth, 0.9f);
        EXPECT_EQ(drawn.rgba, 0xFFFFFF40u);
    }
    // A capture into a texture of another size than the back buffer fails.
    EXPECT_FALSE(vxCaptureScreenTexture());
}

TEST(FrameStateTest, BackColourAverageAndMaterialBlendCodes) {
    vxEnableBackColorAverage();
    vxSetBackColorAverage(0x00102030u, 0x00112233u, 0x00000000u);
    EXPECT_EQ(BackColor, 0x000B1621u);  // 11, 22, 33
    EXPECT_EQ(BackColorAlpha, 0);
    vxDisableBackColorAverage();
    vxSetBackColorAverage(0x00FFFFFFu, 0x00FFFFFFu, 0x00FFFFFFu);
    EXPECT_EQ(BackColor, 0x000B1621u);
    vxSetBackColor(1, 2, 3);
    EXPECT_EQ(BackColor, 0x00010203u);

    uint32_t word = 0x0012345u;
    vxMaterialBlendWord = &word;
    struct Case {
        int mode, which;
        uint32_t src, dst;
    } const cases[] = {{0, 1, 5, 4}, {1, 1, 5, 7}, {2, 0, 6, 7}, {10, 1, 6, 1}, {7, 0, 3, 1}, {11, 0, 3, 1}};
    for (const Case& c : cases) {
        vxSetMaterialBlend(c.mode, c.which);
        EXPECT_EQ((word >> 29) & 7, c.src) << c.mode;
        EXPECT_EQ((word >> 26) & 7, c.dst) << c.mode;
        EXPECT_EQ(word & 0x03FFFFFFu, 0x0012345u);  // the rest of the word is kept
    }
    vxMaterialBlendWord = nullptr;

    float out[4];
    vxUnpackColor(out, 0x80FF0033u);
    EXPECT_FLOAT_EQ(out[0], 0x33 / 255.f);
    EXPECT_FLOAT_EQ(out[1], 0.f);
    EXPECT_FLOAT_EQ(out[2], 1.f);
    EXPECT_FLOAT_EQ(out[3], 128 / 255.f);
    const VxMatrix4x4* d = vxMakeDiagonalMatrix4x4(1, 2, 3, 4);
    EXPECT_EQ(d->m[2][2], 3.f);
    EXPECT_EQ(d->m[0][1], 0.f);
    EXPECT_EQ(vxIdentityMatrix4x4.m[3][3], 1.f);
}

TEST_F(FrameEndTest, APaletteOfSixteenEntriesLeavesTheRestZero) {
    RenderTexture* table[8] = {};
    vxPaletteTextures = table;
    vxPaletteTextureCount = 8;
    std::vector<uint16_t> entries(16);
    for (int i = 0; i < 16; ++i) entries[static_cast<size_t>(i)] = static_cast<uint16_t>(0x1000 + i);
    CurrentPalette = {entries.data(), 16};
    const int made = PaletteTexturesMade;
    vxLoadPaletteTexture(3);
    vxLoadPaletteTexture(99);  // outside the table: nothing
    ASSERT_NE(table[3], nullptr);
    EXPECT_EQ(PaletteTexturesMade, made + 1);
    EXPECT_EQ(table[3]->width, 256);
    EXPECT_EQ(table[3]->format, kFormatR5G6B5);
    LockRecord r;
    ASSERT_TRUE(table[3]->Lock(0, &r, kLockReadOnly));
    for (int i : {0, 15, 16, 255}) {
        uint16_t v;
        std::memcpy(&v, table[3]->TexelAddress(r, i, 0), 2);
        EXPECT_EQ(v, i < 16 ? 0x1000 + i : 0) << i;
    }
    table[3]->Unlock();
    delete table[3];
    vxPaletteTextures = nullptr;
    vxPaletteTextureCount = 0;
    CurrentPalette = {nullptr, 0};
}

}  // namespace
