// The port's drawing state: viewport and scissor in virtual units, the
// translation tables, texture objects, matrix memory, texture-coordinate
// generation, texturing switches and point projection.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <vector>

#include "port/app_shell.h"
#include "port/render/frame_end.h"
#include "port/render/render_device.h"
#include "port/render/shader_set.h"
#include "port/vx_chunk.h"
#include "port/vx_state.h"
#include "port/vx_view.h"
#include "tests/support/model_scene.h"
#include "tools/fixture/pak_writer.h"
#include "tools/fixture/texture_writer.h"

using namespace Ostrel::RenderCore;

namespace {

class StateTest : public modeltest::ModelScene {
protected:
    void TearDown() override {
        ScreenWidth = 640.0f;
        ScreenHeight = 480.0f;
        ModelScene::TearDown();
    }
    uint32_t State(int id) {
        uint32_t v = 0;
        device->GetRenderState(id, &v);
        return v;
    }
};

TEST_F(StateTest, ViewportScalesTheVirtualScreenToTheWindow) {
    ScreenWidth = 1280.0f;
    ScreenHeight = 720.0f;
    struct Case {
        float x, y, w, h;
        float px, py, pw, ph;
    };
    const Case cases[] = {
        {0, 0, 640, 480, 0, 0, 1280, 720}, {320, 0, 320, 480, 640, 0, 640, 720}, {10, 20, 100, 50, 20, 30, 200, 75}};
    for (const Case& c : cases) {
        vxSetViewport(c.x, c.y, c.w, c.h, 0.0f, 1.0f);
        ViewRect r{};
        device->GetViewport(&r);
        EXPECT_FLOAT_EQ(r.x, c.px);
        EXPECT_FLOAT_EQ(r.y, c.py);
        EXPECT_FLOAT_EQ(r.width, c.pw);
        EXPECT_FLOAT_EQ(r.height, c.ph);
    }
    // Reading back: the right half of a split screen is corrected for the
    // narrower x scale: d = (640 / 1.5 - 640 / 2) / 2.
    vxSetViewport(320, 0, 320, 480, 0.0f, 1.0f);
    float out[6];
    vxGetViewport(out);
    const float d = (640.0f / 1.5f - 640.0f / 2.0f) / 2.0f;
    EXPECT_NEAR(out[0], 320.0f + d, 1e-3);
    EXPECT_FLOAT_EQ(out[2], 320.0f);
    EXPECT_FLOAT_EQ(out[3], 480.0f);
    EXPECT_FLOAT_EQ(out[4], 0.0f);
    EXPECT_FLOAT_EQ(out[5], 1.0f);
    vxSetViewport(0, 0, 320, 480, 0.0f, 1.0f);
    vxGetViewport(out);
    EXPECT_NEAR(out[0], -d, 1e-3);
    vxSetViewport(0, 0, 640, 480, 0.0f, 1.0f);
    vxGetViewport(out);
    EXPECT_FLOAT_EQ(out[0], 0.0f);
}

TEST_F(StateTest, ScissorReadBackIsLimitedTo1280By720) {
    vxSetScissor(0, 0, 1920, 1080);
    float out[4];
    vxGetScissor(out);
    EXPECT_FLOAT_EQ(out[2], 1280.0f);
    EXPECT_FLOAT_EQ(out[3], 720.0f);
    vxSetScissor(10, 20, 300, 200);
    vxGetScissor(out);
    EXPECT_FLOAT_EQ(out[0], 10.0f);
    EXPECT_FLOAT_EQ(out[1], 20.0f);
    EXPECT_FLOAT_EQ(out[2], 300.0f);
    EXPECT_FLOAT_EQ(out[3], 200.0f);
}

TEST_F(StateTest, BlendAndCullCodesTranslate) {
    const uint32_t blend[11][2] = {{0, kBlendZero},         {1, kBlendOne},          {9, kBlendSrcColor},
                                   {3, kBlendInvSrcColor},  {4, kBlendSrcAlpha},     {5, kBlendInvSrcAlpha},
                                   {6, kBlendDestAlpha},    {7, kBlendInvDestAlpha}, {8, kBlendDestColor},
                                   {2, kBlendInvDestColor}, {12, kBlendZero}};
    for (const auto& b : blend) {
        vxSetBlendFactors(static_cast<int>(b[0]), 4, 1);
        EXPECT_EQ(State(kRsSrcBlend), b[1]) << b[0];
        EXPECT_EQ(State(kRsAlphaBlendEnable), 1u);
        vxSetBlendFactors(5, static_cast<int>(b[0]), 0);
        EXPECT_EQ(State(kRsDestBlend), b[1]) << b[0];
        EXPECT_EQ(State(kRsAlphaBlendEnable), 0u);
    }
    const uint32_t cull[5][2] = {{0, kCullNone}, {1, kCullCw}, {2, kCullCcw}, {3, kCullNone}, {7, kCullNone}};
    for (const auto& c : cull) {
        vxSetCullMode(static_cast<int>(c[0]));
        EXPECT_EQ(State(kRsCullMode), c[1]) << c[0];
    }
    // The device reads the point size back as the bits of its float.
    vxSetPointSize(10);
    const float three = 3.0f;
    uint32_t bits;
    std::memcpy(&bits, &three, 4);
    EXPECT_EQ(State(kRsPointSize), bits);
}

TEST_F(StateTest, DepthModesSetTheirRenderStatesUnlessLocked) {
    VxZMode = kVxZModeNone;
    vxSetZModeAlphaTest();
    EXPECT_EQ(State(kRsAlphaTestEnable), 1u);
    EXPECT_EQ(State(kRsAlphaFunc), static_cast<uint32_t>(kCmpGreater));
    EXPECT_EQ(State(kRsAlphaRef), 64u);
    EXPECT_EQ(State(kRsZFunc), static_cast<uint32_t>(kCmpLess));
    EXPECT_EQ(State(kRsZWriteEnable), 1u);
    vxSetZModeTranslucent();
    EXPECT_EQ(State(kRsAlphaTestEnable), 0u);
    EXPECT_EQ(State(kRsZFunc), static_cast<uint32_t>(kCmpLessEqual));
    EXPECT_EQ(State(kRsZWriteEnable), 0u);
    VxZModeLock = 1;
    vxSetZModeOpaque();
    EXPECT_EQ(VxZMode, kVxZModeTranslucent);
    EXPECT_EQ(State(kRsZWriteEnable), 0u);
    VxZModeLock = 0;
    vxSetZModeOpaque();
    EXPECT_EQ(State(kRsZWriteEnable), 1u);
    EXPECT_EQ(State(kRsAlphaTestEnable), 0u);  // left as it was
    // After a device state change the mode is set again.
    device->SetRenderState(kRsZWriteEnable, 0);
    vxReapplyZMode();
    EXPECT_EQ(State(kRsZWriteEnable), 1u);
}

// Render targets take the size asked; they share one depth surface that is
// at least 512 square and grows to the largest target.
TEST_F(StateTest, RenderTargetsTakeTheSizeAsked) {
    struct Case {
        int width, height;
        bool made;
        int depthSide;  // the shared depth surface's side after it
    };
    const Case cases[] = {{32, 32, true, 512}, {64, 64, true, 512},           {0, 64, false, 512},
                          {64, 0, false, 512}, {0x10000 + 16, 16, true, 512}, {1024, 256, true, 1024},
                          {64, 64, true, 1024}};
    std::vector<RenderTexture*> made;
    for (const Case& c : cases) {
        RenderTexture* t = vxCreateTexture(c.width, c.height, 2, kFormatA8R8G8B8);
        ASSERT_NE(t, nullptr);
        made.push_back(t);
        EXPECT_EQ(t->IsCreated(), c.made) << c.width << " x " << c.height;
        if (c.made) {
            EXPECT_EQ(t->width, c.width & 0xFFFF);
            EXPECT_EQ(t->height, c.height);
            ASSERT_NE(SharedRenderTargetDepth, nullptr);
            EXPECT_EQ(SharedRenderTargetDepth->width, c.depthSide);
            EXPECT_EQ(SharedRenderTargetDepth->height, c.depthSide);
        }
    }
    for (RenderTexture* t : made) vxDeleteTexture(t);
}

// A 32 x 32 target drawn into: every one of its texels takes the clear
// colour, read back from the texture.
TEST_F(StateTest, ARenderTargetIsDrawnWhole) {
    RenderTexture* target = vxCreateTexture(32, 32, 2, kFormatA8R8G8B8);
    ASSERT_TRUE(target->IsCreated());
    vxBeginRenderToTexture(target);
    device->Clear(1, 0xFF20C040u, 1.0f, 0);
    vxEndRenderToTexture();
    LockRecord r;
    ASSERT_TRUE(target->Lock(0, &r, kLockReadOnly));
    int wrong = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            uint32_t v = 0;
            std::memcpy(&v, target->TexelAddress(r, x, y), 4);
            if ((v & 0xFFFFFFu) != 0x20C040u) ++wrong;
        }
    target->Unlock();
    EXPECT_EQ(wrong, 0);
    vxDeleteTexture(target);
}

TEST_F(StateTest, TexturesOfEachKind) {
    RenderTexture* target = vxCreateTexture(100, 60, 2, kFormatA8R8G8B8);
    ASSERT_NE(target, nullptr);
    EXPECT_TRUE(target->IsCreated());
    EXPECT_EQ(target->width, 100);
    EXPECT_EQ(target->height, 60);
    RenderTexture* plain = vxCreateTexture(0x10000 + 300, 200, 1, kFormatA8R8G8B8);  // width as 16 bits
    EXPECT_TRUE(plain->IsCreated());
    EXPECT_EQ(plain->width, 300);
    EXPECT_EQ(plain->height, 200);
    RenderTexture* none = vxCreateTexture(0, 16, 1, kFormatA8R8G8B8);
    ASSERT_NE(none, nullptr);
    EXPECT_FALSE(none->IsCreated());
    vxDeleteTexture(target);
    vxDeleteTexture(plain);
    vxDeleteTexture(none);
    vxDeleteTexture(nullptr);

    VxTexBinding b{};
    vxInitTexBinding(&b, nullptr, 0, 2, 7);
    EXPECT_EQ(b.minFilter, 1);
    EXPECT_EQ(b.magFilter, 1);
    EXPECT_EQ(b.mip, 1);
    EXPECT_EQ(b.palette, -1);
    b.palette = 3;
    vxSetTexBindingFilters(&b, 0, 2);
    EXPECT_EQ(b.minFilter, 0);
    EXPECT_EQ(b.magFilter, 2);
    EXPECT_EQ(b.palette, -1);
}

TEST_F(StateTest, MatrixMemoryAndTextureCoordinateGeneration) {
    VxMatrix m{};
    m.m[0][0] = m.m[1][1] = m.m[2][2] = 2.0f;
    m.m[0][3] = 5.0f;
    vxLoadPosMatrix(&m, 3);
    // Slot 1 holds the row-vector 4x4: translation in the last row.
    EXPECT_FLOAT_EQ(vxMatrixMemory[1].m[3][0], 5.0f);
    EXPECT_FLOAT_EQ(vxMatrixMemory[1].m[0][0], 2.0f);
    EXPECT_FLOAT_EQ(vxShaderSet->world.m[3][0], 5.0f);
    VxMatrix t{};
    t.m[0][0] = 3.0f;
    vxStoreTexMatrix(&t, 33);
    EXPECT_FLOAT_EQ(vxMatrixMemory[11].m[0][0], 3.0f);
    EXPECT_FLOAT_EQ(vxShaderSet->world.m[3][0], 5.0f);  // not loaded
    // Kind 1 from slot 11; kind 4 with id 60 is the identity with kind 2.
    vxSetTexCoordGen(1, 0, 33);
    EXPECT_FLOAT_EQ(vxShaderSet->texMatrices[0].m[0][0], 3.0f);
    EXPECT_FLOAT_EQ(vxport::VertexRegister(140)[0], 1.5f);
    vxSetTexCoordGen(4, 0, 60);
    EXPECT_FLOAT_EQ(vxShaderSet->texMatrices[0].m[0][0], 1.0f);
    EXPECT_FLOAT_EQ(vxShaderSet->texMatrices[0].m[3][3], 1.0f);
    EXPECT_FLOAT_EQ(vxport::VertexRegister(140)[0], 2.5f);
    vxSetTexCoordGen(3, 0, 33);  // other kinds do nothing
    EXPECT_FLOAT_EQ(vxport::VertexRegister(140)[0], 2.5f);
    // Ids past the memory are refused.
    vxLoadPosMatrix(&m, 63);
    EXPECT_EQ(vxMatrixOfId(63), nullptr);
}

TEST_F(StateTest, TexturingSwitchesSetTheirRegisters) {
    vxTexturingOff();
    EXPECT_FLOAT_EQ(vxport::VertexRegister(155)[0], 0.0f);
    EXPECT_FLOAT_EQ(vxport::PixelRegister(0)[0], 4.0f);
    vxTexturingOn();
    EXPECT_FLOAT_EQ(vxport::VertexRegister(155)[0], 1.0f);
    EXPECT_FLOAT_EQ(vxport::PixelRegister(0)[0], 0.0f);
    vxTexturingOnStages(2);
    EXPECT_FLOAT_EQ(vxport::VertexRegister(155)[0], 3.0f);
    EXPECT_FLOAT_EQ(vxport::PixelRegister(1)[0], 1.0f);
    EXPECT_FLOAT_EQ(vxport::PixelRegister(2)[0], 1.0f);
    vxSetShaderParamByte(7);
    EXPECT_FLOAT_EQ(vxport::VertexRegister(155)[0], 7.0f);
    vxSetShaderConstInt(3, 5);
    EXPECT_FLOAT_EQ(vxport::PixelRegister(3)[0], 5.0f);
}

TEST_F(StateTest, LoadingScreenTexturesComeFromTheirArchiveByTextLanguage) {
    // Without the archive both records exist without device textures.
    ASSERT_EQ(NowLoadingTextureCount, 2);
    EXPECT_FALSE(NowLoadingTextures[0]->texture->IsCreated());
    EXPECT_FALSE(NowLoadingTextures[1]->texture->IsCreated());

    fixture::PakImageBuilder b;
    auto image = [](int w, int h) { return fixture::DdsArgb8(w, h, std::vector<uint32_t>(w * h, 0xFF336699u)); };
    b.Add("nowloading\\load_text_0.dds", "nowloading\\load_text_0.dds", image(8, 4));
    b.Add("nowloading\\load_text_3.dds", "nowloading\\load_text_3.dds", image(4, 4));
    b.Add("nowloading\\load.dds", "nowloading\\load.dds", image(16, 16));
    std::filesystem::create_directories("resource/gd_pc/qtx");
    ASSERT_TRUE(fixture::WriteHostFile("resource/gd_pc/qtx/nowloading.pak", b.Build()));
    struct Case {
        int8_t language;
        int captionWidth;
    };
    for (const Case c : {Case{7, 8}, Case{3, 4}, Case{0, 8}}) {
        TextLanguage = c.language;
        vxStopPortDrawing();
        vxStartPortDrawing();
        ASSERT_EQ(NowLoadingTextureCount, 2);
        ASSERT_TRUE(NowLoadingTextures[0]->texture->IsCreated()) << int(c.language);
        EXPECT_EQ(NowLoadingTextures[0]->texture->width, c.captionWidth) << int(c.language);
        ASSERT_TRUE(NowLoadingTextures[1]->texture->IsCreated());
        EXPECT_EQ(NowLoadingTextures[1]->texture->width, 16);
    }
    TextLanguage = 1;
}

TEST(StateMaths, PackRgb565TruncatesEachChannel) {
    struct Case {
        uint8_t g, r, b;
        uint16_t packed;
    };
    const Case cases[] = {
        {255, 255, 255, 0xFFFF}, {0, 255, 0, 0xF800}, {128, 0, 0, 31 << 5}, {0, 0, 9, 1}, {0, 0, 8, 0}, {0, 0, 0, 0}};
    for (const Case& c : cases) EXPECT_EQ(vxPackRGB565(c.g, c.r, c.b), c.packed);
}

TEST(StateMaths, PointProjectionThroughModelViewProjectionAndViewport) {
    // P maps (x, y, z) to the clip point (x, y, -z - 2, -z).
    const float p[7] = {1, 0, 1, 0, -1, -1, -2};
    VxMatrix identity{};
    identity.m[0][0] = identity.m[1][1] = identity.m[2][2] = 1.0f;
    const VxViewportRect vp{0, 0, 640, 480, 0, 1};
    const VxVector point{1, 0.5f, -2};
    float x, y, z;
    vxProjectPointToViewport(&identity, p, &vp, &point, &x, &y, &z);
    // Clip (1, 0.5, 0, 2) / 2 = (0.5, 0.25, 0); x = 0.5 * 320 + 320, y = 240 - 0.25 * 240.
    EXPECT_FLOAT_EQ(x, 480.0f);
    EXPECT_FLOAT_EQ(y, 180.0f);
    EXPECT_FLOAT_EQ(z, 0.0f);
    // The model-view moves the point first.
    VxMatrix moved = identity;
    moved.m[0][3] = -1.0f;
    vxProjectPointToViewport(&moved, p, &vp, &point, &x, &y, &z);
    EXPECT_FLOAT_EQ(x, 320.0f);
}

TEST(StateMaths, LightColourFromPackedBytes) {
    VxLight l{};
    vxInitLightColor(&l, 0x80FF4000u);  // bytes 00, 40, FF, 80
    EXPECT_FLOAT_EQ(l.color[0], 0.0f);
    EXPECT_FLOAT_EQ(l.color[1], 64.0f / 255.0f);
    EXPECT_FLOAT_EQ(l.color[2], 1.0f);
    EXPECT_FLOAT_EQ(l.color[3], 128.0f / 255.0f);
}

}  // namespace
