// Channel blocks, buses and the general blocks, pulled through small graphs.
#include <gtest/gtest.h>

#include "cri/audio/sr_block.h"
#include "support/sr_graph_fixture.h"

namespace {

using SrBlockTest = SrGraphTest;

void ExpectCleared(const CriSrChannelBlock& b) {
    for (uint32_t c = 0; c < b.capacity; ++c) {
        EXPECT_EQ(SrBits(b.channels[c][0]), 0x34000100u) << c;
        for (uint32_t i = 1; i < b.samples; ++i) ASSERT_EQ(b.channels[c][i], 0.0f) << c << " " << i;
        EXPECT_EQ(b.flags[c], 0) << c;
    }
}

TEST_F(SrBlockTest, AMixerWithoutInputGivesAClearedBlock) {
    CriSrMixer8* mixer = criSrMixer_Create(heap, "MIX");
    ASSERT_NE(mixer, nullptr);
    CriSrBlock8 out;
    criSrChannelBlock_Prepare(&out);
    for (uint32_t c = 0; c < 8; ++c) {
        for (uint32_t i = 0; i < 128; ++i) out.block.channels[c][i] = 3.0f;
        out.block.flags[c] = 1;
    }
    out.block.inUse = 5;
    mixer->Process(&out.block);
    ExpectCleared(out.block);
    EXPECT_EQ(out.block.inUse, 5u);  // no input: what the caller had is kept
}

TEST_F(SrBlockTest, AMixerSumsItsInputsAndTakesTheWidestChannelCount) {
    CriSrMixer8* mixer = criSrMixer_Create(heap, "MIX");
    SrTestSource* a = Source(2, [](uint32_t c, uint64_t n) { return 0.25f * static_cast<float>(c + 1) + n; });
    SrTestSource* b = Source(4, [](uint32_t c, uint64_t n) { return -static_cast<float>(c) - 0.5f * n; });
    ASSERT_NE(criSrBlock_Connect(a, mixer), nullptr);
    ASSERT_NE(criSrBlock_Connect(b, mixer), nullptr);
    CriSrBlock8 out;
    criSrChannelBlock_Prepare(&out);
    mixer->Process(&out.block);
    EXPECT_EQ(out.block.inUse, 4u);
    const float guard = criSrChannelBlock_GuardValue();
    for (uint32_t c = 0; c < 4; ++c) {
        EXPECT_EQ(out.block.flags[c], 1);
        for (uint32_t n = 0; n < 128; ++n) {
            double expected = (n == 0 ? guard : 0.0) - static_cast<double>(c) - 0.5 * n;
            if (c < 2) expected += 0.25 * (c + 1) + n;
            ASSERT_NEAR(out.block.channels[c][n], expected, 1e-4) << c << " " << n;
        }
    }
    EXPECT_EQ(out.block.flags[4], 0);
}

TEST_F(SrBlockTest, ASplitterPullsItsInputOncePerCycleOfItsConsumers) {
    SrTestSource* src = Source(2, [](uint32_t c, uint64_t n) { return static_cast<float>(c * 1000 + n); });
    CriSrSplitter* split = criSrSplitter_Create(heap, "SPLIT");
    CriSrBlockConnector* first = criSrBlockConnector_Create(heap, "A");
    CriSrBlockConnector* second = criSrBlockConnector_Create(heap, "B");
    criSrBlock_Connect(src, split);
    criSrBlock_Connect(split, first);
    criSrBlock_Connect(split, second);
    CriSrBlock8 out;
    criSrChannelBlock_Prepare(&out);
    first->Process(&out.block);
    EXPECT_EQ(src->pulls, 1);
    EXPECT_EQ(out.block.inUse, 2u);
    EXPECT_EQ(out.block.channels[1][5], 1005.0f);
    second->Process(&out.block);
    EXPECT_EQ(src->pulls, 1);
    EXPECT_EQ(out.block.channels[1][5], 1005.0f);  // the same block for the second consumer
    first->Process(&out.block);
    EXPECT_EQ(src->pulls, 2);
    EXPECT_EQ(out.block.channels[1][5], 1133.0f);
}

TEST_F(SrBlockTest, ModeOneSendLevelsSpreadAStereoInput) {
    SrTestSource* src = Source(2, [](uint32_t c, uint64_t n) { return c == 0 ? 1.0f + n : -2.0f - n; });
    CriSrSendLevelController* slc = criSrSendLevelController_Create(heap, "SLC", 1);
    criSrBlock_Connect(src, slc);
    CriSrBlock8 out;
    criSrChannelBlock_Prepare(&out);
    slc->Process(&out.block);
    EXPECT_EQ(out.block.inUse, 8u);
    const int takes[8] = {0, 1, 0, 1, -1, -1, 0, 1};
    for (uint32_t k = 0; k < 8; ++k) {
        EXPECT_EQ(out.block.flags[k], takes[k] >= 0 ? 1 : 0) << k;
        for (uint32_t n = 0; n < 128; ++n) {
            const float expected = takes[k] < 0 ? 0.0f : takes[k] == 0 ? 1.0f + n : -2.0f - n;
            ASSERT_EQ(out.block.channels[k][n], expected) << k << " " << n;
        }
    }
}

TEST_F(SrBlockTest, SendLevelsScaleAndLevelZeroSilences) {
    SrTestSource* src = Source(4, [](uint32_t, uint64_t n) { return 0.5f + n; });
    CriSrSendLevelController* slc = criSrSendLevelController_Create(heap, "SLC", 0);
    slc->SetLevel(0, 0.0f);
    slc->SetLevel(1, 0.5f);
    slc->SetMap(2, 8);  // no channel
    criSrBlock_Connect(src, slc);
    CriSrBlock8 out;
    criSrChannelBlock_Prepare(&out);
    for (uint32_t i = 0; i < 128; ++i) out.block.channels[0][i] = 9.0f;
    slc->Process(&out.block);
    EXPECT_EQ(out.block.flags[0], 0);
    EXPECT_EQ(out.block.channels[0][7], 0.0f);
    EXPECT_EQ(out.block.flags[1], 1);
    EXPECT_EQ(out.block.channels[1][7], 0.5f * 7.5f);
    EXPECT_EQ(out.block.flags[2], 0);
    EXPECT_EQ(out.block.flags[3], 1);
    EXPECT_EQ(out.block.channels[3][7], 7.5f);
    EXPECT_EQ(out.block.flags[4], 0);  // input channel 4 is not in use
}

TEST_F(SrBlockTest, ConnectingToNoDestinationAllocatesNothing) {
    SrTestSource* src = Source(1, nullptr);
    const uint32_t before = heap->currentUsage;
    EXPECT_EQ(criSrBlock_Connect(src, nullptr), nullptr);
    EXPECT_EQ(heap->currentUsage, before);
    EXPECT_EQ(src->Outputs(), nullptr);
}

TEST_F(SrBlockTest, RedirectsCarryConnectionsToInnerBlocksAndDisconnectUndoesThem) {
    CriSrBlockConnector* outer = criSrBlockConnector_Create(heap, "OUTER");
    CriSrBlockConnector* inner = criSrBlockConnector_Create(heap, "INNER");
    CriSrBlockConnector* last = criSrBlockConnector_Create(heap, "LAST");
    outer->SetInputRedirect(inner);
    outer->SetOutputRedirect(last);
    SrTestSource* src = Source(1, [](uint32_t, uint64_t n) { return static_cast<float>(n); });
    CriSrBlockConnector* sink = criSrBlockConnector_Create(heap, "SINK");
    CriSrBus* in = criSrBlock_Connect(src, outer);
    CriSrBus* out = criSrBlock_Connect(outer, sink);
    CriSrBus* mid = criSrBlock_Connect(inner, last);
    EXPECT_EQ(inner->Inputs(), in);
    EXPECT_EQ(outer->Inputs(), nullptr);
    EXPECT_EQ(out->source, last);
    EXPECT_EQ(outer->CountOutputs(), 1u);
    CriSrBlock8 b;
    criSrChannelBlock_Prepare(&b);
    sink->Process(&b.block);
    EXPECT_EQ(src->pulls, 1);
    EXPECT_EQ(b.block.channels[0][9], 9.0f);
    const uint32_t before = heap->currentUsage;
    criSrBlock_Disconnect(mid, inner, last);
    EXPECT_LT(heap->currentUsage, before);
    EXPECT_EQ(last->Inputs(), nullptr);
    EXPECT_EQ(inner->Outputs(), nullptr);
    sink->Process(&b.block);
    EXPECT_EQ(src->pulls, 1);  // the chain is cut
}

TEST(SrChannelBlockTest, ChannelsBeyondTheCapacityReadAsAbsent) {
    CriSrBlock8 b;
    criSrChannelBlock_Prepare(&b, 128, 48000.0f);
    uint32_t count = 7;
    EXPECT_EQ(criSrChannelBlock_Channel(&b.block, 7, &count), b.storage + 7 * 129);
    EXPECT_EQ(count, 128u);
    EXPECT_EQ(criSrChannelBlock_Channel(&b.block, 8, &count), nullptr);
    EXPECT_EQ(count, 0u);
    criSrSampleFrame_ReleaseWork(&b.block);
    EXPECT_EQ(criSrChannelBlock_Channel(&b.block, 0, &count), nullptr);
}

TEST(SrChannelBlockTest, KernelsFollowTheirFormulas) {
    alignas(16) float src[136];
    alignas(16) float dst[136];
    for (int i = 0; i < 136; ++i) src[i] = static_cast<float>(i) * 0.25f;
    struct Case {
        const char* name;
        std::function<void()> run;
        std::function<double(int)> expected;  // over dst starting at 1.0
    };
    const Case cases[] = {
        {"add", [&] { criSrKernel_Add(dst, src, 128); }, [&](int i) { return 1.0 + src[i]; }},
        {"exact add 37", [&] { criSrKernel_AddExact(dst, src, 37); },
         [&](int i) { return i < 37 ? 1.0 + src[i] : 1.0; }},
        {"scaled add", [&] { criSrKernel_ScaledAdd(dst, src, -0.5f, 128); }, [&](int i) { return 1.0 - 0.5 * src[i]; }},
        {"scaled copy", [&] { criSrKernel_ScaledCopy(dst, src, 2.0f, 128); }, [&](int i) { return 2.0 * src[i]; }},
        {"ramped add", [&] { criSrKernel_RampedAdd(dst, src, 0.5f, 1.0f / 128, 128); },
         [&](int i) { return 1.0 + (0.5 + i / 128.0) * src[i]; }},
    };
    for (const Case& c : cases) {
        for (float& d : dst) d = 1.0f;
        c.run();
        for (int i = 0; i < 128; ++i) ASSERT_NEAR(dst[i], c.expected(i), 1e-5) << c.name << " " << i;
        EXPECT_EQ(dst[135], 1.0f) << c.name;
    }
}

}  // namespace
