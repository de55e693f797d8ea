// The sound back end: the audio engine's heap, the sound renderer, the sound
// output that pulls mixed blocks from it, and the audio library object with its
// 16 cue-sheet slots and 59 cue players.
#pragma once
#include <cstdint>

class CriSoundRendererBasic;
class CriSmpSoundOutput;
class CriAuObjLoc;
class CriAuCueSheetLoc;
class CriAuCuePlayerLoc;

constexpr int32_t kSoundBackendSheets = 16;
constexpr int32_t kSoundBackendPlayers = 59;

// What the effect layer asks of one player; the next UpdateSoundBackend carries
// out the flagged parts, in the order of the flags below, and clears them.
struct VoiceRequest {
    uint32_t flags;  // kVoiceRequest* bits
    uint32_t cue;    // cue id in the slot's sheet
    int32_t slot;    // cue-sheet slot 0-15
    float volume;    // 0.0-1.0
    float angle;     // 3-D pan angle in degrees (0 ahead, positive to the right)
    float pitch;     // cents
};
static_assert(sizeof(VoiceRequest) == 24, "VoiceRequest is 24 bytes");

enum : uint32_t {
    kVoiceRequestCue = 0x01,     // SetCueById (cue, the slot's sheet)
    kVoiceRequestVolume = 0x02,  // SetVolume
    kVoiceRequestPan = 0x04,     // the 3-D angle, spread |angle| / 90 (both 0 in mono)
    kVoiceRequestPitch = 0x08,   // SetPitch
    kVoiceRequestStop = 0x10,    // Stop
    kVoiceRequestStart = 0x20,   // Stop, then Start
    kVoiceRequestResume = 0x40,  // Pause (0) when the player is paused
};

// Makes the 0xA00000-byte heap and the renderer (48,000 Hz, 128 samples, 100
// voices of 2 channels), attaches the output to it, then makes the library object
// "Tutorial", 16 cue sheets and 59 players. A renderer that cannot be made leaves
// the output silent (said once in the debug output); music plays on. Returns true
// when the renderer and the library run.
bool InitSoundBackend();
// Puts a cue sheet of `size` bytes into `slot` (0-15): every player stopped and
// waited for (bounded), the slot's old sheet detached and unloaded, the bytes
// copied into a buffer the back end keeps while the sheet uses it, loaded and
// attached. False (and the slot left empty) when the sheet is refused.
bool LoadCueSheet(int32_t slot, const void* data, uint32_t size);
// Loads every sheet of a sound bank into its slot: the number of sheets loaded,
// or -1 for a bank of another form (nothing loaded).
int32_t LoadSoundBankData(const void* data, uint32_t size);
// The frame's step: the library's update, one output step, the flagged requests
// to their players, then every player's Update.
void UpdateSoundBackend();
// The request of player `index` (0-58), or null outside; requests stay where the
// effect layer writes them whether the back end runs or not, and start-up clears
// them.
VoiceRequest* SoundBackendRequest(int32_t index);
// Mono output: 3-D pan angles and spreads are sent as 0.
void SetSoundBackendMono(bool mono);
// The bound of the back end's waits for busy players (2,000 ms by default); a
// wait that reaches it says so in the debug output and goes on.
void SetSoundBackendWaitBound(uint32_t milliseconds);
// Stops every player and waits for them (bounded), destroys the players, sheets
// and library object, detaches the output, destroys the renderer, checks that the
// engine heap holds no allocated block (listed in the debug output when it does)
// and frees it.
void ExitSoundBackend();
// Allocated blocks the last ExitSoundBackend found in the engine heap before
// freeing it (0 when everything was given back).
int32_t SoundBackendBlocksLeftAtExit();
CriSoundRendererBasic* SoundBackendRenderer();
CriSmpSoundOutput* SoundBackendOutput();
CriAuObjLoc* SoundBackendObject();
CriAuCueSheetLoc* SoundBackendSheet(int32_t slot);
CriAuCuePlayerLoc* SoundBackendPlayer(int32_t index);
