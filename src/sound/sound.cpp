#include "src/sound/sound.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <vector>

#include "platform/crt.h"
#include "port/shell_state.h"
#include "port/qtx_datadll.h"
#include "port/qtx_file.h"
#include "port/pad.h"
#include "port/qtx_sound.h"
#include "port/sound_backend.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/task.h"
#include "src/kernel/say_once.h"

uint8_t SoundPauseFlag = 0;
uint8_t SoundStatusByte = 0;
uint8_t VoiceArchiveLanguage = 0xFF;
uint8_t SoundOffFlag = 0;
uint8_t SoundReady = 1;
uint8_t SoundMonoOutput = 0;
uint8_t BgmEnabled = 1;
uint8_t VoiceEnabled = 1;
uint8_t SoundEcho[2] = {0, 0};
uint8_t MessageSoundPause = 0;
const SeTable* SoundEffectTables[16] = {};
SoundChannel SoundChannels[kSoundChannels] = {};
VxVector SoundListeners[4] = {};

namespace {

// The layer's own work record, a game block while the layer runs.
struct SoundWork {
    uint8_t started;
    uint8_t paused;
    uint8_t spare[2];
    int32_t lastVoice;
};

SoundWork* g_work = nullptr;
int32_t g_lastVoice = -1;
int32_t g_lastVoiceRequested = -1;

std::map<std::string, int>& Calls() {
    static std::map<std::string, int> calls;
    return calls;
}

constexpr size_t kVibrateCallsKept = 1024;
constexpr size_t kCallSequenceKept = 1024;

std::vector<std::string>& CallSequence() {
    static std::vector<std::string> calls;
    return calls;
}

std::vector<VibrateCall>& VibrateCalls() {
    static std::vector<VibrateCall> calls;
    return calls;
}

bool IsMenuEffect(int32_t effect) { return effect >= kMenuEffectFirst && effect <= kMenuEffectLast; }

// The row of an effect id: the top four bits pick the table, the low byte the row.
bool CommonTableCurrent(const SeTable* table);

const SeEntry* FindRow(int32_t effect) {
    const SeTable* table = SoundEffectTables[(effect >> 12) & 0xF];
    if (!CommonTableCurrent(table)) return nullptr;
    const uint32_t row = static_cast<uint32_t>(effect) & 0xFF;
    if (!table || !table->rows || row >= table->count) return nullptr;
    return &table->rows[row];
}

int32_t FindChannel(uint32_t owner, int32_t effect) {
    for (int32_t i = 0; i < kSoundChannels; ++i) {
        const SoundChannel& c = SoundChannels[i];
        if ((c.state & kChannelUsed) && c.owner == owner && c.effect == effect) return i;
    }
    return -1;
}

// Channel i's sound is carried by back-end player i.
int32_t ChannelIndex(const SoundChannel& c) { return static_cast<int32_t>(&c - SoundChannels); }

// What each channel's player was last asked for, so that only changes are sent.
struct Sent {
    float volume;
    float angle;
    float pitch;
};
Sent g_sent[kSoundChannels] = {};

float ChannelPitch(const SoundChannel& c) { return static_cast<float>(c.pitch); }

// The player of a newly taken channel: its cue, level, angle and pitch, started.
void RequestStart(const SoundChannel& c) {
    const int32_t i = ChannelIndex(c);
    VoiceRequest* r = SoundBackendRequest(i);
    if (r == nullptr) return;
    r->cue = static_cast<uint32_t>(static_cast<uint16_t>(c.cue));
    r->slot = c.slot;
    r->volume = SoundChannelVolume(c);
    r->angle = SoundChannelAngle(c);
    r->pitch = ChannelPitch(c);
    r->flags = kVoiceRequestCue | kVoiceRequestVolume | kVoiceRequestPan | kVoiceRequestPitch | kVoiceRequestStart |
               kVoiceRequestResume;
    g_sent[i] = Sent{r->volume, r->angle, r->pitch};
}

// A sounding channel whose level, angle or pitch moved since it was last sent.
void RequestChanges(const SoundChannel& c) {
    const int32_t i = ChannelIndex(c);
    VoiceRequest* r = SoundBackendRequest(i);
    if (r == nullptr) return;
    Sent& sent = g_sent[i];
    const float volume = SoundChannelVolume(c), angle = SoundChannelAngle(c), pitch = ChannelPitch(c);
    if (volume != sent.volume) {
        r->volume = sent.volume = volume;
        r->flags |= kVoiceRequestVolume;
    }
    if (angle != sent.angle) {
        r->angle = sent.angle = angle;
        r->flags |= kVoiceRequestPan;
    }
    if (pitch != sent.pitch) {
        r->pitch = sent.pitch = pitch;
        r->flags |= kVoiceRequestPitch;
    }
}

// Frees a channel; `stop` also stops its player (a start not yet carried out is
// dropped).
void EndChannel(SoundChannel& c, bool stop) {
    if (stop && (c.state & kChannelUsed)) {
        if (VoiceRequest* r = SoundBackendRequest(ChannelIndex(c))) r->flags = kVoiceRequestStop;
    }
    c = SoundChannel{};
}

void FreeChannel(SoundChannel& c) { EndChannel(c, true); }

// Starts an effect on a free channel: the common path of every effect call.
// The checks every start passes: sound paused, enabled, a row.
// A one-shot is left to play out when its channel frees (marked on a new channel
// only: an owner's sounding effect keeps what it was).
uint8_t Start(int32_t effect, uint32_t owner, int32_t priority, int32_t volume, int32_t life, const VxVector* position,
              bool renew, bool oneShot = false) {
    if (SoundPauseFlag != 0 && !IsMenuEffect(effect)) return kSoundRefused;
    if (SoundOffFlag != 0 || SoundReady == 0) return kSoundRefused;
    const SeEntry* row = FindRow(effect);
    if (!row) return kSoundRefused;
    const int32_t range = row->range != 0 ? row->range : kDefaultEffectRange;
    if (position) {
        const VxVector& l = SoundListeners[0];
        const float dx = position->x - l.x, dy = position->y - l.y, dz = position->z - l.z;
        if (std::sqrt(dx * dx + dy * dy + dz * dz) > static_cast<float>(range)) return kSoundRefused;
    }
    // An owner's effect that already sounds keeps its channel (owner 0 never matches).
    if (owner != 0) {
        int32_t i = FindChannel(owner, effect);
        if (i >= 0) {
            SoundChannel& c = SoundChannels[i];
            if (renew) c.life = life;
            if (position) c.position = *position;
            return static_cast<uint8_t>(i);
        }
    }
    for (int32_t i = 0; i < kSoundChannels; ++i) {
        SoundChannel& c = SoundChannels[i];
        if (c.state & kChannelUsed) continue;
        c = SoundChannel{};
        c.state = kChannelUsed | (position ? kChannelPositional : 0);
        c.owner = owner;
        c.effect = effect;
        c.priority = static_cast<uint8_t>(priority != 0 ? std::clamp(priority, 0, 127) : row->priority);
        c.volumeOffset = static_cast<int8_t>(volume != 0 ? std::clamp(volume, -127, 127) : row->volume);
        c.life = life;
        c.range = static_cast<uint16_t>(range);
        c.cue = row->cue;
        c.slot = row->slot;
        c.group = (row->flags & 2) ? 1 : 0;
        c.oneShot = oneShot ? 1 : 0;
        if (position) c.position = *position;
        RequestStart(c);
        return static_cast<uint8_t>(i);
    }
    return kSoundRefused;
}

template <typename Fn>
void ForMatching(int32_t effect, uint32_t owner, Fn fn) {
    for (SoundChannel& c : SoundChannels)
        if ((c.state & kChannelUsed) && c.owner == owner && (effect == -1 || c.effect == effect)) fn(c);
}

// ---- vibration --------------------------------------------------------------

// Ours: frames by strength for requests with 0 frames, and the motor scale.
constexpr int32_t kVibrationFramesByStrength[8] = {8, 10, 12, 16, 20, 24, 30, 40};
constexpr int32_t kMotorFull = 32767;
constexpr int32_t kVibrationPlayers = 2;

struct VibrationState {
    int32_t framesLeft;
    int32_t value;
    int32_t strength;
    int32_t decayTotal;  // frames of a decaying rumble (0: steady)
    int32_t mode;
    int32_t step;
};
VibrationState g_vib[kVibrationPlayers] = {};

void MotorsOn(int32_t player, int32_t value, int32_t strength) {
    ControlPlayerVibration(player, 1, value * kMotorFull / kVibrationValueMax, std::abs(strength) * kMotorFull / 7);
}

void StepVibration() {
    for (int32_t p = 0; p < kVibrationPlayers; ++p) {
        VibrationState& v = g_vib[p];
        if (v.framesLeft <= 0) continue;
        if (--v.framesLeft == 0) {
            ControlPlayerVibration(p, 0, 0, 0);
            continue;
        }
        if (v.decayTotal > 0) {
            // A decaying rumble: the strength falls linearly over the total.
            int32_t s = v.strength * v.framesLeft / v.decayTotal;
            if (s == 0) s = v.strength > 0 ? 1 : -1;
            MotorsOn(p, v.value, s);
        }
    }
}

void ApplyVolumeToChannels(bool muteEffects) {
    for (SoundChannel& c : SoundChannels) {
        if (!(c.state & kChannelUsed)) continue;
        if (muteEffects && !IsMenuEffect(c.effect)) c.state |= kChannelMuted;
        if (!muteEffects) c.state &= static_cast<uint8_t>(~kChannelMuted);
    }
}

}  // namespace

void RecordSoundCall(const char* routine) {
    ++Calls()[routine];
    if (CallSequence().size() < kCallSequenceKept) CallSequence().push_back(routine);
}

void InitSound() {
    RecordSoundCall("InitSound");
    if (g_work != nullptr) return;
    g_work = static_cast<SoundWork*>(CallocTagged(1, sizeof(SoundWork), "..\\..\\src\\sound", 1));
    if (g_work != nullptr) {
        g_work->started = 1;
        g_work->lastVoice = -1;
    }
    for (SoundChannel& c : SoundChannels) EndChannel(c, false);
    SoundPauseFlag = 0;
    SoundReady = 1;
}

void ExitSound() {
    RecordSoundCall("ExitSound");
    StopAllSoundEffects();
    StopAllVibration();
    if (g_work != nullptr) {
        FreeTagged(g_work, "..\\..\\src\\sound", 2);
        g_work = nullptr;
    }
    g_lastVoice = -1;
    g_lastVoiceRequested = -1;
}

bool SoundStarted() { return g_work != nullptr && g_work->started != 0; }

void ApplyMonoOutputSetting() {
    RecordSoundCall("ApplyMonoOutputSetting");
    SetSoundBackendMono(SoundMonoOutput != 0);
}

float SoundChannelVolume(const SoundChannel& c) {
    if (c.state & kChannelMuted) return 0.0f;
    // 0 is the table's (full) level and a positive value a level of its own;
    // a negative one lowers the full level by that much (-127 silent), so the
    // quieter sounds the game asks for (an engine at -20) are still heard.
    const int32_t offset = c.volumeOffset;
    float volume = offset == 0  ? 1.0f
                   : offset > 0 ? static_cast<float>(offset) / 127.0f
                                : static_cast<float>(std::max<int32_t>(127 + offset, 0)) / 127.0f;
    if (c.state & kChannelPositional) {
        const VxVector& l = SoundListeners[0];
        const float dx = c.position.x - l.x, dy = c.position.y - l.y, dz = c.position.z - l.z;
        const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
        const float range = static_cast<float>(c.range != 0 ? c.range : kDefaultEffectRange);
        if (d > kEffectNearDistance) {
            volume *= range > kEffectNearDistance
                          ? std::clamp(1.0f - (d - kEffectNearDistance) / (range - kEffectNearDistance), 0.0f, 1.0f)
                          : 0.0f;
        }
    }
    return volume;
}

float SoundChannelAngle(const SoundChannel& c) { return static_cast<float>(c.pan) * 90.0f / 128.0f; }

void UpdateSound() {
    RecordSoundCall("UpdateSound");
    for (SoundChannel& c : SoundChannels) {
        if (!(c.state & kChannelUsed)) continue;
        if (c.repeatPeriod > 0 && ++c.repeatCounter >= c.repeatPeriod) c.repeatCounter = 0;
        // A timed or held effect stops with its channel; a one-shot plays out.
        if (c.life > 0 && --c.life == 0) {
            EndChannel(c, c.oneShot == 0);
            continue;
        }
        RequestChanges(c);
    }
    StepVibration();
    UpdateSoundBackend();
}

void InitGameRandom() {
    RecordSoundCall("InitGameRandom");
    if (PendingCharacterEnabled == 1 && PendingCharacterChoice != -2) {
        PlayerCharacter[0] = static_cast<int8_t>(PendingCharacterChoice);
        PendingCharacterChoice = -2;
    }
    crt::srand(0xDEAD0CABu);
}

// ---- pause ------------------------------------------------------------------

void PauseAllSound() {
    RecordSoundCall("PauseAllSound");
    SoundPauseFlag = 1;
    if (g_work != nullptr) g_work->paused = 1;
    PauseMusicAndVoices();
    MuteSoundEffectVoices();
}

void ResumeSoundOnActivate() {
    RecordSoundCall("ResumeSoundOnActivate");
    if (GameMainState == 17) return;
    ResumeGameSound();
}

void ResumeGameSound() {
    RecordSoundCall("ResumeGameSound");
    SoundPauseFlag = 0;
    if (g_work != nullptr) g_work->paused = 0;
    ResumeBgm();
    PauseVoiceStreams(false);
    ApplyVolumeToChannels(false);
}

void PauseMusicAndVoices() {
    RecordSoundCall("PauseMusicAndVoices");
    AdxTaskWork* w = GetAdxTaskWork();
    if (w && w->musicHandle != 0) PauseBgm();
    PauseVoiceStreams(true);
}

void MuteSoundEffectVoices() {
    RecordSoundCall("MuteSoundEffectVoices");
    ApplyVolumeToChannels(true);
}

// ---- effects ----------------------------------------------------------------

uint8_t PlaySoundEffect(int32_t effect, uint32_t owner, int32_t priority, int32_t volumeOffset) {
    if (SoundPauseFlag != 0 && !IsMenuEffect(effect)) return kSoundRefused;
    RecordSoundCall("PlaySoundEffect");
    return Start(effect, owner, priority, volumeOffset, kOneShotFrames, nullptr, false, true);
}

uint8_t PlaySoundEffectAt(const VxVector* position, int32_t effect, uint32_t owner, int32_t priority,
                          int32_t volumeOffset) {
    RecordSoundCall("PlaySoundEffectAt");
    return Start(effect, owner, priority, volumeOffset, kOneShotFrames, position, false, true);
}

uint8_t PlaySoundEffectTimed(int32_t effect, uint32_t owner, int32_t priority, int32_t volumeOffset, int32_t frames) {
    RecordSoundCall("PlaySoundEffectTimed");
    return Start(effect, owner, priority, volumeOffset, std::max(frames, 1), nullptr, true);
}

uint8_t PlaySoundEffectTimedAt(uint32_t owner, const VxVector* position, int32_t effect, int32_t priority,
                               int32_t volumeOffset, int32_t frames) {
    RecordSoundCall("PlaySoundEffectTimedAt");
    return Start(effect, owner, priority, volumeOffset, std::max(frames, 1), position, true);
}

uint8_t PlaySoundEffectOnce(int32_t effect, uint32_t owner, int32_t frames) {
    RecordSoundCall("PlaySoundEffectOnce");
    return Start(effect, owner, 0, 0, std::max(frames, 1), nullptr, false);
}

uint8_t HoldSoundEffect(int32_t effect, uint32_t owner, int32_t volumeOffset) {
    RecordSoundCall("HoldSoundEffect");
    return Start(effect, owner, 0, volumeOffset, -1, nullptr, false);
}

uint8_t PlaySoundEffectForTask(Task* task, int32_t effect, int32_t volumeOffset) {
    RecordSoundCall("PlaySoundEffectForTask");
    return Start(effect, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(task)), 0, volumeOffset, 16, nullptr, true);
}

uint8_t PlaySoundEffectOnceAt(const VxVector* position, int32_t effect, uint32_t owner, int32_t volumeOffset,
                              int32_t frames) {
    RecordSoundCall("PlaySoundEffectOnceAt");
    return Start(effect, owner, 0, volumeOffset, std::max(frames, 1), position, false);
}

uint8_t HoldSoundEffectAt(uint32_t owner, const VxVector* position, int32_t effect, int32_t volumeOffset) {
    RecordSoundCall("HoldSoundEffectAt");
    return Start(effect, owner, 0, volumeOffset, -1, position, false);
}

uint8_t HoldSoundEffectOnTask(Task* task, int32_t effect, int32_t volumeOffset) {
    return HoldSoundEffect(effect, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(task)), volumeOffset);
}

uint8_t PlaySoundEffectTimedOnTask(Task* task, int32_t effect, int32_t volumeOffset, int32_t frames) {
    return PlaySoundEffectTimed(effect, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(task)), 0, volumeOffset,
                                frames);
}

uint8_t RepeatSoundEffectAt(uint32_t owner, const VxVector* position, int32_t effect, int32_t priority,
                            int32_t volumeOffset, int32_t period) {
    RecordSoundCall("RepeatSoundEffectAt");
    uint8_t channel = Start(effect, owner, priority, volumeOffset, -1, position, false);
    if (channel != kSoundRefused) SoundChannels[channel].repeatPeriod = std::max(period, 1);
    return channel;
}

uint8_t RepeatSoundEffect19(int32_t period, uint32_t owner) {
    return RepeatSoundEffectAt(owner, nullptr, 19, 0, 0, period);
}

void SetSoundEffectPosition(const VxVector* position, uint32_t owner, int32_t effect) {
    ForMatching(effect, owner, [&](SoundChannel& c) {
        if (position) {
            c.position = *position;
            c.state |= kChannelPositional | kChannelDoppler;
        } else {
            c.state &= static_cast<uint8_t>(~kChannelPositional);
        }
    });
}

void SetSoundEffectAutoPan(uint32_t owner, int32_t effect) {
    ForMatching(effect, owner, [](SoundChannel& c) { c.state |= kChannelAutoPan; });
}

uint8_t StartSoundEffect(int32_t effect) { return PlaySoundEffect(effect, 0, 0, 0); }

void SetSoundEffectVolume(int32_t value, int32_t effect, uint32_t owner) {
    ForMatching(effect, owner, [&](SoundChannel& c) {
        c.volumeOffset = static_cast<int8_t>(std::clamp(value, -127, 127));
        c.mode |= 0x20;
    });
}

void SetSoundEffectPan(int32_t value, int32_t effect, uint32_t owner) {
    ForMatching(effect, owner, [&](SoundChannel& c) {
        c.pan = static_cast<int8_t>(std::clamp(value, -128, 127));
        c.mode |= 0x80;
    });
}

void SetSoundEffectPitch(int32_t value, int32_t effect, uint32_t owner) {
    ForMatching(effect, owner, [&](SoundChannel& c) {
        c.pitch = static_cast<int16_t>(std::clamp(value, -16384, 16383));
        c.mode |= 0x200;
    });
}

void StopSoundEffect(uint32_t owner, int32_t effect) {
    RecordSoundCall("StopSoundEffect");
    ForMatching(effect, owner, [](SoundChannel& c) { FreeChannel(c); });
}

void StopSoundEffectId(int32_t effect) {
    RecordSoundCall("StopSoundEffectId");
    for (SoundChannel& c : SoundChannels)
        if ((c.state & kChannelUsed) && c.effect == effect) FreeChannel(c);
}

void StopOwnerSoundEffects(uint32_t owner) {
    RecordSoundCall("StopOwnerSoundEffects");
    ForMatching(-1, owner, [](SoundChannel& c) { FreeChannel(c); });
}

void StopAllSoundEffects() {
    RecordSoundCall("StopAllSoundEffects");
    for (SoundChannel& c : SoundChannels) FreeChannel(c);
}

int32_t BusySoundChannels() {
    int32_t n = 0;
    for (const SoundChannel& c : SoundChannels) n += (c.state & kChannelUsed) ? 1 : 0;
    return n;
}

// ---- banks ------------------------------------------------------------------

namespace {

std::map<std::string, std::vector<uint8_t>>& Banks() {
    static std::map<std::string, std::vector<uint8_t>> banks;
    return banks;
}

// Reads a bank whole: ".mpb" banks from the MPB folder, others from the data
// folder; a bank read once is kept. A missing bank is said once in the debug
// output. Null when there is none.
const std::vector<uint8_t>* ReadBank(const char* name) {
    if (!name || !*name) return nullptr;
    auto known = Banks().find(name);
    if (known != Banks().end()) return &known->second;
    std::string file = name;
    const bool mpb = file.size() > 4 && QTX_ToLower(file.substr(file.size() - 4)) == ".mpb";
    if (mpb) file = "MPB/" + file;
    int32_t size = 0;
    if (QTX_GetFileSize(file.c_str(), &size) != 0 || size <= 0) {
        SayOnce("sound: bank " + file + " not found\n");
        return nullptr;
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    int32_t got = 0;
    if (QTX_ReadFile(file.c_str(), bytes.data(), bytes.size(), &got) != 0) return nullptr;
    bytes.resize(static_cast<size_t>(std::clamp<int32_t>(got, 0, size)));
    return &(Banks()[name] = std::move(bytes));
}

// Reads a bank and puts its cue sheets into their slots of the back end. A bank
// of another form loads nothing (said once). Each bank asked for is noted in the
// call record as "bank NAME".
void LoadBank(const char* name) {
    if (name != nullptr && *name != '\0') RecordSoundCall((std::string("bank ") + name).c_str());
    const std::vector<uint8_t>* bytes = ReadBank(name);
    if (bytes == nullptr || SoundBackendObject() == nullptr) return;
    if (LoadSoundBankData(bytes->data(), static_cast<uint32_t>(bytes->size())) < 0) {
        SayOnce(std::string("sound: bank ") + name + " is not of our bank form; not loaded\n");
    }
}

// The common effect tables are stage data; the common bank holds the cue
// sheets they play.
constexpr const char* kCommonSoundBank = "se_common.mlt";
constexpr int32_t kCommonTables[] = {1, 4, 7, 8};
SeTable g_commonTables[16] = {};
// The data module each common table was read from (its generation + 1; 0:
// none): a table of a data module released since points at nothing.
uint32_t g_commonGenerations[16] = {};

void InstallCommonTables() {
    LoadBank(kCommonSoundBank);
    constexpr uint32_t kRows = 256;  // the id's low byte picks the row
    for (const int32_t t : kCommonTables) {
        uint32_t count = 0;
        const void* rows = FindCountedTable(StageTableName(StageTable::CommonSoundEffects, t), kRows, &count);
        if (rows == nullptr) continue;
        g_commonTables[t] = SeTable{count, static_cast<const SeEntry*>(rows)};
        g_commonGenerations[t] = DataModuleGeneration() + 1;
        SoundEffectTables[t] = &g_commonTables[t];
    }
}

// A common table counts only while the data module it lies in is the one
// loaded; any other table (a stage's own) always does.
bool CommonTableCurrent(const SeTable* table) {
    for (int t = 0; t < 16; ++t)
        if (table == &g_commonTables[t]) return g_commonGenerations[t] == DataModuleGeneration() + 1;
    return true;
}

}  // namespace

void InstallCommonSoundEffects() {
    RecordSoundCall("InstallCommonSoundEffects");
    InstallCommonTables();
}

void LoadSoundBank(const char* name) {
    RecordSoundCall("LoadSoundBank");
    LoadBank(name);
}

void LoadMltSoundBank(const char* name) {
    RecordSoundCall("LoadMltSoundBank");
    LoadBank(name);
}

bool SoundBankLoaded(const char* name) { return name && Banks().count(name) != 0; }

void LoadModeSoundBank(const char* name, const SeTable* table) {
    RecordSoundCall("LoadStageSoundBank");
    // Effects wait while the bank loads; the channels start empty.
    SoundReady = 0;
    StopAllSoundEffects();
    if (name) LoadBank(name);
    InstallCommonTables();
    SoundEffectTables[0] = table;
    SoundReady = 1;
}

void LoadStageSoundBank(const char* name, const SeTable* table) { LoadModeSoundBank(name, table); }

void LoadBossSoundBank(const char* name, const SeTable* table, int32_t) {
    RecordSoundCall("LoadBossSoundBank");
    LoadModeSoundBank(name, table);
}

void LoadEventSoundBank(const char* name) {
    RecordSoundCall("LoadEventSoundBank");
    if (!name) return;
    SoundReady = 0;
    StopAllSoundEffects();
    if (name[0] == 'e') LoadBank("e_test.mlt");
    LoadBank((std::string(name) + (std::strchr(name, '.') ? "" : ".mlt")).c_str());
    SoundReady = 1;
}

const SeTable* StageSoundEffectTable(int32_t stage) {
    constexpr uint32_t kRows = 256;  // the id's low byte picks the row
    static SeTable table;
    uint32_t count = 0;
    const void* rows = FindCountedTable(StageTableName(StageTable::SoundEffects, stage), kRows, &count);
    if (rows == nullptr) return nullptr;
    table = SeTable{count, static_cast<const SeEntry*>(rows)};
    return &table;
}

void LoadPlayerSoundBanks() {
    RecordSoundCall("LoadPlayerSoundBanks");
    if ((CurrentStage >= 70 && CurrentStage <= 79) || CurrentStage >= 90) return;
    InstallCommonTables();
    // The character banks come with the character sound tables.
}

// ---- vibration --------------------------------------------------------------

int32_t VibrationValue(int32_t value) { return std::clamp(value, kVibrationValueMin, kVibrationValueMax); }

int32_t VibrationStrength(int32_t strength) {
    int32_t s = std::clamp(strength, -7, 7);
    if (s == 1 || s == -1) s *= 2;
    return s;
}

int32_t VibrationFrames(int32_t strength) { return kVibrationFramesByStrength[std::abs(VibrationStrength(strength))]; }

bool VibrationAllowed(int32_t player) {
    if (player < 0 || player >= kVibrationPlayers) return false;
    if (DemoMode != 0 || VibrationEnabled == 0 || SoundPauseFlag != 0) return false;
    if (player == 1 && TwoPlayerMode == 0 && CurrentStage != 90) return false;
    return PlayerUsesPad(player) != 0;
}

void Vibrate(int32_t player, int32_t value, int32_t frames, int32_t strength) {
    RecordSoundCall("Vibrate");
    // Bounded, so that a long run without resets does not grow it for ever (the
    // count above goes on).
    if (VibrateCalls().size() < kVibrateCallsKept) VibrateCalls().push_back({player, value, frames, strength});
    if (!VibrationAllowed(player)) return;
    VibrationState& v = g_vib[player];
    v.value = VibrationValue(value);
    v.strength = VibrationStrength(strength);
    v.framesLeft = frames > 0 ? std::min(frames, 255) : VibrationFrames(strength);
    v.decayTotal = 0;
    MotorsOn(player, v.value, v.strength);
}

void VibrateDecay(int32_t player, int32_t strength, int32_t value, int32_t total) {
    RecordSoundCall("VibrateDecay");
    if (!VibrationAllowed(player) || total <= 0) return;
    VibrationState& v = g_vib[player];
    v.value = VibrationValue(value);
    v.strength = VibrationStrength(strength);
    v.framesLeft = std::min(total, 255);
    v.decayTotal = v.framesLeft;
    MotorsOn(player, v.value, v.strength);
}

void StartVibTask(int32_t port, int32_t mode, int32_t strength, int32_t value, int32_t step, int32_t frames) {
    RecordSoundCall("StartVibTask");
    if (!VibrationAllowed(port)) return;
    VibrationState& v = g_vib[port];
    v.mode = mode;
    v.step = step;
    v.value = VibrationValue(value);
    v.strength = VibrationStrength(strength);
    v.framesLeft = frames > 0 ? std::min(frames, 255) : VibrationFrames(strength);
    v.decayTotal = mode != 0 ? v.framesLeft : 0;
    MotorsOn(port, v.value, v.strength);
}

void StopAllVibration() {
    RecordSoundCall("StopAllVibration");
    for (int32_t p = 0; p < kVibrationPlayers; ++p) {
        if (g_vib[p].framesLeft > 0) ControlPlayerVibration(p, 0, 0, 0);
        g_vib[p] = VibrationState{};
    }
}

int32_t VibrationFramesLeft(int32_t player) {
    return player >= 0 && player < kVibrationPlayers ? g_vib[player].framesLeft : 0;
}

// ---- what the layer keeps --------------------------------------------------

bool SoundLayerPaused() { return g_work != nullptr && g_work->paused != 0; }
int32_t LastVoicePlayed() { return g_lastVoice; }
void SetLastVoicePlayed(int32_t voice) { g_lastVoice = voice; }
int32_t LastVoiceRequested() { return g_lastVoiceRequested; }
void SetLastVoiceRequested(int32_t voice) { g_lastVoiceRequested = voice; }

int SoundCallCount(const char* routine) {
    auto it = Calls().find(routine);
    return it == Calls().end() ? 0 : it->second;
}

void ResetSoundCallRecord() {
    Calls().clear();
    VibrateCalls().clear();
    CallSequence().clear();
}

const std::vector<VibrateCall>& VibrateCallRecord() { return VibrateCalls(); }
const std::vector<std::string>& SoundCallSequence() { return CallSequence(); }
