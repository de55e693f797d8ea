// Synthesizers: a cue sounds through a tree of synths built from its cue sheet's
// synth rows. A primitive plays one sound element as one voice; a complex synth
// holds children and chooses which sound (all, at random, in sequence, without
// repeat, shuffled). Each synth starts from its parent's parameter block, applies
// its AISAC group and merges its own values in; the leaf hands the result to its
// voice. Synths run on the engine's server step (the main thread).
#pragma once
#include <cstdint>

#include "cri/audio/au_parameter.h"
#include "cri/base/cri_heap.h"
#include "cri/base/cri_list.h"

// ---- what synths use of the cue layer ----

struct CriAuSoundElementInfo {
    const void* data;
    uint32_t size;
    uint32_t format;  // 0, 1 ADX; 2 AHX; 3, 4 passed on; 5 linear PCM
    uint32_t rate;
    uint32_t channels;
    uint32_t streamed;
    uint32_t samples;
};

// An AISAC group: up to `max` AISACs that adjust a parameter block.
class CriAuAisacGroup {
public:
    virtual void Destroy() = 0;
    virtual int32_t Attach(uint32_t index, void* aisac) = 0;  // 0 on failure
    virtual void Apply(CriAuParameterBlock* block) = 0;
    // The operations a synth forwards (by number) without reading their results
    // beyond zero or non-zero. Argument and result may be a control name, so
    // both are as wide as a pointer.
    virtual intptr_t Forward(int32_t operation, uintptr_t argument, float value) = 0;

protected:
    ~CriAuAisacGroup() = default;
};
using CriAuAisacGroupFactory = CriAuAisacGroup* (*)(CriHeap heap, uint32_t kind, uint32_t maximum);
// Null (reported "E06092600") when the heap has no room. The cue layer may install
// its own factory; the built-in group holds its AISACs and adjusts nothing.
CriAuAisacGroup* criAuAisacGroup_Create(CriHeap heap, uint32_t kind, uint32_t maximum);
void criAuAisacGroup_SetFactory(CriAuAisacGroupFactory factory);

class CriAuCueSheet {
public:
    virtual void* FindAisac(const char* name) = 0;
    virtual int32_t FindSoundElement(const char* name, CriAuSoundElementInfo* out) = 0;
    virtual int32_t FindSynth(const char* name, CriAuSynthRow* out) = 0;
    virtual void* FindVoiceLimitGroup(const char* name) = 0;  // a CriAuVoiceLimitGroupData or null
    // Cues keep their sheet in use while they exist.
    virtual void AddUse() {}
    virtual void ReleaseUse() {}

protected:
    ~CriAuCueSheet() = default;
};

struct CriAuSynthNumControlVoices;
class CriAuAisacControl;

class CriAuVoice {
public:
    virtual uint32_t GetPlayerId() = 0;
    virtual uint32_t GetCueId() = 0;
    virtual void Detach(CriAuSynthNumControlVoices* record) = 0;  // stops and releases the voice

protected:
    ~CriAuVoice() = default;
};

class CriAuVoiceManager {
public:
    virtual void Lock() = 0;
    virtual void Unlock() = 0;
    virtual void* BeginSync() = 0;              // null on failure
    virtual int32_t EndSync(void* handle) = 0;  // 1 or 0
    virtual bool IsVoiceActive(const CriAuParameterBlock* block, uint32_t synthId) = 0;
    virtual int32_t StartVoice(CriAuParameterBlock* block, uint32_t synthId) = 0;  // 1 or 0
    virtual void StopPlaybackVoices(int32_t mode, uint32_t playbackId) = 0;
    virtual void StopVoice(CriAuParameterBlock* block, uint32_t synthId) = 0;
    virtual void StopSynthVoice(CriAuParameterBlock* block, uint32_t synthId) = 0;
    virtual void UpdateVoice(CriAuParameterBlock* block, uint32_t synthId) = 0;

protected:
    ~CriAuVoiceManager() = default;
};

// The player that plays the cue (block word 229).
class CriAuPlayerLoc {
public:
    virtual CriAuVoiceManager* GetVoiceManager() = 0;
    virtual uint32_t GetPlayerId() = 0;
    virtual uint32_t GetCueId() = 0;
    virtual uint32_t GetPlaybackId() = 0;
    virtual int32_t StartCondition() = 0;  // the start-condition query of Update
    // The player's AISAC control of that name (exact bytes), or none.
    virtual CriAuAisacControl* FindAisacControl(const char*) { return nullptr; }
    // One of the player's voices went from one state to another: its counts follow.
    virtual void VoiceStateChanged(uint32_t, uint32_t) {}

protected:
    ~CriAuPlayerLoc() = default;
};

// Receives voice counts: the parent synth, or the cue at the root.
class CriAuVoiceCounter {
public:
    virtual void VoiceStarted(uint32_t playerId, uint32_t cueId, uint32_t playbackId) = 0;
    virtual void VoiceEnded(uint32_t playerId, uint32_t cueId, uint32_t playbackId) = 0;

protected:
    ~CriAuVoiceCounter() = default;
};

// ---- synths ----

struct CriAuSynthNumControlVoices : CriListItem {
    CriAuVoice* voice;
    int32_t count;
    uint32_t key1;  // player ID
    uint32_t key2;  // cue ID (playback ID in a selection record)
    CriHeap heap;
    uint32_t reserved;
};
static_assert(sizeof(void*) != 4 || sizeof(CriAuSynthNumControlVoices) == 32);

class CriAuSynth;

// Synths below the root of a tree: deeper than this is taken as a loop of child
// names (a synth among its own descendants) and refused.
constexpr uint32_t kCriAuMaxSynthDepth = 64;

struct CriAuSynthCreateInfo {
    CriHeap heap;
    CriAuCueSheet* sheet;
    const CriAuSynthRow* row;
    CriAuVoiceCounter* parent;
    uint32_t depth = 0;  // 0 for the root
};

class CriAuSynth : public CriListItem, public CriAuVoiceCounter {
public:
    explicit CriAuSynth(CriHeap heap);
    virtual void Destroy();
    virtual void Start(const CriAuParameterBlock* parent);
    virtual int32_t Update(const CriAuParameterBlock* parent);
    virtual intptr_t AisacOperationA(uintptr_t argument, float value);
    virtual intptr_t AisacOperationB(uintptr_t argument, float value);
    virtual void Stop();
    virtual void ResetSelection() {}
    virtual float AisacControlValue(uintptr_t argument, int32_t sum);
    virtual CriAuSynth* FindById(uint32_t id) { return id == synthId_ ? this : nullptr; }
    virtual bool IsPolyphonicVariant() { return false; }
    virtual uint32_t GetSampleCount() { return 0; }
    virtual void GetDuration(uint32_t* samples, uint32_t* rate) {
        *samples = 0;
        *rate = 1;
    }
    void VoiceStarted(uint32_t playerId, uint32_t cueId, uint32_t playbackId) override;
    void VoiceEnded(uint32_t playerId, uint32_t cueId, uint32_t playbackId) override;
    virtual intptr_t AisacOperationC(uintptr_t argument, float value);
    virtual ~CriAuSynth() = default;
    virtual int32_t Create(const CriAuSynthCreateInfo& info);
    virtual void Release();
    virtual void Merge() = 0;

    void AttachVoice(CriAuVoice* voice);
    // A voice going away: no count record keeps it.
    void ForgetVoice(CriAuVoice* voice);
    bool IsPlaying();
    uint32_t SynthId() const { return synthId_; }
    uint32_t RowKey() const { return rowKey_; }
    uint32_t PlayResult() const { return playResult_; }
    const CriAuParameterBlock& Block() const { return block_; }

protected:
    // The common part of Start and Update: the parent's block, the AISACs, the merge.
    void TakeBlock(const CriAuParameterBlock* parent);
    bool StartBase(const CriAuParameterBlock* parent);
    int32_t UpdateBase(const CriAuParameterBlock* parent);
    void MergePairs(float volumeAdd, float volumeMul);
    CriAuVoiceManager* Manager();
    CriAuPlayerLoc* Player() { return static_cast<CriAuPlayerLoc*>(player_); }
    void ReleaseRecords(CriList* records);
    static CriAuSynthNumControlVoices* FindRecord(CriList* records, uint32_t key1, uint32_t key2);
    CriAuSynthNumControlVoices* NewRecord(uint32_t key1, uint32_t key2);
    void CountDown(CriList* records, uint32_t key1, uint32_t key2);

    CriHeap heap_;
    uint32_t rowKey_ = 0;
    uint32_t isComplex_ = 0;
    uint32_t playResult_ = 0;
    CriAuParameterBlock block_{};
    CriAuSynthRow row_{};  // the synth's own values
    void* voiceLimitGroup_ = nullptr;
    float ownVolumeAdd_ = 0.0f;
    float ownVolumeMul_ = 1.0f;
    CriAuWord waveform_[8] = {};  // a primitive's waveform group (block words 0-7)
    uint8_t reserved_[532];       // keeps the synth record's size
    void* syncHandle_ = nullptr;
    void* player_ = nullptr;
    uint32_t synthId_;
    CriAuAisacGroup* aisac_ = nullptr;
    CriAuVoiceCounter* parent_ = nullptr;
    CriList records_;
};
static_assert(sizeof(void*) != 4 || sizeof(CriAuSynth) == 1928);

class CriAuSynthPrimitive : public CriAuSynth {
public:
    explicit CriAuSynthPrimitive(CriHeap heap) : CriAuSynth(heap) {}
    void Start(const CriAuParameterBlock* parent) override;
    int32_t Update(const CriAuParameterBlock* parent) override;
    uint32_t GetSampleCount() override { return samples_; }
    void GetDuration(uint32_t* samples, uint32_t* rate) override;
    int32_t Create(const CriAuSynthCreateInfo& info) override;
    void Merge() override;

private:
    void StartVoice();
    uint32_t samples_ = 0;
    uint32_t reserved_ = 0;
};
static_assert(sizeof(void*) != 4 || sizeof(CriAuSynthPrimitive) == 1936);

class CriAuSynthComplex : public CriAuSynth {
public:
    explicit CriAuSynthComplex(CriHeap heap) : CriAuSynth(heap) {}
    void Start(const CriAuParameterBlock* parent) override;
    int32_t Update(const CriAuParameterBlock* parent) override;
    intptr_t AisacOperationA(uintptr_t argument, float value) override;
    intptr_t AisacOperationB(uintptr_t argument, float value) override;
    void Stop() override;
    void ResetSelection() override {
        current_ = -1;
        shuffleRemaining_ = 0;
    }
    float AisacControlValue(uintptr_t argument, int32_t sum) override;
    CriAuSynth* FindById(uint32_t id) override;
    bool IsPolyphonicVariant() override { return type_ == 4; }
    uint32_t GetSampleCount() override;
    void GetDuration(uint32_t* samples, uint32_t* rate) override;
    void VoiceStarted(uint32_t playerId, uint32_t cueId, uint32_t playbackId) override;
    void VoiceEnded(uint32_t playerId, uint32_t cueId, uint32_t playbackId) override;
    intptr_t AisacOperationC(uintptr_t argument, float value) override;
    int32_t Create(const CriAuSynthCreateInfo& info) override;
    void Release() override;
    void Merge() override;
    uint32_t ChildCount() const { return childCount_; }

private:
    CriAuSynth* Child(int32_t index);
    CriAuSynth* Current() { return current_ >= 0 ? Child(current_) : nullptr; }
    void StartAll();
    void StartSelected(int32_t index);
    void Shuffle();
    uint8_t type_ = 0;
    uint8_t selectionLimit_ = 0;
    uint8_t shuffleRepeat_ = 0;
    uint16_t childCount_ = 0;
    int16_t shuffleRemaining_ = 0;
    CriList children_;
    int32_t current_ = -1;
    uint32_t longestSamples_ = 0;
    uint32_t durationSamples_ = 0;
    uint32_t durationRate_ = 1;
    CriList selections_;
};
static_assert(sizeof(void*) != 4 || sizeof(CriAuSynthComplex) == 1984);

// A synth of the row's type (0 primitive, 1 complex); null after its report.
CriAuSynth* criAuSynth_Create(const CriAuSynthCreateInfo& info);
