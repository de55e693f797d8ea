// Bounded PRS expansion.
//
// The expansion runs in two loops over the same state. The fast loop runs while
// the image has at least kSrcMargin bytes left and the output area at least
// kDstMargin bytes of room: then no single step can run out of either, so the
// bounds are checked once per step instead of once per byte, literal runs are
// taken from whole control bytes four at a time (as 16-byte moves whose loads
// also hold the control bytes tested, the run's last round kept by count), a
// control byte of literals around one copy is taken whole, a run of literals
// that stops at a copy goes on to the copy in the same step, a short copy from
// at least 8 back is one 8-byte move, a long copy takes its length from its bits
// or from its length byte with no branch on which (the byte after the offset is
// read either way), long copies of up to 32 bytes from at least 16 back are two
// 16-byte moves, and the others move 8 or 16 bytes at a time. The careful loop
// finishes the image (or refuses it) bit by bit and byte by byte with every
// bound checked at each access.
#include "port/prs.h"

#include <emmintrin.h>

#include <cstring>

#include "port/byte_order.h"

namespace {

// One step reads no more than this: four control bytes and their 32 literals
// (exactly this); or a control byte, its literals, a second control byte, an
// offset byte and the 8 bytes from the first literal after it; or the 8 bytes
// from the first of a run of literals, then a copy's control byte, offset and
// length bytes.
constexpr size_t kSrcMargin = 36;
// One step writes less than this: up to 8 literals, then a copy rounded up to
// whole 16-byte moves.
constexpr size_t kDstMargin = 8 + 256 + 16;

inline void Move8(uint8_t* to, const uint8_t* from) {
    uint64_t v;
    std::memcpy(&v, from, 8);
    std::memcpy(to, &v, 8);
}

inline void Move16(uint8_t* to, const uint8_t* from) {
    uint8_t v[16];
    std::memcpy(v, from, 16);
    std::memcpy(to, v, 16);
}

// The literals of two whole control bytes of literals, `from` pointing at the
// first control byte and `head` holding from[0..15] (loaded by the caller, who
// tests the two control bytes in it): from[1..8] and from[10..17] as one
// 16-byte move (the low half of `head` one byte on and the high half of a load
// two bytes further on).
inline void MoveLiteralPair(uint8_t* to, __m128i head, const uint8_t* from) {
    const __m128d first = _mm_castsi128_pd(_mm_srli_si128(head, 1));
    const __m128d second = _mm_castsi128_pd(_mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 2)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_castpd_si128(_mm_move_sd(second, first)));
}

// Forward copy of `length` bytes from `distance` bytes back, repeating bytes
// when the copy overlaps itself. Moves whole blocks no longer than the distance,
// so every block reads only bytes already written; may write up to 15 bytes
// past the end.
inline void CopyMatch(uint8_t* out, size_t distance, size_t length) {
    const uint8_t* from = out - distance;
    uint8_t* const end = out + length;
    if (distance >= 16) {
        do {
            Move16(out, from);
            out += 16;
            from += 16;
        } while (out < end);
    } else if (distance >= 8) {
        do {
            Move8(out, from);
            out += 8;
            from += 8;
        } while (out < end);
    } else {
        do *out++ = *from++;
        while (out < end);
    }
}

// Position of the highest set bit of a non-zero value.
inline int HighBit(uint32_t v) { return 31 - __builtin_clz(v); }

// The expansion, compiled once for separate areas and once for an image inside
// its output area (InPlace), where output may grow only up to the first
// compressed byte not yet read: limit = srcOffset + read position.
template <bool InPlace>
int32_t Expand(const uint8_t* src, size_t srcLen, uint8_t* dst, size_t dstCap, size_t srcOffset) {
    size_t ip = 0;  // read position in src
    size_t op = 0;  // write position in dst
    // Control bits not used yet, the next one in bit 0, and how many there are.
    uint32_t ctrl = 0;
    int bitsLeft = 0;

    auto limit = [&]() -> size_t {
        if constexpr (!InPlace) {
            return dstCap;
        } else {
            size_t l = srcOffset + ip;
            return l < dstCap ? l : dstCap;
        }
    };

    // Fast loop, on pointers. The unused control bits sit below a marker bit
    // (a control word of 1 holds no bits), so the count needs no register. A
    // control byte is fetched where the format fetches it: just before the first
    // data byte after the bit that needed it. A step that needs more bits than
    // are left therefore appends the next byte above the rest before it reads
    // any of its own data.
    if (srcLen >= kSrcMargin && dstCap >= kDstMargin) {
        const uint8_t* in = src;
        uint8_t* out = dst;
        const uint8_t* const inEnd = src + (srcLen - kSrcMargin);
        uint8_t* const outEnd = dst + (dstCap - kDstMargin);
        uint32_t word = 1;
        // In place, the output must also stay kDstMargin below the next unread
        // compressed byte, which is `in` itself.
        auto room = [&]() {
            if constexpr (InPlace) return out <= outEnd && static_cast<size_t>(in - out) >= kDstMargin;
            else return out <= outEnd;
        };
        while (in <= inEnd && room()) {
            if (word == 1) {
                // Whole control bytes of eight literals, four at a time while both
                // areas have room. Each round moves the 32 bytes that would follow
                // four such bytes before it tests them; a round whose four control
                // bytes are not all literals keeps as many groups as there are
                // all-literal control bytes from the first on (no branch on which
                // of them ends the run). The 32 bytes lie within the output margin,
                // and in place they stay below the unread image, which only gains
                // on the output here; what a round wrote past the kept groups is
                // written again by the steps that follow before anything reads it.
                const uint8_t* const literalsFrom = in;
                // The control byte that ended the run of whole literal bytes.
                uint32_t c = 0;
                if (in[0] == 0xFF) {
                    for (;;) {
                        __builtin_prefetch(in + 2048);
                        const __m128i pair0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
                        const __m128i pair1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 18));
                        MoveLiteralPair(out, pair0, in);
                        MoveLiteralPair(out + 16, pair1, in + 18);
                        // The four control bytes are bytes 0 and 9 of the two loads.
                        const __m128i both = _mm_and_si128(pair0, pair1);
                        if ((_mm_movemask_epi8(_mm_cmpeq_epi8(both, _mm_set1_epi8(-1))) & 0x201) != 0x201) break;
                        in += 36;
                        out += 32;
                        if (!(in <= inEnd && out <= outEnd)) goto leaveFast;
                    }
                    // The four control bytes, the first in the low byte; the groups
                    // kept are the 0xFF bytes at the bottom (fewer than 4 here).
                    const uint32_t ctl = in[0] | static_cast<uint32_t>(in[9]) << 8 |
                                         static_cast<uint32_t>(in[18]) << 16 | static_cast<uint32_t>(in[27]) << 24;
                    const uint32_t groups = static_cast<uint32_t>(__builtin_ctz(~ctl)) >> 3;
                    // Taken from the four rather than read again at its new
                    // position: the next step's position depends on it.
                    c = (ctl >> (8 * groups)) & 0xFFu;
                    in += 9 * groups;
                    out += 8 * groups;
                    if (!(in <= inEnd && out <= outEnd)) goto leaveFast;
                }
                // After whole bytes of literals, the commonest control bytes in data
                // that hardly compresses (so other data does not pay for the test):
                // k literals, one copy, then literals to the end of the byte, or,
                // when the copy's bits reach into the next control byte (which
                // comes just before the copy's own bytes), to the end of that one.
                // The copy is short, or long with its length in its bits, from at
                // least 8 bytes back. The byte's steps are done together, with no
                // branch on its bits.
                if (in != literalsFrom) {
                    const uint32_t k = static_cast<uint32_t>(__builtin_ctz(~c));
                    uint8_t* const at = out + k;
                    // Short: bits 0 0 h l after the literals (reaching into the
                    // next control byte for k of 5 to 7), then literals.
                    const uint32_t spans = k >= 5;
                    // The byte after the literals is read either way (it lies within
                    // the source margin) so that no branch depends on k.
                    const uint32_t next = (static_cast<uint32_t>(in[1 + k]) & (0u - spans)) | (0xFFu & (spans - 1u));
                    const uint32_t v = (c | next << 8) >> k;
                    if ((v & 3u) == 0 && (v >> 4) == (0xFFFFu >> (k + 4))) {
                        const size_t distance = 256u - in[1 + k + spans];
                        if (distance >= 8 && distance <= static_cast<size_t>(at - dst)) {
                            const uint32_t length = 2 + ((v >> 1) & 2u) + ((v >> 3) & 1u);
                            Move8(out, in + 1);
                            Move8(at, at - distance);
                            Move8(at + length, in + 2 + k + spans);
                            out = at + length + 4 - k + 8 * spans;
                            in += 6 + 9 * spans;
                            continue;
                        }
                    } else {
                        // Long: bits 0 1 (reaching into the next control byte for
                        // k of 7), then literals.
                        const uint32_t reach = k == 7;
                        const uint32_t after = (static_cast<uint32_t>(in[8]) & (0u - reach)) | (0xFFu & (reach - 1u));
                        const uint32_t w = (c | after << 8) >> k;
                        const uint8_t* const copy = in + 1 + k + reach;
                        const uint32_t n = copy[0] & 7u;
                        if ((w & 3u) == 2 && (w >> 2) == (0xFFFFu >> (k + 2)) && n != 0) {
                            const size_t distance = 8192u - (byte_order::ReadLe16(copy) >> 3u);
                            if (distance >= 8 && distance <= static_cast<size_t>(at - dst)) {
                                Move8(out, in + 1);
                                Move8(at, at - distance);
                                Move8(at + 8, at - distance + 8);
                                Move8(at + n + 2, copy + 2);
                                out = at + n + 2 + 6 - k + 8 * reach;
                                in += 9 + 9 * reach;
                                continue;
                            }
                        }
                    }
                }
                word = *in++ | 0x100u;
            }
            if (word & 1u) {
                // A run of literals: the set bits at the bottom, up to the marker.
                // When every bit left is set the count runs into the marker: the
                // word is then all ones (word + 1 a power of two). This avoids
                // finding the marker's position on this path.
                const int n = __builtin_ctz(~word) - static_cast<int>((word & (word + 1u)) == 0);
                Move8(out, in);
                in += n;
                out += n;
                word >>= n;
                // A run that stops short of the marker stops at a copy: decode it
                // in the same step (the margins allow for the run before it).
                if (word == 1u) continue;
            }
            if (word == 2u) word += (static_cast<uint32_t>(*in++) + 255u) << 1;
            size_t length;
            size_t distance;
            if ((word & 2u) == 0) {
                if (word < 16u) {
                    const int have = HighBit(word);
                    word += (static_cast<uint32_t>(*in++) + 255u) << have;
                }
                length = 2 + ((word >> 1) & 2u) + ((word >> 3) & 1u);
                word >>= 4;
                distance = 256u - *in++;
                if (distance >= 8 && distance <= static_cast<size_t>(out - dst)) {
                    // Two to five bytes from at least eight back: one move.
                    Move8(out, out - distance);
                    out += length;
                    continue;
                }
            } else {
                word >>= 2;
                const uint32_t v = byte_order::ReadLe16(in);
                if (v == 0) return static_cast<int32_t>(out - dst);
                distance = 8192u - (v >> 3);
                // Whether the length is in the low bits or in the byte after the
                // offset follows no pattern in real data: both are taken and the
                // one needed is kept by a mask, as is the byte count (2 or 3).
                const uint32_t n = in[0] & 7u;
                const uint32_t inBits = 0u - static_cast<uint32_t>(n != 0);
                length = ((n + 2u) & inBits) | ((static_cast<uint32_t>(in[2]) + 1u) & ~inBits);
                in += 3u + inBits;
                if (length <= 32 && distance >= 16 && distance <= static_cast<size_t>(out - dst)) {
                    // Up to 32 bytes from at least 16 back: two moves, the second
                    // reading what the first wrote when the copy overlaps itself.
                    const uint8_t* const from = out - distance;
                    Move16(out, from);
                    Move16(out + 16, from + 16);
                    out += length;
                    continue;
                }
            }
            if (distance > static_cast<size_t>(out - dst)) return -1;  // refers back before the output start
            CopyMatch(out, distance, length);
            out += length;
        }
    leaveFast:
        ip = static_cast<size_t>(in - src);
        op = static_cast<size_t>(out - dst);
        bitsLeft = HighBit(word);
        ctrl = word ^ (1u << bitsLeft);
    }

    // Careful loop: the next control bit, fetching a new control byte lazily;
    // -1 when truncated.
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
            uint32_t v = byte_order::ReadLe16(src + ip);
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
        for (size_t i = 0; i < length; ++i) out[i] = from[i];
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
