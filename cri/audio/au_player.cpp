#include "cri/audio/au_player.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <new>

#include "cri/audio/sr_renderer.h"
#include "cri/base/cri_error.h"

namespace {

// Serials count 1, 2, 3 ... and never take the all-ones value, which voice lookups
// use as a wildcard.
uint32_t g_playerSerial = 0;
uint32_t g_cueSerial = 0;
uint32_t g_startSerial = 0;
std::atomic<uint32_t> g_playerWaitBoundMs{2000};

uint32_t NextSerial(uint32_t* counter) {
    ++*counter;
    if (*counter == kCriAuAnySerial) *counter = 0;
    return *counter;
}

uintptr_t Arg(const char* text) { return reinterpret_cast<uintptr_t>(text); }

}  // namespace

void criAuPlayer_SetWaitBound(uint32_t milliseconds) { g_playerWaitBoundMs = milliseconds; }

CriAuCuePlayerLoc* criAuPlayer_Create(CriAuPlayerHost* host, int32_t* err) {
    criErr_SetResult(err, 0);
    if (host == nullptr) {
        criErr_NotifyMessage(kCriErrLevelError, "E2006060801:Specified object is NULL.");
        criErr_SetResult(err, kCriErrInvalidParameter);
        return nullptr;
    }
    void* p = criHeapIf_AllocFix(host->heap, sizeof(CriAuCuePlayerLoc), "AuPly", 4);
    if (p == nullptr) {
        criErr_NotifyCode(kCriErrLevelError, "E2006060800", kCriErrFailedToAllocateMemory);
        criErr_SetResult(err, kCriErrFailedToAllocateMemory);
        return nullptr;
    }
    auto* player = new (p) CriAuCuePlayerLoc(host);
    player->playerSerial_ = NextSerial(&g_playerSerial);
    int32_t ignored = 0;
    player->ResetParameters(&ignored);
    player->snapshot_ = player->params_;
    if (!player->InitializeAisacGroup(8)) {
        criErr_NotifyMessage(kCriErrLevelError, "E06092607:Failed to create an AISAC group");
        player->~CriAuCuePlayerLoc();
        criHeapIf_Free(host->heap, p);
        criErr_SetResult(err, kCriErrFailedToAllocateMemory);
        return nullptr;
    }
    criList_Prepend(&host->players, player);
    return player;
}

void CriAuCuePlayerLoc::Destroy(int32_t* err) {
    criErr_SetResult(err, 0);
    Finalize();
    criList_Remove(&host_->players, this);
    CriHeap heap = host_->heap;
    this->~CriAuCuePlayerLoc();
    criHeapIf_Free(heap, this);
}

int32_t CriAuCuePlayerLoc::GetStatus(int32_t* err) {
    criErr_SetResult(err, 0);
    return status_;
}

// ---- cues ----

void CriAuCuePlayerLoc::SetCue(CriAuCueLoc* cue, int32_t* err) {
    criErr_SetResult(err, 0);
    if (cue == nullptr || cue->GetCueSheet() == nullptr) {
        criErr_NotifyMessage(kCriErrLevelError, cue == nullptr ? "E08050902A:Cue is NULL." : "E08051203A:Cue is NULL.");
        criErr_SetResult(err, kCriErrNg);
        return;
    }
    if (cue == cue_) return;
    DropCue();
    cueSerial_ = NextSerial(&g_cueSerial);
    cue->AddUse();
    Bind(cue);
    started_ = 0;
}

void CriAuCuePlayerLoc::SetCueByName(const char* name, CriAuCueSheetLoc* sheet, int32_t* err) {
    criErr_SetResult(err, 0);
    if (sheet == nullptr) {
        criErr_NotifyMessage(kCriErrLevelError, "E06072600:Specified Cue Sheet is NULL or invalid");
        criErr_SetResult(err, kCriErrInvalidParameter);
        return;
    }
    CriAuCueRow row{};
    int32_t e = 0;
    if (name == nullptr || sheet->GetCueByName(name, &row, &e) == 0) {
        criErr_Notify1(kCriErrLevelError, "E06051103:Not exist cue '%s'", Arg(name != nullptr ? name : ""));
        criErr_SetResult(err, kCriErrNg);
        return;
    }
    BindRow(sheet, row, err);
}

void CriAuCuePlayerLoc::SetCueById(uint32_t id, CriAuCueSheetLoc* sheet, int32_t* err) {
    criErr_SetResult(err, 0);
    if (sheet == nullptr) {
        criErr_NotifyMessage(kCriErrLevelError, "E06072601:Specified Cue Sheet is NULL or invalid");
        criErr_SetResult(err, kCriErrInvalidParameter);
        return;
    }
    CriAuCueRow row{};
    int32_t e = 0;
    if (sheet->GetCueById(id, &row, &e) == 0) {
        criErr_Notify1(kCriErrLevelError, "E06051105:Not exist cue ID:'%d'", id);
        criErr_SetResult(err, kCriErrNg);
        return;
    }
    BindRow(sheet, row, err);
}

void CriAuCuePlayerLoc::SetCueByNumber(uint32_t number, CriAuCueSheetLoc* sheet, int32_t* err) {
    criErr_SetResult(err, 0);
    if (sheet == nullptr) {
        criErr_NotifyMessage(kCriErrLevelError, "E06072602:Specified Cue Sheet is NULL or invalid");
        criErr_SetResult(err, kCriErrInvalidParameter);
        return;
    }
    CriAuCueRow row{};
    int32_t e = 0;
    if (sheet->GetCueByNumber(number, &row, &e) == 0) {
        criErr_Notify1(kCriErrLevelError, "E06060802:Not exist cue Index:'%d'", number);
        criErr_SetResult(err, kCriErrNg);
        return;
    }
    BindRow(sheet, row, err);
}

void CriAuCuePlayerLoc::SetCueByNameAll(const char* name, int32_t* err) {
    criErr_SetResult(err, 0);
    for (uint32_t i = 0; name != nullptr && i < host_->numCueSheets; ++i) {
        CriAuCueSheetLoc* sheet = host_->cueSheets[i];
        CriAuCueRow row{};
        int32_t e = 0;
        if (sheet != nullptr && sheet->GetCueByName(name, &row, &e) != 0) {
            BindRow(sheet, row, err);
            return;
        }
    }
    criErr_Notify1(kCriErrLevelError, "E06012701:Not exist cue '%s'", Arg(name != nullptr ? name : ""));
    criErr_SetResult(err, kCriErrNg);
}

void CriAuCuePlayerLoc::SetCueByIdAll(uint32_t id, int32_t* err) {
    criErr_SetResult(err, 0);
    for (uint32_t i = 0; i < host_->numCueSheets; ++i) {
        CriAuCueSheetLoc* sheet = host_->cueSheets[i];
        CriAuCueRow row{};
        int32_t e = 0;
        if (sheet != nullptr && sheet->GetCueById(id, &row, &e) != 0) {
            BindRow(sheet, row, err);
            return;
        }
    }
    criErr_Notify1(kCriErrLevelError, "E06051102:Not exist cue ID:'%d'", id);
    criErr_SetResult(err, kCriErrNg);
}

void CriAuCuePlayerLoc::SetCueByNumberFirstSheet(uint32_t number, int32_t* err) {
    criErr_SetResult(err, 0);
    CriAuCueRow row{};
    int32_t e = 0;
    if (host_->numCueSheets == 0 || host_->cueSheets[0]->GetCueByNumber(number, &row, &e) == 0) {
        criErr_Notify1(kCriErrLevelError, "E06060801:Not exist cue Index:'%d'", number);
        criErr_SetResult(err, kCriErrNg);
        return;
    }
    BindRow(host_->cueSheets[0], row, err);
}

void CriAuCuePlayerLoc::BindRow(CriAuCueSheetLoc* sheet, const CriAuCueRow& row, int32_t* err) {
    if (cue_ != nullptr && cue_->GetCueSheet() == sheet && cue_->Row().synthName != nullptr &&
        row.synthName != nullptr && std::strcmp(cue_->Row().synthName, row.synthName) == 0)
        return;
    DropCue();
    cueSerial_ = NextSerial(&g_cueSerial);
    int32_t e = 0;
    CriAuCueLoc* cue = CriAuCueLoc::Create(host_->heap, sheet, row, &e);
    if (cue == nullptr) {
        criErr_NotifyMessage(kCriErrLevelError, "E08050802A:Failed to create a Cue");
        criErr_SetResult(err, kCriErrNg);
        return;
    }
    Bind(cue);
    started_ = 0;
}

void CriAuCuePlayerLoc::Bind(CriAuCueLoc* cue) {
    cue_ = cue;
    for (CriListItem* i = aisacControls_.first; i != nullptr;) {
        auto* c = static_cast<CriAuAisacControl*>(i);
        i = i->next;
        if (SynthHasControl(c->GetName())) c->SetSynthDriven(1);
        if (c->GetSynthDriven() == 0 && aisacGroup_->CountControl(c->GetName()) == 0) DestroyControl(c);
    }
}

void CriAuCuePlayerLoc::DropCue() {
    if (cue_ == nullptr) return;
    for (CriListItem* i = aisacControls_.first; i != nullptr; i = i->next)
        static_cast<CriAuAisacControl*>(i)->SetSynthDriven(0);
    CriAuCueLoc* cue = cue_;
    cue_ = nullptr;
    if (cue->ReleaseUse() <= 0) {
        // Voices still sounding keep pointers into the cue's synth tree: they go
        // (halted, the wait bounded) before the tree does.
        host_->voiceManager->DestroyPlayerVoices(playerSerial_);
        cue->Destroy();
    }
}

void CriAuCuePlayerLoc::ReleaseCue(int32_t* err) {
    criErr_SetResult(err, 0);
    for (CriListItem* i = aisacControls_.first; i != nullptr;) {
        auto* c = static_cast<CriAuAisacControl*>(i);
        i = i->next;
        if (aisacGroup_ == nullptr || aisacGroup_->CountControl(c->GetName()) == 0) DestroyControl(c);
    }
    DropCue();
}

void CriAuCuePlayerLoc::ResetParameters(int32_t* err) {
    criErr_SetResult(err, 0);
    criAuParameterBlock_SetDefaults(&params_);
    params_.w[kCriAuPbPlayer].p = static_cast<CriAuPlayerLoc*>(this);
}

// ---- playing ----

void CriAuCuePlayerLoc::MakeSnapshot(uint8_t isStart) {
    snapshot_ = params_;
    snapshot_.w[kCriAuPbPlayer].p = static_cast<CriAuPlayerLoc*>(this);
    snapshot_.Bytes()[kCriAuPbIsStartByte] = isStart;
    if (isStart != 0) snapshot_.w[kCriAuPbCueSheet].p = static_cast<CriAuCueSheet*>(cue_->GetCueSheet());
    aisacGroup_->Apply(&snapshot_);
}

void CriAuCuePlayerLoc::ClearChanged() {
    for (CriListItem* i = aisacControls_.first; i != nullptr; i = i->next)
        static_cast<CriAuAisacControl*>(i)->SetChanged(0);
}

void CriAuCuePlayerLoc::Start(int32_t* err) {
    criErr_SetResult(err, 0);
    if (cue_ == nullptr) {
        criErr_NotifyMessage(kCriErrLevelError, "E06060803:Cue is not set.");
        criErr_SetResult(err, kCriErrNg);
        return;
    }
    MakeSnapshot(1);
    CriAuSynth* synth = cue_->GetSynth();
    snapshot_.Bytes()[kCriAuPbPolyphonicVariantByte] = synth->IsPolyphonicVariant() ? 1 : 0;
    startSerial_ = NextSerial(&g_startSerial);
    synth->Start(&snapshot_);
    ClearChanged();
    host_->voiceManager->GetLongestVoice(playerSerial_, cueSerial_, &lengthSamples_, &lengthRate_);
    status_ = kPrep;
    started_ = 1;
    stopRequested_ = 0;
}

void CriAuCuePlayerLoc::Update(int32_t* err) {
    criErr_SetResult(err, 0);
    if (cue_ == nullptr) {
        criErr_NotifyMessage(kCriErrLevelWarning, "W06060804:Cue is not set.");
        criErr_SetResult(err, kCriErrNg);
        return;
    }
    MakeSnapshot(0);
    cue_->GetSynth()->Update(&snapshot_);
    ClearChanged();
}

void CriAuCuePlayerLoc::StopWithMode(int32_t mode, int32_t* err) {
    criErr_SetResult(err, 0);
    switch (status_) {
        case kStop:
        case kPrep:
        case kPlaying:
            if (mode == 0) host_->voiceManager->StopPlayerVoices(playerSerial_);
            if (mode == 1) host_->voiceManager->StopPlayerVoicesImmediately(0, playerSerial_);
            stopRequested_ = 1;
            break;
        case kPlayEnd: status_ = kStop; break;
        default:
            host_->voiceManager->DestroyPlayerVoices(playerSerial_);
            status_ = kStop;
            break;
    }
}

void CriAuCuePlayerLoc::Pause(int32_t on, int32_t* err) {
    criErr_SetResult(err, 0);
    host_->master->LockVoices();
    host_->voiceManager->PauseVoices(playerSerial_, kCriAuAnySerial, kCriAuAnySerial, on != 0 ? 1u : 0u);
    host_->master->UnlockVoices();
    params_.Bytes()[kCriAuPbPauseByte] = on != 0 ? 1 : 0;
}

int32_t CriAuCuePlayerLoc::IsPaused(int32_t* err) {
    criErr_SetResult(err, 0);
    return params_.Bytes()[kCriAuPbPauseByte];
}

// ---- parameters ----

void CriAuCuePlayerLoc::SetPair(uint32_t word, float value, float scale, int32_t* err) {
    criErr_SetResult(err, 0);
    params_.w[word].f = value;
    params_.w[word + 1].f = scale;
}

void CriAuCuePlayerLoc::SetBandpassFilter(float lowHz, float highHz, int32_t* err) {
    criErr_SetResult(err, 0);
    if (lowHz == 0.0f && highHz == 0.0f) highHz = 24000.0f;
    // Fixed cut-offs: scales of 0 keep AISAC curves from moving them.
    params_.w[kCriAuPbBandPassLow].f = criAuCutoff_ToNormalized(lowHz);
    params_.w[kCriAuPbBandPassLow + 1].f = 0.0f;
    params_.w[kCriAuPbBandPassHigh].f = criAuCutoff_ToNormalized(highHz);
    params_.w[kCriAuPbBandPassHigh + 1].f = 0.0f;
}

// Indexes past the eight channels are refused (the packet has no room for them).
void CriAuCuePlayerLoc::SetSendLevelPair(uint32_t index, float value, float scale, int32_t* err) {
    criErr_SetResult(err, 0);
    if (index >= 8) {
        criErr_SetResult(err, kCriErrNg);
        return;
    }
    params_.w[kCriAuPbOutputLevels + index].f = value;
    params_.w[kCriAuPbOutputLevelScales + index].f = scale;
}

void CriAuCuePlayerLoc::SetBusSendPair(uint32_t index, float value, float scale, int32_t* err) {
    criErr_SetResult(err, 0);
    if (index >= 8) {
        criErr_SetResult(err, kCriErrNg);
        return;
    }
    params_.w[kCriAuPbBusSends + index].f = value;
    params_.w[kCriAuPbBusSendScales + index].f = scale;
}

void CriAuCuePlayerLoc::SetSendLevels(const float values[8], const float scales[8], int32_t* err) {
    criErr_SetResult(err, 0);
    if (values == nullptr || scales == nullptr) {
        criErr_SetResult(err, kCriErrNg);
        return;
    }
    for (uint32_t i = 0; i < 8; ++i) {
        params_.w[kCriAuPbOutputLevels + i].f = values[i];
        params_.w[kCriAuPbOutputLevelScales + i].f = scales[i];
    }
}

void CriAuCuePlayerLoc::SetSendLevelsFixed(const float values[8], int32_t* err) {
    static constexpr float kFixed[8] = {};
    SetSendLevels(values, kFixed, err);
}

void CriAuCuePlayerLoc::SetPlayerPriority(int32_t priority, int32_t* err) {
    criErr_SetResult(err, 0);
    params_.w[kCriAuPbPlayerPriority].i = priority;
}

// Cells past the eight channels are refused (the packet has no room for them).
void CriAuCuePlayerLoc::SetMatrixPair(uint32_t in, uint32_t out, float value, float scale, int32_t* err) {
    criErr_SetResult(err, 0);
    if (in >= 8 || out >= 8) {
        criErr_SetResult(err, kCriErrNg);
        return;
    }
    params_.w[kCriAuPbMatrix + in * 8 + out].f = value;
    params_.w[kCriAuPbMatrixScales + in * 8 + out].f = scale;
}

void CriAuCuePlayerLoc::SetMatrixRow(uint32_t in, const float values[8], const float scales[8], int32_t* err) {
    criErr_SetResult(err, 0);
    if (in >= 8 || values == nullptr || scales == nullptr) {
        criErr_SetResult(err, kCriErrNg);
        return;
    }
    for (uint32_t out = 0; out < 8; ++out) {
        params_.w[kCriAuPbMatrix + in * 8 + out].f = values[out];
        params_.w[kCriAuPbMatrixScales + in * 8 + out].f = scales[out];
    }
}

void CriAuCuePlayerLoc::SetBasicParameters(const float record[6], int32_t* err) {
    criErr_SetResult(err, 0);
    if (record == nullptr) {
        criErr_SetResult(err, kCriErrNg);
        return;
    }
    params_.w[kCriAuPbVolumeScale].f = record[0];
    params_.w[kCriAuPbVolume].f = record[1];
    params_.w[kCriAuPbPitchScale].f = record[2];
    params_.w[kCriAuPbPitch].f = record[3];
    params_.w[kCriAuPbPreDelayScale].f = record[4];
    params_.w[kCriAuPbPreDelay].f = record[5];
}

void CriAuCuePlayerLoc::SetForceLoop(uint8_t on, int32_t* err) {
    criErr_SetResult(err, 0);
    params_.Bytes()[kCriAuPbForceLoopByte] = on;
}

uint8_t CriAuCuePlayerLoc::GetForceLoop(int32_t* err) {
    criErr_SetResult(err, 0);
    return params_.Bytes()[kCriAuPbForceLoopByte];
}

void CriAuCuePlayerLoc::SetSwapChannels(int32_t on, int32_t* err) {
    criErr_SetResult(err, 0);
    params_.w[kCriAuPbSwapChannels].i = on;
}

// ---- AISAC controls ----

bool CriAuCuePlayerLoc::SynthHasControl(const char* name) {
    return cue_ != nullptr && name != nullptr && cue_->GetSynth()->AisacOperationA(Arg(name), 0.0f) == 1;
}

CriAuAisacControl* CriAuCuePlayerLoc::FindAisacControl(const char* name) {
    if (name == nullptr) return nullptr;
    for (CriListItem* i = aisacControls_.first; i != nullptr; i = i->next) {
        auto* c = static_cast<CriAuAisacControl*>(i);
        if (c->GetName() != nullptr && std::strcmp(c->GetName(), name) == 0) return c;
    }
    return nullptr;
}

void CriAuCuePlayerLoc::DestroyControl(CriAuAisacControl* control) {
    criList_Remove(&aisacControls_, control);
    control->Destroy();
}

CriAuAisacControl* CriAuCuePlayerLoc::ControlFor(const char* name, const char* missing, const char* failed,
                                                 int32_t* err) {
    if (CriAuAisacControl* c = FindAisacControl(name)) return c;
    if (name == nullptr || (!aisacGroup_->HasControl(name) && !SynthHasControl(name))) {
        if (missing != nullptr) criErr_Notify1(kCriErrLevelWarning, missing, Arg(name != nullptr ? name : ""));
        return nullptr;
    }
    CriAuAisacControl* c = CriAuAisacControl::Create(host_->heap);
    if (c == nullptr) {
        criErr_NotifyMessage(kCriErrLevelError, failed);
        criErr_SetResult(err, kCriErrFailedToAllocateMemory);
        return nullptr;
    }
    // The control keeps a name that lives as long as the AISAC that drives it
    // (given by Reckon).
    c->SetName(nullptr);
    criList_Prepend(&aisacControls_, c);
    return c;
}

void CriAuCuePlayerLoc::Reckon(CriAuAisacControl* c, const char* name) {
    const int32_t groupCount = aisacGroup_->CountControl(name);
    c->SetNumGroupAisacs(groupCount);
    if (groupCount > 0) c->SetName(aisacGroup_->GetControlNameOf(name));
    if (c->GetSynthDriven() == 0 && cue_ != nullptr) {
        c->SetSynthDriven(SynthHasControl(name) ? 1 : 0);
        if (groupCount == 0 && c->GetSynthDriven() != 0) {
            const intptr_t copy = cue_->GetSynth()->AisacOperationB(Arg(name), 0.0f);
            c->SetName(reinterpret_cast<const char*>(copy));
        }
    }
}

void CriAuCuePlayerLoc::SetAisac(const char* controlName, float value, int32_t* err) {
    criErr_SetResult(err, 0);
    CriAuAisacControl* c = ControlFor(controlName, "W06030303A:Not have '%s' AISAC Control\n",
                                      "E08121200A:Failed to create AisacControl.", err);
    if (c == nullptr) return;
    c->SetValue(value);
    c->SetChanged(1);
    Reckon(c, controlName);
}

void CriAuCuePlayerLoc::SetAisacRandom(const char* controlName, float base, float scale, int32_t* err) {
    criErr_SetResult(err, 0);
    CriAuAisacControl* c = ControlFor(controlName, "E06071902:Not have '%s' AISAC Control\n",
                                      "E08121201A:Failed to create AisacControl.", err);
    if (c == nullptr) return;
    c->SetRandom(base, scale);
    c->SetChanged(1);
    Reckon(c, controlName);
}

float CriAuCuePlayerLoc::GetAisacValue(const char* controlName, uint32_t graphType, int32_t* err) {
    criErr_SetResult(err, 0);
    if (cue_ == nullptr) {
        criErr_NotifyMessage(kCriErrLevelWarning, "W08042200:Cue is not set by a player.");
        criErr_SetResult(err, kCriErrNg);
        return 0.0f;
    }
    const bool multiplies = graphType == kCriAuGraphVolume;
    const CriAuAisacControl* control = FindAisacControl(controlName);
    int32_t inGroup = 0;
    const float group = aisacGroup_->GetValue(controlName, graphType, control, &inGroup);
    CriAuAisacValueQuery q{controlName, graphType, control, multiplies ? 1.0f : 0.0f, 0};
    if (controlName != nullptr) cue_->GetSynth()->AisacControlValue(reinterpret_cast<uintptr_t>(&q), 0);
    if (inGroup == 0 && q.found == 0) {
        criErr_Notify1(kCriErrLevelWarning, "W08042201:Not have '%s' AISAC Control\n",
                       Arg(controlName != nullptr ? controlName : ""));
        criErr_SetResult(err, kCriErrNg);
        return 0.0f;
    }
    return multiplies ? group * q.value : group + q.value;
}

int32_t CriAuCuePlayerLoc::GetNumAisacControls(int32_t* err) {
    criErr_SetResult(err, 0);
    return static_cast<int32_t>(aisacControls_.count);
}

const char* CriAuCuePlayerLoc::GetAisacControlName(uint32_t index, int32_t* err) {
    criErr_SetResult(err, 0);
    CriListItem* i = aisacControls_.first;
    for (uint32_t n = 0; i != nullptr && n < index; ++n) i = i->next;
    return i != nullptr ? static_cast<CriAuAisacControl*>(i)->GetName() : nullptr;
}

bool CriAuCuePlayerLoc::InitializeAisacGroup(uint32_t slots) {
    aisacGroup_ = CriAuAisacGroupLoc::Create(host_->heap, 1, slots);
    return aisacGroup_ != nullptr;
}

// After the group took the pattern: the sheet is in use by one more AISAC, and the
// control of the pattern's control name learns how many group AISACs use it.
void CriAuCuePlayerLoc::AttachPattern(const CriAuAisacPatternData* pattern, uint32_t, CriAuCueSheetLoc* sheet) {
    sheet->AddAisacUse();
    int32_t ignored = 0;
    CriAuAisacControl* c =
        ControlFor(pattern->controlName, nullptr, "E08121200A:Failed to create AisacControl.", &ignored);
    if (c != nullptr) Reckon(c, pattern->controlName);
}

void CriAuCuePlayerLoc::AttachAisacFromSheet(const char* aisacName, uint32_t slot, CriAuCueSheetLoc* sheet,
                                             int32_t* err) {
    criErr_SetResult(err, 0);
    if (slot > 8) {
        criErr_NotifyMessage(kCriErrLevelError, "E2008032401A:Specified slot_no is too big.");
        criErr_SetResult(err, kCriErrNg);
        return;
    }
    if (sheet == nullptr) {
        criErr_NotifyMessage(kCriErrLevelError, "E2008032402A:Specified cue_sheet is NULL.");
        criErr_SetResult(err, kCriErrNg);
        return;
    }
    const auto* pattern =
        static_cast<const CriAuAisacPatternData*>(aisacName != nullptr ? sheet->FindAisac(aisacName) : nullptr);
    if (pattern == nullptr) {
        criErr_Notify1(kCriErrLevelError, "E2008032404A:Not exist AISC '%s'",
                       Arg(aisacName != nullptr ? aisacName : ""));
        criErr_SetResult(err, kCriErrNg);
        return;
    }
    if (aisacGroup_->AttachPattern(pattern, slot, sheet) == 0) {
        criErr_Notify1(kCriErrLevelError, "E2008032403A:Failed to attach AISAC '%s'", Arg(aisacName));
        criErr_SetResult(err, kCriErrNg);
        return;
    }
    AttachPattern(pattern, slot, sheet);
}

void CriAuCuePlayerLoc::AttachAisac(const char* aisacName, uint32_t slot, int32_t* err) {
    criErr_SetResult(err, 0);
    if (slot > 8) {
        criErr_NotifyMessage(kCriErrLevelError, "E06092500:Specified slot_no is too big.");
        criErr_SetResult(err, kCriErrNg);
        return;
    }
    CriAuCueSheetLoc* sheet = nullptr;
    const CriAuAisacPatternData* pattern = nullptr;
    for (uint32_t i = 0; aisacName != nullptr && pattern == nullptr && i < host_->numCueSheets; ++i) {
        sheet = host_->cueSheets[i];
        if (sheet != nullptr) pattern = static_cast<const CriAuAisacPatternData*>(sheet->FindAisac(aisacName));
    }
    if (pattern == nullptr) {
        criErr_Notify1(kCriErrLevelError, "E06092502:Not exist AISC '%s'", Arg(aisacName != nullptr ? aisacName : ""));
        criErr_SetResult(err, kCriErrNg);
        return;
    }
    if (aisacGroup_->AttachPattern(pattern, slot, sheet) == 0) {
        criErr_Notify1(kCriErrLevelError, "E06092501:Failed to attach AISAC '%s'", Arg(aisacName));
        criErr_SetResult(err, kCriErrNg);
        return;
    }
    AttachPattern(pattern, slot, sheet);
}

void CriAuCuePlayerLoc::DetachAisac(uint32_t slot, int32_t* err) {
    criErr_SetResult(err, 0);
    if (slot > 8) {
        criErr_NotifyMessage(kCriErrLevelError, "E06092800:Specified slot_no is too big.");
        criErr_SetResult(err, kCriErrNg);
        return;
    }
    const CriAuAisac* a = aisacGroup_->Slot(slot);
    if (a == nullptr) return;
    // The name lives in the sheet's pattern, which outlasts the group's slot.
    const char* name = a->pattern->controlName;
    CriAuAisacControl* c = FindAisacControl(name);
    if (auto* sheet = static_cast<CriAuCueSheetLoc*>(a->cueSheet)) sheet->ReleaseAisacUse();
    aisacGroup_->Detach(slot);
    if (c == nullptr) return;
    Reckon(c, name);
    if (c->GetNumGroupAisacs() == 0 && c->GetSynthDriven() == 0) DestroyControl(c);
}

// ---- queries ----

const char* CriAuCuePlayerLoc::GetCueName(int32_t* err) {
    criErr_SetResult(err, 0);
    if (cue_ == nullptr) {
        criErr_NotifyMessage(kCriErrLevelError, "E06060806:Cue is not set.");
        criErr_SetResult(err, kCriErrNg);
        return nullptr;
    }
    return cue_->Row().name;
}

const char* CriAuCuePlayerLoc::GetCueSynthName(int32_t* err) {
    criErr_SetResult(err, 0);
    if (cue_ == nullptr) {
        criErr_NotifyMessage(kCriErrLevelError, "E06060807:Cue is not set.");
        criErr_SetResult(err, kCriErrNg);
        return nullptr;
    }
    return cue_->Row().synthName;
}

const char* CriAuCuePlayerLoc::GetCueUserText(int32_t* err) {
    criErr_SetResult(err, 0);
    if (cue_ == nullptr) {
        criErr_NotifyMessage(kCriErrLevelError, "E06060809:Cue is not set.");
        criErr_SetResult(err, kCriErrNg);
        return nullptr;
    }
    return cue_->Row().userText;
}

void CriAuCuePlayerLoc::ResetSynthSequence(int32_t* err) {
    criErr_SetResult(err, 0);
    if (cue_ == nullptr) {
        criErr_NotifyMessage(kCriErrLevelWarning, "E08042100:A cue is not set at this player.");
        return;
    }
    cue_->GetSynth()->ResetSelection();
}

// ---- positions ----

CriSrVoice* CriAuCuePlayerLoc::NewestSource() {
    CriAuVoiceLoc* v = host_->voiceManager->FindFirstVoice(playerSerial_, cueSerial_, kCriAuAnySerial);
    return v != nullptr && v->Source() != nullptr && v->Source()->Register() != nullptr ? v->Source() : nullptr;
}

void CriAuCuePlayerLoc::FallBack(uint32_t* position, uint32_t* rate) {
    *position = 0;
    *rate = 1;
    if (stopRequested_ == 1) return;
    cue_->GetSynth()->GetDuration(position, rate);
}

float CriAuCuePlayerLoc::GetBufferedTime(int32_t* err) {
    criErr_SetResult(err, 0);
    CriAuVoiceLoc* v = host_->voiceManager->FindNthVoice(playerSerial_, kCriAuAnySerial, kCriAuAnySerial, 0);
    if (v == nullptr || v->Source() == nullptr || v->Source()->Controller() == nullptr) return 0.0f;
    return v->Source()->Controller()->Time();
}

uint32_t CriAuCuePlayerLoc::GetPlayPosition(int32_t* err) {
    uint32_t position = 0, rate = 1;
    criErr_SetResult(err, 0);
    GetPlayPositionAndRate(&position, &rate);
    return position;
}

void CriAuCuePlayerLoc::GetPlayPositionAndRate(uint32_t* position, uint32_t* rate) {
    uint32_t p = 0, r = 1;
    if (Running()) {
        host_->master->LockVoices();
        if (CriSrVoice* s = NewestSource()) {
            p = s->Register()->Control()->playPosition;
            r = host_->voiceManager->FindFirstVoice(playerSerial_, cueSerial_, kCriAuAnySerial)->Rate();
        } else {
            FallBack(&p, &r);
        }
        host_->master->UnlockVoices();
    }
    if (position != nullptr) *position = p;
    if (rate != nullptr) *rate = r;
}

void CriAuCuePlayerLoc::GetLoopPosition(uint32_t* position, uint32_t* rate, int32_t* err) {
    criErr_SetResult(err, 0);
    uint32_t p = 0, r = 1;
    if (Running()) {
        host_->master->LockVoices();
        if (CriSrVoice* s = NewestSource()) {
            p = s->Register()->Control()->loopPosition;
            r = host_->voiceManager->FindFirstVoice(playerSerial_, cueSerial_, kCriAuAnySerial)->Rate();
        }
        host_->master->UnlockVoices();
    }
    if (position != nullptr) *position = p;
    if (rate != nullptr) *rate = r;
}

void CriAuCuePlayerLoc::GetLength(uint32_t* samples, uint32_t* rate) {
    const bool known = Running();
    if (samples != nullptr) *samples = known ? lengthSamples_ : 0;
    if (rate != nullptr) *rate = known ? lengthRate_ : 1;
}

uint32_t CriAuCuePlayerLoc::GetCueId(int32_t* err) {
    criErr_SetResult(err, 0);
    if (cue_ == nullptr) {
        criErr_NotifyMessage(kCriErrLevelError, "E06060808:Cue is not set.");
        criErr_SetResult(err, kCriErrNg);
        return 0;
    }
    return cue_->Row().id;
}

// ---- status ----

void CriAuCuePlayerLoc::RecomputeStatus() {
    if (countError_ > 0) {
        status_ = kError;
    } else if (countPrep_ > 0) {
        status_ = kPrep;
    } else if (countPlaying_ > 0) {
        status_ = kPlaying;
    } else if (countVirtual_ > 0) {
        // unchanged while only delayed voices exist
    } else if (status_ == kPrep || status_ == kPlaying || status_ == kPlayEnd) {
        if (stopRequested_ == 1) {
            status_ = kStop;
            stopRequested_ = 0;
        } else {
            status_ = kPlayEnd;
        }
    }
}

void CriAuCuePlayerLoc::VoiceStateChanged(uint32_t from, uint32_t to) {
    const auto counter = [this](uint32_t state, bool entering) -> int32_t* {
        switch (state) {
            case CriAuVoiceLoc::kPrep: return &countPrep_;
            case CriAuVoiceLoc::kPlaying:
            case CriAuVoiceLoc::kStopping:
            case CriAuVoiceLoc::kStoppingNow: return &countPlaying_;
            case CriAuVoiceLoc::kVirtual: return &countVirtual_;
            // A realised voice is still counted as virtual until it starts.
            case CriAuVoiceLoc::kRealised: return entering ? nullptr : &countVirtual_;
            case CriAuVoiceLoc::kError: return &countError_;
            default: return nullptr;
        }
    };
    if (int32_t* c = counter(from, false); c != nullptr && *c > 0) --*c;
    if (int32_t* c = counter(to, true)) ++*c;
    RecomputeStatus();
}

void CriAuCuePlayerLoc::Halt() {
    host_->voiceManager->DestroyPlayerVoices(playerSerial_);
    countPrep_ = countPlaying_ = countVirtual_ = countError_ = 0;
    status_ = kStop;
    stopRequested_ = 0;
}

void CriAuCuePlayerLoc::Finalize() {
    int32_t ignored = 0;
    StopWithMode(1, &ignored);
    CriSrObjMaster* m = host_->master;
    // Each round steps the voices and renders once (the output's step, or a block
    // on this thread), so a paused or stalled output cannot hold the caller; past
    // the bound the voices are halted and destroyed, reported.
    const auto begin = std::chrono::steady_clock::now();
    while (status_ != kStop) {
        m->LockGraph();
        m->LockVoices();
        host_->voiceManager->Step();
        RecomputeStatus();
        m->UnlockVoices();
        m->UnlockGraph();
        if (status_ == kStop) break;
        if (std::chrono::steady_clock::now() - begin > std::chrono::milliseconds(g_playerWaitBoundMs.load())) {
            criErr_NotifyMessage(kCriErrLevelError, "E2010122006:Player did not stop in time; voices destroyed.");
            Halt();
            break;
        }
        if (m->renderer != nullptr) m->renderer->RunOutputStep();
    }
    while (aisacControls_.first != nullptr) DestroyControl(static_cast<CriAuAisacControl*>(aisacControls_.first));
    if (aisacGroup_ != nullptr) {
        for (uint32_t i = 0; i < aisacGroup_->NumSlots(); ++i) DetachAisac(i, &ignored);
        aisacGroup_->Destroy();
        aisacGroup_ = nullptr;
    }
    ReleaseCue(&ignored);
}
