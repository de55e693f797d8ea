#include "cri/audio/au_voice.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <new>

#include "cri/audio/au_aisac.h"
#include "cri/base/cri_error.h"
#include "platform/crt.h"

namespace {

constexpr float kPiF = 3.14159265358979f;
constexpr float kSpeakerAngles[4] = {-120.0f, -30.0f, 30.0f, 120.0f};

float Wrap180(float a) {
    a = std::fmod(a, 360.0f);
    if (a < -180.0f) a += 360.0f;
    if (a > 180.0f) a -= 360.0f;
    return a;
}

// The four directional speaker levels for an angle (degrees).
void Directional(float a, float levels[4]) {
    for (int i = 0; i < 4; ++i) levels[i] = 0.0f;
    int first = -1, second = -1;
    float from = 0.0f, half = 0.0f;
    for (int i = 0; i + 1 < 4; ++i) {
        if (kSpeakerAngles[i] <= a && a < kSpeakerAngles[i + 1]) {
            first = i;
            second = i + 1;
            from = a - kSpeakerAngles[i];
            half = (kSpeakerAngles[i + 1] - kSpeakerAngles[i]) / 2.0f;
            break;
        }
    }
    if (first < 0) {  // between the last speaker and the first, across the back
        first = 3;
        second = 0;
        from = std::fmod(a - kSpeakerAngles[3], 360.0f);
        if (from < 0.0f) from += 360.0f;
        half = (kSpeakerAngles[0] - kSpeakerAngles[3] + 360.0f) / 2.0f;
    }
    float x = (from - half) / half * 90.0f;
    if (x < -90.0f) x = -90.0f;
    if (x > 90.0f) x = 90.0f;
    const float t = (x + 90.0f) / 180.0f * kPiF / 2.0f;
    levels[first] = std::cos(t);
    levels[second] = std::sin(t);
}

}  // namespace

void criAuVoice_PanLevels(float angle, float spread, float out[8]) {
    float s = spread < -1.0f ? -1.0f : (spread > 1.0f ? 1.0f : spread);
    float a = Wrap180(angle);
    if (s < 0.0f) {
        a = Wrap180(a + 180.0f);
        s = -s;
    }
    float d[4];
    Directional(a, d);
    float level[4];
    for (int i = 0; i < 4; ++i) level[i] = std::sqrt(0.25f) * (1.0f - s) + s * d[i];
    // Speakers -120, -30, 30, 120 to output channels 2, 0, 1, 3.
    out[0] = level[1];
    out[1] = level[2];
    out[2] = level[0];
    out[3] = level[3];
    for (int i = 4; i < 8; ++i) out[i] = 0.0f;
}

// ---- creation ----

CriAuVoiceLoc* CriAuVoiceLoc::Create(const CriAuVoiceOwner* owner, CriAuParameterBlock* block, uint32_t playerSerial,
                                     uint32_t cueSerial, uint32_t synthSerial, uint32_t startSerial) {
    if (owner == nullptr) return nullptr;
    void* p = criHeapIf_AllocFix(owner->heap, sizeof(CriAuVoiceLoc), "AuVoice", 4);
    if (p == nullptr) {
        criErr_NotifyCode(kCriErrLevelError, "E06082906", kCriErrFailedToAllocateMemory);
        return nullptr;
    }
    auto* v = new (p) CriAuVoiceLoc();
    v->owner_ = owner;
    v->timers_.heap = owner->heap;
    v->playerSerial_ = playerSerial;
    v->cueSerial_ = cueSerial;
    v->synthSerial_ = synthSerial;
    v->startSerial_ = startSerial;
    v->cueSheet_ = block->w[kCriAuPbCueSheet].p;
    v->priorityShift_ = static_cast<int8_t>(block->Bytes()[kCriAuPbPriorityShift * 4]);
    v->synth_ = static_cast<CriAuSynth*>(block->w[kCriAuPbSynth].p);
    if (!v->Initialize(block)) {
        v->Destroy();
        return nullptr;
    }
    return v;
}

void CriAuVoiceLoc::Destroy() {
    Finalize();
    CriHeap heap = owner_->heap;
    this->~CriAuVoiceLoc();
    criHeapIf_Free(heap, this);
}

bool CriAuVoiceLoc::AddTimer(uint32_t kind, float ms) {
    CriAuTimer* t = criAuTimer_Create(owner_->heap);
    if (t == nullptr) return false;
    t->kind = kind;
    t->remaining = crt::FloatToInt(ms * 48.0f);
    t->last = owner_->timers != nullptr ? owner_->timers->GetTime() : 0;
    criList_Append(&timers_, t);
    return true;
}

bool CriAuVoiceLoc::Initialize(CriAuParameterBlock* block) {
    player_ = static_cast<CriAuPlayerLoc*>(block->w[kCriAuPbPlayer].p);
    if (synth_ != nullptr) synth_->AttachVoice(this);
    if (priorityShift_ != 0 && !AddTimer(1, block->w[kCriAuPbPriorityShiftTime].f)) {
        Finalize();
        return false;
    }
    if (block->w[kCriAuPbStartDelay].f == 0.0f) {
        if (!CreateSource(block)) {
            Finalize();
            return false;
        }
        ApplyParameters(block);
        return true;
    }
    if (!AddTimer(2, block->w[kCriAuPbStartDelay].f)) {
        Finalize();
        return false;
    }
    void* p = criHeapIf_AllocFix(owner_->heap, sizeof(CriAuParameterBlock), "VirtualVoiceParameterPacket", 4);
    if (p == nullptr) {
        criErr_NotifyMessage(kCriErrLevelError,
                             "E2008091800A:CriAuVoice::Initialize:Failed to allocate memory. "
                             "(VirtualVoiceParameterPacket)");
        Finalize();
        return false;
    }
    virtualPacket_ = new (p) CriAuParameterBlock(*block);
    virtualPacket_->w[kCriAuPbSyncId].u = 0;
    SetState(kVirtual);
    return true;
}

void CriAuVoiceLoc::Finalize() {
    DestroySource();
    if (synth_ != nullptr) {
        CriAuSynth* synth = synth_;
        synth->ForgetVoice(this);
        synth_ = nullptr;
        synth->VoiceEnded(playerSerial_, cueSerial_, startSerial_);
    }
    if (virtualPacket_ != nullptr) criHeapIf_Free(owner_->heap, virtualPacket_);
    virtualPacket_ = nullptr;
    while (timers_.first != nullptr) {
        auto* t = static_cast<CriAuTimer*>(timers_.first);
        criList_Remove(&timers_, t);
        criAuTimer_Destroy(owner_->heap, t);
    }
    if (state_ != kNone && state_ != kEnded) SetState(kNone);
}

void CriAuVoiceLoc::Detach(CriAuSynthNumControlVoices*) { synth_ = nullptr; }

bool CriAuVoiceLoc::CreateSource(const CriAuParameterBlock* block) {
    const CriAuWord* w = block->w;
    CriSrVoiceConfig c{};
    c.master = owner_->master;
    c.ownerTag = reinterpret_cast<uintptr_t>(synth_);
    c.channels = w[kCriAuPbChannels].u & 0xFFu;
    c.rate = w[kCriAuPbRate].f;
    rate_ = c.rate > 0.0f ? static_cast<uint32_t>(crt::FloatToInt(c.rate)) : 0;
    c.priority = static_cast<uint32_t>(w[kCriAuPbPlayerPriority].i + w[kCriAuPbPriority].i);
    c.codec = w[kCriAuPbCodec].u;
    c.syncId = w[kCriAuPbSyncId].u;
    c.sourceType = w[kCriAuPbStreamed].u;
    if (c.sourceType == 0) {
        c.data = static_cast<const uint8_t*>(w[kCriAuPbData].p) + w[2].u;
        c.size = w[kCriAuPbDataSize].u;
        source_ = criSrVoiceMemory_Create(c);
    } else if (c.sourceType == 1) {
        c.bitRate = c.rate * static_cast<float>(c.channels) * 18.0f / 32.0f * 8.0f;
        c.fileName = w[kCriAuPbData].s;
        source_ = criSrVoiceFile_Create(c);
    }
    return source_ != nullptr;
}

void CriAuVoiceLoc::DestroySource() {
    if (source_ == nullptr) return;
    source_->Destroy();
    source_ = nullptr;
}

// ---- parameters ----

void CriAuVoiceLoc::ApplyParameters(const CriAuParameterBlock* block) {
    if (source_ == nullptr) return;
    const CriAuWord* w = block->w;
    CriSrVoice* s = source_;
    s->SetPause(block->Bytes()[kCriAuPbPauseByte]);
    s->SetVolume(w[kCriAuPbVolume].f);
    s->SetPitch(w[kCriAuPbPitch].f);
    s->SetPreDelayTime(w[kCriAuPbPreDelay].f);
    float envelope[6];
    for (int i = 0; i < 6; ++i) envelope[i] = w[kCriAuPbEnvelope + i].f;
    s->SetEnvelope(envelope);
    s->SetSwap(w[kCriAuPbSwapChannels].u);
    float pan[8];
    criAuVoice_PanLevels(w[kCriAuPbPan3dAngle].f, w[kCriAuPbPan3dSpread].f, pan);
    for (uint32_t i = 0; i < 8; ++i)
        s->SetChannelLevel(i, pan[i] * w[kCriAuPbPan3dVolume].f + w[kCriAuPbOutputLevels + i].f);
    for (uint32_t src = 0; src < 8; ++src) {
        for (uint32_t dst = 0; dst < 8; ++dst) s->SetMatrixLevel(src, dst, w[kCriAuPbMatrix + src * 8 + dst].f);
    }
    s->SetSendLevel(0, w[kCriAuPbBusSends].f);
    s->SetSendLevel(1, w[kCriAuPbBusSends + 1].f);
    s->SetFilterBand(w[kCriAuPbBandPassLow].f, w[kCriAuPbBandPassHigh].f);
    s->SetPriority(static_cast<uint32_t>(w[kCriAuPbPlayerPriority].i + w[kCriAuPbPriority].i));
    if (state_ >= kPrep && state_ <= kStoppingNow) s->NotifyParameters();
    const char* name = w[kCriAuPbVoiceLimitGroupName].s;
    voiceLimitGroupName_[0] = '\0';
    if (name != nullptr) {
        if (std::strlen(name) >= sizeof voiceLimitGroupName_) {
            criErr_Notify1(kCriErrLevelError, "E07032300:VoiceLimitGroupName is too long(%s).",
                           reinterpret_cast<uintptr_t>(name));
        } else {
            std::strcpy(voiceLimitGroupName_, name);
        }
    }
    s->SetForceLoop(block->Bytes()[kCriAuPbForceLoopByte]);
}

void CriAuVoiceLoc::UpdateVirtualPacket(const CriAuParameterBlock* block) {
    if (virtualPacket_ == nullptr) return;
    CriAuParameterBlock& v = *virtualPacket_;
    v.Bytes()[kCriAuPbPauseByte] = block->Bytes()[kCriAuPbPauseByte];
    const auto copy = [&](uint32_t word, uint32_t count) {
        for (uint32_t i = 0; i < count; ++i) v.w[word + i] = block->w[word + i];
    };
    copy(kCriAuPbVolume, 2);
    copy(kCriAuPbPitch, 2);
    copy(kCriAuPbPreDelay, 2);
    copy(kCriAuPbBandPassLow, 4);
    copy(kCriAuPbOutputLevels, 16);
    copy(kCriAuPbMatrix, 128);
    copy(kCriAuPbBusSends, 2);
    copy(kCriAuPbBusSendScales, 2);
    copy(kCriAuPbPan3dVolume, 6);
}

// ---- running ----

void CriAuVoiceLoc::SetState(uint32_t state) {
    if (state == state_) return;
    const uint32_t from = state_;
    state_ = state;
    if (player_ != nullptr) player_->VoiceStateChanged(from, state);
}

void CriAuVoiceLoc::Execute() {
    const uint64_t now = owner_->timers != nullptr ? owner_->timers->GetTime() : 0;
    for (CriListItem* i = timers_.first; i != nullptr;) {
        auto* t = static_cast<CriAuTimer*>(i);
        i = i->next;
        const int64_t left = static_cast<int64_t>(t->remaining) - static_cast<int64_t>(now - t->last);
        t->remaining = left < INT32_MIN ? INT32_MIN : static_cast<int32_t>(left);
        t->last = now;
        if (t->remaining >= 0) continue;
        if (t->kind == 1) {
            if (source_ != nullptr) source_->SetPriority(source_->GetPriority() + priorityShift_);
        } else if (t->kind == 2 && virtualPacket_ != nullptr) {
            if (CreateSource(virtualPacket_)) {
                ApplyParameters(virtualPacket_);
                SetState(kRealised);
            } else {
                criErr_NotifyMessage(kCriErrLevelError,
                                     "E2008091801A:CriAuVoice::Execute:Failed to allocate memory. (CreateSrVoice)");
                SetState(kNone);
            }
            criHeapIf_Free(owner_->heap, virtualPacket_);
            virtualPacket_ = nullptr;
        }
        criList_Remove(&timers_, t);
        criAuTimer_Destroy(owner_->heap, t);
    }
    if (source_ == nullptr || state_ == kRealised) return;
    if (source_->SourceType() == 0) source_->ServerStep();
    switch (source_->GetState()) {
        case CriSrVoice::kIdle: SetState(kNone); break;
        case CriSrVoice::kPlaying:
            if (state_ == kPrep) SetState(kPlaying);
            break;
        case CriSrVoice::kEnded: SetState(kEnded); break;
        case CriSrVoice::kError: SetState(kError); break;
        default: break;
    }
}

void CriAuVoiceLoc::Start() {
    if (source_ != nullptr) source_->StartVoice();
    SetState(kPrep);
}

void CriAuVoiceLoc::Stop() {
    owner_->master->LockVoices();
    if (source_ != nullptr) source_->ReleaseVoice();
    SetState(kStopping);
    owner_->master->UnlockVoices();
}

void CriAuVoiceLoc::StopNow() {
    owner_->master->LockVoices();
    if (source_ != nullptr) source_->StopVoice();
    SetState(kStoppingNow);
    owner_->master->UnlockVoices();
}

void CriAuVoiceLoc::Halt() {
    if (source_ != nullptr) source_->HaltVoice();
    SetState(kStoppingNow);
}

void CriAuVoiceLoc::Pause(uint32_t on) {
    owner_->master->LockVoices();
    if (source_ != nullptr) source_->SetPause(on);
    owner_->master->UnlockVoices();
}

bool CriAuVoiceLoc::Matches(uint32_t player, uint32_t cue, uint32_t synth) const {
    return (player == 0xFFFFFFFFu || player == playerSerial_) && (cue == 0xFFFFFFFFu || cue == cueSerial_) &&
           (synth == 0xFFFFFFFFu || synth == synthSerial_);
}
