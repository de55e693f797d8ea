#include "src/frontend/read_error.h"

#include <cstdio>

#include "port/shell_state.h"
#include "port/vx_chunk.h"
#include "port/vx_view.h"
#include "src/sound/adx.h"
#include "src/kernel/file_ctl.h"
#include "src/kernel/main_gc.h"
#include "src/frontend/mcwarn.h"
#include "src/object/objects.h"
#include "src/player/player_input.h"
#include "src/kernel/screen_viewport.h"
#include "src/kernel/sequence.h"
#include "src/sound/sound.h"
#include "src/kernel/text_surface.h"
#include "src/kernel/texture.h"

int32_t SavedCardWarningLevel = 0;
int32_t ReadErrorHooksEnabled = 0;
ReadErrorHookTable ReadErrorHooks{};

namespace {

int32_t NoMusicStatus() { return 0; }
bool MusicPlayerPresent() { return true; }
int32_t NoVoiceError(int32_t) { return 0; }
void NoClear(int32_t) {}
void NoRestart() {}

char gShownReadErrorText[kWarningTextBufferSize] = "";
int32_t gDrawCount = 0;
int32_t gShownLevel = 0;
// The message being shown; no pixel buffer while none is made.
TextSurface gSurface = [] {
    TextSurface s{};
    s.fontSlot = -1;
    return s;
}();

// The texture, the pixel buffer and the font slot go back after each showing.
void FreeReadErrorSurface() {
    ClearTextSurface(&gSurface);
    FreeFontTextureSlot(gSurface.fontSlot);
    gSurface.fontSlot = -1;
}

bool InEvent() { return GameMainState == 8 && StageHooks[10] != nullptr; }
void EventSoundPause(int32_t pause) { reinterpret_cast<void (*)(int32_t)>(StageHooks[10])(pause); }
int32_t EventStreamStatus() {
    return StageHooks[11] != nullptr ? reinterpret_cast<int32_t (*)()>(StageHooks[11])() : 0;
}
void EventHook13() {
    if (StageHooks[13] != nullptr) StageHooks[13]();
}

bool IsReadErrorLevel(int32_t level) { return level >= 20 && level <= 23; }

void RestartMusicAndStopVoices() {
    const AdxTaskWork* work = GetAdxTaskWork();
    if (work != nullptr && work->musicHandle != 0 && ReadErrorStreams.musicPlayerExists())
        ReadErrorStreams.restartMusic();
    StopAllVoices();
}

int32_t HookEnabled() { return ReadErrorHooksEnabled; }

void HookShow(int32_t kind) {
    SetReadErrorLevel(kind);
    ShowReadErrorScreen();
    StopAllVibration();
    if (kind != 4 && kind != 11) {
        SoundPauseFlag = 1;
        PauseMusicAndVoices();
        MuteSoundEffectVoices();
    } else {
        RestartMusicAndStopVoices();
    }
    if (InEvent()) EventSoundPause(1);
}

void HookEnd(int32_t) {
    ReadErrorCode = 0;
    if (InEvent()) EventSoundPause(0);
    ResumeGameSound();
    if (GameMainState == 8) EventRestartRequest = 1;
}

void HookTitlePoll() {
    if (SaveStatus != 1) PollReturnToTitleRequest();
}

}  // namespace

ReadErrorStreamQueries ReadErrorStreams{NoMusicStatus, MusicPlayerPresent, NoVoiceError, NoClear, NoRestart};

void ResetReadErrorStreams() {
    ReadErrorStreams = {NoMusicStatus, MusicPlayerPresent, NoVoiceError, NoClear, NoRestart};
}

void InstallReadErrorHooks() {
    ReadErrorCode = 0;
    SavedCardWarningLevel = 0;
    EventRestartRequest = 0;
    ReadErrorHooksEnabled = 1;
    gShownReadErrorText[0] = '\0';
    gDrawCount = 0;
    FreeReadErrorSurface();
    ReadErrorHooks = {HookEnabled, HookShow, HookEnd, UpdateMenuInput, HookTitlePoll};
}

void SetReadErrorLevel(int32_t kind) {
    if (!IsReadErrorLevel(CardWarningLevel)) SavedCardWarningLevel = CardWarningLevel;
    switch (kind) {
        case 4: CardWarningLevel = 23; break;
        case 7:
        case 9: CardWarningLevel = 21; break;
        case 8: CardWarningLevel = 20; break;
        case 11: CardWarningLevel = 22; break;
        default: break;
    }
    if (CardWarningLevel == 20) ReadErrorCode = -23;
    else if (CardWarningLevel == 21) ReadErrorCode = -29;
    else if (CardWarningLevel == 22 || CardWarningLevel == 23) ReadErrorCode = -20;
}

int32_t CheckSoundStreamErrors() {
    int32_t error = 0;
    const AdxTaskWork* work = GetAdxTaskWork();
    if (work == nullptr) return 0;
    if (work->musicHandle != 0 && (!ReadErrorStreams.musicPlayerExists() || ReadErrorStreams.musicStatus() == -1))
        error = 1;
    for (int32_t stream = 0; stream < 2; ++stream) {
        if (work->voiceStreams[stream] == nullptr) continue;
        if (ReadErrorStreams.voiceErrorCode(stream) != 0) error = 1;
        ReadErrorStreams.clearVoiceErrorCode(stream);
    }
    return error;
}

void SetReadErrorText() {
    const int32_t entry = CardWarningLevel - 2;  // 20-23 -> 18-21
    const char* text =
        LanguageText2 != nullptr ? WarningFileText(LanguageText2, kLanguageText2Size, entry) : kTextLoadError;
    std::snprintf(gShownReadErrorText, sizeof gShownReadErrorText, "%s", text);
    gShownLevel = CardWarningLevel;
    SetTextSurfaceText(&gSurface, gShownReadErrorText, TextLanguage);
    CentreWarningSurface(&gSurface, 240, 0xFFE0E0E0u, 0xFF503010u, 0xC0B46C28u);
}

void ShowReadErrorScreen() {
    SaveScreenViewport();
    ResetScreenViewport();
    vxSetPerspective(0x31C7, 4.0f / 3.0f, 1.0f, 100000.0f);
    SetReadErrorText();
    // The message is drawn into both emulated frame buffers so it stands whichever
    // one is shown while the game waits.
    if (gSurface.pixels != nullptr) {
        for (int i = 0; i < 2; ++i) {
            DrawTextSurfaceBoxAtDepth(&gSurface, -0.8f);
            vxSetZModeOpaque();
            vxEnableColorWrite();
            vxSwapFrameBuffers();
            ++gDrawCount;
        }
    }
    RestoreScreenViewport();
    FreeReadErrorSurface();
}

void CheckReadError() {
    const int32_t eventStatus = InEvent() ? EventStreamStatus() : 0;
    const int32_t kind = (CheckSoundStreamErrors() == 1 || eventStatus == 4) ? 11 : 6;
    SetReadErrorLevel(kind);
    if (ReadErrorCode == 0) return;
    const bool inEvent = InEvent();
    StopAllVibration();
    SoundPauseFlag = 1;
    PauseMusicAndVoices();
    MuteSoundEffectVoices();
    if (inEvent) EventSoundPause(1);
    const bool shown = kind == 11;
    if (shown) ShowReadErrorScreen();
    UpdateMenuInput();
    if (SaveStatus != 1) PollReturnToTitleRequest();
    if (inEvent) EventHook13();
    CardWarningLevel = int8_t(SavedCardWarningLevel);
    ReadErrorCode = 0;
    if (inEvent) EventSoundPause(0);
    if (shown) RestartMusicAndStopVoices();
    ResumeGameSound();
    if (GameMainState == 8) EventRestartRequest = 1;
}

const char* ReadErrorShownText() { return gShownReadErrorText; }
int32_t ReadErrorDrawCount() { return gDrawCount; }
int32_t ReadErrorShownLevel() { return gShownLevel; }
