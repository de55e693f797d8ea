// Byte-swap guard. The set of converted addresses is a bitmap per 4 KiB page of
// address space (one bit per byte address, 512 bytes per page), found through a
// hash map of page numbers with the last page used kept at hand. Conversion
// passes walk their data mostly in order, so a test is usually one compare and
// one bit operation, with no allocation per address.
#include "port/vx_swap.h"

#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/crt.h"

namespace {

constexpr unsigned kPageShift = 12;
constexpr uintptr_t kPageMask = (uintptr_t(1) << kPageShift) - 1;
constexpr size_t kBitWordsPerPage = (size_t(1) << kPageShift) / 32;

struct AddressSet {
    std::vector<std::unique_ptr<uint32_t[]>> pool;  // bitmaps; the first `used` are live
    size_t used = 0;
    std::unordered_map<uintptr_t, uint32_t*> pages;  // page number -> bitmap
    uintptr_t lastPage = ~uintptr_t(0);
    uint32_t* lastBits = nullptr;
    size_t count = 0;

    uint32_t* PageBits(uintptr_t page) {
        auto it = pages.find(page);
        if (it != pages.end()) return it->second;
        if (used == pool.size()) {
            pool.emplace_back(new uint32_t[kBitWordsPerPage]);
            std::memset(pool.back().get(), 0, kBitWordsPerPage * sizeof(uint32_t));
        }
        uint32_t* bits = pool[used++].get();
        pages.emplace(page, bits);
        return bits;
    }

    // True when present; otherwise inserts and returns false.
    bool TestAndInsert(uintptr_t a) {
        uintptr_t page = a >> kPageShift;
        if (page != lastPage) {
            lastBits = PageBits(page);
            lastPage = page;
        }
        uintptr_t off = a & kPageMask;
        uint32_t mask = 1u << (off & 31);
        uint32_t& word = lastBits[off >> 5];
        if (word & mask) return true;
        word |= mask;
        ++count;
        return false;
    }

    void Clear() {
        if (count == 0 && used == 0) return;
        for (size_t i = 0; i < used; ++i) std::memset(pool[i].get(), 0, kBitWordsPerPage * sizeof(uint32_t));
        // Bitmaps far beyond what this pass needed are given back.
        if (pool.size() > 256 && pool.size() > 4 * used) pool.resize(used > 256 ? used : 256);
        used = 0;
        pages.clear();
        lastPage = ~uintptr_t(0);
        lastBits = nullptr;
        count = 0;
    }
};

int32_t gDepth = 0;
uint32_t gPassSerial = 0;
AddressSet gSet;

}  // namespace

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

bool vxWasSwapped(const void* address) {
    if (gDepth <= 0) return false;
    return gSet.TestAndInsert(reinterpret_cast<uintptr_t>(address));
}

uint32_t vxSwap32(uint32_t v) {
    return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}

uint16_t vxSwap16(uint16_t v) {
    return static_cast<uint16_t>((v >> 8) | (v << 8));
}

uint16_t vxSwapFloatToShort(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    bits = vxSwap32(bits);
    float swapped;
    std::memcpy(&swapped, &bits, sizeof swapped);
    int32_t i = crt::FloatToInt(swapped);
    return vxSwap16(static_cast<uint16_t>(static_cast<uint32_t>(i) & 0xFFFFu));
}

void vxSwapWordOnce(void* address) {
    if (vxWasSwapped(address)) return;
    uint32_t v;
    std::memcpy(&v, address, sizeof v);
    v = vxSwap32(v);
    std::memcpy(address, &v, sizeof v);
}

void vxSwapHalfOnce(void* address) {
    if (vxWasSwapped(address)) return;
    uint16_t v;
    std::memcpy(&v, address, sizeof v);
    v = vxSwap16(v);
    std::memcpy(address, &v, sizeof v);
}

void vxSwapWordsOnce(void* first, size_t count) {
    uint8_t* p = static_cast<uint8_t*>(first);
    for (size_t i = 0; i < count; ++i) vxSwapWordOnce(p + 4 * i);
}

int32_t vxSwapPassDepth() { return gDepth; }
size_t vxSwappedCount() { return gSet.count; }
uint32_t vxSwapPassSerial() { return gPassSerial; }
