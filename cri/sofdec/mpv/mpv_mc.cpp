#include "cri/sofdec/mpv/mpv_mc.h"

#include <emmintrin.h>

#include <cstring>

#include "cri/sofdec/cft.h"

namespace {

// Rows a routine processes: whole-sample entries take the height as a choice
// between the block's height and half of it.
template <int W, bool HX, bool HY>
inline int32_t Rows(int32_t height) {
    if (HX || HY) return height;
    return height == W ? W : W / 2;
}

template <int W, bool HX, bool HY, bool AVG>
void PredPortable(const uint8_t* src, int32_t src_pitch, uint8_t* dst, int32_t dst_pitch, int32_t height) {
    const int32_t rows = Rows<W, HX, HY>(height);
    for (int32_t y = 0; y < rows; ++y) {
        const uint8_t* s0 = src + y * src_pitch;
        const uint8_t* s1 = s0 + src_pitch;
        uint8_t* d = dst + y * dst_pitch;
        for (int x = 0; x < W; ++x) {
            int32_t v;
            if (!HX && !HY) v = s0[x];
            else if (HX && !HY) v = (s0[x] + s0[x + 1] + 1) >> 1;
            else if (!HX && HY) v = (s0[x] + s1[x] + 1) >> 1;
            else v = (s0[x] + s0[x + 1] + s1[x] + s1[x + 1] + 2) >> 2;
            d[x] = static_cast<uint8_t>(AVG ? (d[x] + v + 1) >> 1 : v);
        }
    }
}

template <int W>
inline __m128i Load(const uint8_t* p) {
    if constexpr (W == 16) return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    else return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
}
template <int W>
inline void Store(uint8_t* p, __m128i v) {
    if constexpr (W == 16) _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
    else _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v);
}

// The rounded byte average gives (a + b + 1) >> 1; the average of two averages is
// corrected to (a + b + c + d + 2) >> 2 by taking off the one it can carry too many.
inline __m128i Avg4(__m128i a, __m128i b, __m128i c, __m128i d) {
    const __m128i ab = _mm_avg_epu8(a, b), cd = _mm_avg_epu8(c, d);
    const __m128i fix = _mm_and_si128(
        _mm_and_si128(_mm_or_si128(_mm_xor_si128(a, b), _mm_xor_si128(c, d)), _mm_xor_si128(ab, cd)), _mm_set1_epi8(1));
    return _mm_sub_epi8(_mm_avg_epu8(ab, cd), fix);
}

template <int W, bool HX, bool HY, bool AVG>
void PredSse2(const uint8_t* src, int32_t src_pitch, uint8_t* dst, int32_t dst_pitch, int32_t height) {
    const int32_t rows = Rows<W, HX, HY>(height);
    // Each source row is read once and serves as the upper row of the next line.
    __m128i a0 = Load<W>(src), a1 = HX ? Load<W>(src + 1) : a0;
    for (int32_t y = 0; y < rows; ++y) {
        __m128i p;
        if constexpr (!HY) {
            p = HX ? _mm_avg_epu8(a0, a1) : a0;
        } else {
            const uint8_t* s1 = src + (y + 1) * src_pitch;
            const __m128i b0 = Load<W>(s1), b1 = HX ? Load<W>(s1 + 1) : b0;
            p = HX ? Avg4(a0, a1, b0, b1) : _mm_avg_epu8(a0, b0);
            a0 = b0;
            a1 = b1;
        }
        uint8_t* d = dst + y * dst_pitch;
        if constexpr (AVG) p = _mm_avg_epu8(Load<W>(d), p);
        Store<W>(d, p);
        if constexpr (!HY) {
            if (y + 1 < rows) {
                const uint8_t* s = src + (y + 1) * src_pitch;
                a0 = Load<W>(s);
                if (HX) a1 = Load<W>(s + 1);
            }
        }
    }
}

#define MPV_MC_TABLE(F)                                                                                                \
    {                                                                                                                  \
        {                                                                                                              \
            F<8, false, false, false>, F<8, false, true, false>, F<8, true, false, false>, F<8, true, true, false>,    \
                F<16, false, false, false>, F<16, false, true, false>, F<16, true, false, false>,                      \
                F<16, true, true, false>, F<8, false, false, true>, F<8, false, true, true>, F<8, true, false, true>,  \
                F<8, true, true, true>, F<16, false, false, true>, F<16, false, true, true>, F<16, true, false, true>, \
                F<16, true, true, true>                                                                                \
        }                                                                                                              \
    }

const MpvMcTable kMcPortable = MPV_MC_TABLE(PredPortable);
const MpvMcTable kMcSse2 = MPV_MC_TABLE(PredSse2);
#undef MPV_MC_TABLE

inline uint8_t ClipSample(int32_t v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

template <bool ADD>
void StorePortable(const MpvStoreEntry* list) {
    for (; list->samples != nullptr; ++list)
        for (int r = 0; r < 8; ++r) {
            uint8_t* d = list->dst + r * list->pitch;
            const int16_t* s = list->samples + 8 * r;
            for (int x = 0; x < 8; ++x) d[x] = ClipSample(ADD ? d[x] + s[x] : s[x]);
        }
}

template <bool ADD>
void StoreSse2(const MpvStoreEntry* list) {
    const __m128i zero = _mm_setzero_si128();
    for (; list->samples != nullptr; ++list) {
        const __m128i* s = reinterpret_cast<const __m128i*>(list->samples);
        uint8_t* d = list->dst;
        for (int r = 0; r < 8; ++r, d += list->pitch) {
            __m128i v = _mm_load_si128(s + r);
            // Saturating in 16 bits first leaves the final 0..255 saturation unchanged.
            if (ADD) v = _mm_adds_epi16(v, _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<__m128i*>(d)), zero));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(d), _mm_packus_epi16(v, v));
        }
    }
}

const MpvStoreTable kStorePortable = {StorePortable<false>, StorePortable<true>};
const MpvStoreTable kStoreSse2 = {StoreSse2<false>, StoreSse2<true>};

}  // namespace

const MpvMcTable& mpv_McTablePortable() { return kMcPortable; }
const MpvMcTable& mpv_McTableSse2() { return kMcSse2; }
const MpvStoreTable& mpv_StoreTablePortable() { return kStorePortable; }
const MpvStoreTable& mpv_StoreTableSse2() { return kStoreSse2; }

const MpvMcTable& mpv_SelectMcTable() { return cft_IsSse2() == 1 ? kMcSse2 : kMcPortable; }
const MpvStoreTable& mpv_SelectStoreTable() { return cft_IsSse2() == 1 ? kStoreSse2 : kStorePortable; }
