// The vertex stream: strip joining, primitive ends, formats and declarations,
// the texture-coordinate writer, the stream's end, and a rendered frame of strips.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "port/render/render_device.h"
#include "port/render/vertex_stream.h"
#include "tests/support/render_fixture.h"

using namespace Ostrel::RenderCore;

namespace {

struct Vertex {
    float x, y, z;
    uint32_t color;  // 0xAARRGGBB
};
static_assert(sizeof(Vertex) == 16, "position and colour");

class VertexStreamTest : public rendertest::RenderDeviceTest {
protected:
    void SetUp() override {
        RenderDeviceTest::SetUp();
        ASSERT_TRUE(vxAllocVertexStream());
        vxBuildStandardVertexDeclarations();
        CurrentVertexDeclaration = StandardVertexDeclarations[2];  // position + colour 0
        ASSERT_EQ(CurrentVertexDeclaration->vertexSize[0], 16);
        d3d->ResetCallCounts();
    }
    void TearDown() override {
        vxFreeVertexStream();
        CurrentVertexDeclaration = nullptr;
        RenderDeviceTest::TearDown();
    }
    // What a strip writer does: vertices at the cursor, the first copied into the
    // join slot when the strip was joined.
    void WriteStrip(int32_t length, const std::vector<Vertex>& v) {
        vxBeginStrip(length);
        for (size_t i = 0; i < v.size(); ++i) {
            std::memcpy(vxStream.buffer + vxStream.cursor, &v[i], sizeof(Vertex));
            if (i == 0 && vxStream.joinSlot) std::memcpy(vxStream.buffer + vxStream.joinSlot, &v[i], sizeof(Vertex));
            vxStream.cursor += sizeof(Vertex);
        }
    }
    static std::vector<Vertex> Quad(float x0, float y0, float x1, float y1, uint32_t c, bool clockwise) {
        // Clip space, y up. Clockwise on screen: top-left, top-right, bottom-left, bottom-right.
        if (clockwise) return {{x0, y1, 0.5f, c}, {x1, y1, 0.5f, c}, {x0, y0, 0.5f, c}, {x1, y0, 0.5f, c}};
        return {{x0, y1, 0.5f, c}, {x0, y0, 0.5f, c}, {x1, y1, 0.5f, c}, {x1, y0, 0.5f, c}};
    }
};

TEST_F(VertexStreamTest, StripsOfFourMinusFourAndFourJoinIntoEighteenVertices) {
    const auto q = Quad(-1, -1, 1, 1, 0xFFFFFFFF, true);
    const int32_t lengths[3] = {4, -4, 4};
    const int32_t counts[3] = {4, 11, 18};
    // The first real triangle of each strip starts at its first written vertex (the
    // one after the join slot).
    const int32_t firstTriangle[3] = {0, 7, 14};
    for (int i = 0; i < 3; ++i) {
        const int32_t before = vxStream.cursor;
        WriteStrip(lengths[i], q);
        EXPECT_EQ(vxStream.count, counts[i]);
        EXPECT_EQ(vxStream.cursor, counts[i] * 16);
        const int32_t start = i == 0 ? before : vxStream.joinSlot + 16;
        EXPECT_EQ((start - vxStream.startOffset) / 16, firstTriangle[i]);
    }
    // Only the middle strip starts on an odd triangle: its winding is reversed.
    EXPECT_EQ(firstTriangle[1] % 2, 1);
    vxEndPrimitive();
    EXPECT_EQ(d3d->CallCounts().drawPrimitiveUP, 1u);
    EXPECT_EQ(d3d->CallCounts().lastPrimitiveCount, 16u);
    EXPECT_EQ(vxStream.count, 0);
    EXPECT_EQ(vxStream.cursor, 18 * 16);  // later primitives follow in the buffer
}

TEST_F(VertexStreamTest, RepeatedVerticesDependOnTheTrianglesSoFarAndTheFlip) {
    struct Case {
        int32_t firstLength;  // k = firstLength - 2
        int32_t nextLength;
        int32_t copies;
    } const cases[] = {{4, 4, 1}, {4, -4, 2}, {5, 4, 2}, {5, -4, 1}, {2, 4, 0}, {2, -4, 0}};
    for (const Case& c : cases) {
        vxResetVertexStream();
        std::vector<Vertex> first(static_cast<size_t>(c.firstLength), Vertex{0, 0, 0, 0x11111111u});
        first.back().color = 0x22222222u;
        WriteStrip(c.firstLength, first);
        const int32_t cursor = vxStream.cursor;
        vxBeginStrip(c.nextLength);
        EXPECT_EQ(vxStream.joinSlot, cursor + c.copies * 16) << c.firstLength << "," << c.nextLength;
        EXPECT_EQ(vxStream.count, c.firstLength + c.copies + 1 + 4);
        for (int32_t i = 0; i < c.copies; ++i) {
            Vertex v;
            std::memcpy(&v, vxStream.buffer + cursor + i * 16, 16);
            EXPECT_EQ(v.color, 0x22222222u);  // copies of the last written vertex
        }
        vxStream.count = 0;
    }
}

TEST_F(VertexStreamTest, EndPrimitiveDrawsByPrimitiveCode) {
    struct Case {
        int32_t code;
        int32_t vertices;
        uint64_t draws;
        uint64_t primitives;
    } const cases[] = {{0x80, 0, 0, 0}, {0x80, 4, 1, 2}, {0x90, 7, 1, 2}, {0xA8, 5, 1, 2},
                       {0xB0, 5, 1, 4}, {0xA0, 5, 1, 3}, {0xB8, 3, 1, 3}, {0x12, 3, 1, 3}};
    for (const Case& c : cases) {
        d3d->ResetCallCounts();
        vxResetVertexStream();
        vxStream.primitiveCode = c.code;
        vxStream.count = c.vertices;
        vxStream.startOffset = 0;
        vxStream.cursor = c.vertices * 16;
        vxEndPrimitive();
        EXPECT_EQ(d3d->CallCounts().drawPrimitiveUP, c.draws) << std::hex << c.code;
        if (c.draws) {
            EXPECT_EQ(d3d->CallCounts().lastPrimitiveCount, c.primitives) << std::hex << c.code;
            EXPECT_EQ(vxStream.primitiveCode, 0);
            EXPECT_EQ(vxStream.count, 0);
            EXPECT_EQ(vxStream.cursor, c.vertices * 16);
        }
    }
}

TEST_F(VertexStreamTest, FormatsGiveTheirStridesAndShareDeclarations) {
    auto setFormat = [](bool normal, bool color, bool tex) {
        for (auto& t : vxAttributeTypes) t = 0;
        vxAttributeTypes[0] = 1;
        vxAttributeFormats[0] = {0, kVxAttrPosition, 1, 4, 0};
        if (normal) vxAttributeTypes[1] = 1, vxAttributeFormats[1] = {0, kVxAttrNormal, 0, 4, 0};
        if (color) vxAttributeTypes[2] = 1, vxAttributeFormats[2] = {0, kVxAttrColor0, 1, 5, 0};
        if (tex) vxAttributeTypes[4] = 1, vxAttributeFormats[4] = {0, kVxAttrTexCoord0, 1, 3, 12};
        VertexFormatDirty = 1;
        vxUpdateVertexDecl();
        return CurrentVertexDeclaration;
    };
    VertexDeclaration* pc = setFormat(false, true, false);
    EXPECT_EQ(pc->vertexSize[0], 16);
    VertexDeclaration* pct = setFormat(false, true, true);
    EXPECT_EQ(pct->vertexSize[0], 24);
    EXPECT_EQ(setFormat(true, true, true)->vertexSize[0], 36);
    EXPECT_EQ(setFormat(false, true, false), pc);  // same attributes, same declaration
    // Without the dirty flag nothing is rebuilt.
    vxAttributeTypes[1] = 1;
    vxUpdateVertexDecl();
    EXPECT_EQ(CurrentVertexDeclaration, pc);
    // The standard set: 4, 5, 6 share one declaration, and so do 7, 8, 9.
    EXPECT_EQ(StandardVertexDeclarations[4], StandardVertexDeclarations[5]);
    EXPECT_EQ(StandardVertexDeclarations[5], StandardVertexDeclarations[6]);
    EXPECT_EQ(StandardVertexDeclarations[7], StandardVertexDeclarations[9]);
    EXPECT_NE(StandardVertexDeclarations[4], StandardVertexDeclarations[7]);
    EXPECT_EQ(StandardVertexDeclarations[10]->vertexSize[0], 36);
}

TEST_F(VertexStreamTest, IndexedTextureCoordinatesAreScaledTruncatedAndDividedBy255) {
    const int16_t coords[3][2] = {{300, -300}, {255, 0}, {-32768, 32767}};
    vxVertexArrays[kVxAttrTexCoord0 - kVxAttrPosition] = {reinterpret_cast<const uint8_t*>(coords), 4, 0};
    struct Case {
        int32_t index;
        float scale;
        float s, t;
    } const cases[] = {
        {0, 1.0f / 16.0f, 18.0f / 255.0f, -18.0f / 255.0f},  // 18.75 and -18.75 truncate toward zero
        {1, 1.0f, 1.0f, 0.0f},
        {2, 1.0f, -32768.0f / 255.0f, 32767.0f / 255.0f},
    };
    for (const Case& c : cases) {
        vxResetVertexStream();
        vxWriteIndexedTexCoord(c.index, c.scale);
        float out[2];
        std::memcpy(out, vxStream.buffer, 8);
        EXPECT_EQ(vxStream.cursor, 8);
        EXPECT_FLOAT_EQ(out[0], c.s);
        EXPECT_FLOAT_EQ(out[1], c.t);
    }
    vxVertexArrays[kVxAttrTexCoord0 - kVxAttrPosition] = {};
}

TEST_F(VertexStreamTest, AFrameThatWouldOverflowTheStreamDrawsAndStartsOver) {
    const auto q = Quad(-1, -1, 1, 1, 0xFFFFFFFF, true);
    WriteStrip(4, q);
    // Pretend the frame has filled the stream almost to its end.
    const int32_t nearEnd = vxStream.capacity - 40;
    std::memmove(vxStream.buffer + nearEnd - 64, vxStream.buffer, 64);
    vxStream.startOffset = nearEnd - 64;
    vxStream.cursor = nearEnd;
    d3d->ResetCallCounts();
    vxBeginStrip(4);                                   // would need 2 copies, the slot and 4 vertices: 112 bytes
    EXPECT_EQ(d3d->CallCounts().drawPrimitiveUP, 1u);  // the batch so far was drawn
    EXPECT_EQ(vxStream.startOffset, 0);
    EXPECT_EQ(vxStream.count, 4);
    EXPECT_EQ(vxStream.joinSlot, 0);
    EXPECT_LE(vxStream.cursor + 4 * 16, vxStream.capacity);
    // A writer's reservation restarts the stream when the rest is too small.
    vxStream.count = 0;
    vxStream.cursor = vxStream.capacity - 8;
    vxStreamReserve(64);
    EXPECT_EQ(vxStream.cursor, 0);
}

TEST_F(VertexStreamTest, JoinedQuadsShowOnlyTheirFrontFacesUnderCounterClockwiseCulling) {
    device->SetRenderState(kRsCullMode, kCullCcw);
    device->SetRenderState(kRsZEnable, 0);
    device->Clear(kClearTarget | kClearDepth, 0xFF000000u, 1.f, 0);
    // Left: clockwise, unflipped. Middle: counter-clockwise, flipped (its reversed
    // start makes it clockwise). Right: counter-clockwise, unflipped: a back face.
    WriteStrip(4, Quad(-0.9f, -0.5f, -0.4f, 0.5f, 0xFFFF0000u, true));
    WriteStrip(-4, Quad(-0.25f, -0.5f, 0.25f, 0.5f, 0xFF00FF00u, false));
    WriteStrip(4, Quad(0.4f, -0.5f, 0.9f, 0.5f, 0xFF0000FFu, false));
    EXPECT_EQ(vxStream.count, 18);
    vxEndPrimitive();
    uint32_t w = 0;
    const auto px = rendertest::ReadBackBuffer(d3d, &w);
    ASSERT_EQ(w, 640u);
    EXPECT_EQ(rendertest::PixelAt(px, w, 112, 240), 0xFFFF0000u);  // left quad's centre
    EXPECT_EQ(rendertest::PixelAt(px, w, 320, 240), 0xFF00FF00u);  // middle
    EXPECT_EQ(rendertest::PixelAt(px, w, 528, 240), 0xFF000000u);  // right: culled
    EXPECT_EQ(rendertest::PixelAt(px, w, 320, 40), 0xFF000000u);   // outside every quad
    // With culling off the right quad shows.
    device->SetRenderState(kRsCullMode, kCullNone);
    vxResetVertexStream();
    WriteStrip(4, Quad(0.4f, -0.5f, 0.9f, 0.5f, 0xFF0000FFu, false));
    vxEndPrimitive();
    const auto px2 = rendertest::ReadBackBuffer(d3d, &w);
    EXPECT_EQ(rendertest::PixelAt(px2, w, 528, 240), 0xFF0000FFu);
}

}  // namespace
