// Tinted drawing: vertex colours of a type-35 chunk multiplied by a tint,
// checked on the converted chunk and by the pixels of an off-screen draw.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "port/vx_chunk.h"
#include "port/vx_dlist.h"
#include "port/vx_mesh.h"
#include "port/render/render_device.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/object/ef_tint.h"
#include "tests/support/low_object.h"
#include "tests/support/model_scene.h"
#include "tools/fixture/model_writer.h"

namespace {

using fixture::ChunkVertex;
using fixture::PolygonChunkList;
using fixture::VertexChunkList;

// A quad from (-1, -1) to (1, 1) at z = 0 with red-high vertex colours.
struct ColouredQuad {
    // Low: the model's 32-bit references point to the chunk lists.
    lowtest::LowVector<uint32_t> vwords;
    lowtest::LowVector<uint16_t> pwords;
    lowtest::LowObject<VxChunkModel> modelRecord;
    VxChunkModel& model = *modelRecord;
    explicit ColouredQuad(uint32_t rgba, uint8_t stripFlags) {
        const std::vector<ChunkVertex> v = {
            {{-1, 1, 0}, {0, 0, 1}}, {{-1, -1, 0}, {0, 0, 1}}, {{1, 1, 0}, {0, 0, 1}}, {{1, -1, 0}, {0, 0, 1}}};
        vwords = lowtest::ToLow(VertexChunkList().Colors(0, v, std::vector<uint32_t>(4, rgba)).Finish());
        pwords =
            lowtest::ToLow(PolygonChunkList().Blend(4, 5).Strips(64, stripFlags, {4}, {{0}, {1}, {2}, {3}}).Finish());
        model.vlist = reinterpret_cast<int32_t*>(vwords.data());
        model.plist = reinterpret_cast<int16_t*>(pwords.data());
        model.r = 2.0f;
    }
};

TEST(TintChunk, ChannelsMultiplyAndShiftByEight) {
    struct Case {
        uint32_t vertex;  // red high
        uint32_t tint;    // ARGB
        uint32_t want;    // red high
    } const cases[] = {
        // Alpha 0x80: halved; red x 255 >> 8 = 254; green and blue cleared.
        {0xFFFFFFFFu, 0x80FF0000u, 0xFE00007Fu},
        {0x80402010u, 0xFFFFFFFFu, 0x7F3F1F0Fu},
        {0x12345678u, 0x00000000u, 0x00000000u},
        {0xFF8000FFu, 0xFF00FF00u, 0x007F00FEu},  // ARGB 0xFF00FF00: green only, alpha kept
    };
    for (const Case& c : cases) {
        const std::vector<ChunkVertex> v = {{{1, 2, 3}, {0, 0, 1}}, {{4, 5, 6}, {0, 0, 1}}};
        std::vector<uint32_t> words = VertexChunkList().Colors(7, v, {c.vertex, c.vertex}).Finish();
        int32_t out[16] = {};
        const uint32_t n = TintChunkVertexColours(c.tint, reinterpret_cast<int32_t*>(words.data()), out, 16);
        ASSERT_EQ(n, 2u + 8u + 1u);
        EXPECT_EQ(static_cast<uint32_t>(out[0]), words[0]);
        EXPECT_EQ(static_cast<uint32_t>(out[1]), words[1]);
        for (int i = 0; i < 2; ++i) {
            for (int k = 0; k < 3; ++k) EXPECT_EQ(static_cast<uint32_t>(out[2 + 4 * i + k]), words[2 + 4 * i + k]);
            EXPECT_EQ(static_cast<uint32_t>(out[2 + 4 * i + 3]), c.want) << std::hex << c.vertex << " " << c.tint;
        }
        EXPECT_EQ(out[10], 0xFF);
        // The source is untouched.
        EXPECT_EQ(words[5], c.vertex);
    }
}

TEST(TintChunk, OversizedCountsAndWrongTypesAreRefused) {
    const std::vector<ChunkVertex> v = {{{1, 2, 3}, {0, 0, 1}}};
    std::vector<uint32_t> words = VertexChunkList().Colors(0, v, {0xFFFFFFFFu}).Finish();
    words[1] |= 0x7FFFu << 16;  // a vertex count far beyond the chunk's size
    int32_t out[8] = {};
    // Only the one vertex the chunk holds is converted.
    EXPECT_EQ(TintChunkVertexColours(0x80FFFFFFu, reinterpret_cast<int32_t*>(words.data()), out, 8), 7u);
    EXPECT_EQ(static_cast<uint32_t>(out[1]) >> 16, 1u);
    EXPECT_EQ(TintChunkVertexColours(0x80FFFFFFu, reinterpret_cast<int32_t*>(words.data()), out, 6), 0u);
    std::vector<uint32_t> normals = VertexChunkList().Normals(0, v).Finish();
    EXPECT_EQ(TintChunkVertexColours(0x80FFFFFFu, reinterpret_cast<int32_t*>(normals.data()), out, 8), 0u);
    // The flat colour converts any vertex chunk into type 35.
    EXPECT_EQ(SetChunkVertexColour(reinterpret_cast<int32_t*>(normals.data()), 0xFF102030u, out, 8), 7u);
    EXPECT_EQ(out[0] & 0xFF, 35);
    EXPECT_EQ(static_cast<uint32_t>(out[5]), 0x102030FFu);
}

TEST(TintChunk, ColourArraysTakeTheTintInRedHighOrder) {
    uint32_t colours[2] = {0xFFFFFFFFu, 0x80808080u};
    TintColourArray(0x80FF0000u, 2, colours);
    EXPECT_EQ(colours[0], 0xFE00007Fu);
    EXPECT_EQ(colours[1], 0x7F000040u);
}

class TintDrawTest : public modeltest::ModelScene {};

TEST_F(TintDrawTest, TintedQuadShowsTheMultipliedColourOverBlack) {
    struct Case {
        uint32_t tint;
        uint32_t want;  // the pixel at the quad's centre (ARGB, over black)
    } const cases[] = {
        {0xFFFFFFFFu, 0xFFFFFFFFu},  // untouched
        // Alpha 127 of 255 blends red 254 over black: 254 x 127 / 255 = 126.5.
        {0x80FF0000u, 0xFF7E0000u},
        {0xFF00FF00u, 0xFF00FE00u},
    };
    for (const Case& c : cases) {
        ClearFrame();
        ColouredQuad quad(0xFFFFFFFFu, kVxStripBlend);
        const int32_t* before = quad.model.vlist;
        DrawChunkModelTinted(c.tint, &quad.model);
        EXPECT_EQ(quad.model.vlist, before);
        const auto frame = Frame();
        int px, py;
        Project(0.0f, 0.0f, &px, &py);
        // The back buffer's own alpha is not shown: the colour channels are.
        EXPECT_TRUE(modeltest::Near(Pixel(frame, px, py) | 0xFF000000u, c.want, 4))
            << std::hex << c.tint << " " << Pixel(frame, px, py);
        Project(1.5f, 0.0f, &px, &py);
        EXPECT_TRUE(modeltest::Near(Pixel(frame, px, py), 0xFF000000u)) << std::hex << c.tint;
        EXPECT_EQ(quad.vwords[5], 0xFFFFFFFFu);  // the model's own colours stay
    }
}

TEST_F(TintDrawTest, ColouredQuadIsOneFlatColour) {
    ColouredQuad quad(0x00FF00FFu, 0);  // green vertices
    DrawChunkModelColoured(0xFF0000FFu, &quad.model);
    const auto frame = Frame();
    int px, py;
    Project(0.5f, 0.5f, &px, &py);
    EXPECT_TRUE(modeltest::Near(Pixel(frame, px, py), 0xFF0000FFu)) << std::hex << Pixel(frame, px, py);
}

// A quad mesh with vertex colours (R, G, B, A bytes): all orange.
struct ColourMesh : modeltest::ColourMeshQuad {
    ColourMesh() : ColourMeshQuad(-1, 1, -1, 1, 255, 128, 0) {}
};

TEST_F(TintDrawTest, TintedMeshShowsItsColoursMultiplied) {
    vxClearDisplayListCache();
    VxMeshPassMask = 1;
    struct Case {
        uint32_t tint;
        uint32_t want;
    } const cases[] = {
        {0xFFFFFFFFu, 0xFFFE7F00u},  // 255 x 255 >> 8 = 254, 128 x 255 >> 8 = 127
        {0xFF00FF00u, 0xFF007F00u},  // green only
        {0xFF800000u, 0xFF7F0000u},  // half red
    };
    for (const Case& c : cases) {
        ClearFrame();
        ColourMesh mesh;
        DrawMeshModelTinted(c.tint, &mesh.model);
        const auto frame = Frame();
        int px, py;
        Project(0.0f, 0.0f, &px, &py);
        EXPECT_TRUE(modeltest::Near(Pixel(frame, px, py) | 0xFF000000u, c.want, 4))
            << std::hex << c.tint << " " << Pixel(frame, px, py);
        EXPECT_EQ(mesh.colours[1], 128);  // the model keeps its own colours
        EXPECT_EQ(mesh.attrs[1].data, mesh.colours);
        vxClearDisplayListCache();
    }
}

// The ground mark under a texture of one colour, turned a quarter about X so
// that its square (10 x 10 on y = 0) faces the camera: scaled to a fifth in x
// and z it covers 1 unit round the centre, in the texture's colour.
TEST_F(TintDrawTest, GroundMarkIsItsTextureOverAFifthOfItsSquare) {
    using namespace Ostrel::RenderCore;
    vxClearDisplayListCache();
    VxMeshPassMask = 3;
    RenderTexture texture;
    ASSERT_TRUE(texture.Create(1, 2, 2, 1, kFormatA8R8G8B8, 1, kPoolManaged, 0));
    LockRecord lock;
    ASSERT_TRUE(texture.Lock(0, &lock, kLockNone));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) {
            const uint32_t magenta = 0xFFFF00FFu;
            std::memcpy(texture.TexelAddress(lock, x, y), &magenta, 4);
        }
    texture.Unlock();
    // Low: the list entries' 32-bit references point to the table entry.
    VxTexInfo info{};
    lowtest::LowObject<VxTexTableEntry> lowEntry;
    VxTexTableEntry& entry = *lowEntry;
    info.desc.texture = &texture;
    entry.palette = -1;
    entry.info = &info;
    // A loaded list that holds the mark's texture among others.
    lowtest::LowVector<VxTexName> names(2);
    names[0].name = "kyotu32_other";
    names[1].name = "KYOTU32_MARUKAGE";
    names[1].entry = &entry;
    const VxTexlist loaded = {names.data(), 2};
    AssignGroundMarkTexture(&loaded);
    ASSERT_EQ(GroundMarkTexlist()->textures[0].entry, &entry);

    vxPushMatrix();
    vxRotateX(vxCurrentMatrix(), 0x4000);
    DrawRoundGroundMark();
    vxPopMatrix();
    const auto frame = Frame();
    struct Point {
        float x, y;
        bool covered;
    };
    const Point points[] = {{0.0f, 0.0f, true},   {0.8f, 0.0f, true},  {-0.8f, 0.0f, true},  {0.0f, 0.8f, true},
                            {0.0f, -0.8f, true},  {1.3f, 0.0f, false}, {-1.3f, 0.0f, false}, {0.0f, 1.3f, false},
                            {0.0f, -1.3f, false}, {3.0f, 0.0f, false}};
    for (const Point& p : points) {
        int px, py;
        Project(p.x, p.y, &px, &py);
        const uint32_t want = p.covered ? 0xFFFF00FFu : 0xFF000000u;
        EXPECT_TRUE(modeltest::Near(Pixel(frame, px, py) | 0xFF000000u, want, 8))
            << p.x << "," << p.y << " " << std::hex << Pixel(frame, px, py);
    }
    // Forgetting the texture leaves the list's entry empty again.
    ClearGroundMarkTexture();
    EXPECT_EQ(GroundMarkTexlist()->textures[0].entry, nullptr);
    vxSetTexlist(nullptr);
    vxClearDisplayListCache();
}

}  // namespace
