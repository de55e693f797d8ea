#include "cri/audio/au_synth.h"

#include <cstring>
#include <new>

#include "cri/base/cri_error.h"

// ---- the built-in AISAC group ----

namespace {
class BasicAisacGroup final : public CriAuAisacGroup {
public:
    BasicAisacGroup(CriHeap heap, uint32_t maximum) : heap_(heap), maximum_(maximum < 8 ? maximum : 8) {}
    void Destroy() override { criHeapIf_Free(heap_, this); }
    int32_t Attach(uint32_t index, void* aisac) override {
        if (index >= maximum_ || aisac == nullptr) return 0;
        aisacs_[index] = aisac;
        return 1;
    }
    void Apply(CriAuParameterBlock*) override {}
    intptr_t Forward(int32_t, uintptr_t, float) override { return 0; }

private:
    CriHeap heap_;
    uint32_t maximum_;
    void* aisacs_[8] = {};
};

CriAuAisacGroup* BasicFactory(CriHeap heap, uint32_t, uint32_t maximum) {
    void* p = criHeapIf_AllocFix(heap, sizeof(BasicAisacGroup), "AuAisacGroup", 4);
    return p != nullptr ? new (p) BasicAisacGroup(heap, maximum) : nullptr;
}
CriAuAisacGroupFactory g_aisacFactory = &BasicFactory;

uint32_t g_nextSynthId = 0;
uint32_t NextSynthId() {
    ++g_nextSynthId;
    if (g_nextSynthId == 0xFFFFFFFFu) g_nextSynthId = 0;
    return g_nextSynthId;
}

// value += add x scale, then scale *= mul.
void Pair(CriAuParameterBlock& b, uint32_t word, float add, float mul) {
    b.w[word].f += add * b.w[word + 1].f;
    b.w[word + 1].f *= mul;
}

enum AisacOperation : int32_t { kOpA = 3, kOpB = 4, kOpControl = 8, kOpC = 15 };

constexpr uint32_t kNameCapacity = 256;
}  // namespace

CriAuAisacGroup* criAuAisacGroup_Create(CriHeap heap, uint32_t kind, uint32_t maximum) {
    CriAuAisacGroup* g = g_aisacFactory(heap, kind, maximum);
    if (g == nullptr) criErr_NotifyCode(kCriErrLevelError, "E06092600", kCriErrFailedToAllocateMemory);
    return g;
}

void criAuAisacGroup_SetFactory(CriAuAisacGroupFactory factory) {
    g_aisacFactory = factory != nullptr ? factory : &BasicFactory;
}

// ---- common part ----

CriAuSynth::CriAuSynth(CriHeap heap) : heap_(heap), synthId_(NextSynthId()) {
    std::memset(reserved_, 0, sizeof reserved_);
    records_.heap = heap;
}

void CriAuSynth::Destroy() {
    Release();
    CriHeap heap = heap_;
    this->~CriAuSynth();
    criHeapIf_Free(heap, this);
}

int32_t CriAuSynth::Create(const CriAuSynthCreateInfo& info) {
    row_ = *info.row;
    rowKey_ = info.row->w[0].u;
    parent_ = info.parent;
    if (row_.w[31].s != nullptr) voiceLimitGroup_ = info.sheet->FindVoiceLimitGroup(row_.w[31].s);
    aisac_ = criAuAisacGroup_Create(heap_, 2, 8);
    if (aisac_ == nullptr) {
        criErr_NotifyMessage(kCriErrLevelError, "E06092605:Failed to create an AISAC group");
        return 0;
    }
    const char* names = row_.w[4].s;
    const int32_t count = criAuNameList_Count(names);
    if (count > 8) {
        criErr_Notify2(kCriErrLevelError, "E06092608:Synth has %d AISACs, but %d AISACs are allowed.",
                       static_cast<uintptr_t>(count), 8);
        return 0;
    }
    for (int32_t i = 0; i < count; ++i) {
        char name[kNameCapacity];
        criAuNameList_Get(names, i, name, sizeof name);
        void* aisac = info.sheet->FindAisac(name);
        if (aisac == nullptr) {
            criErr_Notify1(kCriErrLevelError, "E06030301:Not Exist AISAC '%s'", reinterpret_cast<uintptr_t>(name));
            return 0;
        }
        if (aisac_->Attach(static_cast<uint32_t>(i), aisac) == 0) {
            criErr_Notify1(kCriErrLevelError, "E06092606:Failed to create an AISAC '%s'",
                           reinterpret_cast<uintptr_t>(name));
            return 0;
        }
    }
    return 1;
}

void CriAuSynth::Release() {
    ReleaseRecords(&records_);
    if (aisac_ != nullptr) aisac_->Destroy();
    aisac_ = nullptr;
}

void CriAuSynth::ReleaseRecords(CriList* records) {
    while (records->first != nullptr) {
        auto* r = static_cast<CriAuSynthNumControlVoices*>(records->first);
        criList_Remove(records, r);
        if (r->voice != nullptr) r->voice->Detach(r);
        criHeapIf_Free(r->heap, r);
    }
}

CriAuSynthNumControlVoices* CriAuSynth::FindRecord(CriList* records, uint32_t key1, uint32_t key2) {
    for (CriListItem* i = records->first; i != nullptr; i = i->next) {
        auto* r = static_cast<CriAuSynthNumControlVoices*>(i);
        if (r->key1 == key1 && r->key2 == key2) return r;
    }
    return nullptr;
}

CriAuSynthNumControlVoices* CriAuSynth::NewRecord(uint32_t key1, uint32_t key2) {
    void* p = criHeapIf_AllocFix(heap_, sizeof(CriAuSynthNumControlVoices), "CriAuSynthNumControlVoices", 4);
    if (p == nullptr) {
        criErr_NotifyCode(kCriErrLevelError, "E2008061600A", kCriErrFailedToAllocateMemory);
        return nullptr;
    }
    auto* r = new (p) CriAuSynthNumControlVoices();
    r->voice = nullptr;
    r->count = 0;
    r->key1 = key1;
    r->key2 = key2;
    r->heap = heap_;
    r->reserved = 0;
    return r;
}

void CriAuSynth::CountDown(CriList* records, uint32_t key1, uint32_t key2) {
    CriAuSynthNumControlVoices* r = FindRecord(records, key1, key2);
    if (r == nullptr) return;
    if (r->count > 0) --r->count;
    if (r->count == 0) {
        criList_Remove(records, r);
        if (r->voice != nullptr) r->voice->Detach(r);
        criHeapIf_Free(r->heap, r);
    }
}

void CriAuSynth::VoiceStarted(uint32_t playerId, uint32_t cueId, uint32_t playbackId) {
    CriAuSynthNumControlVoices* r = FindRecord(&records_, playerId, cueId);
    if (r == nullptr && (r = NewRecord(playerId, cueId)) != nullptr) criList_Prepend(&records_, r);
    if (r != nullptr) ++r->count;
    if (parent_ != nullptr) parent_->VoiceStarted(playerId, cueId, playbackId);
}

void CriAuSynth::VoiceEnded(uint32_t playerId, uint32_t cueId, uint32_t playbackId) {
    CountDown(&records_, playerId, cueId);
    if (parent_ != nullptr) parent_->VoiceEnded(playerId, cueId, playbackId);
}

void CriAuSynth::AttachVoice(CriAuVoice* voice) {
    CriAuSynthNumControlVoices* r = FindRecord(&records_, voice->GetPlayerId(), voice->GetCueId());
    if (r != nullptr) r->voice = voice;
}

void CriAuSynth::ForgetVoice(CriAuVoice* voice) {
    for (CriListItem* i = records_.first; i != nullptr; i = i->next) {
        auto* r = static_cast<CriAuSynthNumControlVoices*>(i);
        if (r->voice == voice) r->voice = nullptr;
    }
}

bool CriAuSynth::IsPlaying() {
    CriAuPlayerLoc* p = Player();
    if (p == nullptr) return false;
    const CriAuSynthNumControlVoices* r = FindRecord(&records_, p->GetPlayerId(), p->GetCueId());
    return r != nullptr && r->count > 0;
}

CriAuVoiceManager* CriAuSynth::Manager() { return Player() != nullptr ? Player()->GetVoiceManager() : nullptr; }

intptr_t CriAuSynth::AisacOperationA(uintptr_t argument, float value) { return aisac_->Forward(kOpA, argument, value); }
intptr_t CriAuSynth::AisacOperationB(uintptr_t argument, float value) { return aisac_->Forward(kOpB, argument, value); }
intptr_t CriAuSynth::AisacOperationC(uintptr_t argument, float value) { return aisac_->Forward(kOpC, argument, value); }
float CriAuSynth::AisacControlValue(uintptr_t argument, int32_t) {
    return static_cast<float>(aisac_->Forward(kOpControl, argument, 0.0f));
}

void CriAuSynth::Stop() {
    if (CriAuVoiceManager* m = Manager()) m->StopSynthVoice(&block_, synthId_);
}

void CriAuSynth::TakeBlock(const CriAuParameterBlock* parent) {
    block_ = *parent;
    if (aisac_ != nullptr) aisac_->Apply(&block_);
    Merge();
    player_ = block_.w[kCriAuPbPlayer].p;
}

bool CriAuSynth::StartBase(const CriAuParameterBlock* parent) {
    TakeBlock(parent);
    if (CriAuPlayerLoc* p = Player()) {
        const uint32_t id = p->GetPlayerId();
        CriAuSynthNumControlVoices* r = nullptr;
        for (CriListItem* i = records_.first; i != nullptr && r == nullptr; i = i->next) {
            if (static_cast<CriAuSynthNumControlVoices*>(i)->key1 == id)
                r = static_cast<CriAuSynthNumControlVoices*>(i);
        }
        if (r != nullptr) {
            r->key2 = p->GetCueId();
            r->count = 0;
            if (r->voice != nullptr) r->voice->Detach(r);
            r->voice = nullptr;
        } else if ((r = NewRecord(id, p->GetCueId())) != nullptr) {
            criList_Prepend(&records_, r);
        }
    }
    playResult_ = 1;
    if (block_.w[kCriAuPbStartConditionFlag].u == 1 && block_.w[kCriAuPbStartConditionLevel].f == 0.0f) {
        playResult_ = 0;
        return false;
    }
    const uint8_t probability = block_.Bytes()[kCriAuPbProbabilityByte];
    if (probability != 100 && static_cast<uint8_t>(criAuRandom_Get() % 100) >= probability) playResult_ = 2;
    return playResult_ == 1;
}

void CriAuSynth::Start(const CriAuParameterBlock* parent) { StartBase(parent); }
int32_t CriAuSynth::Update(const CriAuParameterBlock* parent) { return UpdateBase(parent); }

int32_t CriAuSynth::UpdateBase(const CriAuParameterBlock* parent) {
    TakeBlock(parent);
    if (block_.w[kCriAuPbStartConditionFlag].u != 1) return 0;
    CriAuPlayerLoc* p = Player();
    return p != nullptr && p->StartCondition() != 0 && block_.w[kCriAuPbStartConditionLevel].f != 0.0f ? 1 : 2;
}

// Volume, pitch, pre-delay (or the start delay of a polyphonic variant's children)
// and the 3-D pan: volumes multiply down the tree, the others add up.
void CriAuSynth::MergePairs(float volumeAdd, float volumeMul) {
    CriAuParameterBlock& b = block_;
    Pair(b, kCriAuPbVolume, volumeAdd, volumeMul);
    Pair(b, kCriAuPbPitch, row_.w[6].f, 1.0f);
    if (b.Bytes()[kCriAuPbPolyphonicVariantByte] != 0) {
        b.w[kCriAuPbStartDelay].f += row_.w[7].f;
    } else {
        Pair(b, kCriAuPbPreDelay, row_.w[7].f, 1.0f);
    }
    for (uint32_t k = 0; k < 3; ++k) Pair(b, kCriAuPbPanLevel + 2 * k, row_.w[79 + 2 * k].f, row_.w[80 + 2 * k].f);
}

// ---- primitive ----

int32_t CriAuSynthPrimitive::Create(const CriAuSynthCreateInfo& info) {
    if (CriAuSynth::Create(info) == 0) return 0;
    ownVolumeAdd_ = row_.w[5].f;
    ownVolumeMul_ = 1.0f;
    isComplex_ = 0;
    CriAuSoundElementInfo e{};
    const char* name = row_.w[3].s;
    if (name == nullptr || info.sheet->FindSoundElement(name, &e) == 0) {
        criErr_Notify1(kCriErrLevelError, "E06031101:Can't create Sound Element '%s'",
                       reinterpret_cast<uintptr_t>(name));
        return 0;
    }
    if (e.rate == 0 && e.format != 4) {
        criErr_Notify1(kCriErrLevelError, "E07073101:Illegal cue sheet data. (Sampling rate is '%d'.)", e.rate);
        return 0;
    }
    if (e.channels < 1 || e.channels > 8) {
        criErr_Notify1(kCriErrLevelError, "E07080101:Illegal cue sheet data. (Number of channels is '%d'.)",
                       e.channels);
        return 0;
    }
    static const int32_t kCodecs[] = {0, 0, 1, 3, 4, 2};
    if (e.format > 5) {
        criErr_NotifyMessage(kCriErrLevelError, "E2007121101:Audio format written in cue sheet is unacceptable.");
        return 0;
    }
    // The waveform group this synth hands down (words 0-7), kept in the row's spare
    // words past its values.
    waveform_[0].u = e.streamed != 0 ? 1u : 0u;
    waveform_[1].i = kCodecs[e.format];
    waveform_[4].u = e.streamed != 0 ? 0u : e.size;
    if (e.streamed != 0) {
        waveform_[5].s = name;
    } else {
        waveform_[5].p = const_cast<void*>(e.data);
    }
    waveform_[6].u = e.channels;
    waveform_[7].f = static_cast<float>(e.rate);
    samples_ = e.samples;
    return 1;
}

void CriAuSynthPrimitive::GetDuration(uint32_t* samples, uint32_t* rate) {
    *samples = samples_;
    *rate = static_cast<uint32_t>(waveform_[7].f);
}

void CriAuSynthPrimitive::Merge() {
    CriAuParameterBlock& b = block_;
    MergePairs(ownVolumeAdd_, ownVolumeMul_);
    for (uint32_t k = 0; k < 8; ++k) Pair(b, kCriAuPbSends + k, row_.w[54 + k].f, row_.w[62 + k].f);
    b.w[kCriAuPbBandPassLow].f += row_.w[23].f * b.w[kCriAuPbBandPassLow + 1].f;
    b.w[kCriAuPbBandPassHigh].f -= (1.0f - row_.w[25].f) * b.w[kCriAuPbBandPassHigh + 1].f;
    // First-set values: the first writer on the way from the cue wins.
    uint32_t& flags = b.w[kCriAuPbFirstSetFlags].u;
    const auto first = [&flags](uint32_t bit) {
        if ((flags & bit) != 0) return false;
        flags |= bit;
        return true;
    };
    if (first(kCriAuFirstWaveform)) {
        for (uint32_t i = 0; i < 8; ++i) b.w[i] = waveform_[i];
    }
    if (first(kCriAuFirstEnvelope)) {
        for (uint32_t i = 0; i < 6; ++i) b.w[kCriAuPbEnvelope + i] = row_.w[8 + i];
    }
    if (first(kCriAuFirstLimitRule)) b.w[kCriAuPbVoiceLimitRule] = row_.w[30];
    if (first(kCriAuFirstShiftTime)) b.w[kCriAuPbPriorityShiftTime] = row_.w[33];
    if (first(kCriAuFirstShift)) b.Bytes()[kCriAuPbPriorityShift * 4] = static_cast<uint8_t>(row_.w[34].u);
    if (first(kCriAuFirstStartCondition)) b.w[kCriAuPbStartConditionFlag].u = 0;
    uint32_t& flags2 = b.w[kCriAuPbFirstSetFlags2].u;
    const uint32_t texts[3][2] = {{kCriAuPbText188, 52}, {kCriAuPbText189, 53}, {kCriAuPbText206, 70}};
    for (uint32_t k = 0; k < 3; ++k) {
        if ((flags2 & (1u << k)) == 0) {
            flags2 |= 1u << k;
            b.w[texts[k][0]] = row_.w[texts[k][1]];
        }
    }
    for (uint32_t k = 0; k < 8; ++k) {
        uint8_t& flag = b.Bytes()[kCriAuPbIntegerFlagBytes + k];
        if (flag == 0) {
            flag = 1;
            b.w[kCriAuPbIntegers + k] = row_.w[71 + k];
        }
    }
    criAuParameterBlock_MergeLevels(&b, &row_.w[36], &row_.w[44]);
    b.w[kCriAuPbPriority].i += row_.w[32].i;
    b.w[kCriAuPbVoiceLimitGroupName] = row_.w[31];
    b.w[kCriAuPbMergeMarker].u = 1;
    b.w[kCriAuPbVoiceLimitGroup].p = voiceLimitGroup_;
    b.Bytes()[kCriAuPbProbabilityByte] = row_.probability;
    b.w[kCriAuPbSynth].p = this;
}

void CriAuSynthPrimitive::StartVoice() {
    CriAuPlayerLoc* p = Player();
    CriAuVoiceManager* m = Manager();
    if (p == nullptr || m == nullptr) return;
    if (m->StartVoice(&block_, synthId_) != 0) {
        VoiceStarted(p->GetPlayerId(), p->GetCueId(), p->GetPlaybackId());
    } else {
        VoiceEnded(p->GetPlayerId(), p->GetCueId(), p->GetPlaybackId());
    }
}

void CriAuSynthPrimitive::Start(const CriAuParameterBlock* parent) {
    if (StartBase(parent)) {
        StartVoice();
    } else if (CriAuPlayerLoc* p = Player()) {
        VoiceEnded(p->GetPlayerId(), p->GetCueId(), p->GetPlaybackId());
    }
}

int32_t CriAuSynthPrimitive::Update(const CriAuParameterBlock* parent) {
    const int32_t condition = UpdateBase(parent);
    CriAuVoiceManager* m = Manager();
    if (m == nullptr) return condition;
    if (condition == 1 && !m->IsVoiceActive(&block_, synthId_)) {
        StartVoice();
        return condition;
    }
    m->UpdateVoice(&block_, synthId_);
    if (condition == 2) m->StopVoice(&block_, synthId_);
    return condition;
}

// ---- complex ----

int32_t CriAuSynthComplex::Create(const CriAuSynthCreateInfo& info) {
    children_.heap = heap_;
    selections_.heap = heap_;
    if (CriAuSynth::Create(info) == 0) return 0;
    ownVolumeAdd_ = 0.0f;
    ownVolumeMul_ = row_.w[5].f;
    isComplex_ = 1;
    // One child per newline: a last name without one is not a child.
    const char* names = row_.w[3].s;
    int32_t count = 0;
    for (const char* p = names; p != nullptr && *p != '\0'; ++p) count += *p == '\n' ? 1 : 0;
    for (int32_t i = 0; i < count; ++i) {
        char name[kNameCapacity];
        criAuNameList_Get(names, i, name, sizeof name);
        CriAuSynthRow childRow;
        criAuSynthRow_Clear(&childRow);
        if (info.sheet->FindSynth(name, &childRow) == 0) {
            criErr_Notify1(kCriErrLevelError, "E06072603:Can't find child synthesizer '%s'",
                           reinterpret_cast<uintptr_t>(name));
            return 0;
        }
        if (childRow.w[1].u > 1) {
            criErr_NotifyMessage(kCriErrLevelError, "E06082800:Invalid synth type is specified.");
            criErr_NotifyMessage(kCriErrLevelError, "E06031102:Can't create child synthesizer");
            return 0;
        }
        if (info.depth >= kCriAuMaxSynthDepth) {
            // A loop of child names would otherwise nest until the heap runs out.
            criErr_NotifyMessage(kCriErrLevelError, "E06031102:Can't create child synthesizer");
            return 0;
        }
        CriAuSynthCreateInfo childInfo{heap_, info.sheet, &childRow, this, info.depth + 1};
        CriAuSynth* child = criAuSynth_Create(childInfo);
        if (child == nullptr) {
            criErr_NotifyMessage(kCriErrLevelError, "E06031102:Can't create child synthesizer");
            return 0;
        }
        criList_Append(&children_, child);
        ++childCount_;
        if (child->GetSampleCount() > longestSamples_) longestSamples_ = child->GetSampleCount();
        uint32_t s = 0, r = 1;
        child->GetDuration(&s, &r);
        if (r != 0 && static_cast<double>(s) / r > static_cast<double>(durationSamples_) / durationRate_) {
            durationSamples_ = s;
            durationRate_ = r;
        }
    }
    if (row_.w[2].u > 5) {
        criErr_NotifyMessage(kCriErrLevelError, "E06082902:Unknown complex synth type");
        return 0;
    }
    type_ = static_cast<uint8_t>(row_.w[2].u);
    selectionLimit_ = (type_ == 0 || type_ == 4) ? 0 : row_.selectionLimit;
    shuffleRepeat_ = row_.shuffleRepeat;
    return 1;
}

void CriAuSynthComplex::Release() {
    while (children_.first != nullptr) {
        auto* child = static_cast<CriAuSynth*>(children_.first);
        criList_Remove(&children_, child);
        child->Destroy();
    }
    childCount_ = 0;
    ReleaseRecords(&selections_);
    CriAuSynth::Release();
}

void CriAuSynthComplex::Merge() { MergePairs(ownVolumeAdd_, ownVolumeMul_); }

CriAuSynth* CriAuSynthComplex::Child(int32_t index) {
    int32_t i = 0;
    for (CriListItem* c = children_.first; c != nullptr; c = c->next, ++i) {
        if (i == index) return static_cast<CriAuSynth*>(c);
    }
    return nullptr;
}

void CriAuSynthComplex::StartAll() {
    CriAuVoiceManager* m = Manager();
    bool begunHere = false;
    if (syncHandle_ == nullptr && m != nullptr) {
        m->Lock();
        syncHandle_ = m->BeginSync();
        m->Unlock();
        if (syncHandle_ == nullptr) {
            criErr_NotifyMessage(kCriErrLevelError, "E08051500A:Failed to synchronize each synth of polyphonic synth.");
        } else {
            begunHere = true;
        }
    }
    for (CriListItem* c = children_.first; c != nullptr; c = c->next) static_cast<CriAuSynth*>(c)->Start(&block_);
    if (begunHere) {
        m->Lock();
        const int32_t ended = m->EndSync(syncHandle_);
        m->Unlock();
        if (ended == 0) criErr_NotifyMessage(kCriErrLevelError, "E08051501A:Failed to synchronize synth.");
        syncHandle_ = nullptr;
    }
}

void CriAuSynthComplex::StartSelected(int32_t index) {
    CriAuPlayerLoc* p = Player();
    if (p != nullptr) {
        if (selectionLimit_ != 0 && selections_.count == selectionLimit_ && selections_.last != nullptr) {
            if (CriAuVoiceManager* m = Manager())
                m->StopPlaybackVoices(1, static_cast<CriAuSynthNumControlVoices*>(selections_.last)->key2);
        }
        if (CriAuSynthNumControlVoices* r = NewRecord(p->GetPlayerId(), p->GetPlaybackId()))
            criList_Prepend(&selections_, r);
    }
    if (CriAuSynth* child = Child(index)) child->Start(&block_);
}

void CriAuSynthComplex::Shuffle() {
    CriList scratch;
    while (children_.first != nullptr) {
        CriListItem* c = children_.first;
        criList_Remove(&children_, c);
        criList_Append(&scratch, c);
    }
    for (uint32_t taken = 0; taken < childCount_; ++taken) {
        const int32_t pick = criAuRandom_Get() % static_cast<int32_t>(childCount_ - taken);
        CriListItem* c = scratch.first;
        for (int32_t i = 0; i < pick && c != nullptr; ++i) c = c->next;
        criList_Remove(&scratch, c);
        criList_Append(&children_, c);
    }
    shuffleRemaining_ = static_cast<int16_t>(childCount_);
}

void CriAuSynthComplex::Start(const CriAuParameterBlock* parent) {
    if (childCount_ == 0) return;
    if (!StartBase(parent)) return;
    uint8_t& variant = block_.Bytes()[kCriAuPbPolyphonicVariantByte];
    variant = 0;
    const int32_t count = childCount_;
    switch (type_) {
        case 0: StartAll(); break;
        case 4:
            variant = 1;
            StartAll();
            break;
        case 1:
            current_ = criAuRandom_Get() % count;
            StartSelected(current_);
            break;
        case 2:
            current_ = current_ + 1 >= count ? 0 : current_ + 1;
            StartSelected(current_);
            break;
        case 3:
            if (count == 2) {
                current_ = ~current_ & 1;
            } else if (count < 2) {
                current_ = criAuRandom_Get() % count;
            } else {
                current_ = (criAuRandom_Get() % (count - 1) + current_ + 1) % count;
            }
            StartSelected(current_);
            break;
        case 5:
            if (shuffleRemaining_ == 0) Shuffle();
            if (shuffleRemaining_ > 0) {
                current_ = count - shuffleRemaining_;
                --shuffleRemaining_;
                if (shuffleRemaining_ == 0 && shuffleRepeat_ == 0) shuffleRemaining_ = -1;
                StartSelected(current_);
            }
            break;
        default: break;
    }
}

int32_t CriAuSynthComplex::Update(const CriAuParameterBlock* parent) {
    const int32_t condition = UpdateBase(parent);
    uint8_t& variant = block_.Bytes()[kCriAuPbPolyphonicVariantByte];
    variant = 0;
    const auto updateAll = [this] {
        for (CriListItem* c = children_.first; c != nullptr; c = c->next) static_cast<CriAuSynth*>(c)->Update(&block_);
    };
    if (condition == 0) {
        updateAll();
    } else if (condition == 1) {
        if (!IsPlaying()) {
            Start(parent);
        } else if (type_ == 4 || type_ == 0) {
            if (type_ == 4) variant = 1;
            updateAll();
        } else if (CriAuSynth* c = Current()) {
            c->Update(&block_);
        }
    } else {
        Stop();
    }
    return condition;
}

void CriAuSynthComplex::Stop() {
    if (type_ == 0 || type_ == 4) {
        for (CriListItem* c = children_.first; c != nullptr; c = c->next) static_cast<CriAuSynth*>(c)->Stop();
    } else if (CriAuSynth* c = Current()) {
        c->Stop();
    }
}

intptr_t CriAuSynthComplex::AisacOperationA(uintptr_t argument, float value) {
    int32_t any = CriAuSynth::AisacOperationA(argument, value);
    for (CriListItem* c = children_.first; c != nullptr; c = c->next)
        any |= static_cast<CriAuSynth*>(c)->AisacOperationA(argument, value) == 1 ? 1 : 0;
    return any != 0 ? 1 : 0;
}

intptr_t CriAuSynthComplex::AisacOperationB(uintptr_t argument, float value) {
    intptr_t r = CriAuSynth::AisacOperationB(argument, value);
    for (CriListItem* c = children_.first; c != nullptr && r == 0; c = c->next)
        r = static_cast<CriAuSynth*>(c)->AisacOperationB(argument, value);
    return r;
}

intptr_t CriAuSynthComplex::AisacOperationC(uintptr_t argument, float value) {
    const intptr_t r = CriAuSynth::AisacOperationC(argument, value);
    for (CriListItem* c = children_.first; c != nullptr; c = c->next)
        static_cast<CriAuSynth*>(c)->AisacOperationC(argument, value);
    return r;
}

float CriAuSynthComplex::AisacControlValue(uintptr_t argument, int32_t sum) {
    float v = CriAuSynth::AisacControlValue(argument, sum);
    for (CriListItem* c = children_.first; c != nullptr; c = c->next) {
        const float child = static_cast<CriAuSynth*>(c)->AisacControlValue(argument, sum);
        v = sum != 0 ? v + child : v * child;
    }
    return v;
}

CriAuSynth* CriAuSynthComplex::FindById(uint32_t id) {
    if (id == synthId_) return this;
    for (CriListItem* c = children_.first; c != nullptr; c = c->next) {
        if (CriAuSynth* s = static_cast<CriAuSynth*>(c)->FindById(id)) return s;
    }
    return nullptr;
}

uint32_t CriAuSynthComplex::GetSampleCount() {
    if (type_ == 0) return longestSamples_;
    CriAuSynth* c = Current();
    return c != nullptr ? c->GetSampleCount() : 0;
}

void CriAuSynthComplex::GetDuration(uint32_t* samples, uint32_t* rate) {
    if (type_ == 0) {
        *samples = durationSamples_;
        *rate = durationRate_;
    } else if (CriAuSynth* c = Current()) {
        c->GetDuration(samples, rate);
    } else {
        *samples = 0;
        *rate = 1;
    }
}

void CriAuSynthComplex::VoiceStarted(uint32_t playerId, uint32_t cueId, uint32_t playbackId) {
    if (CriAuSynthNumControlVoices* s = FindRecord(&selections_, playerId, playbackId)) ++s->count;
    CriAuSynth::VoiceStarted(playerId, cueId, playbackId);
}

void CriAuSynthComplex::VoiceEnded(uint32_t playerId, uint32_t cueId, uint32_t playbackId) {
    CountDown(&selections_, playerId, playbackId);
    CriAuSynth::VoiceEnded(playerId, cueId, playbackId);
}

// ---- creation ----

namespace {
template <typename T>
CriAuSynth* NewSynth(CriHeap heap, const char* tag, const char* failure) {
    void* p = criHeapIf_AllocFix(heap, sizeof(T), tag, 8);
    if (p == nullptr) {
        criErr_NotifyCode(kCriErrLevelError, failure, kCriErrFailedToAllocateMemory);
        return nullptr;
    }
    return new (p) T(heap);
}
}  // namespace

CriAuSynth* criAuSynth_Create(const CriAuSynthCreateInfo& info) {
    CriAuSynth* s;
    switch (info.row->w[1].u) {
        case 0: s = NewSynth<CriAuSynthPrimitive>(info.heap, "AuSynthPrim", "E06082900"); break;
        case 1: s = NewSynth<CriAuSynthComplex>(info.heap, "AuSynthComplex", "E06082901"); break;
        default: criErr_NotifyMessage(kCriErrLevelError, "E06082800:Invalid synth type is specified."); return nullptr;
    }
    if (s != nullptr && s->Create(info) == 0) {
        s->Destroy();
        return nullptr;
    }
    return s;
}
