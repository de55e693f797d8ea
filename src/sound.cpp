#include "src/sound.h"

#include <map>

#include "platform/crt.h"
#include "src/game_flow.h"
#include "src/memory.h"

uint8_t SoundPauseFlag = 0;
uint8_t VoiceArchiveLanguage = 0xFF;
uint8_t SoundOffFlag = 0;

namespace {

// The layer's own work record, a game block while the layer runs.
struct SoundWork {
  uint8_t started;
  uint8_t paused;
  uint8_t bgmPlaying;
  uint8_t mono;
  int32_t bgmLevel;
  int32_t lastVoice;
};

SoundWork* g_work = nullptr;
std::string g_bgmName;
std::map<std::string, int>& Calls() {
  static std::map<std::string, int> calls;
  return calls;
}

void Record(const char* routine) { ++Calls()[routine]; }

}  // namespace

void InitSound() {
  Record("InitSound");
  if (g_work != nullptr) return;
  g_work = static_cast<SoundWork*>(CallocTagged(1, sizeof(SoundWork), "..\\..\\src\\sound", 1));
  if (g_work != nullptr) {
    g_work->started = 1;
    g_work->lastVoice = -1;
  }
  SoundPauseFlag = 0;
}

void ExitSound() {
  Record("ExitSound");
  if (g_work != nullptr) {
    FreeTagged(g_work, "..\\..\\src\\sound", 2);
    g_work = nullptr;
  }
  g_bgmName.clear();
}

bool SoundStarted() { return g_work != nullptr && g_work->started != 0; }

void ApplyMonoOutputSetting() { Record("ApplyMonoOutputSetting"); }

void UpdateSound() { Record("UpdateSound"); }

void InitGameRandom() {
  Record("InitGameRandom");
  if (PendingCharacterEnabled == 1 && PendingCharacterChoice != -2) {
    PlayerCharacter[0] = static_cast<int8_t>(PendingCharacterChoice);
    PendingCharacterChoice = -2;
  }
  crt::srand(0xDEAD0CABu);
}

void PauseAllSound() {
  Record("PauseAllSound");
  SoundPauseFlag = 1;
  if (g_work != nullptr) g_work->paused = 1;
}

void ResumeSoundOnActivate() {
  Record("ResumeSoundOnActivate");
  SoundPauseFlag = 0;
  if (g_work != nullptr) g_work->paused = 0;
}

void ResumeGameSound() {
  Record("ResumeGameSound");
  SoundPauseFlag = 0;
  if (g_work != nullptr) g_work->paused = 0;
}

void PauseMusicAndVoices() { Record("PauseMusicAndVoices"); }
void MuteSoundEffectVoices() { Record("MuteSoundEffectVoices"); }

void PlaySoundEffect(int32_t effect, int32_t, int32_t, int32_t) {
  // While paused only the menu effects may start.
  if (SoundPauseFlag != 0 && (effect < kMenuEffectFirst || effect > kMenuEffectLast)) return;
  Record("PlaySoundEffect");
}

void StopAllSoundEffects() { Record("StopAllSoundEffects"); }

void RequestBgm(const char* track) {
  Record("RequestBgm");
  g_bgmName = track != nullptr ? track : "";
  if (g_work != nullptr) g_work->bgmPlaying = 1;
}

void PlayBgm() {
  Record("PlayBgm");
  if (g_work != nullptr && !g_bgmName.empty()) g_work->bgmPlaying = 1;
}

void StopBgm() {
  Record("StopBgm");
  if (g_work != nullptr) g_work->bgmPlaying = 0;
}

void FadeInBgm(int32_t level) {
  Record("FadeInBgm");
  if (g_work != nullptr) g_work->bgmLevel = level > 0 ? 0 : level;
}

void PlayVoice(int32_t priorityClass, int32_t voice) {
  (void)priorityClass;
  Record("PlayVoice");
  if (g_work != nullptr) g_work->lastVoice = voice;
}

void StopAllVoices() { Record("StopAllVoices"); }
void LoadSoundBank(const char*) { Record("LoadSoundBank"); }
void LoadMltSoundBank(const char*) { Record("LoadMltSoundBank"); }
void LoadPlayerSoundBanks() { Record("LoadPlayerSoundBanks"); }
void Vibrate(int32_t, int32_t, int32_t, int32_t) { Record("Vibrate"); }
void VibrateDecay(int32_t, int32_t, int32_t, int32_t) { Record("VibrateDecay"); }
void StopAllVibration() { Record("StopAllVibration"); }

const std::string& CurrentBgmName() { return g_bgmName; }
bool BgmPlaying() { return g_work != nullptr && g_work->bgmPlaying != 0; }
bool SoundLayerPaused() { return g_work != nullptr && g_work->paused != 0; }
int32_t LastVoicePlayed() { return g_work != nullptr ? g_work->lastVoice : -1; }

int SoundCallCount(const char* routine) {
  auto it = Calls().find(routine);
  return it == Calls().end() ? 0 : it->second;
}

void ResetSoundCallRecord() { Calls().clear(); }
