// The garden's chunk-model drawer, probed by pixel on an off-screen device:
// the colour codes and the creature colour bytes, the alpha offset's two
// translucent passes, strips with reversed winding and double-sided strips,
// the posed display forms, the refusals of the polygon walk; and the texture
// swap of a texture-swappable model.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "port/qtx_datadll.h"
#include "port/vx_chunk.h"
#include "port/vx_math.h"
#include "port/vx_motion.h"
#include "port/vx_object.h"
#include "port/vx_state.h"
#include "port/vx_texlist.h"
#include "port/render/frame_end.h"
#include "src/pomu/al_chunk_set.h"
#include "src/pomu/al_draw.h"
#include "support/resource_tree.h"
#include "tests/support/low_object.h"
#include "tests/support/screen_scene.h"
#include "tests/support/still_motion.h"
#include "tools/fixture/model_writer.h"
#include "tools/fixture/pe_writer.h"

namespace {

using fixture::PolygonChunkList;
using fixture::StripVertex;

// ---- Models of the test's own ----

struct DrawVertex {
    float x, y, z;
    uint32_t colour = 0xFFFFFFFFu;  // R high, alpha low
};

// The garden's vertex list: a header word (type, size in words after it), the
// offset and count word, the packed vertices, the end word.
std::vector<uint32_t> VertexList(int type, const std::vector<DrawVertex>& v) {
    std::vector<uint32_t> data;
    for (const DrawVertex& d : v) {
        auto put = [&data](float f) {
            uint32_t w;
            std::memcpy(&w, &f, 4);
            data.push_back(w);
        };
        put(d.x);
        put(d.y);
        put(d.z);
        if (type == 41 || type == 42) {
            put(0.0f);
            put(0.0f);
            put(1.0f);
        }
        if (type == 35 || type == 42) data.push_back(d.colour);
    }
    std::vector<uint32_t> words;
    words.push_back(static_cast<uint32_t>(type) | (static_cast<uint32_t>(data.size() + 1) << 16));
    words.push_back(static_cast<uint32_t>(v.size()) << 16);
    words.insert(words.end(), data.begin(), data.end());
    words.push_back(255);
    return words;
}

struct TestModel {
    lowtest::LowVector<uint32_t> vwords;
    lowtest::LowVector<uint16_t> pwords;
    lowtest::LowObject<VxChunkModel> record;
    lowtest::LowObject<VxObject> node;
    VxChunkModel* model = record.get();
    TestModel(const std::vector<uint32_t>& v, const std::vector<uint16_t>& p, float z = 0.0f) {
        vwords = lowtest::ToLow(v);
        pwords = lowtest::ToLow(p);
        record->vlist = reinterpret_cast<int32_t*>(vwords.data());
        record->plist = reinterpret_cast<int16_t*>(pwords.data());
        record->r = 0.0f;
        node->model = record.get();
        node->pos[2] = z;
        node->scl[0] = node->scl[1] = node->scl[2] = 1.0f;
    }
};

// A square of half size 1 in the plane z, facing +z as a positive strip.
std::vector<DrawVertex> Square(float cx, float z, float half = 1.0f) {
    return {{cx - half, half, z}, {cx - half, -half, z}, {cx + half, half, z}, {cx + half, -half, z}};
}
// The same square facing -z (its front seen from behind).
std::vector<DrawVertex> SquareBack(float cx, float z, float half = 1.0f) {
    return {{cx + half, half, z}, {cx + half, -half, z}, {cx - half, half, z}, {cx - half, -half, z}};
}

// Strip vertices 0-3 with the corners' texture coordinates in the given u range.
std::vector<StripVertex> Corners(int first, int16_t u0, int16_t u1) {
    return {{uint16_t(first), u0, 0},
            {uint16_t(first + 1), u0, 255},
            {uint16_t(first + 2), u1, 0},
            {uint16_t(first + 3), u1, 255}};
}

// ---- A body texture list: 40 solid textures of distinct colours ----

constexpr int kListSize = 40;
uint32_t ListColour(int n) {
    switch (n) {
        case 0: return 0xFF80FF40u;                // the model's texture
        case kAlShineTexture: return 0xFF202040u;  // the shine
        default: return 0xFF000000u | uint32_t(n * 6) << 16 | uint32_t(255 - n * 5) << 8 | uint32_t(n * 3);
    }
}

struct BodyList {
    std::vector<screentest::SolidTexlist*> solids;
    lowtest::LowVector<VxTexName> names;
    lowtest::LowObject<VxTexlist> list;
    BodyList() {
        names.resize(kListSize);
        for (int n = 0; n < kListSize; ++n) {
            if (n == 1) {
                // Texture 1: the left half red, the right half blue.
                uint32_t t[16];
                for (int i = 0; i < 16; ++i) t[i] = (i % 4) < 2 ? 0xFFFF0000u : 0xFF0000FFu;
                solids.push_back(new screentest::SolidTexlist(t, 760 + n));
            } else {
                solids.push_back(new screentest::SolidTexlist(ListColour(n), 760 + n));
            }
            names[n] = solids.back()->list()->textures[0];
        }
        list->textures = names.data();
        list->count = kListSize;
    }
    ~BodyList() {
        for (auto* s : solids) delete s;
    }
};

uint32_t Rgb(int r, int g, int b) { return 0xFF000000u | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b); }

// Pixels of the camera looking down -z with a 60-degree field across the
// 640-pixel width: the screen distance is 320 / tan 30 = 554.256, so a point at
// (x, y, z) lands at 320 + 554.256 x / -z, 240 - 554.256 y / -z.
constexpr float kScreenDistance = 554.256f;
int PixelX(float x, float z) { return int(320.0f + kScreenDistance * x / -z); }
int PixelY(float y, float z) { return int(240.0f - kScreenDistance * y / -z); }

class AlDrawPixels : public screentest::ScreenScene {
protected:
    void SetUp() override {
        ScreenScene::SetUp();
        body = new BodyList();
        AL_SetBodyTexlist(body->list.get());
        vxSetTexlist(body->list.get());
        AL_DrawAlphaOffset = 0.0f;
    }
    void TearDown() override {
        AL_SetBodyTexlist(nullptr);
        AL_DrawAlphaOffset = 0.0f;
        delete body;
        ScreenScene::TearDown();
    }
    uint32_t At(const std::vector<uint8_t>& frame, int x, int y) { return Pixel(frame, x, y) | 0xFF000000u; }
    BodyList* body = nullptr;
};

// The textured square: material (40, 80, 200), texture 0, a strip of type 65
// that ignores the light, at z = -5.
std::vector<uint16_t> TexturedSquareList(uint8_t stripFlags = 0x01) {
    return PolygonChunkList()
        .Material(40, 80, 200, 255)
        .Texture(0)
        .Strips(65, stripFlags, {4}, Corners(0, 0, 255))
        .Finish();
}

TEST_F(AlDrawPixels, ColourCodesGiveFlatColourColourOverTexturesAsStoredAndTheShine) {
    TestModel m(VertexList(41, Square(0.0f, -5.0f)), TexturedSquareList());
    // Texel (0x80, 0xFF, 0x40) times material (40, 80, 200) / 255 = (20, 80, 50);
    // code 9 the table's red alone; code 22 (table 9 over the texture) the
    // texel times red; code 27 the stored colour plus the shine (0x20, 0x20, 0x40).
    struct Row {
        int code;
        uint32_t expected;
    };
    const Row rows[] = {{0, Rgb(20, 80, 50)},
                        {9, Rgb(255, 0, 0)},
                        {22, Rgb(0x80, 0, 0)},
                        {27, Rgb(20 + 0x20, 80 + 0x20, 50 + 0x40)},
                        {3, Rgb(150, 100, 0)}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.code);
        ClearFrame(0xFF000000u);
        vxSetTexlist(body->list.get());
        AL_DrawCreatureModel(m.model, row.code);
        const auto frame = Frame();
        EXPECT_TRUE(screentest::NearColor(At(frame, 320, 240), row.expected, 2)) << std::hex << At(frame, 320, 240);
        EXPECT_EQ(At(frame, 320, 100), 0xFF000000u);  // above the square
    }
}

TEST_F(AlDrawPixels, CreatureColourBytesJewelShineAndBoundedIndexes) {
    TestModel m(VertexList(41, Square(0.0f, -5.0f)), TexturedSquareList());
    // Jewel 3 is texture 20 with the white colour forced; with the shiny flag the
    // jewel is ignored and the shine shows; bytes past their tables set nothing
    // and the model draws as stored.
    struct Row {
        const char* what;
        int jewel, colour, shiny, flat;
        uint32_t expected;
    };
    const uint32_t jewel = ListColour(kAlJewelTextureBase + 3) & 0xFFFFFFu;
    const Row rows[] = {
        {"jewel", 3, 0, 0, 0, 0xFF000000u | jewel},
        {"jewel with shine", 3, 0, 1, 0, Rgb(20 + 0x20, 80 + 0x20, 50 + 0x40)},
        {"colour 9 flat", 0, 9, 0, 1, Rgb(255, 0, 0)},
        {"colour 9 over the texture", 0, 9, 0, 0, Rgb(0x80, 0, 0)},
        {"jewel 16", 16, 0, 0, 1, Rgb(20, 80, 50)},
        {"colour 14", 0, 14, 0, 1, Rgb(20, 80, 50)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ClearFrame(0xFF000000u);
        vxSetTexlist(body->list.get());
        const int32_t saved = CurrentShaderMode;
        vxSetShaderMode(1);
        AL_SetPartEffect(row.jewel, row.colour, row.shiny, row.flat, m.model);
        AL_ResetRenderState();
        EXPECT_EQ(AL_DrawChunkModel(m.model), 1);
        AL_SetColourEffect(m.model, 0);
        vxSetShaderMode(saved);
        const auto frame = Frame();
        EXPECT_TRUE(screentest::NearColor(At(frame, 320, 240), row.expected, 2)) << std::hex << At(frame, 320, 240);
    }
}

TEST_F(AlDrawPixels, AlphaOffsetHalvesTheAlphaAndDrawsBackFacesFirst) {
    // A near square facing the camera takes the red half of texture 1, a far
    // square facing away the blue half; both in one strip chunk. At alpha 127
    // (127 / 255 of the source, 128 / 255 of what lies below) over black: blue
    // first (0, 0, 127), then red over it (127, 0, 64). Front faces first would
    // give (64, 0, 127); one pass only (127, 0, 0).
    std::vector<DrawVertex> v = Square(0.0f, -4.0f);
    const std::vector<DrawVertex> back = SquareBack(0.0f, -6.0f, 3.0f);
    v.insert(v.end(), back.begin(), back.end());
    // Texel centres of the 4-texel rows: red pure for u 0.125-0.375, blue for 0.625-0.875.
    std::vector<StripVertex> sv = Corners(0, 32, 95);
    const std::vector<StripVertex> blue = Corners(4, 160, 223);
    sv.insert(sv.end(), blue.begin(), blue.end());
    TestModel m(VertexList(41, v),
                PolygonChunkList().Material(255, 255, 255, 255).Texture(1).Strips(65, 0x01, {4, 4}, sv).Finish());
    ClearFrame(0xFF000000u);
    vxSetTexlist(body->list.get());
    AL_DrawAlphaOffset = -0.5f;
    AL_DrawCreatureModel(m.model, 0);
    AL_DrawAlphaOffset = 0.0f;
    const auto frame = Frame();
    EXPECT_TRUE(screentest::NearColor(At(frame, 320, 240), Rgb(127, 0, 64), 1)) << std::hex << At(frame, 320, 240);
    // Beside the near square only the far one: blue at alpha 127.
    const int x = PixelX(2.7f, -6.0f);
    EXPECT_TRUE(screentest::NearColor(At(frame, x, 240), Rgb(0, 0, 127), 1)) << std::hex << At(frame, x, 240);
    // Without the offset the near square is opaque red.
    ClearFrame(0xFF000000u);
    AL_DrawCreatureModel(m.model, 0);
    const auto opaque = Frame();
    EXPECT_TRUE(screentest::NearColor(At(opaque, 320, 240), Rgb(255, 0, 0), 1)) << std::hex << At(opaque, 320, 240);
    EXPECT_EQ(At(opaque, x, 240), 0xFF000000u);  // the far square faces away: culled
}

TEST_F(AlDrawPixels, ReversedStripsShowFromOneSideAndDoubleSidedFromBoth) {
    // Five vertices in a zigzag: the third triangle (v2, v3, v4) exists only
    // when all five are drawn.
    const std::vector<DrawVertex> v = {{-2, 1, 0}, {-2, -1, 0}, {0, 1, 0}, {0, -1, 0}, {2, 1, 0}};
    const std::vector<StripVertex> idx = {{0}, {1}, {2}, {3}, {4}};
    struct Row {
        const char* what;
        int16_t length;
        uint8_t flags;
        bool front, back;
    };
    const Row rows[] = {{"length 5", 5, 0x01, true, false},
                        {"length -5", -5, 0x01, false, true},
                        {"length -5 double-sided", -5, 0x11, true, true}};
    const float z = -6.0f;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        TestModel m(VertexList(41, v),
                    PolygonChunkList().Material(0, 255, 0, 255).Strips(64, row.flags, {row.length}, idx).Finish(), z);
        m.node->flags = kVxNodeNoScale;
        for (const bool turned : {false, true}) {
            SCOPED_TRACE(turned ? "seen from behind" : "seen from the front");
            m.node->ang[1] = turned ? 0x8000 : 0;
            ClearFrame(0xFF000000u);
            AL_DrawObjectWithColour(0, m.node.get());
            const auto frame = Frame();
            const float s = turned ? -1.0f : 1.0f;  // turned round, x is mirrored
            const bool shown = turned ? row.back : row.front;
            const uint32_t want = shown ? Rgb(0, 255, 0) : 0xFF000000u;
            // Inside the first triangle, inside the third, outside the strip.
            EXPECT_EQ(At(frame, PixelX(s * -1.5f, z), PixelY(0.5f, z)), want);
            EXPECT_EQ(At(frame, PixelX(s * 1.0f, z), PixelY(0.6f, z)), want);
            EXPECT_EQ(At(frame, PixelX(s * 1.5f, z), PixelY(-0.6f, z)), 0xFF000000u);
        }
    }
}

TEST_F(AlDrawPixels, DisplayFormsAreDrawnPosedByTheirMotions) {
    // A vertex-coloured square whose node stands at the centre; the motions
    // put it at (1.5, 0.8, -6).
    std::vector<DrawVertex> v = Square(0.0f, 0.0f, 0.5f);
    for (DrawVertex& d : v) d.colour = 0xFFC000FFu;  // (255, 192, 0)
    TestModel m(VertexList(35, v), PolygonChunkList().Strips(64, 0x01, {4}, Corners(0, 0, 0)).Finish(), -6.0f);
    m.node->scl[0] = m.node->scl[1] = m.node->scl[2] = 1.0f;
    lowtest::StillMotion still(1.5f, 0.8f, -6.0f);
    const int px = PixelX(1.5f, -6.0f), py = PixelY(0.8f, -6.0f);
    const uint32_t want = Rgb(255, 192, 0);
    {
        SCOPED_TRACE("one motion");
        ClearFrame(0xFF000000u);
        AL_DrawMotionObjectStd(m.node.get(), &still.motion, 0.0f);
        const auto frame = Frame();
        EXPECT_TRUE(screentest::NearColor(At(frame, px, py), want, 2)) << std::hex << At(frame, px, py);
        EXPECT_EQ(At(frame, 320, 240), 0xFF000000u);  // not at the node's own place
    }
    {
        SCOPED_TRACE("two motions blended");
        ClearFrame(0xFF000000u);
        const AL_MotionPair pair{&still.motion, &still.motion, 0.0f, 0.0f};
        AL_DrawBlendedMotionObject(&pair, m.node.get(), 0.5f);
        const auto frame = Frame();
        EXPECT_TRUE(screentest::NearColor(At(frame, px, py), want, 2)) << std::hex << At(frame, px, py);
        EXPECT_EQ(At(frame, 320, 240), 0xFF000000u);
    }
    {
        SCOPED_TRACE("the garden's drawer by motion");
        ClearFrame(0xFF000000u);
        AL_DrawMotionWithColour(0, m.node.get(), &still.motion, 0.0f);
        const auto frame = Frame();
        EXPECT_TRUE(screentest::NearColor(At(frame, px, py), want, 2)) << std::hex << At(frame, px, py);
        EXPECT_EQ(At(frame, 320, 240), 0xFF000000u);
    }
}

TEST_F(AlDrawPixels, TheWalkStopsAtVertexChunksAndMissingListsDrawNothing) {
    const std::vector<uint32_t> v = VertexList(41, Square(0.0f, -5.0f));
    const std::vector<uint16_t> strip =
        PolygonChunkList().Material(0, 0, 255, 255).Strips(64, 0x01, {4}, Corners(0, 0, 0)).Finish();
    // The same list with a vertex chunk (type 40, size 0) before the strip.
    std::vector<uint16_t> stopped = strip;
    stopped.insert(stopped.begin() + 4, {40, 0});
    struct Row {
        const char* what;
        std::vector<uint16_t> list;
        bool nullVertices, nullPolygons;
        int result;
        uint32_t centre;
    };
    const Row rows[] = {{"strip", strip, false, false, 1, Rgb(0, 0, 255)},
                        {"type 40 before the strip", stopped, false, false, 1, 0xFF000000u},
                        {"no vertex list", strip, true, false, 0, 0xFF000000u},
                        {"no polygon list", strip, false, true, 0, 0xFF000000u}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        TestModel m(v, row.list);
        if (row.nullVertices) m.record->vlist = nullptr;
        if (row.nullPolygons) m.record->plist = nullptr;
        ClearFrame(0xFF000000u);
        vxSetShaderMode(1);
        AL_ResetRenderState();
        EXPECT_EQ(AL_DrawChunkModel(m.model), row.result);
        const auto frame = Frame();
        EXPECT_EQ(At(frame, 320, 240), row.centre);
    }
    EXPECT_EQ(AL_DrawChunkModel(nullptr), 0);
}

TEST_F(AlDrawPixels, EachVertexLayoutTakesItsColourFromItsOwnSource) {
    // Untextured strips that ignore the light: layouts with colours show the
    // vertex colour (0x30, 0x90, 0xE0), layout 41 the material (200, 40, 10);
    // layout 34 (positions alone) draws no strips.
    struct Row {
        int layout;
        uint32_t centre;
    };
    const Row rows[] = {
        {35, Rgb(0x30, 0x90, 0xE0)}, {41, Rgb(200, 40, 10)}, {42, Rgb(0x30, 0x90, 0xE0)}, {34, 0xFF000000u}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.layout);
        std::vector<DrawVertex> v = Square(0.0f, -5.0f);
        for (DrawVertex& d : v) d.colour = 0x3090E0FFu;
        TestModel m(VertexList(row.layout, v),
                    PolygonChunkList().Material(200, 40, 10, 255).Strips(64, 0x01, {4}, Corners(0, 0, 0)).Finish());
        ClearFrame(0xFF000000u);
        AL_DrawChunkModelPlain(m.model);
        const auto frame = Frame();
        EXPECT_TRUE(screentest::NearColor(At(frame, 320, 240), row.centre, 1)) << std::hex << At(frame, 320, 240);
    }
}

TEST_F(AlDrawPixels, ANodeWithoutTransformAndFlag0x100HidesTheChildrenOfItsCulledModel) {
    // The root (no translation, rotation or scale) holds a blue square at
    // x = -2 whose bounding sphere is given per row; its child a green square
    // at x = 2. With the sphere cull on, a culled root model under flag 0x100
    // takes its children with it; a drawn or hidden one does not.
    TestModel root(VertexList(41, Square(-2.0f, -5.0f)),
                   PolygonChunkList().Material(0, 0, 255, 255).Strips(64, 0x01, {4}, Corners(0, 0, 0)).Finish());
    TestModel child(VertexList(41, Square(2.0f, -5.0f)),
                    PolygonChunkList().Material(0, 255, 0, 255).Strips(64, 0x01, {4}, Corners(0, 0, 0)).Finish());
    root.node->child = child.node.get();
    struct Row {
        const char* what;
        uint32_t flags;
        float centreX;
        bool rootShown, childShown;
    };
    const Row rows[] = {{"drawn", 0x107, -2.0f, true, true},
                        {"culled", 0x107, 100.0f, false, false},
                        {"culled without 0x100", 0x007, 100.0f, false, true},
                        {"hidden", 0x10F, 100.0f, false, true}};
    const uint32_t savedFlags = VxDrawFlags;
    VxDrawFlags |= kVxDrawCull;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        root.node->flags = row.flags;
        root.record->center[0] = row.centreX;
        root.record->center[2] = -5.0f;
        root.record->r = 1.5f;
        ClearFrame(0xFF000000u);
        AL_DrawObjectTreePlain(root.node.get());
        const auto frame = Frame();
        EXPECT_EQ(At(frame, PixelX(-2.0f, -5.0f), 240), row.rootShown ? Rgb(0, 0, 255) : 0xFF000000u);
        EXPECT_EQ(At(frame, PixelX(2.0f, -5.0f), 240), row.childShown ? Rgb(0, 255, 0) : 0xFF000000u);
    }
    VxDrawFlags = savedFlags;
}

TEST(AlChunkFirstTexture, TheFirstTextureChunkAfterBitsAndMaterials) {
    struct Row {
        const char* what;
        std::vector<uint16_t> list;
        int id;
    };
    // Material 19 holds two colours (six words), 23 three (eight); the strip
    // chunk is passed by its size.
    const Row rows[] = {
        {"after bits, materials and a strip",
         {1, 19, 4, 0, 0, 0, 0, 23, 6, 0, 0, 0, 0, 0, 0, 64, 2, 0, 0, 8, 0xE005, 8, 7, 255},
         5},
        {"none", {1, 17, 2, 0, 0, 255}, 0},
        {"after a vertex chunk", {40, 0, 8, 7, 255}, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        TestModel m({255}, row.list);
        EXPECT_EQ(AL_ChunkFirstTextureId(m.model), row.id);
    }
    EXPECT_EQ(AL_ChunkFirstTextureId(nullptr), 0);
}

// ---- The texture swap ----

struct SwapModel {
    VxChunkModel model;
    int16_t slots[4];
};

struct SwapFixture {
    lowtest::LowVector<uint16_t> words;
    lowtest::LowObject<SwapModel> record;
    explicit SwapFixture(const std::vector<uint16_t>& list) {
        words = lowtest::ToLow(list);
        record->model.plist = reinterpret_cast<int16_t*>(words.data());
        for (int16_t& s : record->slots) s = -1;
    }
    uint16_t At(size_t i) const { return words[i]; }
};

TEST(AlSetChunkTexture, EveryTextureChunkIsSwappedAndTheFirstFourRemembered) {
    // Six texture chunks among a material and a strip chunk; the first data
    // word has both top bits and bit 13 set.
    const std::vector<uint16_t> list = {17, 2, 0, 0, 8, 0xE005, 8, 0x4006, 64,     2,  0,
                                        0,  8, 7, 8, 8, 8,      9, 8,      0x800A, 255};
    SwapFixture f(list);
    AL_SetChunkTexture(&f.record->model, 0x2003);  // bit 13 of the number is dropped
    const size_t data[] = {5, 7, 13, 15, 17, 19};
    const uint16_t expected[] = {0xC003, 0x4003, 0x0003, 0x0003, 0x0003, 0x8003};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(f.At(data[i]), expected[i]) << i;
    const int16_t remembered[] = {5, 6, 7, 8};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(f.record->slots[i], remembered[i]) << i;
    // The material and strip words are as they were.
    EXPECT_EQ(f.At(0), 17);
    EXPECT_EQ(f.At(8), 64);
    // A second swap finds the slots filled and keeps the first-seen numbers.
    AL_SetChunkTexture(&f.record->model, 12);
    EXPECT_EQ(f.At(5), 0xC00C);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(f.record->slots[i], remembered[i]) << i;
}

TEST(AlSetChunkTexture, TheWalkStopsAtAVertexChunkAndNullsDoNothing) {
    SwapFixture f({8, 0x0004, 40, 0, 8, 0x0009, 255});
    AL_SetChunkTexture(&f.record->model, 2);
    EXPECT_EQ(f.At(1), 0x0002);
    EXPECT_EQ(f.At(5), 0x0009);  // after the vertex chunk: untouched
    EXPECT_EQ(f.record->slots[0], 4);
    EXPECT_EQ(f.record->slots[1], -1);
    AL_SetChunkTexture(nullptr, 2);
    SwapFixture none({255});
    none.record->model.plist = nullptr;
    AL_SetChunkTexture(&none.record->model, 2);
    EXPECT_EQ(none.record->slots[0], -1);
}

TEST(AlSetChunkTexture, AListWithoutItsEndWordStopsAtTheDataModuleImagesEnd) {
    // A list in the data module filled with texture chunks up to the image's
    // very end, with no end word: the walks end with the image (past it the
    // memory is not the module's).
    testtree::ResourceTree tree;
    fixture::PeDataModuleBuilder b;
    std::vector<uint8_t> bytes(64, 0);
    b.Export("objUnendedList", b.Add(bytes));
    tree.Write("resource/gd_PC/DLL/Win32/Data_DLL.dll", b.Build());
    ASSERT_EQ(LoadDataModule(), 1);
    auto* words = static_cast<int16_t*>(QTX_GetDataDllSymbol("objUnendedList"));
    ASSERT_NE(words, nullptr);
    const DataModuleBytes span = DataModuleSpan(words);
    ASSERT_TRUE(span.Holds(bytes.size()));
    const size_t pairs = span.size / 4;
    for (size_t k = 0; k < pairs; ++k) {
        words[2 * k] = 8;
        words[2 * k + 1] = int16_t(k % 100 + 1);
    }
    lowtest::LowObject<SwapModel> record;
    record->model.plist = words;
    for (int16_t& slot : record->slots) slot = -1;
    EXPECT_EQ(AL_ChunkFirstTextureId(&record->model), 1);
    AL_SetChunkTexture(&record->model, 900);
    size_t swapped = 0;
    for (size_t k = 0; k < pairs; ++k) swapped += words[2 * k + 1] == 900;
    EXPECT_EQ(swapped, pairs);
    EXPECT_EQ(record->slots[0], 1);
    EXPECT_EQ(record->slots[3], 4);
    // Bit chunks to the very end: no texture, and the drawer's walk ends too.
    std::memset(words, 0, pairs * 4);
    EXPECT_EQ(AL_ChunkFirstTextureId(&record->model), 0);
    lowtest::LowVector<uint32_t> vertices = lowtest::ToLow(VertexList(41, Square(0.0f, -5.0f)));
    record->model.vlist = reinterpret_cast<int32_t*>(vertices.data());
    EXPECT_EQ(AL_DrawChunkModel(&record->model), 1);
    ReleaseDataModule();
}

}  // namespace
