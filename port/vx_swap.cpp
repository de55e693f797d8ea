// Byte-swap guard. The set of converted addresses is a bitmap per 4 KiB page of
// address space (one bit per byte address, 512 bytes per page), found through a
// two-level table of page numbers (a directory of 1024 leaves of 1024 pages
// covers a 32-bit address space; pages above it go to a hash map). The bitmap of
// the last page asked about is kept at hand, so a pass that walks its data in
// order tests most words with one compare and one bit operation, and one that
// jumps about finds a page with two table reads, never a hash lookup.
#include "port/vx_swap.h"

#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/crt.h"

namespace vx_swap_detail {
CachedPage cached = {~uintptr_t(0), 0};
}  // namespace vx_swap_detail

namespace {

using vx_swap_detail::kPageShift;
constexpr size_t kBitmapBytes = (size_t(1) << kPageShift) / 8;
constexpr unsigned kLeafBits = 10;
constexpr size_t kLeafPages = size_t(1) << kLeafBits;
constexpr size_t kDirectoryLeaves = 1024;  // pages below 2^20: a 32-bit space

struct AddressSet {
    std::vector<std::unique_ptr<uint8_t[]>> pool;  // bitmaps; the first `used` are live
    std::vector<uintptr_t> livePages;              // page number of each live bitmap
    size_t used = 0;
    std::unique_ptr<uint8_t*[]> directory[kDirectoryLeaves];  // leaf: page -> bitmap
    std::unordered_map<uintptr_t, uint8_t*> highPages;        // pages past the directory

    uint8_t*& Slot(uintptr_t page) {
        const uintptr_t leaf = page >> kLeafBits;
        if (leaf >= kDirectoryLeaves) return highPages[page];
        std::unique_ptr<uint8_t*[]>& l = directory[leaf];
        if (!l) l.reset(new uint8_t*[kLeafPages]());
        return l[page & (kLeafPages - 1)];
    }

    uint8_t* PageBits(uintptr_t page) {
        uint8_t*& slot = Slot(page);
        if (slot) return slot;
        if (used == pool.size()) {
            pool.emplace_back(new uint8_t[kBitmapBytes]());
            livePages.push_back(0);
        }
        livePages[used] = page;
        slot = pool[used++].get();
        return slot;
    }

    size_t Count() const {
        size_t n = 0;
        for (size_t i = 0; i < used; ++i)
            for (size_t k = 0; k < kBitmapBytes; ++k) n += static_cast<size_t>(__builtin_popcount(pool[i][k]));
        return n;
    }

    void Clear() {
        for (size_t i = 0; i < used; ++i) {
            std::memset(pool[i].get(), 0, kBitmapBytes);
            Slot(livePages[i]) = nullptr;
        }
        // Bitmaps far beyond what this pass needed are given back.
        if (pool.size() > 256 && pool.size() > 4 * used) {
            const size_t keep = used > 256 ? used : 256;
            pool.resize(keep);
            livePages.resize(keep);
        }
        used = 0;
        highPages.clear();
        vx_swap_detail::cached = {~uintptr_t(0), 0};
    }
};

int32_t gDepth = 0;
AddressSet gSet;

}  // namespace

bool vx_swap_detail::TestAndInsertElsewhere(uintptr_t a) {
    if (gDepth <= 0) return false;
    const uintptr_t page = a >> kPageShift;
    cached.bias = reinterpret_cast<uintptr_t>(gSet.PageBits(page)) - (page << (kPageShift - 3));
    cached.page = page;
    return vxWasSwapped(reinterpret_cast<const void*>(a));
}

void vxBeginSwapPass() {
    ++gDepth;
    gSet.Clear();
}

void vxEndSwapPass() {
    --gDepth;
    gSet.Clear();
}

uint32_t vxSwap32(uint32_t v) { return __builtin_bswap32(v); }

uint16_t vxSwap16(uint16_t v) { return __builtin_bswap16(v); }

uint16_t vxSwapFloatToShort(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    bits = vxSwap32(bits);
    float swapped;
    std::memcpy(&swapped, &bits, sizeof swapped);
    int32_t i = crt::FloatToInt(swapped);
    return vxSwap16(static_cast<uint16_t>(static_cast<uint32_t>(i) & 0xFFFFu));
}

namespace {

inline void SwapWordAt(uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    v = __builtin_bswap32(v);
    std::memcpy(p, &v, 4);
}

// One word of a run: its bit at `off` of the page's bitmap.
inline void SwapGuarded(uint8_t* bits, uintptr_t off, uint8_t* p) {
    const unsigned mask = 1u << (off & 7);
    if (bits[off >> 3] & mask) return;
    bits[off >> 3] = static_cast<uint8_t>(bits[off >> 3] | mask);
    SwapWordAt(p);
}

}  // namespace

void vxSwapWordsOnce(void* first, size_t count) {
    uint8_t* p = static_cast<uint8_t*>(first);
    if (gDepth <= 0) {
        for (size_t i = 0; i < count; ++i, p += 4) SwapWordAt(p);
        return;
    }
    // Page by page: the words that start on one page share its bitmap. Eight
    // words that start in one 32-byte stretch of the page have their bits in one
    // 32-bit word of the bitmap (every fourth bit), so such groups are tested
    // together and, when none or all were seen, converted or skipped together.
    constexpr uintptr_t kPageBytes = uintptr_t(1) << kPageShift;
    while (count > 0) {
        const uintptr_t a = reinterpret_cast<uintptr_t>(p);
        uintptr_t off = a & (kPageBytes - 1);
        const size_t onPage = static_cast<size_t>((kPageBytes - off + 3) / 4);
        size_t n = count < onPage ? count : onPage;
        count -= n;
        uint8_t* const bits = gSet.PageBits(a >> kPageShift);
        for (; n > 0 && (off & 28) != 0; --n, off += 4, p += 4) SwapGuarded(bits, off, p);
        const uint32_t groupMask = 0x11111111u << (off & 3);
        for (; n >= 8; n -= 8, off += 32, p += 32) {
            uint32_t word;
            std::memcpy(&word, bits + (off >> 3), 4);
            const uint32_t seen = word & groupMask;
            if (seen == groupMask) continue;
            if (seen == 0) {
                word |= groupMask;
                std::memcpy(bits + (off >> 3), &word, 4);
                for (int k = 0; k < 8; ++k) SwapWordAt(p + 4 * k);
            } else {
                for (int k = 0; k < 8; ++k) SwapGuarded(bits, off + 4 * k, p + 4 * k);
            }
        }
        for (; n > 0; --n, off += 4, p += 4) SwapGuarded(bits, off, p);
    }
}

int32_t vxSwapPassDepth() { return gDepth; }
size_t vxSwappedCount() { return gSet.Count(); }
