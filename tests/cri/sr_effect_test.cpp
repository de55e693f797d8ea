// The echo, the reverb (against a double-precision model of its structure) and the
// master effector with a test effect.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "cri/audio/sr_effect.h"
#include "support/cri_report_capture.h"
#include "support/sr_graph_fixture.h"

namespace {

using SrEffectTest = SrGraphTest;

// Pulls `block` from `b` for `blocks` blocks, appending channel c's samples.
std::vector<std::vector<float>> Pull(CriSrBlock* b, int blocks, uint32_t channels) {
    std::vector<std::vector<float>> out(channels);
    CriSrBlock8 buf;
    criSrChannelBlock_Prepare(&buf);
    for (int k = 0; k < blocks; ++k) {
        b->Process(&buf.block);
        for (uint32_t c = 0; c < channels; ++c) {
            for (uint32_t i = 0; i < 128; ++i) out[c].push_back(buf.block.flags[c] ? buf.block.channels[c][i] : 0.0f);
        }
    }
    return out;
}

TEST_F(SrEffectTest, TheDefaultEchoDelaysChannelZeroByOneSample) {
    SrTestSource* src = Source(2, [](uint32_t c, uint64_t n) { return c == 0 ? 1.0f + n : 5.0f; });
    CriSrEcho* echo = criSrEcho_Create(heap, "ECHO");
    ASSERT_NE(echo, nullptr);
    criSrBlock_Connect(src, echo);
    const auto out = Pull(echo, 3, 2);
    for (size_t n = 0; n < out[0].size(); ++n) ASSERT_EQ(out[0][n], static_cast<float>(n)) << n;
}

TEST_F(SrEffectTest, AnEchoRepeatsAtItsDelayWithItsFeedback) {
    SrTestSource* src = Source(1, [](uint32_t, uint64_t n) { return n == 0 ? 1.0f : 0.0f; });
    CriSrEcho* echo = criSrEcho_Create(heap, "ECHO");
    criSrBlock_Connect(src, echo);
    echo->SetDelayTime(100.0f);
    echo->SetFeedback(0.5f);
    ASSERT_EQ(echo->Update(), 1);
    const auto out = Pull(echo, 120, 1);  // 15,360 samples
    for (size_t n = 0; n < out[0].size(); ++n) {
        const double expected = n == 4800 ? 1.0 : n == 9600 ? 0.5 : n == 14400 ? 0.25 : 0.0;
        ASSERT_EQ(out[0][n], expected) << n;
    }
}

TEST_F(SrEffectTest, BadEchoTimesFailTheUpdateAndTheEchoPassesItsInput) {
    CriReportCapture capture;
    SrTestSource* src = Source(1, [](uint32_t, uint64_t n) { return 2.0f + n; });
    CriSrEcho* echo = criSrEcho_Create(heap, "ECHO");
    criSrBlock_Connect(src, echo);
    for (float t : {-5.0f, std::nanf(""), std::numeric_limits<float>::infinity(), 1.0e9f}) {
        capture.reports.clear();
        echo->SetDelayTime(t);
        EXPECT_EQ(echo->Update(), 0) << t;
        EXPECT_FALSE(echo->Valid());
        ASSERT_EQ(capture.reports.size(), 2u) << t;
        EXPECT_EQ(capture.reports[0].rfind("E06083059", 0), 0u);
        EXPECT_EQ(capture.reports[1], "E07072000:Failed to update echo parameters");
    }
    const auto out = Pull(echo, 1, 1);
    EXPECT_EQ(out[0][10], 12.0f);
}

// ---- reverb ----

// The reverb's structure in double precision, with lengths and filters worked out
// here: acceptable lengths are powers of two or odd primes.
bool Acceptable(uint32_t n) {
    if ((n & (n - 1)) == 0) return true;
    if (n % 2 == 0) return false;
    for (uint32_t d = 3; d * d <= n; d += 2) {
        if (n % d == 0) return false;
    }
    return true;
}
uint32_t NextAcceptable(uint32_t n) {
    while (!Acceptable(n)) ++n;
    return n;
}

struct ModelLine {
    std::vector<double> buf;
    size_t pos = 0;
    explicit ModelLine(uint32_t delay) : buf(delay == 0 ? 1 : delay, 0.0) {}
    // The value pushed `delay` samples ago.
    double Push(double v) {
        const double out = buf[pos];
        buf[pos] = v;
        pos = (pos + 1) % buf.size();
        return out;
    }
};

struct ModelBiquad {
    double gain, a1, a2, x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    double Step(double x) {
        const double y = x - x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y * gain;
    }
};

ModelBiquad ModelBandPass(double fs, double f1, double f2) {
    const double pi = 3.1415927f;
    if (f1 < 1.0) f1 = 1.0;
    const double w1 = 2 * pi * std::tan(pi * f1 / fs) / (pi / fs);
    const double w2 = 2 * pi * std::tan(pi * f2 / fs) / (pi / fs);
    const double band = w2 - w1, w2c = w1 * w2, k = 2 * fs, a0 = k * k + band * k + w2c;
    return {band * k / a0, (2 * w2c - 2 * k * k) / a0, (k * k - band * k + w2c) / a0};
}

uint32_t Samples(double ms) { return static_cast<uint32_t>(48.0 * ms + 1e-6); }

std::vector<std::array<double, 2>> ModelReverb(const std::vector<double>& input) {
    const double combMs[9] = {91.1, 57.3, 62.3, 69.7, 81.3, 103.7, 124.3, 113.7, 97.2};
    const double lowPass[9] = {2200, 3000, 2500, 4000, 2900, 3300, 2700, 2300, 3400};
    const double apMs[5] = {7.8, 1.31, 6.53, 9.52, 3.75};
    const double left[9] = {1.6, -1.3, 1, -1 / 1.3, 0.625, 1.4, 1 / 1.4, 1.8, 1 / 1.8};
    const double right[9] = {0.625, 1 / 1.3, 1, 1.3, 1.6, 1 / 1.4, 1.4, 1 / 1.8, 1.8};
    ModelLine pre(Samples(30));
    std::vector<ModelLine> ap, comb;
    std::vector<ModelBiquad> filt;
    std::vector<double> g;
    for (double ms : apMs) ap.emplace_back(NextAcceptable(Samples(ms)));
    for (int i = 0; i < 9; ++i) {
        comb.emplace_back(NextAcceptable(Samples(combMs[i])));
        filt.push_back(ModelBandPass(48000, 0, lowPass[i]));
        g.push_back(std::pow(0.001, combMs[i] / 2300));
    }
    std::vector<std::array<double, 2>> out;
    for (double x : input) {
        // An all-pass: w[n] = v + g w[n-D], y = (1 - g^2) w[n-D] - g v.
        double v = pre.Push(x / 9);
        for (ModelLine& a : ap) {
            const double delayed = a.buf[a.pos];
            a.Push(v + 0.61 * delayed);
            v = (1 - 0.61 * 0.61) * delayed - 0.61 * v;
        }
        double l = 0, r = 0;
        for (int i = 0; i < 9; ++i) {
            const double d = comb[i].buf[comb[i].pos];
            comb[i].Push(filt[i].Step(d) * g[i] + v);
            l += left[i] * d;
            r += right[i] * d;
        }
        out.push_back({l, r});
    }
    return out;
}

TEST_F(SrEffectTest, TheDefaultReverbHasTheTabledLines) {
    CriSrReverb* rvb = criSrReverb_Create(heap, "RVB");
    ASSERT_NE(rvb, nullptr);
    ASSERT_TRUE(rvb->Ready());
    EXPECT_EQ(rvb->PreDelayLine().delay, 1440u);
    EXPECT_EQ(rvb->PreDelayLine().length, 2048u);
    EXPECT_NEAR(rvb->Comb(6).g, std::pow(0.001, 124.3 / 2300.0), 1e-6);
    EXPECT_NEAR(rvb->Comb(6).g, 0.689, 1e-3);
    EXPECT_EQ(rvb->Comb(0).delay, 4373u);    // 4,372 is 4 x 1,093: moved up to the prime 4,373
    EXPECT_EQ(rvb->AllPass(4).delay, 181u);  // 180 -> 181
    EXPECT_NEAR(rvb->AllPass(0).k, 0.6279f, 1e-6);
}

TEST_F(SrEffectTest, TheReverbImpulseResponseFollowsTheModel) {
    SrTestSource* src = Source(1, [](uint32_t, uint64_t n) { return n == 0 ? 1.0f : 0.0f; });
    CriSrReverb* rvb = criSrReverb_Create(heap, "RVB");
    criSrBlock_Connect(src, rvb);
    const int blocks = 750;  // 2 s
    const auto out = Pull(rvb, blocks, 4);
    std::vector<double> input(blocks * 128, 0.0);
    input[0] = 1.0;
    const auto model = ModelReverb(input);
    double peak = 0;
    for (const auto& m : model) peak = std::max({peak, std::fabs(m[0]), std::fabs(m[1])});
    ASSERT_GT(peak, 1e-3);
    double worst = 0;
    for (size_t n = 0; n < model.size(); ++n) {
        ASSERT_EQ(out[2][n], -out[1][n]) << n;
        ASSERT_EQ(out[3][n], -out[0][n]) << n;
        worst = std::max({worst, std::fabs(out[0][n] - model[n][0]), std::fabs(out[1][n] - model[n][1])});
    }
    EXPECT_LT(worst, 1e-3 * peak);
    // Silent before the pre-delay and the shortest path through the all-passes.
    EXPECT_EQ(out[0][1000], 0.0f);
}

TEST_F(SrEffectTest, BandsOutOfOrderLeaveTheReverbNotReadyInsteadOfUnstable) {
    CriReportCapture capture;
    SrTestSource* src = Source(1, [](uint32_t, uint64_t n) { return n < 4 ? 1.0f : 0.0f; });
    CriSrReverb* rvb = criSrReverb_Create(heap, "RVB");
    criSrBlock_Connect(src, rvb);
    rvb->SetFilterBands(4000.0f, 1000.0f, 0.0f, 0.0f);
    EXPECT_EQ(rvb->Apply(), 0);
    EXPECT_FALSE(rvb->Ready());
    ASSERT_EQ(capture.reports.size(), 1u);
    EXPECT_EQ(capture.reports[0], "E07072001:Failed to update reverb parameters");
    const auto out = Pull(rvb, 400, 4);
    for (size_t n = 0; n < out[0].size(); ++n) ASSERT_EQ(out[0][n], n < 4 ? 1.0f : 0.0f) << n;  // passed as pulled
    rvb->ResetParameters();
    EXPECT_EQ(rvb->Apply(), 1);
    EXPECT_TRUE(rvb->Ready());
}

TEST_F(SrEffectTest, BadReverbTimesFailTheApplyWithTheirReports) {
    CriReportCapture capture;
    CriSrReverb* rvb = criSrReverb_Create(heap, "RVB");
    const std::function<void()> setters[] = {
        [&] { rvb->SetPreDelay(-30.0f); },
        [&] { rvb->SetPreDelay(std::nanf("")); },
        [&] { rvb->SetRoomSize(-10.0f, 0.0f); },
        [&] { rvb->SetRoomSize(1.0e9f, 0.0f); },
        [&] { rvb->SetRoomSize(std::numeric_limits<float>::infinity(), 0.5f); },
    };
    for (const auto& set : setters) {
        rvb->ResetParameters();
        ASSERT_EQ(rvb->Apply(), 1);
        capture.reports.clear();
        set();
        EXPECT_EQ(rvb->Apply(), 0);
        EXPECT_FALSE(rvb->Ready());
        ASSERT_EQ(capture.reports.size(), 2u);
        EXPECT_EQ(capture.reports[0].rfind("E06083059", 0), 0u);
        EXPECT_EQ(capture.reports[1], "E07072001:Failed to update reverb parameters");
    }
}

TEST_F(SrEffectTest, RoomSizeAndBandsSpreadOverTheCombs) {
    CriSrReverb* rvb = criSrReverb_Create(heap, "RVB");
    rvb->SetRoomSize(33.4f, 0.5f);
    rvb->SetFilterBands(100.0f, 2000.0f, 0.2f, 0.4f);
    const auto& p = rvb->Parameters();
    EXPECT_NEAR(p.combDelayMs[6], 100.0 * (1 + 0.5 * 0.397327), 1e-3);
    EXPECT_NEAR(p.combDelayMs[1], 100.0 * (1 - 0.5 * 0.3558581), 1e-3);
    EXPECT_NEAR(p.highPass[3], 100.0 * (1 + 0.2 * 0.3688213), 1e-4);
    EXPECT_NEAR(p.lowPass[0], 2000.0 * (1 - 0.4 * 0.2471483), 1e-3);
    ASSERT_EQ(rvb->Apply(), 1);
    EXPECT_EQ(rvb->Comb(6).delay, NextAcceptable(static_cast<uint32_t>(48.0 * 100.0 * (1 + 0.5 * 0.397327))));
}

TEST(SrReverbLengthTest, AcceptableLengthsArePrimesOrPowersOfTwo) {
    for (uint32_t n = 0; n < 5000; ++n) ASSERT_EQ(criSrReverb_AcceptableLength(n), NextAcceptable(n)) << n;
}

// ---- master effector ----

class HalfGain : public CriSrBlock, public CriSrUserEffect {
public:
    HalfGain(CriHeap heap, const char* name) : CriSrBlock(heap, name) {
        in_ = criSrBus_Create(heap);
        out_ = criSrBus_Create(heap);
        AddInput(in_);
        AddOutput(out_);
    }
    void Process(CriSrChannelBlock* b) override {
        PullInput(b);
        for (uint32_t c = 0; c < b->inUse; ++c) {
            for (uint32_t i = 0; i < b->samples; ++i) b->channels[c][i] *= 0.5f;
        }
    }
    CriSrBus* InputBus() override { return in_; }
    CriSrBus* OutputBus() override { return out_; }

private:
    CriSrBus* in_;
    CriSrBus* out_;
};

TEST_F(SrEffectTest, TheMasterEffectorRunsOneAttachedEffect) {
    CriReportCapture capture;
    SrTestSource* src = Source(2, [](uint32_t c, uint64_t n) { return static_cast<float>(c + n); });
    CriSrMasterEffector* master = criSrMasterEffector_Create(heap, "MASTER");
    ASSERT_NE(master, nullptr);
    CriSrBlockConnector* sink = criSrBlockConnector_Create(heap, "SINK");
    criSrBlock_Connect(src, master);
    criSrBlock_Connect(master, sink);
    EXPECT_EQ(Pull(sink, 1, 2)[1][10], 11.0f);  // nothing attached: passed through

    auto* half = criSrBlock_New<HalfGain>(heap, "half", 8, "HALF");
    auto* other = criSrBlock_New<HalfGain>(heap, "other", 8, "OTHER");
    ASSERT_EQ(master->Attach(half), 1);
    EXPECT_EQ(Pull(sink, 1, 2)[1][10], 0.5f * 139.0f);

    EXPECT_EQ(master->Attach(other), 0);
    EXPECT_EQ(capture.reports.back(), "E09040803A:Can't add effector any more.");
    EXPECT_EQ(master->Attached(), half);
    master->Detach(other);  // not attached: nothing changes
    EXPECT_EQ(master->Attached(), half);
    EXPECT_EQ(Pull(sink, 1, 2)[0][3], 0.5f * 259.0f);

    master->Detach(half);
    EXPECT_EQ(master->Attached(), nullptr);
    EXPECT_EQ(Pull(sink, 1, 2)[0][3], 387.0f);
    EXPECT_EQ(master->Attach(nullptr), 0);
    EXPECT_EQ(capture.reports.back().rfind("E09040802A", 0), 0u);
}

}  // namespace

namespace {

TEST_F(SrEffectTest, AFailedCompositeCreationFreesWhatItBuilt) {
    CriReportCapture capture;
    bool failed = false, built = false;
    std::unique_ptr<uint8_t, decltype(&std::free)> memory(static_cast<uint8_t*>(std::aligned_alloc(4096, 256 * 1024)),
                                                          &std::free);
    for (int32_t size = 4096; size <= 256 * 1024; size += 4096) {
        CriHeap small = criHeap_Create(memory.get(), size);
        ASSERT_NE(small, nullptr);
        const uint32_t before = small->currentUsage;
        capture.reports.clear();
        CriSrDefaultEffector* fx = criSrDefaultEffector_Create(small, "DEFAULT_EFFECTOR");
        CriSrMasterEffector* master = criSrMasterEffector_Create(small, "MASTER");
        if (fx == nullptr) {
            failed = true;
            EXPECT_FALSE(capture.reports.empty()) << size;
        } else {
            built = true;
            criSrBlock_Destroy(fx);
        }
        criSrBlock_Destroy(master);
        EXPECT_EQ(small->currentUsage, before) << size;
    }
    EXPECT_TRUE(failed);
    EXPECT_TRUE(built);
}

}  // namespace
