#include "port/render/vertex_stream.h"

#include <cstdlib>
#include <cstring>

#include "platform/crt.h"
#include "port/render/render_device.h"

using Ostrel::RenderCore::GetRenderDevice;
using Ostrel::RenderCore::kDeclColor;
using Ostrel::RenderCore::kDeclFloat1;
using Ostrel::RenderCore::kDeclFloat2;
using Ostrel::RenderCore::kDeclFloat3;
using Ostrel::RenderCore::kPrimLineList;
using Ostrel::RenderCore::kPrimLineStrip;
using Ostrel::RenderCore::kPrimPointList;
using Ostrel::RenderCore::kPrimTriangleFan;
using Ostrel::RenderCore::kPrimTriangleList;
using Ostrel::RenderCore::kPrimTriangleStrip;
using Ostrel::RenderCore::kUsageColor;
using Ostrel::RenderCore::kUsageNormal;
using Ostrel::RenderCore::kUsagePosition;
using Ostrel::RenderCore::kUsageTexCoord;
using Ostrel::RenderCore::PrimitiveCount;
using Ostrel::RenderCore::RenderDevice;
using Ostrel::RenderCore::VertexDeclaration;
using Ostrel::RenderCore::VertexElement;

int32_t vxAttributeTypes[kVxAttributeCount];
VxAttributeFormat vxAttributeFormats[kVxAttributeCount];
VxVertexArray vxVertexArrays[kVxAttributeCount];
uint8_t VertexFormatDirty;
VxAttributeFormat vxEnabledAttributes[kVxAttributeCount];
int32_t vxEnabledAttributeCount;
VertexDeclaration* CurrentVertexDeclaration;
VertexDeclaration* StandardVertexDeclarations[11];
VxVertexStream vxStream;

namespace {

// Room kept free after a draw: past it the next primitive starts the stream over.
constexpr int32_t kStreamHeadroom = 4 << 20;

int32_t Stride() { return CurrentVertexDeclaration ? CurrentVertexDeclaration->vertexSize[0] : 0; }

void ClearPrimitive() {
    vxStream.primitiveCode = 0;
    vxStream.count = 0;
    vxStream.startOffset = 0;
    vxStream.joinSlot = 0;
    vxStream.stripTotal = 0;
    vxStream.listTotal = 0;
}

}  // namespace

bool vxAllocVertexStream() {
    if (!vxStream.buffer) {
        vxStream.buffer = static_cast<uint8_t*>(std::calloc(1, kVxVertexStreamBytes));
        if (!vxStream.buffer) return false;
    }
    vxStream.capacity = kVxVertexStreamBytes;
    vxResetVertexStream();
    return true;
}

void vxFreeVertexStream() {
    std::free(vxStream.buffer);
    vxStream = VxVertexStream{};
}

int32_t vxPrimitiveTypeOfCode(int32_t code) {
    switch (code) {
        case 0xB8: return kPrimPointList;
        case 0xA8: return kPrimLineList;
        case 0xB0: return kPrimLineStrip;
        case 0x90: return kPrimTriangleList;
        case 0x98: return kPrimTriangleStrip;
        case 0xA0: return kPrimTriangleFan;
        case 0x80: return kPrimTriangleStrip;  // a quad's four vertices as a strip
        default: return kPrimPointList;
    }
}

void vxUpdateVertexDecl() {
    if (!VertexFormatDirty) return;
    vxEnabledAttributeCount = 0;
    for (int i = 0; i < kVxAttributeCount; ++i)
        if (vxAttributeTypes[i] != 0) vxEnabledAttributes[vxEnabledAttributeCount++] = vxAttributeFormats[i];
    VertexElement elements[kVxAttributeCount + 1];
    int32_t offset = 0;
    for (int i = 0; i < vxEnabledAttributeCount; ++i) {
        const VxAttributeFormat& f = vxEnabledAttributes[i];
        VertexElement& e = elements[i];
        e = {0, offset, kDeclFloat1, 0, 0, 0};
        const int32_t attr = f.attribute;
        int32_t size = 4;
        if (attr == kVxAttrPosition) {
            e.type = f.countCode == 1 ? kDeclFloat3 : (f.countCode == 0 ? kDeclFloat2 : kDeclFloat1);
            e.usage = kUsagePosition;
            size = f.countCode == 1 ? 12 : (f.countCode == 0 ? 8 : 4);
        } else if (attr == kVxAttrNormal) {
            e.type = kDeclFloat3;
            e.usage = kUsageNormal;
            size = 12;
        } else if (attr == kVxAttrColor0 || attr == kVxAttrColor1) {
            e.type = f.countCode == 1 ? kDeclColor : kDeclFloat1;
            e.usage = kUsageColor;
            e.usageIndex = attr - kVxAttrColor0;
            size = 4;
        } else if (attr >= kVxAttrTexCoord0 && attr < kVxAttrTexCoord0 + 8) {
            e.type = f.countCode == 1 ? kDeclFloat2 : kDeclFloat1;
            e.usage = kUsageTexCoord;
            e.usageIndex = attr - kVxAttrTexCoord0;
            size = f.countCode == 1 ? 8 : 4;
        }
        offset += size;
    }
    elements[vxEnabledAttributeCount] = {255, 0, 0, 0, 0, 0};
    RenderDevice* dev = GetRenderDevice();
    CurrentVertexDeclaration = dev ? dev->CreateVertexDeclaration(elements, vxEnabledAttributeCount + 1) : nullptr;
    VertexFormatDirty = 0;
}

void vxBuildStandardVertexDeclarations() {
    struct Standard {
        bool normal, color, tex;
        int32_t texType;
        uint8_t fraction;
    };
    static const Standard kStandard[11] = {
        {false, false, false, 4, 0}, {true, false, false, 4, 0}, {false, true, false, 4, 0}, {true, true, false, 4, 0},
        {false, true, true, 4, 0},   {false, true, true, 3, 12}, {false, true, true, 3, 8},  {true, false, true, 4, 0},
        {true, false, true, 3, 12},  {true, false, true, 3, 8},  {true, true, true, 4, 0}};
    for (int i = 0; i < 11; ++i) {
        const Standard& s = kStandard[i];
        for (auto& t : vxAttributeTypes) t = 0;
        vxAttributeTypes[0] = 1;
        vxAttributeFormats[0] = {0, kVxAttrPosition, 1, 4, 0};
        if (s.normal) {
            vxAttributeTypes[1] = 1;
            vxAttributeFormats[1] = {0, kVxAttrNormal, 0, 4, 0};
        }
        if (s.color) {
            vxAttributeTypes[2] = 1;
            vxAttributeFormats[2] = {0, kVxAttrColor0, 1, 5, 0};
        }
        if (s.tex) {
            vxAttributeTypes[4] = 1;
            vxAttributeFormats[4] = {0, kVxAttrTexCoord0, 1, s.texType, s.fraction};
        }
        VertexFormatDirty = 1;
        vxUpdateVertexDecl();
        StandardVertexDeclarations[i] = CurrentVertexDeclaration;
    }
    CurrentVertexDeclaration = nullptr;
}

void vxStreamReserve(int32_t bytes) {
    if (!vxStream.buffer || bytes < 0) return;
    if (vxStream.cursor + bytes <= vxStream.capacity) return;
    if (vxStream.count > 0) vxEndPrimitive();
    vxStream.cursor = 0;
}

void vxBeginStrip(int32_t length) {
    const int32_t n = static_cast<uint16_t>(std::abs(length));
    const bool flipped = length <= 0;
    const int32_t s = Stride();
    if (vxStream.count != 0 && vxStream.cursor + (n + 3) * s > vxStream.capacity) {
        // The joined strip would not fit: draw the batch so far and start anew.
        vxEndPrimitive();
        vxStream.cursor = 0;
    }
    if (vxStream.count == 0) {
        if (vxStream.cursor + n * s > vxStream.capacity) vxStream.cursor = 0;
        vxStream.primitiveCode = 0x98;
        vxStream.count = n;
        vxStream.startOffset = vxStream.cursor;
        vxStream.joinSlot = 0;
        return;
    }
    const int32_t k = vxStream.count - 2;
    if (k > 0) {
        const bool even = (k % 2) == 0;
        const int32_t copies = ((even && !flipped) || (!even && flipped)) ? 1 : 2;
        for (int32_t i = 0; i < copies; ++i) {
            std::memmove(vxStream.buffer + vxStream.cursor, vxStream.buffer + vxStream.cursor - s,
                         static_cast<size_t>(s));
            vxStream.cursor += s;
            vxStream.count += 1;
        }
    }
    vxStream.joinSlot = vxStream.cursor;
    vxStream.cursor += s;
    vxStream.count += 1 + n;
}

uint64_t vxStreamDrawCount = 0;

void vxEndPrimitive() {
    if (vxStream.count == 0) return;
    const int32_t type = vxPrimitiveTypeOfCode(vxStream.primitiveCode);
    const int32_t prims = PrimitiveCount(type, vxStream.count);
    RenderDevice* dev = GetRenderDevice();
    if (dev && vxStream.buffer)
        dev->DrawFromMemory(CurrentVertexDeclaration, type, prims, vxStream.buffer + vxStream.startOffset, Stride());
    ++vxStreamDrawCount;
    ClearPrimitive();
    // Drawn vertices have been handed to the device; past the headroom mark the
    // next primitive starts the stream over instead of running off its end.
    if (vxStream.cursor > vxStream.capacity - kStreamHeadroom) vxStream.cursor = 0;
}

void vxWriteIndexedTexCoord(int32_t index, float scale) {
    const VxVertexArray& a = vxVertexArrays[kVxAttrTexCoord0 - kVxAttrPosition];
    if (!a.base || !vxStream.buffer || vxStream.cursor + 8 > vxStream.capacity) return;
    int16_t st[2];
    std::memcpy(st, a.base + static_cast<ptrdiff_t>(index) * a.stride, 4);
    float out[2];
    for (int i = 0; i < 2; ++i) {
        const int16_t v = static_cast<int16_t>(crt::FloatToInt(static_cast<float>(st[i]) * scale));
        out[i] = static_cast<float>(v) / 255.0f;
    }
    std::memcpy(vxStream.buffer + vxStream.cursor, out, 8);
    vxStream.cursor += 8;
}

void vxResetVertexStream() {
    ClearPrimitive();
    vxStream.cursor = 0;
}
