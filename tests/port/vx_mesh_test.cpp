// Mesh models: the parameter cache, pass mask, depth-mode choice, colour
// scanning, a rendered mesh, and mesh trees drawn in batches of ten.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ios>
#include <vector>

#include "port/render/render_device.h"
#include "port/render/shader_set.h"
#include "port/render/vertex_stream.h"
#include "port/vx_chunk.h"
#include "port/vx_dlist.h"
#include "port/vx_math.h"
#include "port/vx_mesh.h"
#include "port/vx_object.h"
#include "port/vx_pointlight.h"
#include "port/vx_state.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "tests/support/low_object.h"
#include "tests/support/model_scene.h"
#include "tools/fixture/chunk_writer.h"
#include "tools/fixture/model_writer.h"

using namespace Ostrel::RenderCore;

namespace {

VxMeshParam Param(uint8_t type, uint32_t data) {
    VxMeshParam p{};
    p.type = type;
    p.data = data;
    return p;
}

// Position: float x y z through 8-bit indices; colour 0: RGBA8 through
// 16-bit indices; one unlit channel taking vertex colours; untextured stage 0.
std::vector<VxMeshParam> ColourParams() {
    return {Param(0, (1u << 16) | (1u << 12) | (4u << 8)), Param(0, (3u << 16) | (1u << 12) | (10u << 8)),
            Param(1, (2u << 2) | (3u << 6)), Param(2, 1u | 0x100u | 0x800u), Param(9, 0x0880u)};
}

// Made below 4 GiB (lowtest::LowObject): the model's references are 32-bit.
struct TestMesh {
    float positions[12] = {-1, 1, 0, -1, -1, 0, 1, 1, 0, 1, -1, 0};
    uint8_t colors[8] = {255, 128, 0, 255, 0, 0, 255, 255};  // orange, blue
    VxMeshAttr attrs[3] = {};
    lowtest::LowVector<VxMeshParam> params = lowtest::ToLow(ColourParams());
    lowtest::LowVector<uint8_t> dlist;
    lowtest::LowVector<uint8_t> dlist2;
    VxMesh opaque{}, translucent{};
    VxMeshModel model{};
    TestMesh() {
        attrs[0] = {kVxMeshAttrPosition, 12, sizeof positions, 0, positions, 0};
        attrs[1] = {kVxMeshAttrColor0, 4, sizeof colors, 0, colors, 0};
        attrs[2].attr = kVxMeshAttrEnd;
        dlist = lowtest::ToLow(fixture::DisplayList({1, 2}).Strip({{0, 0}, {1, 0}, {2, 0}, {3, 0}}).Finish());
        dlist2 = lowtest::ToLow(fixture::DisplayList({1, 2}).Strip({{0, 1}, {1, 1}, {2, 1}, {3, 1}}).Finish());
        opaque = {params.data(), static_cast<uint32_t>(params.size()), dlist.data(),
                  static_cast<uint32_t>(dlist.size())};
        translucent = {params.data(), static_cast<uint32_t>(params.size()), dlist2.data(),
                       static_cast<uint32_t>(dlist2.size())};
        model.attrs = attrs;
        model.opaque = &opaque;
        model.translucent = &translucent;
        model.opaqueCount = 1;
        model.translucentCount = 1;
        model.r = 2.0f;
    }
};

class MeshModelScene : public modeltest::ModelScene {
protected:
    void SetUp() override {
        ModelScene::SetUp();
        vxClearDisplayListCache();
        VxMeshPassMask = 3;
        VxMeshTranslucentVertexColor = 0;
    }
    void TearDown() override {
        vxClearDisplayListCache();
        ModelScene::TearDown();
    }
};

TEST_F(MeshModelScene, MeshDrawsItsDisplayListInVertexColours) {
    lowtest::LowObject<TestMesh> mesh;
    TestMesh& m = *mesh;
    VxMeshPassMask = 1;
    EXPECT_EQ(vxDrawMeshModel(&m.model), 0);
    const auto frame = Frame();
    int px, py;
    Project(0.0f, 0.0f, &px, &py);
    EXPECT_TRUE(modeltest::Near(Pixel(frame, px, py), 0xFFFF8000u)) << std::hex << Pixel(frame, px, py);
    Project(1.5f, 0.0f, &px, &py);
    EXPECT_EQ(Pixel(frame, px, py), 0xFF000000u);
}

TEST_F(MeshModelScene, PassMaskSelectsOpaqueOrTranslucentMeshes) {
    struct Case {
        uint8_t mask;
        uint64_t draws;
    };
    for (const Case c : {Case{1, 1}, Case{2, 1}, Case{3, 2}, Case{0, 0}}) {
        lowtest::LowObject<TestMesh> mesh;
        TestMesh& m = *mesh;
        vxClearDisplayListCache();
        VxMeshPassMask = c.mask;
        d3d->ResetCallCounts();
        vxDrawMeshModel(&m.model);
        EXPECT_EQ(d3d->CallCounts().drawPrimitiveUP, c.draws) << int(c.mask);
        EXPECT_EQ(vxDisplayListCacheEntry(m.dlist.data()) != nullptr, (c.mask & 1) != 0) << int(c.mask);
        EXPECT_EQ(vxDisplayListCacheEntry(m.dlist2.data()) != nullptr, (c.mask & 2) != 0) << int(c.mask);
    }
}

// A texture list's records below 4 GiB (list records refer to each other
// through 32-bit references).
struct TexRecords {
    VxTexInfo info{};
    VxTexTableEntry entry{};
    VxTexName name{};
    VxTexlist list{};
};

TEST_F(MeshModelScene, TranslucentMeshDepthModeFollowsBlendCodesAndTextureFormat) {
    RenderTexture texture;
    ASSERT_TRUE(texture.Create(1, 2, 2, 1, kFormatA8R8G8B8, 1, kPoolManaged, 0));
    lowtest::LowObject<TexRecords> records;
    VxTexInfo& info = records->info;
    VxTexTableEntry& entry = records->entry;
    VxTexName& name = records->name;
    VxTexlist& list = records->list;
    list = {&name, 1};
    info.desc.texture = &texture;
    entry.palette = -1;
    entry.info = &info;
    name.entry = &entry;
    vxSetTexlist(&list);
    struct Case {
        uint32_t format;
        uint32_t src, dst;
        int mode;
        bool textured = true;
    };
    const Case cases[] = {{14, 4, 5, kVxZModeAlphaTest},         {14, 1, 5, kVxZModeTranslucent},
                          {14, 4, 1, kVxZModeTranslucent},       {5, 4, 5, kVxZModeTranslucent},
                          {0x30E, 4, 5, kVxZModeAlphaTest},         // only the low byte counts
                          {14, 4, 5, kVxZModeTranslucent, false}};  // no current texture
    for (const Case& c : cases) {
        lowtest::LowObject<TestMesh> mesh;
        TestMesh& m = *mesh;
        info.desc.sourceFormat = c.format;
        list.count = c.textured ? 1 : 0;  // texture 0 names nothing in an empty list
        m.params.push_back(Param(8, 0));
        m.params.push_back(Param(4, (c.src << 11) | (c.dst << 8) | (1u << 14)));
        m.translucent.params = m.params.data();
        m.translucent.paramCount = static_cast<uint32_t>(m.params.size());
        VxMeshPassMask = 2;
        vxDrawMeshModel(&m.model);
        EXPECT_EQ(VxZMode, c.mode) << c.format << " " << c.src << "," << c.dst;
    }
    vxSetTexlist(nullptr);
}

TEST_F(MeshModelScene, EqualParameterDataIsNotAppliedAgain) {
    vxResetMeshDrawState();
    const uint32_t blend = (4u << 11) | (5u << 8) | (1u << 14);
    vxApplyMeshParam(Param(4, blend));
    uint32_t src = 0;
    device->GetRenderState(kRsSrcBlend, &src);
    EXPECT_EQ(src, static_cast<uint32_t>(kBlendSrcAlpha));
    vxSetBlendFactors(0, 0, 0);
    vxApplyMeshParam(Param(4, blend));  // cached: no change
    device->GetRenderState(kRsSrcBlend, &src);
    EXPECT_EQ(src, static_cast<uint32_t>(kBlendZero));
    vxApplyMeshParam(Param(4, blend ^ (1u << 8)));  // destination 4
    device->GetRenderState(kRsSrcBlend, &src);
    EXPECT_EQ(src, static_cast<uint32_t>(kBlendSrcAlpha));
    // A type above 10 is ignored; after a reset the same data applies again.
    vxApplyMeshParam(Param(11, 0xFFFFFFFFu));
    vxSetBlendFactors(0, 0, 0);
    vxResetMeshDrawState();
    vxApplyMeshParam(Param(4, blend));
    device->GetRenderState(kRsSrcBlend, &src);
    EXPECT_EQ(src, static_cast<uint32_t>(kBlendSrcAlpha));
}

TEST_F(MeshModelScene, ColourArraysAreScannedOnceForTranslucency) {
    lowtest::LowObject<TestMesh> opaqueMesh;
    TestMesh& opaqueColours = *opaqueMesh;
    VxMeshPassMask = 0;
    vxDrawMeshModel(&opaqueColours.model);
    EXPECT_EQ(opaqueColours.attrs[1].flags, kVxMeshAttrScanned);
    EXPECT_EQ(VxMeshTranslucentVertexColor, 0);
    opaqueColours.colors[3] = 0x10;  // not looked at again
    vxDrawMeshModel(&opaqueColours.model);
    EXPECT_EQ(opaqueColours.attrs[1].flags, kVxMeshAttrScanned);

    lowtest::LowObject<TestMesh> seeThroughMesh;
    TestMesh& seeThrough = *seeThroughMesh;
    seeThrough.colors[7] = 0x80;
    vxDrawMeshModel(&seeThrough.model);
    EXPECT_EQ(seeThrough.attrs[1].flags, kVxMeshAttrScanned | kVxMeshAttrTranslucent);
    EXPECT_EQ(VxMeshTranslucentVertexColor, 1);
}

TEST_F(MeshModelScene, CulledMeshReportsAndDrawsNothing) {
    lowtest::LowObject<TestMesh> mesh;
    TestMesh& m = *mesh;
    m.model.center[2] = 50.0f;  // behind the camera
    VxDrawFlags |= kVxDrawCull;
    d3d->ResetCallCounts();
    EXPECT_NE(vxDrawMeshModel(&m.model), 0);
    EXPECT_EQ(d3d->CallCounts().drawPrimitiveUP, 0u);
    VxDrawFlags &= ~kVxDrawCull;
    EXPECT_EQ(vxDrawMeshModel(&m.model), 0);
    EXPECT_GT(d3d->CallCounts().drawPrimitiveUP, 0u);
}

TEST_F(MeshModelScene, VertexFormatParametersMapThroughTheirTables) {
    struct Case {
        uint32_t data;
        int attribute;  // vertex attribute written, 0 none
        int count, type, fraction;
    };
    const Case cases[] = {
        {(1u << 16) | (1u << 12) | (4u << 8), kVxAttrPosition, 1, 4, 0},
        {(2u << 16) | (0u << 12) | (9u << 8) | 5, kVxAttrNormal, 0, 4, 5},
        {(3u << 16) | (1u << 12) | (10u << 8), kVxAttrColor0, 1, 5, 0},
        {(5u << 16) | (4u << 12) | (3u << 8) | 12, kVxAttrTexCoord0, 2, 3, 12},
        {(12u << 16) | (8u << 12) | (6u << 8), kVxAttrTexCoord0 + 7, 1, 1, 0},
        {(5u << 16) | (12u << 12) | (15u << 8) | 8, kVxAttrTexCoord0, 0, 0, 8},  // past the tables
    };
    for (const Case& c : cases) {
        vxResetMeshDrawState();
        vxApplyMeshParam(Param(0, c.data));
        const VxAttributeFormat& f = vxAttributeFormats[c.attribute - 9];
        EXPECT_EQ(f.attribute, c.attribute) << std::hex << c.data;
        EXPECT_EQ(f.countCode, c.count) << std::hex << c.data;
        EXPECT_EQ(f.typeCode, c.type) << std::hex << c.data;
        EXPECT_EQ(f.fractionBits, c.fraction) << std::hex << c.data;
    }
    // Index formats: position 8-bit, normal none, colour 16-bit, texture 0 direct.
    vxApplyMeshParam(Param(1, (2u << 2) | (0u << 4) | (3u << 6) | (1u << 10)));
    EXPECT_EQ(vxAttributeTypes[kVxAttrPosition - 9], 2);
    EXPECT_EQ(vxAttributeTypes[kVxAttrNormal - 9], 0);
    EXPECT_EQ(vxAttributeTypes[kVxAttrColor0 - 9], 3);
    EXPECT_EQ(vxAttributeTypes[kVxAttrTexCoord0 - 9], 1);
    EXPECT_EQ(VertexFormatDirty, 1);
}

TEST_F(MeshModelScene, StageAndCoordinateGenerationParameters) {
    vxResetMeshDrawState();
    // Stage 1 untextured (coordinate 255), stage 0 textured from map 0.
    vxApplyMeshParam(Param(9, (1u << 12) | (8u << 8) | (8u << 4)));
    EXPECT_FLOAT_EQ(vxport::PixelRegister(1)[0], 4.0f);
    vxApplyMeshParam(Param(9, (0u << 12) | (0u << 8) | (0u << 4)));
    EXPECT_FLOAT_EQ(vxport::PixelRegister(0)[0], 0.0f);
    // Kind 4 with id 60 (index 10): the identity with kind 2.
    vxApplyMeshParam(Param(10, (4u << 4) | 10u));
    EXPECT_FLOAT_EQ(vxport::VertexRegister(140)[0], 2.5f);
    EXPECT_FLOAT_EQ(vxShaderSet->texMatrices[0].m[1][1], 1.0f);
    // Kind 1 from matrix memory slot 14 (index 4: id 42).
    vxMatrixMemory[14].m[0][0] = 7.0f;
    vxApplyMeshParam(Param(10, (1u << 4) | 4u));
    EXPECT_FLOAT_EQ(vxport::VertexRegister(140)[0], 1.5f);
    EXPECT_FLOAT_EQ(vxShaderSet->texMatrices[0].m[0][0], 7.0f);
    // The lighting parameter's count of texture coordinates.
    vxApplyMeshParam(Param(2, (2u << 4)));
    EXPECT_FLOAT_EQ(vxport::VertexRegister(155)[0], 2.0f);
}

// A texture list of one 2 x 2 texture: red, blue over yellow, white.
struct MeshTexture {
    RenderTexture texture;
    lowtest::LowObject<TexRecords> records;
    VxTexInfo& info = records->info;
    VxTexTableEntry& entry = records->entry;
    VxTexName& name = records->name;
    VxTexlist& list = records->list;
    MeshTexture() {
        EXPECT_TRUE(texture.Create(1, 2, 2, 1, kFormatA8R8G8B8, 1, kPoolManaged, 0));
        LockRecord lr;
        EXPECT_TRUE(texture.Lock(0, &lr, kLockNone));
        const uint32_t rows[2][2] = {{0xFFFF0000u, 0xFF0000FFu}, {0xFFFFFF00u, 0xFFFFFFFFu}};
        for (int y = 0; y < 2; ++y) std::memcpy(static_cast<uint8_t*>(lr.bits) + y * lr.pitch, rows[y], 8);
        texture.Unlock();
        info.globalIndex = 100;
        info.desc.sourceFormat = 5;
        info.desc.width = info.desc.height = 2;
        info.desc.texture = &texture;
        entry.palette = -1;
        entry.info = &info;
        name.entry = &entry;
        list.textures = &name;
        list.count = 1;
        vxSetTexlist(&list);
    }
    ~MeshTexture() { vxSetTexlist(nullptr); }
};

// A white textured quad whose stored coordinates all point at texel (1, 1),
// white. Generation kind 0 takes the coordinates from the model-space position
// through texture matrix 0 instead: here s = x / 2 + 0.5, t = 0.5 - y / 2, so
// each quarter of the quad shows its own texel. Kind 4 (the identity with
// kind 2) and a register 140 never loaded keep the stored coordinates: one
// texel over the whole quad.
TEST_F(MeshModelScene, PositionGeneratedCoordinatesPickTheTexelUnderEachQuarter) {
    enum Gen { kPosition, kStored, kNeverLoaded };
    for (const Gen gen : {kPosition, kStored, kNeverLoaded}) {
        SCOPED_TRACE(int(gen));
        MeshTexture tex;
        // The model and what it refers to lie below 4 GiB.
        struct Records {
            float positions[12] = {-1, 1, 0, -1, -1, 0, 1, 1, 0, 1, -1, 0};
            uint8_t colors[4] = {255, 255, 255, 255};
            int16_t coords[2] = {191, 191};  // 0.75, 0.75 after the division by 255
            VxMeshAttr attrs[4] = {};
            VxMesh mesh{};
            VxMeshModel model{};
        };
        lowtest::LowObject<Records> records;
        float(&positions)[12] = records->positions;
        uint8_t(&colors)[4] = records->colors;
        int16_t(&coords)[2] = records->coords;
        VxMeshAttr(&attrs)[4] = records->attrs;
        attrs[0] = {kVxMeshAttrPosition, 12, sizeof positions, 0, positions, 0};
        attrs[1] = {kVxMeshAttrColor0, 4, sizeof colors, 0, colors, 0};
        attrs[2] = {kVxMeshAttrTex0, 4, sizeof coords, 0, coords, 0};
        attrs[3].attr = kVxMeshAttrEnd;
        // Matrix memory slot 10 (id 30, index 0): rows give s and t from (x, y, z, 1).
        VxMatrix gen0{};
        gen0.m[0][0] = 0.5f;
        gen0.m[0][3] = 0.5f;
        gen0.m[1][1] = -0.5f;
        gen0.m[1][3] = 0.5f;
        gen0.m[2][2] = 1.0f;
        vxMatrixTo4x4(&gen0, &vxMatrixMemory[10]);
        lowtest::LowVector<VxMeshParam> params = {Param(0, (1u << 16) | (1u << 12) | (4u << 8)),
                                                  Param(0, (3u << 16) | (1u << 12) | (10u << 8)),
                                                  Param(0, (5u << 16) | (1u << 12) | (3u << 8)),
                                                  Param(1, (2u << 2) | (2u << 6) | (2u << 10)),
                                                  Param(2, 1u | 0x100u | 0x800u | (1u << 4)),
                                                  Param(8, 0),
                                                  Param(9, 0)};
        if (gen == kPosition) params.push_back(Param(10, 0u));
        if (gen == kStored) params.push_back(Param(10, (4u << 4) | 10u));
        auto dlist = lowtest::ToLow(
            fixture::DisplayList({1, 1, 1}).Strip({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}}).Finish());
        VxMesh& mesh = records->mesh;
        mesh = {params.data(), static_cast<uint32_t>(params.size()), dlist.data(), static_cast<uint32_t>(dlist.size())};
        VxMeshModel& model = records->model;
        model.attrs = attrs;
        model.opaque = &mesh;
        model.opaqueCount = 1;
        model.r = 2.0f;
        vxClearDisplayListCache();
        vxResetMeshDrawState();
        VxMeshPassMask = 1;
        if (gen == kNeverLoaded) {
            // Texture matrix 0 holds the generation matrix, but register 140 reads 0.0.
            vxLoadTexMatrix(0, &vxMatrixMemory[10], 0);
            vxport::SetVertexFloat(140, 0.0f);
        }
        ClearFrame();
        vxDrawMeshModel(&model);
        const auto frame = Frame();
        struct Probe {
            float x, y;
            uint32_t texel;  // from (x / 2 + 0.5, 0.5 - y / 2)
        };
        const Probe probes[] = {{-0.5f, 0.5f, 0xFFFF0000u},
                                {0.5f, 0.5f, 0xFF0000FFu},
                                {-0.5f, -0.5f, 0xFFFFFF00u},
                                {0.5f, -0.5f, 0xFFFFFFFFu}};
        for (const Probe& p : probes) {
            int px, py;
            Project(p.x, p.y, &px, &py);
            // Kind 2 maps the stored (0.75, 0.75) by the identity; with register
            // 140 at 0.0 they still pass through texture matrix 0, to
            // (0.875, 0.125): texel (1, 0), blue.
            const uint32_t want = gen == kPosition ? p.texel : gen == kStored ? 0xFFFFFFFFu : 0xFF0000FFu;
            EXPECT_TRUE(modeltest::Near(Pixel(frame, px, py), want, 8))
                << p.x << ", " << p.y << ": " << std::hex << Pixel(frame, px, py);
        }
    }
}

std::vector<std::vector<int>> gChannelCalls;
TEST_F(MeshModelScene, MaterialHooksTakeTheChannelSetUpWithTheirOffsets) {
    gChannelCalls.clear();
    VxMeshMaterialHooks = VxMeshHooks{};
    VxMeshMaterialHooks.channel = [](int ch, int enable, int amb, int mat, uint32_t, int, int) {
        gChannelCalls.push_back({ch, enable, amb, mat});
    };
    VxMeshMaterialHooks.channelOffset = 4;
    vxResetMeshDrawState();
    VxDrawFlags |= kVxDrawMaterialHooks;
    // Two channels, lit, ambient from the vertex, material from the register.
    vxApplyMeshParam(Param(2, 2u | (1u << 12)));
    VxDrawFlags &= ~kVxDrawMaterialHooks;
    const std::vector<std::vector<int>> expected = {{4, 1, 1, 0}, {6, 0, 1, 0}, {5, 1, 1, 0}, {7, 0, 1, 0}};
    EXPECT_EQ(gChannelCalls, expected);
    VxMeshMaterialHooks = VxMeshHooks{};
}

// ---------------------------------------------------------------- point lights

// A light texture of w x h texels (ARGB words, row 0 first) and its binding.
struct VxMeshLightTexture {
    RenderTexture texture;
    VxTexBinding binding{};
    VxMeshLightTexture(int w, int h, const std::vector<uint32_t>& texels) {
        EXPECT_TRUE(texture.Create(1, w, h, 1, kFormatA8R8G8B8, 1, kPoolManaged, 0));
        LockRecord lr;
        EXPECT_TRUE(texture.Lock(0, &lr, kLockNone));
        for (int y = 0; y < h; ++y)
            std::memcpy(static_cast<uint8_t*>(lr.bits) + y * lr.pitch, &texels[static_cast<size_t>(y * w)],
                        static_cast<size_t>(4 * w));
        texture.Unlock();
        vxInitTexBinding(&binding, &texture, kVxWrapClamp, kVxWrapClamp, 0);
    }
};

// A grey quad from x = -2 to 2 and y = -1 to 1 at z = 0, as a mesh with
// unlit vertex colours (a land pad's form) and as a chunk model with a grey
// material.
struct GreyQuad : modeltest::ColourMeshQuad {
    lowtest::LowVector<uint32_t> vwords;
    lowtest::LowVector<uint16_t> pwords;
    lowtest::LowObject<VxChunkModel> chunkRecord;  // below 4 GiB, as the mesh model
    VxChunkModel& chunk = *chunkRecord;
    GreyQuad() : ColourMeshQuad(-2, 2, -1, 1, 128, 128, 128) {
        std::vector<fixture::ChunkVertex> v;
        for (int i = 0; i < 4; ++i) v.push_back({{positions[3 * i], positions[3 * i + 1], 0}, {0, 0, 1}});
        vwords = lowtest::ToLow(fixture::VertexChunkList().Normals(0, v).Finish());
        pwords = lowtest::ToLow(
            fixture::PolygonChunkList().Material(128, 128, 128, 255).Strips(64, 0, {4}, {{0}, {1}, {2}, {3}}).Finish());
        chunk.vlist = reinterpret_cast<int32_t*>(vwords.data());
        chunk.plist = reinterpret_cast<int16_t*>(pwords.data());
        chunk.r = 2.3f;
    }
};

// The light's matrix maps the quad's left half (x -2..0, y -1..1) onto the
// whole light texture: s = x / 2 + 1, t = y / 2 + 1/2.
VxMatrix LeftHalfToTexture() {
    VxMatrix m{};
    m.m[0][0] = 0.5f;
    m.m[0][3] = 1.0f;
    m.m[1][1] = 0.5f;
    m.m[1][3] = 0.5f;
    return m;
}

class MeshPointLightScene : public MeshModelScene {
protected:
    void SetUp() override {
        MeshModelScene::SetUp();
        ResetPointLights();
        VxMeshPassMask = 1;
    }
    void TearDown() override {
        DisablePointLights();
        ResetPointLights();
        MeshModelScene::TearDown();
    }
    // Draws the quad (mesh or chunk) with the light at `at` of reach `range`
    // registered and selected for the quad's sphere, or with none; the frame.
    std::vector<uint8_t> Draw(GreyQuad& q, bool mesh, const VxMeshLightTexture* light, uint32_t flags, VxVector at,
                              float range, int* selected = nullptr, const VxMatrix& toTexture = LeftHalfToTexture()) {
        ResetPointLights();
        if (light) {
            EXPECT_NE(AddPointLight(&at, flags, range, &light->binding, nullptr, &toTexture), nullptr);
            const VxVector centre{0.0f, 0.0f, 0.0f};
            EnableNearPointLights(&centre, q.model.r);
            SetPointLightMatrix(nullptr);
        }
        if (selected) *selected = SelectedPointLightCount;
        ClearFrame();
        if (mesh) vxDrawMeshModel(&q.model);
        else vxDrawChunkModel(&q.chunk);
        auto frame = Frame();
        DisablePointLights();
        return frame;
    }
    uint32_t At(const std::vector<uint8_t>& frame, float x, float y) {
        int px, py;
        Project(x, y, &px, &py);
        return Pixel(frame, px, py);
    }
};

// A mesh under one selected point light: each texel of the light texture adds
// its colour times its alpha to the grey below it; where the light's texture
// does not reach, and with no light, the grey stays. A projected kind with a
// 2 x 2 texture and a plain kind of one colour over a 4 x 4 texture (the
// light fades into nothing over the outer half texel, so the probes stay
// inside).
TEST_F(MeshPointLightScene, SelectedPointLightAddsItsTextureToAMesh) {
    struct Case {
        uint32_t flags;
        int w, h;
        std::vector<uint32_t> texels;
    };
    const Case cases[] = {
        {1, 2, 2, {0xFF402000u, 0xFF006030u, 0x80C08040u, 0xFFFFFFFFu}},
        {2, 4, 4, std::vector<uint32_t>(16, 0xFF303030u)},
    };
    const uint32_t grey = 0xFF808080u;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        VxMeshLightTexture light(c.w, c.h, c.texels);
        GreyQuad q;
        int selected = 0;
        const auto lit = Draw(q, true, &light, c.flags, {-1.0f, 0.0f, 0.0f}, 2.0f, &selected);
        EXPECT_EQ(selected, 1);
        // The centres of the texture's quarters: s and t at 0.25 and 0.75.
        const struct {
            float x, y;
            int col, row;
        } probes[] = {{-1.5f, -0.5f, 0, 0}, {-0.5f, -0.5f, 1, 0}, {-1.5f, 0.5f, 0, 1}, {-0.5f, 0.5f, 1, 1}};
        for (const auto& p : probes) {
            const uint32_t texel = c.texels[static_cast<size_t>(p.row * (c.h / 2) * c.w + p.col * (c.w / 2))];
            const uint32_t want = modeltest::PointLitColour(grey, texel);
            EXPECT_TRUE(modeltest::Near(At(lit, p.x, p.y), want, 3))
                << p.x << ", " << p.y << ": " << std::hex << At(lit, p.x, p.y) << " not " << want;
        }
        // Beyond the texture (s > 1) the light adds nothing.
        for (const float x : {0.5f, 1.5f})
            EXPECT_TRUE(modeltest::Near(At(lit, x, 0.0f), grey, 3)) << x << std::hex << " " << At(lit, x, 0.0f);
        const auto unlit = Draw(q, true, nullptr, 0, {}, 0.0f);
        for (const float x : {-1.5f, -0.5f, 1.5f})
            EXPECT_TRUE(modeltest::Near(At(unlit, x, 0.5f), grey, 3)) << x << std::hex << " " << At(unlit, x, 0.5f);
    }
}

// A light matrix with a third row is a projector seen in perspective (as the
// cast-shade view gives it): the texture position is the first two rows
// divided by the third. Here s = (x / 2 + 1) / q and t = (y / 2 + 1/2) / q
// with q = x / 4 + 1. The texture's quarters are one colour each (2 x 2
// texels), so a probe whose s and t lie within a quarter's middle half shows
// that quarter's colour; one whose t passes 1 only after the division shows
// the plain grey.
TEST_F(MeshPointLightScene, ProjectiveLightMatrixIsDividedByItsThirdRow) {
    const uint32_t quarters[2][2] = {{0xFF402000u, 0xFF006030u}, {0xFF203040u, 0xFF605040u}};  // [row][col]
    std::vector<uint32_t> texels;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) texels.push_back(quarters[y / 2][x / 2]);
    VxMeshLightTexture light(4, 4, texels);
    VxMatrix projector = LeftHalfToTexture();
    projector.m[2][0] = 0.25f;
    projector.m[2][3] = 1.0f;
    const uint32_t grey = 0xFF808080u;
    for (const bool mesh : {true, false}) {
        SCOPED_TRACE(mesh ? "mesh" : "chunk");
        GreyQuad q;
        const auto lit = Draw(q, mesh, &light, 1, {-1.0f, 0.0f, 0.0f}, 2.0f, nullptr, projector);
        const struct {
            float x, y;
        } probes[] = {{-1.8f, -0.7f}, {-1.8f, -0.3f}, {-0.6f, -0.6f}, {-0.6f, 0.3f}, {-1.0f, -0.5f}, {-1.8f, 0.5f}};
        for (const auto& p : probes) {
            const float w = p.x / 4.0f + 1.0f;
            const float st[2] = {(p.x / 2.0f + 1.0f) / w, (p.y / 2.0f + 0.5f) / w};
            uint32_t want = grey;
            if (st[0] >= 0.0f && st[0] <= 1.0f && st[1] >= 0.0f && st[1] <= 1.0f) {
                int index[2];
                for (int k = 0; k < 2; ++k) {
                    const float inQuarter = std::fmod(st[k], 0.5f);
                    ASSERT_TRUE(inQuarter > 0.125f && inQuarter < 0.375f) << p.x << ", " << p.y;
                    index[k] = st[k] < 0.5f ? 0 : 1;
                }
                want = modeltest::PointLitColour(grey, quarters[index[1]][index[0]]);
            }
            EXPECT_TRUE(modeltest::Near(At(lit, p.x, p.y), want, 3))
                << p.x << ", " << p.y << ": " << std::hex << At(lit, p.x, p.y) << " not " << want;
        }
        // (-1.8, 0.5): t = 0.75 before the division, 1.36 after it: plain grey.
        EXPECT_TRUE(modeltest::Near(At(lit, -1.8f, 0.5f), grey, 3));
    }
}

// A light whose reach does not meet the mesh's sphere is not selected and
// changes nothing; a mesh drawn after the lights are switched off is plain.
TEST_F(MeshPointLightScene, LightOutOfReachOrSwitchedOffLeavesTheMeshPlain) {
    VxMeshLightTexture light(1, 1, {0xFFFFFFFFu});
    GreyQuad q;
    int selected = -1;
    // Centre distance 5, reach 2 + radius 2.3 < 5.
    const auto far = Draw(q, true, &light, 1, {5.0f, 0.0f, 0.0f}, 2.0f, &selected);
    EXPECT_EQ(selected, 0);
    EXPECT_TRUE(modeltest::Near(At(far, -1.0f, 0.0f), 0xFF808080u, 3)) << std::hex << At(far, -1.0f, 0.0f);
    // Reach 2.8 + 2.3 >= 5: selected, and the left half turns white.
    const auto near = Draw(q, true, &light, 1, {5.0f, 0.0f, 0.0f}, 2.8f, &selected);
    EXPECT_EQ(selected, 1);
    EXPECT_TRUE(modeltest::Near(At(near, -1.0f, 0.0f), 0xFFFFFFFFu, 3)) << std::hex << At(near, -1.0f, 0.0f);
    ClearFrame();
    vxDrawMeshModel(&q.model);
    const auto after = Frame();
    EXPECT_TRUE(modeltest::Near(At(after, -1.0f, 0.0f), 0xFF808080u, 3)) << std::hex << At(after, -1.0f, 0.0f);
}

// The same light on the same grey surface gives the same pixels whether the
// surface is a mesh or a chunk model.
TEST_F(MeshPointLightScene, MeshAndChunkModelTakeTheSameLight) {
    std::vector<uint32_t> texels;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            texels.push_back(0xFF000000u | uint32_t(x * 0x30) << 16 | uint32_t(y * 0x28) << 8 | 0x20u);
    VxMeshLightTexture light(4, 4, texels);
    GreyQuad q;
    const auto mesh = Draw(q, true, &light, 1, {-1.0f, 0.0f, 0.0f}, 2.0f);
    const auto chunk = Draw(q, false, &light, 1, {-1.0f, 0.0f, 0.0f}, 2.0f);
    int differing = 0, brightened = 0;
    for (float x = -1.9f; x < 1.95f; x += 0.2f)
        for (float y = -0.9f; y < 0.95f; y += 0.2f) {
            if (!modeltest::Near(At(mesh, x, y), At(chunk, x, y), 2)) ++differing;
            if ((At(mesh, x, y) & 0xFF) > 0x90) ++brightened;
        }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(brightened, 0);
}

// ---------------------------------------------------------------- batches

std::vector<int> gFlushes;
void OnFlush(int count) { gFlushes.push_back(count); }
std::vector<VxMeshModel*> gDrawn;
int RecordDraw(VxMeshModel* model) {
    gDrawn.push_back(model);
    return 0;
}

// 23 nodes: a root with a chain of children and siblings mixed. Made below
// 4 GiB (lowtest::LowObject): nodes refer to each other through 32-bit references.
struct Tree23 {
    VxObject nodes[23] = {};
    VxMeshModel models[23] = {};
    Tree23() {
        for (int i = 0; i < 23; ++i) {
            nodes[i].model = &models[i];
            nodes[i].scl[0] = nodes[i].scl[1] = nodes[i].scl[2] = 1.0f;
            nodes[i].pos[0] = static_cast<float>(i);
        }
        // i -> child i+1 for even i, sibling i+1 for odd i: tree order 0..22.
        for (int i = 0; i + 1 < 23; ++i) {
            if (i % 2 == 0) nodes[i].child = &nodes[i + 1];
            else nodes[i].sibling = &nodes[i + 1];
        }
    }
};

TEST_F(MeshModelScene, MeshTreeOf23NodesFlushesBatchesOf10And10And3) {
    lowtest::LowObject<Tree23> treeRecords;
    Tree23& tree = *treeRecords;
    gFlushes.clear();
    vxMeshBatchFlushObserver = OnFlush;
    vxDrawMeshObject(&tree.nodes[0]);
    vxMeshBatchFlushObserver = nullptr;
    EXPECT_EQ(gFlushes, (std::vector<int>{10, 10, 3}));
    EXPECT_EQ(vxMeshBatchCount(), 0);
    EXPECT_EQ(VxDrawFlags & kVxDrawEnvMatrixSet, 0u);
}

TEST(MeshBatch, EntriesAreDrawnInTreeOrderAtTheirOwnMatrices) {
    vxResetMatrixStack();
    lowtest::LowObject<Tree23> treeRecords;
    Tree23& tree = *treeRecords;
    gDrawn.clear();
    gFlushes.clear();
    vxMeshBatchFlushObserver = OnFlush;
    vxClearMeshBatch(RecordDraw);
    vxWalkMeshObjectTree(&tree.nodes[0], vxBatchMeshModel);
    EXPECT_EQ(vxMeshBatchCount(), 3);
    vxFlushMeshBatch(vxMeshBatchCount());
    vxMeshBatchFlushObserver = nullptr;
    ASSERT_EQ(gDrawn.size(), 23u);
    for (int i = 0; i < 23; ++i) EXPECT_EQ(gDrawn[i], &tree.models[i]) << i;
    // The last batch's third entry (node 22) stands at matrix memory slot 2.
    // Node 22's matrix: children nest at even nodes, so its x is the sum of
    // the positions along its path 0, 2, 4, ..., 20 and its own 22.
    float x = 0.0f;
    for (int i = 0; i <= 22; i += 2) x += static_cast<float>(i);
    EXPECT_FLOAT_EQ(vxMatrixMemory[2].m[3][0], x);
}

TEST(MeshBatch, EnvironmentMatrixMapsViewNormalsToTextureCoordinates) {
    struct Case {
        int32_t angleY;
        VxVector normal;  // model space
    };
    for (const Case& c : {Case{0, {0, 0, 1}}, Case{0x4000, {1, 0, 0}}, Case{0x2000, {0.6f, 0.8f, 0}}}) {
        vxResetMatrixStack();
        vxTranslate(vxMatrixStack.top, 5, 6, 7);
        vxRotateY(vxMatrixStack.top, c.angleY);
        VxMatrix env;
        vxEnvMapMatrixFor(vxMatrixStack.top, &env);
        // View-space normal of a rigid transform: the rotation applied.
        VxVector vn;
        vxMatrixTransform(vxMatrixStack.top, &vn, &c.normal, 1);
        const float s = env.m[0][0] * c.normal.x + env.m[0][1] * c.normal.y + env.m[0][2] * c.normal.z + env.m[0][3];
        const float t = env.m[1][0] * c.normal.x + env.m[1][1] * c.normal.y + env.m[1][2] * c.normal.z + env.m[1][3];
        EXPECT_NEAR(s, 0.5f - 0.5f * vn.x, 1e-5);
        EXPECT_NEAR(t, 0.5f - 0.5f * vn.y, 1e-5);
    }
    vxResetMatrixStack();
}

}  // namespace
