// Byte-swap guard. The set of converted addresses is a bitmap per 4 KiB page
// of address space (one bit per byte address in four lanes, 512 bytes per
// page). The aligned words' lane of every page of a 32-bit space lies in one
// flat array and the other lanes are found through one flat table of those
// pages (of both, only the parts covering pages in use are ever touched); pages
// past 32 bits (64-bit hosts) go to a hash map. The inline test of a word reads
// its bit straight from its address, never a table or a hash; words converted in
// order past every page seen only compare their address with the one the run
// expects (see vx_swap.h).
#include "port/vx_swap.h"

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/crt.h"

namespace vx_swap_detail {
uintptr_t pageBits[kTablePages];
uint32_t laneZero[kTablePages * (kLaneBytes / 4)];
const FullBitmap fullBitmap;
uintptr_t runNext = 0;
}  // namespace vx_swap_detail

namespace {

using vx_swap_detail::kLaneBytes;
using vx_swap_detail::kLaneStride;
using vx_swap_detail::kPageShift;
using vx_swap_detail::kTablePages;
using vx_swap_detail::laneZero;
using vx_swap_detail::pageBits;
using vx_swap_detail::runNext;
constexpr uintptr_t kPageBytes = uintptr_t(1) << kPageShift;
constexpr size_t kLaneUnits = kLaneBytes / 4;  // 32 units: 1024 addresses
constexpr size_t kStrideUnits = kLaneStride / 4;
// Bitmaps are made in slabs of this many (four lanes of kLaneStride bytes), so
// that the bitmaps of a pass lie together and a new page rarely asks the heap.
constexpr size_t kSlabBitmaps = kLaneStride / kLaneBytes;

// A page's bitmap: its lane 0 (a set bit: not seen) and the stretch lanes 1 to
// 3 are kept in, lane l at `lanes + l * kStrideUnits` (a set bit: seen).
struct PageLanes {
    uint32_t* zero;
    uint32_t* lanes;
};

struct AddressSet {
    std::vector<std::unique_ptr<uint32_t[]>> slabs;  // the first `used` bitmaps are live
    std::vector<uintptr_t> livePages;                // page number of each live bitmap
    size_t used = 0;
    std::unordered_map<uintptr_t, uint32_t*> highPages;  // pages past the table
    // One past the highest page that has a bitmap (0: none): a run may begin
    // on this page or after it.
    uintptr_t pagesEnd = 0;

    // Lane 0 of bitmap i; lane l lies l * kStrideUnits units further.
    uint32_t* Bitmap(size_t i) const { return slabs[i / kSlabBitmaps].get() + (i % kSlabBitmaps) * kLaneUnits; }

    // Lane 0 of a page: in the flat array for pages of the table, else the
    // first lane of its stretch.
    static uint32_t* ZeroLane(uintptr_t page, uint32_t* lanes) {
        return page < kTablePages ? &laneZero[page * kLaneUnits] : lanes;
    }

    uint32_t* NewBitmap(uintptr_t page) {
        if (used == slabs.size() * kSlabBitmaps) slabs.emplace_back(new uint32_t[4 * kStrideUnits]());
        livePages.push_back(page);
        if (page >= pagesEnd) pagesEnd = page + 1;
        uint32_t* const lanes = Bitmap(used++);
        std::fill_n(ZeroLane(page, lanes), kLaneUnits, ~0u);  // nothing seen yet
        return lanes;
    }

    // The bitmap of a page, made when it has none. No run may be open.
    PageLanes PageBitmap(uintptr_t page) {
        if (page >= kTablePages) {
            uint32_t*& slot = highPages[page];
            if (!slot) slot = NewBitmap(page);
            return {slot, slot};
        }
        if (pageBits[page] == 0)
            pageBits[page] = reinterpret_cast<uintptr_t>(NewBitmap(page)) -
                             reinterpret_cast<uintptr_t>(vx_swap_detail::fullBitmap.units);
        return {&laneZero[page * kLaneUnits], vx_swap_detail::UnitAt(pageBits[page], 0)};
    }

    // Calls f(units, count) for the used part of lanes 1 to 3 of each slab.
    template <class F>
    void ForUsedLanes(F f) const {
        for (size_t s = 0; s * kSlabBitmaps < used; ++s) {
            const size_t n = std::min(used - s * kSlabBitmaps, kSlabBitmaps) * kLaneUnits;
            for (size_t lane = 1; lane < 4; ++lane) f(slabs[s].get() + lane * kStrideUnits, n);
        }
    }

    size_t Count() const {
        size_t n = 0;
        ForUsedLanes([&n](const uint32_t* units, size_t count) {
            for (size_t k = 0; k < count; ++k) n += static_cast<size_t>(__builtin_popcount(units[k]));
        });
        for (size_t i = 0; i < used; ++i) {
            const uint32_t* const zero = ZeroLane(livePages[i], Bitmap(i));
            for (size_t k = 0; k < kLaneUnits; ++k) n += static_cast<size_t>(__builtin_popcount(~zero[k]));
        }
        return n;
    }

    void Clear() {
        ForUsedLanes([](uint32_t* units, size_t count) { std::memset(units, 0, count * 4); });
        for (size_t i = 0; i < used; ++i) {
            if (livePages[i] >= kTablePages) continue;
            pageBits[livePages[i]] = 0;
            std::memset(&laneZero[livePages[i] * kLaneUnits], 0, kLaneBytes);  // back to "no bitmap"
        }
        // Slabs far beyond what this pass needed are given back.
        const size_t keep = (std::max(used, size_t(256)) + kSlabBitmaps - 1) / kSlabBitmaps;
        if (slabs.size() > keep && slabs.size() * kSlabBitmaps > 4 * used) slabs.resize(keep);
        used = 0;
        livePages.clear();
        highPages.clear();
        pagesEnd = 0;
    }
};

int32_t gDepth = 0;
uint32_t gPassSerial = 0;
AddressSet gSet;
uintptr_t gRunFirst = 0;  // the first word of the open run

// Tests and records an address in its page's bitmap.
bool TestAndSet(PageLanes page, uintptr_t a) {
    const size_t u = (a >> 7) & (kLaneUnits - 1);
    const uint32_t mask = 1u << ((a >> 2) & 31);
    if ((a & 3) == 0) {
        if ((page.zero[u] & mask) == 0) return true;
        page.zero[u] &= ~mask;
        return false;
    }
    uint32_t& unit = page.lanes[(a & 3) * kStrideUnits + u];
    if (unit & mask) return true;
    unit |= mask;
    return false;
}

// Records bits [from, to) of a lane (bit b at bit b % 32 of unit b / 32) as
// seen: set, or cleared in lane 0.
void MarkBits(uint32_t* lane, bool zero, size_t from, size_t to) {
    while (from < to) {
        const size_t u = from / 32;
        const size_t end = std::min(to, u * 32 + 32);
        const unsigned width = static_cast<unsigned>(end - from);
        const uint32_t ones = (width == 32 ? ~0u : (1u << width) - 1) << (from % 32);
        if (zero) lane[u] &= ~ones;
        else lane[u] |= ones;
        from = end;
    }
}

// The lane of a page's bitmap that holds addresses equal to `lane` modulo 4.
uint32_t* LaneOf(PageLanes page, size_t lane) { return lane == 0 ? page.zero : page.lanes + lane * kStrideUnits; }

// Ends the open run, if any: the bits of its words (every fourth address from
// its first up to `runNext`, all in one lane) are set page by page.
void EndRun() {
    if (runNext == 0) return;
    const uintptr_t end = runNext;
    runNext = 0;
    const size_t lane = static_cast<size_t>(gRunFirst & 3);
    for (uintptr_t a = gRunFirst; a < end;) {
        const uintptr_t page = a >> kPageShift;
        const uintptr_t pageEnd = (page + 1) << kPageShift;
        const uintptr_t stop = end < pageEnd ? end : pageEnd;
        const size_t from = static_cast<size_t>((a & (kPageBytes - 1)) >> 2);
        const size_t words = static_cast<size_t>((stop - a + 3) / 4);
        MarkBits(LaneOf(gSet.PageBitmap(page), lane), lane == 0, from, from + words);
        a += 4 * words;
    }
}

// Opens a run of `words` words (already converted) at `first`.
void BeginRun(uintptr_t first, size_t words) {
    gRunFirst = first;
    runNext = first + 4 * words;
}

}  // namespace

bool vx_swap_detail::TestAndInsertElsewhere(uintptr_t a) {
    if (gDepth <= 0) return false;
    EndRun();
    return TestAndSet(gSet.PageBitmap(a >> kPageShift), a);
}

bool vx_swap_detail::TestSeenWord(uintptr_t a) { return pageBits[a >> kPageShift] != 0 || TestWordElsewhere(a); }

bool vx_swap_detail::TestWordElsewhere(uintptr_t a) {
    if (gDepth <= 0) return false;
    EndRun();
    // Nothing at or after a page past every bitmap was seen: the word begins a run.
    if ((a >> kPageShift) >= gSet.pagesEnd) {
        BeginRun(a, 1);
        return false;
    }
    return TestAndSet(gSet.PageBitmap(a >> kPageShift), a);
}

void vxBeginSwapPass() {
    ++gDepth;
    ++gPassSerial;
    runNext = 0;
    gSet.Clear();
}

void vxEndSwapPass() {
    --gDepth;
    ++gPassSerial;
    runNext = 0;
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

void SwapWords(uint8_t* p, size_t count) {
    for (size_t i = 0; i < count; ++i, p += 4) SwapWordAt(p);
}

}  // namespace

void vxSwapWordsOnce(void* first, size_t count) {
    uint8_t* p = static_cast<uint8_t*>(first);
    if (gDepth <= 0 || count == 0) {
        SwapWords(p, count);
        return;
    }
    uintptr_t a = reinterpret_cast<uintptr_t>(p);
    // Words that continue the open run, or begin one past every page seen, are
    // converted without their bits.
    if (a == runNext) {
        SwapWords(p, count);
        runNext = a + 4 * count;
        return;
    }
    EndRun();
    if ((a >> kPageShift) >= gSet.pagesEnd) {
        SwapWords(p, count);
        BeginRun(a, count);
        return;
    }
    // Page by page, the words' bits are one stretch of one lane: a unit's worth
    // (up to 32 words) is tested at once and, when none or all were seen,
    // converted or skipped together.
    const size_t lane = static_cast<size_t>(a & 3);
    // Lane 0 keeps its bits the other way round: a set bit is a word not seen.
    const uint32_t flip = lane == 0 ? ~0u : 0u;
    while (count > 0) {
        const uintptr_t page = a >> kPageShift;
        const size_t from = static_cast<size_t>((a & (kPageBytes - 1)) >> 2);
        const size_t onPage = static_cast<size_t>((kPageBytes - (a & (kPageBytes - 1)) + 3) / 4);
        const size_t n = count < onPage ? count : onPage;
        uint32_t* const bits = LaneOf(gSet.PageBitmap(page), lane);
        for (size_t b = from; b < from + n;) {
            const size_t u = b / 32;
            const size_t end = std::min(from + n, u * 32 + 32);
            const unsigned width = static_cast<unsigned>(end - b);
            const uint32_t mask = (width == 32 ? ~0u : (1u << width) - 1) << (b % 32);
            const uint32_t seen = (bits[u] ^ flip) & mask;
            if (seen == 0) {
                SwapWords(p, width);
            } else if (seen != mask) {
                for (unsigned k = 0; k < width; ++k)
                    if (((seen >> ((b + k) % 32)) & 1) == 0) SwapWordAt(p + 4 * k);
            }
            bits[u] = ((bits[u] ^ flip) | mask) ^ flip;
            p += 4 * width;
            b = end;
        }
        a += 4 * n;
        count -= n;
    }
}

int32_t vxSwapPassDepth() { return gDepth; }
size_t vxSwappedCount() {
    // The open run's words are not in the bitmaps: all lie past them.
    const size_t inRun = runNext != 0 ? static_cast<size_t>((runNext - gRunFirst) / 4) : 0;
    return gSet.Count() + inRun;
}
uint32_t vxSwapPassSerial() { return gPassSerial; }
