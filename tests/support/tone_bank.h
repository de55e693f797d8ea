// A sound bank of one tone for tests that listen to what an effect plays: a
// waveform that never holds a level (so that a rendered block tells it from
// silence), and a bank whose cue-sheet slot 5 holds one sheet whose cue 1
// plays it with the 3-D pan level at 1.0 and the filter open.
#pragma once
#include <cstdint>
#include <vector>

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

}  // namespace soundtest
