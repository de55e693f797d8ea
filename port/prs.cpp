// Bounded PRS expansion.
#include "port/prs.h"

#include <cstring>

namespace {

// The expansion loop, compiled once for separate areas and once for an image
// inside its output area (InPlace), where output may grow only up to the first
// compressed byte not yet read: limit = srcOffset + read position.
template <bool InPlace>
int32_t Expand(const uint8_t* src, size_t srcLen, uint8_t* dst, size_t dstCap, size_t srcOffset) {
    size_t ip = 0;  // read position in src
    size_t op = 0;  // write position in dst
    uint32_t ctrl = 0;
    int bitsLeft = 0;

    // Next control bit, fetching a new control byte lazily; -1 when truncated.
    auto bit = [&]() -> int {
        if (bitsLeft == 0) {
            if (ip >= srcLen) return -1;
            ctrl = src[ip++];
            bitsLeft = 8;
        }
        int b = static_cast<int>(ctrl & 1u);
        ctrl >>= 1;
        --bitsLeft;
        return b;
    };
    auto limit = [&]() -> size_t {
        if constexpr (!InPlace) {
            return dstCap;
        } else {
            size_t l = srcOffset + ip;
            return l < dstCap ? l : dstCap;
        }
    };

    for (;;) {
        int b = bit();
        if (b < 0) return -1;
        if (b == 1) {
            if (ip >= srcLen) return -1;
            uint8_t v = src[ip++];
            if (op >= limit()) return -1;
            dst[op++] = v;
            continue;
        }
        b = bit();
        if (b < 0) return -1;
        size_t length;
        size_t distance;
        if (b == 0) {
            int hi = bit();
            if (hi < 0) return -1;
            int lo = bit();
            if (lo < 0) return -1;
            length = static_cast<size_t>(2 * hi + lo + 2);
            if (ip >= srcLen) return -1;
            distance = 256u - src[ip++];
        } else {
            if (srcLen - ip < 2) return -1;
            uint32_t low = src[ip];
            uint32_t v = low | (static_cast<uint32_t>(src[ip + 1]) << 8);
            ip += 2;
            if (v == 0) return static_cast<int32_t>(op);
            distance = 8192u - (v >> 3);
            uint32_t n = low & 7u;
            if (n != 0) {
                length = n + 2;
            } else {
                if (ip >= srcLen) return -1;
                length = static_cast<size_t>(src[ip++]) + 1;
            }
        }
        if (distance > op) return -1;  // refers back before the output start
        if (length > limit() - op) return -1;
        uint8_t* out = dst + op;
        const uint8_t* from = out - distance;
        if (distance >= length) {
            std::memcpy(out, from, length);  // no overlap: same as a forward copy
        } else {
            for (size_t i = 0; i < length; ++i) out[i] = from[i];
        }
        op += length;
    }
}

}  // namespace

int32_t PrsDecompress(const void* srcVoid, size_t srcLen, void* dstVoid, size_t dstCap) {
    const uint8_t* src = static_cast<const uint8_t*>(srcVoid);
    uint8_t* dst = static_cast<uint8_t*>(dstVoid);
    if (!src || (!dst && dstCap != 0)) return -1;
    const uintptr_t s = reinterpret_cast<uintptr_t>(src);
    const uintptr_t d = reinterpret_cast<uintptr_t>(dst);
    if (dst && s >= d && s - d < dstCap) return Expand<true>(src, srcLen, dst, dstCap, s - d);
    return Expand<false>(src, srcLen, dst, dstCap, 0);
}
