#include "cri/sofdec/cft.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <emmintrin.h>
#include <immintrin.h>
#include <vector>

namespace {

uint16_t g_gindex[256][256];
uint16_t g_gtable[256][1024];
uint32_t g_rtable[256][256];
uint8_t g_btable[256][256];
CftLaneTable g_lanes;
bool g_ready = false;

int32_t g_probe[4] = {-1, -1, -1, -1};  // SSE2, SSE, MMX, AVX2

uint32_t ClampRound(double v) {
    if (v < 0) return 0;
    if (v > 255) return 255;
    return static_cast<uint32_t>(v + 0.5);
}

void Build() {
    for (int cb = 0; cb < 256; ++cb)
        for (int cr = 0; cr < 256; ++cr)
            g_gindex[cb][cr] =
                static_cast<uint16_t>(std::floor(2 * 0.392 * (cb - 128) + 2 * 0.813 * (cr - 128) + 0.5) + 308);
    for (int y = 0; y < 256; ++y) {
        const double luma = 1.164 * (y - 16);
        for (int k = 0; k < 1024; ++k) g_gtable[y][k] = static_cast<uint16_t>(ClampRound(luma - (k - 308) / 2.0) << 8);
        for (int c = 0; c < 256; ++c) {
            g_rtable[y][c] = ClampRound(luma + 1.596 * (c - 128)) << 16;
            g_btable[y][c] = static_cast<uint8_t>(ClampRound(luma + 2.017 * (c - 128)));
        }
    }
    for (int i = 0; i < 256; ++i) {
        const int16_t v = static_cast<int16_t>(std::lround(74.496 * (i - 16)) + 32);
        const int c = i - 128;
        const int16_t ty[4] = {v, v, v, 16320};
        const int16_t tcb[4] = {static_cast<int16_t>(std::lround(129.088 * c)),
                                static_cast<int16_t>(std::lround(-25.088 * c)), 0, 0};
        const int16_t tcr[4] = {0, static_cast<int16_t>(std::lround(-52.032 * c)),
                                static_cast<int16_t>(std::lround(102.144 * c)), 0};
        std::memcpy(g_lanes.lanes[i], ty, 8);
        std::memcpy(g_lanes.lanes[256 + i], tcb, 8);
        std::memcpy(g_lanes.lanes[512 + i], tcr, 8);
    }
    g_ready = true;
}

inline uint32_t PortablePixel(int y, int cb, int cr) {
    return 0xFF000000u | g_rtable[y][cr] | g_gtable[y][g_gindex[cb][cr]] | g_btable[y][cb];
}

// The chroma rows serving output row r: either one row (weight in a) or the
// field-aware blend of two rows ((wa x a + wb x b + 4) >> 3).
struct RowSource {
    int a, b, wa, wb;  // wb 0: row a unchanged
};

RowSource ChromaRow(CftChroma rule, int r, int height) {
    switch (rule) {
        case CftChroma::Prg:
        case CftChroma::Prg1smp: return {r / 2, 0, 8, 0};
        case CftChroma::Int1smp: return {2 * (r / 4) + r % 2, 0, 8, 0};
        case CftChroma::Int2smp: {
            if (r < 2) return {r, 0, 8, 0};
            const int g = 2 + (r - 2) / 4 * 4;
            if (g + 3 >= height) return {2 * (r / 4) + r % 2, 0, 8, 0};
            const int c0 = (g - 2) / 2;
            switch (r - g) {
                case 0: return {c0, c0 + 2, 5, 3};
                case 1: return {c0 + 1, c0 + 3, 7, 1};
                case 2: return {c0, c0 + 2, 1, 7};
                default: return {c0 + 1, c0 + 3, 3, 5};
            }
        }
    }
    return {0, 0, 8, 0};
}

// Widens one chroma row (cw samples and one repeated sample past the end) to one
// sample per pixel: even pixels take sample i, odd ones the rounded-up average of
// samples i and i + 1 (or sample i again without interpolation).
void Widen(const uint8_t* c, int cw, bool interpolate, uint8_t* out) {
    for (int i = 0; i < cw; ++i) {
        out[2 * i] = c[i];
        out[2 * i + 1] = interpolate ? static_cast<uint8_t>((c[i] + c[i + 1] + 1) >> 1) : c[i];
    }
}

// The same with SSE2, eight samples (sixteen pixels) per step; reads up to seven
// bytes past the repeated sample, which the caller's row holds.
void WidenSse2(const uint8_t* c, int cw, bool interpolate, uint8_t* out) {
    for (int i = 0; i < cw; i += 8) {
        const __m128i c0 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(c + i));
        const __m128i odd =
            interpolate ? _mm_avg_epu8(c0, _mm_loadl_epi64(reinterpret_cast<const __m128i*>(c + i + 1))) : c0;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i), _mm_unpacklo_epi8(c0, odd));
    }
}

// One chroma row the rule asks for: row a, or the blend (wa x a + wb x b + 4) >> 3.
void BlendRow(const uint8_t* ra, const uint8_t* rb, const RowSource& s, int cw, bool sse2, uint8_t* c) {
    if (s.wb == 0) {
        std::memcpy(c, ra, cw);
        return;
    }
    int i = 0;
    if (sse2) {
        const __m128i zero = _mm_setzero_si128(), four = _mm_set1_epi16(4);
        const __m128i wa = _mm_set1_epi16(static_cast<int16_t>(s.wa)), wb = _mm_set1_epi16(static_cast<int16_t>(s.wb));
        for (; i + 8 <= cw; i += 8) {
            const __m128i a = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(ra + i)), zero);
            const __m128i b = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(rb + i)), zero);
            const __m128i sum = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(a, wa), _mm_mullo_epi16(b, wb)), four);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(c + i), _mm_packus_epi16(_mm_srli_epi16(sum, 3), zero));
        }
    }
    for (; i < cw; ++i) c[i] = static_cast<uint8_t>((s.wa * ra[i] + s.wb * rb[i] + 4) >> 3);
}

// Walks the picture row by row: each output row gets its Y row and the chroma
// row the rule gives. The converter's Chroma step runs once per distinct chroma
// row (rows that share one share its work) and widens it to one Cb and one Cr
// sample per pixel; its Row step runs once per output row. A converter that
// reports sse2 gets its chroma rows blended with SSE2 (the same values).
template <typename Converter>
void Walk(const CftSrcBuf* src, const CftDstBuf* dst, CftChroma rule, Converter& conv) {
    const int w = dst->width, h = dst->height;
    if (w <= 0 || h <= 0) return;
    const int cw = (w + 1) / 2;
    const bool interpolate = rule == CftChroma::Prg || rule == CftChroma::Int2smp;
    // Chroma rows carry one repeated sample past their end (the last odd pixel
    // repeats the last sample) and zeros after it, up to the end of the last
    // eight-sample step of the SSE2 widening.
    const size_t line = static_cast<size_t>(cw + 1) / 8 * 8 + 16;
    std::vector<uint8_t> cb(line, 0), cr(line, 0);
    const int last_row_cb = std::max(0, src->cb.rows - 1), last_row_cr = std::max(0, src->cr.rows - 1);
    RowSource previous{-1, -1, -1, -1};
    for (int r = 0; r < h; ++r) {
        const RowSource s = ChromaRow(rule, r, h);
        if (s.a != previous.a || s.b != previous.b || s.wa != previous.wa || s.wb != previous.wb) {
            previous = s;
            auto row = [&](const CftPlane& p, int last, std::vector<uint8_t>& c) {
                BlendRow(p.data + std::min(s.a, last) * p.pitch, p.data + std::min(s.b, last) * p.pitch, s, cw,
                         conv.sse2, c.data());
                c[cw] = c[cw - 1];
            };
            row(src->cb, last_row_cb, cb);
            row(src->cr, last_row_cr, cr);
            conv.Chroma(cb.data(), cr.data(), cw, interpolate);
        }
        const uint8_t* yrow = src->y.data + r * src->y.pitch;
        uint32_t* out = reinterpret_cast<uint32_t*>(dst->data + static_cast<intptr_t>(r) * dst->pitch);
        conv.Row(yrow, out, w);
    }
}

struct PortableConverter {
    static constexpr bool sse2 = false;
    std::vector<uint8_t> cb, cr;  // one sample per pixel
    explicit PortableConverter(int w) : cb(2 * static_cast<size_t>(w / 2 + 1)), cr(cb.size()) {}
    void Chroma(const uint8_t* line_cb, const uint8_t* line_cr, int cw, bool interpolate) {
        Widen(line_cb, cw, interpolate, cb.data());
        Widen(line_cr, cw, interpolate, cr.data());
    }
    void Row(const uint8_t* y, uint32_t* out, int w) {
        for (int x = 0; x < w; ++x) out[x] = PortablePixel(y[x], cb[x], cr[x]);
    }
};

// The lane arithmetic through a lane table. The chroma lanes of a row (TCb + TCr
// + extra, added with wrap-around like the whole sum) are formed once per chroma
// row; each pixel then adds its TY entry, shifts and saturates. The SSE2 steps go
// four pixels at a time.
struct LaneConverter {
    const CftLaneTable* t;
    int32_t extra;
    bool sse2;
    std::vector<uint8_t> cb, cr;  // one sample per pixel
    std::vector<int16_t> chroma;  // four lanes per pixel

    LaneConverter(const CftLaneTable* table, int32_t add, int w)
        : t(table),
          extra(add),
          sse2(cft_IsSse2() == 1),
          cb(2 * static_cast<size_t>(w / 2 + 8)),
          cr(cb.size()),
          chroma(4 * static_cast<size_t>(w) + 8) {}

    static __m128i Two(const int16_t* a, const int16_t* b) {
        return _mm_castpd_si128(_mm_loadh_pd(_mm_castsi128_pd(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(a))),
                                             reinterpret_cast<const double*>(b)));
    }

    void Chroma(const uint8_t* line_cb, const uint8_t* line_cr, int cw, bool interpolate) {
        const int w = 2 * cw;
        int x = 0;
        if (sse2) {
            WidenSse2(line_cb, cw, interpolate, cb.data());
            WidenSse2(line_cr, cw, interpolate, cr.data());
            const __m128i add = _mm_set1_epi16(static_cast<int16_t>(extra));
            for (; x + 2 <= w; x += 2) {
                const __m128i sum = _mm_add_epi16(Two(t->lanes[256 + cb[x]], t->lanes[256 + cb[x + 1]]),
                                                  Two(t->lanes[512 + cr[x]], t->lanes[512 + cr[x + 1]]));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(&chroma[4 * x]), _mm_add_epi16(sum, add));
            }
        } else {
            Widen(line_cb, cw, interpolate, cb.data());
            Widen(line_cr, cw, interpolate, cr.data());
        }
        for (; x < w; ++x)
            for (int lane = 0; lane < 4; ++lane)
                chroma[4 * x + lane] =
                    static_cast<int16_t>(t->lanes[256 + cb[x]][lane] + t->lanes[512 + cr[x]][lane] + extra);
    }

    void Row(const uint8_t* y, uint32_t* out, int w) {
        int x = 0;
        if (sse2) {
            const __m128i* c = reinterpret_cast<const __m128i*>(chroma.data());
            for (; x + 4 <= w; x += 4) {
                const __m128i p01 = _mm_srai_epi16(
                    _mm_add_epi16(Two(t->lanes[y[x]], t->lanes[y[x + 1]]), _mm_loadu_si128(c + x / 2)), 6);
                const __m128i p23 = _mm_srai_epi16(
                    _mm_add_epi16(Two(t->lanes[y[x + 2]], t->lanes[y[x + 3]]), _mm_loadu_si128(c + x / 2 + 1)), 6);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(p01, p23));
            }
        }
        for (; x < w; ++x) {
            uint32_t pixel = 0;
            for (int lane = 0; lane < 4; ++lane) {
                const int16_t sum = static_cast<int16_t>(t->lanes[y[x]][lane] + chroma[4 * x + lane]);
                pixel |= static_cast<uint32_t>(std::clamp(sum >> 6, 0, 255)) << (8 * lane);
            }
            out[x] = pixel;
        }
    }
};

// The static lane table's entries are round(k x n / 125) for a sample k (Y - 16,
// or Cb or Cr - 128) and a numerator n. Written as I x s + q(s) + c for the
// sample s itself (I the whole part of n / 125, c the entry at s = 0), the rest
// q(s) rises by n / 125 - I per step; it comes from the sample held in the high
// byte of a 16-bit lane (256 s) through one unsigned multiply-high, an add and a
// shift, and I x s from a second multiply-high by 256 |I|. The constants below
// give q exactly for every sample (checked here at compile time against the
// plain rounding), so the SSE2 form computes every entry, the same to the bit,
// from the samples themselves, sixteen pixels at a time.
struct LaneTerm {
    int32_t numerator;  // n: the entry is round(k x n / 125)
    int32_t centre;     // k = sample - centre
    int32_t magic;      // q(s) = ((256 s x magic) >> 16 + add) >> shift
    int32_t add;
    int32_t shift;

    constexpr int32_t I() const { return numerator >= 0 ? numerator / 125 : -((-numerator + 124) / 125); }
    constexpr int32_t High(int32_t s) const { return (256 * s * magic) >> 16; }
    // What the form computes for sample s before the constant.
    constexpr int32_t Variable(int32_t s) const { return I() * s + ((High(s) + add) >> shift); }
    // The entry by plain rounding: k x n / 125 never falls on a half.
    constexpr int32_t Exact(int32_t s) const {
        const int32_t k = s - centre;
        const int32_t twice = 2 * k * numerator + (k * numerator >= 0 ? 125 : -125);
        return twice / 250;
    }
    // The constant that makes Variable(s) + Constant() the entry.
    constexpr int32_t Constant() const { return Exact(0) - Variable(0); }
    constexpr bool Holds() const {
        if (magic > 65535 || 256 * (I() < 0 ? -I() : I()) > 65535) return false;
        for (int32_t s = 0; s < 256; ++s)
            if (High(s) + add > 65535 || Variable(s) + Constant() != Exact(s)) return false;
        return true;
    }
};

// 74.496 = 9,312 / 125; 129.088, -25.088, -52.032 and 102.144 likewise.
constexpr LaneTerm kTermY{9312, 16, 8127, 36, 6};
constexpr LaneTerm kTermCbB{16136, 128, 722, 7, 5};
constexpr LaneTerm kTermCbG{-3136, 128, 7470, 25, 5};
constexpr LaneTerm kTermCrG{-6504, 128, 7930, 19, 5};
constexpr LaneTerm kTermCrR{12768, 128, 590, 1, 4};
static_assert(kTermY.Holds() && kTermCbB.Holds() && kTermCbG.Holds() && kTermCrG.Holds() && kTermCrR.Holds());
static_assert(kTermY.Exact(0) == -1192 && kTermY.Exact(255) == 17805 && kTermCbB.Exact(0) == -16523 &&
              kTermCbG.Exact(0) == 3211 && kTermCrG.Exact(0) == 6660 && kTermCrR.Exact(0) == -13074);

// One term in SSE2 for eight samples held in the high bytes of 16-bit lanes. The
// result wraps like the lane arithmetic; a negative I subtracts |I| x s.
template <const LaneTerm& T>
__m128i Term(__m128i high) {
    constexpr int16_t whole = static_cast<int16_t>(256 * (T.I() < 0 ? -T.I() : T.I()));
    const __m128i q = _mm_srli_epi16(
        _mm_add_epi16(_mm_mulhi_epu16(high, _mm_set1_epi16(static_cast<int16_t>(T.magic))), _mm_set1_epi16(T.add)),
        T.shift);
    const __m128i i = _mm_mulhi_epu16(high, _mm_set1_epi16(whole));
    if constexpr (T.I() < 0) return _mm_sub_epi16(q, i);
    else return _mm_add_epi16(q, i);
}

#define CFT_AVX2 __attribute__((target("avx2")))

// The same for sixteen samples with AVX2.
template <const LaneTerm& T>
CFT_AVX2 __m256i Term256(__m256i high) {
    constexpr int16_t whole = static_cast<int16_t>(256 * (T.I() < 0 ? -T.I() : T.I()));
    const __m256i q =
        _mm256_srli_epi16(_mm256_add_epi16(_mm256_mulhi_epu16(high, _mm256_set1_epi16(static_cast<int16_t>(T.magic))),
                                           _mm256_set1_epi16(static_cast<int16_t>(T.add))),
                          T.shift);
    const __m256i i = _mm256_mulhi_epu16(high, _mm256_set1_epi16(whole));
    if constexpr (T.I() < 0) return _mm256_sub_epi16(q, i);
    else return _mm256_add_epi16(q, i);
}

// The lane arithmetic of the static lane table with SSE2 (see LaneTerm), sixteen
// pixels per step: from eight samples of each chroma row it widens the chroma and
// forms the B, G and R chroma sums with the extra and all constants (TY's
// included); per pixel it adds the Y term, shifts, packs with saturation and
// interleaves B, G, R and the constant alpha. Where the processor runs AVX2 the
// same arithmetic goes thirty-two pixels per step first. The last pixels of a row
// narrower than a step go one at a time through sums kept in the arrays.
struct StaticLaneConverter {
    const CftLaneTable* t;
    int16_t add_b, add_g, add_r;  // constants of each lane
    uint8_t alpha;
    bool avx2;
    std::vector<int16_t> sum_b, sum_g, sum_r;

    StaticLaneConverter(int32_t extra, int w) : t(&g_lanes), avx2(cft_IsAvx2() == 1) {
        const int32_t y = kTermY.Constant() + 32 + extra;  // TY's constant, its rounding half, the extra
        add_b = static_cast<int16_t>(y + kTermCbB.Constant());
        add_g = static_cast<int16_t>(y + kTermCbG.Constant() + kTermCrG.Constant());
        add_r = static_cast<int16_t>(y + kTermCrR.Constant());
        alpha = static_cast<uint8_t>(std::clamp(static_cast<int16_t>(g_lanes.lanes[0][3] + extra) >> 6, 0, 255));
        const size_t n = static_cast<size_t>(w + 1) / 16 * 16 + 16;
        sum_b.resize(n);
        sum_g.resize(n);
        sum_r.resize(n);
    }

    // Eight samples of a chroma row widened to sixteen pixels.
    template <bool Interpolate>
    static __m128i Wide(const uint8_t* c) {
        const __m128i c0 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(c));
        if constexpr (Interpolate)
            return _mm_unpacklo_epi8(c0, _mm_avg_epu8(c0, _mm_loadl_epi64(reinterpret_cast<const __m128i*>(c + 1))));
        else return _mm_unpacklo_epi8(c0, c0);
    }

    // The B, G and R chroma sums of sixteen pixels (two halves of eight).
    struct Sums {
        __m128i b0, b1, g0, g1, r0, r1;
    };
    struct Consts {
        __m128i kb, kg, kr, alpha;
    };
    Consts MakeConsts() const {
        return {_mm_set1_epi16(add_b), _mm_set1_epi16(add_g), _mm_set1_epi16(add_r),
                _mm_set1_epi8(static_cast<char>(alpha))};
    }
    // From eight samples of each chroma row.
    template <bool Interpolate>
    static Sums Block(const Consts& k, const uint8_t* cb, const uint8_t* cr) {
        const __m128i zero = _mm_setzero_si128();
        const __m128i u = Wide<Interpolate>(cb), v = Wide<Interpolate>(cr);
        const __m128i u0 = _mm_unpacklo_epi8(zero, u), u1 = _mm_unpackhi_epi8(zero, u);
        const __m128i v0 = _mm_unpacklo_epi8(zero, v), v1 = _mm_unpackhi_epi8(zero, v);
        Sums s;
        s.b0 = _mm_add_epi16(Term<kTermCbB>(u0), k.kb);
        s.b1 = _mm_add_epi16(Term<kTermCbB>(u1), k.kb);
        s.g0 = _mm_add_epi16(_mm_add_epi16(Term<kTermCbG>(u0), Term<kTermCrG>(v0)), k.kg);
        s.g1 = _mm_add_epi16(_mm_add_epi16(Term<kTermCbG>(u1), Term<kTermCrG>(v1)), k.kg);
        s.r0 = _mm_add_epi16(Term<kTermCrR>(v0), k.kr);
        s.r1 = _mm_add_epi16(Term<kTermCrR>(v1), k.kr);
        return s;
    }
    // Sixteen pixels of one row.
    static void Pixels(const Consts& k, const uint8_t* y, const Sums& s, uint32_t* out) {
        const __m128i zero = _mm_setzero_si128();
        const __m128i luma = _mm_loadu_si128(reinterpret_cast<const __m128i*>(y));
        const __m128i v0 = Term<kTermY>(_mm_unpacklo_epi8(zero, luma));
        const __m128i v1 = Term<kTermY>(_mm_unpackhi_epi8(zero, luma));
        auto lane = [&](__m128i sum0, __m128i sum1) {
            return _mm_packus_epi16(_mm_srai_epi16(_mm_add_epi16(v0, sum0), 6),
                                    _mm_srai_epi16(_mm_add_epi16(v1, sum1), 6));
        };
        const __m128i b = lane(s.b0, s.b1), g = lane(s.g0, s.g1), r = lane(s.r0, s.r1);
        const __m128i bg0 = _mm_unpacklo_epi8(b, g), bg1 = _mm_unpackhi_epi8(b, g);
        const __m128i ra0 = _mm_unpacklo_epi8(r, k.alpha), ra1 = _mm_unpackhi_epi8(r, k.alpha);
        __m128i* o = reinterpret_cast<__m128i*>(out);
        _mm_storeu_si128(o, _mm_unpacklo_epi16(bg0, ra0));
        _mm_storeu_si128(o + 1, _mm_unpackhi_epi16(bg0, ra0));
        _mm_storeu_si128(o + 2, _mm_unpacklo_epi16(bg1, ra1));
        _mm_storeu_si128(o + 3, _mm_unpackhi_epi16(bg1, ra1));
    }

    // Thirty-two pixels per step with AVX2. Its unpacks and packs work inside each
    // 128-bit half: a step's Y terms and chroma sums hold pixels 0-7 and 16-23 in
    // one register and 8-15 and 24-31 in the other, which the packs put back in
    // order; the last interleave leaves quarters of eight pixels that the stores
    // take in order across the halves.
    struct Sums256 {
        __m256i b0, b1, g0, g1, r0, r1;
    };
    struct Consts256 {
        __m256i kb, kg, kr, alpha;
    };
    CFT_AVX2 Consts256 MakeConsts256() const {
        return {_mm256_set1_epi16(add_b), _mm256_set1_epi16(add_g), _mm256_set1_epi16(add_r),
                _mm256_set1_epi8(static_cast<char>(alpha))};
    }
    // Sixteen samples of a chroma row widened to thirty-two pixels (0-15 in the low
    // half); reads seventeen samples when interpolating.
    template <bool Interpolate>
    CFT_AVX2 static __m256i Wide256(const uint8_t* c) {
        const __m128i c0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c));
        __m128i odd = c0;
        if constexpr (Interpolate) odd = _mm_avg_epu8(c0, _mm_loadu_si128(reinterpret_cast<const __m128i*>(c + 1)));
        return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_unpacklo_epi8(c0, odd)), _mm_unpackhi_epi8(c0, odd),
                                       1);
    }
    template <bool Interpolate>
    CFT_AVX2 static Sums256 Block256(const Consts256& k, const uint8_t* cb, const uint8_t* cr) {
        const __m256i zero = _mm256_setzero_si256();
        const __m256i u = Wide256<Interpolate>(cb), v = Wide256<Interpolate>(cr);
        const __m256i u0 = _mm256_unpacklo_epi8(zero, u), u1 = _mm256_unpackhi_epi8(zero, u);
        const __m256i v0 = _mm256_unpacklo_epi8(zero, v), v1 = _mm256_unpackhi_epi8(zero, v);
        Sums256 s;
        s.b0 = _mm256_add_epi16(Term256<kTermCbB>(u0), k.kb);
        s.b1 = _mm256_add_epi16(Term256<kTermCbB>(u1), k.kb);
        s.g0 = _mm256_add_epi16(_mm256_add_epi16(Term256<kTermCbG>(u0), Term256<kTermCrG>(v0)), k.kg);
        s.g1 = _mm256_add_epi16(_mm256_add_epi16(Term256<kTermCbG>(u1), Term256<kTermCrG>(v1)), k.kg);
        s.r0 = _mm256_add_epi16(Term256<kTermCrR>(v0), k.kr);
        s.r1 = _mm256_add_epi16(Term256<kTermCrR>(v1), k.kr);
        return s;
    }
    CFT_AVX2 static __m256i Lane256(__m256i v0, __m256i v1, __m256i sum0, __m256i sum1) {
        return _mm256_packus_epi16(_mm256_srai_epi16(_mm256_add_epi16(v0, sum0), 6),
                                   _mm256_srai_epi16(_mm256_add_epi16(v1, sum1), 6));
    }
    CFT_AVX2 static void Pixels256(const Consts256& k, const uint8_t* y, const Sums256& s, uint32_t* out) {
        const __m256i zero = _mm256_setzero_si256();
        const __m256i luma = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(y));
        const __m256i v0 = Term256<kTermY>(_mm256_unpacklo_epi8(zero, luma));
        const __m256i v1 = Term256<kTermY>(_mm256_unpackhi_epi8(zero, luma));
        const __m256i b = Lane256(v0, v1, s.b0, s.b1), g = Lane256(v0, v1, s.g0, s.g1);
        const __m256i r = Lane256(v0, v1, s.r0, s.r1);
        const __m256i bg0 = _mm256_unpacklo_epi8(b, g), bg1 = _mm256_unpackhi_epi8(b, g);
        const __m256i ra0 = _mm256_unpacklo_epi8(r, k.alpha), ra1 = _mm256_unpackhi_epi8(r, k.alpha);
        const __m256i q0 = _mm256_unpacklo_epi16(bg0, ra0), q1 = _mm256_unpackhi_epi16(bg0, ra0);
        const __m256i q2 = _mm256_unpacklo_epi16(bg1, ra1), q3 = _mm256_unpackhi_epi16(bg1, ra1);
        __m256i* o = reinterpret_cast<__m256i*>(out);
        _mm256_storeu_si256(o, _mm256_permute2x128_si256(q0, q1, 0x20));
        _mm256_storeu_si256(o + 1, _mm256_permute2x128_si256(q2, q3, 0x20));
        _mm256_storeu_si256(o + 2, _mm256_permute2x128_si256(q0, q1, 0x31));
        _mm256_storeu_si256(o + 3, _mm256_permute2x128_si256(q2, q3, 0x31));
    }
    // The steps of thirty-two pixels of one row, or of two rows that take the same
    // chroma; the first pixel left for the narrower steps.
    template <bool Interpolate>
    CFT_AVX2 int Steps256(const uint8_t* cb, const uint8_t* cr, const uint8_t* y0, const uint8_t* y1, uint32_t* out0,
                          uint32_t* out1, bool two, int w) const {
        const Consts256 k = MakeConsts256();
        int x = 0;
        for (; x + 32 <= w; x += 32) {
            const Sums256 sums = Block256<Interpolate>(k, cb + x / 2, cr + x / 2);
            Pixels256(k, y0 + x, sums, out0 + x);
            if (two) Pixels256(k, y1 + x, sums, out1 + x);
        }
        return x;
    }

    template <bool Interpolate>
    void SumsRow(const uint8_t* line_cb, const uint8_t* line_cr, int cw) {
        const Consts k = MakeConsts();
        for (int i = 0; i < cw; i += 8) {
            const Sums s = Block<Interpolate>(k, line_cb + i, line_cr + i);
            const int x = 2 * i;
            auto store = [](std::vector<int16_t>& sum, int at, __m128i value) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(&sum[at]), value);
            };
            store(sum_b, x, s.b0);
            store(sum_b, x + 8, s.b1);
            store(sum_g, x, s.g0);
            store(sum_g, x + 8, s.g1);
            store(sum_r, x, s.r0);
            store(sum_r, x + 8, s.r1);
        }
    }
    // Walks the picture: each row's chroma rows are blended as the rule says, then
    // every block's chroma sums are formed once and serve the row, and the next
    // row too when it takes the same chroma (the progressive rules' pairs), while
    // they are in registers.
    template <bool Interpolate>
    void Convert(const CftSrcBuf* src, const CftDstBuf* dst, CftChroma rule) {
        const int w = dst->width, h = dst->height;
        if (w <= 0 || h <= 0) return;
        const int cw = (w + 1) / 2;
        const size_t line = static_cast<size_t>(cw + 1) / 8 * 8 + 16;
        std::vector<uint8_t> cb(line, 0), cr(line, 0);
        const int last_row_cb = std::max(0, src->cb.rows - 1), last_row_cr = std::max(0, src->cr.rows - 1);
        const Consts k = MakeConsts();
        auto same = [](const RowSource& a, const RowSource& b) {
            return a.a == b.a && a.b == b.b && a.wa == b.wa && a.wb == b.wb;
        };
        for (int r = 0; r < h;) {
            const RowSource s = ChromaRow(rule, r, h);
            auto blend = [&](const CftPlane& p, int last, std::vector<uint8_t>& c) {
                BlendRow(p.data + std::min(s.a, last) * p.pitch, p.data + std::min(s.b, last) * p.pitch, s, cw, true,
                         c.data());
                c[cw] = c[cw - 1];
            };
            blend(src->cb, last_row_cb, cb);
            blend(src->cr, last_row_cr, cr);
            const bool two = r + 1 < h && same(ChromaRow(rule, r + 1, h), s);
            const uint8_t* y0 = src->y.data + r * src->y.pitch;
            const uint8_t* y1 = two ? y0 + src->y.pitch : y0;
            uint32_t* out0 = reinterpret_cast<uint32_t*>(dst->data + static_cast<intptr_t>(r) * dst->pitch);
            uint32_t* out1 =
                two ? reinterpret_cast<uint32_t*>(dst->data + static_cast<intptr_t>(r + 1) * dst->pitch) : out0;
            int x = 0;
            if (avx2) x = Steps256<Interpolate>(cb.data(), cr.data(), y0, y1, out0, out1, two, w);
            for (; x + 16 <= w; x += 16) {
                const Sums sums = Block<Interpolate>(k, cb.data() + x / 2, cr.data() + x / 2);
                Pixels(k, y0 + x, sums, out0 + x);
                if (two) Pixels(k, y1 + x, sums, out1 + x);
            }
            if (x < w) {
                SumsRow<Interpolate>(cb.data(), cr.data(), cw);
                Tail(y0, out0, x, w);
                if (two) Tail(y1, out1, x, w);
            }
            r += two ? 2 : 1;
        }
    }

    void Tail(const uint8_t* y, uint32_t* out, int x, int w) const {
        // The last pixels one at a time: the table's TY less its constant.
        for (; x < w; ++x) {
            const int v = t->lanes[y[x]][0] - (kTermY.Constant() + 32);
            auto lane = [&](int16_t sum) {
                return static_cast<uint32_t>(std::clamp(static_cast<int16_t>(v + sum) >> 6, 0, 255));
            };
            out[x] = lane(sum_b[x]) | lane(sum_g[x]) << 8 | lane(sum_r[x]) << 16 | static_cast<uint32_t>(alpha) << 24;
        }
    }
};

// The lane arithmetic of any lane table for the rule of one chroma sample per
// 2 x 2 pixels, with SSE2: two output rows at a time (they take the same chroma
// row). Each block's chroma lanes (TCb + TCr + extra) are formed once, in
// registers, and serve its two pixels of both rows; each pixel adds its TY
// entry, shifts and saturates. The 16-bit sums wrap like the lane arithmetic,
// in whatever order they are added. The last pixels of a row narrower than a
// step of four go one at a time.
void ConvertBlocksOfFour(const CftSrcBuf* src, const CftDstBuf* dst, const CftLaneTable* t, int32_t extra) {
    const int w = dst->width, h = dst->height;
    if (w <= 0 || h <= 0) return;
    const int last_row_cb = std::max(0, src->cb.rows - 1), last_row_cr = std::max(0, src->cr.rows - 1);
    const __m128i add = _mm_set1_epi16(static_cast<int16_t>(extra));
    const int16_t(*const lanes)[4] = t->lanes;
    auto entry = [&](int index) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(lanes[index])); };
    // The chroma lanes of one block, in both halves.
    auto block = [&](const uint8_t* cb, const uint8_t* cr, int i) {
        const __m128i c = _mm_add_epi16(_mm_add_epi16(entry(256 + cb[i]), entry(512 + cr[i])), add);
        return _mm_unpacklo_epi64(c, c);
    };
    // Two pixels of a row from their Y samples and their block's lanes.
    auto two = [&](const uint8_t* y, __m128i c) {
        const __m128i ty =
            _mm_castpd_si128(_mm_loadh_pd(_mm_castsi128_pd(entry(y[0])), reinterpret_cast<const double*>(lanes[y[1]])));
        return _mm_srai_epi16(_mm_add_epi16(ty, c), 6);
    };
    auto pixel = [&](int y, int cb, int cr) {
        uint32_t out = 0;
        for (int lane = 0; lane < 4; ++lane) {
            const int16_t sum =
                static_cast<int16_t>(lanes[y][lane] + lanes[256 + cb][lane] + lanes[512 + cr][lane] + extra);
            out |= static_cast<uint32_t>(std::clamp(sum >> 6, 0, 255)) << (8 * lane);
        }
        return out;
    };
    for (int r = 0; r < h; r += 2) {
        const bool pair = r + 1 < h;
        const uint8_t* cb = src->cb.data + std::min(r / 2, last_row_cb) * src->cb.pitch;
        const uint8_t* cr = src->cr.data + std::min(r / 2, last_row_cr) * src->cr.pitch;
        const uint8_t* y0 = src->y.data + r * src->y.pitch;
        const uint8_t* y1 = pair ? y0 + src->y.pitch : y0;
        uint32_t* out0 = reinterpret_cast<uint32_t*>(dst->data + static_cast<intptr_t>(r) * dst->pitch);
        uint32_t* out1 =
            pair ? reinterpret_cast<uint32_t*>(dst->data + static_cast<intptr_t>(r + 1) * dst->pitch) : out0;
        int x = 0;
        if (pair) {
            // Eight pixels of both rows a step (four blocks), then four; the
            // places advance as pointers, so that no index is widened or halved
            // in the loop.
            const uint8_t *pcb = cb, *pcr = cr, *py0 = y0, *py1 = y1;
            uint32_t *po0 = out0, *po1 = out1;
            for (; x + 8 <= w; x += 8, pcb += 4, pcr += 4, py0 += 8, py1 += 8, po0 += 8, po1 += 8) {
                const __m128i c0 = block(pcb, pcr, 0), c1 = block(pcb, pcr, 1);
                const __m128i c2 = block(pcb, pcr, 2), c3 = block(pcb, pcr, 3);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(po0), _mm_packus_epi16(two(py0, c0), two(py0 + 2, c1)));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(po1), _mm_packus_epi16(two(py1, c0), two(py1 + 2, c1)));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(po0 + 4),
                                 _mm_packus_epi16(two(py0 + 4, c2), two(py0 + 6, c3)));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(po1 + 4),
                                 _mm_packus_epi16(two(py1 + 4, c2), two(py1 + 6, c3)));
            }
            for (; x + 4 <= w; x += 4) {
                const __m128i c0 = block(cb, cr, x / 2), c1 = block(cb, cr, x / 2 + 1);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out0 + x),
                                 _mm_packus_epi16(two(y0 + x, c0), two(y0 + x + 2, c1)));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out1 + x),
                                 _mm_packus_epi16(two(y1 + x, c0), two(y1 + x + 2, c1)));
            }
        } else {
            for (; x + 4 <= w; x += 4) {
                const __m128i c0 = block(cb, cr, x / 2), c1 = block(cb, cr, x / 2 + 1);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out0 + x),
                                 _mm_packus_epi16(two(y0 + x, c0), two(y0 + x + 2, c1)));
            }
        }
        for (; x < w; ++x) {
            out0[x] = pixel(y0[x], cb[x / 2], cr[x / 2]);
            if (pair) out1[x] = pixel(y1[x], cb[x / 2], cr[x / 2]);
        }
    }
}

bool LaneConditions(const CftSrcBuf* src, const CftDstBuf* dst) {
    auto a16 = [](const void* p) { return (reinterpret_cast<uintptr_t>(p) & 15) == 0; };
    const int32_t rounded = (dst->width + 15) / 16 * 16;
    return cft_IsSse() == 1 && a16(dst->data) && a16(src->y.data) && a16(src->cb.data) && a16(src->cr.data) &&
           dst->width % 16 == 0 && dst->height % 4 == 0 && std::abs(dst->pitch) >= 4 * rounded;
}

int32_t Probe(int index) {
    if (g_probe[index] < 0) {
        __builtin_cpu_init();
        g_probe[index] = index == 0   ? __builtin_cpu_supports("sse2")
                         : index == 1 ? __builtin_cpu_supports("sse")
                         : index == 2 ? __builtin_cpu_supports("mmx")
                                      : __builtin_cpu_supports("avx2");
        g_probe[index] = g_probe[index] != 0 ? 1 : 0;
    }
    return g_probe[index];
}

}  // namespace

void CFT_Init() {
    if (!g_ready) Build();
}

const CftLaneTable* CFT_StaticLaneTable() {
    CFT_Init();
    return &g_lanes;
}

void cft_c_Convert(const CftSrcBuf* src, const CftDstBuf* dst, CftChroma rule) {
    CFT_Init();
    PortableConverter conv(std::max(0, dst->width));
    Walk(src, dst, rule, conv);
}

void cft_lane_Convert(const CftSrcBuf* src, const CftDstBuf* dst, CftChroma rule, const CftLaneTable* table,
                      int32_t extra) {
    CFT_Init();
    const int w = std::max(0, dst->width);
    if (table == &g_lanes && cft_IsSse2() == 1) {
        StaticLaneConverter conv(extra, w);
        if (rule == CftChroma::Prg || rule == CftChroma::Int2smp) conv.Convert<true>(src, dst, rule);
        else conv.Convert<false>(src, dst, rule);
        return;
    }
    if (rule == CftChroma::Prg1smp && cft_IsSse2() == 1) {
        ConvertBlocksOfFour(src, dst, table, extra);
        return;
    }
    LaneConverter conv(table, extra, w);
    Walk(src, dst, rule, conv);
}

void CFT_CnvPrg(const CftSrcBuf* src, const CftDstBuf* dst, const CftCnvExtra*) {
    if (LaneConditions(src, dst)) cft_lane_Convert(src, dst, CftChroma::Prg, CFT_StaticLaneTable(), 32);
    else cft_c_Convert(src, dst, CftChroma::Prg);
}

void CFT_CnvInt(const CftSrcBuf* src, const CftDstBuf* dst, const CftCnvExtra*) {
    if (LaneConditions(src, dst)) cft_lane_Convert(src, dst, CftChroma::Int2smp, CFT_StaticLaneTable(), 32);
    else cft_c_Convert(src, dst, CftChroma::Int2smp);
}

void CFT_CnvUserTable(const CftSrcBuf* src, const CftDstBuf* dst, const CftCnvExtra* extra) {
    if (cft_IsSse() != 1 && cft_IsMmx() != 1) return;
    const CftLaneTable* table = extra != nullptr && extra->table != nullptr ? extra->table : CFT_StaticLaneTable();
    cft_lane_Convert(src, dst, CftChroma::Prg1smp, table, 0);
}

int32_t cft_IsSse2() { return Probe(0); }
int32_t cft_IsSse() { return Probe(1); }
int32_t cft_IsMmx() { return Probe(2); }
int32_t cft_IsAvx2() { return Probe(3); }
void cft_ForceProbes(int32_t sse2, int32_t sse, int32_t mmx) {
    g_probe[0] = sse2;
    g_probe[1] = sse;
    g_probe[2] = mmx;
}
void cft_ForceAvx2Probe(int32_t avx2) { g_probe[3] = avx2; }
