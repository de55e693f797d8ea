// Cue sheets and sound banks as the sound back end loads them: a bank's sheet
// list, then each sheet borrowed from a buffer of exactly its bytes on the
// engine heap the back end makes (the bytes of a bare sheet stand for a
// one-sheet bank); then what players ask of a loaded sheet: every cue's row,
// synth tree, voice count and AISAC names, the AISAC curves, and a copied load.
#include <algorithm>
#include <cstring>
#include <vector>

#include "cri/audio/au_cue_sheet.h"
#include "cri/audio/au_sound_bank.h"
#include "cri/audio/au_synth.h"
#include "cri/base/cri_error.h"
#include "cri/base/cri_heap.h"

namespace {

constexpr int32_t kHeapSize = 0xA00000;  // the back end's engine heap
constexpr uint32_t kMaxCuesAsked = 64;

struct Engine {
    std::vector<uint8_t> arena = std::vector<uint8_t>(kHeapSize);
    CriHeap heap = nullptr;
    Engine() {
        criErr_SetCallback([](const char*, uintptr_t, uintptr_t, uintptr_t) {});
        criHeap_Initialize();
        heap = criHeap_Create(arena.data(), kHeapSize);
    }
};

void AskTheSheet(CriHeap heap, CriAuCueSheetLoc* sheet) {
    int32_t err = 0;
    const uint32_t cues = std::min(sheet->GetNumCues(&err), kMaxCuesAsked);
    for (uint32_t n = 0; n < cues; ++n) {
        CriAuCueRow row{};
        if (sheet->GetCueByNumber(n, &row, &err) == 0) continue;
        sheet->GetCueIdByNumber(n, &err);
        if (row.name != nullptr) {
            sheet->GetCueIdByName(row.name, &err);
            sheet->GetCueFlagByName(row.name, &err);
            sheet->GetCueUserTextByName(row.name, &err);
            sheet->GetMaxVoicesOfCue(row.name, &err);
            const int32_t synth = sheet->GetSynthIndexOfCue(row.name, &err);
            if (synth >= 0) {
                sheet->GetSynthVolume(synth, &err);
                sheet->GetSynthPitch(synth, &err);
                CriAuSoundElementInfo info{};
                sheet->GetSoundElementInfoOfSynth(synth, &info, &err);
                const int32_t children = std::min(sheet->GetNumChildSynths(synth, &err), 8);
                for (int32_t c = 0; c < children; ++c) sheet->GetChildSynthIndex(synth, c, &err);
            }
        }
        sheet->GetCueNameById(row.id, &err);
        sheet->GetCueFlagById(row.id, &err);
        static CriAuAisacControlName names[16];
        sheet->CollectAisacControlNamesOfCue(n, names, 16, &err);
        // The synth tree a player builds for the cue.
        CriAuSynthRow synthRow;
        if (row.synthName != nullptr && sheet->FindSynth(row.synthName, &synthRow) == 1) {
            CriAuSynthCreateInfo info{heap, sheet, &synthRow, nullptr};
            if (CriAuSynth* synth = criAuSynth_Create(info)) {
                synth->GetSampleCount();
                synth->Destroy();
            }
        }
    }
    const uint32_t aisacs = std::min(sheet->GetNumAisacs(&err), kMaxCuesAsked);
    for (uint32_t i = 0; i < aisacs; ++i) {
        float high = 0, low = 0;
        sheet->GetAisacRange(i, &high, &low, &err);
        if (const char* name = sheet->GetAisacName(i, &err)) sheet->FindAisac(name);
        sheet->GetAisacControlName(i, &err);
    }
}

void LoadSheet(CriHeap heap, const uint8_t* bytes, uint32_t size) {
    int32_t err = 0;
    CriAuCueSheetLoc* sheet = criAuCueSheet_Create(heap, &err);
    if (sheet == nullptr) return;
    // The back end keeps its own copy of exactly the sheet's bytes.
    std::vector<uint8_t> kept(bytes, bytes + size);
    sheet->LoadFromMemory(kept.data(), size, &err);
    if (err == 0) AskTheSheet(heap, sheet);
    sheet->Unload(&err);
    sheet->LoadFromMemoryCopy(kept.data(), size, &err);
    if (err == 0) sheet->UnloadOwned(&err);
    sheet->Destroy(&err);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Engine engine;
    if (engine.heap == nullptr || size > 0xFFFFFFFFu) return 0;
    const uint32_t length = static_cast<uint32_t>(size);
    if (length >= 4 && std::memcmp(data, "BANK", 4) == 0) {
        CriAuBankSheet list[kCriAuBankMaxSheets];
        const int32_t count = criAuBank_Parse(data, length, list, kCriAuBankMaxSheets);
        for (int32_t i = 0; i < count; ++i) LoadSheet(engine.heap, data + list[i].offset, list[i].size);
    } else {
        LoadSheet(engine.heap, data, length);
    }
    return 0;
}
