// The shader set: the program pairs from the built obj.pak, pair selection by
// shader mode and feature bits, registers that persist across program changes,
// the register uploads and the 4x4 operations.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "port/render/frame_end.h"
#include "port/render/render_device.h"
#include "port/render/shader_set.h"
#include "port/render/vertex_stream.h"
#include "tests/support/render_fixture.h"
#include "tools/fixture/pak_writer.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <unistd.h>

using namespace Ostrel::RenderCore;

namespace {

class ShaderSetTest : public rendertest::RenderDeviceTest {
protected:
    void Start(bool withPak) {
        rendertest::EnterShaderGameDir(withPak);
        ShaderFeatureBits = 0;
        ForcedShaderModeFlag = 0;
        set = new ShaderSet(device);
        ASSERT_TRUE(vxAllocVertexStream());
        vxBuildStandardVertexDeclarations();
    }
    void TearDown() override {
        vxFreeVertexStream();
        delete set;
        set = nullptr;
        RenderDeviceTest::TearDown();
    }
    ShaderSet* set = nullptr;

    std::vector<float> Vertex(uint32_t reg) {
        std::vector<float> v(4);
        d3d->GetVertexShaderConstantF(reg, v.data(), 1);
        return v;
    }
    std::vector<float> Pixel(uint32_t reg) {
        std::vector<float> v(4);
        d3d->GetPixelShaderConstantF(reg, v.data(), 1);
        return v;
    }
};

TEST_F(ShaderSetTest, TheThirteenPairsLoadFromTheBuiltArchive) {
    Start(true);
    for (int i = 0; i < kShaderProgramPairs; ++i) {
        ShaderProgram* p = set->pairs[i];
        ASSERT_NE(p, nullptr) << i;
        ASSERT_NE(p->vertex, nullptr) << i;
        ASSERT_NE(p->pixel, nullptr) << i;
        EXPECT_TRUE(p->IsCreated()) << kShaderPairNames[i][0] << " / " << kShaderPairNames[i][1];
        EXPECT_GT(p->vertex->byteCodeSize, 0);
        EXPECT_EQ(p->pixel->name, kShaderPairNames[i][1]);
        EXPECT_EQ(p->GetByteSize(), p->vertex->byteCodeSize + p->pixel->byteCodeSize);
    }
    EXPECT_STREQ(kShaderPairNames[7][1], "obj/VantuPS_f_p.wpu");
}

TEST_F(ShaderSetTest, ModeAndFeatureBitsSelectThePair) {
    Start(true);
    struct Case {
        int32_t mode;
        uint32_t bits;
        int pair;
    } const cases[] = {{0, 0, 0}, {1, 0, 1},  {1, 5, 6},  {1, 6, 7}, {1, 7, 8},
                       {2, 0, 9}, {3, 0, 10}, {4, 0, 11}, {5, 3, 12}};
    for (const Case& c : cases) {
        ShaderFeatureBits = c.bits;
        vxSetShaderMode(c.mode);
        ShaderProgramPair p;
        device->GetProgram(&p);
        EXPECT_EQ(p.vertex, set->pairs[c.pair]->vertex) << c.mode << "/" << c.bits;
        EXPECT_EQ(p.pixel, set->pairs[c.pair]->pixel) << c.mode << "/" << c.bits;
        EXPECT_EQ(CurrentShaderMode, c.mode);
    }
    // Feature words above 7 and unknown modes change nothing.
    vxSetShaderMode(2);
    ShaderFeatureBits = 8;
    vxSetShaderMode(1);
    vxSetShaderMode(6);
    ShaderProgramPair p;
    device->GetProgram(&p);
    EXPECT_EQ(p.pixel, set->pairs[9]->pixel);
    // A forced mode replaces the one asked for.
    ShaderFeatureBits = 0;
    vxSetShaderMode(4);
    ForcedShaderModeFlag = 1;
    vxSetShaderMode(3);
    device->GetProgram(&p);
    EXPECT_EQ(p.pixel, set->pairs[11]->pixel);
    EXPECT_EQ(CurrentShaderMode, 4);
    ForcedShaderModeFlag = 0;
    // Palette and fog switches re-select the pair at once.
    vxSetShaderMode(1);
    RenderTexture palette;
    ASSERT_TRUE(palette.Create(1, 256, 1, 1, kFormatR5G6B5, 1, kPoolManaged, 0));
    vxBindPaletteTexture(&palette);
    const float grey[4] = {0.5f, 0.5f, 0.5f, 1.f};
    vxSetFogParameters(grey, 2, 10.f, 100.f);
    EXPECT_EQ(ShaderFeatureBits, 6u);
    device->GetProgram(&p);
    EXPECT_EQ(p.pixel, set->pairs[7]->pixel);
}

TEST_F(ShaderSetTest, AMissingArchiveGivesEmptyPairsAndDrawsNothing) {
    Start(false);
    for (int i = 0; i < kShaderProgramPairs; ++i) {
        ASSERT_NE(set->pairs[i], nullptr);
        EXPECT_EQ(set->pairs[i]->vertex, nullptr);
        EXPECT_EQ(set->pairs[i]->pixel, nullptr);
        EXPECT_TRUE(set->pairs[i]->IsCreated());
    }
    vxSetShaderMode(1);
    rendertest::DrawClipSpaceQuad(-1, -1, 1, 1, 0xFFFFFFFFu);  // the device's own fallback program, no crash
}

// A pack made for another kind of device: every member holds program bytes that are
// not ours. The pairs are built from our own programs of the same names instead.
TEST_F(ShaderSetTest, ForeignProgramBytesAreReplacedByOurOwnPrograms) {
    const std::string dir = rendertest::EnterShaderGameDir(false);
    fixture::PakImageBuilder b;
    const std::vector<uint8_t> foreign = {0x00, 0x03, 0xFE, 0xFF, 0xFE, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00};
    for (int i = 0; i < kShaderProgramPairs; ++i)
        for (int k = 0; k < 2; ++k) {
            std::string key = kShaderPairNames[i][k];
            std::transform(key.begin(), key.end(), key.begin(),
                           [](unsigned char c) { return c == '/' ? '\\' : static_cast<char>(std::tolower(c)); });
            b.Add(key, key, foreign);
        }
    std::filesystem::create_directories(dir + "/resource/shader/win32");
    ASSERT_TRUE(fixture::WriteHostFile(dir + "/resource/shader/win32/obj.pak", b.Build()));
    ShaderFeatureBits = 0;
    ForcedShaderModeFlag = 0;
    set = new ShaderSet(device);
    for (int i = 0; i < kShaderProgramPairs; ++i) {
        ASSERT_NE(set->pairs[i]->vertex, nullptr) << i;
        ASSERT_NE(set->pairs[i]->pixel, nullptr) << i;
        EXPECT_TRUE(set->pairs[i]->IsCreated()) << kShaderPairNames[i][1];
        EXPECT_GT(set->pairs[i]->vertex->byteCodeSize, static_cast<int32_t>(foreign.size()));
    }
    ASSERT_TRUE(vxAllocVertexStream());
    vxBuildStandardVertexDeclarations();
}

TEST_F(ShaderSetTest, RegistersPersistAcrossProgramChanges) {
    Start(true);
    device->SetRenderState(kRsCullMode, kCullNone);
    device->SetRenderState(kRsZEnable, 0);
    // Identity world and projection: positions are clip coordinates.
    const float untextured[4] = {5.f, 0.f, 0.f, 0.f};
    device->SetShaderConstants(1, 0, untextured, 1);
    device->Clear(kClearTarget, 0xFF000000u, 1.f, 0);
    vxSetShaderMode(2);  // the unlit pair sees the registers first
    rendertest::DrawClipSpaceQuad(-1, -1, 0, 1, 0xFFFF0000u);
    vxSetShaderMode(0);  // a pair that never saw them: the device sends its copies
    rendertest::DrawClipSpaceQuad(0, -1, 1, 1, 0xFF00FF00u);
    uint32_t w = 0;
    const auto px = rendertest::ReadBackBuffer(d3d, &w);
    EXPECT_EQ(rendertest::PixelAt(px, w, 160, 240), 0xFFFF0000u);
    EXPECT_EQ(rendertest::PixelAt(px, w, 480, 240), 0xFF00FF00u);
    // Changing a register now reaches the pair already in use at its next draw.
    const float translate[4] = {1.f, 0.f, 0.f, -1.f};  // row 0 of the world: x - 1
    device->SetShaderConstants(0, 0, translate, 4);
    device->Clear(kClearTarget, 0xFF000000u, 1.f, 0);
    rendertest::DrawClipSpaceQuad(0, -1, 1, 1, 0xFF0000FFu);
    const auto px2 = rendertest::ReadBackBuffer(d3d, &w);
    EXPECT_EQ(rendertest::PixelAt(px2, w, 160, 240), 0xFF0000FFu);
    EXPECT_EQ(rendertest::PixelAt(px2, w, 480, 240), 0xFF000000u);
}

TEST_F(ShaderSetTest, UploadsFollowTheRegisterTable) {
    Start(true);
    // World: transposed to vertex 0-3 and pixel 100-103; its inverse's transpose to 12-15.
    VxMatrix4x4 m{};
    m.m[0][0] = 2.f, m.m[1][1] = 4.f, m.m[2][2] = 1.f, m.m[3][3] = 1.f, m.m[3][0] = 6.f;  // scale, then x + 6
    vxLoadWorldMatrix(&m, set);
    EXPECT_EQ(Vertex(0), (std::vector<float>{2.f, 0.f, 0.f, 6.f}));
    EXPECT_EQ(Pixel(100), (std::vector<float>{2.f, 0.f, 0.f, 6.f}));
    EXPECT_EQ(Vertex(12), (std::vector<float>{0.5f, 0.f, 0.f, 0.f}));
    EXPECT_EQ(Vertex(13), (std::vector<float>{0.f, 0.25f, 0.f, 0.f}));
    EXPECT_EQ(std::memcmp(&set->world, &m, sizeof m), 0);
    // Fog off uploads the off values but keeps what it was given.
    const float color[4] = {0.1f, 0.2f, 0.3f, 0.4f};
    vxSetFogParameters(color, 0, 12.f, 34.f);
    EXPECT_EQ(Pixel(50), (std::vector<float>{0.f, 0.f, 100000.f, 0.f}));
    EXPECT_EQ(Pixel(51), (std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f}));
    EXPECT_EQ(set->fogStart, 12.f);
    EXPECT_EQ(set->fogEnd, 34.f);
    vxSetFogParameters(color, 2, 12.f, 34.f);
    EXPECT_EQ(Pixel(50), (std::vector<float>{2.f, 12.f, 34.f, 0.f}));
    // A disabled channel leaves its ambient, diffuse, attenuation and masks alone.
    const float mask[4] = {1.f, 0.f, 1.f, 0.f};
    vxSetChannelControl(1, 1.f, 1.f, 0.f, mask, 1.f, 0.5f);
    EXPECT_EQ(Vertex(45)[0], 1.f);
    EXPECT_EQ(Vertex(57)[0], 0.5f);
    EXPECT_EQ(Vertex(76)[0], 1.f);  // channel 1, light 2
    const float none[4] = {0.f, 0.f, 0.f, 0.f};
    vxSetChannelControl(1, 0.f, 0.f, 1.f, none, 0.f, 1.f);
    EXPECT_EQ(Vertex(41)[0], 1.f);
    EXPECT_EQ(Vertex(53)[0], 0.f);
    EXPECT_EQ(Vertex(45)[0], 1.f);
    EXPECT_EQ(Vertex(57)[0], 0.5f);
    EXPECT_EQ(Vertex(76)[0], 1.f);
    // A light fills its five registers; slots beyond 3 have none.
    VxLight light{};
    for (int i = 0; i < 3; ++i) light.pos[i] = 1.f + i, light.dir[i] = 4.f + i, light.atten[i] = 7.f + i;
    light.color[0] = 0.5f;
    vxUploadLight(&light, 2);
    EXPECT_EQ(Vertex(22), (std::vector<float>{1.f, 2.f, 3.f, 4.f}));
    EXPECT_EQ(Vertex(38), (std::vector<float>{7.f, 8.f, 9.f, 0.f}));
    EXPECT_EQ(Vertex(30)[0], 0.5f);
    const std::vector<float> before = Vertex(24);
    vxUploadLight(&light, 4);
    vxUploadLight(&light, 255);
    EXPECT_EQ(Vertex(24), before);
    // Texture matrix 0 also gives the generation kind + 0.5.
    vxLoadTexMatrix(0, &vxIdentityMatrix4x4, 3);
    EXPECT_EQ(Vertex(140)[0], 3.5f);
    EXPECT_EQ(Vertex(160), (std::vector<float>{1.f, 0.f, 0.f, 0.f}));
    // The window register.
    EXPECT_EQ(Pixel(104), (std::vector<float>{640.f, 480.f, 1.f, 1.f}));
    // The viewport read back always has depths 0 and 1.
    VxViewportRecord r{};
    vxGetViewportRect(&r);
    EXPECT_EQ(r.width, 640u);
    EXPECT_EQ(r.minZ, 0.f);
    EXPECT_EQ(r.maxZ, 1.f);
}

TEST(Matrix4x4Test, InversionAndItsSingularCase) {
    VxMatrix4x4 m{};
    const float values[16] = {2, 0, 0, 0, 0, 3, 0, 0, 1, 0, 4, 0, 5, 6, 7, 1};
    std::memcpy(&m, values, sizeof values);
    VxMatrix4x4 inv;
    vxInvertMatrix4x4(&m, &inv);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            float sum = 0.f;
            for (int k = 0; k < 4; ++k) sum += m.m[r][k] * inv.m[k][c];
            EXPECT_NEAR(sum, r == c ? 1.f : 0.f, 1e-5f) << r << "," << c;
        }
    VxMatrix4x4 tiny{};
    tiny.m[0][0] = 1e-8f, tiny.m[1][1] = 1.f, tiny.m[2][2] = 1.f, tiny.m[3][3] = 1.f;  // determinant 1e-8
    vxInvertMatrix4x4(&tiny, &inv);
    const VxMatrix4x4 zero{};
    EXPECT_EQ(std::memcmp(&inv, &zero, sizeof zero), 0);
    VxMatrix4x4 s = vxIdentityMatrix4x4;
    vxScaleMatrix4x4(&s, 3.f);
    EXPECT_EQ(s.m[2][2], 3.f);
    EXPECT_EQ(s.m[2][1], 0.f);
    EXPECT_EQ(vxFillMatrix4x4(0.f)->m[3][3], 0.f);
}

}  // namespace
