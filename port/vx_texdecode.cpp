// Console texture decoding: headers, pixel conversions and device textures.
#include "port/vx_texdecode.h"

#include <immintrin.h>

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/crt.h"
#include "port/byte_order.h"
#include "port/render/render_device.h"

namespace rc = Ostrel::RenderCore;

namespace {

using byte_order::ReadBe16;
using byte_order::ReadBe32;
using byte_order::ReadLe16;
using byte_order::ReadLe32;

void StoreU32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

uint64_t CeilDiv(int64_t v, int64_t d) { return static_cast<uint64_t>((v + d - 1) / d); }

bool IsPowerOfTwo(int32_t v) { return v > 0 && (v & (v - 1)) == 0; }

int32_t Log2(int32_t v) {
    int32_t n = 0;
    while ((1 << n) < v) ++n;
    return n;
}

// Data size of a common header: the bytes after the 16-byte header, bounded by
// what the caller can read.
uint32_t HeaderDataSize(const uint8_t* chunk, size_t available) {
    uint32_t size = ReadLe32(chunk + 4);
    uint32_t own = size >= 8 ? size - 8 : 0;
    size_t there = available - kVxTexHeaderSize;
    return own < there ? own : static_cast<uint32_t>(there);
}

// Index bytes of a vector-quantised level of that side.
size_t VqIndexBytes(int32_t side) {
    uint64_t sq = static_cast<uint64_t>(side) * side;
    return sq > 3 ? static_cast<size_t>(sq / 4) : 1;
}

// Codebook bytes of the small vector-quantised forms (0 when the form has none
// for that side).
size_t SmallVqCodebook(uint32_t dataFormat, int32_t side) {
    if (dataFormat == kPvrSmallVq) {
        switch (side) {
            case 16: return 128;
            case 32: return 256;
            case 64: return 1024;
            default: return 0;
        }
    }
    if (side <= 16) return 128;
    if (side == 32) return 512;
    if (side == 64) return 1024;
    return 2048;
}

// The bits of v moved to the even bit positions (y of a twiddled index); the
// x part is the same shifted left by one.
uint32_t SpreadBits(uint32_t v) {
    uint32_t r = 0;
    for (uint32_t bit = 0; bit < 16; ++bit) r |= ((v >> bit) & 1u) << (2 * bit);
    return r;
}

// Twiddled-index parts of every column of a square up to side 1024.
struct TwiddleColumns {
    explicit TwiddleColumns(int32_t side) {
        for (int32_t x = 0; x < side; ++x) xs[x] = SpreadBits(static_cast<uint32_t>(x)) << 1;
    }
    uint32_t xs[1024];
};

enum class PvrForm { kNone, kTwiddled, kPal4, kVq, kRectangle };

PvrForm FormOf(uint32_t dataFormat) {
    switch (dataFormat) {
        case kPvrTwiddled:
        case kPvrTwiddledMip:
        case kPvrPal8Data:
        case kPvrPal8Mip: return PvrForm::kTwiddled;
        case kPvrPal4Data:
        case kPvrPal4Mip: return PvrForm::kPal4;
        case kPvrVq:
        case kPvrVqMip:
        case kPvrSmallVq:
        case kPvrSmallVqMip: return PvrForm::kVq;
        case kPvrRectangle: return PvrForm::kRectangle;
        default: return PvrForm::kNone;
    }
}

// Elevation byte to the 4-bit bump value, repeated in all four nibbles.
uint16_t BumpPixelOf(uint8_t e) {
    float degrees = static_cast<float>(e) * 360.0f / 255.0f;
    float v = (1.0f - std::sin(degrees * 3.14159265f / 180.0f)) * 7.5f;
    if (v < 0.0f) v = 0.0f;
    if (v > 15.0f) v = 15.0f;
    uint16_t n = static_cast<uint16_t>(static_cast<int32_t>(v));
    return static_cast<uint16_t>(n << 12 | n << 8 | n << 4 | n);
}

// Bump texels of every elevation byte, worked out once.
const uint16_t* BumpTable() {
    static const auto table = [] {
        std::array<uint16_t, 256> t{};
        for (int i = 0; i < 256; ++i) t[i] = BumpPixelOf(static_cast<uint8_t>(i));
        return t;
    }();
    return table.data();
}

uint16_t BumpPixel(uint8_t e) { return BumpTable()[e]; }

}  // namespace

namespace {

// Big-endian RGB5A3 texels to 0xAARRGGBB, eight (SSE2) or sixteen (AVX2) in
// 16-bit lanes: each texel's low word (blue, green) and high word (red, alpha)
// worked out in both forms, and one chosen by the top bit. The expansions are
// exact: x * 255 / 31 = (x * 2106) >> 8 for 5 bits, a * 255 / 7 = (a * 9326) >> 8
// for 3 bits and x * 17 for 4 bits, each written for the field's own position
// so that it lands in its byte with few moves; two 4-bit fields spread to a
// byte each take one multiply by 17 together. The two forms are one body over
// a vector type V and its operations O.
// The body is a macro expanded in each row loop, so that the 256-bit form is
// compiled only inside its AVX2 function and no 256-bit value crosses a call.
#define RGB5A3_LANES(V, O, texels, lo, hi)                                                                       \
    do {                                                                                                         \
        const V v = O::Swap16(texels);                                                                           \
        const V opaque = O::Sra(v, 15);                                                                          \
        /* Opaque: 1 r5 g5 b5. */                                                                                \
        const V blueGreenO = O::Or(O::Srl(O::MulLo(O::And(v, O::Set(0x001F)), O::Set(2106)), 8),                 \
                                   O::Sll(O::MulHi(O::And(v, O::Set(0x03E0)), O::Set(16848)), 8));               \
        const V redAlphaO = O::Or(O::Srl(O::MulHi(O::And(v, O::Set(0x7C00)), O::Set(2106)), 2), O::Set(0xFF00)); \
        /* Translucent: 0 a3 r4 g4 b4. */                                                                        \
        const V blueGreenT =                                                                                     \
            O::MulLo(O::Or(O::Sll(O::And(v, O::Set(0x00F0)), 4), O::And(v, O::Set(0x000F))), O::Set(17));        \
        const V redAlphaT =                                                                                      \
            O::Or(O::MulLo(O::And(O::Srl(v, 8), O::Set(0x000F)), O::Set(17)),                                    \
                  O::And(O::Sll(O::MulHi(O::And(v, O::Set(0x7000)), O::Set(9326)), 4), O::Set(0xFF00)));         \
        const V blueGreen = O::Pick(opaque, blueGreenO, blueGreenT);                                             \
        const V redAlpha = O::Pick(opaque, redAlphaO, redAlphaT);                                                \
        *(lo) = O::UnpackLo(blueGreen, redAlpha);                                                                \
        *(hi) = O::UnpackHi(blueGreen, redAlpha);                                                                \
    } while (0)

struct Sse2Ops {
    using V = __m128i;
    static V Load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
    static V Set(int k) { return _mm_set1_epi16(static_cast<short>(k)); }
    static V And(V a, V b) { return _mm_and_si128(a, b); }
    static V Or(V a, V b) { return _mm_or_si128(a, b); }
    static V Srl(V a, int n) { return _mm_srli_epi16(a, n); }
    static V Sll(V a, int n) { return _mm_slli_epi16(a, n); }
    static V Sra(V a, int n) { return _mm_srai_epi16(a, n); }
    static V MulHi(V a, V b) { return _mm_mulhi_epu16(a, b); }
    static V MulLo(V a, V b) { return _mm_mullo_epi16(a, b); }
    static V UnpackLo(V a, V b) { return _mm_unpacklo_epi16(a, b); }
    static V UnpackHi(V a, V b) { return _mm_unpackhi_epi16(a, b); }
    static V Swap16(V a) { return _mm_or_si128(_mm_srli_epi16(a, 8), _mm_slli_epi16(a, 8)); }
    // a where the mask's lanes are all ones, b where they are zero.
    static V Pick(V mask, V a, V b) { return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b)); }
};

#define KORVALE_AVX2 __attribute__((target("avx2")))
#define KORVALE_AVX512 __attribute__((target("avx2,avx512f,avx512bw,avx512vbmi")))
struct Avx2Ops {
    using V = __m256i;
    KORVALE_AVX2 static V Load(const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
    KORVALE_AVX2 static V Set(int k) { return _mm256_set1_epi16(static_cast<short>(k)); }
    KORVALE_AVX2 static V And(V a, V b) { return _mm256_and_si256(a, b); }
    KORVALE_AVX2 static V Or(V a, V b) { return _mm256_or_si256(a, b); }
    KORVALE_AVX2 static V Srl(V a, int n) { return _mm256_srli_epi16(a, n); }
    KORVALE_AVX2 static V Sll(V a, int n) { return _mm256_slli_epi16(a, n); }
    KORVALE_AVX2 static V Sra(V a, int n) { return _mm256_srai_epi16(a, n); }
    KORVALE_AVX2 static V MulHi(V a, V b) { return _mm256_mulhi_epu16(a, b); }
    KORVALE_AVX2 static V MulLo(V a, V b) { return _mm256_mullo_epi16(a, b); }
    KORVALE_AVX2 static V UnpackLo(V a, V b) { return _mm256_unpacklo_epi16(a, b); }
    KORVALE_AVX2 static V UnpackHi(V a, V b) { return _mm256_unpackhi_epi16(a, b); }
    KORVALE_AVX2 static V Swap16(V a) {
        const __m256i order = _mm256_setr_epi8(1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14, 1, 0, 3, 2, 5, 4,
                                               7, 6, 9, 8, 11, 10, 13, 12, 15, 14);
        return _mm256_shuffle_epi8(a, order);
    }
    KORVALE_AVX2 static V Pick(V mask, V a, V b) { return _mm256_blendv_epi8(b, a, mask); }
};

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
struct Avx512Ops {
    using V = __m512i;
    KORVALE_AVX512 static V Set(int k) { return _mm512_set1_epi16(static_cast<short>(k)); }
    KORVALE_AVX512 static V And(V a, V b) { return _mm512_and_si512(a, b); }
    KORVALE_AVX512 static V Or(V a, V b) { return _mm512_or_si512(a, b); }
    KORVALE_AVX512 static V Srl(V a, int n) { return _mm512_srli_epi16(a, static_cast<unsigned>(n)); }
    KORVALE_AVX512 static V Sll(V a, int n) { return _mm512_slli_epi16(a, static_cast<unsigned>(n)); }
    KORVALE_AVX512 static V Sra(V a, int n) { return _mm512_srai_epi16(a, static_cast<unsigned>(n)); }
    KORVALE_AVX512 static V MulHi(V a, V b) { return _mm512_mulhi_epu16(a, b); }
    KORVALE_AVX512 static V MulLo(V a, V b) { return _mm512_mullo_epi16(a, b); }
    KORVALE_AVX512 static V UnpackLo(V a, V b) { return _mm512_unpacklo_epi16(a, b); }
    KORVALE_AVX512 static V UnpackHi(V a, V b) { return _mm512_unpackhi_epi16(a, b); }
    KORVALE_AVX512 static V Swap16(V a) {
        const __m512i order =
            _mm512_set_epi64(0x0E0F0C0D0A0B0809, 0x0607040502030001, 0x0E0F0C0D0A0B0809, 0x0607040502030001,
                             0x0E0F0C0D0A0B0809, 0x0607040502030001, 0x0E0F0C0D0A0B0809, 0x0607040502030001);
        return _mm512_shuffle_epi8(a, order);
    }
    KORVALE_AVX512 static V Pick(V mask, V a, V b) { return _mm512_mask_blend_epi16(_mm512_movepi16_mask(mask), b, a); }
};
#pragma GCC diagnostic pop

// A row of `tiles` whole RGB5A3 tiles (32 bytes each) into four device rows.
void Rgb5a3TileRowSse2(const uint8_t* src, int32_t tiles, uint8_t* row, size_t pitch) {
    for (int32_t t = 0; t < tiles; ++t, src += 32, row += 16) {
        for (int k = 0; k < 2; ++k) {
            __m128i lo, hi;
            RGB5A3_LANES(__m128i, Sse2Ops, Sse2Ops::Load(src + 16 * k), &lo, &hi);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(row + 2 * k * pitch), lo);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(row + (2 * k + 1) * pitch), hi);
        }
    }
}

// The same two tiles side by side per step: the first two rows of both tiles
// (the left tile in the low lane), then their last two, so that each row of
// both is one store of 32 bytes; a last odd tile alone.
KORVALE_AVX2 void Rgb5a3TileRowAvx2(const uint8_t* src, int32_t tiles, uint8_t* row, size_t pitch) {
    int32_t t = 0;
    for (; t + 2 <= tiles; t += 2, src += 64, row += 32) {
        const __m256i left = Avx2Ops::Load(src), right = Avx2Ops::Load(src + 32);
        const __m256i upper = _mm256_permute2x128_si256(left, right, 0x20);
        const __m256i lower = _mm256_permute2x128_si256(left, right, 0x31);
        __m256i lo, hi;
        RGB5A3_LANES(__m256i, Avx2Ops, upper, &lo, &hi);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(row), lo);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + pitch), hi);
        RGB5A3_LANES(__m256i, Avx2Ops, lower, &lo, &hi);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + 2 * pitch), lo);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + 3 * pitch), hi);
    }
    if (t < tiles) Rgb5a3TileRowSse2(src, 1, row, pitch);
}

// The same four tiles side by side per step: the first two rows of each tile
// in one 128-bit lane of one register (the leftmost tile lowest), their last
// two rows in another, so that each row of the four is one store of 64 bytes;
// the tiles left over in the 256-bit form.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
KORVALE_AVX512 void Rgb5a3TileRow512(const uint8_t* src, int32_t tiles, uint8_t* row, size_t pitch) {
    int32_t t = 0;
    for (; t + 4 <= tiles; t += 4, src += 128, row += 64) {
        const __m512i first = _mm512_loadu_si512(src), second = _mm512_loadu_si512(src + 64);
        const __m512i upper = _mm512_shuffle_i64x2(first, second, 0x88);
        const __m512i lower = _mm512_shuffle_i64x2(first, second, 0xDD);
        __m512i lo, hi;
        RGB5A3_LANES(__m512i, Avx512Ops, upper, &lo, &hi);
        _mm512_storeu_si512(row, lo);
        _mm512_storeu_si512(row + pitch, hi);
        RGB5A3_LANES(__m512i, Avx512Ops, lower, &lo, &hi);
        _mm512_storeu_si512(row + 2 * pitch, lo);
        _mm512_storeu_si512(row + 3 * pitch, hi);
    }
    if (t < tiles) Rgb5a3TileRowAvx2(src, tiles - t, row, pitch);
}
#pragma GCC diagnostic pop

// Whether the 256-bit forms run: where the processor has them, unless a test
// turned them off.
bool& WideForms() {
    static bool on = crt::HasAvx2();
    return on;
}

// Whether the processor has the 512-bit forms: 16-bit lanes (RGB5A3) and byte
// permutes (128-entry byte tables in one step, for the bump texels).
bool Has512BitForms() {
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
               __builtin_cpu_supports("avx512vbmi");
    }();
    return has;
}

// Whether the 512-bit forms run: with the 256-bit forms, where the processor
// has them, unless a test turned them off.
bool& Forms512() {
    static bool on = Has512BitForms();
    return on;
}

inline __m128i Load128(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void Store128(uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
inline void StoreLow64(uint8_t* p, __m128i v) { _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v); }
inline void StoreHigh64(uint8_t* p, __m128i v) { StoreLow64(p, _mm_unpackhi_epi64(v, v)); }

// A whole I4 tile (32 bytes, four per row of eight texels, the first texel in
// the high nibble) into eight A8 rows: each nibble n becomes n * 17, that is n
// in both nibbles, and the two texels of a byte are interleaved high first.
void I4Tile(const uint8_t* src, uint8_t* row, size_t pitch) {
    const __m128i low = _mm_set1_epi8(0x0F);
    for (int half = 0; half < 2; ++half, src += 16, row += 4 * pitch) {
        const __m128i v = Load128(src);
        const __m128i hi = _mm_and_si128(_mm_srli_epi16(v, 4), low);
        const __m128i lo = _mm_and_si128(v, low);
        const __m128i first = _mm_or_si128(hi, _mm_slli_epi16(hi, 4));
        const __m128i second = _mm_or_si128(lo, _mm_slli_epi16(lo, 4));
        const __m128i rows01 = _mm_unpacklo_epi8(first, second);
        const __m128i rows23 = _mm_unpackhi_epi8(first, second);
        StoreLow64(row, rows01);
        StoreHigh64(row + pitch, rows01);
        StoreLow64(row + 2 * pitch, rows23);
        StoreHigh64(row + 3 * pitch, rows23);
    }
}

// A band of `tiles` whole I4 tiles into its eight A8 rows, a tile at a time.
void I4TileRowSse2(const uint8_t* src, int32_t tiles, uint8_t* row, size_t pitch) {
    for (int32_t t = 0; t < tiles; ++t, src += 32, row += 8) I4Tile(src, row, pitch);
}

// The same four tiles side by side per step: the four tiles' rows (a dword
// each, one register per tile) transposed so that a register holds row y of
// the four tiles in its low lane and row y + 4 in its high lane, then each
// byte spread into its two texels as in I4Tile, and each row of the four
// tiles one store of 32 bytes; the tiles left over one at a time.
KORVALE_AVX2 void I4TileRowAvx2(const uint8_t* src, int32_t tiles, uint8_t* row, size_t pitch) {
    const __m256i low = _mm256_set1_epi8(0x0F);
    int32_t t = 0;
    for (; t + 4 <= tiles; t += 4, src += 128, row += 32) {
        const __m256i t0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src));
        const __m256i t1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + 32));
        const __m256i t2 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + 64));
        const __m256i t3 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + 96));
        // Lanes: rows 0 1 (4 5) and 2 3 (6 7) of tiles 0 and 1, and of tiles 2 and 3.
        const __m256i a = _mm256_unpacklo_epi32(t0, t1), b = _mm256_unpackhi_epi32(t0, t1);
        const __m256i c = _mm256_unpacklo_epi32(t2, t3), d = _mm256_unpackhi_epi32(t2, t3);
        const __m256i rows[4] = {_mm256_unpacklo_epi64(a, c), _mm256_unpackhi_epi64(a, c), _mm256_unpacklo_epi64(b, d),
                                 _mm256_unpackhi_epi64(b, d)};
        for (int y = 0; y < 4; ++y) {
            const __m256i hi = _mm256_and_si256(_mm256_srli_epi16(rows[y], 4), low);
            const __m256i lo = _mm256_and_si256(rows[y], low);
            const __m256i first = _mm256_or_si256(hi, _mm256_slli_epi16(hi, 4));
            const __m256i second = _mm256_or_si256(lo, _mm256_slli_epi16(lo, 4));
            // Tiles 0 and 1, then tiles 2 and 3, of rows y (low lanes) and y + 4.
            const __m256i left = _mm256_unpacklo_epi8(first, second);
            const __m256i right = _mm256_unpackhi_epi8(first, second);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + y * pitch),
                                _mm256_permute2x128_si256(left, right, 0x20));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + (y + 4) * pitch),
                                _mm256_permute2x128_si256(left, right, 0x31));
        }
    }
    if (t < tiles) {
        // The compiler leaves the upper halves of the 256-bit registers in use
        // on a jump straight into the 128-bit form, which then runs at half
        // speed or worse: they are cleared first.
        _mm256_zeroupper();
        I4TileRowSse2(src, tiles - t, row, pitch);
    }
}

// Two console CMPR blocks (8 bytes each) rewritten for the device: in each
// block the two colour words byte-swapped (bytes 0-3) and, in each of the four
// index bytes (bytes 4-7), the four 2-bit fields in reverse order: adjacent
// fields swapped, then the two halves of the byte.
inline __m128i CmprBlockPair(__m128i v) {
    const __m128i swapped = _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
    const __m128i pairs = _mm_set1_epi8(0x33), nibble = _mm_set1_epi8(0x0F);
    __m128i r = _mm_or_si128(_mm_and_si128(_mm_srli_epi16(v, 2), pairs), _mm_slli_epi16(_mm_and_si128(v, pairs), 2));
    r = _mm_or_si128(_mm_and_si128(_mm_srli_epi16(r, 4), nibble), _mm_slli_epi16(_mm_and_si128(r, nibble), 4));
    const __m128i colours = _mm_set_epi32(0, -1, 0, -1);
    return _mm_or_si128(_mm_and_si128(colours, swapped), _mm_andnot_si128(colours, r));
}

// A band of `tiles` whole CMPR tiles (32 bytes each) into its two device block
// rows: each tile's first two blocks side by side in the upper row, its last
// two in the lower one.
void CmprTileRowSse2(const uint8_t* src, int32_t tiles, uint8_t* row, size_t pitch) {
    for (int32_t t = 0; t < tiles; ++t, src += 32, row += 16) {
        Store128(row, CmprBlockPair(Load128(src)));
        Store128(row + pitch, CmprBlockPair(Load128(src + 16)));
    }
}

// The field reversal by nibbles: the low nibble (fields 1 0) becomes the high
// nibble (fields 0 1) and the high nibble (3 2) the low one (2 3), each
// looked up in a table of its 16 values.
alignas(16) constexpr uint8_t kCmprLowToHigh[16] = {0x00, 0x40, 0x80, 0xC0, 0x10, 0x50, 0x90, 0xD0,
                                                    0x20, 0x60, 0xA0, 0xE0, 0x30, 0x70, 0xB0, 0xF0};
alignas(16) constexpr uint8_t kCmprHighToLow[16] = {0x00, 0x04, 0x08, 0x0C, 0x01, 0x05, 0x09, 0x0D,
                                                    0x02, 0x06, 0x0A, 0x0E, 0x03, 0x07, 0x0B, 0x0F};

// Blocks of 8 bytes rewritten as in CmprBlockPair, four to a register: the
// colour words byte-swapped by one byte shuffle, the index bytes through the
// two nibble tables, and the colour dwords (the even ones) taken from the
// first.
KORVALE_AVX2 inline __m256i CmprBlocksW(__m256i v) {
    const __m256i order = _mm256_setr_epi8(1, 0, 3, 2, 4, 5, 6, 7, 9, 8, 11, 10, 12, 13, 14, 15, 1, 0, 3, 2, 4, 5, 6, 7,
                                           9, 8, 11, 10, 12, 13, 14, 15);
    const __m256i toHigh = _mm256_broadcastsi128_si256(Load128(kCmprLowToHigh));
    const __m256i toLow = _mm256_broadcastsi128_si256(Load128(kCmprHighToLow));
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    const __m256i swapped = _mm256_shuffle_epi8(v, order);
    const __m256i reversed =
        _mm256_or_si256(_mm256_shuffle_epi8(toHigh, _mm256_and_si256(v, nibble)),
                        _mm256_shuffle_epi8(toLow, _mm256_and_si256(_mm256_srli_epi16(v, 4), nibble)));
    return _mm256_blend_epi32(reversed, swapped, 0x55);
}

// Two tiles side by side per step: the upper halves of both (the left tile in
// the low lane) make one store of 32 bytes into the upper row, the lower
// halves one into the lower row; a last odd tile alone.
KORVALE_AVX2 void CmprTileRowAvx2(const uint8_t* src, int32_t tiles, uint8_t* row, size_t pitch) {
    int32_t t = 0;
    for (; t + 2 <= tiles; t += 2, src += 64, row += 32) {
        const __m256i left = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src));
        const __m256i right = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + 32));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(row), CmprBlocksW(_mm256_permute2x128_si256(left, right, 0x20)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + pitch),
                            CmprBlocksW(_mm256_permute2x128_si256(left, right, 0x31)));
    }
    if (t < tiles) CmprTileRowSse2(src, 1, row, pitch);
}

// The same four tiles per step in 512-bit registers, each row of the four one
// store of 64 bytes; the tiles left over in the 256-bit form.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
KORVALE_AVX512 inline __m512i CmprBlocksZ(__m512i v) {
    const __m512i order = _mm512_set4_epi32(0x0F0E0D0C, 0x0A0B0809, 0x07060504, 0x02030001);
    const __m512i toHigh = _mm512_broadcast_i32x4(Load128(kCmprLowToHigh));
    const __m512i toLow = _mm512_broadcast_i32x4(Load128(kCmprHighToLow));
    const __m512i nibble = _mm512_set1_epi8(0x0F);
    const __m512i swapped = _mm512_shuffle_epi8(v, order);
    const __m512i reversed =
        _mm512_or_si512(_mm512_shuffle_epi8(toHigh, _mm512_and_si512(v, nibble)),
                        _mm512_shuffle_epi8(toLow, _mm512_and_si512(_mm512_srli_epi16(v, 4), nibble)));
    return _mm512_mask_blend_epi32(0x5555, reversed, swapped);
}

KORVALE_AVX512 void CmprTileRow512(const uint8_t* src, int32_t tiles, uint8_t* row, size_t pitch) {
    int32_t t = 0;
    for (; t + 4 <= tiles; t += 4, src += 128, row += 64) {
        const __m512i first = _mm512_loadu_si512(src), second = _mm512_loadu_si512(src + 64);
        _mm512_storeu_si512(row, CmprBlocksZ(_mm512_shuffle_i64x2(first, second, 0x88)));
        _mm512_storeu_si512(row + pitch, CmprBlocksZ(_mm512_shuffle_i64x2(first, second, 0xDD)));
    }
    if (t < tiles) CmprTileRowAvx2(src, tiles - t, row, pitch);
}
#pragma GCC diagnostic pop

// Every byte with the order of its four 2-bit fields reversed (the console keeps
// a block row's first texel in the high bits, the device in the low bits).
const uint8_t* ReversedPairs() {
    static const auto table = [] {
        std::array<uint8_t, 256> t{};
        for (int v = 0; v < 256; ++v)
            t[v] = static_cast<uint8_t>((v & 3) << 6 | ((v >> 2) & 3) << 4 | ((v >> 4) & 3) << 2 | ((v >> 6) & 3));
        return t;
    }();
    return table.data();
}

}  // namespace

bool vxTexDecodeWideForms(bool allowed) {
    WideForms() = allowed && crt::HasAvx2();
    Forms512() = WideForms() && Has512BitForms();
    return WideForms();
}

bool vxTexDecode512BitForms(bool allowed) {
    Forms512() = allowed && WideForms() && Has512BitForms();
    return Forms512();
}

// ------------------------------------------------------------ headers

bool vxReadGvrHeader(VxTexInfo* info, const uint8_t* chunk, size_t available) {
    std::memset(info, 0, sizeof(*info));
    if (!chunk || available < kVxTexHeaderSize) return false;
    uint32_t w = ReadBe32(chunk + 8);
    uint32_t dataFormat = w & 0xFF;
    info->desc.sourceFormat = dataFormat;
    info->desc.formatCode = (dataFormat == 5 || dataFormat == 8 || dataFormat == 14) ? dataFormat : 0;
    info->desc.flags = kVxTexMipmapped | ((w & 0x200) ? kVxTexPalettised : 0);
    info->desc.width = ReadBe16(chunk + 12);
    info->desc.height = ReadBe16(chunk + 14);
    info->desc.dataSize = HeaderDataSize(chunk, available);
    info->desc.pixels = chunk + kVxTexHeaderSize;
    return true;
}

bool vxReadPvrHeader(VxTexInfo* info, const uint8_t* chunk, size_t available) {
    std::memset(info, 0, sizeof(*info));
    if (!chunk || available < kVxTexHeaderSize) return false;
    uint32_t p = ReadLe16(chunk + 8);
    uint32_t word = ReadLe32(chunk + 8);
    uint32_t pixelFormat = p & 0xFF;
    uint32_t dataFormat = p >> 8;
    uint32_t source = p << 16;
    uint32_t code = 0;
    if (dataFormat == kPvrPal4Data || dataFormat == kPvrPal4Mip) {
        code = kPvrPal4;
    } else if (dataFormat == kPvrPal8Data || dataFormat == kPvrPal8Mip) {
        code = kPvrPal8;
    } else if (word == 0x0E000000u) {
        code = kPvrRgb565;
        source = 0x01000000u;
    } else if (word == 0x0E080000u) {
        code = 0;
        source = 0x03000000u;
    } else {
        static const uint32_t kCodes[5] = {kPvrArgb1555, kPvrRgb565, kPvrArgb4444, kPvrYuv422, kPvrBump};
        code = pixelFormat < 5 ? kCodes[pixelFormat] : 0;
    }
    info->desc.sourceFormat = source;
    info->desc.formatCode = code;
    info->desc.flags = 0;
    info->desc.width = ReadLe16(chunk + 12);
    info->desc.height = ReadLe16(chunk + 14);
    info->desc.dataSize = HeaderDataSize(chunk, available);
    info->desc.pixels = chunk + kVxTexHeaderSize;
    return true;
}

// ------------------------------------------------------------ GVR

uint32_t vxDecodeRgb5a3(uint16_t v) {
    uint32_t a, r, g, b;
    if (v & 0x8000) {
        r = ((v >> 10) & 31) * 255 / 31;
        g = ((v >> 5) & 31) * 255 / 31;
        b = (v & 31) * 255 / 31;
        a = 255;
    } else {
        a = ((v >> 12) & 7) * 255 / 7;
        r = ((v >> 8) & 15) * 17;
        g = ((v >> 4) & 15) * 17;
        b = (v & 15) * 17;
    }
    return a << 24 | r << 16 | g << 8 | b;
}

int32_t vxGvrDeviceFormat(uint32_t formatCode) {
    switch (formatCode) {
        case kGvrFormatCmpr: return rc::kFormatDXT1;
        case kGvrFormatRgb5a3:
        case kGvrFormatArgb8: return rc::kFormatA8R8G8B8;
        case kGvrFormatI4: return rc::kFormatA8;
        default: return 0;
    }
}

uint64_t vxGvrSourceSize(uint32_t formatCode, int32_t width, int32_t height) {
    if (width < 1 || height < 1) return 0;
    switch (formatCode) {
        case kGvrFormatRgb5a3: return CeilDiv(width, 4) * CeilDiv(height, 4) * 32;
        case kGvrFormatI4:
        case kGvrFormatCmpr: return CeilDiv(width, 8) * CeilDiv(height, 8) * 32;
        case kGvrFormatArgb8: return static_cast<uint64_t>(width) * height * 4;
        default: return 0;
    }
}

bool vxConvertGvrPixels(uint32_t formatCode, const uint8_t* src, size_t srcSize, int32_t width, int32_t height,
                        uint8_t* dst, int32_t pitch) {
    uint64_t need = vxGvrSourceSize(formatCode, width, height);
    if (need == 0 || need > srcSize || !src || !dst) return false;
    const uint8_t* s = src;
    switch (formatCode) {
        case kGvrFormatRgb5a3: {
            const auto tileRow = Forms512() ? Rgb5a3TileRow512 : (WideForms() ? Rgb5a3TileRowAvx2 : Rgb5a3TileRowSse2);
            for (int32_t ty = 0; ty < height; ty += 4) {
                int32_t tx = 0;
                if (ty + 4 <= height) {
                    // The whole tiles of the row, then the edge tile texel by texel.
                    const int32_t tiles = width / 4;
                    tileRow(s, tiles, dst + static_cast<size_t>(ty) * pitch, static_cast<size_t>(pitch));
                    s += static_cast<size_t>(tiles) * 32;
                    tx = tiles * 4;
                }
                for (; tx < width; tx += 4) {
                    for (int32_t y = ty; y < ty + 4; ++y) {
                        for (int32_t x = tx; x < tx + 4; ++x, s += 2) {
                            if (x < width && y < height)
                                StoreU32(dst + static_cast<size_t>(y) * pitch + static_cast<size_t>(x) * 4,
                                         vxDecodeRgb5a3(ReadBe16(s)));
                        }
                    }
                }
            }
            return true;
        }
        case kGvrFormatI4: {
            const auto tileRow = WideForms() ? I4TileRowAvx2 : I4TileRowSse2;
            for (int32_t ty = 0; ty < height; ty += 8) {
                int32_t tx = 0;
                if (ty + 8 <= height) {
                    // The whole tiles of the band (eight rows of eight texels from
                    // four bytes each), then the edge tile texel by texel.
                    const int32_t tiles = width / 8;
                    tileRow(s, tiles, dst + static_cast<size_t>(ty) * pitch, static_cast<size_t>(pitch));
                    s += static_cast<size_t>(tiles) * 32;
                    tx = tiles * 8;
                }
                for (; tx < width; tx += 8) {
                    for (int32_t y = ty; y < ty + 8; ++y) {
                        for (int32_t x = tx; x < tx + 8; x += 2, ++s) {
                            if (y >= height) continue;
                            uint8_t* row = dst + static_cast<size_t>(y) * pitch;
                            if (x < width) row[x] = static_cast<uint8_t>((*s >> 4) * 17);
                            if (x + 1 < width) row[x + 1] = static_cast<uint8_t>((*s & 15) * 17);
                        }
                    }
                }
            }
            return true;
        }
        case kGvrFormatCmpr: {
            const uint8_t* const pairs = ReversedPairs();
            const int32_t blocksWide = (width + 3) / 4;
            const int32_t blocksHigh = (height + 3) / 4;
            const auto tileRow = Forms512() ? CmprTileRow512 : (WideForms() ? CmprTileRowAvx2 : CmprTileRowSse2);
            for (int32_t ty = 0; ty < blocksHigh; ty += 2) {
                int32_t tx = 0;
                if (ty + 2 <= blocksHigh) {
                    // The whole tiles of the band, then the edge tile block by block.
                    const int32_t tiles = blocksWide / 2;
                    tileRow(s, tiles, dst + static_cast<size_t>(ty) * pitch, static_cast<size_t>(pitch));
                    s += static_cast<size_t>(tiles) * 32;
                    tx = tiles * 2;
                }
                for (; tx < blocksWide; tx += 2) {
                    for (int32_t i = 0; i < 4; ++i, s += 8) {
                        int32_t bx = tx + (i & 1);
                        int32_t by = ty + (i >> 1);
                        if (bx >= blocksWide || by >= blocksHigh) continue;
                        uint8_t* d = dst + static_cast<size_t>(by) * pitch + static_cast<size_t>(bx) * 8;
                        const uint32_t ends =
                            static_cast<uint32_t>(s[1] | s[0] << 8 | s[3] << 16) | static_cast<uint32_t>(s[2]) << 24;
                        const uint32_t rows =
                            static_cast<uint32_t>(pairs[s[4]] | pairs[s[5]] << 8 | pairs[s[6]] << 16) |
                            static_cast<uint32_t>(pairs[s[7]]) << 24;
                        std::memcpy(d, &ends, 4);
                        std::memcpy(d + 4, &rows, 4);
                    }
                }
            }
            return true;
        }
        case kGvrFormatArgb8: {
            for (int32_t y = 0; y < height; ++y)
                std::memcpy(dst + static_cast<size_t>(y) * pitch, src + static_cast<size_t>(y) * width * 4,
                            static_cast<size_t>(width) * 4);
            return true;
        }
        default: return false;
    }
}

// ------------------------------------------------------------ PVR

namespace {

// Twiddled squares of side 8 and more are converted an 8 x 8 tile at a time.
// A tile's texels are one run of the source (from its own twiddled index times
// 64), and inside it the index bits run x2 y2 x1 y1 x0 y0 from the top. Loaded
// into registers, the top bits pick the register and the low bits the lane. An
// interleave of two registers (unpack) moves the bit that tells the pair apart
// to the bottom of the lane index, lifts the lanes' index bits by one and sends
// the top lane bit to the register index; three rounds (16-bit texels) or four
// (bytes) leave x in the lanes and y in the registers: whole rows, written with
// one store each. The registers are named one by one so that a tile never
// leaves them.

// Where a tile runs in the source, in tiles: the tile's twiddled index.
inline size_t TileIndex(const TwiddleColumns& cols, int32_t tx, uint32_t yPart) {
    return static_cast<size_t>(cols.xs[tx] | yPart);
}

inline void InterleavePair16(__m128i& a, __m128i& b) {
    const __m128i lo = _mm_unpacklo_epi16(a, b);
    b = _mm_unpackhi_epi16(a, b);
    a = lo;
}

inline void InterleavePair8(__m128i& a, __m128i& b) {
    const __m128i lo = _mm_unpacklo_epi8(a, b);
    b = _mm_unpackhi_epi8(a, b);
    a = lo;
}

// The three interleave rounds over a tile of 16-bit texels in r0-r7 (register
// i from source bytes 16 i on), IL interleaving a pair of registers in place.
// Before: registers x2 y2 x1, lanes y1 x0 y0; after the pairs by x2: registers
// y1 y2 x1, lanes x0 y0 x2; by x1: registers y1 y2 x0, lanes y0 x2 x1; by x0:
// registers y1 y2 y0, lanes x2 x1 x0, so that rows 0-7 are r0 r1 r4 r5 r2 r3
// r6 r7.
#define KORVALE_UNTWIDDLE16(IL, r0, r1, r2, r3, r4, r5, r6, r7) \
    do {                                                        \
        IL(r0, r4), IL(r1, r5), IL(r2, r6), IL(r3, r7);         \
        IL(r0, r1), IL(r2, r3), IL(r4, r5), IL(r6, r7);         \
        IL(r0, r1), IL(r2, r3), IL(r4, r5), IL(r6, r7);         \
    } while (0)

// The four interleave rounds over a 16 x 16 tile of bytes in r0-r15 (register
// i from source bytes 16 i on: registers x3 y3 x2 y2, lanes x1 y1 x0 y0).
// Pairs by x3: registers x1 y3 x2 y2, lanes y1 x0 y0 x3; by x2: registers x1 y3
// y1 y2, lanes x0 y0 x3 x2; by x1: registers x0 y3 y1 y2, lanes y0 x3 x2 x1; by
// x0: registers y0 y3 y1 y2, lanes x3 x2 x1 x0, so that rows 0-15 are r0 r8 r2
// r10 r1 r9 r3 r11 r4 r12 r6 r14 r5 r13 r7 r15.
#define KORVALE_UNTWIDDLE8X16(IL, r0, r1, r2, r3, r4, r5, r6, r7, r8, r9, r10, r11, r12, r13, r14, r15) \
    do {                                                                                                \
        IL(r0, r8), IL(r1, r9), IL(r2, r10), IL(r3, r11), IL(r4, r12), IL(r5, r13), IL(r6, r14);        \
        IL(r7, r15);                                                                                    \
        IL(r0, r2), IL(r1, r3), IL(r4, r6), IL(r5, r7), IL(r8, r10), IL(r9, r11), IL(r12, r14);         \
        IL(r13, r15);                                                                                   \
        IL(r0, r8), IL(r1, r9), IL(r2, r10), IL(r3, r11), IL(r4, r12), IL(r5, r13), IL(r6, r14);        \
        IL(r7, r15);                                                                                    \
        IL(r0, r8), IL(r1, r9), IL(r2, r10), IL(r3, r11), IL(r4, r12), IL(r5, r13), IL(r6, r14);        \
        IL(r7, r15);                                                                                    \
    } while (0)

// The eight rows of an 8 x 8 tile of 16-bit texels, eight texels each.
struct Tile16 {
    __m128i row0, row1, row2, row3, row4, row5, row6, row7;
};

// A tile of 16-bit texels from its 128 source bytes.
__attribute__((always_inline)) inline Tile16 UntwiddleTile16(const uint8_t* src) {
    __m128i r0 = Load128(src), r1 = Load128(src + 16), r2 = Load128(src + 32), r3 = Load128(src + 48);
    __m128i r4 = Load128(src + 64), r5 = Load128(src + 80), r6 = Load128(src + 96), r7 = Load128(src + 112);
    KORVALE_UNTWIDDLE16(InterleavePair16, r0, r1, r2, r3, r4, r5, r6, r7);
    return Tile16{r0, r1, r4, r5, r2, r3, r6, r7};
}

// The 256-bit forms work two tiles side by side at once, the left one in the
// low 128-bit lane and the right one in the high lane: the interleaves keep to
// their lanes, and a row of both is one store of 32 bytes.
KORVALE_AVX2 inline void InterleavePair16W(__m256i& a, __m256i& b) {
    const __m256i lo = _mm256_unpacklo_epi16(a, b);
    b = _mm256_unpackhi_epi16(a, b);
    a = lo;
}

KORVALE_AVX2 inline void InterleavePair8W(__m256i& a, __m256i& b) {
    const __m256i lo = _mm256_unpacklo_epi8(a, b);
    b = _mm256_unpackhi_epi8(a, b);
    a = lo;
}

// 16 bytes of the left tile in the low lane, the same 16 of the right tile in
// the high lane.
KORVALE_AVX2 inline __m256i LoadTwo(const uint8_t* left, const uint8_t* right) {
    return _mm256_inserti128_si256(_mm256_castsi128_si256(Load128(left)), Load128(right), 1);
}

KORVALE_AVX2 inline void Store256(uint8_t* p, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }

struct Tile16W {
    __m256i row0, row1, row2, row3, row4, row5, row6, row7;
};

// Two tiles of 16-bit texels side by side, from their 128 source bytes each.
KORVALE_AVX2 __attribute__((always_inline)) inline Tile16W UntwiddleTwoTiles16(const uint8_t* left,
                                                                               const uint8_t* right) {
    __m256i r0 = LoadTwo(left, right), r1 = LoadTwo(left + 16, right + 16), r2 = LoadTwo(left + 32, right + 32);
    __m256i r3 = LoadTwo(left + 48, right + 48), r4 = LoadTwo(left + 64, right + 64);
    __m256i r5 = LoadTwo(left + 80, right + 80), r6 = LoadTwo(left + 96, right + 96);
    __m256i r7 = LoadTwo(left + 112, right + 112);
    KORVALE_UNTWIDDLE16(InterleavePair16W, r0, r1, r2, r3, r4, r5, r6, r7);
    return Tile16W{r0, r1, r4, r5, r2, r3, r6, r7};
}

// The rows of an 8 x 8 tile of bytes, two to a register: rows 0-3 in the low
// halves, rows 4-7 in the high halves.
struct Tile8 {
    __m128i rows04, rows15, rows26, rows37;
};

// A tile of bytes from its 64 source bytes.
__attribute__((always_inline)) inline Tile8 UntwiddleTile8(const uint8_t* src) {
    // Registers x2 y2, lanes x1 y1 x0 y0.
    __m128i r0 = Load128(src), r1 = Load128(src + 16), r2 = Load128(src + 32), r3 = Load128(src + 48);
    InterleavePair8(r0, r1);
    InterleavePair8(r2, r3);
    // Registers x2 x1, lanes y1 x0 y0 y2.
    InterleavePair8(r0, r2);
    InterleavePair8(r1, r3);
    // Registers y1 x1, lanes x0 y0 y2 x2.
    InterleavePair8(r0, r1);
    InterleavePair8(r2, r3);
    // Registers y1 x0, lanes y0 y2 x2 x1.
    InterleavePair8(r0, r1);
    InterleavePair8(r2, r3);
    // Registers y1 y0, lanes y2 x2 x1 x0.
    return Tile8{r0, r1, r2, r3};
}

// Row `row` from the low half of v, the row four below from its high half.
inline void StoreHalves(uint8_t* row, size_t pitch, __m128i v) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(row), v);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(row + 4 * pitch), _mm_unpackhi_epi64(v, v));
}

// Bump texels of `count` untwiddled source texels in place: each from the
// elevation in its high byte, four texels per read and write.
void BumpInPlace(uint8_t* row, int32_t count, const uint16_t* table) {
    for (int32_t x = 0; x < count; x += 4, row += 8) {
        uint32_t lo, hi;
        std::memcpy(&lo, row, 4);
        std::memcpy(&hi, row + 4, 4);
        lo = table[(lo >> 8) & 0xFF] | static_cast<uint32_t>(table[lo >> 24]) << 16;
        hi = table[(hi >> 8) & 0xFF] | static_cast<uint32_t>(table[hi >> 24]) << 16;
        std::memcpy(row, &lo, 4);
        std::memcpy(row + 4, &hi, 4);
    }
}

// Bump texels by vector: the elevation's high nibble h picks a window of 16
// elevations, in which the 4-bit value moves by at most three steps of one and
// only one way (the sine turns where it is flat). Read with the window's
// direction (the low nibble l, or 15 - l where the value rises, so that it
// never rises), the value is the window's first value less the number of its
// steps at or before that place: a few table lookups by h and compares with l.
// The windows are worked out from the bump texels themselves, so the vector
// form gives the same texels by construction; where they do not fit that form
// the vector form is not used.
struct BumpWindows {
    bool usable = true;
    alignas(16) uint8_t first[16];    // the value at l = 0 read in the window's direction
    alignas(16) uint8_t flip[16];     // 15 where the value rises, else 0
    alignas(16) uint8_t step[3][16];  // step k is taken where (l ^ flip) > step[k]; 127: never
};

const BumpWindows& BumpWindowTable() {
    static const BumpWindows windows = [] {
        BumpWindows w;
        const uint16_t* const table = BumpTable();
        for (int h = 0; h < 16; ++h) {
            const auto value = [&](int l) { return table[h * 16 + l] & 15; };
            const int flip = value(15) > value(0) ? 15 : 0;
            w.flip[h] = static_cast<uint8_t>(flip);
            w.first[h] = static_cast<uint8_t>(value(flip));
            int steps = 0;
            for (int l = 1; l < 16; ++l) {
                const int before = value((l - 1) ^ flip), now = value(l ^ flip);
                if (now > before || steps + (before - now) > 3) w.usable = false;
                for (int k = now; k < before && steps < 3; ++k) w.step[steps++][h] = static_cast<uint8_t>(l - 1);
            }
            for (; steps < 3; ++steps) w.step[steps][h] = 127;
            for (int l = 0; l < 16; ++l)
                if (table[h * 16 + l] != value(l) * 0x1111) w.usable = false;
        }
        return w;
    }();
    return windows;
}

// The bump texels of two rows of sixteen 16-bit source texels (elevation in
// the high byte), in place.
struct BumpWindowsW {
    __m256i first, flip, step0, step1, step2;
};

// A 16-byte table in both lanes.
KORVALE_AVX2 inline __m256i BothLanes(const uint8_t* table) {
    return _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(table)));
}

// The bump bytes (the value in both nibbles) of 32 elevation bytes.
KORVALE_AVX2 inline __m256i BumpBytes(__m256i e, const BumpWindowsW& w) {
    const __m256i low = _mm256_set1_epi8(15);
    const __m256i h = _mm256_and_si256(_mm256_srli_epi16(e, 4), low);
    const __m256i l = _mm256_xor_si256(_mm256_and_si256(e, low), _mm256_shuffle_epi8(w.flip, h));
    __m256i v = _mm256_shuffle_epi8(w.first, h);
    v = _mm256_add_epi8(v, _mm256_cmpgt_epi8(l, _mm256_shuffle_epi8(w.step0, h)));
    v = _mm256_add_epi8(v, _mm256_cmpgt_epi8(l, _mm256_shuffle_epi8(w.step1, h)));
    v = _mm256_add_epi8(v, _mm256_cmpgt_epi8(l, _mm256_shuffle_epi8(w.step2, h)));
    return _mm256_or_si256(v, _mm256_slli_epi16(v, 4));
}

// Twiddled 16-bit texels of a square of side 8 or more, tile by tile; bump
// texels are worked out over each band of eight rows while it is still in
// the cache.
void TwiddledTiles16(const uint8_t* src, int32_t side, uint8_t* dst, size_t pitch, bool bump) {
    const int32_t tiles = side / 8;
    const TwiddleColumns cols(tiles);
    for (int32_t ty = 0; ty < tiles; ++ty) {
        const uint32_t yPart = SpreadBits(static_cast<uint32_t>(ty));
        uint8_t* d = dst + static_cast<size_t>(ty) * 8 * pitch;
        for (int32_t tx = 0; tx < tiles; ++tx, d += 16) {
            const Tile16 t = UntwiddleTile16(src + TileIndex(cols, tx, yPart) * 128);
            Store128(d, t.row0);
            Store128(d + pitch, t.row1);
            Store128(d + 2 * pitch, t.row2);
            Store128(d + 3 * pitch, t.row3);
            Store128(d + 4 * pitch, t.row4);
            Store128(d + 5 * pitch, t.row5);
            Store128(d + 6 * pitch, t.row6);
            Store128(d + 7 * pitch, t.row7);
        }
        if (bump)
            for (int32_t y = 0; y < 8; ++y)
                BumpInPlace(dst + (static_cast<size_t>(ty) * 8 + y) * pitch, side, BumpTable());
    }
}

// The same two tiles at a time (side 16 or more).
KORVALE_AVX2 void TwiddledTiles16Avx2(const uint8_t* src, int32_t side, uint8_t* dst, size_t pitch) {
    const int32_t tiles = side / 8;
    const TwiddleColumns cols(tiles);
    for (int32_t ty = 0; ty < tiles; ++ty) {
        const uint32_t yPart = SpreadBits(static_cast<uint32_t>(ty));
        uint8_t* d = dst + static_cast<size_t>(ty) * 8 * pitch;
        for (int32_t tx = 0; tx < tiles; tx += 2, d += 32) {
            const Tile16W t =
                UntwiddleTwoTiles16(src + TileIndex(cols, tx, yPart) * 128, src + TileIndex(cols, tx + 1, yPart) * 128);
            Store256(d, t.row0);
            Store256(d + pitch, t.row1);
            Store256(d + 2 * pitch, t.row2);
            Store256(d + 3 * pitch, t.row3);
            Store256(d + 4 * pitch, t.row4);
            Store256(d + 5 * pitch, t.row5);
            Store256(d + 6 * pitch, t.row6);
            Store256(d + 7 * pitch, t.row7);
        }
    }
}

// The elevations (high bytes) of 16 texels of the left tile and the same 16 of
// the right tile, as bytes.
KORVALE_AVX2 inline __m256i Elevations(const uint8_t* left, const uint8_t* right) {
    return _mm256_packus_epi16(_mm256_srli_epi16(LoadTwo(left, right), 8),
                               _mm256_srli_epi16(LoadTwo(left + 16, right + 16), 8));
}

// Bump texels of a twiddled square of side 16 or more, two 8 x 8 tiles at a
// time: the elevations (high bytes) are packed to bytes in their twiddled
// order and turned into bump bytes there, the bytes are brought out of that
// order as in UntwiddleTile8 (rows k and k + 4 of both tiles in one register),
// and each byte is doubled into its 16-bit texel.
KORVALE_AVX2 void TwiddledBumpAvx2(const uint8_t* src, int32_t side, uint8_t* dst, size_t pitch) {
    const int32_t tiles = side / 8;
    const TwiddleColumns cols(tiles);
    const BumpWindows& bw = BumpWindowTable();
    const BumpWindowsW w{BothLanes(bw.first), BothLanes(bw.flip), BothLanes(bw.step[0]), BothLanes(bw.step[1]),
                         BothLanes(bw.step[2])};
    for (int32_t ty = 0; ty < tiles; ++ty) {
        const uint32_t yPart = SpreadBits(static_cast<uint32_t>(ty));
        uint8_t* d = dst + static_cast<size_t>(ty) * 8 * pitch;
        for (int32_t tx = 0; tx < tiles; tx += 2, d += 32) {
            const uint8_t* const left = src + TileIndex(cols, tx, yPart) * 128;
            const uint8_t* const right = src + TileIndex(cols, tx + 1, yPart) * 128;
            __m256i r0 = BumpBytes(Elevations(left, right), w);
            __m256i r1 = BumpBytes(Elevations(left + 32, right + 32), w);
            __m256i r2 = BumpBytes(Elevations(left + 64, right + 64), w);
            __m256i r3 = BumpBytes(Elevations(left + 96, right + 96), w);
            InterleavePair8W(r0, r1);
            InterleavePair8W(r2, r3);
            InterleavePair8W(r0, r2);
            InterleavePair8W(r1, r3);
            InterleavePair8W(r0, r1);
            InterleavePair8W(r2, r3);
            InterleavePair8W(r0, r1);
            InterleavePair8W(r2, r3);
            // r0 holds rows 0 and 4, r1 rows 1 and 5, r2 rows 2 and 6, r3 rows 3 and 7.
            Store256(d, _mm256_unpacklo_epi8(r0, r0));
            Store256(d + 4 * pitch, _mm256_unpackhi_epi8(r0, r0));
            Store256(d + pitch, _mm256_unpacklo_epi8(r1, r1));
            Store256(d + 5 * pitch, _mm256_unpackhi_epi8(r1, r1));
            Store256(d + 2 * pitch, _mm256_unpacklo_epi8(r2, r2));
            Store256(d + 6 * pitch, _mm256_unpackhi_epi8(r2, r2));
            Store256(d + 3 * pitch, _mm256_unpacklo_epi8(r3, r3));
            Store256(d + 7 * pitch, _mm256_unpackhi_epi8(r3, r3));
        }
    }
}

// The compiler's own 512-bit insert and extract helpers start from an
// undefined register, which it then reports as maybe uninitialised.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

// The bump bytes of 64 elevation bytes by table: the 256 bump bytes in four
// registers, entries 0-127 and 128-255 each looked up by the low seven bits,
// and the half picked by the top bit.
struct BumpTableZ {
    __m512i t0, t1, t2, t3;
};

KORVALE_AVX512 inline __m512i BumpBytesByTable(__m512i e, const BumpTableZ& t) {
    const __m512i low = _mm512_permutex2var_epi8(t.t0, e, t.t1);
    const __m512i high = _mm512_permutex2var_epi8(t.t2, e, t.t3);
    return _mm512_mask_blend_epi8(_mm512_movepi8_mask(e), low, high);
}

// As TwiddledBumpAvx2, with the bump bytes by table.
KORVALE_AVX512 void TwiddledBumpByTable(const uint8_t* src, int32_t side, uint8_t* dst, size_t pitch) {
    const int32_t tiles = side / 8;
    const TwiddleColumns cols(tiles);
    alignas(64) uint8_t bytes[256];
    const uint16_t* const table = BumpTable();
    for (int i = 0; i < 256; ++i) bytes[i] = static_cast<uint8_t>(table[i]);
    const BumpTableZ t{_mm512_load_si512(bytes), _mm512_load_si512(bytes + 64), _mm512_load_si512(bytes + 128),
                       _mm512_load_si512(bytes + 192)};
    for (int32_t ty = 0; ty < tiles; ++ty) {
        const uint32_t yPart = SpreadBits(static_cast<uint32_t>(ty));
        uint8_t* d = dst + static_cast<size_t>(ty) * 8 * pitch;
        for (int32_t tx = 0; tx < tiles; tx += 2, d += 32) {
            const uint8_t* const left = src + TileIndex(cols, tx, yPart) * 128;
            const uint8_t* const right = src + TileIndex(cols, tx + 1, yPart) * 128;
            const __m512i e01 = _mm512_inserti64x4(_mm512_castsi256_si512(Elevations(left, right)),
                                                   Elevations(left + 32, right + 32), 1);
            const __m512i e23 = _mm512_inserti64x4(_mm512_castsi256_si512(Elevations(left + 64, right + 64)),
                                                   Elevations(left + 96, right + 96), 1);
            const __m512i b01 = BumpBytesByTable(e01, t), b23 = BumpBytesByTable(e23, t);
            __m256i r0 = _mm512_castsi512_si256(b01), r1 = _mm512_extracti64x4_epi64(b01, 1);
            __m256i r2 = _mm512_castsi512_si256(b23), r3 = _mm512_extracti64x4_epi64(b23, 1);
            InterleavePair8W(r0, r1);
            InterleavePair8W(r2, r3);
            InterleavePair8W(r0, r2);
            InterleavePair8W(r1, r3);
            InterleavePair8W(r0, r1);
            InterleavePair8W(r2, r3);
            InterleavePair8W(r0, r1);
            InterleavePair8W(r2, r3);
            Store256(d, _mm256_unpacklo_epi8(r0, r0));
            Store256(d + 4 * pitch, _mm256_unpackhi_epi8(r0, r0));
            Store256(d + pitch, _mm256_unpacklo_epi8(r1, r1));
            Store256(d + 5 * pitch, _mm256_unpackhi_epi8(r1, r1));
            Store256(d + 2 * pitch, _mm256_unpacklo_epi8(r2, r2));
            Store256(d + 6 * pitch, _mm256_unpackhi_epi8(r2, r2));
            Store256(d + 3 * pitch, _mm256_unpacklo_epi8(r3, r3));
            Store256(d + 7 * pitch, _mm256_unpackhi_epi8(r3, r3));
        }
    }
}
#pragma GCC diagnostic pop

// A 16 x 16 tile of bytes (256 source bytes) into its sixteen rows: the same
// interleaves over sixteen registers, rows of 16 bytes.
#define KORVALE_TILE8X16_STORES(STORE, d, pitch, r0, r1, r2, r3, r4, r5, r6, r7, r8, r9, r10, r11, r12, r13, r14, r15) \
    do {                                                                                                               \
        STORE(d, r0), STORE(d + pitch, r8), STORE(d + 2 * pitch, r2), STORE(d + 3 * pitch, r10);                       \
        STORE(d + 4 * pitch, r1), STORE(d + 5 * pitch, r9), STORE(d + 6 * pitch, r3);                                  \
        STORE(d + 7 * pitch, r11), STORE(d + 8 * pitch, r4), STORE(d + 9 * pitch, r12);                                \
        STORE(d + 10 * pitch, r6), STORE(d + 11 * pitch, r14), STORE(d + 12 * pitch, r5);                              \
        STORE(d + 13 * pitch, r13), STORE(d + 14 * pitch, r7), STORE(d + 15 * pitch, r15);                             \
    } while (0)

void UntwiddleStoreTile8x16(const uint8_t* src, uint8_t* d, size_t pitch) {
    __m128i r0 = Load128(src), r1 = Load128(src + 16), r2 = Load128(src + 32), r3 = Load128(src + 48);
    __m128i r4 = Load128(src + 64), r5 = Load128(src + 80), r6 = Load128(src + 96), r7 = Load128(src + 112);
    __m128i r8 = Load128(src + 128), r9 = Load128(src + 144), r10 = Load128(src + 160), r11 = Load128(src + 176);
    __m128i r12 = Load128(src + 192), r13 = Load128(src + 208), r14 = Load128(src + 224), r15 = Load128(src + 240);
    KORVALE_UNTWIDDLE8X16(InterleavePair8, r0, r1, r2, r3, r4, r5, r6, r7, r8, r9, r10, r11, r12, r13, r14, r15);
    KORVALE_TILE8X16_STORES(Store128, d, pitch, r0, r1, r2, r3, r4, r5, r6, r7, r8, r9, r10, r11, r12, r13, r14, r15);
}

// Two 16 x 16 tiles of bytes side by side.
KORVALE_AVX2 void UntwiddleStoreTwoTiles8x16(const uint8_t* left, const uint8_t* right, uint8_t* d, size_t pitch) {
    __m256i r0 = LoadTwo(left, right), r1 = LoadTwo(left + 16, right + 16), r2 = LoadTwo(left + 32, right + 32);
    __m256i r3 = LoadTwo(left + 48, right + 48), r4 = LoadTwo(left + 64, right + 64);
    __m256i r5 = LoadTwo(left + 80, right + 80), r6 = LoadTwo(left + 96, right + 96);
    __m256i r7 = LoadTwo(left + 112, right + 112), r8 = LoadTwo(left + 128, right + 128);
    __m256i r9 = LoadTwo(left + 144, right + 144), r10 = LoadTwo(left + 160, right + 160);
    __m256i r11 = LoadTwo(left + 176, right + 176), r12 = LoadTwo(left + 192, right + 192);
    __m256i r13 = LoadTwo(left + 208, right + 208), r14 = LoadTwo(left + 224, right + 224);
    __m256i r15 = LoadTwo(left + 240, right + 240);
    KORVALE_UNTWIDDLE8X16(InterleavePair8W, r0, r1, r2, r3, r4, r5, r6, r7, r8, r9, r10, r11, r12, r13, r14, r15);
    KORVALE_TILE8X16_STORES(Store256, d, pitch, r0, r1, r2, r3, r4, r5, r6, r7, r8, r9, r10, r11, r12, r13, r14, r15);
}

// Twiddled bytes of a square of side 8 or more, by tiles of 16 x 16 (8 x 8 for
// side 8).
void TwiddledTiles8(const uint8_t* src, int32_t side, uint8_t* dst, size_t pitch) {
    if (side == 8) {
        const Tile8 t = UntwiddleTile8(src);
        StoreHalves(dst, pitch, t.rows04);
        StoreHalves(dst + pitch, pitch, t.rows15);
        StoreHalves(dst + 2 * pitch, pitch, t.rows26);
        StoreHalves(dst + 3 * pitch, pitch, t.rows37);
        return;
    }
    const int32_t tiles = side / 16;
    const TwiddleColumns cols(tiles);
    const bool twoAtOnce = WideForms() && tiles >= 2;
    for (int32_t ty = 0; ty < tiles; ++ty) {
        const uint32_t yPart = SpreadBits(static_cast<uint32_t>(ty));
        uint8_t* d = dst + static_cast<size_t>(ty) * 16 * pitch;
        if (twoAtOnce) {
            for (int32_t tx = 0; tx < tiles; tx += 2, d += 32)
                UntwiddleStoreTwoTiles8x16(src + TileIndex(cols, tx, yPart) * 256,
                                           src + TileIndex(cols, tx + 1, yPart) * 256, d, pitch);
            continue;
        }
        for (int32_t tx = 0; tx < tiles; ++tx, d += 16)
            UntwiddleStoreTile8x16(src + TileIndex(cols, tx, yPart) * 256, d, pitch);
    }
}

// 4-bit palettised squares of side 16 or more: the 2 x 2 groups (two bytes
// each) are twiddled as 16-bit texels, so a tile of 8 x 8 groups comes out as
// eight rows of groups, each giving two rows of 16 texels: the low nibbles of
// its bytes (upper row) and the high nibbles (lower row).
void Pal4Tiles(const uint8_t* src, int32_t side, uint8_t* dst, size_t pitch) {
    const int32_t tiles = side / 16;
    const TwiddleColumns cols(tiles);
    const __m128i nibble = _mm_set1_epi8(15);
    const auto groupRow = [&](uint8_t* upper, __m128i groups) {
        Store128(upper, _mm_and_si128(groups, nibble));
        Store128(upper + pitch, _mm_and_si128(_mm_srli_epi16(groups, 4), nibble));
    };
    for (int32_t ty = 0; ty < tiles; ++ty) {
        const uint32_t yPart = SpreadBits(static_cast<uint32_t>(ty));
        uint8_t* d = dst + static_cast<size_t>(ty) * 16 * pitch;
        for (int32_t tx = 0; tx < tiles; ++tx, d += 16) {
            const Tile16 t = UntwiddleTile16(src + TileIndex(cols, tx, yPart) * 128);
            groupRow(d, t.row0);
            groupRow(d + 2 * pitch, t.row1);
            groupRow(d + 4 * pitch, t.row2);
            groupRow(d + 6 * pitch, t.row3);
            groupRow(d + 8 * pitch, t.row4);
            groupRow(d + 10 * pitch, t.row5);
            groupRow(d + 12 * pitch, t.row6);
            groupRow(d + 14 * pitch, t.row7);
        }
    }
}

// The same two tiles at a time (side 32 or more).
KORVALE_AVX2 void Pal4TilesAvx2(const uint8_t* src, int32_t side, uint8_t* dst, size_t pitch) {
    const int32_t tiles = side / 16;
    const TwiddleColumns cols(tiles);
    const auto groupRow = [pitch](uint8_t* upper, const __m256i& groups) KORVALE_AVX2 {
        const __m256i nibble = _mm256_set1_epi8(15);
        Store256(upper, _mm256_and_si256(groups, nibble));
        Store256(upper + pitch, _mm256_and_si256(_mm256_srli_epi16(groups, 4), nibble));
    };
    for (int32_t ty = 0; ty < tiles; ++ty) {
        const uint32_t yPart = SpreadBits(static_cast<uint32_t>(ty));
        uint8_t* d = dst + static_cast<size_t>(ty) * 16 * pitch;
        for (int32_t tx = 0; tx < tiles; tx += 2, d += 32) {
            const Tile16W t =
                UntwiddleTwoTiles16(src + TileIndex(cols, tx, yPart) * 128, src + TileIndex(cols, tx + 1, yPart) * 128);
            groupRow(d, t.row0);
            groupRow(d + 2 * pitch, t.row1);
            groupRow(d + 4 * pitch, t.row2);
            groupRow(d + 6 * pitch, t.row3);
            groupRow(d + 8 * pitch, t.row4);
            groupRow(d + 10 * pitch, t.row5);
            groupRow(d + 12 * pitch, t.row6);
            groupRow(d + 14 * pitch, t.row7);
        }
    }
}

// Vector-quantised squares of side 16 or more. The codebook's entries are
// first reordered by rows (the two upper texels, then the two lower ones), so
// four blocks side by side make two rows of 16 bytes with a few interleaves.
// A tile of 8 x 8 blocks is one run of 64 index bytes (from its own twiddled
// index times 64); each block's index is read at its fixed twiddled place in
// that run.
// The codebook's entries with their texels 0 1 2 3 reordered to 0 2 1 3 (the
// upper pair, then the lower pair).
void ReorderVqCodebook(const uint8_t* codebook, size_t entries, uint8_t (*rows)[8]) {
    size_t e = 0;
    for (; e + 2 <= entries; e += 2) {
        const __m128i two = Load128(codebook + e * 8);
        Store128(rows[e], _mm_shufflehi_epi16(_mm_shufflelo_epi16(two, 0xD8), 0xD8));
    }
    for (; e < entries; ++e) {
        const uint8_t* p = codebook + e * 8;
        const uint8_t reordered[8] = {p[0], p[1], p[4], p[5], p[2], p[3], p[6], p[7]};
        std::memcpy(rows[e], reordered, 8);
    }
}

// Where block (bx, by) of a tile of 8 x 8 blocks lies in the tile's 64 index
// bytes, at by * 8 + bx: its twiddled index.
constexpr auto kVqPlace = [] {
    std::array<uint8_t, 64> place{};
    for (uint32_t by = 0; by < 8; ++by)
        for (uint32_t bx = 0; bx < 8; ++bx) {
            uint32_t i = 0;
            for (uint32_t bit = 0; bit < 3; ++bit)
                i |= ((by >> bit) & 1u) << (2 * bit) | ((bx >> bit) & 1u) << (2 * bit + 1);
            place[by * 8 + bx] = static_cast<uint8_t>(i);
        }
    return place;
}();

void VqTiles(const uint8_t* src, const uint8_t* codebook, size_t entries, int32_t side, uint8_t* dst, size_t pitch) {
    alignas(16) uint8_t rows[256][8];
    ReorderVqCodebook(codebook, entries, rows);
    const auto entry = [&](uint8_t index) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(rows[index])); };
    const int32_t tiles = side / 16;
    const TwiddleColumns cols(tiles);
    for (int32_t ty = 0; ty < tiles; ++ty) {
        const uint32_t yPart = SpreadBits(static_cast<uint32_t>(ty));
        uint8_t* d = dst + static_cast<size_t>(ty) * 16 * pitch;
        for (int32_t tx = 0; tx < tiles; ++tx, d += 32) {
            const uint8_t* const t = src + TileIndex(cols, tx, yPart) * 64;
#pragma GCC unroll 8
            for (int by = 0; by < 8; ++by) {
#pragma GCC unroll 2
                for (int half = 0; half < 2; ++half) {
                    // Four blocks side by side into two rows of 16 bytes.
                    const uint8_t* const place = &kVqPlace[by * 8 + half * 4];
                    const __m128i ab = _mm_unpacklo_epi32(entry(t[place[0]]), entry(t[place[1]]));
                    const __m128i cd = _mm_unpacklo_epi32(entry(t[place[2]]), entry(t[place[3]]));
                    uint8_t* const upper = d + static_cast<size_t>(2 * by) * pitch + 16 * half;
                    Store128(upper, _mm_unpacklo_epi64(ab, cd));
                    Store128(upper + pitch, _mm_unpackhi_epi64(ab, cd));
                }
            }
        }
    }
}

// The same eight blocks side by side at a time: two runs of four as above, put
// together lane by lane, so that each half row of the tile is one store of 32
// bytes.
KORVALE_AVX2 void VqTilesAvx2(const uint8_t* src, const uint8_t* codebook, size_t entries, int32_t side, uint8_t* dst,
                              size_t pitch) {
    alignas(16) uint8_t rows[256][8];
    ReorderVqCodebook(codebook, entries, rows);
    const auto entry = [&rows](uint8_t index)
                           KORVALE_AVX2 { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(rows[index])); };
    const int32_t tiles = side / 16;
    const TwiddleColumns cols(tiles);
    for (int32_t ty = 0; ty < tiles; ++ty) {
        const uint32_t yPart = SpreadBits(static_cast<uint32_t>(ty));
        uint8_t* d = dst + static_cast<size_t>(ty) * 16 * pitch;
        for (int32_t tx = 0; tx < tiles; ++tx, d += 32) {
            const uint8_t* const t = src + TileIndex(cols, tx, yPart) * 64;
#pragma GCC unroll 8
            for (int by = 0; by < 8; ++by) {
                const uint8_t* const place = &kVqPlace[by * 8];
                const __m128i ab = _mm_unpacklo_epi32(entry(t[place[0]]), entry(t[place[1]]));
                const __m128i cd = _mm_unpacklo_epi32(entry(t[place[2]]), entry(t[place[3]]));
                const __m128i ef = _mm_unpacklo_epi32(entry(t[place[4]]), entry(t[place[5]]));
                const __m128i gh = _mm_unpacklo_epi32(entry(t[place[6]]), entry(t[place[7]]));
                const __m256i left = _mm256_inserti128_si256(_mm256_castsi128_si256(ab), ef, 1);
                const __m256i right = _mm256_inserti128_si256(_mm256_castsi128_si256(cd), gh, 1);
                uint8_t* const upper = d + static_cast<size_t>(2 * by) * pitch;
                Store256(upper, _mm256_unpacklo_epi64(left, right));
                Store256(upper + pitch, _mm256_unpackhi_epi64(left, right));
            }
        }
    }
}

// Whether every one of `n` bytes is below `limit`.
bool AllBelow(const uint8_t* p, size_t n, size_t limit) {
    if (limit > 255) return true;
    if (limit == 0) return n == 0;
    const uint8_t top = static_cast<uint8_t>(limit - 1);
    size_t i = 0;
    __m128i most = _mm_setzero_si128();
    for (; i + 16 <= n; i += 16) most = _mm_max_epu8(most, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)));
    // Any byte above `top` survives the saturating subtraction.
    if (_mm_movemask_epi8(
            _mm_cmpeq_epi8(_mm_subs_epu8(most, _mm_set1_epi8(static_cast<char>(top))), _mm_setzero_si128())) != 0xFFFF)
        return false;
    for (; i < n; ++i)
        if (p[i] > top) return false;
    return true;
}

}  // namespace

uint32_t vxTwiddleIndex(uint32_t x, uint32_t y) { return SpreadBits(y) | SpreadBits(x) << 1; }

int32_t vxPvrDeviceFormat(uint32_t colourCode) {
    switch (colourCode) {
        case kPvrArgb1555: return rc::kFormatA1R5G5B5;
        case kPvrRgb565: return rc::kFormatR5G6B5;
        case kPvrArgb4444: return rc::kFormatA4R4G4B4;
        case kPvrBump: return rc::kFormatR5G6B5;
        case kPvrPal4:
        case kPvrPal8: return rc::kFormatA8;
        default: return 0;
    }
}

int32_t vxPvrBytesPerPixel(uint32_t colourCode) {
    switch (colourCode) {
        case kPvrArgb1555:
        case kPvrRgb565:
        case kPvrArgb4444:
        case kPvrBump: return 2;
        case kPvrPal4:
        case kPvrPal8: return 1;
        default: return 0;
    }
}

bool vxPvrHasMipmaps(uint32_t dataFormat) {
    switch (dataFormat) {
        case 0x02:
        case 0x04:
        case 0x06:
        case 0x08:
        case 0x0F:
        case 0x11:
        case 0x12: return true;
        default: return false;
    }
}

bool vxPvrLayout(uint32_t dataFormat, uint32_t colourCode, int32_t width, int32_t height, VxPvrLayout* out) {
    std::memset(out, 0, sizeof(*out));
    out->levels = 1;
    const int32_t bpp = vxPvrBytesPerPixel(colourCode);
    const PvrForm form = FormOf(dataFormat);
    if (bpp == 0 || form == PvrForm::kNone || width < 1 || height < 1) return false;
    if (form == PvrForm::kRectangle) {
        out->levelSize[0] = static_cast<size_t>(width) * height * bpp;
        out->total = out->levelSize[0];
        return true;
    }
    // The other forms are squares of a power-of-two side up to 1024.
    const int32_t side = width;
    if (height != width || !IsPowerOfTwo(side) || side > 1024) return false;
    const bool mip = vxPvrHasMipmaps(dataFormat);
    size_t offset = 0;
    if (form == PvrForm::kVq) {
        size_t cb = (dataFormat == kPvrVq || dataFormat == kPvrVqMip) ? 2048 : SmallVqCodebook(dataFormat, side);
        if (cb == 0) return false;
        out->codebookOffset = 0;
        out->codebookSize = cb;
        offset = cb;
    } else if (mip) {
        offset = 2;  // padding before the smallest level
    }
    auto levelBytes = [&](int32_t s) -> size_t {
        switch (form) {
            case PvrForm::kTwiddled: return static_cast<size_t>(s) * s * bpp;
            case PvrForm::kPal4: return static_cast<size_t>((s + 1) / 2) * ((s + 1) / 2) * 2;
            case PvrForm::kVq: return VqIndexBytes(s);
            default: return 0;
        }
    };
    if (!mip) {
        out->levelOffset[0] = offset;
        out->levelSize[0] = levelBytes(side);
        out->total = offset + out->levelSize[0];
        return true;
    }
    const int32_t levels = Log2(side) + 1;
    out->levels = levels;
    // Source levels run 1x1, 2x2, ... s x s; each starts after the sizes of all
    // smaller levels (side^2 x bytes per pixel; index bytes for the quantised forms).
    uint64_t end = 0;
    for (int32_t i = 0; i < levels; ++i) {
        const int32_t s = 1 << i;
        const int32_t k = levels - 1 - i;  // device level
        out->levelOffset[k] = offset;
        out->levelSize[k] = levelBytes(s);
        uint64_t levelEnd = static_cast<uint64_t>(offset) + out->levelSize[k];
        if (levelEnd > end) end = levelEnd;
        offset += form == PvrForm::kVq ? VqIndexBytes(s) : static_cast<size_t>(s) * s * bpp;
    }
    out->total = end;
    return true;
}

bool vxConvertPvrLevel(uint32_t dataFormat, uint32_t colourCode, const uint8_t* src, size_t srcSize,
                       const uint8_t* codebook, size_t codebookSize, int32_t width, int32_t height, uint8_t* dst,
                       int32_t pitch) {
    const int32_t bpp = vxPvrBytesPerPixel(colourCode);
    const PvrForm form = FormOf(dataFormat);
    if (!src || !dst || bpp == 0 || width < 1 || height < 1) return false;
    if (form == PvrForm::kRectangle) {
        const size_t row = static_cast<size_t>(width) * bpp;
        if (static_cast<uint64_t>(row) * height > srcSize) return false;
        for (int32_t y = 0; y < height; ++y) std::memcpy(dst + static_cast<size_t>(y) * pitch, src + y * row, row);
        return true;
    }
    const int32_t side = width;
    if (height != width || !IsPowerOfTwo(side) || side > 1024) return false;
    switch (form) {
        case PvrForm::kTwiddled: {
            if (static_cast<uint64_t>(side) * side * bpp > srcSize) return false;
            const bool bump = colourCode == kPvrBump;
            if (side >= 8) {
                if (bpp == 1) TwiddledTiles8(src, side, dst, static_cast<size_t>(pitch));
                else if (!WideForms() || side < 16) TwiddledTiles16(src, side, dst, static_cast<size_t>(pitch), bump);
                else if (!bump) TwiddledTiles16Avx2(src, side, dst, static_cast<size_t>(pitch));
                else if (Forms512()) TwiddledBumpByTable(src, side, dst, static_cast<size_t>(pitch));
                else if (BumpWindowTable().usable) TwiddledBumpAvx2(src, side, dst, static_cast<size_t>(pitch));
                else TwiddledTiles16(src, side, dst, static_cast<size_t>(pitch), bump);
                return true;
            }
            const TwiddleColumns cols(side);
            for (int32_t y = 0; y < side; ++y) {
                uint8_t* row = dst + static_cast<size_t>(y) * pitch;
                const uint32_t yPart = SpreadBits(static_cast<uint32_t>(y));
                if (bump) {
                    for (int32_t x = 0; x < side; ++x) {
                        uint16_t v = BumpPixel(src[(cols.xs[x] | yPart) * 2 + 1]);
                        std::memcpy(row + x * 2, &v, 2);
                    }
                } else if (bpp == 2) {
                    for (int32_t x = 0; x < side; ++x) std::memcpy(row + x * 2, src + (cols.xs[x] | yPart) * 2, 2);
                } else {
                    for (int32_t x = 0; x < side; ++x) row[x] = src[cols.xs[x] | yPart];
                }
            }
            return true;
        }
        case PvrForm::kPal4: {
            const int32_t groups = (side + 1) / 2;
            if (static_cast<uint64_t>(groups) * groups * 2 > srcSize) return false;
            if (side >= 16) {
                if (WideForms() && side >= 32) Pal4TilesAvx2(src, side, dst, static_cast<size_t>(pitch));
                else Pal4Tiles(src, side, dst, static_cast<size_t>(pitch));
                return true;
            }
            const TwiddleColumns cols(groups);
            for (int32_t gy = 0; gy < groups; ++gy) {
                const uint32_t yPart = SpreadBits(static_cast<uint32_t>(gy));
                for (int32_t gx = 0; gx < groups; ++gx) {
                    const uint8_t* p = src + static_cast<size_t>(cols.xs[gx] | yPart) * 2;
                    const int32_t x = gx * 2, y = gy * 2;
                    const uint8_t v[4] = {static_cast<uint8_t>(p[0] & 15), static_cast<uint8_t>(p[1] & 15),
                                          static_cast<uint8_t>(p[0] >> 4), static_cast<uint8_t>(p[1] >> 4)};
                    const int32_t px[4] = {x, x + 1, x, x + 1};
                    const int32_t py[4] = {y, y, y + 1, y + 1};
                    for (int32_t i = 0; i < 4; ++i)
                        if (px[i] < side && py[i] < side) dst[static_cast<size_t>(py[i]) * pitch + px[i]] = v[i];
                }
            }
            return true;
        }
        case PvrForm::kVq: {
            if (!codebook || bpp != 2) return false;
            const size_t entries = codebookSize / 8;
            const int32_t blocks = (side + 1) / 2;
            const size_t indexBytes = VqIndexBytes(side);
            if (indexBytes > srcSize) return false;
            // Every index must name a codebook entry; a stray index refuses the level.
            if (!AllBelow(src, static_cast<size_t>(blocks) * blocks, entries)) return false;
            if (side >= 16) {
                if (WideForms())
                    VqTilesAvx2(src, codebook, entries < 256 ? entries : 256, side, dst, static_cast<size_t>(pitch));
                else VqTiles(src, codebook, entries < 256 ? entries : 256, side, dst, static_cast<size_t>(pitch));
                return true;
            }
            const TwiddleColumns cols(blocks);
            for (int32_t by = 0; by < blocks; ++by) {
                const uint32_t yPart = SpreadBits(static_cast<uint32_t>(by));
                for (int32_t bx = 0; bx < blocks; ++bx) {
                    const uint8_t* e = codebook + static_cast<size_t>(src[cols.xs[bx] | yPart]) * 8;
                    const int32_t x = bx * 2, y = by * 2;
                    const int32_t px[4] = {x, x, x + 1, x + 1};
                    const int32_t py[4] = {y, y + 1, y, y + 1};
                    for (int32_t i = 0; i < 4; ++i)
                        if (px[i] < side && py[i] < side)
                            std::memcpy(dst + static_cast<size_t>(py[i]) * pitch + px[i] * 2, e + i * 2, 2);
                }
            }
            return true;
        }
        default: return false;
    }
}

// ------------------------------------------------------------ device path

namespace {

// A new texture of one level, or of a full chain, through the render engine;
// null when there is no device or it refuses.
rc::RenderTexture* CreateDeviceTexture(int32_t width, int32_t height, int32_t format, int32_t levels) {
    if (!rc::GetRenderDevice()) return nullptr;
    auto* texture = new rc::RenderTexture();
    if (!texture->Create(1, width, height, 1, format, levels, rc::kPoolManaged, 0)) {
        delete texture;
        return nullptr;
    }
    return texture;
}

}  // namespace

void vxDecodeGvrTexture(VxTexTableEntry* entry, const uint8_t* pixels, size_t available) {
    if (!entry || !entry->info) return;
    VxTexDescriptor& d = entry->info->desc;
    d.texture = nullptr;
    const int32_t format = vxGvrDeviceFormat(d.formatCode);
    if (format == 0 || !pixels || d.width < 1 || d.height < 1) return;
    if (vxGvrSourceSize(d.formatCode, d.width, d.height) > available) return;
    const bool mip = (d.flags & kVxTexMipmapped) != 0;
    rc::RenderTexture* texture = CreateDeviceTexture(d.width, d.height, format, mip ? 0 : 1);
    if (!texture) return;
    rc::LockRecord lock;
    if (texture->Lock(0, &lock, rc::kLockNone)) {
        vxConvertGvrPixels(d.formatCode, pixels, available, d.width, d.height, static_cast<uint8_t*>(lock.bits),
                           lock.pitch);
        texture->Unlock();
        if (mip && texture->levels > 1) rc::GetRenderDevice()->GenerateMipLevels(texture);
    }
    d.texture = texture;
    const uint32_t pixelsCount = static_cast<uint32_t>(d.width) * static_cast<uint32_t>(d.height);
    d.dataSize = d.formatCode == kGvrFormatCmpr ? pixelsCount / 2 : pixelsCount * (format == rc::kFormatA8 ? 1 : 4);
}

void vxDecodePvrTexture(VxTexTableEntry* entry, const uint8_t* pixels, size_t available) {
    if (!entry || !entry->info) return;
    VxTexDescriptor& d = entry->info->desc;
    d.texture = nullptr;
    const int32_t format = vxPvrDeviceFormat(d.formatCode);
    if (format == 0 || !pixels || d.width < 1 || d.height < 1) return;
    const uint32_t dataFormat = d.sourceFormat >> 24;
    const int32_t bpp = vxPvrBytesPerPixel(d.formatCode);
    VxPvrLayout layout;
    const bool convertible = vxPvrLayout(dataFormat, d.formatCode, d.width, d.height, &layout);
    // Every level is converted before the texture is made, so data that does not
    // hold its layout (too short, or a codebook index past the codebook) makes no
    // texture at all.
    std::vector<std::vector<uint8_t>> levels;
    if (!convertible) {
        // No converter: the texture is left empty, but only when the data could
        // hold its pixels.
        if (static_cast<uint64_t>(d.width) * static_cast<uint64_t>(d.height) * static_cast<uint64_t>(bpp) > available)
            return;
    } else {
        if (layout.total > available) return;
        const uint8_t* codebook = layout.codebookSize ? pixels + layout.codebookOffset : nullptr;
        levels.resize(static_cast<size_t>(layout.levels));
        for (int32_t k = 0; k < layout.levels; ++k) {
            const int32_t w = layout.levels > 1 ? d.width >> k : d.width;
            const int32_t h = layout.levels > 1 ? d.height >> k : d.height;
            levels[k].resize(static_cast<size_t>(w) * h * bpp);
            if (!vxConvertPvrLevel(dataFormat, d.formatCode, pixels + layout.levelOffset[k], layout.levelSize[k],
                                   codebook, layout.codebookSize, w, h, levels[k].data(), w * bpp))
                return;
        }
    }
    int32_t levelCount = 1;
    if (vxPvrHasMipmaps(dataFormat)) levelCount = convertible ? layout.levels : 0;
    rc::RenderTexture* texture = CreateDeviceTexture(d.width, d.height, format, levelCount);
    if (!texture) return;
    for (int32_t k = 0; k < static_cast<int32_t>(levels.size()) && k < texture->levels; ++k) {
        rc::LockRecord lock;
        if (!texture->Lock(k, &lock, rc::kLockNone)) continue;
        const int32_t w = layout.levels > 1 ? d.width >> k : d.width;
        const int32_t h = layout.levels > 1 ? d.height >> k : d.height;
        const size_t row = static_cast<size_t>(w) * bpp;
        for (int32_t y = 0; y < h; ++y)
            std::memcpy(static_cast<uint8_t*>(lock.bits) + static_cast<size_t>(y) * lock.pitch, &levels[k][y * row],
                        row);
        texture->Unlock();
    }
    d.texture = texture;
    d.dataSize = static_cast<uint32_t>(d.width) * static_cast<uint32_t>(d.height) * static_cast<uint32_t>(bpp);
}
