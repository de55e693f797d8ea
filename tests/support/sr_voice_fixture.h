// A voice rig for the voice chain's tests: an engine heap, a pre mixer, and joint-fed
// voices whose encoded data the test writes; frames are pulled through the mixer in
// 128-sample blocks at 48,000 Hz, as the renderer does.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "cri/audio/sr_mixer.h"
#include "cri/audio/sr_voice_core.h"
#include "support/sr_graph_fixture.h"

struct SrVoiceTest : SrGraphTest {
    void SetUp() override {
        SrGraphTest::SetUp();
        mixer = criSrMasterMixerPre_Create(heap, "MIX_PRE", 16, nullptr);
        ASSERT_NE(mixer, nullptr);
    }

    // A voice reading the joint `input` (made here, 256 KB).
    CriSrVoiceCoreSj* MakeVoice(int32_t codec, uint32_t channels, float rate) {
        input = criSjRbf_CreateOnHeapDefault(heap, 256 * 1024, 0, 4);
        CriSrVoiceCoreSjParams p{mixer, heap, heap, &input->base, channels, rate, 0, &voiceActive, codec};
        return criSrVoiceCoreSj_Create(p);
    }

    // Writes bytes into the voice's joint (the test keeps them under its size).
    void Write(const std::vector<uint8_t>& bytes) {
        size_t done = 0;
        while (done < bytes.size()) {
            CriSjChunk c;
            criSj_GetAllFree(&input->base, &c);
            ASSERT_GT(c.size, 0u);
            const uint32_t n = std::min<uint32_t>(c.size, static_cast<uint32_t>(bytes.size() - done));
            std::memcpy(c.data, bytes.data() + done, n);
            criSj_CommitData(&input->base, &c, n);
            done += n;
        }
    }

    // One mixer pull; appends dry channel `channel`'s 128 samples (0 when silent).
    std::vector<float> PullFrame(uint32_t channel = 0) {
        CriSrBlock16 out;
        criSrChannelBlock_Prepare(&out);
        mixer->Process(&out.block);
        std::vector<float> s(out.block.samples, 0.0f);
        if (out.block.flags[channel] != 0)
            std::copy(out.block.channels[channel], out.block.channels[channel] + 128, s.begin());
        lastFlag = out.block.flags[channel];
        return s;
    }
    std::vector<float> Pull(int frames, uint32_t channel = 0) {
        std::vector<float> all;
        for (int f = 0; f < frames; ++f) {
            const std::vector<float> s = PullFrame(channel);
            all.insert(all.end(), s.begin(), s.end());
        }
        return all;
    }

    CriSrMasterMixerPre* mixer = nullptr;
    CriSjRbf* input = nullptr;
    uint32_t voiceActive = 0;
    uint8_t lastFlag = 0;
};

// A source at half the output rate as the rate converter gives it: the outputs
// rise from 0 (0, half the first sample, the first sample) and then alternate
// between midpoints and samples.
inline std::vector<double> SrDoubledRate(const std::vector<float>& in) {
    std::vector<double> out;
    double previous = 0.0;
    for (float v : in) {
        out.push_back(previous);
        out.push_back((previous + v) / 2.0);
        previous = v;
    }
    out.push_back(previous);
    return out;
}
