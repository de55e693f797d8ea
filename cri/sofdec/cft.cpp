#include "cri/sofdec/cft.h"

#include <algorithm>
#include <cmath>
#include <cstring>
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

inline uint32_t LanePixel(const CftLaneTable* t, int y, int cb, int cr, int32_t extra) {
    uint32_t out = 0;
    for (int lane = 0; lane < 4; ++lane) {
        const int16_t sum =
            static_cast<int16_t>(t->lanes[y][lane] + t->lanes[256 + cb][lane] + t->lanes[512 + cr][lane] + extra);
        const int32_t v = std::clamp(sum >> 6, 0, 255);
        out |= static_cast<uint32_t>(v) << (8 * lane);
    }
    return out;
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

// Walks the picture: for every pixel, its Y and the chroma the rule gives.
template <typename Pixel>
void Walk(const CftSrcBuf* src, const CftDstBuf* dst, CftChroma rule, Pixel pixel) {
    const int w = dst->width, h = dst->height;
    if (w <= 0 || h <= 0) return;
    const int cw = (w + 1) / 2;
    const bool interpolate = rule == CftChroma::Prg || rule == CftChroma::Int2smp;
    std::vector<uint8_t> cb(cw), cr(cw);
    const int last_row_cb = std::max(0, src->cb.rows - 1), last_row_cr = std::max(0, src->cr.rows - 1);
    for (int r = 0; r < h; ++r) {
        const RowSource s = ChromaRow(rule, r, h);
        auto vertical = [&](const CftPlane& p, int last, std::vector<uint8_t>& out) {
            const uint8_t* ra = p.data + std::min(s.a, last) * p.pitch;
            const uint8_t* rb = p.data + std::min(s.b, last) * p.pitch;
            for (int i = 0; i < cw; ++i)
                out[i] = s.wb == 0 ? ra[i] : static_cast<uint8_t>((s.wa * ra[i] + s.wb * rb[i] + 4) >> 3);
        };
        vertical(src->cb, last_row_cb, cb);
        vertical(src->cr, last_row_cr, cr);
        const uint8_t* yrow = src->y.data + r * src->y.pitch;
        uint32_t* out = reinterpret_cast<uint32_t*>(dst->data + static_cast<intptr_t>(r) * dst->pitch);
        for (int x = 0; x < w; ++x) {
            int u, v;
            const int i = x / 2;
            if (!interpolate || (x & 1) == 0 || i + 1 >= cw) {
                u = cb[i];
                v = cr[i];
            } else {
                u = (cb[i] + cb[i + 1] + 1) >> 1;
                v = (cr[i] + cr[i + 1] + 1) >> 1;
            }
            out[x] = pixel(yrow[x], u, v);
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
    Walk(src, dst, rule, [](int y, int cb, int cr) { return PortablePixel(y, cb, cr); });
}

void cft_lane_Convert(const CftSrcBuf* src, const CftDstBuf* dst, CftChroma rule, const CftLaneTable* table,
                      int32_t extra) {
    CFT_Init();
    Walk(src, dst, rule, [&](int y, int cb, int cr) { return LanePixel(table, y, cb, cr, extra); });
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
