// Display lists: decoding into the vertex stream, the draw cache (merging,
// replay, switch, clearing), and lists that end early or index past their
// arrays.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "port/render/render_device.h"
#include "port/render/vertex_stream.h"
#include "port/vx_chunk.h"
#include "port/vx_dlist.h"
#include "port/vx_state.h"
#include "port/qtx_file.h"
#include "port/vx_view.h"
#include "src/kernel/memory.h"
#include "src/kernel/mode.h"
#include "support/resource_tree.h"
#include "tests/support/model_scene.h"
#include "tools/fixture/mode_files.h"
#include "tools/fixture/model_writer.h"

using namespace Ostrel::RenderCore;

namespace {

struct Vertex {
    float x, y, z;
    uint32_t color;  // as written to the stream: 0xAARRGGBB
};

class DisplayListTest : public modeltest::ModelScene {
protected:
    void SetUp() override {
        ModelScene::SetUp();
        if (HasFatalFailure()) return;
        vxClearDisplayListCache();
        DisplayListCacheEnabled = 1;
        // Positions: a 3 x 3 grid of points 1 apart, centred on the origin.
        for (int i = 0; i < 9; ++i) {
            positions[i * 3 + 0] = static_cast<float>(i % 3) - 1.0f;
            positions[i * 3 + 1] = 1.0f - static_cast<float>(i / 3);
            positions[i * 3 + 2] = 0.0f;
        }
        // Colours R, G, B, A: 0 red, 1 green, 2 blue.
        const uint8_t c[3][4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}};
        std::memcpy(colors, c, sizeof c);
        Prepare();
    }
    // The vertex layout, arrays and unlit colour drawing the lists use.
    void Prepare() {
        for (int i = 0; i < kVxAttributeCount; ++i) vxAttributeTypes[i] = 0;
        vxAttributeTypes[kVxAttrPosition - 9] = 2;  // 8-bit index
        vxAttributeTypes[kVxAttrColor0 - 9] = 3;    // 16-bit index
        vxAttributeFormats[kVxAttrPosition - 9] = {0, kVxAttrPosition, 1, 4, 0};
        vxAttributeFormats[kVxAttrColor0 - 9] = {0, kVxAttrColor0, 1, 5, 0};
        VertexFormatDirty = 1;
        vxUpdateVertexDecl();
        ASSERT_EQ(CurrentVertexDeclaration->vertexSize[0], 16);
        vxVertexArrays[kVxAttrPosition - 9] = {reinterpret_cast<const uint8_t*>(positions), 12, sizeof positions};
        vxVertexArrays[kVxAttrColor0 - 9] = {colors, 4, sizeof colors};
        // Unlit vertex colours at the view matrix.
        vxport::SetShaderMode(2);
        vxSetLightingChannel(4, 0, 0, 1, 0, 0, 0);
        vxTexturingOff();
        vxLoadPosMatrix(vxMatrixStack.top, 0);
        d3d->ResetCallCounts();
    }
    void TearDown() override {
        vxClearDisplayListCache();
        DisplayListCacheEnabled = 1;
        ModelScene::TearDown();
    }
    // A list in a block of exactly its own size.
    static std::unique_ptr<uint8_t[]> Exact(const std::vector<uint8_t>& bytes) {
        auto p = std::make_unique<uint8_t[]>(bytes.size());
        std::memcpy(p.get(), bytes.data(), bytes.size());
        return p;
    }
    std::vector<Vertex> BufferVertices(const DrawCacheRecord* r) {
        std::vector<Vertex> out(static_cast<size_t>(r->vertexCount));
        void* bits = nullptr;
        if (!device->LockVertexBuffer(r->buffer, 0, r->vertexCount * r->stride, &bits, kLockReadOnly)) return {};
        std::memcpy(out.data(), bits, out.size() * sizeof(Vertex));
        device->UnlockVertexBuffer(r->buffer);
        return out;
    }
    float positions[27];
    uint8_t colors[12];
    fixture::DisplayList List() { return fixture::DisplayList({1, 2}); }
};

TEST_F(DisplayListTest, TwoStripsOfFourAreCachedAsOneStripOfTen) {
    const auto bytes = List().Strip({{0, 0}, {3, 0}, {1, 0}, {4, 0}}).Strip({{4, 1}, {7, 1}, {5, 1}, {8, 1}}).Finish();
    vxDrawDisplayList(bytes.data(), static_cast<uint32_t>(bytes.size()));
    const auto* entry = vxDisplayListCacheEntry(bytes.data());
    ASSERT_NE(entry, nullptr);
    ASSERT_EQ(entry->size(), 1u);
    const DrawCacheRecord* r = (*entry)[0];
    EXPECT_EQ(r->type, kPrimTriangleStrip);
    EXPECT_EQ(r->vertexCount, 10);
    EXPECT_EQ(r->primitiveCount, 8);
    ASSERT_NE(r->buffer, nullptr);
    EXPECT_EQ(r->copy, nullptr);
    const auto v = BufferVertices(r);
    ASSERT_EQ(v.size(), 10u);
    // 0 3 1 4 | 4 (last) 4 (next first) | 4 7 5 8
    const int order[10] = {0, 3, 1, 4, 4, 4, 4, 7, 5, 8};
    for (int i = 0; i < 10; ++i) {
        EXPECT_FLOAT_EQ(v[i].x, positions[order[i] * 3]) << i;
        EXPECT_FLOAT_EQ(v[i].y, positions[order[i] * 3 + 1]) << i;
    }
    EXPECT_EQ(v[0].color, 0xFFFF0000u);
    EXPECT_EQ(v[9].color, 0xFF00FF00u);
    // The first draw went out once from memory.
    EXPECT_EQ(d3d->CallCounts().drawPrimitiveUP, 1u);
}

TEST_F(DisplayListTest, TrianglesAndAStripBecomeTwoRecords) {
    const auto bytes = List()
                           .Triangles({{0, 0}, {3, 0}, {1, 0}, {1, 2}, {3, 2}, {4, 2}})
                           .Nop(3)
                           .Strip({{4, 1}, {7, 1}, {5, 1}})
                           .Finish();
    vxDrawDisplayList(bytes.data(), static_cast<uint32_t>(bytes.size()));
    const auto* entry = vxDisplayListCacheEntry(bytes.data());
    ASSERT_NE(entry, nullptr);
    ASSERT_EQ(entry->size(), 2u);
    EXPECT_EQ((*entry)[0]->type, kPrimTriangleList);
    EXPECT_EQ((*entry)[0]->primitiveCount, 2);
    EXPECT_EQ((*entry)[0]->vertexCount, 6);
    EXPECT_EQ((*entry)[1]->type, kPrimTriangleStrip);
    EXPECT_EQ((*entry)[1]->primitiveCount, 1);
}

TEST_F(DisplayListTest, SecondDrawComesFromTheBufferWithoutReadingTheList) {
    auto bytes = List().Strip({{0, 2}, {3, 2}, {1, 2}, {4, 2}}).Finish();
    vxDrawDisplayList(bytes.data(), static_cast<uint32_t>(bytes.size()));
    const uint64_t decoded = vxDisplayListDecodeCount();
    std::memset(bytes.data(), 0xEE, bytes.size());  // a second decode would find nothing to draw
    ClearFrame();
    d3d->ResetCallCounts();
    vxDrawDisplayList(bytes.data(), static_cast<uint32_t>(bytes.size()));
    EXPECT_EQ(vxDisplayListDecodeCount(), decoded);
    EXPECT_EQ(d3d->CallCounts().drawPrimitive, 1u);
    EXPECT_EQ(d3d->CallCounts().drawPrimitiveUP, 0u);
    // The quad between points 0, 3, 1, 4 shows in blue.
    int px, py;
    Project(-0.5f, 0.5f, &px, &py);
    EXPECT_TRUE(modeltest::Near(Pixel(Frame(), px, py), 0xFF0000FFu));
    // After clearing the cache the list is decoded again.
    vxClearDisplayListCache();
    EXPECT_EQ(vxDisplayListCacheSize(), 0u);
    vxDrawDisplayList(bytes.data(), static_cast<uint32_t>(bytes.size()));
    EXPECT_EQ(vxDisplayListDecodeCount(), decoded + 1);
}

TEST_F(DisplayListTest, WithTheCacheOffEachDrawDecodesAndNothingIsStored) {
    DisplayListCacheEnabled = 0;
    const auto bytes = List().Strip({{0, 0}, {3, 0}, {1, 0}, {4, 0}}).Triangles({{4, 1}, {7, 1}, {5, 1}}).Finish();
    for (int i = 1; i <= 2; ++i) {
        vxDrawDisplayList(bytes.data(), static_cast<uint32_t>(bytes.size()));
        EXPECT_EQ(d3d->CallCounts().drawPrimitiveUP, 2u * i);
    }
    EXPECT_EQ(vxDisplayListCacheSize(), 0u);
    EXPECT_FALSE(vxReplayDisplayList(bytes.data()));
}

TEST_F(DisplayListTest, ZeroBytesDrawNothingAndStoreAnEmptyEntry) {
    const std::vector<uint8_t> zeros(32, 0);
    vxDrawDisplayList(zeros.data(), 32);
    EXPECT_EQ(d3d->CallCounts().drawPrimitiveUP, 0u);
    const auto* entry = vxDisplayListCacheEntry(zeros.data());
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->empty());
}

TEST_F(DisplayListTest, ListsEndingEarlyOrIndexingPastTheArraysAreClipped) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int vertices;  // of the one cached strip; 0: no record
    };
    const Case cases[] = {
        // A count of 16 with four vertices before the end of the list.
        {"count past the end", {0x98, 0x00, 0x10, 0, 0, 0, 3, 0, 0, 1, 0, 0, 4, 0, 0}, 4},
        // The count itself cut off.
        {"count cut off", {0x98, 0x00}, 0},
        // Half a vertex at the end.
        {"half a vertex", {0x98, 0x00, 0x05, 0, 0, 0, 3, 0, 0, 1, 0, 0, 4, 0, 0, 5}, 4},
        // Position index 9 (the array holds 9 points) and colour index 3 (3 colours).
        {"indices past the arrays", {0x98, 0x00, 0x06, 0, 0, 0, 9, 0, 0, 3, 0, 0, 1, 0, 3, 4, 0, 1, 5, 0, 2}, 4},
        // An unknown command ends the list; what came before is kept.
        {"unknown command", {0x98, 0x00, 0x03, 0, 0, 0, 3, 0, 0, 1, 0, 0, 0x77, 0x98, 0x00, 0x03}, 3},
    };
    for (const Case& c : cases) {
        auto list = Exact(c.bytes);
        vxDrawDisplayList(list.get(), static_cast<uint32_t>(c.bytes.size()));
        const auto* entry = vxDisplayListCacheEntry(list.get());
        ASSERT_NE(entry, nullptr) << c.what;
        if (c.vertices == 0) {
            EXPECT_TRUE(entry->empty()) << c.what;
        } else {
            ASSERT_EQ(entry->size(), 1u) << c.what;
            EXPECT_EQ((*entry)[0]->vertexCount, c.vertices) << c.what;
        }
        vxClearDisplayListCache();
    }
}

// The attributes after the position: a normal, or a colour followed by
// texture coordinate 0, whose 16-bit values are scaled by 2^(8 - fraction
// bits), truncated and divided by 255.
TEST_F(DisplayListTest, NormalsAndTextureCoordinatesAreDecoded) {
    const float normals[6] = {0, 0, 1, 0.6f, 0.8f, 0};
    const int16_t st[4] = {510, -255, 4080, 100};
    struct Case {
        bool normal;
        uint8_t fraction;
        float u1, v1;  // of texture coordinate pair 1
    };
    const Case cases[] = {{true, 0, 0, 0},
                          {false, 0, 4080.0f / 255.0f, 100.0f / 255.0f},
                          {false, 8, 4080.0f / 255.0f, 100.0f / 255.0f},
                          {false, 12, 255.0f / 255.0f, 6.0f / 255.0f}};
    for (const Case& c : cases) {
        for (int i = 0; i < kVxAttributeCount; ++i) vxAttributeTypes[i] = 0;
        vxAttributeTypes[kVxAttrPosition - 9] = 2;
        if (c.normal) {
            vxAttributeTypes[kVxAttrNormal - 9] = 2;
            vxAttributeFormats[kVxAttrNormal - 9] = {0, kVxAttrNormal, 0, 4, 0};
            vxVertexArrays[kVxAttrNormal - 9] = {reinterpret_cast<const uint8_t*>(normals), 12, sizeof normals};
        } else {
            vxAttributeTypes[kVxAttrColor0 - 9] = 2;
            vxAttributeTypes[kVxAttrTexCoord0 - 9] = 2;
            vxAttributeFormats[kVxAttrTexCoord0 - 9] = {0, kVxAttrTexCoord0, 1, 3, c.fraction};
            vxVertexArrays[kVxAttrTexCoord0 - 9] = {reinterpret_cast<const uint8_t*>(st), 4, sizeof st};
        }
        VertexFormatDirty = 1;
        vxUpdateVertexDecl();
        // Vertex 1 is position 1 with normal 1, or with colour 2 and pair 1.
        const std::vector<uint8_t> bytes = c.normal ? std::vector<uint8_t>{0x90, 0x00, 0x03, 0, 0, 1, 1, 2, 0}
                                                    : std::vector<uint8_t>{0x90, 0x00, 0x03, 0, 1, 0, 1, 2, 1, 2, 0, 0};
        vxDrawDisplayList(bytes.data(), static_cast<uint32_t>(bytes.size()));
        const auto* entry = vxDisplayListCacheEntry(bytes.data());
        ASSERT_NE(entry, nullptr);
        ASSERT_EQ(entry->size(), 1u);
        const DrawCacheRecord* r = (*entry)[0];
        ASSERT_EQ(r->vertexCount, 3);
        std::vector<uint8_t> data(static_cast<size_t>(r->vertexCount * r->stride));
        void* bits = nullptr;
        ASSERT_TRUE(device->LockVertexBuffer(r->buffer, 0, static_cast<int32_t>(data.size()), &bits, kLockReadOnly));
        std::memcpy(data.data(), bits, data.size());
        device->UnlockVertexBuffer(r->buffer);
        float f[6];
        std::memcpy(f, data.data() + r->stride, 12);  // vertex 1: position 1
        EXPECT_FLOAT_EQ(f[0], positions[3]);
        EXPECT_FLOAT_EQ(f[1], positions[4]);
        if (c.normal) {
            ASSERT_EQ(r->stride, 24);
            std::memcpy(f, data.data() + r->stride + 12, 12);  // normal 1
            EXPECT_FLOAT_EQ(f[0], 0.6f);
            EXPECT_FLOAT_EQ(f[1], 0.8f);
        } else {
            ASSERT_EQ(r->stride, 24);
            uint32_t color;
            std::memcpy(&color, data.data() + r->stride + 12, 4);
            EXPECT_EQ(color, 0xFF0000FFu);  // colour 2: blue
            std::memcpy(f, data.data() + r->stride + 16, 8);
            EXPECT_NEAR(f[0], c.u1, 1e-6) << int(c.fraction);
            EXPECT_NEAR(f[1], c.v1, 1e-6) << int(c.fraction);
        }
        vxClearDisplayListCache();
    }
}

// A list drawn again after the port's drawing stopped and started (a new
// device, or data now at the old address) is decoded anew, not replayed from
// buffers of the old device.
TEST_F(DisplayListTest, StoppingThePortDrawingForgetsTheCachedLists) {
    auto bytes = List().Strip({{0, 2}, {3, 2}, {1, 2}, {4, 2}}).Finish();
    vxDrawDisplayList(bytes.data(), static_cast<uint32_t>(bytes.size()));
    int px, py;
    Project(-0.5f, 0.5f, &px, &py);
    ASSERT_TRUE(modeltest::Near(Pixel(Frame(), px, py), 0xFF0000FFu));
    vxStopPortDrawing();
    vxStartPortDrawing();
    Prepare();
    // The same address now holds the quad in red (colour 0).
    const auto red = List().Strip({{0, 0}, {3, 0}, {1, 0}, {4, 0}}).Finish();
    ASSERT_EQ(red.size(), bytes.size());
    std::memcpy(bytes.data(), red.data(), red.size());
    ClearFrame();
    vxDrawDisplayList(bytes.data(), static_cast<uint32_t>(bytes.size()));
    EXPECT_TRUE(modeltest::Near(Pixel(Frame(), px, py), 0xFFFF0000u)) << std::hex << Pixel(Frame(), px, py);
}

// Releasing a mode's module forgets the lists cached from its memory.
TEST_F(DisplayListTest, ReleasingAModuleForgetsTheListsDrawnFromIt) {
    InstallAllocatorTable();
    testtree::ResourceTree tree;
    QTX_ChangeDataDir("..");
    tree.WriteData("EVENTD.REL", fixture::ModeDataFile(0x100, 0x80));
    ASSERT_TRUE(LoadModeByName("EVENT", 1));
    const auto list = List().Strip({{0, 2}, {3, 2}, {1, 2}, {4, 2}}).Finish();
    uint8_t* inModule = ModuleBase + 0x40;
    std::memcpy(inModule, list.data(), list.size());
    vxDrawDisplayList(inModule, static_cast<uint32_t>(list.size()));
    ASSERT_TRUE(vxReplayDisplayList(inModule));
    FreeCurrentMode();
    EXPECT_FALSE(vxReplayDisplayList(inModule));
    SweepDeferredFree(1);
}

TEST(DrawnModelSet, MembersAreKnownUntilTheCacheIsCleared) {
    VxChunkModel a{}, b{};
    vxAddToDrawnModelSet(&a);
    EXPECT_TRUE(vxIsInDrawnModelSet(&a));
    EXPECT_FALSE(vxIsInDrawnModelSet(&b));
    vxClearDisplayListCache();
    EXPECT_FALSE(vxIsInDrawnModelSet(&a));
    EXPECT_FALSE(vxReplayStripBatch(&a));
}

}  // namespace
