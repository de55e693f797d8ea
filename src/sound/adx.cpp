#include "src/sound/adx.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "cri/adx/adxf.h"
#include "platform/win_debug.h"
#include "port/shell_state.h"
#include "port/qtx_sound.h"
#include "src/kernel/frontend_hooks.h"
#include "src/kernel/memory.h"
#include "src/sound/sound.h"
#include "src/kernel/task.h"
#include "src/kernel/say_once.h"

Task* AdxTask = nullptr;
int32_t (*AdxVoiceLoadStatus)() = nullptr;

namespace {

std::string g_pendingName;    // the track SetBgm named
std::string g_trackName;      // the track slot 0 plays (for the jingle's return)
std::string g_requestedName;  // recorded while a mini event holds the music
bool g_bgmActive = false;     // from a start request until stopped or ended

// The voice archive's partition.
constexpr int32_t kVoicePartition = 0;
QTXStreamPlayer* g_voicePlayers[kVoiceStreams] = {};

void AdxTaskDestructor(Task*) {
    for (QTXStreamPlayer*& p : g_voicePlayers) {
        delete p;
        p = nullptr;
    }
    AdxTask = nullptr;
}

QTXStreamPlayer* Music() { return GetStreamPlayer(kStreamSlotMusic); }

int32_t AppliedLevel(int32_t level) { return std::clamp(level, kBgmLowest, 0); }

void ApplyLevel(AdxTaskWork* w) {
    if (QTXStreamPlayer* m = Music()) m->SetVolume(AppliedLevel(w->level));
}

// Starts `name` on slot 0 at the record's level. A music track (`loop`) whose
// header has a loop block loops in the stream player without ending; a jingle,
// or a track without the block, plays once.
bool StartTrack(AdxTaskWork* w, const std::string& name, bool loop) {
    if (!QTXSoundPlayerTable::GetInstance()->started) return false;
    if (!CreateStreamPlayer(name.c_str(), kStreamSlotMusic)) {
        char text[160];
        std::snprintf(text, sizeof text, "sound: music track \"%s\" not found\n", name.c_str());
        SayOnce(text);
        return false;
    }
    ApplyLevel(w);
    Music()->SetLoop(loop);
    Music()->Play();
    w->musicHandle = 1;
    char text[160];
    std::snprintf(text, sizeof text, "sound: music \"%s\" started\n", name.c_str());
    win::OutputDebugString(text);
    return true;
}

void StopMusicPlayer() {
    if (QTXStreamPlayer* m = Music()) m->Stop();
}

// The voice archive of a language: its member table, every member checked against
// the file. 3 loaded, 4 failed.
uint8_t LoadVoiceArchive(int32_t language) {
    ADXF_LoadPartition(kVoicePartition, QTX_StreamFilePath(VoiceArchiveName(language)).c_str());
    return static_cast<uint8_t>(ADXF_GetPtStat(kVoicePartition));
}

bool StreamIdle(int32_t stream) {
    int32_t s = VoiceStreamStatus(stream);
    return s == -1 || s == 0 || s == 5;
}

}  // namespace

void ADX_TaskLoop(Task* task) {
    AdxTaskWork* w = task ? reinterpret_cast<AdxTaskWork*>(task->userWork) : nullptr;
    if (!w) return;
    if (w->startDelay > 0 && --w->startDelay == 0) {
        if (StartTrack(w, g_pendingName, true)) g_trackName = g_pendingName;
        else g_bgmActive = false;
        w->state = kBgmPlaying;
    }
    if (w->state != kBgmStartPending && w->state != kBgmPaused && w->requestedState != kBgmNoRequest) {
        w->state = w->requestedState;
        w->requestedState = kBgmNoRequest;
    }
    switch (w->state) {
        case kBgmFadingIn:
            w->level = static_cast<int16_t>(std::min<int32_t>(w->level + kBgmFadeStep, w->targetLevel));
            if (w->level >= w->targetLevel) w->state = kBgmPlaying;
            ApplyLevel(w);
            break;
        case kBgmFadingOut:
            w->level = static_cast<int16_t>(std::max<int32_t>(w->level - kBgmFadeStep, kBgmSilent));
            ApplyLevel(w);
            if (w->level <= kBgmSilent) {
                StopMusicPlayer();
                g_bgmActive = false;
                w->state = kBgmPlaying;
            }
            break;
        default: break;
    }
    if (w->jingleResume && Music() && Music()->Status() == kAdxtStatPlayEnd) ResumeBgmAfterJingle();
    // A looping track never ends here: the stream player goes back to its loop
    // start by itself.
    if (g_bgmActive && w->startDelay == 0 && GetBgmStatus() == 5) {
        g_bgmActive = false;
        char text[160];
        std::snprintf(text, sizeof text, "sound: music \"%s\" ended\n", Music()->Name().c_str());
        win::OutputDebugString(text);
    }
}

void CreateAdxTask() {
    if (AdxTask == nullptr) {
        Task* task = CreateTask(0, ADX_TaskLoop, "ADX_TaskLoop");
        if (task == nullptr) return;
        // The work record lives in the task's user slot, as a record of its own; the
        // kernel frees it with the task.
        auto* work = static_cast<AdxTaskWork*>(CallocTagged(1, sizeof(AdxTaskWork), "..\\..\\src\\adx", 1));
        if (work == nullptr) {
            FreeTask(task);
            return;
        }
        task->userWork = reinterpret_cast<TaskUserWork*>(work);
        work->queueArmed = 1;
        work->state = kBgmPlaying;
        work->requestedState = kBgmNoRequest;
        work->level = 0;
        task->destructor = AdxTaskDestructor;
        AdxTask = task;
    }
    AdxTaskWork* w = GetAdxTaskWork();
    const auto language = static_cast<uint8_t>(VoiceLanguage == 0 ? 0 : 1);
    if (VoiceArchiveLanguage != language) {
        w->loadStatus = 0;
        const uint8_t status = LoadVoiceArchive(language);
        // The load is polled until it ends (`AdxVoiceLoadStatus`, when set, gives the
        // status of each poll); a read error shows its screen meanwhile.
        auto poll = [status] { return AdxVoiceLoadStatus != nullptr ? uint8_t(AdxVoiceLoadStatus()) : status; };
        for (w->loadStatus = poll(); w->loadStatus != 3 && w->loadStatus != 4; w->loadStatus = poll())
            if (FrontEndCalls.checkReadError != nullptr) FrontEndCalls.checkReadError();
        VoiceArchiveLanguage = status == 3 ? language : 0xFF;
    }
}

AdxTaskWork* GetAdxTaskWork() {
    return AdxTask != nullptr ? reinterpret_cast<AdxTaskWork*>(AdxTask->userWork) : nullptr;
}

void ClearAdxQueue() {
    AdxTaskWork* w = GetAdxTaskWork();
    if (w == nullptr) return;
    w->startDelay = 0;
    w->queueArmed = 1;
}

// ---- music ------------------------------------------------------------------

void SetBgm(const char* name) {
    RecordSoundCall("SetBgm");
    g_pendingName = name ? name : "";
}

void PlayBgm() {
    RecordSoundCall("PlayBgm");
    AdxTaskWork* w = GetAdxTaskWork();
    if (g_pendingName.empty() || SoundOffFlag != 0 || BgmEnabled == 0) return;
    g_bgmActive = true;
    if (!w) return;
    StopMusicPlayer();
    w->jingleResume = 0;
    w->state = kBgmStartPending;
    w->startDelay = kBgmStartDelay;
}

void RequestBgm(const char* name) {
    RecordSoundCall("RequestBgm");
    if (FrontEndCalls.miniEventPending != nullptr && FrontEndCalls.miniEventPending() != 0) {
        g_requestedName = name ? name : "";
        return;
    }
    g_pendingName = name ? name : "";
    g_requestedName.clear();
    PlayBgm();
}

void StopBgm() {
    RecordSoundCall("StopBgm");
    g_bgmActive = false;
    AdxTaskWork* w = GetAdxTaskWork();
    if (w) {
        w->startDelay = 0;
        w->jingleResume = 0;
        if (w->state == kBgmStartPending || w->state == kBgmFadingOut) w->state = kBgmPlaying;
    }
    StopMusicPlayer();
}

void FadeInBgm(int32_t level) {
    RecordSoundCall("FadeInBgm");
    AdxTaskWork* w = GetAdxTaskWork();
    if (!w) return;
    int32_t target = std::min(level, 0);
    if (SoundMonoOutput != 0) target -= kBgmMonoOffset;
    w->targetLevel = static_cast<int16_t>(std::max(target, kBgmSilent));
    w->level = kBgmSilent;
    w->requestedState = kBgmFadingIn;
    // Waiting or playing music takes the silence at once.
    if (w->state == kBgmStartPending || w->state == kBgmPlaying) ApplyLevel(w);
}

void FadeOutBgm() {
    RecordSoundCall("FadeOutBgm");
    if (AdxTaskWork* w = GetAdxTaskWork()) w->requestedState = kBgmFadingOut;
}

void SetBgmVolume(int32_t level) {
    RecordSoundCall("SetBgmVolume");
    AdxTaskWork* w = GetAdxTaskWork();
    if (!w) return;
    w->level = static_cast<int16_t>(level == kBgmSilent ? kBgmSilent : std::clamp(level, kBgmLowest, 0));
    ApplyLevel(w);
}

void PauseBgm() {
    AdxTaskWork* w = GetAdxTaskWork();
    if (!w || w->state == kBgmPaused) return;
    w->stateBeforePause = w->state;
    w->state = kBgmPaused;
    if (QTXStreamPlayer* m = Music()) m->Pause(true);
}

void ResumeBgm() {
    AdxTaskWork* w = GetAdxTaskWork();
    if (!w || w->state != kBgmPaused) return;
    w->state = w->stateBeforePause;
    if (QTXStreamPlayer* m = Music()) m->Pause(false);
}

int32_t GetBgmStatus() {
    QTXStreamPlayer* m = Music();
    if (!m || !m->IsOpen()) return -1;
    int32_t s = m->Status();
    if (s == kAdxtStatStop) return 0;
    if (s == kAdxtStatPlayEnd) return 5;
    if (s == kAdxtStatError) return -1;
    return s == kAdxtStatDecEnd ? 3 : (s < 2 ? 2 : s);
}

const std::string& CurrentBgmName() { return g_pendingName; }
const std::string& RequestedBgmName() { return g_requestedName; }
bool BgmPlaying() { return g_bgmActive; }

// ---- jingles ----------------------------------------------------------------

void PlayJingle(const char* name) {
    RecordSoundCall("PlayJingle");
    AdxTaskWork* w = GetAdxTaskWork();
    if (!w || !name) return;
    w->startDelay = 0;
    w->jingleResume = 0;
    StartTrack(w, name, false);
}

void PlayJingleThenBgm(const char* name) {
    RecordSoundCall("PlayJingleThenBgm");
    AdxTaskWork* w = GetAdxTaskWork();
    if (!w || !name) return;
    std::string back = g_trackName;
    w->startDelay = 0;
    if (StartTrack(w, name, false)) w->jingleResume = back.empty() ? 0 : 1;
    g_trackName = back;
}

void ResumeBgmAfterJingle() {
    AdxTaskWork* w = GetAdxTaskWork();
    if (!w) return;
    w->jingleResume = 0;
    if (!g_trackName.empty()) StartTrack(w, g_trackName, true);
}

// ---- voices -----------------------------------------------------------------

const char* VoiceArchiveName(int32_t language) { return language == 0 ? "event_adx.afs" : "event_adx_e.afs"; }

int32_t VoiceArchiveMemberCount() { return ADXF_GetNumFiles(kVoicePartition); }

int32_t VoiceStreamStatus(int32_t stream) {
    if (stream < 0 || stream >= kVoiceStreams || !g_voicePlayers[stream]) return -1;
    return g_voicePlayers[stream]->Status();
}

int32_t PlayVoice(int32_t priorityClass, int32_t voice) {
    RecordSoundCall("PlayVoice");
    SetLastVoiceRequested(voice);
    AdxTaskWork* w = GetAdxTaskWork();
    if (!w || VoiceEnabled == 0 || SoundOffFlag != 0 || VoiceArchiveLanguage == 0xFF) return -1;
    char path[kAdxfNameSize];
    int32_t startSector = 0, sectors = 0, size = 0;
    if (ADXF_GetFnameRange(kVoicePartition, voice, path, &startSector, &sectors, &size) != kAdxfErrOk) return -1;
    if (!QTXSoundPlayerTable::GetInstance()->started) return -1;
    for (int32_t stream = 0; stream < 2; ++stream) {
        if (!StreamIdle(stream)) continue;
        QTXStreamPlayer*& p = g_voicePlayers[stream];
        if (!p) p = new QTXStreamPlayer;
        if (!p->OpenRange(path, startSector, size)) return -1;
        p->Play();
        w->voiceStreams[stream] = p->Handle();
        w->voiceClass[stream] = static_cast<uint8_t>(priorityClass);
        SetLastVoicePlayed(voice);
        return stream;
    }
    return -1;
}

int32_t PlayVoiceNormal(int32_t voice) { return PlayVoice(2, voice); }

void StopVoice(int32_t stream) {
    if (stream < 0 || stream >= kVoiceStreams || !g_voicePlayers[stream]) return;
    g_voicePlayers[stream]->Stop();
}

void StopAllVoices() {
    RecordSoundCall("StopAllVoices");
    for (int32_t s = 0; s < kVoiceStreams; ++s) StopVoice(s);
}

void PauseVoiceStreams(bool on) {
    for (QTXStreamPlayer* p : g_voicePlayers)
        if (p) p->Pause(on);
}
