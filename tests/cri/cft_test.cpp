// Colour conversion of 4:2:0 planes to 32-bit pixels, checked by pixels against
// the conversion formulas computed here.
#include "cri/sofdec/cft.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

uint32_t ClampRound(double v) { return v < 0 ? 0 : v > 255 ? 255 : static_cast<uint32_t>(v + 0.5); }

// The portable route: R, G (through the half-level green index) and B.
uint32_t Portable(int y, int cb, int cr) {
    const double l = 1.164 * (y - 16);
    const int k = static_cast<int>(std::floor(2 * 0.392 * (cb - 128) + 2 * 0.813 * (cr - 128) + 0.5)) + 308;
    return 0xFF000000u | ClampRound(l + 1.596 * (cr - 128)) << 16 | ClampRound(l - (k - 308) / 2.0) << 8 |
           ClampRound(l + 2.017 * (cb - 128));
}

// The lane route with the static lane table's formulas.
uint32_t Lane(int y, int cb, int cr, int extra) {
    const int v = static_cast<int>(std::lround(74.496 * (y - 16))) + 32;
    const int u = cb - 128, w = cr - 128;
    const int lanes[4] = {v + static_cast<int>(std::lround(129.088 * u)),
                          v + static_cast<int>(std::lround(-25.088 * u)) + static_cast<int>(std::lround(-52.032 * w)),
                          v + static_cast<int>(std::lround(102.144 * w)), 16320};
    uint32_t out = 0;
    for (int i = 0; i < 4; ++i) {
        const int s = static_cast<int16_t>(lanes[i] + extra) >> 6;
        out |= static_cast<uint32_t>(std::clamp(s, 0, 255)) << (8 * i);
    }
    return out;
}

// Planes of w x h with chroma rows `crows`, 16-byte aligned, pitches multiples of 16.
struct CftPicture {
    int w, h, crows;
    std::vector<uint8_t> memory;
    CftSrcBuf src{};
    CftPicture(int width, int height, int chroma_rows) : w(width), h(height), crows(chroma_rows) {
        const int py = (w + 15) / 16 * 16, pc = ((w + 1) / 2 + 15) / 16 * 16;
        memory.assign(static_cast<size_t>(py * h + 2 * pc * crows + 32), 0);
        uint8_t* base = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(memory.data()) + 15) & ~uintptr_t{15});
        src.kind = 3;
        src.y = {base, w, h, py};
        src.cb = {base + py * h, (w + 1) / 2, crows, pc};
        src.cr = {base + py * h + pc * crows, (w + 1) / 2, crows, pc};
    }
    void Fill(int y, int cb, int cr) {
        for (int r = 0; r < h; ++r) std::fill_n(src.y.data + r * src.y.pitch, w, static_cast<uint8_t>(y));
        for (int r = 0; r < crows; ++r) {
            std::fill_n(src.cb.data + r * src.cb.pitch, (w + 1) / 2, static_cast<uint8_t>(cb));
            std::fill_n(src.cr.data + r * src.cr.pitch, (w + 1) / 2, static_cast<uint8_t>(cr));
        }
    }
};

struct Output {
    std::vector<uint32_t> pixels;
    CftDstBuf dst{};
    Output(int w, int h) : pixels(static_cast<size_t>(w) * h + 4) {
        uint8_t* base = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(pixels.data()) + 15) & ~uintptr_t{15});
        dst = {1, base, w, h, 4 * w};
    }
    uint32_t At(int x, int y) const { return reinterpret_cast<const uint32_t*>(dst.data + y * dst.pitch)[x]; }
};

class CftTest : public ::testing::Test {
protected:
    void TearDown() override {
        cft_ForceProbes(-1, -1, -1);
        cft_ForceAvx2Probe(-1);
    }
};

TEST_F(CftTest, BlackAndWhiteInEachRoute) {
    CftPicture p(16, 4, 2);
    Output o(16, 4);
    p.Fill(16, 128, 128);
    cft_ForceProbes(1, 1, 1);
    CFT_CnvPrg(&p.src, &o.dst, nullptr);  // lane form: the extra 32
    EXPECT_EQ(o.At(3, 2), 0xFF010101u);
    cft_ForceProbes(0, 0, 1);
    CFT_CnvPrg(&p.src, &o.dst, nullptr);  // portable form
    EXPECT_EQ(o.At(3, 2), 0xFF000000u);
    CftCnvExtra extra{nullptr, nullptr};
    CFT_CnvUserTable(&p.src, &o.dst, &extra);
    EXPECT_EQ(o.At(3, 2), 0xFF000000u);
    p.Fill(235, 128, 128);
    cft_ForceProbes(0, 0, 1);
    CFT_CnvPrg(&p.src, &o.dst, nullptr);
    EXPECT_EQ(o.At(15, 3), 0xFFFFFFFFu);
}

TEST_F(CftTest, ProgressiveInterpolatesChromaAcross) {
    CftPicture p(4, 2, 1);
    p.Fill(128, 128, 128);
    p.src.cb.data[0] = 10;
    p.src.cb.data[1] = 50;
    Output o(4, 2);
    cft_c_Convert(&p.src, &o.dst, CftChroma::Prg);
    const int expected_cb[4] = {10, 30, 50, 50};  // c0, (c0 + c1 + 1) >> 1, c1, c1
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 2; ++y) EXPECT_EQ(o.At(x, y), Portable(128, expected_cb[x], 128)) << x;
}

TEST_F(CftTest, InterlacedBlendsInsideEachField) {
    const int rows[4] = {20, 60, 100, 200};
    // Rows 0 and 1 as they are, one group of four, then (height 7) row 6 from chroma row 2.
    const int c0 = rows[0], c1 = rows[1], c2 = rows[2], c3 = rows[3];
    const int group[4] = {(5 * c0 + 3 * c2 + 4) >> 3, (7 * c1 + c3 + 4) >> 3, (c0 + 7 * c2 + 4) >> 3,
                          (3 * c1 + 5 * c3 + 4) >> 3};
    for (int height : {6, 7}) {
        CftPicture p(2, height, 4);
        p.Fill(128, 128, 128);
        for (int r = 0; r < 4; ++r) p.src.cb.data[r * p.src.cb.pitch] = static_cast<uint8_t>(rows[r]);
        Output o(2, height);
        cft_c_Convert(&p.src, &o.dst, CftChroma::Int2smp);
        std::vector<int> expected = {c0, c1, group[0], group[1], group[2], group[3]};
        if (height == 7) expected.push_back(c2);
        for (int r = 0; r < height; ++r)
            EXPECT_EQ(o.At(0, r), Portable(128, expected[r], 128)) << height << " row " << r;
    }
}

TEST_F(CftTest, LaneAndPortableFormsDifferByAtMostOneLevel) {
    std::mt19937 rng(140);
    CftPicture p(64, 32, 16);
    // Studio-range samples (Y 16..235, chroma 16..240): beyond them the lanes' 16-bit
    // sums wrap by design.
    for (auto* plane : {&p.src.y, &p.src.cb, &p.src.cr}) {
        std::uniform_int_distribution<int> sample(16, plane == &p.src.y ? 235 : 240);
        for (int r = 0; r < plane->rows; ++r)
            for (int x = 0; x < plane->width; ++x)
                plane->data[r * plane->pitch + x] = static_cast<uint8_t>(sample(rng));
    }
    for (CftChroma rule : {CftChroma::Prg, CftChroma::Int2smp, CftChroma::Prg1smp, CftChroma::Int1smp}) {
        Output a(64, 32), b(64, 32);
        cft_c_Convert(&p.src, &a.dst, rule);
        cft_lane_Convert(&p.src, &b.dst, rule, CFT_StaticLaneTable(), 32);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 64; ++x)
                for (int c = 0; c < 4; ++c) {
                    const int va = (a.At(x, y) >> (8 * c)) & 0xFF, vb = (b.At(x, y) >> (8 * c)) & 0xFF;
                    ASSERT_LE(std::abs(va - vb), 1) << x << "," << y;
                }
    }
    // The lane form follows its own arithmetic exactly.
    Output l(64, 32);
    cft_lane_Convert(&p.src, &l.dst, CftChroma::Prg1smp, CFT_StaticLaneTable(), 32);
    for (int y = 0; y < 32; y += 7)
        for (int x = 0; x < 64; x += 5)
            EXPECT_EQ(l.At(x, y),
                      Lane(p.src.y.data[y * p.src.y.pitch + x], p.src.cb.data[y / 2 * p.src.cb.pitch + x / 2],
                           p.src.cr.data[y / 2 * p.src.cr.pitch + x / 2], 32));
}

// The SSE2 steps of the lane forms (and the AVX2 steps of the static table's, where
// the processor runs them) against their scalar steps: random samples over the
// full range (16-bit sums wrap alike), a random user table, widths with and
// without a tail of fewer than four pixels. The progressive rule is also checked
// against the lane arithmetic on chroma interpolated here, across many chroma
// samples.
TEST_F(CftTest, LaneFormsAgreeWithAndWithoutSse2) {
    std::mt19937 rng(2140);
    CftLaneTable table;
    for (auto& entry : table.lanes)
        for (int16_t& lane : entry) lane = static_cast<int16_t>(rng());
    for (int w : {70, 37, 3, 96}) {
        const int h = 12, crows = 6;
        CftPicture p(w, h, crows);
        for (auto* plane : {&p.src.y, &p.src.cb, &p.src.cr})
            for (int r = 0; r < plane->rows; ++r)
                for (int x = 0; x < plane->width; ++x) plane->data[r * plane->pitch + x] = static_cast<uint8_t>(rng());
        for (CftChroma rule : {CftChroma::Prg, CftChroma::Int2smp, CftChroma::Prg1smp, CftChroma::Int1smp})
            for (const CftLaneTable* t : {CFT_StaticLaneTable(), static_cast<const CftLaneTable*>(&table)}) {
                Output a(w, h), b(w, h), c(w, h);
                cft_ForceProbes(0, 1, 1);
                cft_lane_Convert(&p.src, &a.dst, rule, t, 32);
                cft_ForceProbes(1, 1, 1);
                cft_ForceAvx2Probe(0);
                cft_lane_Convert(&p.src, &b.dst, rule, t, 32);
                cft_ForceAvx2Probe(-1);
                cft_lane_Convert(&p.src, &c.dst, rule, t, 32);
                ASSERT_EQ(std::memcmp(a.pixels.data(), b.pixels.data(), a.pixels.size() * 4), 0)
                    << "width " << w << " rule " << static_cast<int>(rule);
                ASSERT_EQ(std::memcmp(a.pixels.data(), c.pixels.data(), a.pixels.size() * 4), 0)
                    << "width " << w << " rule " << static_cast<int>(rule) << " AVX2 where run";
            }
        Output o(w, h);
        cft_lane_Convert(&p.src, &o.dst, CftChroma::Prg, CFT_StaticLaneTable(), 32);
        const int cw = (w + 1) / 2;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                auto chroma = [&](const CftPlane& c) {
                    const uint8_t* row = c.data + y / 2 * c.pitch;
                    const int i = x / 2;
                    return (x & 1) == 0 || i + 1 >= cw ? row[i] : (row[i] + row[i + 1] + 1) >> 1;
                };
                ASSERT_EQ(o.At(x, y), Lane(p.src.y.data[y * p.src.y.pitch + x], chroma(p.src.cb), chroma(p.src.cr), 32))
                    << x << "," << y;
            }
    }
}

// Any lane table, one chroma sample per 2 x 2 pixels: every pixel against the
// lane arithmetic written out here (TY + TCb + TCr + extra in 16 bits, shifted
// and clamped), with random tables whose sums wrap, random samples, several
// extras, with and without SSE2, sizes around the four-pixel steps and odd
// widths and heights; the user-table entry (extra 0) on the same pictures.
TEST_F(CftTest, AnyLaneTableFollowsThePlainLaneArithmetic) {
    std::mt19937 rng(2141);
    for (int round = 0; round < 3; ++round) {
        CftLaneTable table;
        for (auto& entry : table.lanes)
            for (int16_t& lane : entry)
                lane =
                    static_cast<int16_t>(round == 0 ? static_cast<int>(rng() % 4097) - 2048 : static_cast<int>(rng()));
        for (int w : {1, 2, 3, 4, 5, 7, 8, 9, 33, 70})
            for (int h : {1, 2, 3, 4, 5, 9}) {
                CftPicture p(w, h, (h + 1) / 2);
                for (auto* plane : {&p.src.y, &p.src.cb, &p.src.cr})
                    for (int r = 0; r < plane->rows; ++r)
                        for (int x = 0; x < plane->width; ++x)
                            plane->data[r * plane->pitch + x] = static_cast<uint8_t>(rng());
                auto expected = [&](int x, int r, int extra) {
                    const int y = p.src.y.data[r * p.src.y.pitch + x];
                    const int cb = p.src.cb.data[r / 2 * p.src.cb.pitch + x / 2];
                    const int cr = p.src.cr.data[r / 2 * p.src.cr.pitch + x / 2];
                    uint32_t out = 0;
                    for (int lane = 0; lane < 4; ++lane) {
                        const int sum =
                            table.lanes[y][lane] + table.lanes[256 + cb][lane] + table.lanes[512 + cr][lane] + extra;
                        const int s = static_cast<int16_t>(static_cast<uint16_t>(sum)) >> 6;
                        out |= static_cast<uint32_t>(s < 0 ? 0 : s > 255 ? 255 : s) << (8 * lane);
                    }
                    return out;
                };
                auto check = [&](const Output& o, int extra, const std::string& what) {
                    for (int r = 0; r < h; ++r)
                        for (int x = 0; x < w; ++x)
                            ASSERT_EQ(o.At(x, r), expected(x, r, extra))
                                << what << " " << w << "x" << h << " round " << round << " pixel " << x << "," << r;
                };
                for (int sse2 : {1, 0}) {
                    cft_ForceProbes(sse2, 1, 1);
                    for (int extra : {0, 32, -12345}) {
                        Output o(w, h);
                        cft_lane_Convert(&p.src, &o.dst, CftChroma::Prg1smp, &table, extra);
                        check(o, extra, "lanes sse2 " + std::to_string(sse2) + " extra " + std::to_string(extra));
                    }
                    Output user(w, h);
                    const CftCnvExtra extra{&table, nullptr};
                    CFT_CnvUserTable(&p.src, &user.dst, &extra);
                    check(user, 0, "user table sse2 " + std::to_string(sse2));
                }
            }
    }
}

// 40 pixels wide and an odd height: exactly width x height pixels are written
// (the output below is sized to the pixel; the sanitizer build sees any overrun).
TEST_F(CftTest, UserTableWritesOnlyThePictureAndItsOddLastRow) {
    const int w = 40, h = 5;
    CftPicture p(w, h, 3);
    std::mt19937 rng(40);
    for (int r = 0; r < h; ++r)
        for (int x = 0; x < w; ++x) p.src.y.data[r * p.src.y.pitch + x] = static_cast<uint8_t>(rng());
    for (int r = 0; r < 3; ++r)
        for (int x = 0; x < w / 2; ++x) {
            p.src.cb.data[r * p.src.cb.pitch + x] = static_cast<uint8_t>(rng());
            p.src.cr.data[r * p.src.cr.pitch + x] = static_cast<uint8_t>(rng());
        }
    std::vector<uint32_t> exact(static_cast<size_t>(w) * h, 0);
    CftDstBuf dst{1, reinterpret_cast<uint8_t*>(exact.data()), w, h, 4 * w};
    cft_ForceProbes(1, 1, 1);
    CftCnvExtra extra{nullptr, nullptr};
    CFT_CnvUserTable(&p.src, &dst, &extra);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            ASSERT_EQ(exact[y * w + x],
                      Lane(p.src.y.data[y * p.src.y.pitch + x], p.src.cb.data[y / 2 * p.src.cb.pitch + x / 2],
                           p.src.cr.data[y / 2 * p.src.cr.pitch + x / 2], 0))
                << x << "," << y;
}

// A plain model of the conversions, pixel by pixel: the chroma each rule gives
// a pixel, then the lane arithmetic with the static lane table's formulas (or the
// portable formula), as the conversions are described.
struct Model {
    int16_t ty[256][4], tcb[256][4], tcr[256][4];
    Model() {
        for (int i = 0; i < 256; ++i) {
            const int16_t v = static_cast<int16_t>(std::lround(74.496 * (i - 16)) + 32);
            const int c = i - 128;
            const int16_t y[4] = {v, v, v, 16320};
            const int16_t b[4] = {static_cast<int16_t>(std::lround(129.088 * c)),
                                  static_cast<int16_t>(std::lround(-25.088 * c)), 0, 0};
            const int16_t r[4] = {0, static_cast<int16_t>(std::lround(-52.032 * c)),
                                  static_cast<int16_t>(std::lround(102.144 * c)), 0};
            std::memcpy(ty[i], y, 8);
            std::memcpy(tcb[i], b, 8);
            std::memcpy(tcr[i], r, 8);
        }
    }
    // The chroma sample of pixel (x, r) of a w x h picture under the rule.
    static int Chroma(const CftPlane& p, CftChroma rule, int x, int r, int w, int h) {
        auto at = [&](int row, int col) -> int { return p.data[std::min(row, p.rows - 1) * p.pitch + col]; };
        const int cw = (w + 1) / 2;
        // The vertical step: one row, or the field-aware blend of two.
        auto column = [&](int col) -> int {
            switch (rule) {
                case CftChroma::Prg:
                case CftChroma::Prg1smp: return at(r / 2, col);
                case CftChroma::Int1smp: return at(2 * (r / 4) + r % 2, col);
                case CftChroma::Int2smp: break;
            }
            if (r < 2) return at(r, col);
            const int g = 2 + (r - 2) / 4 * 4;
            if (g + 3 >= h) return at(2 * (r / 4) + r % 2, col);
            const int c0 = (g - 2) / 2;
            const int a0 = at(c0, col), a1 = at(c0 + 1, col), a2 = at(c0 + 2, col), a3 = at(c0 + 3, col);
            const int blends[4] = {(5 * a0 + 3 * a2 + 4) >> 3, (7 * a1 + a3 + 4) >> 3, (a0 + 7 * a2 + 4) >> 3,
                                   (3 * a1 + 5 * a3 + 4) >> 3};
            return blends[r - g];
        };
        const bool interpolate = rule == CftChroma::Prg || rule == CftChroma::Int2smp;
        if (!interpolate || x % 2 == 0 || (x + 1) / 2 >= cw) return column(x / 2);
        return (column(x / 2) + column(x / 2 + 1) + 1) >> 1;
    }
    uint32_t LanePixel(int y, int cb, int cr, int extra) const {
        uint32_t out = 0;
        for (int lane = 0; lane < 4; ++lane) {
            const int16_t sum = static_cast<int16_t>(ty[y][lane] + tcb[cb][lane] + tcr[cr][lane] + extra);
            out |= static_cast<uint32_t>(std::clamp(sum >> 6, 0, 255)) << (8 * lane);
        }
        return out;
    }
    // Every pixel of the picture against the lane arithmetic (or the portable formula).
    void Check(const CftSrcBuf& src, const Output& o, CftChroma rule, int extra, bool portable,
               const std::string& what) const {
        const int w = o.dst.width, h = o.dst.height;
        for (int r = 0; r < h; ++r)
            for (int x = 0; x < w; ++x) {
                const int y = src.y.data[r * src.y.pitch + x];
                const int cb = Chroma(src.cb, rule, x, r, w, h), cr = Chroma(src.cr, rule, x, r, w, h);
                const uint32_t expected = portable ? Portable(y, cb, cr) : LanePixel(y, cb, cr, extra);
                ASSERT_EQ(o.At(x, r), expected) << what << " pixel " << x << "," << r;
            }
    }
};

// The lane forms with the static lane table (the AVX2 form where the processor
// runs it, the SSE2 form and the scalar one), the entries and the portable form
// against the model: random samples over the whole byte range (the lanes'
// wrap-around included), every rule, several extras, and sizes around the
// sixteen- and thirty-two-pixel steps, odd widths and heights included.
TEST_F(CftTest, ConversionsFollowThePlainModel) {
    const Model model;
    std::mt19937 rng(22140);
    for (int w : {1, 2, 3, 15, 16, 17, 31, 33, 48, 63, 70})
        for (int h : {1, 2, 3, 4, 5, 6, 7, 8, 13}) {
            CftPicture p(w, h, (h + 1) / 2);
            for (auto* plane : {&p.src.y, &p.src.cb, &p.src.cr})
                for (int r = 0; r < plane->rows; ++r)
                    for (int x = 0; x < plane->width; ++x)
                        plane->data[r * plane->pitch + x] = static_cast<uint8_t>(rng());
            const std::string size = std::to_string(w) + "x" + std::to_string(h);
            for (CftChroma rule : {CftChroma::Prg, CftChroma::Prg1smp, CftChroma::Int1smp, CftChroma::Int2smp}) {
                const std::string form = size + " rule " + std::to_string(static_cast<int>(rule));
                // 2: SSE2 with AVX2 where the processor runs it; 1: SSE2 alone; 0: neither.
                for (int simd : {2, 1, 0})
                    for (int extra : {32, 0, -12345}) {
                        cft_ForceProbes(simd > 0 ? 1 : 0, 1, 1);
                        cft_ForceAvx2Probe(simd == 2 ? -1 : 0);
                        Output o(w, h);
                        cft_lane_Convert(&p.src, &o.dst, rule, CFT_StaticLaneTable(), extra);
                        model.Check(p.src, o, rule, extra, false,
                                    form + " simd " + std::to_string(simd) + " extra " + std::to_string(extra));
                    }
                Output o(w, h);
                cft_c_Convert(&p.src, &o.dst, rule);
                model.Check(p.src, o, rule, 0, true, form + " portable");
            }
            // The entries: the lane form where its conditions hold, else the portable one.
            cft_ForceProbes(-1, -1, -1);
            cft_ForceAvx2Probe(-1);
            const bool lanes = w % 16 == 0 && h % 4 == 0;
            Output prg(w, h), inter(w, h), user(w, h);
            CFT_CnvPrg(&p.src, &prg.dst, nullptr);
            model.Check(p.src, prg, CftChroma::Prg, 32, !lanes, size + " CFT_CnvPrg");
            CFT_CnvInt(&p.src, &inter.dst, nullptr);
            model.Check(p.src, inter, CftChroma::Int2smp, 32, !lanes, size + " CFT_CnvInt");
            CFT_CnvUserTable(&p.src, &user.dst, nullptr);
            model.Check(p.src, user, CftChroma::Prg1smp, 0, false, size + " CFT_CnvUserTable");
        }
}

// Planes and output at odd addresses with odd pitches: the lane forms load and
// store whole steps without any alignment, every rule against the model.
TEST_F(CftTest, LaneFormsTakeUnalignedRows) {
    const Model model;
    std::mt19937 rng(2214);
    const int w = 70, h = 5, cw = (w + 1) / 2, crows = 3;
    const int py = w + 5, pc = cw + 3;
    for (int offset : {1, 3}) {
        std::vector<uint8_t> memory(static_cast<size_t>(py * h + 2 * pc * crows + 64));
        for (uint8_t& b : memory) b = static_cast<uint8_t>(rng());
        uint8_t* base = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(memory.data()) + 31) & ~uintptr_t{31});
        CftSrcBuf src{3,
                      {base + offset, w, h, py},
                      {base + offset + py * h + 1, cw, crows, pc},
                      {base + offset + py * h + pc * crows + 2, cw, crows, pc}};
        for (CftChroma rule : {CftChroma::Prg, CftChroma::Prg1smp, CftChroma::Int1smp, CftChroma::Int2smp})
            for (int simd : {2, 1}) {
                cft_ForceProbes(1, 1, 1);
                cft_ForceAvx2Probe(simd == 2 ? -1 : 0);
                std::vector<uint32_t> pixels(static_cast<size_t>(w + 1) * h + 8);
                Output o(w, h);
                o.dst.data = reinterpret_cast<uint8_t*>(pixels.data() + 1);
                o.dst.pitch = 4 * (w + 1);
                cft_lane_Convert(&src, &o.dst, rule, CFT_StaticLaneTable(), 32);
                model.Check(src, o, rule, 32, false,
                            "offset " + std::to_string(offset) + " rule " + std::to_string(static_cast<int>(rule)) +
                                " simd " + std::to_string(simd));
            }
    }
}

// Every Y level beside every Cb level, and beside every Cr level (the other
// chroma plane random), through the progressive entry's lane form: each 2 x 2
// block shares one chroma sample and holds four consecutive Y levels.
TEST_F(CftTest, LaneFormCoversEverySampleValue) {
    const Model model;
    std::mt19937 rng(256);
    for (int exhaustive = 0; exhaustive < 2; ++exhaustive) {
        CftPicture p(256, 256, 128);
        for (int j = 0; j < 128; ++j)
            for (int i = 0; i < 128; ++i) {
                const int c = j * 128 + i;
                CftPlane& full = exhaustive == 0 ? p.src.cb : p.src.cr;
                CftPlane& other = exhaustive == 0 ? p.src.cr : p.src.cb;
                full.data[j * full.pitch + i] = static_cast<uint8_t>(c / 64);
                other.data[j * other.pitch + i] = static_cast<uint8_t>(rng());
                for (int k = 0; k < 4; ++k)
                    p.src.y.data[(2 * j + k / 2) * p.src.y.pitch + 2 * i + k % 2] =
                        static_cast<uint8_t>(4 * (c % 64) + k);
            }
        for (int simd : {2, 1, 0}) {
            cft_ForceProbes(simd > 0 ? 1 : 0, 1, 1);
            cft_ForceAvx2Probe(simd == 2 ? -1 : 0);
            for (int extra : {32, 0}) {
                Output o(256, 256);
                cft_lane_Convert(&p.src, &o.dst, CftChroma::Prg1smp, CFT_StaticLaneTable(), extra);
                model.Check(p.src, o, CftChroma::Prg1smp, extra, false,
                            "plane " + std::to_string(exhaustive) + " simd " + std::to_string(simd));
            }
        }
    }
}

}  // namespace
