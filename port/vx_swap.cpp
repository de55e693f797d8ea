// Byte-swap guard. The set of converted addresses is an open-addressing hash set
// (linear probing, at most half full): a test is one hash and, almost always, one
// or two probes, instead of a tree search with a node allocation per address.
#include "port/vx_swap.h"

#include <cstring>
#include <vector>

#include "platform/crt.h"

namespace {

constexpr size_t kMinCapacity = 1024;  // 2^10

struct AddressSet {
    std::vector<uintptr_t> slots = std::vector<uintptr_t>(kMinCapacity, 0);  // 0 = empty
    size_t count = 0;
    int shift = 32 - 10;  // 32 - log2(slots.size())
    bool hasNull = false;  // address 0 cannot live in a slot

    size_t Home(uintptr_t a) const {
        // Fibonacci hashing: the top bits of the product depend on every bit of
        // the address, so word-aligned runs spread evenly.
        return (static_cast<uint32_t>(a) * 0x9E3779B9u) >> shift;
    }

    // True when present; otherwise inserts and returns false.
    bool TestAndInsert(uintptr_t a) {
        if (a == 0) {
            bool was = hasNull;
            hasNull = true;
            if (!was) ++count;
            return was;
        }
        size_t mask = slots.size() - 1;
        size_t i = Home(a);
        for (;;) {
            uintptr_t v = slots[i];
            if (v == a) return true;
            if (v == 0) break;
            i = (i + 1) & mask;
        }
        slots[i] = a;
        ++count;
        if (count * 2 > slots.size()) Grow();
        return false;
    }

    void Grow() {
        std::vector<uintptr_t> old(slots.size() * 2, 0);
        old.swap(slots);
        --shift;
        size_t mask = slots.size() - 1;
        for (uintptr_t a : old) {
            if (a == 0) continue;
            size_t i = Home(a);
            while (slots[i] != 0) i = (i + 1) & mask;
            slots[i] = a;
        }
    }

    void Clear() {
        if (count == 0) return;
        // A table far larger than what the pass used is given back rather than
        // wiped on every later pass.
        if (slots.size() > 64 * kMinCapacity && count * 8 < slots.size()) {
            std::vector<uintptr_t>(kMinCapacity, 0).swap(slots);
            shift = 32 - 10;
        } else {
            std::memset(slots.data(), 0, slots.size() * sizeof(uintptr_t));
        }
        count = 0;
        hasNull = false;
    }
};

int32_t gDepth = 0;
AddressSet gSet;

}  // namespace

void vxBeginSwapPass() {
    ++gDepth;
    gSet.Clear();
}

void vxEndSwapPass() {
    --gDepth;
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
