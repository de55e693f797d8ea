// The opponent name file: a table of 32-bit big-endian offsets from the file's
// start, one per name index, with neither a count nor an end marker, and the
// zero-terminated names they point at.
//
// The file carries no count, so every lookup is bounded by the file itself:
// the entry must lie inside the file, its offset must point inside it and the
// name must end with its zero before the file does. Each entry is turned to
// native order once, the first time it is read; which entries were turned is
// kept by index beside the file (an offset's own value cannot tell, since a
// big-endian offset that is a multiple of 0x10000 reads as a small native one).
#include <cstring>

#include "port/byte_order.h"
#include "port/qtx_file.h"
#include "src/kernel/memory.h"
#include "src/pomu/stg_karate/karate_main.h"

uint8_t* KarateNameFile = nullptr;
uint32_t KarateNameFileSize = 0;

namespace {

constexpr const char* kKarateNamesSource = "Pomu/stg_karate/alo_karate_misc";
// One byte per entry of the offset table: 1 once the entry was turned.
uint8_t* g_karateNameSwapped = nullptr;
uint32_t g_karateNameEntries = 0;

void KarateNamesRelease(bool deferred) {
    if (KarateNameFile != nullptr) {
        if (!deferred || DeferredFree(KarateNameFile, kKarateNamesSource, __LINE__) == nullptr)
            FreeTagged(KarateNameFile, kKarateNamesSource, __LINE__);
    }
    if (g_karateNameSwapped != nullptr) FreeTagged(g_karateNameSwapped, kKarateNamesSource, __LINE__);
    KarateNameFile = nullptr;
    KarateNameFileSize = 0;
    g_karateNameSwapped = nullptr;
    g_karateNameEntries = 0;
}

}  // namespace

uint8_t* KarateLoadNameFile(const char* name) {
    KarateNamesRelease(false);
    if (name == nullptr) return nullptr;
    int32_t rounded = 0;
    if (QTX_GetFileSize(name, &rounded) != 0 || rounded <= 0) return nullptr;
    // The buffer: the file raised to a multiple of 32, the rest zero.
    const uint32_t capacity = (uint32_t(rounded) + 31u) & ~31u;
    auto* buffer = static_cast<uint8_t*>(CallocTagged(1, capacity, kKarateNamesSource, __LINE__));
    if (buffer == nullptr) return nullptr;
    int32_t size = 0;
    if (QTX_ReadFile(name, buffer, capacity, &size) != 0 || size <= 0 || uint32_t(size) > capacity) {
        FreeTagged(buffer, kKarateNamesSource, __LINE__);
        return nullptr;
    }
    std::memset(buffer + size, 0, capacity - uint32_t(size));
    const uint32_t entries = uint32_t(size) / 4;
    uint8_t* swapped = nullptr;
    if (entries > 0) {
        swapped = static_cast<uint8_t*>(CallocTagged(1, entries, kKarateNamesSource, __LINE__));
        if (swapped == nullptr) {
            FreeTagged(buffer, kKarateNamesSource, __LINE__);
            return nullptr;
        }
    }
    KarateNameFile = buffer;
    KarateNameFileSize = uint32_t(size);
    g_karateNameSwapped = swapped;
    g_karateNameEntries = entries;
    return buffer;
}

const char* KarateGetOpponentName(int32_t index, int32_t* length) {
    if (length != nullptr) *length = 0;
    if (KarateNameFile == nullptr || index < 0) return nullptr;
    // The entry lies inside the file (index x 4 + 4 <= size).
    if (uint32_t(index) >= g_karateNameEntries) return nullptr;
    uint8_t* entry = KarateNameFile + size_t(index) * 4;
    uint32_t offset = 0;
    if (g_karateNameSwapped[index] == 0) {
        offset = byte_order::ReadBe32(entry);
        std::memcpy(entry, &offset, 4);
        g_karateNameSwapped[index] = 1;
    } else {
        std::memcpy(&offset, entry, 4);
    }
    if (offset >= KarateNameFileSize) return nullptr;
    const char* text = reinterpret_cast<const char*>(KarateNameFile + offset);
    const void* end = std::memchr(text, 0, KarateNameFileSize - offset);
    if (end == nullptr) return nullptr;
    if (length != nullptr) *length = int32_t(static_cast<const char*>(end) - text) + 1;
    return text;
}

void KarateFreeNameFile() { KarateNamesRelease(true); }
