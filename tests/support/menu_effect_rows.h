// The sound layer as tests of menus that count the effects they start run it:
// tables 1 and 8 of the effect numbers (0x1000 to 0x103F and 0x8000 to
// 0x803F) as plain rows (cue-sheet slot 0, priority 10, cue 1), so that each
// effect sounds on a channel of the sound layer and can be looked for there.
#pragma once
#include <cstdint>

#include "src/sound/sound.h"

namespace soundtest {

// Static storage: a table's rows are a data record's reference, which the
// 64-bit build keeps below 4 GiB.
inline SeEntry gMenuEffectRows1[64];
inline SeEntry gMenuEffectRows8[64];
inline const SeTable kMenuEffectTable1{64, gMenuEffectRows1};
inline const SeTable kMenuEffectTable8{64, gMenuEffectRows8};

class MenuEffectRows {
public:
    // Starts the sound layer (ready, neither off nor paused) with the plain
    // tables in slots 1 and 8.
    void Start() {
        InitSound();
        for (SeEntry& e : gMenuEffectRows1) e = SeEntry{0, 10, 0, 0, 1, 0};
        for (SeEntry& e : gMenuEffectRows8) e = SeEntry{0, 10, 0, 0, 1, 0};
        saved1_ = SoundEffectTables[1];
        saved8_ = SoundEffectTables[8];
        SoundEffectTables[1] = &kMenuEffectTable1;
        SoundEffectTables[8] = &kMenuEffectTable8;
        SoundReady = 1;
        SoundOffFlag = 0;
        SoundPauseFlag = 0;
    }
    // Stops every effect, puts the slots' own tables back and ends the layer.
    void Stop() {
        StopAllSoundEffects();
        SoundEffectTables[1] = saved1_;
        SoundEffectTables[8] = saved8_;
        ExitSound();
    }

private:
    const SeTable* saved1_ = nullptr;
    const SeTable* saved8_ = nullptr;
};

// The channels in use that play `effect`.
inline int EffectChannels(int32_t effect) {
    int n = 0;
    for (const SoundChannel& c : SoundChannels)
        if ((c.state & kChannelUsed) != 0 && c.effect == effect) ++n;
    return n;
}

}  // namespace soundtest
