#include "port/vx_chunkfile.h"

#include <cstring>

#include "port/byte_order.h"
#include "port/vx_swap.h"
#include "src/kernel/memory.h"

namespace {

using byte_order::ReadLe32;

// The kind reported for a tag in the file, or "****".
uint32_t MapTag(uint32_t tag) {
    switch (tag) {
        case VxChunkTag("VXCM"):
        case VxChunkTag("GJCM"): return kVxChunkKindObject;
        case VxChunkTag("VXBM"):
        case VxChunkTag("GJBM"): return kVxChunkKindBasic;
        case VxChunkTag("VXTL"):
        case VxChunkTag("GJTL"): return kVxChunkKindTexlist;
        case VxChunkTag("VXCA"): return kVxChunkKindCamera;
        case VxChunkTag("VXIN"): return kVxChunkKindInfo;
        case VxChunkTag("VXLI"): return kVxChunkKindLight;
        case VxChunkTag("NMDM"):
        case VxChunkTag("GMDM"): return kVxChunkKindMotion;
        case VxChunkTag("NSSM"):
        case VxChunkTag("GSSM"): return kVxChunkKindShapeMotion;
        case VxChunkTag("GCAM"): return kVxChunkKindCameraMotion;
        case VxChunkTag("GLIM"): return kVxChunkKindLightMotion;
        default: return kVxChunkKindNone;
    }
}

}  // namespace

void* vxLoadChunk(const void* image, uint32_t imageLength, uint32_t* cursor, uint32_t* kind) {
    uint32_t dummyKind = 0;
    if (kind == nullptr) kind = &dummyKind;
    if (image == nullptr || cursor == nullptr) {
        *kind = kVxChunkKindNone;
        return nullptr;
    }
    const auto* bytes = static_cast<const uint8_t*>(image);
    uint32_t at = *cursor;
    if (at > imageLength || imageLength - at < 8) {
        *kind = kVxChunkKindNone;
        return nullptr;
    }
    const uint32_t tag = byte_order::ReadBe32(bytes + at);
    const uint32_t size = ReadLe32(bytes + at + 4);
    const uint32_t mapped = MapTag(tag);
    if (mapped == kVxChunkKindNone) {
        *kind = kVxChunkKindNone;
        *cursor = at + 8;
        return nullptr;
    }
    // A payload running past the image is refused whole.
    if (imageLength - at - 8 < size) {
        *kind = kVxChunkKindNone;
        return nullptr;
    }
    *kind = mapped;
    auto* payload = static_cast<uint8_t*>(AllocTagged(size, "..\\..\\port\\vx_chunkfile", __LINE__));
    if (payload == nullptr) return nullptr;
    at += 8;
    if (size != 0) std::memcpy(payload, bytes + at, size);
    at += size;

    // The tag after the payload: four bytes are consumed whatever they hold
    // (as many as the image still has).
    const uint32_t left = imageLength - at;
    if (left < 4) {
        *cursor = imageLength;
        return payload;
    }
    const uint32_t nextTag = byte_order::ReadBe32(bytes + at);
    at += 4;
    if (nextTag != VxChunkTag("POF0") || imageLength - at < 4) {
        *cursor = at;
        return payload;
    }
    uint32_t n = ReadLe32(bytes + at);
    at += 4;
    // The table is read no further than the image goes.
    if (n > imageLength - at) n = imageLength - at;

    const uintptr_t base = reinterpret_cast<uintptr_t>(payload);
    uint32_t offset = 0;
    uint32_t singleWordSteps = 0;
    bool inside = true;  // false once the running offset has left the payload
    bool fixedAny = false;
    uint32_t lastFixed = 0;
    while (n > 0) {
        const uint8_t first = bytes[at];
        const uint32_t form = first >> 6;
        uint32_t length = 1;
        uint32_t step = 0;
        if (form == 0) {
            at += 1;
            n -= 1;
            continue;  // padding
        }
        if (form == 1) {
            step = first & 0x3Fu;
            if (first == 0x41) ++singleWordSteps;
        } else if (form == 2) {
            length = 2;
            if (n < 2) break;
            step = (uint32_t(first & 0x3Fu) << 8) | bytes[at + 1];
        } else {
            length = 4;
            if (n < 4) break;
            step = (uint32_t(first & 0x3Fu) << 24) | (uint32_t(bytes[at + 1]) << 16) | (uint32_t(bytes[at + 2]) << 8) |
                   bytes[at + 3];
        }
        at += length;
        n -= length;
        // Offsets grow only; once past the payload every later entry is too.
        const uint64_t next = uint64_t(offset) + uint64_t(step) * 4u;
        if (!inside || next > 0xFFFFFFFFull) {
            inside = false;
            continue;
        }
        offset = uint32_t(next);
        if (uint64_t(offset) + 4u > size) continue;  // word outside the payload: skipped
        // A step of 0 names the word just fixed again: it is converted and
        // relocated once (in or outside a swap pass).
        if (fixedAny && offset == lastFixed) continue;
        uint8_t* word = payload + offset;
        if (vxWasSwapped(word)) continue;  // converted and relocated earlier in this pass
        fixedAny = true;
        lastFixed = offset;
        uint32_t value;
        std::memcpy(&value, word, 4);
        value = vxSwap32(value);
        if (value != 0) value += uint32_t(base);
        std::memcpy(word, &value, 4);
    }
    *cursor = at;

    if (mapped == kVxChunkKindMotion && size >= 12) {
        payload[11] |= uint8_t(singleWordSteps << 4);
    }
    return payload;
}
