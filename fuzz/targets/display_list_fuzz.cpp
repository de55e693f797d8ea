// Display lists decoded into the vertex stream and cached, with the attribute
// set-up and the room left in the stream taken from the input (framing in
// tools/fixture/fuzz_corpus.h: u8 set-up, u32 LE room, the list).
#include <cstring>
#include <vector>

#include "fuzz/support/fuzz_support.h"
#include "port/byte_order.h"
#include "port/render/vertex_stream.h"
#include "port/vx_dlist.h"
#include "tools/fixture/fuzz_corpus.h"

namespace {

using Input = fixture::DisplayListInput;

float gPositions[16 * 3];
float gNormals[16 * 3];
uint8_t gColours[16 * 4];
int16_t gTexCoords[16 * 2];

void SetUp(uint8_t setup) {
    for (int i = 0; i < kVxAttributeCount; ++i) vxAttributeTypes[i] = 0;
    const int pos = kVxAttrPosition - 9, nrm = kVxAttrNormal - 9, col = kVxAttrColor0 - 9, tex = kVxAttrTexCoord0 - 9;
    vxAttributeTypes[pos] = (setup & Input::kWideIndices) ? 3 : 2;
    vxAttributeFormats[pos] = {0, kVxAttrPosition, (setup & Input::kTwoFloatPosition) ? 0 : 1, 4, 0};
    vxVertexArrays[pos] = {reinterpret_cast<const uint8_t*>(gPositions), 12, sizeof gPositions};
    if (setup & Input::kNormal) {
        vxAttributeTypes[nrm] = 2;
        vxAttributeFormats[nrm] = {0, kVxAttrNormal, 0, 4, 0};
        vxVertexArrays[nrm] = {reinterpret_cast<const uint8_t*>(gNormals), 12, sizeof gNormals};
    } else if (setup & Input::kColour) {
        vxAttributeTypes[col] = 2;
        vxAttributeFormats[col] = {0, kVxAttrColor0, 1, 5, 0};
        vxVertexArrays[col] = {gColours, 4, sizeof gColours};
    }
    if (setup & Input::kTexCoord) {
        vxAttributeTypes[tex] = 2;
        vxAttributeFormats[tex] = {0, kVxAttrTexCoord0, 1, 3, 8};
        vxVertexArrays[tex] = {reinterpret_cast<const uint8_t*>(gTexCoords), 4, sizeof gTexCoords};
    }
    VertexFormatDirty = 1;
    vxUpdateVertexDecl();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 5 || !fuzz::StartDrawing()) return 0;
    SetUp(data[0]);
    const uint32_t room = byte_order::ReadLe32(data + 1);
    vxResetVertexStream();
    vxStream.cursor = room < uint32_t(vxStream.capacity) ? vxStream.capacity - int32_t(room) : 0;
    // The list in a block of its own size, so that reading past it is seen.
    const std::vector<uint8_t> list(data + 5, data + size);
    vxDrawDisplayList(list.data(), uint32_t(list.size()));
    vxClearDisplayListCache();
    vxResetVertexStream();
    return 0;
}
