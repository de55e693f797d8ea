// The game's sound layer: sound effects on 43 channels by the rules the game reads
// back, effect tables and banks, the pause and resume of music, voices and effects,
// and controller vibration. Music, jingles and voices are in src/sound/adx.h. Effects
// keep their channels here; they become audible with the audio engine's voices.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "port/vx_math.h"
#include "src/sound/adx.h"

struct Task;

// 1 = sound paused: only the menu effects 0x8000-0x8002 may start.
extern uint8_t SoundPauseFlag;
// Voice language whose voice archive is loaded; 0xFF none.
extern uint8_t VoiceArchiveLanguage;
// Cleared by `SystemInit` before `InitSound`: the master switch (non-zero: silent).
extern uint8_t SoundOffFlag;
// The effect-enable byte: cleared while banks load.
extern uint8_t SoundReady;
// Mono output (mirrored from the options by `ApplyMonoOutputSetting`).
extern uint8_t SoundMonoOutput;
extern uint8_t BgmEnabled;
extern uint8_t VoiceEnabled;
extern uint8_t SoundEcho[2];  // switch and level
// The message sound-pause byte: set while a message holds the sound back.
extern uint8_t MessageSoundPause;
// A status byte of the sound layer the event mode clears when it ends.
extern uint8_t SoundStatusByte;

constexpr int32_t kMenuEffectFirst = 0x8000;
constexpr int32_t kMenuEffectLast = 0x8002;
constexpr uint8_t kSoundRefused = 0xFF;
constexpr int32_t kSoundChannels = 43;
constexpr int32_t kOneShotFrames = 120;
constexpr int32_t kDefaultEffectRange = 600;
constexpr float kEffectNearDistance = 20.0f;

// One row of an effect table.
struct SeEntry {
    int8_t slot;       // cue-sheet slot
    uint8_t priority;  // 0-127
    uint8_t flags;     // 2 = channel group B
    int8_t volume;     // the row's volume offset
    int16_t cue;
    uint16_t range;  // 0 = the default range
};
static_assert(sizeof(SeEntry) == 8, "SeEntry is 8 bytes");

struct SeTable {
    uint32_t count;
    const SeEntry* rows;
};

// The tables by the id's top four bits (eight of the sixteen are in use).
extern const SeTable* SoundEffectTables[16];

// A channel as the game reads and writes it.
struct SoundChannel {
    int8_t volumeOffset;  // written by game code (the ring counter writes 127)
    int8_t pan;
    int16_t pitch;
    uint16_t mode;  // 0x10/0x20 volume, 0x40/0x80 pan, 0x100/0x200 pitch: the caller's value
    uint8_t priority;
    uint8_t state;  // kChannel* bits
    uint32_t owner;
    int32_t effect;
    int32_t life;  // frames left; -1 held until stopped
    VxVector position;
    uint16_t range;
    int16_t cue;
    int8_t slot;
    uint8_t group;
    uint8_t oneShot;  // 1: a one-shot, left to play out when its channel frees
    uint8_t spare;
    int32_t repeatPeriod;
    int32_t repeatCounter;
};
static_assert(sizeof(SoundChannel) == 48, "SoundChannel is 48 bytes");

enum : uint8_t {
    kChannelUsed = 0x01,
    kChannelPositional = 0x02,
    kChannelMuted = 0x04,
    kChannelDoppler = 0x08,
    kChannelAutoPan = 0x10,
};

extern SoundChannel SoundChannels[kSoundChannels];
// Listener positions; entry 0 is the camera's.
extern VxVector SoundListeners[4];

// What a channel sounds at, as its player is asked for it: the level (the
// channel's volume offset over 127, 0 standing for the full level, a negative
// offset the full level lowered by its size, -127 silent; muted channels 0;
// positional channels fade linearly from the near distance to their range from
// listener 0), the 3-D angle (pan x 90 / 128 degrees) and the pitch (the
// channel's pitch in cents).
float SoundChannelVolume(const SoundChannel& channel);
float SoundChannelAngle(const SoundChannel& channel);

// Start-up and shut-down.
void InitSound();               // allocates and starts the layer (`SoundWork`)
void ExitSound();               // stops and frees it
void ApplyMonoOutputSetting();  // mono/stereo option to the stream output
void UpdateSound();             // per-frame update, also while rendering is suspended
void InitGameRandom();          // pending character choice taken, seed 0xDEAD0CAB
bool SoundStarted();

// Pause and resume.
void PauseAllSound();          // window deactivated
void ResumeSoundOnActivate();  // window activated again
void ResumeGameSound();
void PauseMusicAndVoices();
void MuteSoundEffectVoices();
void PauseVoiceStreams(bool on);

// The owner key of a sound started for `owner` (a task or a record): its
// address's low 32 bits. Keys are only compared, never turned back into
// addresses.
inline uint32_t SoundOwnerKey(const void* owner) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(owner)); }

// Effects: each answers the channel or kSoundRefused.
uint8_t PlaySoundEffect(int32_t effect, uint32_t owner, int32_t priority, int32_t volumeOffset);
uint8_t PlaySoundEffectAt(const VxVector* position, int32_t effect, uint32_t owner, int32_t priority,
                          int32_t volumeOffset);
uint8_t PlaySoundEffectTimed(int32_t effect, uint32_t owner, int32_t priority, int32_t volumeOffset, int32_t frames);
uint8_t PlaySoundEffectTimedAt(uint32_t owner, const VxVector* position, int32_t effect, int32_t priority,
                               int32_t volumeOffset, int32_t frames);
uint8_t PlaySoundEffectOnce(int32_t effect, uint32_t owner, int32_t frames);
uint8_t HoldSoundEffect(int32_t effect, uint32_t owner, int32_t volumeOffset);
uint8_t PlaySoundEffectForTask(Task* task, int32_t effect, int32_t volumeOffset);
uint8_t PlaySoundEffectOnceAt(const VxVector* position, int32_t effect, uint32_t owner, int32_t volumeOffset,
                              int32_t frames);
uint8_t HoldSoundEffectAt(uint32_t owner, const VxVector* position, int32_t effect, int32_t volumeOffset);
uint8_t HoldSoundEffectOnTask(Task* task, int32_t effect, int32_t volumeOffset);
uint8_t PlaySoundEffectTimedOnTask(Task* task, int32_t effect, int32_t volumeOffset, int32_t frames);
uint8_t RepeatSoundEffectAt(uint32_t owner, const VxVector* position, int32_t effect, int32_t priority,
                            int32_t volumeOffset, int32_t period);
uint8_t RepeatSoundEffect19(int32_t period, uint32_t owner);
// The ring sound, panned by the player's ring count: src/player/score.h.
uint8_t StartSoundEffect(int32_t effect);
// Moves an owner's effect (null: back to no position) and turns its Doppler on.
void SetSoundEffectPosition(const VxVector* position, uint32_t owner, int32_t effect);
void SetSoundEffectAutoPan(uint32_t owner, int32_t effect);
void SetSoundEffectVolume(int32_t value, int32_t effect, uint32_t owner);
void SetSoundEffectPan(int32_t value, int32_t effect, uint32_t owner);
void SetSoundEffectPitch(int32_t value, int32_t effect, uint32_t owner);
void StopSoundEffect(uint32_t owner, int32_t effect);
void StopSoundEffectId(int32_t effect);
void StopOwnerSoundEffects(uint32_t owner);
void StopAllSoundEffects();
int32_t BusySoundChannels();

// Banks.
void LoadSoundBank(const char* name);
void LoadMltSoundBank(const char* name);
void LoadStageSoundBank(const char* name, const SeTable* table);
void LoadPlayerSoundBanks();
// The common effect tables of the stage data (ids 0x1xxx, 0x4xxx, 0x7xxx and
// 0x8xxx: the menus' effects the last) and the common bank "se_common.mlt" their
// cues are in; installed by every mode's bank, the players' bank step and the
// front end's start (a table the data lacks keeps what was there).
void InstallCommonSoundEffects();
void LoadModeSoundBank(const char* name, const SeTable* table);
void LoadBossSoundBank(const char* name, const SeTable* table, int32_t flag);
void LoadEventSoundBank(const char* name);
// A stage's effect table from the stage data, or null when the data lacks it
// (said once) or holds more than 256 rows. The table stays valid while the data
// module is loaded.
const SeTable* StageSoundEffectTable(int32_t stage);
// Whether a bank of that name has been read (a diagnostic; banks are read whole
// and kept for the audio engine).
bool SoundBankLoaded(const char* name);

// Vibration.
constexpr int32_t kVibrationValueMin = 15;
constexpr int32_t kVibrationValueMax = 59;
// The value and strength a request turns into (clamped; strength +-1 becomes +-2).
int32_t VibrationValue(int32_t value);
int32_t VibrationStrength(int32_t strength);
// Frames a vibration lasts when asked with 0 frames.
int32_t VibrationFrames(int32_t strength);
// Whether a player's pad may rumble now (demo, switch, pause, one-player rules).
bool VibrationAllowed(int32_t player);
void Vibrate(int32_t player, int32_t value, int32_t frames, int32_t strength);
void VibrateDecay(int32_t player, int32_t strength, int32_t value, int32_t total);
void StartVibTask(int32_t port, int32_t mode, int32_t strength, int32_t value, int32_t step, int32_t frames);
void StopAllVibration();
int32_t VibrationFramesLeft(int32_t player);

// What the layer keeps.
const std::string& CurrentBgmName();
// The music a RequestBgm recorded while a mini event held the music (empty: none).
const std::string& RequestedBgmName();
bool BgmPlaying();
bool SoundLayerPaused();    // paused by `PauseAllSound` and not yet resumed
int32_t LastVoicePlayed();  // -1 none
void SetLastVoicePlayed(int32_t voice);
// The voice last asked of `PlayVoice`, played or not (-1 none): a diagnostic.
int32_t LastVoiceRequested();
void SetLastVoiceRequested(int32_t voice);

// Call record (a diagnostic): how often a routine of this layer was called since
// the last reset; "bank NAME" counts the loads asked of the bank file NAME.
int SoundCallCount(const char* routine);
void ResetSoundCallRecord();
void RecordSoundCall(const char* routine);
// The arguments of each `Vibrate` call since the last reset of the call record,
// in call order, whether the guard let it rumble or not (a diagnostic; the first
// 1024 are kept).
struct VibrateCall {
    int32_t player, value, frames, strength;
    bool operator==(const VibrateCall&) const = default;
};
const std::vector<VibrateCall>& VibrateCallRecord();
// The routines counted by the call record since its last reset, in call order
// (a diagnostic; the first 1024 are kept).
const std::vector<std::string>& SoundCallSequence();
