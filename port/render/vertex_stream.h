// The vertex stream: the console-style vertex format (attribute types and
// formats), the declaration that matches it, one linear stream of vertices per
// frame, and strip batching (consecutive strips joined into one strip with
// repeated vertices, each keeping its own winding).
#pragma once
#include <cstdint>

namespace Ostrel::RenderCore {
class VertexDeclaration;
}

// Attributes 9 position, 10 normal, 11 colour 0, 12 colour 1, 13-20 texture
// coordinates 0-7, kept at index (attribute - 9).
constexpr int kVxAttributeCount = 12;
constexpr int kVxAttrPosition = 9, kVxAttrNormal = 10, kVxAttrColor0 = 11, kVxAttrColor1 = 12, kVxAttrTexCoord0 = 13;

struct VxAttributeFormat {
    int32_t formatSlot;
    int32_t attribute;
    int32_t countCode;  // position 1 = x y z, 0 = x y; colours 1 = RGBA; texture coordinates 1 = s t
    int32_t typeCode;   // 4 float, 3 signed 16-bit, 5 RGBA8
    uint8_t fractionBits;
};

struct VxVertexArray {
    const uint8_t* base;
    int32_t stride;
    int32_t extra;
};

// Attribute types: 0 absent, 1 direct, 2 8-bit index, 3 16-bit index.
extern int32_t vxAttributeTypes[kVxAttributeCount];
extern VxAttributeFormat vxAttributeFormats[kVxAttributeCount];
extern VxVertexArray vxVertexArrays[kVxAttributeCount];
extern uint8_t VertexFormatDirty;
extern VxAttributeFormat vxEnabledAttributes[kVxAttributeCount];
extern int32_t vxEnabledAttributeCount;
extern Ostrel::RenderCore::VertexDeclaration* CurrentVertexDeclaration;
extern Ostrel::RenderCore::VertexDeclaration* StandardVertexDeclarations[11];

constexpr int32_t kVxVertexStreamBytes = 20971520;  // 20 MiB

struct VxVertexStream {
    uint8_t* buffer;
    int32_t capacity;
    int32_t primitiveCode;  // console primitive code of the open primitive
    int32_t count;          // vertices of the open primitive
    int32_t startOffset;    // where the open primitive starts
    int32_t cursor;         // next byte to write
    int32_t joinSlot;       // slot for the copy of a joined strip's first vertex; 0 = none
    int32_t stripTotal;     // strip bookkeeping of the display-list decoder
    int32_t listTotal;
};
extern VxVertexStream vxStream;

// The stream buffer (port drawing start-up and shut-down).
bool vxAllocVertexStream();
void vxFreeVertexStream();

// Engine primitive type of a console primitive code (any unknown code: points).
int32_t vxPrimitiveTypeOfCode(int32_t code);

void vxUpdateVertexDecl();
void vxBuildStandardVertexDeclarations();
void vxBeginStrip(int32_t length);
void vxEndPrimitive();
// Primitives handed to the device by vxEndPrimitive since start-up (benchmarks,
// diagnostics).
extern uint64_t vxStreamDrawCount;
// Standard declarations by index: 2 position and colour, 4 position, colour
// and texture coordinates.
constexpr int kVxDeclColored = 2;
constexpr int kVxDeclTextured = 4;
// Makes standard declaration `index` the current one. A primitive still open
// was written with the old declaration: it is drawn first.
inline void vxUseStandardDeclaration(int index) {
    if (vxStream.count > 0) vxEndPrimitive();
    CurrentVertexDeclaration = StandardVertexDeclarations[index];
}
// A colour word rotated right by 8 bits: R, G, B, A (from the high byte down)
// become A, R, G, B.
constexpr uint32_t vxColorRgbaToArgb(uint32_t c) { return (c >> 8) | (c << 24); }
void vxWriteIndexedTexCoord(int32_t index, float scale);
// Empties the stream after a present: every frame writes from the start.
void vxResetVertexStream();
// A writer about to begin a primitive of `bytes` calls this first: when the rest
// of the stream is too small, what is open is drawn and the stream restarts at
// its beginning (everything drawn before has been handed to the device).
void vxStreamReserve(int32_t bytes);
