// Chunk models: the vertex chunk interpreter, polygon chunks (materials,
// textures, blending, cached lists, strips), the rendered picture of a
// generated model on both paths, and the chunk-tree walk.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "port/render/frame_end.h"
#include "port/render/render_device.h"
#include "port/render/vertex_stream.h"
#include "port/vx_chunk.h"
#include "port/vx_object.h"
#include "port/vx_pointlight.h"
#include "port/vx_state.h"
#include "port/vx_texlist.h"
#include "port/vx_fixup.h"
#include "port/vx_swap.h"
#include "port/vx_view.h"
#include "tools/fixture/chunk_writer.h"
#include "tests/support/low_object.h"
#include "tests/support/model_scene.h"
#include "tools/fixture/model_writer.h"

using namespace Ostrel::RenderCore;
using fixture::ChunkVertex;
using fixture::PolygonChunkList;
using fixture::StripVertex;
using fixture::VertexChunkList;

namespace {

// A model built from host-order chunk lists, kept alive with its lists; model
// and lists below 4 GiB (the model's list references are 32-bit).
struct HostModel {
    lowtest::LowVector<uint32_t> vwords;
    lowtest::LowVector<uint16_t> pwords;
    lowtest::LowObject<VxChunkModel> record;
    VxChunkModel& model = *record;
    HostModel(const std::vector<uint32_t>& v, const std::vector<uint16_t>& p, float radius = 0.0f)
        : vwords(lowtest::ToLow(v)), pwords(lowtest::ToLow(p)) {
        model.vlist = vwords.empty() ? nullptr : reinterpret_cast<int32_t*>(vwords.data());
        model.plist = pwords.empty() ? nullptr : reinterpret_cast<int16_t*>(pwords.data());
        model.r = radius;
    }
};

// Two quads 1.5 x 2 at z = 0: A from x = -2 to -0.5 (entries 0-3), B from
// x = 0.5 to 2 (entries 4-7); strip order top-left, bottom-left, top-right,
// bottom-right.
std::vector<ChunkVertex> TwoQuads() {
    std::vector<ChunkVertex> v;
    for (float x0 : {-2.0f, 0.5f}) {
        const float x1 = x0 + 1.5f;
        v.push_back({{x0, 1, 0}, {0, 0, 1}});
        v.push_back({{x0, -1, 0}, {0, 0, 1}});
        v.push_back({{x1, 1, 0}, {0, 0, 1}});
        v.push_back({{x1, -1, 0}, {0, 0, 1}});
    }
    return v;
}

// The scene's model: quad A untextured green (strip type 64), quad B
// textured with texture 0 of the current list (strip type 65 with u and v
// 0-255, or type 66 with the same coordinates times 16).
HostModel SceneModel(uint8_t textured = 65) {
    auto v = VertexChunkList().Normals(0, TwoQuads()).Finish();
    const int16_t one = textured == 66 ? 255 * 16 : 255;
    auto p = PolygonChunkList()
                 .Material(0, 255, 0, 255)
                 .Strips(64, 0, {4}, {{0}, {1}, {2}, {3}})
                 .Material(255, 255, 255, 255)
                 .Texture(0, 0x3000)
                 .Strips(textured, 0, {4}, {{4, 0, 0}, {5, 0, one}, {6, one, 0}, {7, one, one}})
                 .Finish();
    return HostModel(v, p, 3.0f);
}

// A texture list of one 2 x 2 texture: red, blue over yellow, white. The list,
// its entry and the table entry lie below 4 GiB (list records refer to them
// through 32-bit references).
struct TestTextureRecords {
    VxTexInfo info{};
    VxTexTableEntry entry{};
    VxTexName name{};
    VxTexlist list{};
};
struct TestTexture {
    RenderTexture texture;
    lowtest::LowObject<TestTextureRecords> records;
    VxTexInfo& info = records->info;
    VxTexTableEntry& entry = records->entry;
    VxTexName& name = records->name;
    VxTexlist& list = records->list;
    explicit TestTexture(uint32_t sourceFormat = 5) {
        EXPECT_TRUE(texture.Create(1, 2, 2, 1, kFormatA8R8G8B8, 1, kPoolManaged, 0));
        LockRecord lr;
        EXPECT_TRUE(texture.Lock(0, &lr, kLockNone));
        const uint32_t rows[2][2] = {{0xFFFF0000u, 0xFF0000FFu}, {0xFFFFFF00u, 0xFFFFFFFFu}};
        for (int y = 0; y < 2; ++y) std::memcpy(static_cast<uint8_t*>(lr.bits) + y * lr.pitch, rows[y], 8);
        texture.Unlock();
        info.globalIndex = 100;
        info.desc.sourceFormat = sourceFormat;
        info.desc.width = info.desc.height = 2;
        info.desc.texture = &texture;
        entry.palette = -1;
        entry.info = &info;
        name.entry = &entry;
        list.textures = &name;
        list.count = 1;
        vxSetTexlist(&list);
    }
    ~TestTexture() { vxSetTexlist(nullptr); }
};

class ChunkModelScene : public modeltest::ModelScene {};

TEST_F(ChunkModelScene, GeneratedModelShowsItsSilhouetteAndTexels) {
    for (uint8_t type : {65, 66}) {
        SCOPED_TRACE(type);
        TestTexture tex;
        HostModel m = SceneModel(type);
        ClearFrame();
        vxDrawChunkModel(&m.model);
        const auto frame = Frame();
        struct Probe {
            float x, y;
            uint32_t color;
        };
        const Probe probes[] = {
            {-1.25f, 0.0f, 0xFF00FF00u},   // quad A: material green
            {0.875f, 0.5f, 0xFFFF0000u},   // quad B, texel (0, 0)
            {1.625f, 0.5f, 0xFF0000FFu},   // texel (1, 0)
            {0.875f, -0.5f, 0xFFFFFF00u},  // texel (0, 1)
            {1.625f, -0.5f, 0xFFFFFFFFu},  // texel (1, 1)
            {0.0f, 0.0f, 0xFF000000u},     // between the quads
            {-2.2f, 0.0f, 0xFF000000u},    // left of A
            {2.2f, 0.0f, 0xFF000000u},     // right of B
            {1.25f, 1.2f, 0xFF000000u},    // above B
            {-1.25f, -1.2f, 0xFF000000u},  // below A
        };
        for (const Probe& p : probes) {
            int px, py;
            Project(p.x, p.y, &px, &py);
            EXPECT_TRUE(modeltest::Near(Pixel(frame, px, py), p.color))
                << "at (" << p.x << ", " << p.y << ") pixel " << px << "," << py << " is " << std::hex
                << Pixel(frame, px, py) << " not " << p.color;
        }
    }
}

// Environment-mapped strips take their texture coordinates from the normals
// through the environment matrix: s = 0.5 - nx / 2, t = 0.5 - ny / 2. Turning
// the quad's normal moves the texel shown onto each of the texture's four.
TEST_F(ChunkModelScene, EnvironmentMappedStripsShowTheTexelTheNormalPicks) {
    TestTexture tex;
    const float d = 0.70710678f;
    struct Case {
        float nx, ny;
        uint32_t texel;  // the texel at (0.5 - nx / 2, 0.5 - ny / 2)
    };
    const Case cases[] = {
        {0.5f, 0.5f, 0xFFFF0000u},    // (0.25, 0.25): texel (0, 0)
        {-0.5f, 0.5f, 0xFF0000FFu},   // (0.75, 0.25): texel (1, 0)
        {0.5f, -0.5f, 0xFFFFFF00u},   // (0.25, 0.75): texel (0, 1)
        {-0.5f, -0.5f, 0xFFFFFFFFu},  // (0.75, 0.75): texel (1, 1)
    };
    for (const uint8_t type : {65, 66}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "type " << int(type) << " normal " << c.nx << ", " << c.ny);
            std::vector<ChunkVertex> quad;
            for (const auto& [x, y] : std::vector<std::pair<float, float>>{{-1, 1}, {-1, -1}, {1, 1}, {1, -1}})
                quad.push_back({{x, y, 0}, {c.nx, c.ny, d}});
            // The strips' own coordinates all point at texel (1, 1): white.
            const int16_t one = type == 66 ? 255 * 16 : 255;
            HostModel m(VertexChunkList().Normals(0, quad).Finish(),
                        PolygonChunkList()
                            .Material(255, 255, 255, 255)
                            .Texture(0, 0x3000)
                            .Strips(type, 0x40, {4}, {{0, one, one}, {1, one, one}, {2, one, one}, {3, one, one}})
                            .Finish(),
                        2.0f);
            ClearFrame();
            vxDrawChunkModel(&m.model);
            const auto frame = Frame();
            int px, py;
            Project(0.0f, 0.0f, &px, &py);
            EXPECT_TRUE(modeltest::Near(Pixel(frame, px, py), c.texel, 8)) << std::hex << Pixel(frame, px, py);
        }
    }
}

// A near point light: its light texture (bright at the centre, dark at the
// edge) projected onto a grey quad by the light's matrix, which maps the
// quad's x from -2..0 and y from -1..1 onto the texture. The surface under the
// light's centre turns bright, the part beyond the texture keeps the grey, and
// with point lights off the whole quad is grey again.
TEST_F(ChunkModelScene, NearPointLightBrightensTheSurfaceAroundIt) {
    RenderTexture lightTexture;
    ASSERT_TRUE(lightTexture.Create(1, 8, 8, 1, kFormatA8R8G8B8, 1, kPoolManaged, 0));
    LockRecord lr;
    ASSERT_TRUE(lightTexture.Lock(0, &lr, kLockNone));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const float d = std::sqrt((x - 3.5f) * (x - 3.5f) + (y - 3.5f) * (y - 3.5f));
            const uint32_t level = uint32_t(std::max(0.0f, 1.0f - d / 4.0f) * 255.0f);
            const uint32_t texel = 0xFF000000u | level << 16 | level << 8 | level;
            std::memcpy(static_cast<uint8_t*>(lr.bits) + y * lr.pitch + 4 * x, &texel, 4);
        }
    lightTexture.Unlock();
    VxTexBinding binding;
    vxInitTexBinding(&binding, &lightTexture, kVxWrapClamp, kVxWrapClamp, 0);
    VxMatrix toTexture{};
    toTexture.m[0][0] = 0.5f;  // s = x / 2 + 1
    toTexture.m[0][3] = 1.0f;
    toTexture.m[1][1] = 0.5f;  // t = y / 2 + 1/2
    toTexture.m[1][3] = 0.5f;

    std::vector<ChunkVertex> quad;
    for (const auto& [x, y] : std::vector<std::pair<float, float>>{{-2, 1}, {-2, -1}, {2, 1}, {2, -1}})
        quad.push_back({{x, y, 0}, {0, 0, 1}});
    HostModel m(VertexChunkList().Normals(0, quad).Finish(),
                PolygonChunkList().Material(128, 128, 128, 255).Strips(64, 0, {4}, {{0}, {1}, {2}, {3}}).Finish(),
                3.0f);
    auto draw = [&](bool lightsOn) {
        ResetPointLights();
        if (lightsOn) {
            const VxVector at{-1.0f, 0.0f, 0.0f};
            EXPECT_NE(AddPointLight(&at, 1, 2.0f, &binding, nullptr, &toTexture), nullptr);
            const VxVector centre{0.0f, 0.0f, 0.0f};
            EnableNearPointLights(&centre, 3.0f);
            EXPECT_EQ(SelectedPointLightCount, 1);
            SetPointLightMatrix(nullptr);
        }
        ClearFrame();
        vxDrawChunkModel(&m.model);
        const auto frame = Frame();
        DisablePointLights();
        return frame;
    };
    auto at = [&](const std::vector<uint8_t>& frame, float x, float y) {
        int px, py;
        Project(x, y, &px, &py);
        return Pixel(frame, px, py);
    };
    const uint32_t grey = 0xFF808080u;
    const auto lit = draw(true);
    EXPECT_TRUE(modeltest::Near(at(lit, -1.0f, 0.0f), 0xFFFFFFFFu, 8)) << std::hex << at(lit, -1.0f, 0.0f);
    EXPECT_TRUE(modeltest::Near(at(lit, 1.5f, 0.0f), grey, 4)) << std::hex << at(lit, 1.5f, 0.0f);
    // Near the texture's edge (s = 1/16: texel column 0, three texels from the
    // centre) the light adds a small part of its brightness.
    const uint32_t edge = at(lit, -1.875f, 0.0f) & 0xFF;
    EXPECT_GT(edge, 0x80u + 0x10u);
    EXPECT_LT(edge, 0x80u + 0x60u);
    const auto unlit = draw(false);
    for (const float x : {-1.875f, -1.0f, 1.5f})
        EXPECT_TRUE(modeltest::Near(at(unlit, x, 0.0f), grey, 4)) << x << std::hex << " " << at(unlit, x, 0.0f);
}

TEST_F(ChunkModelScene, WorldMatrixPathAndCpuPathGiveTheSameImage) {
    TestTexture tex;
    HostModel m = SceneModel();
    auto draw = [&](bool world) {
        ClearFrame();
        vxPushMatrix();
        vxTranslate(nullptr == nullptr ? vxMatrixStack.top : nullptr, 0.3f, -0.2f, -1.0f);
        vxRotateY(vxMatrixStack.top, 0x0800);
        vxRotateX(vxMatrixStack.top, 0x0400);
        if (world) vxDrawChunkModel(&m.model);
        else vxDrawChunkModelPreTransformed(&m.model);
        vxPopMatrix();
        return Frame();
    };
    const auto a = draw(true);
    const auto b = draw(false);
    ASSERT_EQ(a.size(), b.size());
    size_t differing = 0, lit = 0;
    for (size_t i = 0; i + 3 < a.size(); i += 4) {
        uint32_t pa, pb;
        std::memcpy(&pa, &a[i], 4);
        std::memcpy(&pb, &b[i], 4);
        if (!modeltest::Near(pa, pb, 3)) ++differing;
        if ((pa & 0xFFFFFF) != 0) ++lit;
    }
    EXPECT_GT(lit, 20000u);                    // the model covers a good part of the frame
    EXPECT_LE(differing, a.size() / 4 / 500);  // edges may round differently
}

TEST_F(ChunkModelScene, CachedListDrawsWhenCalledAndAListReachingItselfEnds) {
    // A list that starts with a cache chunk draws nothing and stores the rest.
    auto v = VertexChunkList().Normals(0, TwoQuads()).Finish();
    HostModel first(
        v, PolygonChunkList().Cache(3).Material(0, 0, 255, 255).Strips(64, 0, {4}, {{0}, {1}, {2}, {3}}).Finish());
    d3d->ResetCallCounts();
    vxDrawChunkModel(&first.model);
    EXPECT_EQ(d3d->CallCounts().drawPrimitiveUP, 0u);
    const int cachedBefore = VxCachedListCount;
    HostModel second(v, PolygonChunkList().DrawCached(3).Finish());
    vxDrawChunkModel(&second.model);
    EXPECT_EQ(d3d->CallCounts().drawPrimitiveUP, 1u);
    EXPECT_EQ(VxCachedListCount, cachedBefore - 1);
    int px, py;
    Project(-1.25f, 0.0f, &px, &py);
    EXPECT_TRUE(modeltest::Near(Pixel(Frame(), px, py), 0xFF0000FFu));

    // A cached list that draws its own slot: drawn once, and the draw ends.
    HostModel loop(v, PolygonChunkList().Cache(5).DrawCached(5).Strips(64, 0, {4}, {{4}, {5}, {6}, {7}}).Finish());
    vxDrawChunkModel(&loop.model);
    HostModel caller(v, PolygonChunkList().DrawCached(5).Finish());
    d3d->ResetCallCounts();
    vxDrawChunkModel(&caller.model);
    EXPECT_EQ(d3d->CallCounts().drawPrimitiveUP, 1u);
}

TEST_F(ChunkModelScene, StripsWithIndicesOutsideTheWorkBufferAreNotDrawn) {
    auto v = VertexChunkList().Normals(0, TwoQuads()).Finish();
    HostModel m(v, PolygonChunkList()
                       .Material(255, 0, 0, 255)
                       .Strips(64, 0, {4, 4}, {{0}, {1}, {9000}, {3}, {4}, {5}, {6}, {7}})
                       .Finish());
    vxDrawChunkModel(&m.model);
    const auto frame = Frame();
    int ax, ay, bx, by;
    Project(-1.25f, 0.0f, &ax, &ay);
    Project(1.25f, 0.0f, &bx, &by);
    EXPECT_EQ(Pixel(frame, ax, ay), 0xFF000000u);  // the strip with index 9000
    EXPECT_TRUE(modeltest::Near(Pixel(frame, bx, by), 0xFFFF0000u));
}

// Under face culling a strip and the same strip with a negative length show
// opposite faces, whether the strip opens a batch or joins one.
TEST_F(ChunkModelScene, NegativeStripLengthReversesTheWindingAlsoAtTheStartOfABatch) {
    vxSetCullMode(2);
    auto v = VertexChunkList().Normals(0, TwoQuads()).Finish();
    int ax, ay, bx, by;
    Project(-1.25f, 0.5f, &ax, &ay);
    Project(1.25f, 0.5f, &bx, &by);
    auto shown = [&](const std::vector<int16_t>& lengths, const std::vector<StripVertex>& idx, int x, int y) {
        HostModel m(v, PolygonChunkList().Material(255, 255, 255, 255).Strips(64, 0, lengths, idx).Finish());
        ClearFrame();
        vxDrawChunkModel(&m.model);
        return Pixel(Frame(), x, y) != 0xFF000000u;
    };
    const std::vector<StripVertex> quadA = {{0}, {1}, {2}, {3}}, quadB = {{4}, {5}, {6}, {7}};
    std::vector<StripVertex> both = quadA;
    both.insert(both.end(), quadB.begin(), quadB.end());
    const bool aForward = shown({4, -4}, both, ax, ay);
    const bool bReversed = shown({4, -4}, both, bx, by);
    EXPECT_NE(aForward, bReversed);
    EXPECT_EQ(shown({4}, quadA, ax, ay), aForward);
    EXPECT_EQ(shown({-4}, quadB, bx, by), bReversed);  // opening the batch
    EXPECT_EQ(shown({-4, 4}, both, ax, ay), bReversed);
    EXPECT_EQ(shown({-4, 4}, both, bx, by), aForward);
    // A reversed strip of three draws one visible triangle: the upper-left
    // half of quad A, seen from the side a reversed strip shows.
    int cx, cy, dx, dy;
    Project(-1.8f, 0.8f, &cx, &cy);
    Project(-0.7f, -0.8f, &dx, &dy);
    vxSetCullMode(0);
    EXPECT_TRUE(shown({-3}, {{0}, {1}, {2}}, cx, cy));
    EXPECT_FALSE(shown({-3}, {{0}, {1}, {2}}, dx, dy));
    vxSetCullMode(2);
    EXPECT_EQ(shown({-3}, {{0}, {1}, {2}}, cx, cy), bReversed);
    vxSetCullMode(0);
}

// Depth mode of a blended strip, by strip flags, blend codes and texture.
TEST_F(ChunkModelScene, BlendedStripDepthModeFollowsFlagsBlendCodesAndTexture) {
    struct Case {
        uint8_t flags;
        uint8_t src, dst;
        bool textured;
        uint32_t sourceFormat;
        int mode;
    };
    const Case cases[] = {
        {0x08, 4, 5, true, 14, kVxZModeAlphaTest},    {0x80, 4, 5, true, 14, kVxZModeTranslucent},
        {0x08, 1, 5, true, 14, kVxZModeTranslucent},  {0x08, 4, 1, true, 14, kVxZModeTranslucent},
        {0x08, 4, 5, false, 14, kVxZModeTranslucent}, {0x08, 4, 5, true, 5, kVxZModeTranslucent},
        {0x00, 4, 5, true, 14, kVxZModeOpaque},
    };
    auto v = VertexChunkList().Normals(0, TwoQuads()).Finish();
    for (const Case& c : cases) {
        TestTexture tex(c.sourceFormat);
        PolygonChunkList p;
        p.Blend(c.src, c.dst);
        if (c.textured) p.Texture(0);
        p.Strips(65, c.flags, {4}, {{4, 0, 0}, {5, 0, 255}, {6, 255, 0}, {7, 255, 255}});
        HostModel m(v, p.Finish());
        VxZMode = kVxZModeNone;
        vxDrawChunkModel(&m.model);
        EXPECT_EQ(VxZMode, c.mode) << "flags " << int(c.flags) << " blend " << int(c.src) << "," << int(c.dst)
                                   << " textured " << c.textured << " format " << c.sourceFormat;
        uint32_t zwrite = 0;
        device->GetRenderState(kRsZWriteEnable, &zwrite);
        EXPECT_EQ(zwrite, c.mode == kVxZModeTranslucent ? 0u : 1u);
    }
}

TEST_F(ChunkModelScene, KeepBlendFlagLeavesTheBlendWord) {
    HostModel set({}, PolygonChunkList().Blend(4, 5).Finish());
    vxDrawChunkModel(&set.model);
    EXPECT_EQ(VxChunkBlendWord, (4u << 11) | (5u << 8));
    VxDrawFlags |= kVxDrawKeepBlend;
    HostModel other({}, PolygonChunkList().Blend(1, 1).Material(1, 2, 3, 4, 2, 3).Finish());
    vxDrawChunkModel(&other.model);
    EXPECT_EQ(VxChunkBlendWord, (4u << 11) | (5u << 8));
    VxDrawFlags &= ~kVxDrawKeepBlend;
    vxDrawChunkModel(&other.model);
    EXPECT_EQ(VxChunkBlendWord, (2u << 11) | (3u << 8));
}

TEST_F(ChunkModelScene, ColourOverrideAddedToTheMaterialIsClamped) {
    VxColorOverride[0] = VxColorOverride[1] = VxColorOverride[2] = VxColorOverride[3] = 0.5f;
    VxDrawFlags |= kVxDrawColorAdd;
    HostModel m({}, PolygonChunkList().Material(191, 191, 191, 191).Finish());  // 0.75
    vxDrawChunkModel(&m.model);
    const float* reg = vxport::VertexRegister(66);
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(reg[i], 1.0f);
    VxDrawFlags &= ~kVxDrawColorAdd;
    VxDrawFlags |= kVxDrawColorReplace;
    vxDrawChunkModel(&m.model);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(reg[i], 127.0f / 255.0f, 1e-6);
    VxDrawFlags &= ~kVxDrawColorReplace;
}

TEST_F(ChunkModelScene, ColouredTextureGroupDrawsTheFirstChunksStripsWithEveryStagesCoordinates) {
    TestTexture tex;
    // Quad B with vertex colours (console form: red high, alpha low): yellow.
    std::vector<ChunkVertex> quads = TwoQuads();
    auto v = VertexChunkList().Colors(0, quads, std::vector<uint32_t>(8, 0xFFFF00FFu)).Finish();
    // Two chunks of type 65 with u = 1 form one group; stage 0's coordinates
    // come from the first, stage 1's (mirrored) from the second.
    auto p = PolygonChunkList()
                 .Texture(0, 0x3000)
                 .Strips(65, 0, {4}, {{4, 0, 0}, {5, 0, 255}, {6, 255, 0}, {7, 255, 255}}, 1)
                 .Texture(0, 0x3000)
                 .Strips(65, 0, {4}, {{4, 255, 255}, {5, 255, 0}, {6, 0, 255}, {7, 0, 0}}, 1)
                 .Finish();
    HostModel m(v, p, 3.0f);
    d3d->ResetCallCounts();
    vxDrawChunkModel(&m.model);
    EXPECT_EQ(d3d->CallCounts().drawPrimitiveUP, 1u);
    EXPECT_FLOAT_EQ(vxport::VertexRegister(155)[0], 2.0f);  // two coordinate sets
    const auto frame = Frame();
    struct Probe {
        float x, y;
        uint32_t color;  // texel times yellow
    };
    const Probe probes[] = {{0.875f, 0.5f, 0xFFFF0000u},
                            {1.625f, 0.5f, 0xFF000000u},
                            {0.875f, -0.5f, 0xFFFFFF00u},
                            {1.625f, -0.5f, 0xFFFFFF00u}};
    for (const Probe& pr : probes) {
        int px, py;
        Project(pr.x, pr.y, &px, &py);
        EXPECT_TRUE(modeltest::Near(Pixel(frame, px, py), pr.color))
            << pr.x << "," << pr.y << " " << std::hex << Pixel(frame, px, py);
    }
}

TEST_F(ChunkModelScene, RenderToTexturePassDrawsPositionsOnly) {
    for (int i = 0; i < 8; ++i) vxWorkVertices[i].nrm = {9, 9, 9};
    auto v = VertexChunkList().Normals(0, TwoQuads()).Finish();
    HostModel m(v, PolygonChunkList()
                       .Material(255, 0, 0, 255)
                       .Strips(64, 0, {4}, {{0}, {1}, {2}, {3}})
                       .Texture(0)
                       .Strips(65, 0, {4}, {{4, 0, 0}, {5, 0, 255}, {6, 255, 0}, {7, 255, 255}})
                       .Finish());
    RenderToTextureActive = 1;
    d3d->ResetCallCounts();
    vxDrawChunkModel(&m.model);
    RenderToTextureActive = 0;
    EXPECT_FLOAT_EQ(vxWorkVertices[6].pos.x, 2.0f);
    EXPECT_FLOAT_EQ(vxWorkVertices[6].nrm.x, 9.0f);
    // Both strips in one draw: 4 + 1 repeated + the join slot + 4 vertices,
    // 8 triangles.
    EXPECT_EQ(d3d->CallCounts().drawPrimitiveUP, 1u);
    EXPECT_EQ(d3d->CallCounts().lastPrimitiveCount, 8u);
    EXPECT_EQ(CurrentVertexDeclaration, StandardVertexDeclarations[0]);
}

// A big-endian model tree as the console files hold it, converted in place
// and drawn: two quads beside each other, and a node behind the camera with
// flag 0x100 whose child stands back in front of it.
TEST_F(ChunkModelScene, BigEndianTreeConvertsAndDrawsWithCulledNodesHidingTheirChildren) {
    auto quad = [](float w, float h) {
        return std::vector<ChunkVertex>{
            {{-w, h, 0}, {0, 0, 1}}, {{-w, -h, 0}, {0, 0, 1}}, {{w, h, 0}, {0, 0, 1}}, {{w, -h, 0}, {0, 0, 1}}};
    };
    auto model = [&](float w, float h, uint8_t r, uint8_t g, uint8_t b, float radius) {
        fixture::ChunkModelSpec m;
        m.vertexWords = VertexChunkList().Normals(0, quad(w, h)).Finish();
        m.polygonWords = PolygonChunkList().Material(r, g, b, 255).Strips(64, 0, {4}, {{0}, {1}, {2}, {3}}).Finish();
        m.radius = radius;
        return m;
    };
    const std::vector<fixture::ChunkModelSpec> models = {
        model(0.75f, 1, 0, 255, 0, 1.3f), model(0.75f, 1, 255, 0, 0, 1.3f), model(0.2f, 0.5f, 0, 0, 255, 0.6f)};
    std::vector<fixture::ObjectNodeSpec> nodes(5);
    nodes[0].child = 1;
    nodes[1].pos[0] = -1.25f;
    nodes[1].model = 0;
    nodes[1].sibling = 2;
    nodes[2].pos[0] = 1.25f;
    nodes[2].model = 1;
    nodes[2].sibling = 3;
    nodes[3].flags = 0x100;
    nodes[3].pos[2] = 20.0f;  // behind the camera at z = 5
    nodes[3].model = 2;
    nodes[3].child = 4;
    nodes[4].pos[2] = -20.0f;
    nodes[4].model = 2;
    fixture::ModelTreeImage tree = fixture::BuildModelTreeImage(nodes, models, true);
    const std::vector<uint8_t>& bytes = tree.image.bytes();
    LowBytes owner(bytes.size() + 16);  // a loaded image lies below 4 GiB
    uint8_t* base = owner.data();
    while (reinterpret_cast<uintptr_t>(base) % 16) ++base;
    std::memcpy(base, bytes.data(), bytes.size());
    vxBeginSwapPass();
    FixupChunkObjectTree(reinterpret_cast<VxObject*>(base), base, static_cast<uint32_t>(bytes.size()));
    vxEndSwapPass();
    auto* root = reinterpret_cast<VxObject*>(base);

    VxDrawFlags |= kVxDrawCull;
    vxDrawChunkObject(root);
    auto frame = Frame();
    int px, py;
    Project(-1.25f, 0.0f, &px, &py);
    EXPECT_TRUE(modeltest::Near(Pixel(frame, px, py), 0xFF00FF00u));
    Project(1.25f, 0.0f, &px, &py);
    EXPECT_TRUE(modeltest::Near(Pixel(frame, px, py), 0xFFFF0000u));
    Project(0.0f, 0.0f, &px, &py);
    EXPECT_EQ(Pixel(frame, px, py), 0xFF000000u);  // the child of the culled node
    EXPECT_EQ(vxMatrixStackDepth(), 0);

    // Without 0x100 the child is drawn although its parent is culled.
    reinterpret_cast<VxObject*>(base + tree.nodeOffsets[3])->flags = 0;
    ClearFrame();
    vxDrawChunkObject(root);
    frame = Frame();
    EXPECT_TRUE(modeltest::Near(Pixel(frame, px, py), 0xFF0000FFu));
    // With culling off, nothing is refused (the node behind the camera draws
    // nothing visible either way).
    VxDrawFlags &= ~kVxDrawCull;
    reinterpret_cast<VxObject*>(base + tree.nodeOffsets[3])->flags = 0x100;
    ClearFrame();
    vxDrawChunkObject(root);
    EXPECT_TRUE(modeltest::Near(Pixel(Frame(), px, py), 0xFF0000FFu));
}

TEST_F(ChunkModelScene, StripFlagOverrideRewritesTheStripHeader) {
    // The model's strips carry flag 0x08 (blended); the override clears it
    // and sets 0x80 through the masks.
    TestTexture tex(14);
    auto v = VertexChunkList().Normals(0, TwoQuads()).Finish();
    HostModel m(v, PolygonChunkList()
                       .Blend(4, 5)
                       .Texture(0)
                       .Strips(65, 0x08, {4}, {{4, 0, 0}, {5, 0, 255}, {6, 255, 0}, {7, 255, 255}})
                       .Finish());
    VxZMode = kVxZModeNone;
    vxDrawChunkModel(&m.model);
    EXPECT_EQ(VxZMode, kVxZModeAlphaTest);
    VxDrawFlags |= kVxDrawStripOverride;
    VxStripFlagAndMask = ~0x0800u;
    VxStripFlagOrMask = 0x8000u;
    vxDrawChunkModel(&m.model);
    EXPECT_EQ(VxZMode, kVxZModeTranslucent);
    EXPECT_EQ(VxLastStripFlags, 0x80u);
    VxDrawFlags &= ~kVxDrawStripOverride;
    VxStripFlagAndMask = 0xFFFFFFFFu;
    VxStripFlagOrMask = 0;
}

TEST_F(ChunkModelScene, ChannelHookTakesOverTheLightingSetUp) {
    static int calls = 0;
    static int argument = -1;
    calls = 0;
    VxChannelHook = [](int a) {
        ++calls;
        argument = a;
    };
    auto v = VertexChunkList().Normals(0, TwoQuads()).Finish();
    HostModel m(v, PolygonChunkList().Strips(64, 0, {4}, {{0}, {1}, {2}, {3}}).Finish());
    vxDrawChunkModel(&m.model);
    EXPECT_EQ(calls, 0);
    VxDrawFlags |= kVxDrawMaterialHooks;
    vxDrawChunkModel(&m.model);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(argument, 0);
    VxDrawFlags &= ~kVxDrawMaterialHooks;
    VxChannelHook = nullptr;
}

TEST_F(ChunkModelScene, StripChunkClaimingMoreThanItsSizeStopsAtItsEnd) {
    // Size 6 words: the strip word and one strip of 4 indices plus its
    // length; the strip word claims 100 strips. The list is exactly sized.
    const std::vector<uint16_t> words = {64, 6, 100, 4, 0, 1, 2, 3, 255};
    lowtest::LowVector<int16_t> list(words.size());
    std::memcpy(list.data(), words.data(), words.size() * 2);
    auto v = VertexChunkList().Normals(0, TwoQuads()).Finish();
    HostModel m(v, {});
    m.model.plist = list.data();
    d3d->ResetCallCounts();
    vxDrawChunkModel(&m.model);
    EXPECT_EQ(d3d->CallCounts().drawPrimitiveUP, 1u);
    EXPECT_EQ(d3d->CallCounts().lastPrimitiveCount, 2u);
}

// ---------------------------------------------------------------- vertex chunks (no device)

VxVector Pos(int i) { return vxWorkVertices[i].pos; }

TEST(ChunkVertices, WeightedModesStoreThenAddAndWhiten) {
    vxResetMatrixStack();
    const std::vector<ChunkVertex> a = {{{2, 4, 6}, {1, 0, 0}}};
    const std::vector<ChunkVertex> b = {{{10, 20, 30}, {0, 1, 0}}};
    vxWorkVertices[12].color = 0x12345678u;
    auto words = VertexChunkList()
                     .Weighted(10, 0, a, {2u | (255u << 16)})  // entry 12, weight 1
                     .Weighted(10, 2, b, {2u | (51u << 16)})   // entry 12, weight 0.2
                     .Finish();
    vxInterpretVertexChunks(reinterpret_cast<int32_t*>(words.data()), false);
    EXPECT_NEAR(Pos(12).x, 2 + 10 * 0.2f, 1e-5);
    EXPECT_NEAR(Pos(12).y, 4 + 20 * 0.2f, 1e-5);
    EXPECT_NEAR(Pos(12).z, 6 + 30 * 0.2f, 1e-5);
    EXPECT_NEAR(vxWorkVertices[12].nrm.x, 1.0f, 1e-6);
    EXPECT_NEAR(vxWorkVertices[12].nrm.y, 0.2f, 1e-6);
    EXPECT_EQ(vxWorkVertices[12].color, 0xFFFFFFFFu);
}

TEST(ChunkVertices, FloatColourBecomesTheLow32BitsOfItsIntegerPart) {
    struct Case {
        float value;
        uint32_t packed;
    };
    const Case cases[] = {
        {255.0f, 0xFFu},
        {255.9f, 0xFFu},
        {-1.0f, 0xFFFFFFFFu},
        {16777216.0f, 0x01000000u},
        {4294967296.0f, 0u},
        {4294967296.0f * 2 + 512.0f * 1024, 0x80000u},
        {NAN, 0u},
        {INFINITY, 0u},
        {1.0e30f, 0u},
        {-0.5f, 0u},
    };
    for (const Case& c : cases) EXPECT_EQ(vxFloatColorToPacked(c.value), c.packed) << c.value;
    vxResetMatrixStack();
    auto words = VertexChunkList().NormalsFloatColor(20, {{{0, 0, 0}, {0, 0, 1}}}, {65280.0f}).Finish();
    VxVertexFormatBits = 0;
    vxInterpretVertexChunks(reinterpret_cast<int32_t*>(words.data()), false);
    EXPECT_EQ(vxWorkVertices[20].color, 0xFF00u);
    EXPECT_EQ(VxVertexFormatBits, 2);
}

TEST(ChunkVertices, CpuPathTransformsPositionsAndNormalsAndEntriesPastTheBufferAreSkipped) {
    vxResetMatrixStack();
    vxTranslate(vxMatrixStack.top, 1, 2, 3);
    vxRotateZ(vxMatrixStack.top, 0x4000);  // a quarter turn: x -> y
    std::vector<ChunkVertex> v(4, ChunkVertex{{1, 0, 0}, {1, 0, 0}});
    auto words = VertexChunkList().Normals(8190, v).Finish();
    vxInterpretVertexChunks(reinterpret_cast<int32_t*>(words.data()), true);
    for (int i : {8190, 8191}) {
        EXPECT_NEAR(Pos(i).x, 1.0f, 1e-5);
        EXPECT_NEAR(Pos(i).y, 3.0f, 1e-5);
        EXPECT_NEAR(Pos(i).z, 3.0f, 1e-5);
        EXPECT_NEAR(vxWorkVertices[i].nrm.y, 1.0f, 1e-5);
        EXPECT_NEAR(vxWorkVertices[i].nrm.x, 0.0f, 1e-5);
    }
    vxResetMatrixStack();
}

TEST(ChunkVertices, ACountLargerThanTheChunkReadsOnlyTheChunk) {
    vxResetMatrixStack();
    vxWorkVertices[40].pos = {7, 7, 7};
    vxWorkVertices[41].pos = {7, 7, 7};
    // Size says one record (6 words) but the count says 2; the next chunk ends the list.
    std::vector<uint32_t> words = {41u | (7u << 16), 40u | (2u << 16)};
    for (float f : {1.0f, 2.0f, 3.0f, 0.0f, 0.0f, 1.0f}) {
        uint32_t u;
        std::memcpy(&u, &f, 4);
        words.push_back(u);
    }
    words.push_back(0xFF);
    vxInterpretVertexChunks(reinterpret_cast<int32_t*>(words.data()), false);
    EXPECT_FLOAT_EQ(Pos(40).x, 1.0f);
    EXPECT_FLOAT_EQ(Pos(41).x, 7.0f);
}

// ---------------------------------------------------------------- tree walk (no device)

struct Visit {
    void* model;
    int depth;
    VxMatrix matrix;
};
std::vector<Visit> gVisits;
void* gCulledModel = nullptr;
int Record(void* model) {
    gVisits.push_back({model, vxMatrixStackDepth(), *vxMatrixStack.top});
    return model && model == gCulledModel ? -1 : 0;
}

// A node in static storage (nodes refer to each other through 32-bit
// references): a ring of records, each test taking far fewer than it holds.
VxObject& Node(uint32_t flags, void* model, VxObject* child = nullptr, VxObject* sibling = nullptr) {
    static VxObject ring[256];
    static size_t next = 0;
    VxObject& o = ring[next++ % 256];
    o = VxObject{};
    o.flags = flags;
    o.model = model;
    o.scl[0] = o.scl[1] = o.scl[2] = 1.0f;
    o.child = child;
    o.sibling = sibling;
    return o;
}

int gModels[8];

TEST(ChunkTreeWalk, NodeWithoutTransformsDrawsAtTheParentsMatrixWithoutAPush) {
    vxResetMatrixStack();
    VxObject& child = Node(0x7, &gModels[1]);
    child.pos[0] = 50.0f;  // ignored
    VxObject& root = Node(0, &gModels[0], &child);
    root.pos[0] = 3.0f;
    gVisits.clear();
    vxWalkObjectTree(&root, Record);
    ASSERT_EQ(gVisits.size(), 2u);
    EXPECT_EQ(gVisits[0].depth, 1);
    EXPECT_EQ(gVisits[1].depth, 1);
    EXPECT_FLOAT_EQ(gVisits[1].matrix.m[0][3], 3.0f);
    EXPECT_EQ(vxMatrixStackDepth(), 0);
}

TEST(ChunkTreeWalk, HideOnCullSkipsChildrenOnlyWhenTheCallbackRefuses) {
    struct Case {
        uint32_t flags;
        bool culled;
        size_t visits;
    };
    const Case cases[] = {{0x100, true, 1}, {0x100, false, 2}, {0, true, 2}};
    for (const Case& c : cases) {
        vxResetMatrixStack();
        VxObject& child = Node(0, &gModels[1]);
        VxObject& root = Node(c.flags, &gModels[0], &child);
        gCulledModel = c.culled ? &gModels[0] : nullptr;
        gVisits.clear();
        vxWalkObjectTree(&root, Record);
        EXPECT_EQ(gVisits.size(), c.visits) << c.flags << " " << c.culled;
        // The mesh walk ignores the result.
        gVisits.clear();
        vxWalkMeshObjectTree(&root, Record);
        EXPECT_EQ(gVisits.size(), 2u);
    }
    gCulledModel = nullptr;
}

TEST(ChunkTreeWalk, SavedRotationIsCopiedWhileTranslationAndScaleStillApply) {
    vxResetMatrixStack();
    VxObject& child = Node(0x1000, &gModels[1]);
    child.ang[2] = 0x2000;  // ignored
    child.pos[0] = 1.0f;
    child.scl[0] = 2.0f;
    VxObject& mid = Node(0x800 | 0x2, nullptr, &child);
    mid.pos[1] = 10.0f;
    VxObject& root = Node(0, &gModels[0], &mid);
    root.ang[1] = 0x4000;  // quarter turn about y: x -> -z
    gVisits.clear();
    vxWalkObjectTree(&root, Record);
    ASSERT_EQ(gVisits.size(), 3u);
    const VxMatrix& m = gVisits[2].matrix;
    // Rotation of the root, scaled by 2 along the child's x.
    EXPECT_NEAR(m.m[0][0], 0.0f, 1e-5);
    EXPECT_NEAR(m.m[2][0], -2.0f, 1e-5);
    EXPECT_NEAR(m.m[1][1], 1.0f, 1e-5);
    // Translation: root's rotation applied to (1, 10, 0) of mid and child.
    EXPECT_NEAR(m.m[0][3], 0.0f, 1e-5);
    EXPECT_NEAR(m.m[1][3], 10.0f, 1e-5);
    EXPECT_NEAR(m.m[2][3], -1.0f, 1e-5);
}

TEST(ChunkTreeWalk, TreeDeeperThanTheStackDrawsEveryNodeAndLeavesTheStackAsItWas) {
    vxResetMatrixStack();
    lowtest::LowVector<VxObject> chain(40);
    for (size_t i = 0; i < chain.size(); ++i) {
        chain[i] = Node(0, &gModels[i % 8], i + 1 < chain.size() ? &chain[i + 1] : nullptr);
        chain[i].pos[0] = 1.0f;
    }
    VxObject& sibling = Node(0, &gModels[7]);
    sibling.pos[0] = 1.0f;
    chain[0].sibling = &sibling;
    gVisits.clear();
    vxWalkObjectTree(&chain[0], Record);
    ASSERT_EQ(gVisits.size(), 41u);
    EXPECT_EQ(gVisits[30].depth, 31);
    EXPECT_EQ(gVisits[39].depth, 31);
    EXPECT_EQ(vxMatrixStackDepth(), 0);
    // The root's sibling starts again from the base matrix.
    EXPECT_FLOAT_EQ(gVisits[40].matrix.m[0][3], 1.0f);
    EXPECT_EQ(gVisits[40].depth, 1);
}

}  // namespace
