// Format facts shared by the stand-in and D3DX: sizes and the GL form of each.
#include <immintrin.h>

#include <cstring>

#include "platform/crt.h"
#include "platform/d3d9/d3d9_gl.h"

namespace d3d9 {

uint32_t BitsPerPixel(D3DFORMAT f) {
    switch (f) {
        case D3DFMT_R8G8B8: return 24;
        case D3DFMT_R5G6B5: case D3DFMT_X1R5G5B5: case D3DFMT_A1R5G5B5: case D3DFMT_A4R4G4B4:
        case D3DFMT_D16_LOCKABLE: case D3DFMT_D16: case D3DFMT_R16F:
            return 16;
        case D3DFMT_A8: case D3DFMT_L8: case D3DFMT_DXT2: case D3DFMT_DXT3: case D3DFMT_DXT4: case D3DFMT_DXT5:
            return 8;
        case D3DFMT_DXT1: return 4;
        case D3DFMT_A16B16G16R16: case D3DFMT_A16B16G16R16F: case D3DFMT_G32R32F: return 64;
        case D3DFMT_A32B32G32R32F: return 128;
        case D3DFMT_A8R8G8B8: case D3DFMT_X8R8G8B8: case D3DFMT_A2B10G10R10: case D3DFMT_A8B8G8R8:
        case D3DFMT_A2R10G10B10: case D3DFMT_D32: case D3DFMT_D24S8: case D3DFMT_D24X8:
        case D3DFMT_D32F_LOCKABLE: case D3DFMT_G16R16F: case D3DFMT_R32F:
            return 32;
        default: return 0;
    }
}

bool IsBlockCompressed(D3DFORMAT f) {
    return f == D3DFMT_DXT1 || f == D3DFMT_DXT2 || f == D3DFMT_DXT3 || f == D3DFMT_DXT4 || f == D3DFMT_DXT5;
}

bool IsDepthFormat(D3DFORMAT f) {
    return f == D3DFMT_D16_LOCKABLE || f == D3DFMT_D32 || f == D3DFMT_D24S8 || f == D3DFMT_D24X8 ||
           f == D3DFMT_D16 || f == D3DFMT_D32F_LOCKABLE;
}

uint32_t LevelPitch(D3DFORMAT f, uint32_t width) {
    if (IsBlockCompressed(f)) {
        uint32_t blocks = (width + 3) / 4;
        if (blocks == 0) blocks = 1;
        return blocks * (f == D3DFMT_DXT1 ? 8u : 16u);
    }
    return width * (BitsPerPixel(f) / 8);
}

uint32_t LevelRows(D3DFORMAT f, uint32_t height) {
    if (IsBlockCompressed(f)) {
        uint32_t rows = (height + 3) / 4;
        return rows == 0 ? 1 : rows;
    }
    return height;
}

GlFormat GlFormatOf(D3DFORMAT f) {
    auto make = [](GLenum internal, GLenum format, GLenum type) {
        GlFormat r;
        r.internal = internal;
        r.format = format;
        r.type = type;
        r.swizzle[0] = GL_RED;
        r.swizzle[1] = GL_GREEN;
        r.swizzle[2] = GL_BLUE;
        r.swizzle[3] = GL_ALPHA;
        return r;
    };
    GlFormat g;
    switch (f) {
        case D3DFMT_A8R8G8B8: g = make(GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE); break;
        case D3DFMT_X8R8G8B8: g = make(GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE); g.swizzle[3] = GL_ONE; break;
        case D3DFMT_R8G8B8: g = make(GL_RGB8, GL_BGR, GL_UNSIGNED_BYTE); break;
        case D3DFMT_R5G6B5: g = make(GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5); break;
        case D3DFMT_X1R5G5B5:
            g = make(GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV);
            g.swizzle[3] = GL_ONE;
            break;
        case D3DFMT_A1R5G5B5: g = make(GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV); break;
        case D3DFMT_A4R4G4B4: g = make(GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV); break;
        case D3DFMT_A8:
            g = make(GL_R8, GL_RED, GL_UNSIGNED_BYTE);
            g.swizzle[0] = g.swizzle[1] = g.swizzle[2] = GL_ZERO;
            g.swizzle[3] = GL_RED;
            break;
        case D3DFMT_L8:
            g = make(GL_R8, GL_RED, GL_UNSIGNED_BYTE);
            g.swizzle[0] = g.swizzle[1] = g.swizzle[2] = GL_RED;
            g.swizzle[3] = GL_ONE;
            break;
        case D3DFMT_A8B8G8R8: g = make(GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE); break;
        case D3DFMT_A2B10G10R10: g = make(GL_RGB10_A2, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV); break;
        case D3DFMT_A2R10G10B10: g = make(GL_RGB10_A2, GL_BGRA, GL_UNSIGNED_INT_2_10_10_10_REV); break;
        case D3DFMT_A16B16G16R16: g = make(GL_RGBA16, GL_RGBA, GL_UNSIGNED_SHORT); break;
        case D3DFMT_DXT1: g = make(0x83F1, 0, 0); g.compressed = true; break;  // S3TC DXT1 RGBA
        case D3DFMT_DXT2: case D3DFMT_DXT3: g = make(0x83F2, 0, 0); g.compressed = true; break;
        case D3DFMT_DXT4: case D3DFMT_DXT5: g = make(0x83F3, 0, 0); g.compressed = true; break;
        case D3DFMT_R16F: g = make(GL_R16F, GL_RED, GL_HALF_FLOAT); break;
        case D3DFMT_G16R16F: g = make(GL_RG16F, GL_RG, GL_HALF_FLOAT); break;
        case D3DFMT_A16B16G16R16F: g = make(GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT); break;
        case D3DFMT_R32F: g = make(GL_R32F, GL_RED, GL_FLOAT); break;
        case D3DFMT_G32R32F: g = make(GL_RG32F, GL_RG, GL_FLOAT); break;
        case D3DFMT_A32B32G32R32F: g = make(GL_RGBA32F, GL_RGBA, GL_FLOAT); break;
        case D3DFMT_D16: case D3DFMT_D16_LOCKABLE:
            g = make(GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT);
            g.depth = true;
            break;
        case D3DFMT_D32: g = make(GL_DEPTH_COMPONENT32, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT); g.depth = true; break;
        case D3DFMT_D32F_LOCKABLE:
            g = make(GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT);
            g.depth = true;
            break;
        case D3DFMT_D24S8:
            g = make(GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8);
            g.depth = g.stencil = true;
            break;
        case D3DFMT_D24X8:
            g = make(GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT);
            g.depth = true;
            break;
        default: break;
    }
    return g;
}

}  // namespace d3d9

namespace d3d9 {
namespace {

void Color565(uint16_t c, uint8_t out[3]) {
    out[0] = static_cast<uint8_t>(((c >> 11) & 31) * 255 / 31);
    out[1] = static_cast<uint8_t>(((c >> 5) & 63) * 255 / 63);
    out[2] = static_cast<uint8_t>((c & 31) * 255 / 31);
}

// The four colours of a DXT1 block as B, G, R, A bytes in one little-endian
// word each; in the three-colour form the fourth is transparent black. Worked
// in 16-bit lanes (blue, green, red, alpha of both end points), both forms at
// once, one chosen by a mask. The divisions are exact multiply-high forms:
// x * 255 / 31 = (x * 255 * 33826) >> 20, x * 255 / 63 = (x * 255 * 16645) >> 20
// and y / 3 = (y * 21846) >> 16 over the ranges used here.
void Dxt1Palette(const uint8_t* block, uint32_t out[4]) {
    const int c0 = block[0] | block[1] << 8;
    const int c1 = block[2] | block[3] << 8;
    const __m128i ends = _mm_set_epi16(0, static_cast<short>(c1 >> 11), static_cast<short>((c1 >> 5) & 63),
                                       static_cast<short>(c1 & 31), 0, static_cast<short>(c0 >> 11),
                                       static_cast<short>((c0 >> 5) & 63), static_cast<short>(c0 & 31));
    const __m128i scale = _mm_set_epi16(0, 33826, 16645, 33826, 0, 33826, 16645, 33826);
    __m128i e = _mm_srli_epi16(_mm_mulhi_epu16(_mm_mullo_epi16(ends, _mm_set1_epi16(255)), scale), 4);
    const __m128i alpha = _mm_set_epi16(255, 0, 0, 0, 255, 0, 0, 0);
    e = _mm_or_si128(e, alpha);                     // e0 in the low lanes, e1 in the high lanes
    const __m128i swapped = _mm_shuffle_epi32(e, 0x4E);  // e1 low, e0 high
    // Low lanes: 2 e0 + e1 (colour 2); high lanes: 2 e1 + e0 (colour 3).
    const __m128i thirds = _mm_mulhi_epu16(_mm_add_epi16(_mm_add_epi16(e, e), swapped), _mm_set1_epi16(21846));
    const __m128i halves = _mm_srli_epi16(_mm_add_epi16(e, swapped), 1);
    const __m128i four = _mm_set1_epi16(static_cast<short>(c0 > c1 ? -1 : 0));
    // Three-colour form: colour 2 is the half way point, colour 3 transparent black.
    const __m128i threeForm = _mm_unpacklo_epi64(halves, _mm_setzero_si128());
    const __m128i mixed = _mm_or_si128(_mm_and_si128(four, thirds), _mm_andnot_si128(four, threeForm));
    // Alpha of the mixed colours: 255 (thirds of 255 and 255), or as set above.
    const __m128i bytes = _mm_packus_epi16(e, mixed);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), bytes);
}

// One DXT1 block: the palette once, then each of its rows written as four words
// into its output row (only `rows` rows and `cols` columns, for blocks on the
// right and bottom edges).
void Dxt1Block(const uint8_t* src, uint32_t rows, uint32_t cols, uint8_t* row, size_t pitch) {
    uint32_t palette[4];
    Dxt1Palette(src, palette);
    for (uint32_t y = 0; y < rows; ++y, row += pitch) {
        const uint32_t bits = src[4 + y];
        const uint32_t px[4] = {palette[bits & 3], palette[(bits >> 2) & 3], palette[(bits >> 4) & 3],
                                palette[bits >> 6]};
        if (cols == 4) std::memcpy(row, px, 16);
        else std::memcpy(row, px, cols * 4);
    }
}

// A row of `blocks` whole blocks into four output rows.
void Dxt1BlockRowSse2(const uint8_t* src, uint32_t blocks, uint8_t* row, size_t pitch) {
    for (uint32_t i = 0; i < blocks; ++i, src += 8, row += 16) Dxt1Block(src, 4, 4, row, pitch);
}

// The same two blocks per step, one in each 128-bit lane. The palettes are
// worked as in Dxt1Palette, from end points spread over the lanes by shuffles
// and fields brought down by multiply-high (green by 2^11, red by 2^5); each
// output row of both blocks is then one dword permute of the palettes by the
// index bits, shifted so each texel's two bits are the low bits of its dword.
__attribute__((target("avx2"))) void Dxt1BlockRowAvx2(const uint8_t* src, uint32_t blocks, uint8_t* row,
                                                      size_t pitch) {
    const __m256i fieldMask = _mm256_setr_epi16(0x1F, 0x7E0, -0x800, 0, 0x1F, 0x7E0, -0x800, 0, 0x1F, 0x7E0,
                                                -0x800, 0, 0x1F, 0x7E0, -0x800, 0);
    const __m256i down = _mm256_setr_epi16(0, 1 << 11, 1 << 5, 0, 0, 1 << 11, 1 << 5, 0, 0, 1 << 11, 1 << 5, 0, 0,
                                           1 << 11, 1 << 5, 0);
    const __m256i scale = _mm256_setr_epi16(-31710, 16645, -31710, 0, -31710, 16645, -31710, 0, -31710, 16645,
                                            -31710, 0, -31710, 16645, -31710, 0);  // 33826 as a 16-bit lane
    const __m256i alpha = _mm256_setr_epi16(0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255);
    const __m256i sign = _mm256_set1_epi16(-0x8000);
    uint32_t i = 0;
    for (; i + 2 <= blocks; i += 2, src += 16, row += 32) {
        const __m256i pair = _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src)));
        // Each lane: its block's end points c0, c1 in every dword, then
        // c0 in the low four 16-bit lanes and c1 in the high four.
        const __m256i ends = _mm256_permutevar8x32_epi32(pair, _mm256_setr_epi32(0, 0, 0, 0, 2, 2, 2, 2));
        const __m256i c = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(ends, 0x00), 0x55);
        const __m256i masked = _mm256_and_si256(c, fieldMask);
        const __m256i fields = _mm256_blend_epi16(_mm256_mulhi_epu16(masked, down), masked, 0x11);
        __m256i e = _mm256_srli_epi16(_mm256_mulhi_epu16(_mm256_mullo_epi16(fields, _mm256_set1_epi16(255)), scale), 4);
        e = _mm256_or_si256(e, alpha);
        const __m256i swapped = _mm256_shuffle_epi32(e, 0x4E);
        const __m256i thirds =
            _mm256_mulhi_epu16(_mm256_add_epi16(_mm256_add_epi16(e, e), swapped), _mm256_set1_epi16(21846));
        const __m256i halves = _mm256_srli_epi16(_mm256_add_epi16(e, swapped), 1);
        // c0 > c1 (unsigned) in the low four 16-bit lanes, copied to the high four.
        const __m256i greater = _mm256_cmpgt_epi16(_mm256_xor_si256(c, sign),
                                                   _mm256_xor_si256(_mm256_shuffle_epi32(c, 0x4E), sign));
        const __m256i four = _mm256_shuffle_epi32(greater, 0x44);
        const __m256i threeForm = _mm256_unpacklo_epi64(halves, _mm256_setzero_si256());
        const __m256i mixed = _mm256_or_si256(_mm256_and_si256(four, thirds), _mm256_andnot_si256(four, threeForm));
        const __m256 palettes = _mm256_castsi256_ps(_mm256_packus_epi16(e, mixed));
        const __m256i bits = _mm256_permutevar8x32_epi32(pair, _mm256_setr_epi32(1, 1, 1, 1, 3, 3, 3, 3));
        uint8_t* out = row;
        for (int y = 0; y < 4; ++y, out += pitch) {
            const __m256i shifts = _mm256_add_epi32(_mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6), _mm256_set1_epi32(8 * y));
            const __m256 texels = _mm256_permutevar_ps(palettes, _mm256_srlv_epi32(bits, shifts));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_castps_si256(texels));
        }
    }
    if (i < blocks) Dxt1Block(src, 4, 4, row, pitch);
}

// The same four blocks per step, one in each 128-bit lane of 512-bit
// registers: each output row of the four blocks is one store of 64 bytes.
// The compiler's own 512-bit helpers start from an undefined register, which
// it then reports as maybe uninitialised.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
__attribute__((target("avx2,avx512f,avx512bw"))) void Dxt1BlockRow512(const uint8_t* src, uint32_t blocks,
                                                                      uint8_t* row, size_t pitch) {
    const __m512i fieldMask = _mm512_set4_epi32(0x00000000 | 0xF800, 0x07E0001F, 0xF800, 0x07E0001F);
    const __m512i down = _mm512_set4_epi32(0x00000000 | (1 << 5), (1 << 11) << 16, 1 << 5, (1 << 11) << 16);
    const __m512i scale = _mm512_set4_epi32(33826, 16645 << 16 | 33826, 33826, 16645 << 16 | 33826);
    const __m512i alpha = _mm512_set4_epi32(255 << 16, 0, 255 << 16, 0);
    const __m512i sign = _mm512_set1_epi16(-0x8000);
    const __m512i endsOrder = _mm512_set_epi32(6, 6, 6, 6, 4, 4, 4, 4, 2, 2, 2, 2, 0, 0, 0, 0);
    const __m512i bitsOrder = _mm512_set_epi32(7, 7, 7, 7, 5, 5, 5, 5, 3, 3, 3, 3, 1, 1, 1, 1);
    uint32_t i = 0;
    for (; i + 4 <= blocks; i += 4, src += 32, row += 64) {
        const __m512i four = _mm512_castsi256_si512(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(src)));
        // Each lane: its block's end points c0, c1 in every dword, then c0 in
        // the low four 16-bit lanes and c1 in the high four.
        const __m512i ends = _mm512_permutexvar_epi32(endsOrder, four);
        const __m512i c = _mm512_shufflehi_epi16(_mm512_shufflelo_epi16(ends, 0x00), 0x55);
        const __m512i masked = _mm512_and_si512(c, fieldMask);
        const __m512i fields = _mm512_mask_blend_epi16(0x11111111u, _mm512_mulhi_epu16(masked, down), masked);
        __m512i e = _mm512_srli_epi16(_mm512_mulhi_epu16(_mm512_mullo_epi16(fields, _mm512_set1_epi16(255)), scale),
                                      4);
        e = _mm512_or_si512(e, alpha);
        const __m512i swapped = _mm512_shuffle_epi32(e, _MM_PERM_BADC);
        const __m512i thirds =
            _mm512_mulhi_epu16(_mm512_add_epi16(_mm512_add_epi16(e, e), swapped), _mm512_set1_epi16(21846));
        const __m512i halves = _mm512_srli_epi16(_mm512_add_epi16(e, swapped), 1);
        // c0 > c1 (unsigned) in the low four 16-bit lanes, copied to the high four.
        const __m512i greater = _mm512_movm_epi16(_mm512_cmpgt_epi16_mask(
            _mm512_xor_si512(c, sign), _mm512_xor_si512(_mm512_shuffle_epi32(c, _MM_PERM_BADC), sign)));
        const __m512i fourColours = _mm512_shuffle_epi32(greater, _MM_PERM_BABA);
        const __m512i threeForm = _mm512_unpacklo_epi64(halves, _mm512_setzero_si512());
        const __m512i mixed =
            _mm512_or_si512(_mm512_and_si512(fourColours, thirds), _mm512_andnot_si512(fourColours, threeForm));
        const __m512 palettes = _mm512_castsi512_ps(_mm512_packus_epi16(e, mixed));
        const __m512i bits = _mm512_permutexvar_epi32(bitsOrder, four);
        uint8_t* out = row;
        for (int y = 0; y < 4; ++y, out += pitch) {
            const __m512i shifts = _mm512_add_epi32(_mm512_set4_epi32(6, 4, 2, 0), _mm512_set1_epi32(8 * y));
            const __m512 texels = _mm512_permutevar_ps(palettes, _mm512_srlv_epi32(bits, shifts));
            _mm512_storeu_si512(out, _mm512_castps_si512(texels));
        }
    }
    if (i < blocks) Dxt1BlockRowAvx2(src, blocks - i, row, pitch);
}
#pragma GCC diagnostic pop

// Whether the 256-bit form runs: where the processor has it, unless a test
// turned it off.
bool& WideForms() {
    static bool on = crt::HasAvx2();
    return on;
}

// Whether the processor has the 512-bit form.
bool Has512BitForm() {
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
    }();
    return has;
}

// Whether the 512-bit form runs: with the 256-bit form, where the processor
// has it, unless a test turned it off.
bool& Forms512() {
    static bool on = Has512BitForm();
    return on;
}

// DXT1 a row of blocks at a time: the whole blocks of a row four output rows
// high in one pass, blocks on the right and bottom edges clipped.
void DecodeDxt1(const uint8_t* src, uint32_t w, uint32_t h, uint8_t* out) {
    const uint32_t bw = (w + 3) / 4, bh = (h + 3) / 4;
    const size_t pitch = static_cast<size_t>(w) * 4;
    const auto blockRow = Forms512() ? Dxt1BlockRow512 : (WideForms() ? Dxt1BlockRowAvx2 : Dxt1BlockRowSse2);
    for (uint32_t by = 0; by < bh; ++by) {
        const uint32_t rows = h - by * 4 < 4 ? h - by * 4 : 4;
        uint8_t* row = out + static_cast<size_t>(by) * 4 * pitch;
        uint32_t bx = 0;
        if (rows == 4) {
            bx = w / 4;
            blockRow(src, bx, row, pitch);
            src += static_cast<size_t>(bx) * 8;
        }
        for (; bx < bw; ++bx, src += 8) {
            const uint32_t cols = w - bx * 4 < 4 ? w - bx * 4 : 4;
            Dxt1Block(src, rows, cols, row + static_cast<size_t>(bx) * 16, pitch);
        }
    }
}

}  // namespace

bool DecodeBlocksWideForms(bool allowed) {
    WideForms() = allowed && crt::HasAvx2();
    Forms512() = WideForms() && Has512BitForm();
    return WideForms();
}

bool DecodeBlocks512BitForm(bool allowed) {
    Forms512() = allowed && WideForms() && Has512BitForm();
    return Forms512();
}

bool DecodeBlocks(D3DFORMAT f, const uint8_t* src, size_t size, uint32_t w, uint32_t h, std::vector<uint8_t>* bgra) {
    if (!IsBlockCompressed(f) || !src || !bgra) return false;
    const uint32_t bw = (w + 3) / 4, bh = (h + 3) / 4;
    const size_t blockBytes = f == D3DFMT_DXT1 ? 8 : 16;
    if (static_cast<size_t>(bw) * bh * blockBytes > size) return false;
    if (f == D3DFMT_DXT1) {
        // Every pixel is written, so a vector of the right size is used as it is.
        bgra->resize(static_cast<size_t>(w) * h * 4);
        if (!bgra->empty()) DecodeDxt1(src, w, h, bgra->data());
        return true;
    }
    bgra->assign(static_cast<size_t>(w) * h * 4, 0);
    for (uint32_t by = 0; by < bh; ++by) {
        for (uint32_t bx = 0; bx < bw; ++bx) {
            const uint8_t* b = src + (static_cast<size_t>(by) * bw + bx) * blockBytes;
            const uint8_t* color = blockBytes == 16 ? b + 8 : b;
            uint8_t alpha[16];
            for (uint8_t& a : alpha) a = 255;
            if (f == D3DFMT_DXT2 || f == D3DFMT_DXT3) {
                for (int i = 0; i < 16; ++i) alpha[i] = static_cast<uint8_t>(((b[i / 2] >> ((i & 1) * 4)) & 15) * 17);
            } else if (f == D3DFMT_DXT4 || f == D3DFMT_DXT5) {
                uint8_t a[8] = {b[0], b[1]};
                if (a[0] > a[1])
                    for (int i = 1; i < 7; ++i) a[i + 1] = static_cast<uint8_t>(((7 - i) * a[0] + i * a[1]) / 7);
                else {
                    for (int i = 1; i < 5; ++i) a[i + 1] = static_cast<uint8_t>(((5 - i) * a[0] + i * a[1]) / 5);
                    a[6] = 0, a[7] = 255;
                }
                uint64_t bits = 0;
                for (int i = 0; i < 6; ++i) bits |= static_cast<uint64_t>(b[2 + i]) << (8 * i);
                for (int i = 0; i < 16; ++i) alpha[i] = a[(bits >> (3 * i)) & 7];
            }
            const uint16_t c0 = static_cast<uint16_t>(color[0] | color[1] << 8);
            const uint16_t c1 = static_cast<uint16_t>(color[2] | color[3] << 8);
            uint8_t rgb[4][3];
            Color565(c0, rgb[0]);
            Color565(c1, rgb[1]);
            bool transparent3 = false;
            for (int k = 0; k < 3; ++k) {
                if (c0 > c1 || blockBytes == 16) {
                    rgb[2][k] = static_cast<uint8_t>((2 * rgb[0][k] + rgb[1][k]) / 3);
                    rgb[3][k] = static_cast<uint8_t>((rgb[0][k] + 2 * rgb[1][k]) / 3);
                } else {
                    rgb[2][k] = static_cast<uint8_t>((rgb[0][k] + rgb[1][k]) / 2);
                    rgb[3][k] = 0;
                    transparent3 = true;
                }
            }
            const uint32_t idx = static_cast<uint32_t>(color[4] | color[5] << 8 | color[6] << 16) |
                                 (static_cast<uint32_t>(color[7]) << 24);
            for (int i = 0; i < 16; ++i) {
                const uint32_t x = bx * 4 + (i & 3), y = by * 4 + (i >> 2);
                if (x >= w || y >= h) continue;
                const uint32_t sel = (idx >> (2 * i)) & 3;
                uint8_t* p = bgra->data() + (static_cast<size_t>(y) * w + x) * 4;
                p[0] = rgb[sel][2];
                p[1] = rgb[sel][1];
                p[2] = rgb[sel][0];
                p[3] = (transparent3 && sel == 3) ? 0 : alpha[i];
            }
        }
    }
    return true;
}

}  // namespace d3d9
