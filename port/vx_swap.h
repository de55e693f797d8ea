// Conversion of big-endian data in place, each word exactly once.
//
// The same words are often reachable along several paths (a model shared by two
// nodes, a key array shared by two tracks), and swapping a word twice would undo
// it. Inside a swap pass the guard remembers every address it was asked about:
//
//   vxBeginSwapPass();
//   for each word w:  if (!vxWasSwapped(&w)) w = vxSwap32(w);
//   vxEndSwapPass();
//
// A 16-bit field is guarded by its own address, separately from the word that
// holds it. Passes nest (a depth counter), but every begin and every end empties
// the set. Outside a pass nothing is recorded and every test answers false.
// The guard is not locked: conversion passes run on one thread at a time.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

void vxBeginSwapPass();
void vxEndSwapPass();
// False (and the address is now recorded) when the word at this address has not
// been seen in the current pass; true when it has. Always false outside a pass.
inline bool vxWasSwapped(const void* address);

uint32_t vxSwap32(uint32_t value);
uint16_t vxSwap16(uint16_t value);
// Reverses the bytes of the float's bit pattern, truncates that float toward zero
// to an integer and returns the integer's low 16 bits with their bytes reversed.
uint16_t vxSwapFloatToShort(float value);

// Guarded in-place conversions of one field (unaligned addresses are fine).
inline void vxSwapWordOnce(void* address);
inline void vxSwapHalfOnce(void* address);
// Guarded conversion of count consecutive 32-bit words.
void vxSwapWordsOnce(void* first, size_t count);

// State queries, for diagnostics and tests.
int32_t vxSwapPassDepth();
size_t vxSwappedCount();
// Changes at every begin and end, so a caller can tell whether the guard's set
// was emptied since it last looked.
uint32_t vxSwapPassSerial();

// ---- The test of one address, inline: conversion passes ask once per word.

namespace vx_swap_detail {
// The set is one bit per byte address, 512 bytes per 4 KiB page kept in four
// lanes of 128 bytes by the address's two low bits: lane l holds the page's
// addresses equal to l modulo 4, offset o at bit (o / 4) % 32 of the lane's unit
// o / 128.
//
// Lane 0 (the aligned words, nearly every address a pass asks about) of every
// page of a 32-bit address space lies in one flat array, `laneZero`, page p's
// 32 units at p * 32, so that the test of a word reads its unit straight from
// the address. In lane 0 a set bit means "not seen": a page without a bitmap
// has a lane of zeros (the array is never written there, so it costs no
// memory), which reads as "seen", and only that answer looks at the page's
// entry (0 sends the test further). Making a page's bitmap sets its lane 0 to
// ones; emptying the set puts it back to zeros.
//
// Lanes 1 to 3 are made 64 bitmaps at a time, each lane of the 64 in one
// stretch of 8 KiB (`kLaneStride` from a bitmap's lane to its next), with a
// set bit meaning "seen". Each page of a 32-bit address space has an entry in
// one flat table: the distance from `fullBitmap` to the page's lane 0 in its
// stretch (unused for pages of the table, whose lane 0 is in `laneZero`), or
// 0 for a page without a bitmap.
constexpr unsigned kPageShift = 12;
constexpr uintptr_t kTablePages = uintptr_t(1) << (32 - kPageShift);
constexpr uintptr_t kLaneBytes = 128;
constexpr uintptr_t kLaneStride = 64 * kLaneBytes;
extern uintptr_t pageBits[kTablePages];
extern uint32_t laneZero[kTablePages * (kLaneBytes / 4)];
struct FullBitmap {
    uint32_t units[kLaneBytes / 4];
    constexpr FullBitmap() : units() {
        for (uint32_t& u : units) u = ~0u;
    }
};
extern const FullBitmap fullBitmap;

// Words converted in order from a page past every page that has a bitmap form
// a run: `runNext` is the address the run expects next (0: no run). Nothing at
// or after the run's start was seen, so a word at `runNext` belongs to the run
// and is converted after one compare; the run's bits are set all at once when
// it ends, which any other test does first (its pages have no bitmap, so every
// other test there takes the path further). The program's words never reach the
// end of the address space, so `runNext` never wraps to 0.
extern uintptr_t runNext;

// The tests for an address whose page has no bitmap, lies past 32 bits (64-bit
// hosts only) or, for a word, is not aligned: outside a pass false; inside one
// the address is tested and recorded in its page's bitmap, made when the page
// has none. The one for words opens a run instead where nothing at or after
// the address was seen.
bool TestAndInsertElsewhere(uintptr_t address);
bool TestWordElsewhere(uintptr_t address);
// The rest of the test of an aligned word of the table whose lane-0 bit reads
// "seen": true when its page has a bitmap, else the test goes further. Out of
// line, so that the inline test carries nothing for it.
bool TestSeenWord(uintptr_t address);

inline void SwapWordAt(void* address) {
    uint32_t v;
    std::memcpy(&v, address, sizeof v);
    v = __builtin_bswap32(v);
    std::memcpy(address, &v, sizeof v);
}

// The unit at `offset` bytes into a page's lane 0 in its stretch (into
// `fullBitmap` for entry 0).
inline uint32_t* UnitAt(uintptr_t entry, uintptr_t offset) {
    return reinterpret_cast<uint32_t*>(reinterpret_cast<uintptr_t>(fullBitmap.units) + entry + offset);
}

// The test of a word. The address rotated right by two bits is, for an aligned
// address, its lane-0 bit number (page number above bit 10); an unaligned one
// comes out past the table, its two low bits on top, and goes further.
inline bool TestWordAndInsert(uintptr_t a) {
    constexpr unsigned kBits = sizeof(uintptr_t) * 8;
    const uintptr_t r = (a >> 2) | (a << (kBits - 2));
    if ((r >> (kPageShift - 2)) >= kTablePages) return TestWordElsewhere(a);
    uint32_t* const unit = &laneZero[r >> 5];
    uint32_t u = *unit;
    // Tests and clears the bit in one instruction (bit number r mod 32): the
    // shorter the test, the more words of a shuffled pass overlap their misses.
    bool notSeen;
#if defined(__x86_64__) || defined(__i386__)
    asm("btrl %k[bit], %[unit]" : [unit] "+r"(u), "=@ccc"(notSeen) : [bit] "r"(r) : "cc");
#else
    const uint32_t bit = uint32_t(1) << (static_cast<unsigned>(r) & 31);
    notSeen = (u & bit) != 0;
    u &= ~bit;
#endif
    if (__builtin_expect(!notSeen, 0)) return TestSeenWord(a);
    *unit = u;
    return false;
}

// The test of any address: its lane's unit in its page's bitmap.
inline bool TestAndInsert(uintptr_t a) {
    if ((a & 3) == 0) return TestWordAndInsert(a);
    if constexpr (sizeof(uintptr_t) > 4) {
        if ((a >> kPageShift) >= kTablePages) return TestAndInsertElsewhere(a);
    }
    const uintptr_t entry = pageBits[a >> kPageShift];
    if (entry == 0) return TestAndInsertElsewhere(a);
    uint32_t* const unit = UnitAt(entry, (a & 3) * kLaneStride + ((a >> 5) & 124));
    const uint32_t u = *unit;
    const unsigned bit = static_cast<unsigned>(a >> 2) & 31;
    if (__builtin_expect((u >> bit) & 1, 0)) return true;
    *unit = u | (uint32_t(1) << bit);
    return false;
}
}  // namespace vx_swap_detail

inline bool vxWasSwapped(const void* address) {
    return vx_swap_detail::TestAndInsert(reinterpret_cast<uintptr_t>(address));
}

inline void vxSwapWordOnce(void* address) {
    using vx_swap_detail::runNext;
    const uintptr_t a = reinterpret_cast<uintptr_t>(address);
    if (a == runNext) {
        vx_swap_detail::SwapWordAt(address);
        runNext = a + 4;  // after the word: a loop in order keeps one pointer for both
    } else if (!vx_swap_detail::TestWordAndInsert(a)) {
        vx_swap_detail::SwapWordAt(address);
    }
}

inline void vxSwapHalfOnce(void* address) {
    if (vxWasSwapped(address)) return;
    uint16_t v;
    std::memcpy(&v, address, sizeof v);
    v = __builtin_bswap16(v);
    std::memcpy(address, &v, sizeof v);
}
