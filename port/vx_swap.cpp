// Byte-swap guard. The set of converted addresses is a bitmap per 4 KiB page
// of address space (one bit per byte address, 512 bytes per page), found through
// one flat table of every page of a 32-bit space (4 MiB of address space, of
// which only the parts covering pages in use are ever touched); pages past 32
// bits (64-bit hosts) go to a hash map. The inline test reads the table and the
// bit, never a hash; words converted in order on a new page only compare their
// address with the one the run expects (see vx_swap.h).
#include "port/vx_swap.h"

#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/crt.h"

namespace vx_swap_detail {
uintptr_t pageBits[kTablePages];
WordRun run = {0, 0};
}  // namespace vx_swap_detail

namespace {

using vx_swap_detail::kPageShift;
using vx_swap_detail::kTablePages;
using vx_swap_detail::pageBits;
using vx_swap_detail::run;
constexpr uintptr_t kPageBytes = uintptr_t(1) << kPageShift;
constexpr size_t kBitmapUnits = kPageBytes / 32;

// Table entry of a bitmap, and the bitmap of an entry.
uintptr_t EntryOf(uint32_t* units) { return reinterpret_cast<uintptr_t>(units); }
uint32_t* UnitsOf(uintptr_t entry) { return reinterpret_cast<uint32_t*>(entry); }

struct AddressSet {
    std::vector<std::unique_ptr<uint32_t[]>> pool;  // bitmaps; the first `used` are live
    std::vector<uintptr_t> livePages;               // page number of each live bitmap
    size_t used = 0;
    std::unordered_map<uintptr_t, uint32_t*> highPages;  // pages past the table

    uint32_t* NewBitmap(uintptr_t page) {
        if (used == pool.size()) {
            pool.emplace_back(new uint32_t[kBitmapUnits]());
            livePages.push_back(0);
        }
        livePages[used] = page;
        return pool[used++].get();
    }

    // The bitmap of a page, made when it has none. No run may be open.
    uint32_t* PageBits(uintptr_t page) {
        if (page >= kTablePages) {
            uint32_t*& slot = highPages[page];
            if (!slot) slot = NewBitmap(page);
            return slot;
        }
        if (pageBits[page] == 0) pageBits[page] = EntryOf(NewBitmap(page));
        return UnitsOf(pageBits[page]);
    }

    size_t Count() const {
        size_t n = 0;
        for (size_t i = 0; i < used; ++i)
            for (size_t k = 0; k < kBitmapUnits; ++k) n += static_cast<size_t>(__builtin_popcount(pool[i][k]));
        return n;
    }

    void Clear() {
        run = {0, 0};
        for (size_t i = 0; i < used; ++i) {
            std::memset(pool[i].get(), 0, kBitmapUnits * 4);
            if (livePages[i] < kTablePages) pageBits[livePages[i]] = 0;
        }
        // Bitmaps far beyond what this pass needed are given back.
        if (pool.size() > 256 && pool.size() > 4 * used) {
            const size_t keep = used > 256 ? used : 256;
            pool.resize(keep);
            livePages.resize(keep);
        }
        used = 0;
        highPages.clear();
    }
};

int32_t gDepth = 0;
uint32_t gPassSerial = 0;
AddressSet gSet;

// The open run: where it began, its page and that page's table entry.
uintptr_t gRunFirst = 0;
uintptr_t gRunPage = 0;
uintptr_t gRunEntry = 0;

// Tests and sets the bit of an address in its page's bitmap.
bool TestAndSet(uint32_t* units, uintptr_t a) {
    uint32_t& unit = units[(a >> 5) & (kBitmapUnits - 1)];
    const uint32_t mask = 1u << (a & 31);
    if (unit & mask) return true;
    unit |= mask;
    return false;
}

// Ends the open run, if any: the bits of its words (every fourth byte address
// from its first up to `next`) are set a bitmap unit at a time, and its page's
// table entry is given back.
void EndRun() {
    if (run.stop == 0) return;
    uint32_t* const units = UnitsOf(gRunEntry);
    const uintptr_t base = gRunPage << kPageShift;
    const uintptr_t first = gRunFirst - base;
    const uintptr_t end = run.next - base;  // at most the page size
    if (first < end) {
        const uint32_t pattern = 0x11111111u << (first & 3);
        const uintptr_t last = end - 1;
        for (uintptr_t u = first >> 5; u <= last >> 5; ++u) {
            uint32_t mask = pattern;
            if (u == first >> 5) mask &= ~0u << (first & 31);
            if (u == last >> 5) mask &= ~0u >> (31 - (last & 31));
            units[u] |= mask;
        }
    }
    pageBits[gRunPage] = gRunEntry;
    run = {0, 0};
}

// Opens a run at `first` on a page that had no bitmap (it now has an empty one,
// or one holding only the address just asked about).
void BeginRun(uintptr_t page, uintptr_t first) {
    gRunFirst = first;
    gRunPage = page;
    gRunEntry = pageBits[page];
    pageBits[page] = 0;
    run = {first, ((page + 1) << kPageShift) - 3};
}

}  // namespace

bool vx_swap_detail::TestAndInsertElsewhere(uintptr_t a) {
    if (gDepth <= 0) return false;
    EndRun();
    const uintptr_t page = a >> kPageShift;
    if (page >= kTablePages || pageBits[page] != 0) return TestAndSet(gSet.PageBits(page), a);
    // A page nothing was seen on yet: the address is recorded, and, when it is
    // aligned, a run of words after it begins there.
    TestAndSet(gSet.PageBits(page), a);
    if ((a & 3) == 0) BeginRun(page, a + 4);
    return false;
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
    // Page by page: words that continue the open run are converted without
    // their bits (a page nothing was seen on opens one). On other pages the
    // bits of eight consecutive words lie every fourth bit across at most two
    // aligned 32-bit units of the page's bitmap, so eight words are tested
    // together and, when none or all were seen, converted or skipped together.
    while (count > 0) {
        const uintptr_t a = reinterpret_cast<uintptr_t>(p);
        if (a == run.next && a < run.stop) {
            const size_t left = static_cast<size_t>((run.stop - a + 3) / 4);
            const size_t n = count < left ? count : left;
            for (size_t i = 0; i < n; ++i, p += 4) SwapWordAt(p);
            count -= n;
            run.next = a + 4 * n;
            // Single words follow runs of aligned words only.
            if ((a & 3) != 0) EndRun();
            continue;
        }
        EndRun();
        const uintptr_t page = a >> kPageShift;
        if (page < kTablePages && pageBits[page] == 0) {
            gSet.PageBits(page);
            BeginRun(page, a);
            continue;
        }
        uintptr_t off = a & (kPageBytes - 1);
        const size_t onPage = static_cast<size_t>((kPageBytes - off + 3) / 4);
        size_t n = count < onPage ? count : onPage;
        count -= n;
        uint8_t* const bits = reinterpret_cast<uint8_t*>(gSet.PageBits(page));
        // The group's bits: `low` in the unit holding the first, `high` in the
        // next one (none when the group starts on a unit's first bit).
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
size_t vxSwappedCount() {
    EndRun();
    return gSet.Count();
}
uint32_t vxSwapPassSerial() { return gPassSerial; }
