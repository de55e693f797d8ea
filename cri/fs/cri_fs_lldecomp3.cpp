#include "cri/fs/cri_fs_lldecomp3.h"

#include <cstring>

#include "cri/base/cri_error.h"

namespace {
const char kLlDecomp3Banner[] = "\nCRI LLDECOMP3/PCx86 Ver.0.90.04 Build:Oct 30 2009 14:00:33\n";
const char kHandleMgrBanner[] = "\nCRI Handle Manager/PCx86 Ver.0.91.00 Build:Oct 30 2009 14:00:34\n";
const char* volatile g_llDecomp3Banner = nullptr;
const char* volatile g_handleMgrBanner = nullptr;

// The backward bit reader: bytes enter a 32-bit buffer at its low end, bits
// leave from the top of the bits held. Bytes are never taken from before the
// stream's start; a read of more bits than are left fails.
struct BackwardBits {
    const uint8_t* start;
    const uint8_t* next;  // the last byte taken; the next one is next[-1]
    uint32_t buffer = 0;
    int32_t held = 0;

    void FeedOne() {
        if (next == start) return;
        buffer = (buffer << 8) | *--next;
        held += 8;
    }
    // Tops the buffer up to 25 to 32 bits (fewer at the stream's start).
    void Fill() {
        if (held > 24) return;
        for (int32_t n = (24 - held) / 8 + 1; n > 0; --n) FeedOne();
    }
    bool Take(int32_t count, uint32_t* value) {
        if (held < count) return false;
        held -= count;
        *value = (buffer >> held) & ((1u << count) - 1);
        return true;
    }
};
}  // namespace

int64_t criLlDecomp3_GetDecodedSize(const void* data, int64_t length, int64_t* size) {
    criBase_RecordBanner(&g_llDecomp3Banner, kLlDecomp3Banner);
    int64_t result = -1;
    if (data != nullptr && length >= 12) {
        const uint8_t* p = static_cast<const uint8_t*>(data) + 8;
        const int32_t d =
            static_cast<int32_t>(uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24);
        if (d >= 0) result = int64_t{d} + 256;
    }
    if (size != nullptr) *size = result;
    return result;
}

int64_t criLlDecomp3_DecodeCore(const void* source, int64_t streamLength, void* destination,
                                int64_t destinationLength) {
    if (source == nullptr || destination == nullptr || streamLength < 0 || destinationLength <= 0) return 0;
    const uint8_t* src = static_cast<const uint8_t*>(source);
    uint8_t* const dst = static_cast<uint8_t*>(destination);
    uint8_t* const end = dst + destinationLength;
    uint8_t* write = end;
    BackwardBits bits{src, src + streamLength};
    // Decoding in place: the output must never overwrite stream bytes not yet read.
    const bool guard = reinterpret_cast<uintptr_t>(dst) >= reinterpret_cast<uintptr_t>(src);
    auto below = [](const uint8_t* w, int64_t n, const uint8_t* r) {
        return reinterpret_cast<uintptr_t>(w) - reinterpret_cast<uintptr_t>(r) < static_cast<uint64_t>(n) ||
               reinterpret_cast<uintptr_t>(w) < reinterpret_cast<uintptr_t>(r);
    };
    while (write > dst) {
        bits.Fill();
        uint32_t flag = 0;
        if (!bits.Take(1, &flag)) return 0;
        if (flag == 0) {
            uint32_t literal = 0;
            if (guard && below(write, 1, bits.next)) return 0;
            if (!bits.Take(8, &literal)) return 0;
            *--write = static_cast<uint8_t>(literal);
            continue;
        }
        uint32_t field = 0, value = 0;
        if (!bits.Take(13, &field) || !bits.Take(2, &value)) return 0;
        int64_t length = 3 + value;
        if (value == 3) {
            if (!bits.Take(3, &value)) return 0;
            length += value;
            if (value == 7) {
                if (!bits.Take(5, &value)) return 0;
                length += value;
                if (value == 31) {
                    do {
                        bits.FeedOne();
                        if (!bits.Take(8, &value)) return 0;
                        length += value;
                        if (length > write - dst) return 0;  // longer than the room left
                    } while (value == 255);
                }
            }
        }
        const int64_t distance = int64_t{field} + 3;
        if (length > write - dst) return 0;    // would write before the destination
        if (end - write < distance) return 0;  // would copy from past the decoded end
        if (guard && below(write, length, bits.next)) return 0;
        write -= length;
        if (distance >= length) {
            // Source and destination apart: one copy.
            std::memcpy(write, write + distance, static_cast<size_t>(length));
        } else {
            // Overlapping: byte by byte from the top, so the pattern repeats.
            for (int64_t i = length - 1; i >= 0; --i) write[i] = write[i + distance];
        }
    }
    return destinationLength;
}

int64_t criLlDecomp3_Decode(CriLlDecomp3Handle* handle, const void* source, int64_t sourceLength, void* destination,
                            int64_t destinationLength) {
    if (handle == nullptr || source == nullptr || destination == nullptr) return 0;
    if (sourceLength < kCriLlDecomp3MinImage) return 0;
    int64_t decoded = 0;
    if (criLlDecomp3_GetDecodedSize(source, sourceLength, &decoded) < 0 || destinationLength < decoded) return 0;
    const uint8_t* src = static_cast<const uint8_t*>(source);
    uint8_t* dst = static_cast<uint8_t*>(destination);
    std::memcpy(handle->save, src + sourceLength - 256, 256);
    if (criLlDecomp3_DecodeCore(src, sourceLength - 256, dst + 256, destinationLength - 256) == 0) return 0;
    std::memcpy(dst, handle->save, 256);
    return destinationLength;
}

bool criHandleMgr_Create(CriHandleMgr* pool, void* records, uint8_t* inUse, int32_t recordSize, int32_t capacity) {
    criBase_RecordBanner(&g_handleMgrBanner, kHandleMgrBanner);
    if (pool == nullptr || records == nullptr || inUse == nullptr || recordSize <= 0 || capacity <= 0) return false;
    std::memset(static_cast<void*>(pool), 0, sizeof *pool);
    pool->recordSize = recordSize;
    pool->capacity = capacity;
    pool->records = static_cast<uint8_t*>(records);
    pool->inUse = inUse;
    std::memset(inUse, 0, static_cast<size_t>(capacity));
    pool->lock = criCs_Create(pool->lockWork, sizeof pool->lockWork);
    return pool->lock != nullptr;
}

void criHandleMgr_Destroy(CriHandleMgr* pool) {
    if (pool == nullptr) return;
    criCs_Destroy(pool->lock);
    std::memset(static_cast<void*>(pool), 0, sizeof *pool);
}

void* criHandleMgr_Alloc(CriHandleMgr* pool) {
    if (pool == nullptr || pool->records == nullptr) return nullptr;
    criCs_Enter(pool->lock);
    void* record = nullptr;
    for (int32_t i = 0; i < pool->capacity; ++i) {
        if (pool->inUse[i] != 0) continue;
        pool->inUse[i] = 1;
        record = pool->records + static_cast<size_t>(i) * pool->recordSize;
        std::memset(record, 0, static_cast<size_t>(pool->recordSize));
        if (++pool->used > pool->peak) pool->peak = pool->used;
        break;
    }
    criCs_Leave(pool->lock);
    return record;
}

void criHandleMgr_Free(CriHandleMgr* pool, void* record) {
    if (pool == nullptr || pool->records == nullptr || record == nullptr) return;
    const uintptr_t offset = reinterpret_cast<uintptr_t>(record) - reinterpret_cast<uintptr_t>(pool->records);
    const uint64_t index = offset / static_cast<uint32_t>(pool->recordSize);
    if (reinterpret_cast<uintptr_t>(record) < reinterpret_cast<uintptr_t>(pool->records) ||
        index >= static_cast<uint64_t>(pool->capacity) || offset % static_cast<uint32_t>(pool->recordSize) != 0)
        return;
    criCs_Enter(pool->lock);
    if (pool->inUse[index] != 0) {
        std::memset(record, 0, static_cast<size_t>(pool->recordSize));
        pool->inUse[index] = 0;
        --pool->used;
    } else {
        criErr_NotifyMessage(kCriErrLevelError, "E2008081920:Handle has been freed twice.");
    }
    criCs_Leave(pool->lock);
}
