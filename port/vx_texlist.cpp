// Texture lists, the global texture table, texture packs and texture archives.
#include "port/vx_texlist.h"

#include <cstring>
#include <string>

#include "port/byte_order.h"
#include "port/pad.h"
#include "port/qtx_file.h"
#include "port/qtx_pak.h"
#include "port/render/render_device.h"
#include "port/vx_swap.h"

namespace rc = Ostrel::RenderCore;

VxRenderState vxRenderStates[6] = {
    {0x808C0000u, 0, nullptr, 0x949004C0u, 0x80012u, -1, -1, 0x20000000u, nullptr, 0, 0},
    {0x808C0000u, 0, nullptr, 0x949004C0u, 0x80012u, -1, -1, 0x20000000u, nullptr, 0, 0},
    {0x808C0000u, 0, nullptr, 0x949004C0u, 0x80012u, -1, -1, 0x20000000u, nullptr, 0, 0},
    {0x808C0000u, 0, nullptr, 0x949004C0u, 0x80012u, -1, -1, 0x20000000u, nullptr, 0, 0},
    {0x808C0000u, 0, nullptr, 0x949004C0u, 0x80012u, -1, -1, 0x20000000u, nullptr, 0, 0},
    {0x808C0000u, 0, nullptr, 0x949004C0u, 0x80012u, -1, -1, 0x20000000u, nullptr, 0, 0},
};
VxRenderState* vxRenderState = &vxRenderStates[0];

VxTexTableEntry* vxTextureTable = nullptr;
VxTexInfo* vxTextureInfoPool = nullptr;
int32_t vxLoadedTextureCount = 0;
int32_t vxTexLastErrorIndex = 0;
int32_t vxTexErrorCode = 0;

namespace {

// Whether each pool record is linked to a table entry. A record's global index
// cannot tell: a texture without an index (-1) looks like a free record.
bool g_recordInUse[kVxTextureTableSize];

using byte_order::ReadBe32;
using byte_order::ReadLe32;

bool TagIs(const uint8_t* p, const char* tag) { return std::memcmp(p, tag, 4) == 0; }

int32_t RecordPosition(const VxTexInfo* info) {
    if (!vxTextureInfoPool || !info) return -1;
    ptrdiff_t d = info - vxTextureInfoPool;
    return (d >= 0 && d < kVxTextureTableSize) ? static_cast<int32_t>(d) : -1;
}

// The table entry a list entry holds after loading, or null when its word does
// not point at an entry of the table (never loaded, or loading gave none).
VxTexTableEntry* TableEntryOf(const VxTexName& name) {
    if (!vxTextureTable || !name.entry) return nullptr;
    uintptr_t p = reinterpret_cast<uintptr_t>(name.entry.get());
    uintptr_t first = reinterpret_cast<uintptr_t>(vxTextureTable);
    if (p < first || p >= first + sizeof(VxTexTableEntry) * kVxTextureTableSize) return nullptr;
    if ((p - first) % sizeof(VxTexTableEntry) != 0) return nullptr;
    return name.entry;
}

void DestroyTextureObject(VxTexInfo* info) {
    if (info->desc.flags != kVxTexNotOwned) delete info->desc.texture;
    info->desc.texture = nullptr;
}

// The table entry holding that global index (its old texture object destroyed),
// or a newly allocated one; null (error code 7) when none is free. The counts
// are set again either way.
VxTexTableEntry* FindOrAllocate(int32_t globalIndex) {
    int32_t pos = vxFindTextureIndex(globalIndex);
    if (pos >= 0) {
        VxTexTableEntry* e = &vxTextureTable[pos];
        DestroyTextureObject(e->info);
        e->listRefCount = 1;
        e->info->desc.refCount = 1;
        return e;
    }
    pos = vxAllocTexture(globalIndex);
    return pos >= 0 ? &vxTextureTable[pos] : nullptr;
}

// Fills the slot for a pack texture: palette -1, reserved words 0, the record
// from the index entry and the texture object.
VxTexTableEntry* StorePackTexture(const QTXTexInfoEntry& inf, rc::RenderTexture* texture) {
    VxTexTableEntry* e = FindOrAllocate(inf.globalIndex);
    if (!e) {
        delete texture;
        return nullptr;
    }
    e->palette = -1;
    e->reserved0 = e->reserved1 = e->reserved2 = 0;
    VxTexInfo* info = e->info;
    info->globalIndex = inf.globalIndex;
    info->desc.sourceFormat = inf.words[0];
    info->desc.reserved = inf.words[1];
    info->desc.formatCode = inf.words[2];
    info->desc.width = static_cast<int32_t>(inf.words[3]);
    info->desc.height = static_cast<int32_t>(inf.words[4]);
    info->desc.dataSize = inf.words[5];
    info->desc.flags = inf.words[6];
    info->desc.texture = texture;
    info->desc.refCount = 1;
    return e;
}

// The index record i of an ".inf" member, its name cut at 28 bytes.
QTXTexInfoEntry ReadInfEntry(const uint8_t* data, uint32_t i) {
    QTXTexInfoEntry e;
    std::memcpy(&e, data + static_cast<size_t>(i) * sizeof(QTXTexInfoEntry), sizeof(e));
    return e;
}

std::string InfName(const QTXTexInfoEntry& e) { return std::string(e.name, strnlen(e.name, sizeof(e.name))); }

std::string PackPath(const char* name) { return std::string(QTX_ResourceRoot) + DataSubDir + "prs\\" + name + ".pak"; }

// A member's bytes, or null when the pack has no such member. The size is the
// number of bytes the pack holds for it (a catalogue size word may claim more).
const QTXPakEntry* FindPackMember(QTXPakFile* pak, const std::string& member, QTXPakEntry* holder) {
    if (!pak || !pak->FindMember(member.c_str(), holder) || !holder->data) return nullptr;
    if (holder->size > holder->dataSize) holder->size = holder->dataSize;
    return holder;
}

void LoadRawEntry(VxTexName& name) {
    const auto* raw = static_cast<const VxRawTexture*>(name.name);
    const int32_t globalIndex = name.globalIndex;
    name.entry = nullptr;
    if (!raw) return;
    VxTexTableEntry* e = FindOrAllocate(globalIndex);
    if (!e) return;
    VxTexInfo* info = e->info;
    info->globalIndex = globalIndex;
    info->desc.sourceFormat = raw->attributes;
    info->desc.reserved = 0;
    info->desc.formatCode = raw->attributes == 0 ? kGvrFormatRgb5a3 : (raw->attributes & 15);
    info->desc.width = raw->width;
    info->desc.height = raw->height;
    info->desc.dataSize = 0;
    info->desc.flags = 0;
    info->desc.texture = nullptr;
    info->desc.refCount = 1;
    // An in-memory record carries no size: its pixels are taken to hold the
    // whole layout its sizes describe.
    uint64_t need = vxGvrSourceSize(info->desc.formatCode, raw->width, raw->height);
    if (raw->pixels && need > 0 && need <= 0x7FFFFFFFu)
        vxDecodeGvrTexture(e, static_cast<const uint8_t*>(raw->pixels), static_cast<size_t>(need));
    name.entry = e;
}

void LoadNamedEntry(VxTexName& name) {
    const char* texName = static_cast<const char*>(name.name);
    const int32_t globalIndex = name.globalIndex;
    name.entry = nullptr;
    if (!texName) return;
    const std::string packPath = PackPath(texName);
    if (QTX_FileExists(packPath.c_str())) {
        QTXPakManager manager;
        QTXPakFile* pak = manager.OpenFromFile(packPath.c_str());
        QTXPakEntry infMember, ddsMember;
        const std::string base = std::string(texName) + "\\" + texName;
        const QTXPakEntry* inf = FindPackMember(pak, base + ".inf", &infMember);
        const QTXPakEntry* dds = FindPackMember(pak, base + ".dds", &ddsMember);
        rc::RenderTexture* texture = dds ? rc::CreateTextureFromImageFile(dds->data, dds->dataSize) : nullptr;
        if (inf && inf->dataSize >= sizeof(QTXTexInfoEntry)) {
            name.entry = StorePackTexture(ReadInfEntry(inf->data, 0), texture);
        } else {
            delete texture;  // no index record: the entry stays without a texture
        }
        return;
    }
    QTXResourceFile file;
    const std::string gvr = std::string(DataSubDir) + texName + ".GVR";
    if (file.LoadAlloc(gvr.c_str()) && file.data && file.size > 0)
        name.entry = vxLoadTextureFile(globalIndex, file.data, static_cast<size_t>(file.size));
    else name.entry = vxLoadTextureFile(globalIndex, nullptr, 0);
}

// Global index of archive header entry i (-1 without flag bit 3, for an entry
// number at or past the count, or for an entry outside the header).
int32_t ArchiveEntryIndex(const uint8_t* archive, size_t headerEnd, uint16_t flags, uint16_t count, uint32_t i) {
    if (!(flags & 8) || i >= count) return -1;
    size_t stride = 6 + ((flags & 1) ? 28 : 0) + ((flags & 2) ? 2 : 0) + ((flags & 4) ? 2 : 0);
    size_t end = 12 + stride * (static_cast<size_t>(i) + 1);
    if (end > headerEnd) return -1;
    return static_cast<int32_t>(ReadBe32(archive + end - 4));
}

}  // namespace

// ------------------------------------------------------------ table

void vxInitTextureTable(VxTexTableEntry* table) {
    vxTextureTable = table;
    if (!table) return;
    for (int32_t i = 0; i < kVxTextureTableSize; ++i) {
        table[i] = VxTexTableEntry{};
        table[i].palette = -1;
    }
}

void vxInitTextureInfoPool(VxTexInfo* pool) {
    vxTextureInfoPool = pool;
    for (bool& used : g_recordInUse) used = false;
    if (!pool) return;
    for (int32_t i = 0; i < kVxTextureTableSize; ++i) {
        pool[i] = VxTexInfo{};
        pool[i].globalIndex = -1;
    }
}

void vxReleaseAllTextures() {
    if (vxTextureInfoPool) {
        for (int32_t i = 0; i < kVxTextureTableSize; ++i) {
            VxTexInfo& info = vxTextureInfoPool[i];
            if (g_recordInUse[i]) DestroyTextureObject(&info);
            info = VxTexInfo{};
            info.globalIndex = -1;
            g_recordInUse[i] = false;
        }
    }
    if (vxTextureTable) {
        for (int32_t i = 0; i < kVxTextureTableSize; ++i) {
            vxTextureTable[i] = VxTexTableEntry{};
            vxTextureTable[i].palette = -1;
        }
    }
    vxLoadedTextureCount = 0;
    vxRenderState->globalIndex = -1;
}

int32_t vxFindTextureIndex(int32_t globalIndex) {
    if (!vxTextureTable || globalIndex == -1) return -1;
    for (int32_t i = 0; i < kVxTextureTableSize; ++i) {
        const VxTexInfo* info = vxTextureTable[i].info;
        if (info && info->globalIndex == globalIndex) return i;
    }
    return -1;
}

VxTexDescriptor* vxFindTextureDescriptor(int32_t globalIndex) {
    int32_t pos = vxFindTextureIndex(globalIndex);
    return pos >= 0 ? &vxTextureTable[pos].info->desc : nullptr;
}

int32_t vxAllocTexture(int32_t globalIndex) {
    int32_t entry = -1, record = -1;
    if (vxTextureTable && vxTextureInfoPool) {
        for (int32_t i = 0; i < kVxTextureTableSize && entry < 0; ++i)
            if (!vxTextureTable[i].info) entry = i;
        for (int32_t i = 0; i < kVxTextureTableSize && record < 0; ++i)
            if (!g_recordInUse[i]) record = i;
    }
    if (entry < 0 || record < 0) {
        vxTexErrorCode = kVxTexErrorNoSlot;
        return -1;
    }
    VxTexInfo* info = &vxTextureInfoPool[record];
    g_recordInUse[record] = true;
    VxTexTableEntry& e = vxTextureTable[entry];
    e.info = info;
    if (globalIndex != -1) info->globalIndex = globalIndex;
    ++vxLoadedTextureCount;
    e.listRefCount = 1;
    info->desc.refCount = 1;
    return entry;
}

// ------------------------------------------------------------ loading

int32_t vxLoadTexlist(VxTexlist* list) {
    if (!list || !list->textures) return 1;
    for (uint32_t i = 0; i < list->count; ++i) {
        VxTexName& name = list->textures[i];
        if (name.attributes & kVxTexAttrRaw) LoadRawEntry(name);
        else LoadNamedEntry(name);
    }
    return 1;
}

bool vxIsKeyboardTextureName(const char* name) {
    static const char* const kNames[] = {
        "actionw02",
        "ad_entrance01",
        "add_odekake_menu_en",
        "add_odekake_menu_ja",
        "kin_ad_waku2",
        "add_select_karate_en",
        "add_select_karate_ja",
        "add_select_race_en",
        "add_select_race_ja",
        "matome01",
    };
    if (!name) return false;
    for (const char* n : kNames)
        if (std::strcmp(n, name) == 0) return true;
    return false;
}

int32_t vxLoadTexturePak(const char* name, VxTexlist* list, uint32_t capacity) {
    if (!name) return 0;
    const std::string path = PackPath(name);
    if (!QTX_FileExists(path.c_str())) return 0;
    QTXPakManager manager;
    QTXPakFile* pak = manager.OpenFromFile(path.c_str());
    QTXPakEntry infMember;
    const std::string base = std::string(name) + "\\";
    const QTXPakEntry* inf = FindPackMember(pak, base + name + ".inf", &infMember);
    uint32_t n = inf ? inf->dataSize / sizeof(QTXTexInfoEntry) : 0;
    if (n > capacity) n = capacity;
    if (!list || !list->textures) n = 0;
    const bool keyboard = PlayerUsesPad(0) == 0;
    for (uint32_t i = 0; i < n; ++i) {
        const QTXTexInfoEntry entry = ReadInfEntry(inf->data, i);
        const std::string entryName = InfName(entry);
        const bool variant = keyboard && vxIsKeyboardTextureName(entryName.c_str());
        QTXPakEntry ddsMember;
        const QTXPakEntry* dds = FindPackMember(pak, base + entryName + (variant ? "K.dds" : ".dds"), &ddsMember);
        rc::RenderTexture* texture = dds ? rc::CreateTextureFromImageFile(dds->data, dds->dataSize) : nullptr;
        list->textures[i].entry = StorePackTexture(entry, texture);
    }
    if (list) list->count = n;
    return 1;
}

VxTexTableEntry* vxLoadTextureFile(int32_t globalIndex, const void* data, size_t size) {
    if (!data) return nullptr;
    const auto* bytes = static_cast<const uint8_t*>(data);
    VxTexInfo temp;
    bool found = false, pvr = false;
    size_t headerAvailable = 0;
    size_t at = 0;
    while (!found && size - at >= kVxChunkHeaderSize) {
        const uint8_t* chunk = bytes + at;
        const uint32_t chunkSize = ReadLe32(chunk + 4);
        const size_t left = size - at;
        if (TagIs(chunk, "GBIX")) {
            if (chunkSize >= 4 && left >= 12) globalIndex = static_cast<int32_t>(ReadBe32(chunk + 8));
        } else if (TagIs(chunk, "GVRT") || TagIs(chunk, "PVRT")) {
            pvr = TagIs(chunk, "PVRT");
            found = pvr ? vxReadPvrHeader(&temp, chunk, left) : vxReadGvrHeader(&temp, chunk, left);
            headerAvailable = temp.desc.dataSize;
            if (!found) return nullptr;
            break;
        }
        if (chunkSize > left - kVxChunkHeaderSize) break;  // the chunk runs past the data
        at += kVxChunkHeaderSize + chunkSize;
    }
    if (!found) return nullptr;
    VxTexTableEntry* e = FindOrAllocate(globalIndex);
    if (!e) return nullptr;
    VxTexInfo* info = e->info;
    const uint8_t* pixels = temp.desc.pixels;
    temp.globalIndex = globalIndex;
    temp.desc.refCount = info->desc.refCount;
    *info = temp;
    info->desc.texture = nullptr;
    if (pvr) vxDecodePvrTexture(e, pixels, headerAvailable);
    else vxDecodeGvrTexture(e, pixels, headerAvailable);
    return e;
}

int32_t vxLoadTexArchive(void* archive, size_t size, VxTexlist* list, uint32_t capacity) {
    if (!archive || !list || !list->textures) return -1;
    auto* bytes = static_cast<uint8_t*>(archive);
    uint16_t flags = 0, entryCount = 0;
    size_t headerEnd = 0;
    uint32_t texture = 0;
    // Until a header sets the count, the list's own count bounds the entries.
    if (list->count > capacity) list->count = capacity;
    size_t at = 0;
    while (size - at >= kVxChunkHeaderSize) {
        uint8_t* chunk = bytes + at;
        const uint32_t chunkSize = ReadLe32(chunk + 4);
        const size_t left = size - at;
        const size_t extent = chunkSize > left - kVxChunkHeaderSize ? left : kVxChunkHeaderSize + chunkSize;
        if (TagIs(chunk, "GVMH") || TagIs(chunk, "PVMH")) {
            if (extent < 12) return -1;
            vxSwapHalfOnce(chunk + 8);
            vxSwapHalfOnce(chunk + 10);
            std::memcpy(&flags, chunk + 8, 2);
            std::memcpy(&entryCount, chunk + 10, 2);
            headerEnd = at + extent;
            list->count = entryCount < capacity ? entryCount : capacity;
        } else if (TagIs(chunk, "GVRT") || TagIs(chunk, "PVRT")) {
            if (texture >= list->count) break;
            const int32_t globalIndex = ArchiveEntryIndex(bytes, headerEnd, flags, entryCount, texture);
            list->textures[texture].entry = vxLoadTextureFile(globalIndex, chunk, extent);
            if (++texture >= list->count) return 1;
        }
        if (extent == left) break;
        at += extent;
    }
    return -1;
}

// ------------------------------------------------------------ release and current texture

int32_t vxReleaseTexlist(VxTexlist* list) {
    if (!list || !list->textures) return 1;
    int32_t result = 1;
    for (uint32_t i = 0; i < list->count; ++i) {
        VxTexName& name = list->textures[i];
        VxTexTableEntry* e = TableEntryOf(name);
        if (e && e->info) {
            if (e->listRefCount > 0) --e->listRefCount;
            VxTexInfo* info = e->info;
            --info->desc.refCount;
            if (info->desc.refCount == 0) {
                DestroyTextureObject(info);
                vxRenderState->globalIndex = -1;
            }
            if (info->desc.refCount <= 0) {
                DestroyTextureObject(info);
                *info = VxTexInfo{};
                info->globalIndex = -1;
                int32_t pos = RecordPosition(info);
                if (pos >= 0) g_recordInUse[pos] = false;
                --vxLoadedTextureCount;
            }
            if (e->listRefCount <= 0) e->info = nullptr;
        } else {
            vxTexLastErrorIndex = static_cast<int32_t>(i);
            result = -1;
        }
        name.entry = nullptr;
    }
    return result;
}

int32_t vxSetTexlist(VxTexlist* list) {
    vxRenderState->texlist = list;
    return 1;
}

int32_t vxSetTextureNum(int32_t n) {
    VxRenderState* rs = vxRenderState;
    rs->textureNum = n;
    rs->texture = nullptr;
    rs->globalIndex = -1;
    VxTexlist* list = rs->texlist;
    if (!list || !list->textures || n < 0 || static_cast<uint32_t>(n) >= list->count) return 1;
    VxTexTableEntry* e = TableEntryOf(list->textures[n]);
    if (!e || !e->info) return 1;
    rs->texture = &e->info->desc;
    rs->globalIndex = e->info->globalIndex;
    return 1;
}

bool vxGetCurrentTextureBinding(VxTexBinding* out) {
    const VxRenderState* rs = vxRenderState;
    if (!rs->texture || !out) return false;
    const uint32_t b = rs->materialB;
    const int32_t wrapS = (b & kVxWrapClampS) ? kVxWrapClamp : (b & kVxWrapMirrorS) ? kVxWrapMirror : kVxWrapRepeat;
    const int32_t wrapT = (b & kVxWrapClampT) ? kVxWrapClamp : (b & kVxWrapMirrorT) ? kVxWrapMirror : kVxWrapRepeat;
    vxInitTexBinding(out, rs->texture->texture, wrapS, wrapT, (rs->texture->flags & kVxTexMipmapped) ? 1 : 0);
    vxSetTexBindingFilters(out, 1, 1);
    out->palette = (rs->texture->flags & kVxTexPalettised) ? rs->palette : -1;
    return true;
}

void vxBindCurrentTexture() {
    VxTexBinding binding;
    if (vxGetCurrentTextureBinding(&binding)) vxBindTexture(&binding, 0);
}
