// Memory below 4 GiB, for everything a data record's 32-bit reference may point
// to: loaded file images, the data module's image, the game's memory pools and
// generated tables (see platform/layout.h).
//
// In the 32-bit flavour these are the C library's malloc family. In the 64-bit
// flavour blocks come from mappings the kernel places in the low 2 GiB, so the
// address sanitizer's low application range holds them too: small blocks from
// size classes carved out of 1 MiB runs, large ones (256 KiB and up) a mapping
// each. Every block is 16-byte aligned. Thread-safe.
//
// Under the address sanitizer the bytes in front of a block, the rest of its
// size class past the asked size and a freed block are poisoned, so overruns of
// a loaded image are still caught.
#pragma once
#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

// Null when the memory is exhausted (or size overflows). LowAlloc(0) gives a
// unique block, as malloc does.
void* LowAlloc(size_t size);
void* LowCalloc(size_t count, size_t size);
// As realloc: null keeps the old block; LowRealloc(null, n) allocates.
void* LowRealloc(void* block, size_t size);
// Null is ignored. The block must come from this allocator.
void LowFree(void* block);
// Whether the block came from this allocator and is live (for checks and tests).
bool IsLowBlock(const void* block);

// Whole pages below 4 GiB, page-aligned (a library image keeps the alignment its
// addresses have when mapped). Zero-filled; null when exhausted. Freed with the
// size they were asked with.
void* LowAllocPages(size_t size);
void LowFreePages(void* pages, size_t size);

// One object below 4 GiB, constructed in place; LowDelete destroys and frees it.
template <class T, class... Args>
T* LowNew(Args&&... args) {
    void* p = LowAlloc(sizeof(T));
    if (!p) throw std::bad_alloc();
    return new (p) T(static_cast<Args&&>(args)...);
}
template <class T>
void LowDelete(T* object) {
    if (!object) return;
    object->~T();
    LowFree(object);
}

// A standard allocator over LowAlloc, for containers that hold data records.
template <class T>
struct LowAllocator {
    using value_type = T;
    LowAllocator() = default;
    template <class U>
    LowAllocator(const LowAllocator<U>&) {}
    T* allocate(size_t n) {
        if (n > SIZE_MAX / sizeof(T)) throw std::bad_array_new_length();
        void* p = LowAlloc(n * sizeof(T));
        if (!p) throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, size_t) { LowFree(p); }
    template <class U>
    bool operator==(const LowAllocator<U>&) const {
        return true;
    }
};

// Bytes below 4 GiB: the buffer type of file images read for use in place.
using LowBytes = std::vector<uint8_t, LowAllocator<uint8_t>>;
