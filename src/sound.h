// The game's sound layer: sound effects, banks, music and voice streams, jingles
// and controller vibration.
//
// This build carries a silent layer: every request is accepted, the flags and the
// current music, voice and bank names are kept as the real layer keeps them, and
// each call is recorded so callers can be checked. No sound is produced.
#pragma once
#include <cstdint>
#include <string>

// 1 = sound paused: only the menu effects 0x8000-0x8002 may start.
extern uint8_t SoundPauseFlag;
// Voice language whose voice archive is loaded; 0xFF none.
extern uint8_t VoiceArchiveLanguage;
// Cleared by `SystemInit` before `InitSound`.
extern uint8_t SoundOffFlag;

constexpr int32_t kMenuEffectFirst = 0x8000;
constexpr int32_t kMenuEffectLast = 0x8002;

// Start-up and shut-down.
void InitSound();                // allocates and starts the layer (`SoundWork`)
void ExitSound();                // stops and frees it
void ApplyMonoOutputSetting();   // mono/stereo option to the stream output
void UpdateSound();              // per-frame update, also while rendering is suspended
void InitGameRandom();           // pending character choice taken, seed 0xDEAD0CAB
bool SoundStarted();

// Pause and resume.
void PauseAllSound();            // window deactivated
void ResumeSoundOnActivate();    // window activated again
void ResumeGameSound();
void PauseMusicAndVoices();
void MuteSoundEffectVoices();

// Effects, music, voices.
void PlaySoundEffect(int32_t effect, int32_t owner, int32_t priority, int32_t volumeOffset);
void StopAllSoundEffects();
void RequestBgm(const char* track);
void PlayBgm();
void StopBgm();
void FadeInBgm(int32_t level);   // level in 0.1 dB, at most 0
void PlayVoice(int32_t priorityClass, int32_t voice);
void StopAllVoices();
void LoadSoundBank(const char* name);
void LoadMltSoundBank(const char* name);
void LoadPlayerSoundBanks();

// Vibration.
void Vibrate(int32_t player, int32_t value, int32_t frames, int32_t strength);
void VibrateDecay(int32_t player, int32_t strength, int32_t value, int32_t total);
void StopAllVibration();

// What the silent layer keeps.
const std::string& CurrentBgmName();
bool BgmPlaying();
bool SoundLayerPaused();  // paused by `PauseAllSound` and not yet resumed
int32_t LastVoicePlayed();  // -1 none

// Call record: how often a routine of this layer was called since the last reset.
int SoundCallCount(const char* routine);
void ResetSoundCallRecord();
