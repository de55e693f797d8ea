// Cues: one cue row of a cue sheet bound to the synth tree built for it. Players
// create one when a cue is set and may share it; it counts its users and keeps its
// sheet in use while it exists. The cue is the root of its synth tree's voice
// counts.
#pragma once
#include <cstdint>

#include "cri/audio/au_sheet_types.h"
#include "cri/audio/au_synth.h"
#include "cri/base/cri_heap.h"
#include "cri/base/cri_list.h"

class CriAuCueLoc final : public CriAuVoiceCounter {
public:
    // Null (reported) when the synth is missing, has no sound or cannot be built;
    // the sheet is then left as it was.
    static CriAuCueLoc* Create(CriHeap heap, CriAuCueSheet* sheet, const CriAuCueRow& row, int32_t* err);
    void Destroy();
    void AddUse() { ++useCount_; }
    int32_t ReleaseUse() { return --useCount_; }
    CriAuSynth* GetSynth() const { return synth_; }
    CriAuCueSheet* GetCueSheet() const { return sheet_; }
    const CriAuCueRow& Row() const { return row_; }
    int32_t UseCount() const { return useCount_; }

    // Voice counts reaching the root: nothing above the cue counts them.
    void VoiceStarted(uint32_t, uint32_t, uint32_t) override {}
    void VoiceEnded(uint32_t, uint32_t, uint32_t) override {}

private:
    CriAuCueLoc() = default;
    CriHeap heap_ = nullptr;
    CriListItem link_;  // the process-wide list of shared cues (never filled)
    CriAuCueRow row_{};
    CriAuCueSheet* sheet_ = nullptr;
    CriAuSynth* synth_ = nullptr;
    int32_t useCount_ = 1;
};
