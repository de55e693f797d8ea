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
uint32_t gPassSerial = 0;
AddressSet gSet;

// Makes a page (and its bitmap, made when new) the page kept at hand.
__attribute__((noinline)) void CachePage(uintptr_t page) {
    vx_swap_detail::cached.bias = reinterpret_cast<uintptr_t>(gSet.PageBits(page)) - (page << (kPageShift - 3));
    vx_swap_detail::cached.page = page;
}

// The bitmap of a page, which becomes the page kept at hand.
inline uint8_t* CachedPageBits(uintptr_t page) {
    if (page != vx_swap_detail::cached.page) CachePage(page);
    return reinterpret_cast<uint8_t*>(vx_swap_detail::cached.bias + (page << (kPageShift - 3)));
}

}  // namespace

bool vx_swap_detail::TestAndInsertElsewhere(uintptr_t a) {
    if (gDepth <= 0) return false;
    CachedPageBits(a >> kPageShift);
    return vxWasSwapped(reinterpret_cast<const void*>(a));
}

void vxBeginSwapPass() {
    ++gDepth;
    ++gPassSerial;
    gSet.Clear();
}

void vxEndSwapPass() {
    --gDepth;
    ++gPassSerial;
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
    // Page by page: the words that start on one page share its bitmap. The bits
    // of eight consecutive words lie every fourth bit across at most two aligned
    // 32-bit words of the bitmap, so eight words are tested together and, when
    // none or all were seen, converted or skipped together.
    constexpr uintptr_t kPageBytes = uintptr_t(1) << kPageShift;
    while (count > 0) {
        const uintptr_t a = reinterpret_cast<uintptr_t>(p);
        uintptr_t off = a & (kPageBytes - 1);
        const size_t onPage = static_cast<size_t>((kPageBytes - off + 3) / 4);
        size_t n = count < onPage ? count : onPage;
        count -= n;
        uint8_t* const bits = CachedPageBits(a >> kPageShift);
        // The group's bits: `low` in the bitmap word holding the first, `high`
        // in the next one (none when the group starts on a word's first bit).
        const unsigned shift = static_cast<unsigned>(off & 31);
        const uint32_t low = 0x11111111u << shift;
        const uint32_t high = shift ? 0x11111111u >> (32 - shift) : 0;
        for (; n >= 8; n -= 8, off += 32, p += 32) {
            uint8_t* const at = bits + (off >> 5) * 4;
            uint32_t w0, w1 = 0;
            std::memcpy(&w0, at, 4);
            if (high) std::memcpy(&w1, at + 4, 4);
            const uint32_t seen0 = w0 & low, seen1 = w1 & high;
            if (seen0 == low && seen1 == high) continue;
            if ((seen0 | seen1) == 0) {
                w0 |= low;
                std::memcpy(at, &w0, 4);
                if (high) {
                    w1 |= high;
                    std::memcpy(at + 4, &w1, 4);
                }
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
uint32_t vxSwapPassSerial() { return gPassSerial; }
