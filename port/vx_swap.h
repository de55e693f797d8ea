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
// The set is one bit per byte address, a bitmap of 128 32-bit units per 4 KiB
// page (the byte at page offset o has bit o % 32 of unit o / 32). Each page of a
// 32-bit address space has an entry in one flat table: the address of the
// page's bitmap, or 0 for a page without one, which sends the test further;
// one table read finds any page, in order or not.
constexpr unsigned kPageShift = 12;
constexpr uintptr_t kTablePages = uintptr_t(1) << (32 - kPageShift);
extern uintptr_t pageBits[kTablePages];
// The test for an address on a page whose table entry is 0, or past 32 bits
// (64-bit hosts only): outside a pass false; inside one the address is tested
// and recorded in its page's bitmap, made when the page has none.
bool TestAndInsertElsewhere(uintptr_t address);

// Words converted in order. When a page gets its bitmap, nothing on it has been
// seen but the address asked about, so the words that follow it on the page
// are converted without their bits: `next` is the address the run expects and
// `stop` the first address a word of it may not start at (0: no run). Their
// bits are set all at once when the run ends, which any other test does: while
// a run lasts its page's table entry reads 0, so every other test on the page
// takes the path above.
//
// Runs followed one word at a time are runs of aligned words (a run of
// unaligned ones is only converted all at once, by vxSwapWordsOnce), and a run
// begins past a page's first word, so the word at `next` belongs to the run
// unless `next` is the first address of the following page: the per-word test
// is one compare with memory and one test of the address's own bits, and
// never reads `stop`.
constexpr uintptr_t kRunPageStartBits = ((uintptr_t(1) << kPageShift) - 1) & ~uintptr_t(3);
struct WordRun {
    uintptr_t next;
    uintptr_t stop;
};
extern WordRun run;
}  // namespace vx_swap_detail

inline bool vxWasSwapped(const void* address) {
    using namespace vx_swap_detail;
    const uintptr_t a = reinterpret_cast<uintptr_t>(address);
    if constexpr (sizeof(uintptr_t) > 4) {
        if ((a >> kPageShift) >= kTablePages) return TestAndInsertElsewhere(a);
    }
    const uintptr_t bitmap = pageBits[a >> kPageShift];
    if (bitmap == 0) return TestAndInsertElsewhere(a);
    uint32_t* const unit = reinterpret_cast<uint32_t*>(bitmap + ((a >> 3) & 508));
    const uint32_t u = *unit;
    const unsigned bit = static_cast<unsigned>(a & 31);
    if ((u >> bit) & 1u) return true;
    *unit = u | (1u << bit);
    return false;
}

inline void vxSwapWordOnce(void* address) {
    using vx_swap_detail::run;
    const uintptr_t a = reinterpret_cast<uintptr_t>(address);
    if (a == run.next && (a & vx_swap_detail::kRunPageStartBits) != 0) {
        run.next = a + 4;
    } else if (vxWasSwapped(address)) {
        return;
    }
    uint32_t v;
    std::memcpy(&v, address, sizeof v);
    v = __builtin_bswap32(v);
    std::memcpy(address, &v, sizeof v);
}

inline void vxSwapHalfOnce(void* address) {
    if (vxWasSwapped(address)) return;
    uint16_t v;
    std::memcpy(&v, address, sizeof v);
    v = __builtin_bswap16(v);
    std::memcpy(address, &v, sizeof v);
}
