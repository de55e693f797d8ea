// The pre mixer's matrix and send ramps, and the post mixer with the default
// effector: sends come back through the reverb.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "cri/audio/sr_effect.h"
#include "cri/audio/sr_mixer.h"
#include "support/sr_graph_fixture.h"

namespace {

using SrMixerTest = SrGraphTest;

float Voice(uint32_t c, uint64_t n) { return static_cast<float>(std::sin(0.01 * static_cast<double>(n) + c)); }

CriSrMixInput* NewInput(CriSrBlock* source) {
    auto* in = new CriSrMixInput{};
    in->source = source;
    return in;
}

TEST_F(SrMixerTest, MatrixGainsGlideOverOneBlockThenHold) {
    SrTestSource* voice = Source(2, Voice);
    CriSrMasterMixerPre* pre = criSrMasterMixerPre_Create(heap, "MMIXPRE", 4, nullptr);
    ASSERT_NE(pre, nullptr);
    std::unique_ptr<CriSrMixInput> in(NewInput(voice));
    in->targetMatrix[0 * 8 + 0] = 1.0f;   // voice 0 -> dry 0, from 0
    in->targetMatrix[1 * 8 + 2] = -0.5f;  // voice 1 -> dry 2, from 0
    in->targetMatrix[1 * 8 + 3] = 2.0e-5f;
    in->currentMatrix[1 * 8 + 3] = 2.0e-5f;  // equal and below one 16-bit step: nothing
    in->targetMatrix[0 * 8 + 4] = 0.25f;
    in->currentMatrix[0 * 8 + 4] = 0.25f;  // steady
    ASSERT_EQ(pre->AddInput(in.get(), 7), 0);
    CriSrBlock16 out;
    criSrChannelBlock_Prepare(&out);
    const float guard = criSrChannelBlock_GuardValue();
    for (int block = 0; block < 2; ++block) {
        pre->Process(&out.block);
        EXPECT_EQ(out.block.inUse, 16u);
        for (uint32_t i = 0; i < 128; ++i) {
            const uint64_t n = block * 128 + i;
            const double ramp = block == 0 ? i / 128.0 : 1.0;
            const double g0 = i == 0 ? guard : 0.0;
            ASSERT_NEAR(out.block.channels[0][i], g0 + ramp * Voice(0, n), 1e-6) << n;
            ASSERT_NEAR(out.block.channels[2][i], g0 - 0.5 * ramp * Voice(1, n), 1e-6) << n;
            ASSERT_NEAR(out.block.channels[4][i], g0 + 0.25 * Voice(0, n), 1e-6) << n;
            ASSERT_EQ(out.block.channels[3][i], g0) << n;
        }
        EXPECT_EQ(out.block.flags[0], 1);
        EXPECT_EQ(out.block.flags[2], 1);
        EXPECT_EQ(out.block.flags[3], 0);
        EXPECT_EQ(out.block.flags[4], 1);
    }
    EXPECT_EQ(in->currentMatrix[0], 1.0f);
}

TEST_F(SrMixerTest, SendsTakeVoiceChannelZeroAndSkipTinyLevels) {
    SrTestSource* voice = Source(2, Voice);
    CriSrMasterMixerPre* pre = criSrMasterMixerPre_Create(heap, "MMIXPRE", 4, nullptr);
    std::unique_ptr<CriSrMixInput> in(NewInput(voice));
    in->targetSends[1] = 0.5f;
    in->currentSends[1] = 0.5f;
    in->targetSends[2] = 2.0e-5f;
    in->currentSends[2] = 2.0e-5f;
    in->targetSends[3] = 1.0f;  // from 0: a ramp
    pre->AddInput(in.get(), 0);
    CriSrBlock16 out;
    criSrChannelBlock_Prepare(&out);
    pre->Process(&out.block);
    const float guard = criSrChannelBlock_GuardValue();
    for (uint32_t i = 0; i < 128; ++i) {
        const double g0 = i == 0 ? guard : 0.0;
        ASSERT_NEAR(out.block.channels[9][i], g0 + 0.5 * Voice(0, i), 1e-6);
        ASSERT_NEAR(out.block.channels[11][i], g0 + i / 128.0 * Voice(0, i), 1e-6);
    }
    EXPECT_EQ(out.block.flags[9], 1);
    EXPECT_EQ(out.block.flags[10], 0);
    EXPECT_EQ(out.block.flags[11], 1);
    EXPECT_EQ(out.block.flags[8], 0);
}

TEST_F(SrMixerTest, AFullPreMixerRefusesAnotherInput) {
    CriSrMasterMixerPre* pre = criSrMasterMixerPre_Create(heap, "MMIXPRE", 100, nullptr);
    CriSrMixInput in{};
    for (int i = 0; i < 100; ++i) ASSERT_EQ(pre->AddInput(&in, i), i);
    EXPECT_EQ(pre->AddInput(&in, 100), -1);
    EXPECT_EQ(pre->RemoveInput(100), 0);
    EXPECT_EQ(pre->RemoveInput(-1), 0);
    EXPECT_EQ(pre->RemoveInput(42), 1);
    EXPECT_EQ(pre->AddInput(&in, 5), 42);
}

// voice -> pre mixer -> post mixer (default effector hooked) -> 8-channel output.
struct Chain {
    SrTestSource* voice;
    CriSrMasterMixerPre* pre;
    CriSrMasterMixerPost* post;
    CriSrDefaultEffector* fx;
    std::unique_ptr<CriSrMixInput> input;
};

class SrChainTest : public SrMixerTest {
protected:
    Chain Build(uint32_t send) {
        Chain c;
        c.voice = Source(1, [](uint32_t, uint64_t n) { return n == 0 ? 1.0f : 0.0f; });
        c.pre = criSrMasterMixerPre_Create(heap, "MMIXPRE", 8, nullptr);
        c.post = criSrMasterMixerPost_Create(heap, "MMIXPOST");
        c.fx = criSrDefaultEffector_Create(heap, "DEFAULT_EFFECTOR");
        EXPECT_NE(c.post, nullptr);
        EXPECT_NE(c.fx, nullptr);
        criSrBlock_Connect(c.pre, c.post);
        c.post->HookEffector(c.fx);
        c.input.reset(NewInput(c.voice));
        c.input->targetSends[send] = 1.0f;
        c.input->currentSends[send] = 1.0f;
        c.pre->AddInput(c.input.get(), 0);
        return c;
    }
};

std::vector<std::vector<float>> PullBlocks(CriSrBlock* b, int blocks) {
    std::vector<std::vector<float>> out(8);
    CriSrBlock8 buf;
    criSrChannelBlock_Prepare(&buf);
    for (int k = 0; k < blocks; ++k) {
        b->Process(&buf.block);
        for (uint32_t c = 0; c < 8; ++c) {
            for (uint32_t i = 0; i < 128; ++i) out[c].push_back(buf.block.flags[c] ? buf.block.channels[c][i] : 0.0f);
        }
    }
    return out;
}

TEST_F(SrChainTest, SendsComeBackThroughTheReverb) {
    const int blocks = 120;
    // The reverb's own impulse response, for comparison.
    SrTestSource* impulse = Source(1, [](uint32_t, uint64_t n) { return n == 0 ? 1.0f : 0.0f; });
    CriSrReverb* rvb = criSrReverb_Create(heap, "RVB");
    criSrBlock_Connect(impulse, rvb);
    const auto ref = PullBlocks(rvb, blocks);
    double peak = 0;
    for (float v : ref[0]) peak = std::max(peak, std::fabs(double(v)));
    ASSERT_GT(peak, 1e-3);

    for (uint32_t send : {0u, 1u}) {
        Chain c = Build(send);
        const auto out = PullBlocks(c.post, blocks);
        const size_t late = send;  // send 1 goes through the echo's one-sample delay
        for (uint32_t ch = 0; ch < 4; ++ch) {
            for (size_t n = late; n < out[ch].size(); ++n) {
                ASSERT_NEAR(out[ch][n], ref[ch][n - late], 1e-4 * peak) << send << " " << ch << " " << n;
            }
        }
        for (uint32_t ch = 4; ch < 8; ++ch) {
            for (float v : out[ch]) ASSERT_EQ(v, 0.0f) << ch;
        }
    }
}

TEST_F(SrChainTest, WithTheEffectFlagClearedNoSendReachesTheOutput) {
    Chain c = Build(0);
    c.input->targetMatrix[0 * 8 + 1] = 0.5f;
    c.input->currentMatrix[0 * 8 + 1] = 0.5f;  // some dry signal on channel 1
    c.post->SetEffectEnable(false);
    EXPECT_FALSE(c.post->GetEffectEnable());
    const auto out = PullBlocks(c.post, 40);
    for (uint32_t ch = 0; ch < 8; ++ch) {
        for (size_t n = 0; n < out[ch].size(); ++n) {
            const float guard = criSrChannelBlock_GuardValue();
            const float expected = ch == 1 ? (n % 128 == 0 ? guard : 0.0f) + (n == 0 ? 0.5f : 0.0f) : 0.0f;
            ASSERT_EQ(out[ch][n], expected) << ch << " " << n;
        }
    }
}

class ConstantAux : public CriSrAuxInput {
public:
    bool HasData() override { return true; }
    void Render(CriSrChannelBlock* b) override {
        for (uint32_t i = 0; i < b->samples; ++i) b->channels[6][i] = 0.125f;
        b->flags[6] = 1;
        b->inUse = 7;
    }
};

TEST_F(SrChainTest, AuxiliaryInputsAreAddedAfterTheEffects) {
    Chain c = Build(0);
    ConstantAux a, b;
    c.post->AddAuxInput(&a);
    c.post->AddAuxInput(&b);
    const auto out = PullBlocks(c.post, 2);
    for (float v : out[6]) ASSERT_EQ(v, 0.25f);
}

}  // namespace
