#include "cri/audio/au_cue.h"

#include <new>

#include "cri/base/cri_error.h"

CriAuCueLoc* CriAuCueLoc::Create(CriHeap heap, CriAuCueSheet* sheet, const CriAuCueRow& row, int32_t* err) {
    if (err != nullptr) *err = 0;
    void* p = criHeapIf_AllocFix(heap, sizeof(CriAuCueLoc), "AuCue", 4);
    if (p == nullptr) {
        criErr_NotifyCode(kCriErrLevelError, "E08050801A", kCriErrFailedToAllocateMemory);
        if (err != nullptr) *err = kCriErrFailedToAllocateMemory;
        return nullptr;
    }
    auto* cue = new (p) CriAuCueLoc();
    cue->heap_ = heap;
    const auto fail = [&](int32_t code) -> CriAuCueLoc* {
        cue->Destroy();
        if (err != nullptr) *err = code;
        return nullptr;
    };
    CriAuSynthRow synthRow;
    criAuSynthRow_Clear(&synthRow);
    if (sheet == nullptr || row.synthName == nullptr || sheet->FindSynth(row.synthName, &synthRow) == 0) {
        criErr_Notify1(kCriErrLevelError, "E06072604:Can't find synthesizer '%s'",
                       reinterpret_cast<uintptr_t>(row.synthName));
        return fail(-1);
    }
    if (synthRow.w[3].s == nullptr) {
        criErr_Notify1(kCriErrLevelWarning, "W08042101A:This synthesizer '%s' has no sound.",
                       reinterpret_cast<uintptr_t>(row.synthName));
        return fail(-1);
    }
    const CriAuSynthCreateInfo info{heap, sheet, &synthRow, cue};
    cue->synth_ = criAuSynth_Create(info);
    if (cue->synth_ == nullptr) {
        criErr_NotifyMessage(kCriErrLevelError, "E06060809:Can't create synthesizer.");
        return fail(-1);
    }
    cue->row_ = row;
    cue->sheet_ = sheet;
    sheet->AddUse();
    return cue;
}

void CriAuCueLoc::Destroy() {
    if (sheet_ != nullptr) sheet_->ReleaseUse();
    if (synth_ != nullptr) synth_->Destroy();
    CriHeap heap = heap_;
    this->~CriAuCueLoc();
    criHeapIf_Free(heap, this);
}
