#include "cri/sofdec/mpv/mpv_dct.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <emmintrin.h>
#include <xmmintrin.h>

namespace {

double g_basis[8][8];
bool g_basis_ready = false;

// The module state: its banner, the error function with its user value, and the
// last code reported.
constexpr char kMpvDctBanner[] = "\nCRI DCT/PCx86 Ver.2.037 Build:Apr 12 2010 13:08:38\n";
struct {
    const char* banner = nullptr;
    DctErrFn fn = nullptr;
    void* user = nullptr;
    int32_t last = 0;
} g_dct;

// Row constants (c4, c2, c6, c1, c3, c5, c7) per row pair: 16384 x sqrt 2 x
// cos(k pi / 16) scaled by the pair's column gain.
constexpr int32_t kRowConst[4][7] = {
    {16384, 21407, 8867, 22725, 19266, 12873, 4520},
    {22725, 29692, 12299, 31521, 26722, 17855, 6270},
    {21407, 27969, 11585, 29692, 25172, 16819, 5906},
    {19266, 25172, 10426, 26722, 22654, 15137, 5315},
};
constexpr int kRowSet[8] = {0, 1, 2, 3, 0, 3, 2, 1};
constexpr int32_t kT1 = 13036, kT2 = 27146, kT3m1 = -21746, kC4m1 = -19195;

inline int16_t Sat(int32_t v) { return static_cast<int16_t>(std::clamp(v, -32768, 32767)); }
inline int16_t Add(int16_t a, int16_t b) { return Sat(int32_t{a} + b); }
inline int16_t Sub(int16_t a, int16_t b) { return Sat(int32_t{a} - b); }
inline int16_t MulHi(int16_t a, int32_t b) { return static_cast<int16_t>((int32_t{a} * b) >> 16); }

// The row pass's multiply-add operands per row set: even part (x0, x2) and
// (x4, x6), odd part (x1, x3) and (x5, x7), one 32-bit result lane per output k.
struct RowMadd {
    __m128i e1, e2, o1, o2;
};
const RowMadd* RowMaddTable() {
    static const auto table = [] {
        std::array<RowMadd, 4> t{};
        auto words = [](int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f, int32_t g, int32_t h) {
            return _mm_setr_epi16(static_cast<int16_t>(a), static_cast<int16_t>(b), static_cast<int16_t>(c),
                                  static_cast<int16_t>(d), static_cast<int16_t>(e), static_cast<int16_t>(f),
                                  static_cast<int16_t>(g), static_cast<int16_t>(h));
        };
        for (int set = 0; set < 4; ++set) {
            const int32_t* c = kRowConst[set];
            t[set].e1 = words(c[0], c[1], c[0], c[2], c[0], -c[2], c[0], -c[1]);
            t[set].e2 = words(c[0], c[2], -c[0], -c[1], -c[0], c[1], c[0], -c[2]);
            t[set].o1 = words(c[3], c[4], c[4], -c[6], c[5], -c[3], c[6], -c[5]);
            t[set].o2 = words(c[5], c[6], -c[3], -c[5], c[6], c[4], c[4], -c[3]);
        }
        return t;
    }();
    return table.data();
}

inline int16_t DcValue(int16_t d) { return static_cast<int16_t>(d >= 0 ? (d + 4) >> 3 : -((4 - d) >> 3)); }

float g_factors[64];
bool g_factors_ready = false;

inline float FromBits(uint32_t bits) {
    float f;
    __builtin_memcpy(&f, &bits, 4);
    return f;
}

// One 8-point stage of the single-precision transform.
inline void FltStage(const float x[8], float y[8]) {
    static const float kSqrt2 = FromBits(0x3FB504F3), kK1 = FromBits(0x40273D75), kK2 = FromBits(0x3F8A8BD4),
                       kK3 = FromBits(0x3F43EF15);
    const float t10 = x[0] + x[4], t11 = x[0] - x[4], t13 = x[2] + x[6];
    const float t12 = (x[2] - x[6]) * kSqrt2 - t13;
    const float e0 = t10 + t13, e3 = t10 - t13, e1 = t11 + t12, e2 = t11 - t12;
    const float z13 = x[3] + x[5], z10 = x[5] - x[3], z11 = x[1] + x[7], z12 = x[1] - x[7];
    const float o7 = z11 + z13;
    const float w = (z10 - z12) * kK3;
    const float o6 = z12 * kK2 - w - o7;
    const float o5 = (z11 - z13) * kSqrt2 - o6;
    const float o4n = z10 * kK1 - w - o5;
    y[0] = e0 + o7;
    y[7] = e0 - o7;
    y[1] = e1 + o6;
    y[6] = e1 - o6;
    y[2] = e2 + o5;
    y[5] = e2 - o5;
    y[3] = e3 + o4n;
    y[4] = e3 - o4n;
}

// The same stage on four lines at once.
inline void FltStage4(const __m128 x[8], __m128 y[8]) {
    const __m128 kSqrt2 = _mm_set1_ps(FromBits(0x3FB504F3)), kK1 = _mm_set1_ps(FromBits(0x40273D75));
    const __m128 kK2 = _mm_set1_ps(FromBits(0x3F8A8BD4)), kK3 = _mm_set1_ps(FromBits(0x3F43EF15));
    const __m128 t10 = _mm_add_ps(x[0], x[4]), t11 = _mm_sub_ps(x[0], x[4]), t13 = _mm_add_ps(x[2], x[6]);
    const __m128 t12 = _mm_sub_ps(_mm_mul_ps(_mm_sub_ps(x[2], x[6]), kSqrt2), t13);
    const __m128 e0 = _mm_add_ps(t10, t13), e3 = _mm_sub_ps(t10, t13);
    const __m128 e1 = _mm_add_ps(t11, t12), e2 = _mm_sub_ps(t11, t12);
    const __m128 z13 = _mm_add_ps(x[3], x[5]), z10 = _mm_sub_ps(x[5], x[3]);
    const __m128 z11 = _mm_add_ps(x[1], x[7]), z12 = _mm_sub_ps(x[1], x[7]);
    const __m128 o7 = _mm_add_ps(z11, z13);
    const __m128 w = _mm_mul_ps(_mm_sub_ps(z10, z12), kK3);
    const __m128 o6 = _mm_sub_ps(_mm_sub_ps(_mm_mul_ps(z12, kK2), w), o7);
    const __m128 o5 = _mm_sub_ps(_mm_mul_ps(_mm_sub_ps(z11, z13), kSqrt2), o6);
    const __m128 o4n = _mm_sub_ps(_mm_sub_ps(_mm_mul_ps(z10, kK1), w), o5);
    y[0] = _mm_add_ps(e0, o7);
    y[7] = _mm_sub_ps(e0, o7);
    y[1] = _mm_add_ps(e1, o6);
    y[6] = _mm_sub_ps(e1, o6);
    y[2] = _mm_add_ps(e2, o5);
    y[5] = _mm_sub_ps(e2, o5);
    y[3] = _mm_add_ps(e3, o4n);
    y[4] = _mm_sub_ps(e3, o4n);
}

}  // namespace

const char* DCT_GetBanner() {
    g_dct.banner = kMpvDctBanner;
    return g_dct.banner;
}

void DCT_SetErrFn(DctErrFn fn, void* user) {
    g_dct.fn = fn;
    g_dct.user = user;
}

void dct_CallErrFn(int32_t code) {
    g_dct.last = code;
    if (g_dct.fn != nullptr) g_dct.fn(g_dct.user, code);
}

int32_t dct_GetLastError() { return g_dct.last; }

void dct_InitBasis() {
    DCT_GetBanner();
    const double step = 0.39269908169872414;
    for (int k = 0; k < 8; ++k) {
        const double s = k == 0 ? 0.3535533905932738 : 0.5;
        for (int t = 0; t < 8; ++t) g_basis[k][t] = s * std::cos((t + 0.5) * k * step);
    }
    g_basis_ready = true;
}

void DCT_RefIdct(const double in[64], double out[64]) {
    if (!g_basis_ready) dct_InitBasis();
    double tmp[64];
    for (int k = 0; k < 8; ++k)
        for (int c = 0; c < 8; ++c) {
            double sum = 0;
            for (int j = 0; j < 8; ++j) sum += in[8 * k + j] * g_basis[j][c];
            tmp[8 * k + c] = sum;
        }
    for (int t = 0; t < 8; ++t)
        for (int c = 0; c < 8; ++c) {
            double sum = 0;
            for (int k = 0; k < 8; ++k) sum += g_basis[k][t] * tmp[8 * k + c];
            out[8 * t + c] = sum;
        }
}

void dct_IdctPortable(const int16_t* coef, int16_t* out, int32_t coded) {
    if (coded == 0) {
        const int16_t v = DcValue(coef[0]);
        std::fill(out, out + 64, v);
        return;
    }
    int16_t rows[64];
    for (int r = 0; r < 8; ++r) {
        const int32_t* c = kRowConst[kRowSet[r]];
        const int16_t* x = coef + 8 * r;
        // Wrapping 32-bit sums, as the multiply-add instructions give them.
        auto m = [](int32_t k, int16_t v) { return static_cast<uint32_t>(k * int32_t{v}); };
        const uint32_t a0 = m(c[0], x[0]) + m(c[1], x[2]) + m(c[0], x[4]) + m(c[2], x[6]) + 2048u;
        const uint32_t a1 = m(c[0], x[0]) + m(c[2], x[2]) - m(c[0], x[4]) - m(c[1], x[6]) + 2048u;
        const uint32_t a2 = m(c[0], x[0]) - m(c[2], x[2]) - m(c[0], x[4]) + m(c[1], x[6]) + 2048u;
        const uint32_t a3 = m(c[0], x[0]) - m(c[1], x[2]) + m(c[0], x[4]) - m(c[2], x[6]) + 2048u;
        const uint32_t b0 = m(c[3], x[1]) + m(c[4], x[3]) + m(c[5], x[5]) + m(c[6], x[7]);
        const uint32_t b1 = m(c[4], x[1]) - m(c[6], x[3]) - m(c[3], x[5]) - m(c[5], x[7]);
        const uint32_t b2 = m(c[5], x[1]) - m(c[3], x[3]) + m(c[6], x[5]) + m(c[4], x[7]);
        const uint32_t b3 = m(c[6], x[1]) - m(c[5], x[3]) + m(c[4], x[5]) - m(c[3], x[7]);
        const uint32_t a[4] = {a0, a1, a2, a3}, b[4] = {b0, b1, b2, b3};
        for (int k = 0; k < 4; ++k) {
            rows[8 * r + k] = Sat(static_cast<int32_t>(a[k] + b[k]) >> 12);
            rows[8 * r + 7 - k] = Sat(static_cast<int32_t>(a[k] - b[k]) >> 12);
        }
    }
    for (int col = 0; col < 8; ++col) {
        int16_t x[8];
        for (int i = 0; i < 8; ++i) x[i] = rows[8 * i + col];
        const int16_t tp17 = Add(MulHi(x[7], kT1), x[1]);
        const int16_t tm17 = Sub(MulHi(x[1], kT1), x[7]);
        const int16_t tp35 = Add(Add(MulHi(x[5], kT3m1), x[5]), x[3]);
        const int16_t tx35 = Sub(x[5], Add(MulHi(x[3], kT3m1), x[3]));
        const int16_t b0 = Add(Add(tp35, tp17), 1);
        const int16_t b3 = Add(tm17, tx35);
        const int16_t t1 = Sub(tp17, tp35);
        const int16_t t2 = Add(Sub(tm17, tx35), 1);
        const int16_t s = Add(t1, t2), d = Sub(t1, t2);
        const int16_t b1 = static_cast<int16_t>(Add(s, MulHi(s, kC4m1)) | 1);
        const int16_t b2 = static_cast<int16_t>(Add(d, MulHi(d, kC4m1)) | 1);
        const int16_t tp26 = Add(MulHi(x[6], kT2), x[2]);
        const int16_t tm26 = Sub(MulHi(x[2], kT2), x[6]);
        const int16_t tp04 = Add(x[4], x[0]), tm04 = Sub(x[0], x[4]);
        const int16_t a0 = Add(Add(tp04, tp26), 16), a1 = Add(Add(tm04, tm26), 16);
        const int16_t a2 = Add(Sub(tm04, tm26), 15), a3 = Add(Sub(tp04, tp26), 15);
        const int16_t y[8] = {
            static_cast<int16_t>(Add(a0, b0) >> 5), static_cast<int16_t>(Add(a1, b1) >> 5),
            static_cast<int16_t>(Add(a2, b2) >> 5), static_cast<int16_t>(Add(a3, b3) >> 5),
            static_cast<int16_t>(Sub(a3, b3) >> 5), static_cast<int16_t>(Sub(a2, b2) >> 5),
            static_cast<int16_t>(Sub(a1, b1) >> 5), static_cast<int16_t>(Sub(a0, b0) >> 5),
        };
        for (int i = 0; i < 8; ++i) out[8 * i + col] = y[i];
    }
}

void dct_sse2_Idct(const int16_t* coef, int16_t* out, int32_t coded) {
    if (coded == 0) {
        _mm_store_si128(reinterpret_cast<__m128i*>(out), _mm_set1_epi16(DcValue(coef[0])));
        for (int i = 1; i < 8; ++i)
            _mm_store_si128(reinterpret_cast<__m128i*>(out) + i, _mm_load_si128(reinterpret_cast<__m128i*>(out)));
        return;
    }
    __m128i rows[8];
    const __m128i round = _mm_set1_epi32(2048);
    const RowMadd* madd = RowMaddTable();
    for (int r = 0; r < 8; ++r) {
        const RowMadd& k = madd[kRowSet[r]];
        // Word pairs (x0, x2), (x1, x3), (x4, x6), (x5, x7) in the four 32-bit lanes.
        const __m128i x = _mm_shufflehi_epi16(
            _mm_shufflelo_epi16(_mm_load_si128(reinterpret_cast<const __m128i*>(coef) + r), 0xD8), 0xD8);
        const __m128i x02 = _mm_shuffle_epi32(x, 0x00), x13 = _mm_shuffle_epi32(x, 0x55);
        const __m128i x46 = _mm_shuffle_epi32(x, 0xAA), x57 = _mm_shuffle_epi32(x, 0xFF);
        const __m128i a = _mm_add_epi32(_mm_add_epi32(_mm_madd_epi16(x02, k.e1), _mm_madd_epi16(x46, k.e2)), round);
        const __m128i b = _mm_add_epi32(_mm_madd_epi16(x13, k.o1), _mm_madd_epi16(x57, k.o2));
        const __m128i sum = _mm_srai_epi32(_mm_add_epi32(a, b), 12), diff = _mm_srai_epi32(_mm_sub_epi32(a, b), 12);
        rows[r] = _mm_shufflehi_epi16(_mm_packs_epi32(sum, diff), 0x1B);
    }
    const __m128i t1 = _mm_set1_epi16(static_cast<int16_t>(kT1)), t2 = _mm_set1_epi16(static_cast<int16_t>(kT2));
    const __m128i t3 = _mm_set1_epi16(static_cast<int16_t>(kT3m1)), c4 = _mm_set1_epi16(static_cast<int16_t>(kC4m1));
    const __m128i one = _mm_set1_epi16(1), r16 = _mm_set1_epi16(16), r15 = _mm_set1_epi16(15);
    const __m128i* x = rows;
    const __m128i tp17 = _mm_adds_epi16(_mm_mulhi_epi16(x[7], t1), x[1]);
    const __m128i tm17 = _mm_subs_epi16(_mm_mulhi_epi16(x[1], t1), x[7]);
    const __m128i tp35 = _mm_adds_epi16(_mm_adds_epi16(_mm_mulhi_epi16(x[5], t3), x[5]), x[3]);
    const __m128i tx35 = _mm_subs_epi16(x[5], _mm_adds_epi16(_mm_mulhi_epi16(x[3], t3), x[3]));
    const __m128i b0 = _mm_adds_epi16(_mm_adds_epi16(tp35, tp17), one);
    const __m128i b3 = _mm_adds_epi16(tm17, tx35);
    const __m128i u1 = _mm_subs_epi16(tp17, tp35);
    const __m128i u2 = _mm_adds_epi16(_mm_subs_epi16(tm17, tx35), one);
    const __m128i s = _mm_adds_epi16(u1, u2), d = _mm_subs_epi16(u1, u2);
    const __m128i b1 = _mm_or_si128(_mm_adds_epi16(s, _mm_mulhi_epi16(s, c4)), one);
    const __m128i b2 = _mm_or_si128(_mm_adds_epi16(d, _mm_mulhi_epi16(d, c4)), one);
    const __m128i tp26 = _mm_adds_epi16(_mm_mulhi_epi16(x[6], t2), x[2]);
    const __m128i tm26 = _mm_subs_epi16(_mm_mulhi_epi16(x[2], t2), x[6]);
    const __m128i tp04 = _mm_adds_epi16(x[4], x[0]), tm04 = _mm_subs_epi16(x[0], x[4]);
    const __m128i a0 = _mm_adds_epi16(_mm_adds_epi16(tp04, tp26), r16);
    const __m128i a1 = _mm_adds_epi16(_mm_adds_epi16(tm04, tm26), r16);
    const __m128i a2 = _mm_adds_epi16(_mm_subs_epi16(tm04, tm26), r15);
    const __m128i a3 = _mm_adds_epi16(_mm_subs_epi16(tp04, tp26), r15);
    __m128i* o = reinterpret_cast<__m128i*>(out);
    _mm_store_si128(o + 0, _mm_srai_epi16(_mm_adds_epi16(a0, b0), 5));
    _mm_store_si128(o + 1, _mm_srai_epi16(_mm_adds_epi16(a1, b1), 5));
    _mm_store_si128(o + 2, _mm_srai_epi16(_mm_adds_epi16(a2, b2), 5));
    _mm_store_si128(o + 3, _mm_srai_epi16(_mm_adds_epi16(a3, b3), 5));
    _mm_store_si128(o + 4, _mm_srai_epi16(_mm_subs_epi16(a3, b3), 5));
    _mm_store_si128(o + 5, _mm_srai_epi16(_mm_subs_epi16(a2, b2), 5));
    _mm_store_si128(o + 6, _mm_srai_epi16(_mm_subs_epi16(a1, b1), 5));
    _mm_store_si128(o + 7, _mm_srai_epi16(_mm_subs_epi16(a0, b0), 5));
}

void mpv_sse_IdctFlt(const float* coef, int16_t* out, int32_t coded) {
    if (coded == 0) {
        mpv_IdctFlt(coef, out, 0);
        return;
    }
    // Pass 1, per half: the interleaved layout holds column c of four rows in one
    // vector, so one stage transforms four rows horizontally.
    __m128 cols[2][8];
    for (int half = 0; half < 2; ++half) {
        __m128 x[8];
        for (int c = 0; c < 8; ++c) x[c] = _mm_load_ps(coef + 32 * half + 4 * c);
        FltStage4(x, cols[half]);
    }
    // Pass 2, per group of four columns: transpose so that a vector holds one row.
    __m128i* o = reinterpret_cast<__m128i*>(out);
    __m128i rows[2][8];
    for (int group = 0; group < 2; ++group) {
        __m128 x[8], y[8];
        for (int half = 0; half < 2; ++half) {
            __m128 r0 = cols[half][4 * group], r1 = cols[half][4 * group + 1];
            __m128 r2 = cols[half][4 * group + 2], r3 = cols[half][4 * group + 3];
            _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
            x[4 * half] = r0;
            x[4 * half + 1] = r1;
            x[4 * half + 2] = r2;
            x[4 * half + 3] = r3;
        }
        FltStage4(x, y);
        for (int r = 0; r < 8; ++r) rows[group][r] = _mm_cvtps_epi32(y[r]);
    }
    for (int r = 0; r < 8; ++r) _mm_store_si128(o + r, _mm_packs_epi32(rows[0][r], rows[1][r]));
}

DctFltFn dct_SelectIdctFlt(bool sse) { return sse ? mpv_sse_IdctFlt : mpv_IdctFlt; }

DctIdctFn dct_SelectIdct(bool sse2) { return sse2 ? dct_sse2_Idct : dct_IdctPortable; }

void dct_IdctDcPoint(const int16_t* coef, int16_t* out) { out[0] = DcValue(coef[0]); }

const float* dct_FloatFactors() {
    if (!g_factors_ready) {
        static const double s[8] = {0.3535533905932738, 0.4903926402016152, 0.46193976625564337, 0.4157348061512726,
                                    0.3535533905932738, 0.2777851165098011, 0.1913417161825449,  0.09754516100806414};
        for (int u = 0; u < 8; ++u)
            for (int v = 0; v < 8; ++v) g_factors[DctInterleavedPos(8 * u + v)] = static_cast<float>(s[u] * s[v]);
        g_factors[0] = 0.125f;
        g_factors_ready = true;
    }
    return g_factors;
}

void mpv_IdctFlt(const float* coef, int16_t* out, int32_t coded) {
    if (coded == 0) {
        const float v = coef[0];
        const int16_t value = static_cast<int16_t>(std::clamp(v >= 0 ? v + 0.5f : v - 0.5f, -32768.0f, 32767.0f));
        std::fill(out, out + 64, value);
        return;
    }
    float tmp[64];  // row results, transposed: tmp[8 * column + row]
    for (int r = 0; r < 8; ++r) {
        float x[8], y[8];
        for (int v = 0; v < 8; ++v) x[v] = coef[DctInterleavedPos(8 * r + v)];
        FltStage(x, y);
        for (int c = 0; c < 8; ++c) tmp[8 * c + r] = y[c];
    }
    for (int c = 0; c < 8; ++c) {
        float y[8];
        FltStage(tmp + 8 * c, y);
        for (int r = 0; r < 8; ++r) {
            const long v = std::lrintf(y[r]);
            out[8 * r + c] = static_cast<int16_t>(std::clamp<long>(v, -32768, 32767));
        }
    }
}
