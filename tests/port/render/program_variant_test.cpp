// Program variants chosen per draw give the pictures of the general programs:
// the point-light programs drawn with their variants for the lights that are on,
// and the pixel programs without the alpha-test step while alpha test is off or
// passes all. Each scene is drawn twice, once with the variant choice forced to
// the general program, and the two pictures must agree to the byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/d3d9/d3d9.h"
#include "port/render/render_device.h"
#include "port/render/shader_set.h"
#include "port/render/vertex_stream.h"
#include "port/vx_chunk.h"
#include "port/vx_object.h"
#include "port/vx_pointlight.h"
#include "port/vx_state.h"
#include "tests/support/model_scene.h"
#include "tests/support/render_fixture.h"

using namespace Ostrel::RenderCore;

namespace {

// An 8 x 8 light texture bright at its centre and dark at its rim, each light
// tinted by its own colour so that a missing or swapped light shows.
struct ProgramVariantLightTexture {
    RenderTexture texture;
    VxTexBinding binding{};
    explicit ProgramVariantLightTexture(uint32_t tint) {
        EXPECT_TRUE(texture.Create(1, 8, 8, 1, kFormatA8R8G8B8, 1, kPoolManaged, 0));
        LockRecord lr;
        EXPECT_TRUE(texture.Lock(0, &lr, kLockNone));
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                const float d = std::sqrt((x - 3.5f) * (x - 3.5f) + (y - 3.5f) * (y - 3.5f));
                const float level = std::max(0.0f, 1.0f - d / 4.0f);
                uint32_t texel = 0xFF000000u;
                for (int c = 0; c < 3; ++c) texel |= uint32_t(level * float((tint >> (8 * c)) & 0xFF)) << (8 * c);
                std::memcpy(static_cast<uint8_t*>(lr.bits) + y * lr.pitch + 4 * x, &texel, 4);
            }
        texture.Unlock();
        vxInitTexBinding(&binding, &texture, kVxWrapClamp, kVxWrapClamp, 0);
    }
};

class ProgramVariantScene : public modeltest::ModelScene {
protected:
    void TearDown() override {
        GeneralProgramsOnly = false;
        DisablePointLights();
        ResetPointLights();
        const float black[4] = {};
        vxSetFogParameters(black, 0, 0.0f, 0.0f);
        textures.clear();
        ModelScene::TearDown();
    }

    // Draws the quad with the first `lights` of five lights selected (their
    // constants left out when `constants` is false: the point-light program with
    // no light on), fog on or off; the picture, and whether the draw left a
    // variant made for that many lights.
    std::vector<uint8_t> Draw(int lights, bool constants, bool fog, bool* variantMade) {
        if (textures.empty())
            for (uint32_t tint : {0xFFFFFFu, 0x0000FFu, 0x00FF00u, 0xFF0000u, 0x808080u})
                textures.push_back(std::make_unique<ProgramVariantLightTexture>(tint));
        const float xs[5] = {-1.5f, -0.5f, 0.5f, 1.5f, 0.0f};
        ResetPointLights();
        for (int i = 0; i < lights; ++i) {
            // The texture spans x - 1 .. x + 1 and y -1 .. 1 around its light.
            toTexture[i] = VxMatrix{};
            toTexture[i].m[0][0] = 0.5f;
            toTexture[i].m[0][3] = 0.5f - xs[i] / 2.0f;
            toTexture[i].m[1][1] = 0.5f;
            toTexture[i].m[1][3] = 0.5f;
            const VxVector at{xs[i], 0.0f, 0.0f};
            EXPECT_NE(AddPointLight(&at, 1, 2.0f, &textures[i]->binding, nullptr, &toTexture[i]), nullptr);
        }
        const float fogColour[4] = {0.0f, 0.25f, 0.5f, 1.0f};
        vxSetFogParameters(fogColour, fog ? 1 : 0, 2.0f, 8.0f);
        const VxVector centre{0.0f, 0.0f, 0.0f};
        EnableNearPointLights(&centre, 3.0f);
        EXPECT_EQ(SelectedPointLightCount, lights);
        SetPointLightMatrix(nullptr);
        if (!constants) PointLightConstantHook = nullptr;
        ClearFrame();
        vxDrawChunkModel(&quad.model);
        const auto frame = Frame();
        const PixelShaderObject* ps = device->GetPixelShader();
        *variantMade = ps && lights < 5 && ps->lightVariants[constants ? lights : 0] != nullptr;
        DisablePointLights();
        return frame;
    }

    // A grey quad from x = -2 to 2, y = -1 to 1, facing the camera.
    modeltest::ColourQuad quad{128, 128, 128, 2.0f, 1.0f, 3.0f};
    std::vector<std::unique_ptr<ProgramVariantLightTexture>>
        textures;  // made at the first draw, gone before the device
    VxMatrix toTexture[5] = {};
};

TEST_F(ProgramVariantScene, PointLightVariantsDrawWhatTheGeneralProgramDraws) {
    struct Case {
        int lights;
        bool constants;
        bool fog;
    } const cases[] = {{1, false, false}, {1, true, false}, {2, true, false}, {4, true, false},
                       {5, true, false},  {1, false, true}, {1, true, true},  {3, true, true}};
    std::vector<uint8_t> none;
    for (const Case& c : cases) {
        bool made = false;
        GeneralProgramsOnly = true;
        const auto general = Draw(c.lights, c.constants, c.fog, &made);
        EXPECT_FALSE(made) << c.lights;
        GeneralProgramsOnly = false;
        const auto chosen = Draw(c.lights, c.constants, c.fog, &made);
        // Four lights or fewer on: drawn with a variant; five: with the general program.
        EXPECT_EQ(made, c.lights < 5) << c.lights << " " << c.constants << " " << c.fog;
        ASSERT_EQ(general.size(), chosen.size());
        EXPECT_TRUE(general == chosen) << c.lights << " lights, constants " << c.constants << ", fog " << c.fog;
        if (!c.constants && !c.fog) none = general;
        // The lights that are on show in the picture: it differs from the one with none on.
        if (c.constants && !c.fog && !none.empty()) {
            EXPECT_FALSE(general == none) << c.lights;
        }
    }
}

// A pixel program whose alpha grows from 0 at the left edge to 1 at the right.
const char kProgramVariantVertexBody[] = "void main() { kv_emit(vec4(a_position.xyz, 1.0)); v_color0 = a_color0; }\n";
const char kRampBody[] = "void main() { kv_output(vec4(v_color0.rgb, gl_FragCoord.x / 640.0)); }\n";

class AlphaTestVariantTest : public rendertest::RenderDeviceTest {
protected:
    void SetUp() override {
        RenderDeviceTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(vxAllocVertexStream());
        vxBuildStandardVertexDeclarations();
    }
    void TearDown() override {
        GetD3dTestSwitches().alwaysAlphaTestPrograms = false;
        vxFreeVertexStream();
        RenderDeviceTest::TearDown();
    }
};

TEST_F(AlphaTestVariantTest, ProgramsWithoutTheAlphaStepDrawWhatTheGeneralProgramDraws) {
    VertexShaderObject vs;
    PixelShaderObject ps;
    ASSERT_TRUE(device->CreateVertexShader(&vs, kProgramVariantVertexBody, sizeof kProgramVariantVertexBody - 1));
    ASSERT_TRUE(device->CreatePixelShader(&ps, kRampBody, sizeof kRampBody - 1));
    struct Case {
        uint32_t enable, function, reference;
        int firstDrawnColumn;  // the left-most column drawn, from the ramp
    } const cases[] = {
        {0, kCmpGreater, 128, 0},    // off: all drawn
        {1, kCmpAlways, 200, 0},     // passes all
        {1, kCmpGreater, 128, 323},  // column 322: 322.5 / 640 * 255 = 128.5 rounds to 128; 323 to 129
        {1, kCmpNever, 0, -1},       // none drawn
        {0, kCmpNever, 0, 0},        // off again: the function does not matter
    };
    auto draw = [&](const Case& c) {
        device->SetShaders(&vs, &ps);
        device->SetRenderState(kRsZEnable, 0);
        device->SetRenderState(kRsAlphaBlendEnable, 0);
        device->SetRenderState(kRsAlphaTestEnable, c.enable);
        device->SetRenderState(kRsAlphaFunc, c.function);
        device->SetRenderState(kRsAlphaRef, c.reference);
        device->Clear(1, 0xFF000000u, 1.0f, 0);
        rendertest::DrawClipSpaceQuad(-1.0f, -1.0f, 1.0f, 1.0f, 0xFF40C080u);
        uint32_t w = 0;
        return rendertest::ReadBackBuffer(d3d, &w);
    };
    for (const Case& c : cases) {
        GetD3dTestSwitches().alwaysAlphaTestPrograms = true;
        const auto general = draw(c);
        GetD3dTestSwitches().alwaysAlphaTestPrograms = false;
        const auto chosen = draw(c);
        ASSERT_EQ(general.size(), size_t(640 * 480 * 4));
        EXPECT_TRUE(general == chosen) << c.enable << " " << c.function << " " << c.reference;
        // Row 240: black up to the first drawn column, the quad's colour from there.
        for (int x : {0, 322, 323, 639}) {
            const bool drawn = c.firstDrawnColumn >= 0 && x >= c.firstDrawnColumn;
            const uint32_t colour = rendertest::PixelAt(chosen, 640, uint32_t(x), 240) & 0xFFFFFFu;
            EXPECT_EQ(colour, drawn ? 0x40C080u : 0u) << c.enable << " " << c.function << " column " << x;
        }
    }
    device->ClearShaders();
}

}  // namespace
