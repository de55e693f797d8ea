// The stream players decode ADX through the engine's ADX core once the decoders
// are installed: a player's rendered output follows the builder's model decode.
#include "cri/audio/stream_decoders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "cri/adx/adxt.h"
#include "cri/adx/sj.h"
#include "tools/fixture/adx_encoder.h"
#include "tools/fixture/layer2_encoder.h"

namespace {

class StreamDecodersTest : public ::testing::Test {
protected:
    void SetUp() override {
        SJ_Init();
        SJMEM_Init();
        ADXT_Init();
        criAudio_InstallStreamDecoders();
        work_.resize(AdxtWorkSize(2) + 16);
        adxt_ = ADXT_Create(2, work_.data(), static_cast<int32_t>(work_.size()));
        ASSERT_NE(adxt_, nullptr);
    }
    void TearDown() override {
        ADXT_SetDecoderFactory(AdxtCodec::Adx, nullptr);
        ADXT_SetDecoderFactory(AdxtCodec::Ahx, nullptr);
        ADXT_Finish();
        SJMEM_Finish();
        SJ_Finish();
    }
    void Start(const std::vector<uint8_t>& stream) {
        data_ = stream;
        ADXT_StartSj(adxt_, SJMEM_Create(data_.data(), static_cast<int32_t>(data_.size())));
        ADXT_TermSupply(adxt_);
    }
    // Renders stereo output in blocks of an odd size (not a multiple of a block).
    std::vector<float> Render(int32_t frames) {
        std::vector<float> out(static_cast<size_t>(frames) * 2);
        for (int32_t done = 0; done < frames;) {
            const int32_t n = std::min(frames - done, 333);
            ADXT_RenderOutput(out.data() + 2 * done, n, 2);
            done += n;
        }
        return out;
    }
    std::vector<uint8_t> work_, data_;
    ADXT adxt_ = nullptr;
};

TEST_F(StreamDecodersTest, StereoAdxPlaysAsTheModelDecodes) {
    const int32_t rate = kAdxtOutputRate;
    std::vector<std::vector<float>> model;
    fixture::AdxOptions o;
    o.rate = rate;
    const auto left = fixture::SineSweep(rate, 9000, 300, 3000, 0.5);
    const auto right = fixture::SineSweep(rate, 9000, 2000, 400, 0.4);
    Start(fixture::EncodeAdx({left, right}, o, &model));
    const std::vector<float> out = Render(10000);
    EXPECT_EQ(adxt_GetNumChan(adxt_), 2);
    EXPECT_EQ(adxt_GetNumSmpl(adxt_), 9000);
    // The same rate: the player passes the decoded samples through.
    double worst = 0;
    for (int32_t i = 0; i < 9000; ++i) {
        worst = std::max(worst, std::fabs(double(out[2 * i]) - model[0][i]));
        worst = std::max(worst, std::fabs(double(out[2 * i + 1]) - model[1][i]));
    }
    EXPECT_LT(worst, 1e-6);
    for (int32_t i = 9000; i < 10000; ++i) ASSERT_EQ(out[2 * i], 0.0f) << i;
    EXPECT_EQ(ADXT_GetStat(adxt_), kAdxtStatPlayEnd);
}

TEST_F(StreamDecodersTest, RefusedAdxHeaderIsAnError) {
    fixture::AdxOptions o;
    std::vector<uint8_t> stream = fixture::EncodeAdx({std::vector<float>(100, 0.1f)}, o);
    stream[6] = 8;  // 8 bits per sample
    Start(stream);
    Render(100);
    EXPECT_EQ(ADXT_GetStat(adxt_), kAdxtStatError);
}

TEST_F(StreamDecodersTest, AhxPlaysThroughTheStreamDecoder) {
    // 24 kHz mono: the player doubles it to 48 kHz and puts it in both channels.
    fixture::Layer2Options lo;
    const std::vector<float> tone = fixture::SineSweep(24000, 4000, 440.0, 460.0, 0.5);
    const std::vector<uint8_t> frames = fixture::EncodeLayer2(tone, lo);
    Start(fixture::WriteAhxStream(frames, 24000, 3000));
    const std::vector<float> out = Render(7000);
    EXPECT_EQ(adxt_GetNumChan(adxt_), 1);
    EXPECT_EQ(adxt_GetSfreq(adxt_), 24000);
    double energy = 0;
    for (int i = 1000; i < 5000; ++i) energy += double(out[2 * i]) * out[2 * i];
    EXPECT_GT(std::sqrt(energy / 4000), 0.1);  // a 0.5 tone comes out at about 0.35 RMS
    for (int i = 6100; i < 7000; ++i) ASSERT_EQ(out[2 * i], 0.0f) << i;
    EXPECT_EQ(ADXT_GetStat(adxt_), kAdxtStatPlayEnd);
}

}  // namespace
