// The sound layer as tests that listen to a menu's or an object's effects run
// it: the framework and the device's stand-in output started, the sound layer
// up with the one-tone bank of tone_bank.h loaded and the listener at the
// origin; and the onsets of sounds found in the captured samples.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "port/sound_backend.h"
#include "src/kernel/memory.h"
#include "src/sound/sound.h"
#include "tests/support/tone_bank.h"

namespace soundtest {

// Tables 1 and 8 of the effect numbers for menus' effects, in static storage
// (a table's rows are a data record's reference, which the 64-bit build keeps
// below 4 GiB).
inline SeEntry gToneMenuRows1[64];
inline SeEntry gToneMenuRows8[64];
inline const SeTable kToneMenuTable1{64, gToneMenuRows1};
inline const SeTable kToneMenuTable8{64, gToneMenuRows8};

// The two tables in the sound layer's slots 1 and 8 while installed.
class ToneMenuTables {
public:
    void Install() {
        saved1_ = SoundEffectTables[1];
        saved8_ = SoundEffectTables[8];
        SoundEffectTables[1] = &kToneMenuTable1;
        SoundEffectTables[8] = &kToneMenuTable8;
    }
    void Restore() {
        SoundEffectTables[1] = saved1_;
        SoundEffectTables[8] = saved8_;
    }
    // Row `row` of `rows` (one of the two tables) plays cue 1 of slot 5 (the
    // tone), every other row slot 9, which holds no sheet.
    static void SoundOnly(SeEntry* rows, int row) {
        for (SeEntry& e : gToneMenuRows1) e = SeEntry{9, 10, 0, 0, 1, 0};
        for (SeEntry& e : gToneMenuRows8) e = SeEntry{9, 10, 0, 0, 1, 0};
        rows[row] = SeEntry{5, 10, 0, 0, 1, 0};
    }

private:
    const SeTable* saved1_ = nullptr;
    const SeTable* saved8_ = nullptr;
};

// Starts the framework without output, the device's mix and the sound layer,
// and loads the bank of the tone of 500 samples it writes to `pcm`. Call
// through ASSERT_NO_FATAL_FAILURE.
inline void StartToneCapture(std::vector<int16_t>* pcm) {
    StartSoundFramework(nullptr, false, SoundOutput::None);
    ASSERT_TRUE(InitSoundBackend());
    InitSound();
    *pcm = ToneRamp(500, 89, 11000);
    const std::vector<uint8_t> bank = ToneBank(*pcm);
    ASSERT_EQ(LoadSoundBankData(bank.data(), static_cast<uint32_t>(bank.size())), 1);
    SoundListeners[0] = VxVector{0, 0, 0};
}

// Ends the sound layer, the device's mix and the framework, and frees what
// they left to be freed.
inline void StopToneCapture() {
    ExitSound();
    ExitSoundBackend();
    StopSoundFramework();
    SweepDeferredFree(1);
}

// The samples of `out` where a sound starts after at least 256 silent ones.
inline std::vector<size_t> Onsets(const std::vector<float>& out) {
    std::vector<size_t> at;
    size_t quiet = 256;
    for (size_t i = 0; i < out.size(); ++i) {
        if (std::fabs(out[i]) <= 1e-6f) {
            ++quiet;
            continue;
        }
        if (quiet >= 256) at.push_back(i);
        quiet = 0;
    }
    return at;
}

// One sound heard in `out` since `pressAt`, the sample of a press: its onset
// within four device pulls of it, and the waveform once from there, then
// silence. Call through ASSERT_NO_FATAL_FAILURE.
inline void ExpectOneToneSince(const std::vector<float>& out, const std::vector<int16_t>& pcm, size_t pressAt) {
    const std::vector<size_t> onsets = Onsets(out);
    ASSERT_EQ(onsets.size(), 1u);
    EXPECT_GE(onsets[0], pressAt);
    EXPECT_LT(onsets[0], pressAt + 4 * 128);
    ExpectToneOnceFrom(out, pcm, onsets[0]);
}

}  // namespace soundtest
