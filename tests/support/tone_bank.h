// A sound bank of one tone for tests that listen to what an effect plays: a
// waveform that never holds a level (so that a rendered block tells it from
// silence), and a bank whose cue-sheet slot 5 holds one sheet whose cue 1
// plays it with the 3-D pan level at 1.0 and the filter open.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "port/sound_backend.h"
#include "tools/fixture/csb_writer.h"

namespace soundtest {

// Sample i is (i x step) mod span - span / 2 + 1: the first is not silent.
inline std::vector<int16_t> ToneRamp(uint32_t samples, uint32_t step, uint32_t span) {
    std::vector<int16_t> pcm;
    for (uint32_t i = 0; i < samples; ++i) pcm.push_back(static_cast<int16_t>((i * step) % span - span / 2 + 1));
    return pcm;
}

inline std::vector<uint8_t> ToneBank(const std::vector<int16_t>& pcm) {
    fixture::CsbSheet s;
    s.cues.push_back({"tone", 1, "tone_syn"});
    s.synths.push_back(fixture::CsbPrimitive("tone_syn", "tone_wave")
                           .Set(52, 1000)
                           .Set(53, 1000)
                           .Set(81, 1000)
                           .Set(82, 1000)
                           .Set(83, 1000));
    s.elements.push_back({"tone_wave", fixture::CsbPcmBlockTable(1, 48000, pcm, false), 5, 1, 0, 48000,
                          static_cast<uint32_t>(pcm.size())});
    s.groups.push_back({"g", 8});
    return fixture::BuildSoundBank({{5, fixture::BuildCsb(s)}});
}

// One pull of 128 samples from the device's mix, its six channels summed,
// appended to `out`.
inline void PullToneBlock(std::vector<float>* out) {
    std::vector<float> block(6 * 128, 0.0f);
    SoundBackendOutput()->Mix(block.data(), 128, 6);
    for (int i = 0; i < 128; ++i) {
        float sum = 0.0f;
        for (int k = 0; k < 6; ++k) sum += block[6 * i + k];
        out->push_back(sum);
    }
}

// The first sample from `from` on that is not silent (the end when none is).
inline size_t FirstSound(const std::vector<float>& out, size_t from = 0) {
    size_t i = from;
    while (i < out.size() && std::fabs(out[i]) <= 1e-6f) ++i;
    return i;
}

// The waveform heard once from `at`, scaled by the level its first sample
// shows, and silence after it to the end.
inline void ExpectToneOnceFrom(const std::vector<float>& out, const std::vector<int16_t>& pcm, size_t at) {
    ASSERT_LE(at + pcm.size(), out.size());
    const float gain = out[at] / (pcm[0] / 32768.0f);
    ASSERT_GT(std::fabs(gain), 0.05f);
    for (size_t i = 0; i < pcm.size(); ++i) ASSERT_NEAR(out[at + i], gain * pcm[i] / 32768.0f, 2e-4f) << i;
    for (size_t i = at + pcm.size() + 256; i < out.size(); ++i) ASSERT_NEAR(out[i], 0.0f, 1e-6f) << i;
}

}  // namespace soundtest
