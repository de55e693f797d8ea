// The shared stage draws seen in pixels: the tinted scaled chunk model (and
// the chunks it must draw untinted), the light glow's facing colour, and the
// shared sea drawn under the view's eye with fog off around it.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "port/render/shader_set.h"
#include "port/vx_chunk.h"
#include "port/vx_object.h"
#include "port/vx_view.h"
#include "src/camera/camera.h"
#include "src/object/ef_tint.h"
#include "src/stagecommon/stage_execs.h"
#include "src/stagecommon/stage_helpers.h"
#include "tests/support/model_scene.h"
#include "tools/fixture/model_writer.h"

namespace {

using fixture::ChunkVertex;
using fixture::PolygonChunkList;
using fixture::VertexChunkList;

// A quad from (-1, -1) to (1, 1) at z = 0 with one vertex colour (R, G, B, A
// from the top byte down), drawn blended. `extraVertices` pads the vertex
// chunk with unused vertices; `tail` adds a second vertex chunk after it.
// Its node, model and chunk lists lie below 4 GiB (32-bit references); the
// quad is neither copied nor moved.
struct ColouredQuad {
    lowtest::LowVector<uint32_t> vwords;
    lowtest::LowVector<uint16_t> pwords;
    lowtest::LowObject<VxChunkModel> modelRecord;
    lowtest::LowObject<VxObject> nodeRecord;
    VxChunkModel& model = *modelRecord;
    VxObject& node = *nodeRecord;
    ColouredQuad(const ColouredQuad&) = delete;
    ColouredQuad& operator=(const ColouredQuad&) = delete;
    ColouredQuad(uint32_t rgba, size_t extraVertices = 0, bool tail = false) {
        std::vector<ChunkVertex> v = {
            {{-1, 1, 0}, {0, 0, 1}}, {{-1, -1, 0}, {0, 0, 1}}, {{1, 1, 0}, {0, 0, 1}}, {{1, -1, 0}, {0, 0, 1}}};
        for (size_t i = 0; i < extraVertices; ++i) v.push_back({{0, 0, -50}, {0, 0, 1}});
        VertexChunkList list;
        list.Colors(0, v, std::vector<uint32_t>(v.size(), rgba));
        if (tail) list.Colors(static_cast<uint16_t>(v.size()), {{{0, 0, -50}, {0, 0, 1}}}, {rgba});
        vwords = lowtest::ToLow(list.Finish());
        pwords = lowtest::ToLow(
            PolygonChunkList().Blend(4, 5).Strips(64, kVxStripBlend, {4}, {{0}, {1}, {2}, {3}}).Finish());
        model.vlist = reinterpret_cast<int32_t*>(vwords.data());
        model.plist = reinterpret_cast<int16_t*>(pwords.data());
        model.r = 2.0f;
        node.model = &model;
    }
};

class StageDrawTest : public modeltest::ModelScene {
protected:
    uint32_t At(const std::vector<uint8_t>& frame, float x, float y) const {
        int px, py;
        Project(x, y, &px, &py);
        return Pixel(frame, px, py) | 0xFF000000u;
    }
};

// White vertices tinted by 0xC0FFFFFF, channels as (c x t) >> 8: colour 254
// at alpha 191, over black 254 x 191 / 255 = 190.
constexpr uint32_t kTintedWhite = 0xFFBEBEBEu;
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kBlack = 0xFF000000u;

TEST_F(StageDrawTest, ScaledChunkModelsAreDrawnBiggerAndTinted) {
    struct Case {
        float scale;
        uint32_t centre, at1_5;
    } const cases[] = {{1.0f, kTintedWhite, kBlack}, {2.0f, kTintedWhite, kTintedWhite}, {0.5f, kTintedWhite, kBlack}};
    for (const Case& c : cases) {
        ClearFrame();
        ColouredQuad quad(0xFFFFFFFFu);
        DrawChunkModelTintedScaled(&quad.node, c.scale);
        const auto frame = Frame();
        EXPECT_TRUE(modeltest::Near(At(frame, 0, 0), c.centre, 4)) << c.scale << std::hex << " " << At(frame, 0, 0);
        EXPECT_TRUE(modeltest::Near(At(frame, 1.5f, 0), c.at1_5, 4))
            << c.scale << std::hex << " " << At(frame, 1.5f, 0);
        // Half scale: 0.75 lies outside the half-size quad.
        if (c.scale == 0.5f) {
            EXPECT_TRUE(modeltest::Near(At(frame, 0.75f, 0), kBlack, 4));
        }
        // The radius is restored, the model's colours kept, the matrix stack balanced.
        EXPECT_EQ(quad.model.r, 2.0f);
        EXPECT_EQ(quad.vwords[5], 0xFFFFFFFFu);
        EXPECT_EQ(quad.model.vlist, reinterpret_cast<int32_t*>(quad.vwords.data()));
    }
    EXPECT_EQ(vxMatrixStackDepth(), 0);
}

TEST_F(StageDrawTest, ChunksTheScratchCannotTakeAreDrawnUntinted) {
    struct Case {
        size_t extra;
        bool tail;
        uint32_t want;
        const char* what;
    } const cases[] = {
        {0, false, kTintedWhite, "fits"},
        {4091, false, kTintedWhite, "the largest that fits (4,095 vertices)"},
        {4092, false, kWhite, "one vertex more than the scratch chunk takes"},
        {0, true, kWhite, "no end marker after the chunk"},
    };
    for (const Case& c : cases) {
        ClearFrame();
        ColouredQuad quad(0xFFFFFFFFu, c.extra, c.tail);
        DrawChunkModelTintedScaled(&quad.node, 1.0f);
        const auto frame = Frame();
        EXPECT_TRUE(modeltest::Near(At(frame, 0, 0), c.want, 4)) << c.what << std::hex << " " << At(frame, 0, 0);
    }
}

// The facing colour of a light glow, worked out under a turn about Y (the z
// of (0, 0, 1) turned by a is cos a), then drawn as the vertex colour of a
// white quad over black: the pixel shows the alpha.
TEST_F(StageDrawTest, GlowsFadeAsTheirLightTurnsAway) {
    struct Case {
        int32_t turn;
        bool bothSides;
        int grey;  // trunc(|cos| x 255), or 0 when facing away
    } const cases[] = {
        {0, false, 255},    {0x2000, false, 180}, {0x4000, false, 0},  {0x6000, false, 0},
        {0x8000, false, 0}, {0x6000, true, 180},  {0x8000, true, 255},
    };
    for (const Case& c : cases) {
        const VxVector dir{0, 0, 1};
        float facing = -1;
        uint32_t colour = 0;
        vxPushMatrix();
        vxIdentityMatrix(nullptr);
        vxRotateY(vxCurrentMatrix(), c.turn);
        if (c.bothSides) {
            FacingAlphaWhiteBothSides(&dir, &facing, &colour);
        } else {
            FacingAlphaWhite(&dir, &facing, &colour);
        }
        vxPopMatrix();
        const double z = std::cos(6.283185307179586 * c.turn / 65536.0);
        EXPECT_NEAR(facing, c.bothSides ? std::fabs(z) : std::max(z, 0.0), 1e-5) << c.turn;
        EXPECT_EQ(colour & 0x00FFFFFFu, 0x00FFFFFFu);
        EXPECT_NEAR(static_cast<int>(colour >> 24), c.grey, 1) << c.turn;
        ClearFrame();
        ColouredQuad quad(ArgbToRgba(colour));
        vxDrawChunkModel(&quad.model);
        const auto frame = Frame();
        const uint32_t g = static_cast<uint32_t>(c.grey);
        EXPECT_TRUE(modeltest::Near(At(frame, 0, 0), 0xFF000000u | g << 16 | g << 8 | g, 4))
            << c.turn << std::hex << " " << At(frame, 0, 0);
    }
}

class SharedSeaTest : public StageDrawTest {
protected:
    void SetUp() override {
        StageDrawTest::SetUp();
        if (HasFatalFailure()) return;
        savedFog_ = vxFogSettings;
        savedCamera_ = CameraCurrent;
        savedView_ = CameraBlocks[0].view;
    }
    void TearDown() override {
        SharedWaterModel = nullptr;
        SharedSeaOffset = VxVector{0, 0, 0};
        vxFogSettings = savedFog_;
        vxApplyFog();
        CameraCurrent = savedCamera_;
        CameraBlocks[0].view = savedView_;
        StageDrawTest::TearDown();
    }
    VxFogSettings savedFog_{};
    int32_t savedCamera_ = 0;
    VxView savedView_{};
};

TEST_F(SharedSeaTest, TheSeaFollowsTheEyeWithFogOff) {
    // An opaque white quad as the water.
    std::vector<ChunkVertex> v = {
        {{-1, 1, 0}, {0, 0, 1}}, {{-1, -1, 0}, {0, 0, 1}}, {{1, 1, 0}, {0, 0, 1}}, {{1, -1, 0}, {0, 0, 1}}};
    lowtest::LowVector<uint32_t> vwords =
        lowtest::ToLow(VertexChunkList().Colors(0, v, std::vector<uint32_t>(4, 0xFFFFFFFFu)).Finish());
    lowtest::LowVector<uint16_t> pwords =
        lowtest::ToLow(PolygonChunkList().Strips(64, 0, {4}, {{0}, {1}, {2}, {3}}).Finish());
    lowtest::LowObject<VxChunkModel> waterRecord;  // below 4 GiB with its lists (32-bit references)
    VxChunkModel& water = *waterRecord;
    water.vlist = reinterpret_cast<int32_t*>(vwords.data());
    water.plist = reinterpret_cast<int16_t*>(pwords.data());
    water.r = 2.0f;
    // Thick red fog from the eye on: a plain draw of the water is all fog.
    vxFogSettings.mode = 1;
    vxFogSettings.start = 0.0f;
    vxFogSettings.end = 0.5f;
    vxFogSettings.color = 0xFF0000FFu;  // R in the low byte
    vxFogSettings.enable = 1;
    vxFogSettings.lock = 0;
    vxApplyFog();
    ClearFrame();
    vxDrawChunkModel(&water);
    const bool fogShows = modeltest::Near(At(Frame(), 0, 0), 0xFFFF0000u, 8);
    // The sea: under the eye's x and z (0.5, ignoring its height) and the
    // water object's offset (-1.25 in x, 0.25 in y): centred on (-0.75, 0.25).
    SharedWaterModel = &water;
    SharedSeaOffset = VxVector{-1.25f, 0.25f, 0.0f};
    CameraCurrent = 0;
    CameraBlocks[0].view.px = 0.5f;
    CameraBlocks[0].view.py = 40.0f;
    CameraBlocks[0].view.pz = 0.0f;
    ClearFrame();
    DrawSharedSea(nullptr);
    const auto frame = Frame();
    EXPECT_TRUE(modeltest::Near(At(frame, -0.75f, 0.25f), kWhite, 4)) << std::hex << At(frame, -0.75f, 0.25f);
    EXPECT_TRUE(modeltest::Near(At(frame, -1.6f, 1.1f), kWhite, 4)) << std::hex << At(frame, -1.6f, 1.1f);
    EXPECT_TRUE(modeltest::Near(At(frame, 0.5f, 0.0f), kBlack, 4)) << std::hex << At(frame, 0.5f, 0.0f);
    EXPECT_TRUE(modeltest::Near(At(frame, -0.75f, -0.9f), kBlack, 4)) << std::hex << At(frame, -0.75f, -0.9f);
    // Fog is on again afterwards, with the stored mode.
    EXPECT_EQ(vxFogSettings.enable, 1);
    EXPECT_EQ(vxMatrixStackDepth(), 0);
    ASSERT_NE(vxShaderSet, nullptr);
    EXPECT_EQ(vxShaderSet->fogMode, 1);
    EXPECT_TRUE(fogShows) << "the fog of a plain draw (the check's premise)";
}

}  // namespace
