#include "cri/sofdec/cft.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <emmintrin.h>
#include <vector>

namespace {

uint16_t g_gindex[256][256];
uint16_t g_gtable[256][1024];
uint32_t g_rtable[256][256];
uint8_t g_btable[256][256];
CftLaneTable g_lanes;
bool g_ready = false;

int32_t g_probe[3] = {-1, -1, -1};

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

// Walks the picture row by row: each output row gets its Y row and the chroma
// the rule gives, widened to one Cb and one Cr sample per pixel. The converter's
// Chroma step runs once per distinct chroma row (rows that share one share its
// work), its Row step once per output row.
template <typename Converter>
void Walk(const CftSrcBuf* src, const CftDstBuf* dst, CftChroma rule, Converter& conv) {
    const int w = dst->width, h = dst->height;
    if (w <= 0 || h <= 0) return;
    const int cw = (w + 1) / 2;
    const bool interpolate = rule == CftChroma::Prg || rule == CftChroma::Int2smp;
    // Chroma rows carry one repeated sample past their end: the last odd pixel
    // repeats the last sample.
    std::vector<uint8_t> cb(cw + 1), cr(cw + 1), wide_cb(2 * cw), wide_cr(2 * cw);
    const int last_row_cb = std::max(0, src->cb.rows - 1), last_row_cr = std::max(0, src->cr.rows - 1);
    RowSource previous{-1, -1, -1, -1};
    for (int r = 0; r < h; ++r) {
        const RowSource s = ChromaRow(rule, r, h);
        if (s.a != previous.a || s.b != previous.b || s.wa != previous.wa || s.wb != previous.wb) {
            previous = s;
            auto row = [&](const CftPlane& p, int last, std::vector<uint8_t>& line, std::vector<uint8_t>& wide) {
                const uint8_t* ra = p.data + std::min(s.a, last) * p.pitch;
                const uint8_t* rb = p.data + std::min(s.b, last) * p.pitch;
                uint8_t* c = line.data();
                if (s.wb == 0) std::memcpy(c, ra, cw);
                else
                    for (int i = 0; i < cw; ++i) c[i] = static_cast<uint8_t>((s.wa * ra[i] + s.wb * rb[i] + 4) >> 3);
                c[cw] = c[cw - 1];
                // Even pixels take sample i, odd ones the rounded-up average of
                // samples i and i + 1 (or sample i again without interpolation).
                uint8_t* out = wide.data();
                for (int i = 0; i < cw; ++i) {
                    out[2 * i] = c[i];
                    out[2 * i + 1] = interpolate ? static_cast<uint8_t>((c[i] + c[i + 1] + 1) >> 1) : c[i];
                }
            };
            row(src->cb, last_row_cb, cb, wide_cb);
            row(src->cr, last_row_cr, cr, wide_cr);
            conv.Chroma(wide_cb.data(), wide_cr.data(), w);
        }
        const uint8_t* yrow = src->y.data + r * src->y.pitch;
        uint32_t* out = reinterpret_cast<uint32_t*>(dst->data + static_cast<intptr_t>(r) * dst->pitch);
        conv.Row(yrow, wide_cb.data(), wide_cr.data(), out, w);
    }
}

struct PortableConverter {
    void Chroma(const uint8_t*, const uint8_t*, int) {}
    void Row(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, uint32_t* out, int w) {
        for (int x = 0; x < w; ++x) out[x] = PortablePixel(y[x], cb[x], cr[x]);
    }
};

// The lane arithmetic. The chroma lanes of a row (TCb + TCr + extra, added with
// wrap-around like the whole sum) are formed once per chroma row; each pixel then
// adds its TY entry, shifts and saturates. The SSE2 steps go four pixels at a time.
struct LaneConverter {
    const CftLaneTable* t;
    int32_t extra;
    bool sse2;
    std::vector<int16_t> chroma;  // four lanes per pixel

    LaneConverter(const CftLaneTable* table, int32_t add, int w)
        : t(table), extra(add), sse2(cft_IsSse2() == 1), chroma(4 * static_cast<size_t>(w) + 8) {}

    static __m128i Two(const int16_t* a, const int16_t* b) {
        return _mm_castpd_si128(_mm_loadh_pd(_mm_castsi128_pd(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(a))),
                                             reinterpret_cast<const double*>(b)));
    }

    void Chroma(const uint8_t* cb, const uint8_t* cr, int w) {
        int x = 0;
        if (sse2) {
            const __m128i add = _mm_set1_epi16(static_cast<int16_t>(extra));
            for (; x + 2 <= w; x += 2) {
                const __m128i sum = _mm_add_epi16(Two(t->lanes[256 + cb[x]], t->lanes[256 + cb[x + 1]]),
                                                  Two(t->lanes[512 + cr[x]], t->lanes[512 + cr[x + 1]]));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(&chroma[4 * x]), _mm_add_epi16(sum, add));
            }
        }
        for (; x < w; ++x)
            for (int lane = 0; lane < 4; ++lane)
                chroma[4 * x + lane] =
                    static_cast<int16_t>(t->lanes[256 + cb[x]][lane] + t->lanes[512 + cr[x]][lane] + extra);
    }

    void Row(const uint8_t* y, const uint8_t*, const uint8_t*, uint32_t* out, int w) {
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
                                      : __builtin_cpu_supports("mmx");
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
    PortableConverter conv;
    Walk(src, dst, rule, conv);
}

void cft_lane_Convert(const CftSrcBuf* src, const CftDstBuf* dst, CftChroma rule, const CftLaneTable* table,
                      int32_t extra) {
    CFT_Init();
    LaneConverter conv(table, extra, std::max(0, dst->width));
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
void cft_ForceProbes(int32_t sse2, int32_t sse, int32_t mmx) {
    g_probe[0] = sse2;
    g_probe[1] = sse;
    g_probe[2] = mmx;
}
