// The audio library object: the root of the object model. It ties a heap, a sound
// renderer, up to a fixed number of attached cue sheets, the cue players made on
// it, one voice manager and one timer manager together. Every object is on a
// process-wide list, and one call a frame, criAuObj_ExecuteAll, updates them all:
// the voice manager's step under the renderer's locks, the renderer's sample clock
// into the timer manager, and every player's status.
//
// Every operation that takes an error word clears it on entry and sets it to -1
// (bad argument, not found, wrong state), -2 (missing object) or -3 (no memory)
// on failure, with the failure's message sent to the error reporter.
#pragma once
#include <cstdint>

#include "cri/audio/au_player.h"
#include "cri/audio/sr_renderer.h"
#include "cri/base/cri_list.h"

class CriAuObjLoc final : public CriListItem {
public:
    void Destroy(int32_t* err);
    void AttachCueSheet(CriAuCueSheetLoc* sheet, int32_t* err);
    void DetachCueSheet(CriAuCueSheetLoc* sheet, int32_t* err);
    void DetachAllCueSheets(int32_t* err);
    CriAuCueSheetLoc* GetCueSheet(uint32_t index, int32_t* err);
    uint32_t GetNumCueSheets(int32_t* err);
    void PlayCueByName(const char* name, int32_t* err);
    void PlayCueById(uint32_t id, int32_t* err);
    void StopAll(int32_t mode, int32_t* err);  // 1 immediate, otherwise normal
    void StopAllNormal(int32_t* err) { StopAll(0, err); }
    int32_t IsBusy(int32_t* err);
    int32_t GetNumActiveVoices(int32_t* err);
    void PauseAll(int32_t on, int32_t* err);
    void Update(int32_t* err);

    CriAuPlayerHost* Host() { return &host_; }
    CriAuCuePlayerLoc* OwnPlayer() const { return ownPlayer_; }
    CriAuVoiceManagerLoc* VoiceManager() const { return voiceManager_; }
    const char* Name() const { return name_; }

private:
    friend CriAuObjLoc* criAuObj_CreateWithSheetLimit(CriHeap, CriSoundRendererBasic*, const char*, uint32_t, int32_t*);
    CriAuObjLoc() = default;
    void Release();
    // Update and one output step a round until `done`, for at most the wait bound;
    // false when the bound ended the wait.
    template <typename Done>
    bool WaitRendering(Done done);

    CriHeap heap_ = nullptr;
    CriSoundRendererBasic* renderer_ = nullptr;
    const char* name_ = nullptr;
    CriAuPlayerHost host_{};  // the players list and the attached sheets
    uint32_t maxCueSheets_ = 0;
    CriAuVoiceManagerLoc* voiceManager_ = nullptr;
    CriAuCuePlayerLoc* ownPlayer_ = nullptr;
    CriSrObjMaster* master_ = nullptr;
    CriAuTimerManager* timerManager_ = nullptr;
    CriAuVoiceOwner voiceOwner_{};
};

// An object with 16 cue-sheet slots, or null with the error word set.
CriAuObjLoc* criAuObj_Create(CriHeap heap, CriSoundRendererBasic* renderer, const char* name, int32_t* err);
CriAuObjLoc* criAuObj_CreateWithSheetLimit(CriHeap heap, CriSoundRendererBasic* renderer, const char* name,
                                           uint32_t maxCueSheets, int32_t* err);
// A player made on the object (at the front of its players).
CriAuCuePlayerLoc* criAuPlayer_Create(CriAuObjLoc* obj, int32_t* err);
// Updates every object on the process-wide list.
void criAuObj_ExecuteAll(int32_t* err);
// Clears the error word; nothing in this program raises the library's user count,
// so nothing else is finalised here.
void criAu_Finalize(int32_t* err);
// How long a detach or a destruction waits for players to leave PREP and PLAYING
// before it halts their voices (2,000 ms unless set).
void criAuObj_SetWaitBound(uint32_t milliseconds);
