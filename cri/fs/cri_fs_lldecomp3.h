// The file system's two small services: the LLDECOMP3 decompressor, which
// expands a backward-LZ image (in place when source and destination are one
// buffer), and the handle manager, which hands out fixed-size records from a
// preallocated array under a lock.
//
// An LLDECOMP3 image of N bytes: 8 bytes the decoder does not read, the decoded
// length less 256 (D, little-endian, signed) at offset 8, a bit stream that ends
// at N - 256 and is read from its end toward its start, and the first 256 decoded
// bytes stored plainly in the last 256 bytes. The decoded data is D + 256 bytes.
#pragma once
#include <atomic>
#include <cstdint>

#include "cri/base/cri_thread.h"

// The decompressor's handle: a word and the save area for the image's last 256
// bytes (in-place decoding overwrites them before they are needed).
struct CriLlDecomp3Handle {
    int32_t reserved;
    uint8_t save[256];
};

// Smallest image the decoder takes: the 12 header bytes and the 256 plain bytes.
constexpr int64_t kCriLlDecomp3MinImage = 268;

// The decoded size (D + 256) into *size, or -1 when the image is shorter than 12
// bytes or D is negative; returns *size.
int64_t criLlDecomp3_GetDecodedSize(const void* data, int64_t length, int64_t* size);
// Decodes the image into the destination (which may be the source buffer):
// returns the destination length when exactly that many bytes were produced, 0
// otherwise. Images under 268 bytes and destinations shorter than D + 256 are
// refused; so is any token that would read before the source or write outside
// the destination.
int64_t criLlDecomp3_Decode(CriLlDecomp3Handle* handle, const void* source, int64_t sourceLength, void* destination,
                            int64_t destinationLength);
// Decodes the bit stream (its bytes before `streamLength`) into the whole
// destination from its end down: the bytes produced (the destination length),
// or 0 when a token is refused.
int64_t criLlDecomp3_DecodeCore(const void* source, int64_t streamLength, void* destination, int64_t destinationLength);

// A pool of `capacity` records of `recordSize` bytes.
struct CriHandleMgr {
    int32_t recordSize;
    int32_t capacity;
    int32_t used;
    int32_t peak;
    uint8_t* records;
    uint8_t* inUse;  // one byte a record, 1 = in use
    CriCs* lock;
    alignas(8) uint8_t lockWork[kCriCsWorkSize];
};

// Sets up a pool over caller-supplied records and in-use bytes.
bool criHandleMgr_Create(CriHandleMgr* pool, void* records, uint8_t* inUse, int32_t recordSize, int32_t capacity);
void criHandleMgr_Destroy(CriHandleMgr* pool);
// A zeroed record, or null when every record is in use (counts unchanged).
void* criHandleMgr_Alloc(CriHandleMgr* pool);
// Returns the record; a record already free reports "E2008081920:Handle has been
// freed twice." and nothing changes.
void criHandleMgr_Free(CriHandleMgr* pool, void* record);

// The previous value of the word, after storing the new one.
inline int32_t criAtomic_Exchange(std::atomic<int32_t>* word, int32_t value) { return word->exchange(value); }
