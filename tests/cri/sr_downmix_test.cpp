// The downmixer's folds by mode, its low-frequency filter and its refusals.
#include <gtest/gtest.h>

#include <cmath>

#include "cri/audio/sr_downmix.h"
#include "support/cri_report_capture.h"
#include "support/sr_graph_fixture.h"

namespace {

using SrDownmixTest = SrGraphTest;
constexpr double kK = 0.7079458;

float In(uint32_t c, uint64_t n) { return static_cast<float>(0.1 * (c + 1) + 0.001 * static_cast<double>(n % 97)); }

void PullOnce(CriSrBlock* block, CriSrBlock8* b) {
    criSrChannelBlock_Prepare(b);
    block->Process(&b->block);
}

TEST_F(SrDownmixTest, FoldsFollowTheirModes) {
    // Expected channel 0 and 1 for each mode (from the fold tables; 5.1 input without
    // the low-frequency channel, so no filter is involved).
    const struct {
        uint32_t mode, channels, outputs;
        double c0[8], c1[8];  // weights of the input channels
        bool c1Live;
    } cases[] = {
        {1, 2, 1, {kK, kK}, {}, false},
        {4, 5, 2, {kK, kK, kK * kK, kK * kK, 2 * kK * kK}, {kK, kK, kK * kK, kK * kK, 2 * kK * kK}, true},
        {7, 5, 2, {1, 0, kK, 0, kK}, {0, 1, 0, kK, kK}, true},
        {9, 8, 6, {1, 0, kK, 0, kK, 0, kK * kK, 0}, {0, 1, 0, kK, kK, 0, 0, kK * kK}, true},
        {3, 8, 6, {kK, kK, kK * kK, kK * kK, 2 * kK * kK, 0, kK * kK * kK, kK * kK * kK}, {}, false},
    };
    for (const auto& c : cases) {
        SrTestSource* src = Source(c.channels, In);
        src->liveMask = ~(1u << 5);  // no low-frequency signal
        CriSrDownmixer* dm = criSrDownmixer_Create(heap, "DMIX");
        ASSERT_NE(dm, nullptr);
        criSrBlock_Connect(src, dm);
        dm->SetMode(c.mode);
        EXPECT_EQ(dm->GetMode(), c.mode);
        CriSrBlock8 b;
        PullOnce(dm, &b);
        EXPECT_EQ(b.block.inUse, c.outputs) << c.mode;
        EXPECT_EQ(b.block.flags[0], 1) << c.mode;
        EXPECT_EQ(b.block.flags[1], c.c1Live ? 1 : 0) << c.mode;
        for (uint32_t n = 0; n < 128; ++n) {
            double e0 = 0, e1 = 0;
            for (uint32_t s = 0; s < c.channels; ++s) {
                e0 += c.c0[s] * In(s, n);
                e1 += c.c1[s] * In(s, n);
            }
            ASSERT_NEAR(b.block.channels[0][n], e0, 2e-6) << c.mode << " " << n;
            if (c.c1Live) {
                ASSERT_NEAR(b.block.channels[1][n], e1, 2e-6) << c.mode << " " << n;
            }
        }
        for (uint32_t s = 2; s < c.channels; ++s) {
            // Folded sources are cleared unless a mode keeps them (variant B keeps nothing
            // of 2 to 7 either).
            EXPECT_EQ(b.block.flags[s], 0) << c.mode << " " << s;
        }
    }
}

TEST_F(SrDownmixTest, ModeFourFiltersTheLowFrequencyChannelAndDropsIt) {
    SrTestSource* src = Source(6, In);
    CriSrDownmixer* dm = criSrDownmixer_Create(heap, "DMIX");
    criSrBlock_Connect(src, dm);
    dm->SetMode(4);
    CriSrBlock8 b;
    PullOnce(dm, &b);
    EXPECT_EQ(b.block.flags[5], 0);
    EXPECT_EQ(b.block.flags[1], 1);
    for (uint32_t n = 0; n < 128; ++n) {
        const double e = kK * (In(0, n) + In(1, n)) + kK * kK * (In(2, n) + In(3, n)) + 2 * kK * kK * In(4, n);
        ASSERT_NEAR(b.block.channels[0][n], e, 2e-6);
        ASSERT_EQ(b.block.channels[1][n], b.block.channels[0][n]);
    }
}

TEST_F(SrDownmixTest, TheLowFrequencyChannelIsBandLimitedWhenFoldedIn) {
    // Mode 2: everything into channel 0, low-frequency at 2 k0 k4. A 40 Hz tone keeps
    // most of its level, an 8 kHz tone is stopped.
    double level[2];
    const double hz[2] = {40.0, 8000.0};
    for (int t = 0; t < 2; ++t) {
        SrTestSource* src = Source(6, [&, t](uint32_t c, uint64_t n) {
            return c == 5 ? static_cast<float>(std::sin(2 * M_PI * hz[t] * static_cast<double>(n) / 48000.0)) : 0.0f;
        });
        src->liveMask = 1u << 5;
        CriSrDownmixer* dm = criSrDownmixer_Create(heap, "DMIX");
        criSrBlock_Connect(src, dm);
        dm->SetMode(2);
        CriSrBlock8 b;
        level[t] = 0;
        for (int k = 0; k < 750; ++k) {
            PullOnce(dm, &b);
            ASSERT_EQ(b.block.flags[5], 0);
            if (k >= 375) {
                for (uint32_t n = 0; n < 128; ++n)
                    level[t] = std::max(level[t], std::fabs(double(b.block.channels[0][n])));
            }
        }
    }
    const double fold = 2 * kK * kK;
    EXPECT_GT(level[0], 0.75 * fold);
    EXPECT_LT(level[0], 1.0 * fold);
    EXPECT_LT(level[1], 0.02 * fold);
}

TEST_F(SrDownmixTest, UnknownModesReportAndPassTheBlock) {
    CriReportCapture capture;
    for (uint32_t mode : {0u, 10u}) {
        SrTestSource* src = Source(6, In);
        CriSrDownmixer* dm = criSrDownmixer_Create(heap, "DMIX");
        criSrBlock_Connect(src, dm);
        capture.reports.clear();
        dm->SetMode(mode);
        EXPECT_EQ(dm->GetMode(), 0u);
        if (mode == 10) {
            ASSERT_EQ(capture.reports.size(), 2u);
            EXPECT_EQ(capture.reports[0], "E06101200:Unknown downmix mode");
            EXPECT_EQ(capture.reports[1], "E06102200:Unknown downmix mode");
        } else {
            EXPECT_TRUE(capture.reports.empty());
        }
        CriSrBlock8 b;
        PullOnce(dm, &b);
        EXPECT_EQ(b.block.inUse, 6u);
        for (uint32_t c = 0; c < 6; ++c) {
            EXPECT_EQ(b.block.flags[c], 1);
            for (uint32_t n = 0; n < 128; ++n) ASSERT_EQ(b.block.channels[c][n], In(c, n));
        }
    }
}

}  // namespace
