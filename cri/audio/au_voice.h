// Voices: one sounding instance of a sound element that a primitive synth started
// for a player. A voice owns at most one renderer voice source, pushes the
// parameter block into it, follows its state and runs two timers: a delayed start
// (the voice stays virtual, without a source, until the delay has passed in
// renderer samples) and a priority shift. The voice manager creates, lists, limits
// and destroys voices.
#pragma once
#include <cstdint>

#include "cri/audio/au_parameter.h"
#include "cri/audio/au_synth.h"
#include "cri/audio/sr_voice_source.h"
#include "cri/base/cri_list.h"

// What a voice uses of the library object that owns it.
struct CriAuVoiceOwner {
    CriHeap heap;
    CriSrObjMaster* master;     // locks and the source's renderer
    CriAuTimerManager* timers;  // the renderer's sample clock, read once per update
};

// The eight output-channel levels of the 3-D pan: speakers at -120, -30, 30 and
// 120 degrees; out = (-30, 30, -120, 120, 0, 0, 0, 0).
void criAuVoice_PanLevels(float angle, float spread, float out[8]);

// The serial that voice lookups take as a wildcard (player, cue, synth and start
// serials never take it).
constexpr uint32_t kCriAuAnySerial = 0xFFFFFFFFu;

class CriAuVoiceLoc final : public CriAuVoice, public CriListItem {
public:
    enum State : uint32_t {
        kNone = 0,
        kPrep = 1,
        kPlaying = 2,
        kStopping = 3,
        kStoppingNow = 4,
        kEnded = 5,
        kVirtual = 6,
        kRealised = 7,
        kError = 8,
    };
    // Null (reported) when the voice or its source cannot be made.
    static CriAuVoiceLoc* Create(const CriAuVoiceOwner* owner, CriAuParameterBlock* block, uint32_t playerSerial,
                                 uint32_t cueSerial, uint32_t synthSerial, uint32_t startSerial);
    void Destroy();

    // The synth's record interface.
    uint32_t GetPlayerId() override { return playerSerial_; }
    uint32_t GetCueId() override { return cueSerial_; }
    void Detach(CriAuSynthNumControlVoices* record) override;

    void ApplyParameters(const CriAuParameterBlock* block);
    void UpdateVirtualPacket(const CriAuParameterBlock* block);
    // Timers, the memory source's step, and the source's state mapped to ours.
    void Execute();
    void Start();    // the source starts: state 1
    void Stop();     // release: state 3 (takes the voice lock)
    void StopNow();  // short fade: state 4 (takes the voice lock)
    void Halt();     // state 4; the caller holds the voice lock
    void Pause(uint32_t on);
    void SetState(uint32_t state);

    // kCriAuAnySerial for any of the three matches every voice's.
    bool Matches(uint32_t player, uint32_t cue, uint32_t synth) const;
    uint32_t State() const { return state_; }
    uint32_t StartSerial() const { return startSerial_; }
    uint32_t SynthSerial() const { return synthSerial_; }
    CriSrVoice* Source() { return source_; }
    void* CueSheet() const { return cueSheet_; }
    CriAuSynth* Synth() const { return synth_; }
    uint32_t Rate() const { return rate_; }  // the source's sampling rate, truncated
    const char* LimitGroupName() const { return voiceLimitGroupName_; }
    CriAuParameterBlock* VirtualPacket() { return virtualPacket_; }

private:
    CriAuVoiceLoc() = default;
    bool Initialize(CriAuParameterBlock* block);
    void Finalize();
    bool CreateSource(const CriAuParameterBlock* block);
    void DestroySource();
    bool AddTimer(uint32_t kind, float ms);
    const CriAuVoiceOwner* owner_ = nullptr;
    CriAuSynth* synth_ = nullptr;
    CriSrVoice* source_ = nullptr;
    uint32_t state_ = kNone;
    uint32_t playerSerial_ = 0;
    uint32_t cueSerial_ = 0;
    uint32_t synthSerial_ = 0;
    uint32_t startSerial_ = 0;
    CriList timers_;
    void* cueSheet_ = nullptr;
    int8_t priorityShift_ = 0;
    uint32_t rate_ = 0;
    char voiceLimitGroupName_[128] = {};
    CriAuPlayerLoc* player_ = nullptr;
    CriAuParameterBlock* virtualPacket_ = nullptr;
};
