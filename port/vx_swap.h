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
// The set is one bit per byte address, a 512-byte bitmap per 4 KiB page. The
// bitmap of the page asked about last is kept here, as the number to add to an
// address shifted right by 3 to reach its byte; outside a pass no page is.
constexpr unsigned kPageShift = 12;
struct CachedPage {
    uintptr_t page;  // page number, or ~0
    uintptr_t bias;  // bitmap address - page * 512
};
extern CachedPage cached;
// The test for an address on another page (or outside a pass).
bool TestAndInsertElsewhere(uintptr_t address);
}  // namespace vx_swap_detail

inline bool vxWasSwapped(const void* address) {
    using namespace vx_swap_detail;
    const uintptr_t a = reinterpret_cast<uintptr_t>(address);
    const CachedPage c = cached;
    if ((a >> kPageShift) != c.page) return TestAndInsertElsewhere(a);
    uint8_t* const byte = reinterpret_cast<uint8_t*>(c.bias + (a >> 3));
    const unsigned mask = 1u << (a & 7);
    if (*byte & mask) return true;
    *byte = static_cast<uint8_t>(*byte | mask);
    return false;
}

inline void vxSwapWordOnce(void* address) {
    if (vxWasSwapped(address)) return;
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
