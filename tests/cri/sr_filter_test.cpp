// Delay lines, the biquad section and its band-pass design, checked against the
// test's own double-precision bilinear transform and analytic sine responses.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>

#include "cri/audio/sr_filter.h"
#include "support/cri_report_capture.h"
#include "support/sr_graph_fixture.h"

namespace {

using SrFilterTest = SrGraphTest;

// Band-pass B s / (s^2 + B s + W^2) with s = 2 fs (z - 1) / (z + 1), edges
// pre-warped; the Part fixes pi as the single-precision value.
struct Biquad {
    double gain, a1, a2;
};
Biquad ReferenceBandPass(double fs, double f1, double f2) {
    const double pi = 3.1415927f;
    if (f1 < 1.0) f1 = 1.0;
    if (f2 > fs / 2) f2 = fs / 2 - 1;
    const double w1 = 2 * pi * std::tan(pi * f1 / fs) / (pi / fs);
    const double w2 = 2 * pi * std::tan(pi * f2 / fs) / (pi / fs);
    const double band = w2 - w1;
    const double w2c = w1 * w2;
    const double k = 2 * fs;
    const double a0 = k * k + band * k + w2c;
    return {band * k / a0, (2 * w2c - 2 * k * k) / a0, (k * k - band * k + w2c) / a0};
}

double Magnitude(const CriSrDfIir& f, double fs, double hz) {
    const std::complex<double> z1 = std::polar(1.0, -2 * M_PI * hz / fs);
    const std::complex<double> num = double(f.b[0]) + double(f.b[1]) * z1 + double(f.b[2]) * z1 * z1;
    const std::complex<double> den = 1.0 + double(f.a[1]) * z1 + double(f.a[2]) * z1 * z1;
    return std::abs(num / den) * f.gain;
}

TEST(SrComplexTest, RoutinesFollowTheirFormulas) {
    criSrComplex out;
    const criSrComplex one{1, 0}, j{0, 1}, a{3, -2}, b{-1, 4};
    criSrComplex_Div(&out, &one, &j);
    EXPECT_EQ(out.re, 0.0);
    EXPECT_EQ(out.im, -1.0);
    criSrComplex_Mul(&out, &a, &b);  // (3 - 2j)(-1 + 4j) = -3 + 12j + 2j + 8
    EXPECT_EQ(out.re, 5.0);
    EXPECT_EQ(out.im, 14.0);
    criSrComplex_Div(&out, &out, &b);
    EXPECT_NEAR(out.re, 3.0, 1e-15);
    EXPECT_NEAR(out.im, -2.0, 1e-15);
    criSrComplex_Add(&out, &a, &b);
    EXPECT_EQ(out.re, 2.0);
    EXPECT_EQ(out.im, 2.0);
    criSrComplex_Scale(&out, &a, -0.5);
    EXPECT_EQ(out.re, -1.5);
    EXPECT_EQ(out.im, 1.0);
}

TEST_F(SrFilterTest, DelayLengthsArePowersOfTwoAboveTheDelay) {
    const struct { uint32_t delay, length; } cases[] = {{0, 1}, {1, 2}, {1440, 2048}, {2047, 2048}, {2048, 4096}};
    for (const auto& c : cases) {
        CriSrDfDelay line;
        ASSERT_EQ(line.SetDelay(heap, kCriHeapTemp, c.delay), 1) << c.delay;
        EXPECT_EQ(line.length, c.length) << c.delay;
        EXPECT_EQ(line.mask, c.length - 1) << c.delay;
    }
}

TEST_F(SrFilterTest, DelayLinesGiveTheInputDelaySamplesLate) {
    for (uint32_t delay : {0u, 1u, 5u, 1440u}) {
        CriSrDfDelay line;
        ASSERT_EQ(line.SetDelay(heap, kCriHeapFix, delay), 1);
        const uint32_t late = delay == 0 ? 1 : delay;
        for (uint32_t n = 0; n < 3000; ++n) {
            const float d = line.Read();
            line.Store(static_cast<float>(n + 1));
            ASSERT_EQ(d, n >= late ? static_cast<float>(n - late + 1) : 0.0f) << delay << " " << n;
        }
    }
}

TEST_F(SrFilterTest, AllPassHasTheGainsOfItsFormula) {
    CriSrDfApf ap;
    ap.SetGain(0.61f);
    EXPECT_NEAR(ap.k, 0.6279f, 1e-6);
    ASSERT_EQ(ap.SetDelay(heap, kCriHeapFix, 3), 1);
    // Impulse response of (z^-3 - g) / (1 - g z^-3): -g, then (1 - g^2) g^(m-1) every 3 samples.
    for (int n = 0; n < 30; ++n) {
        const float y = ap.Process(n == 0 ? 1.0f : 0.0f);
        double expected = 0;
        if (n == 0) expected = -0.61;
        else if (n % 3 == 0) expected = (1 - 0.61 * 0.61) * std::pow(0.61, n / 3 - 1);
        ASSERT_NEAR(y, expected, 1e-6) << n;
    }
}

TEST_F(SrFilterTest, BandPassDesignsMatchTheBilinearTransform) {
    const struct { float low, high; } cases[] = {{1, 100}, {0, 2200}, {24, 23990}, {300, 30000}};
    for (const auto& c : cases) {
        CriSrDfIir f;
        ASSERT_EQ(criSrDfIir_DesignBandPass(&f, 48000.0f, c.low, c.high), 1);
        const Biquad r = ReferenceBandPass(48000.0, c.low, c.high);
        EXPECT_EQ(f.na, 3u);
        EXPECT_EQ(f.nb, 3u);
        EXPECT_NEAR(f.gain, r.gain, 1e-6 * std::fabs(r.gain)) << c.low;
        EXPECT_NEAR(f.a[0], 1.0, 1e-6);
        EXPECT_NEAR(f.a[1], r.a1, 1e-6 * std::fabs(r.a1)) << c.low;
        EXPECT_NEAR(f.a[2], r.a2, 1e-6 * std::fabs(r.a2)) << c.low;
        EXPECT_NEAR(f.b[0], 1.0, 1e-7);
        EXPECT_NEAR(f.b[1], 0.0, 1e-7);
        EXPECT_NEAR(f.b[2], -1.0, 1e-7);
    }
}

TEST_F(SrFilterTest, ASineSettlesToTheResponseOfTheCoefficients) {
    const struct {
        float low, high, hz;
    } cases[] = {{0, 2200, 1000}, {0, 2200, 6000}, {1, 100, 40}, {24, 23990, 12000}};
    for (const auto& c : cases) {
        CriSrDfIir f;
        ASSERT_EQ(criSrDfIir_DesignBandPass(&f, 48000.0f, c.low, c.high), 1);
        // The amplitude over the second second (whole periods), by projection.
        double s = 0, co = 0;
        for (int n = 0; n < 96000; ++n) {
            const double phase = 2 * M_PI * c.hz * n / 48000.0;
            const float y = f.Process(static_cast<float>(std::sin(phase)));
            if (n >= 48000) {
                s += y * std::sin(phase);
                co += y * std::cos(phase);
            }
        }
        const double amplitude = 2.0 / 48000.0 * std::hypot(s, co);
        const double h = Magnitude(f, 48000.0, c.hz);
        EXPECT_NEAR(amplitude, h, 1e-3 * h) << c.hz;
    }
}

TEST_F(SrFilterTest, EqualEdgesPassThroughAndCopiesKeepHistories) {
    CriSrDfIir f;
    ASSERT_EQ(criSrDfIir_DesignBandPass(&f, 48000.0f, 500, 500), 1);
    for (int n = 0; n < 50; ++n) {
        const float x = static_cast<float>(std::sin(n * 0.3));
        ASSERT_EQ(f.Process(x), x);
    }
    CriSrDfIir g;
    ASSERT_EQ(criSrDfIir_DesignBandPass(&g, 48000.0f, 1, 100), 1);
    const float y1 = f.y[0];
    criSrDfIir_CopyCoefficients(&f, &g);
    EXPECT_EQ(f.gain, g.gain);
    EXPECT_EQ(f.a[1], g.a[1]);
    EXPECT_EQ(f.y[0], y1);
}

TEST_F(SrFilterTest, EdgesOutOfOrderAreRefusedAndLeaveTheSectionAlone) {
    CriSrDfIir f;
    ASSERT_EQ(criSrDfIir_DesignBandPass(&f, 48000.0f, 100, 2000), 1);
    const CriSrDfIir before = f;
    EXPECT_EQ(criSrDfIir_DesignBandPass(&f, 48000.0f, 3000, 1000), 0);
    EXPECT_EQ(criSrDfIir_DesignBandPass(&f, 48000.0f, 30000, 40000), 0);  // high limited below low
    EXPECT_EQ(f.gain, before.gain);
    EXPECT_EQ(f.a[1], before.a[1]);
    EXPECT_EQ(f.a[2], before.a[2]);
}

TEST_F(SrFilterTest, HugeDelaysAreRefusedWithoutWrapping) {
    CriReportCapture capture;
    CriSrDfDelay line;
    for (uint32_t delay : {0x80000000u, 0xFFFFFFFFu, 0x40000000u}) {
        capture.reports.clear();
        EXPECT_EQ(line.SetDelay(heap, kCriHeapTemp, delay), 0) << delay;
        EXPECT_EQ(line.buffer, nullptr);
        EXPECT_EQ(line.length, 0u);
        ASSERT_EQ(capture.reports.size(), 1u);
        EXPECT_EQ(capture.reports[0].rfind("E06083059", 0), 0u);
    }
    uint32_t n = 0;
    const float inf = std::numeric_limits<float>::infinity();
    for (float bad : {-1.0f, -48.0f, std::nanf(""), inf, 3.0e9f, 268435456.0f}) {
        EXPECT_FALSE(criSrDf_SamplesFromTime(bad, &n)) << bad;
    }
    EXPECT_TRUE(criSrDf_SamplesFromTime(4372.8f, &n));
    EXPECT_EQ(n, 4372u);
}

}  // namespace
