// The voice manager of a library object: every voice in two lists (active, newest
// first; virtual, waiting for their start delay), voice limit groups with
// priority-based stealing, lookups by the four keys (player, cue, synth, start; -1
// matches every voice), stops, pauses, and one step per library update.
#pragma once
#include <cstdint>

#include "cri/audio/au_voice.h"

// Who lost a voice limit contest: {0, the new voice's synth, the losing voice's synth}.
struct CriAuVoiceLimitInfo {
    uint32_t kind;
    const CriAuSynth* newSynth;
    const CriAuSynth* loserSynth;
};
using CriAuVoiceLimitCallback = void (*)(const CriAuVoiceLimitInfo* info, void* user);
// Nothing in the system installs one; tests do.
void criAuVoiceManager_SetVoiceLimitCallback(CriAuVoiceLimitCallback callback, void* user);
// How long a synchronous destruction waits for a voice to end before it goes
// anyway (2,000 ms unless set).
void criAuVoiceManager_SetWaitBound(uint32_t milliseconds);

class CriAuVoiceManagerLoc final : public CriAuVoiceManager {
public:
    // Null (reported "E06082907") without room.
    static CriAuVoiceManagerLoc* Create(const CriAuVoiceOwner* owner);
    void Destroy();

    // The synth tree's interface.
    void Lock() override { owner_->master->LockVoices(); }
    void Unlock() override { owner_->master->UnlockVoices(); }
    void* BeginSync() override;
    int32_t EndSync(void* handle) override;
    bool IsVoiceActive(const CriAuParameterBlock* block, uint32_t synthId) override {
        return HasLiveVoice(block, synthId);
    }
    int32_t StartVoice(CriAuParameterBlock* block, uint32_t synthId) override { return CreateVoice(block, synthId); }
    void StopPlaybackVoices(int32_t mode, uint32_t playbackId) override {
        StopPlayerVoicesImmediately(mode, playbackId);
    }
    void StopVoice(CriAuParameterBlock* block, uint32_t synthId) override { StopSynthVoices(block, synthId); }
    void StopSynthVoice(CriAuParameterBlock* block, uint32_t synthId) override { StopSynthVoices(block, synthId); }
    void UpdateVoice(CriAuParameterBlock* block, uint32_t synthId) override { UpdateVoices(block, synthId); }

    int32_t CreateVoice(CriAuParameterBlock* block, uint32_t synthSerial);  // 1 when a voice exists
    int32_t CheckVoiceLimit(const CriAuParameterBlock* block);              // 1 create, 0 refuse
    // Runs every voice once; ended and dead voices go, realised ones become active.
    // The caller holds the graph lock and the voice lock.
    void Step();
    void UpdateVoices(const CriAuParameterBlock* block, uint32_t synthSerial);
    bool HasLiveVoice(const CriAuParameterBlock* block, uint32_t synthSerial);
    void PauseVoices(uint32_t player, uint32_t cue, uint32_t synth, uint32_t on);
    void StopPlayerVoices(uint32_t player);
    void StopPlayerVoicesImmediately(int32_t mode, uint32_t key);  // mode 0 player, 1 start serial
    void StopSynthVoices(const CriAuParameterBlock* block, uint32_t synthSerial);
    void StopSynthVoicesImmediately(const CriAuParameterBlock* block, uint32_t synthSerial);
    // Halts and steps each matching active voice until it is gone (locks taken
    // here); virtual ones go at once.
    void DestroyPlayerVoices(uint32_t player);
    void DestroySheetVoices(const void* sheet);
    CriAuVoiceLoc* FindNthVoice(uint32_t player, uint32_t cue, uint32_t synth, uint32_t n);  // oldest first
    CriAuVoiceLoc* FindFirstVoice(uint32_t player, uint32_t cue, uint32_t synth);            // newest first
    // Over the matching active voices, the (samples of its sound element, its
    // sampling rate) with the largest ratio; (0, 1) without one.
    void GetLongestVoice(uint32_t player, uint32_t cue, uint32_t* samples, uint32_t* rate);
    int32_t CountActiveVoices() const;
    CriList* ActiveVoices() { return &active_; }
    CriList* VirtualVoices() { return &virtual_; }

private:
    explicit CriAuVoiceManagerLoc(const CriAuVoiceOwner* owner) : owner_(owner) {}
    static uint32_t PlayerKey(const CriAuParameterBlock* block);
    static uint32_t CueKey(const CriAuParameterBlock* block);
    void DropVirtual(uint32_t player, uint32_t cue, uint32_t synth, uint32_t start);
    template <typename Pred>
    void DestroyWaiting(Pred matches);
    const CriAuVoiceOwner* owner_;
    CriList active_;
    CriList virtual_;
    void ReleaseSyncs(bool all);
    uint32_t syncId_ = 0;
    // Syncs ended by the synth tree but not yet released to the renderer: a group
    // is released once the renderer has made it, so that the voices started into
    // it have joined it before it is armed.
    uint32_t pendingSyncs_[16] = {};
    uint32_t numPendingSyncs_ = 0;
};
