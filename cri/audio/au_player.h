// Cue players: a player plays one cue at a time. It is given a cue (by name,
// identifier or number, from one sheet or from every sheet its library object has
// attached), keeps the parameters the caller sets, and on Start and Update hands a
// snapshot of them, after its AISAC group's curves, to the cue's synth tree. It
// never owns voices: it finds them through the serials it stamps on them, and its
// status follows the counts of its voices by state.
//
// Every operation that takes an error word clears it on entry and sets it to -1
// (bad argument, not found, wrong state), -2 (missing object) or -3 (no memory)
// on failure, with the failure's message sent to the error reporter.
#pragma once
#include <cstdint>

#include "cri/audio/au_aisac.h"
#include "cri/audio/au_cue.h"
#include "cri/audio/au_cue_sheet.h"
#include "cri/audio/au_voice_manager.h"
#include "cri/base/cri_list.h"

// What a player uses of the library object that owns it.
struct CriAuPlayerHost {
    CriHeap heap;
    CriSrObjMaster* master;
    CriAuVoiceManagerLoc* voiceManager;
    CriList players;               // newest first
    CriAuCueSheetLoc** cueSheets;  // attached, the most recent at 0
    uint32_t numCueSheets;
};

class CriAuCuePlayerLoc final : public CriAuPlayerLoc, public CriListItem {
public:
    enum Status : int32_t { kStop = 0, kPrep = 1, kPlaying = 2, kPlayEnd = 3, kError = 4 };

    void Destroy(int32_t* err);
    int32_t GetStatus(int32_t* err);

    void SetCue(CriAuCueLoc* cue, int32_t* err);
    void SetCueByName(const char* name, CriAuCueSheetLoc* sheet, int32_t* err);
    void SetCueByNameAll(const char* name, int32_t* err);
    void SetCueById(uint32_t id, CriAuCueSheetLoc* sheet, int32_t* err);
    void SetCueByIdAll(uint32_t id, int32_t* err);
    void SetCueByNumber(uint32_t number, CriAuCueSheetLoc* sheet, int32_t* err);
    void SetCueByNumberFirstSheet(uint32_t number, int32_t* err);
    void ReleaseCue(int32_t* err);
    void ResetParameters(int32_t* err);

    void Start(int32_t* err);
    void Update(int32_t* err);
    void StopWithMode(int32_t mode, int32_t* err);
    void Stop(int32_t* err) { StopWithMode(0, err); }
    void Pause(int32_t on, int32_t* err);
    int32_t IsPaused(int32_t* err);

    void SetVolumePair(float value, float scale, int32_t* err) { SetPair(kCriAuPbVolume, value, scale, err); }
    void SetVolume(float v, int32_t* err) { SetPair(kCriAuPbVolume, 0.0f, v, err); }
    void SetPitchPair(float value, float scale, int32_t* err) { SetPair(kCriAuPbPitch, value, scale, err); }
    void SetPitch(float cents, int32_t* err) { SetPair(kCriAuPbPitch, cents, 1.0f, err); }
    void SetBandpassFilter(float lowHz, float highHz, int32_t* err);
    void SetBandpassLowPair(float value, float scale, int32_t* err) { SetPair(kCriAuPbBandPassLow, value, scale, err); }
    void SetBandpassHighPair(float value, float scale, int32_t* err) {
        SetPair(kCriAuPbBandPassHigh, value, scale, err);
    }
    void SetSendLevelPair(uint32_t index, float value, float scale, int32_t* err);
    void SetSendLevel(uint32_t index, float value, int32_t* err) { SetSendLevelPair(index, value, 1.0f, err); }
    void SetBusSendPair(uint32_t index, float value, float scale, int32_t* err);
    void SetBusSend(uint32_t index, float value, int32_t* err) { SetBusSendPair(index, value, 1.0f, err); }
    void SetPan3dAngle(float value, float scale, int32_t* err) { SetPair(kCriAuPbPan3dAngle, value, scale, err); }
    void SetPan3dSpread(float value, float scale, int32_t* err) { SetPair(kCriAuPbPan3dSpread, value, scale, err); }
    void SetPan3dVolume(float value, float scale, int32_t* err) { SetPair(kCriAuPbPan3dVolume, value, scale, err); }
    // Output-channel levels: eight values and scales; the fixed form gives scales
    // of 0, so AISAC curves no longer move them.
    void SetSendLevels(const float values[8], const float scales[8], int32_t* err);
    void SetSendLevelsFixed(const float values[8], int32_t* err);
    void SetPlayerPriority(int32_t priority, int32_t* err);
    // Input-channel to output-channel levels: one cell, or a whole input's row.
    void SetMatrixPair(uint32_t in, uint32_t out, float value, float scale, int32_t* err);
    void SetMatrixRow(uint32_t in, const float values[8], const float scales[8], int32_t* err);
    // Six floats: volume scale, volume, pitch scale, pitch, pre-delay scale, pre-delay.
    void SetBasicParameters(const float record[6], int32_t* err);
    void SetForceLoop(uint8_t on, int32_t* err);
    uint8_t GetForceLoop(int32_t* err);
    void SetSwapChannels(int32_t on, int32_t* err);

    void SetAisac(const char* controlName, float value, int32_t* err);
    void SetAisacRandom(const char* controlName, float base, float scale, int32_t* err);
    // The control's value through the player's group and the cue's synth tree on
    // one graph type: volume answers multiply, the others add.
    float GetAisacValue(const char* controlName, uint32_t graphType, int32_t* err);
    int32_t GetNumAisacControls(int32_t* err);
    const char* GetAisacControlName(uint32_t index, int32_t* err);
    void AttachAisacFromSheet(const char* aisacName, uint32_t slot, CriAuCueSheetLoc* sheet, int32_t* err);
    void AttachAisac(const char* aisacName, uint32_t slot, int32_t* err);
    void DetachAisac(uint32_t slot, int32_t* err);
    // The player's group of `slots` empty slots; false when it cannot be made.
    bool InitializeAisacGroup(uint32_t slots);

    const char* GetCueName(int32_t* err);
    const char* GetCueSynthName(int32_t* err);
    uint32_t GetCueId(int32_t* err);
    const char* GetCueUserText(int32_t* err);
    // The next Start of a sequence (or other selecting) synth begins at its first child.
    void ResetSynthSequence(int32_t* err);

    // Positions. Buffered time: the oldest voice's stream time (0 for a memory
    // voice). The others ask the newest voice of the current cue once it started;
    // with none left the synth tree's length answers (0 after a Stop).
    float GetBufferedTime(int32_t* err);
    uint32_t GetPlayPosition(int32_t* err);
    void GetLoopPosition(uint32_t* position, uint32_t* rate, int32_t* err);
    void GetPlayPositionAndRate(uint32_t* position, uint32_t* rate);
    // The longest voice found at the last Start (samples, rate); (0, 1) when stopped.
    void GetLength(uint32_t* samples, uint32_t* rate);

    // Stops at once, waits (bounded) until no voice is left, releases everything.
    void Finalize();
    // A wait that ran past its bound: every voice of the player destroyed (halted),
    // the status STOP.
    void Halt();
    // The status from the voice counts (run by the library object's update).
    void RecomputeStatus();

    // The synth tree's view.
    CriAuVoiceManager* GetVoiceManager() override { return host_->voiceManager; }
    uint32_t GetPlayerId() override { return playerSerial_; }
    uint32_t GetCueId() override { return cueSerial_; }
    uint32_t GetPlaybackId() override { return startSerial_; }
    int32_t StartCondition() override { return status_; }
    CriAuAisacControl* FindAisacControl(const char* name) override;
    void VoiceStateChanged(uint32_t from, uint32_t to) override;

    CriAuCueLoc* Cue() const { return cue_; }
    CriAuCueSheet* CueSheet() const { return cue_ != nullptr ? cue_->GetCueSheet() : nullptr; }
    const CriAuParameterBlock& Params() const { return params_; }
    int32_t StopRequested() const { return stopRequested_; }

    static CriAuCuePlayerLoc* FromItem(CriListItem* item) { return static_cast<CriAuCuePlayerLoc*>(item); }

private:
    friend CriAuCuePlayerLoc* criAuPlayer_Create(CriAuPlayerHost* host, int32_t* err);
    explicit CriAuCuePlayerLoc(CriAuPlayerHost* host) : host_(host) {}
    void SetPair(uint32_t word, float value, float scale, int32_t* err);
    void BindRow(CriAuCueSheetLoc* sheet, const CriAuCueRow& row, int32_t* err);
    void Bind(CriAuCueLoc* cue);
    void DropCue();
    void MakeSnapshot(uint8_t isStart);
    void ClearChanged();
    bool SynthHasControl(const char* name);
    void DestroyControl(CriAuAisacControl* control);
    // The player's control of that name, created (value 0, pushed at the front)
    // when the group or the cue's synths use the name; null after a report.
    CriAuAisacControl* ControlFor(const char* name, const char* missing, const char* failed, int32_t* err);
    // A control's group count and synth driver after its group or cue changed.
    void Reckon(CriAuAisacControl* control, const char* name);
    void AttachPattern(const CriAuAisacPatternData* pattern, uint32_t slot, CriAuCueSheetLoc* sheet);
    // Whether the cue is set and started and the player not stopped.
    bool Running() const { return cue_ != nullptr && started_ != 0 && status_ != kStop; }
    // The newest voice of the current cue that has a renderer source, or null.
    CriSrVoice* NewestSource();
    void FallBack(uint32_t* position, uint32_t* rate);

    CriAuPlayerHost* host_;
    CriAuCueLoc* cue_ = nullptr;
    CriAuParameterBlock params_{};
    CriAuParameterBlock snapshot_{};
    int32_t status_ = kStop;
    uint32_t playerSerial_ = 0;
    uint32_t cueSerial_ = 0;
    uint32_t startSerial_ = 0;
    CriAuAisacGroupLoc* aisacGroup_ = nullptr;
    int32_t stopRequested_ = 0;
    int32_t started_ = 0;
    uint32_t lengthSamples_ = 0;
    uint32_t lengthRate_ = 1;
    int32_t countPrep_ = 0;
    int32_t countPlaying_ = 0;
    int32_t countVirtual_ = 0;
    int32_t countError_ = 0;
    CriList aisacControls_;
};

// A player on the host's list (front), or null with the error word set.
CriAuCuePlayerLoc* criAuPlayer_Create(CriAuPlayerHost* host, int32_t* err);
// How long Finalize waits for the player's voices before it halts them (2,000 ms
// unless set).
void criAuPlayer_SetWaitBound(uint32_t milliseconds);
