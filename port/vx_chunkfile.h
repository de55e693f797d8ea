// Chunk files: models, motions, shape motions and texture lists of the console
// edition are stored as chunks {four-character tag, u32 little-endian size,
// big-endian payload whose pointer words hold offsets from the payload start},
// each followed by a "POF0" chunk that lists where those pointer words are.
//
// vxLoadChunk reads one chunk at a cursor into a fresh game block, converts and
// relocates every listed pointer word and reports the chunk's kind; the rest of
// the payload is converted afterwards by the structure's own swap routines,
// which skip the words converted here through the byte-swap guard.
#pragma once
#include <cstdint>

// Kinds, as the four characters read as one big-endian number.
constexpr uint32_t VxChunkTag(const char (&s)[5]) {
    return (uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) | (uint32_t(uint8_t(s[2])) << 8) |
           uint32_t(uint8_t(s[3]));
}
constexpr uint32_t kVxChunkKindObject = VxChunkTag("VXCM");
constexpr uint32_t kVxChunkKindBasic = VxChunkTag("VXBM");
constexpr uint32_t kVxChunkKindTexlist = VxChunkTag("VXTL");
constexpr uint32_t kVxChunkKindCamera = VxChunkTag("VXCA");
constexpr uint32_t kVxChunkKindInfo = VxChunkTag("VXIN");
constexpr uint32_t kVxChunkKindLight = VxChunkTag("VXLI");
constexpr uint32_t kVxChunkKindMotion = VxChunkTag("NMDM");
constexpr uint32_t kVxChunkKindShapeMotion = VxChunkTag("NSSM");
constexpr uint32_t kVxChunkKindCameraMotion = VxChunkTag("NCAM");
constexpr uint32_t kVxChunkKindLightMotion = VxChunkTag("NLIM");
constexpr uint32_t kVxChunkKindNone = VxChunkTag("****");

// The guard word in front of a loaded payload (the memory manager's live tag).
constexpr uint32_t kVxChunkGuardWord = 0x12345678u;

// Reads the chunk at image + *cursor. imageLength is the size of the image in
// bytes: a chunk whose header or payload runs past it is refused (kind "****",
// null, cursor unchanged), and a listed pointer word lying outside the payload
// is skipped. An unknown tag stores "****" and returns null with the cursor
// moved past the 8-byte header. Otherwise returns the payload inside a new game
// block (free it with FreeTagged); the cursor is then past the payload and the
// following four bytes, and past the whole POF0 chunk when that is what follows.
// Listed words are converted through the byte-swap guard and relocated (payload
// address added when non-zero) when converted by this call; open a swap pass
// around the load.
void* vxLoadChunk(const void* image, uint32_t imageLength, uint32_t* cursor, uint32_t* kind);
