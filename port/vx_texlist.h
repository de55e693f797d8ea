// Texture lists and the global texture table.
//
// A texture list names its textures; loading a list puts every texture into one
// global table of 2,048 entries (each linked to a texture record of a pool of
// 2,048), sharing a slot between lists whose entries give the same global
// index. Loading never adds to a reference count: a global index names one slot,
// and a later load with that index replaces the slot's image; the first release
// of any list holding the slot frees it.
//
// Textures come from texture packs (a pak holding "<name>\<name>.inf", an array
// of 60-byte index records, and one ".dds" member per texture), from console
// texture files (".GVR": "GBIX" + "GVRT"/"PVRT" chunks) and from in-memory
// texture archives ("GVMH"/"PVMH" header followed by the texture chunks).
//
// Every walk over a file or archive is given its size, and every load into a
// list is given the list's capacity (entries past it are never written).
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/layout.h"

#include "port/vx_state.h"
#include "port/vx_texdecode.h"

constexpr int32_t kVxTextureTableSize = 2048;
// Capacity of the archive scratch list the texture-list tables load through.
constexpr uint32_t kVxScratchTexlistCapacity = 512;
// Error code of a load that found no free table entry or texture record.
constexpr int32_t kVxTexErrorNoSlot = 7;
// Attribute bit of a list entry whose name word points to a raw texture record.
constexpr uint32_t kVxTexAttrRaw = 0x40000000u;

// In-memory raw texture record (attribute bit 30).
struct VxRawTexture {
    const void* pixels;
    uint32_t attributes;  // bits 0-3 the format code (0: 5)
    uint32_t reserved[2];
    int32_t width;
    int32_t height;
};
KORVALE_ASSERT_LAYOUT32(sizeof(VxRawTexture) == 24, "raw texture record is six words");

// One entry of a texture list.
struct VxTexName {
    Ref32<const void> name;  // NUL-terminated texture name, or a VxRawTexture* (bit 30)
    uint32_t attributes;
    // Before loading the global index (-1: none); after it the table entry
    // (null when the entry got none).
    union {
        int32_t globalIndex;
        Ref32<VxTexTableEntry> entry;
    };
};
static_assert(sizeof(VxTexName) == 12, "texture list entry is three words");

// The table entry a list entry can bind, or null while it holds none: null
// after a failed load, or still its global index from before loading (-1 for
// none, or a small index), which no entry record's address can be: the low
// 64 KiB are never mapped and records are word-aligned. A list whose archive
// never loaded then draws untextured instead of following its index.
inline const VxTexTableEntry* vxBindableEntry(const VxTexName& name) {
    const uintptr_t p = reinterpret_cast<uintptr_t>(name.entry.get());
    if (p < 0x10000u || p % 4u != 0) return nullptr;
    return name.entry;
}

struct VxTexlist {
    Ref32<VxTexName> textures;
    uint32_t count;
};
static_assert(sizeof(VxTexlist) == 8, "texture list is two words");

// One record of a texture pack's ".inf" member (host order).
struct QTXTexInfoEntry {
    char name[28];  // NUL-padded; may fill all 28 bytes
    int32_t globalIndex;
    uint32_t words[7];  // texture record words 1-7
};
static_assert(sizeof(QTXTexInfoEntry) == 60, "texture pack index record is 60 bytes");

// The drawing state the draw code reads (eleven words).
struct VxRenderState {
    uint32_t materialA;  // 0x808C0000
    uint32_t reserved0;
    VxTexDescriptor* texture;  // current texture descriptor
    uint32_t materialB;        // 0x949004C0: blend codes, wrap bits
    uint32_t wordC;            // 0x80012
    int32_t globalIndex;       // current texture's global index (-1)
    int32_t palette;           // -1
    uint32_t wordD;            // 0x20000000
    VxTexlist* texlist;        // current list
    uint32_t reserved1;
    int32_t textureNum;  // current texture number
};
KORVALE_ASSERT_LAYOUT32(sizeof(VxRenderState) == 44, "render state is eleven words");

// Wrap bits of material word B.
constexpr uint32_t kVxWrapClampT = 0x8000u;
constexpr uint32_t kVxWrapMirrorT = 0x20000u;
constexpr uint32_t kVxWrapClampS = 0x10000u;
constexpr uint32_t kVxWrapMirrorS = 0x40000u;
// Material word B with its blend codes replaced: the source code in bits
// 29-31, the destination code in bits 26-28 (4 source alpha, 1 one, 5
// inverse source alpha).
inline uint32_t WithBlendCodes(uint32_t word, uint32_t src, uint32_t dst) {
    return (word & ~(7u << 29) & ~(7u << 26)) | (src << 29) | (dst << 26);
}

// The six static render states (the first current by default) and the current one.
extern VxRenderState vxRenderStates[6];
extern VxRenderState* vxRenderState;

// The table and pool given to the init calls, and the global counters.
extern VxTexTableEntry* vxTextureTable;
extern VxTexInfo* vxTextureInfoPool;
extern int32_t vxLoadedTextureCount;
extern int32_t vxTexLastErrorIndex;
extern int32_t vxTexErrorCode;

// Take the arrays (kVxTextureTableSize elements each) and mark every entry and
// record free.
void vxInitTextureTable(VxTexTableEntry* table);
void vxInitTextureInfoPool(VxTexInfo* pool);
// Destroys every owned texture object and frees every entry and record.
void vxReleaseAllTextures();

// Table position / descriptor of the texture with that global index; -1 / null
// when none. Global index -1 names no texture and never matches.
int32_t vxFindTextureIndex(int32_t globalIndex);
VxTexDescriptor* vxFindTextureDescriptor(int32_t globalIndex);
// Links the first free table entry to the first free record; -1 (error code 7)
// when either is exhausted.
int32_t vxAllocTexture(int32_t globalIndex);

// Loads every entry of the list. Returns 1.
int32_t vxLoadTexlist(VxTexlist* list);
// Loads the whole pack "./resource/<data dir>prs\<name>.pak" into the list (at
// most `capacity` entries; the list's count becomes the number loaded). 0 when
// the pack does not exist, 1 otherwise.
int32_t vxLoadTexturePak(const char* name, VxTexlist* list, uint32_t capacity);
// Loads an in-memory texture archive of `size` bytes into the list (at most
// `capacity` entries; the list's count becomes the archive's entry count, capped).
// The header's flags and count are converted in place once (swap guard).
// 1 when every list entry was filled, -1 when the archive ended first or an
// argument is null.
int32_t vxLoadTexArchive(void* archive, size_t size, VxTexlist* list, uint32_t capacity);
// Reads a console texture file image of `size` bytes into the table; the table
// entry, or null when the image holds no texture header or no slot was free.
VxTexTableEntry* vxLoadTextureFile(int32_t globalIndex, const void* data, size_t size);
// Releases the list's textures. 1, or -1 when an entry had no loaded texture
// (its position kept in vxTexLastErrorIndex).
int32_t vxReleaseTexlist(VxTexlist* list);

int32_t vxSetTexlist(VxTexlist* list);
int32_t vxSetTextureNum(int32_t n);

// The binding of the current texture: wrap s and t from material word B
// (clamp, mirror, else repeat), both filters 1, the mip flag from the texture's
// flags, the render state's palette for a palettised texture (else -1). False
// when the render state holds no texture.
bool vxGetCurrentTextureBinding(VxTexBinding* out);
// Binds the current texture to stage 0; nothing when there is none.
void vxBindCurrentTexture();

// The texture names of a pack whose keyboard variant ("<name>K.dds") is read
// while the keyboard is the active input.
bool vxIsKeyboardTextureName(const char* name);
