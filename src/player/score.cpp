#include "src/player/score.h"

#include <algorithm>
#include <cstring>

#include "port/qtx_platform.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/hud_state.h"
#include "src/player/player.h"
#include "src/kernel/save_record.h"
#include "src/kernel/sequence.h"
#include "src/sound/sound.h"
#include "src/player/stage_clear.h"
#include "src/kernel/task.h"

StageCounters LiveCounters = {};
StageCounters HudCounters = {};
uint32_t StageLogicFrames = 0;
uint8_t SpecialReady[2][3] = {};
uint8_t SpecialCooldown[2] = {};
int16_t CarriedRingTotal = 0;
int16_t StageRingTotal = 0;
int16_t HudStageRingTotal = 0;
uint8_t StageStartTime[3] = {};
ChainCounterRecord ChainSavedCounters = {};
int32_t ChainValues[2] = {};
uint8_t MissionCountdownActive = 0;
uint8_t MissionCountdown[3] = {};
int16_t ScatteredRingCount = 0;
int16_t HudScatteredRingCount = 0;
int32_t EnemyChainCount = 0;

void ResetStageCounters() {
    std::memset(&LiveCounters, 0, sizeof LiveCounters);
    const int32_t rings = CurrentStage == 66 ? 50 : 0;
    LiveCounters.rings[0] = rings;
    LiveCounters.rings[1] = rings;
    LiveCounters.lives[0] = 4;
    LiveCounters.lives[1] = 4;
    HudCounters = LiveCounters;
    std::memset(SpecialReady, 0, sizeof SpecialReady);
    std::memset(SpecialCooldown, 0, sizeof SpecialCooldown);
    CarriedRingTotal = StageRingTotal = HudStageRingTotal = 0;
    std::memset(StageStartTime, 0, sizeof StageStartTime);
    ScatteredRingCount = HudScatteredRingCount = 0;
    EnemyChainCount = 0;
    MissionCountdownActive = 0;
    HudFlags = 0;
}

void ResetRings() {
    // The final boss fight starts both super forms with 50, as the counters' reset does.
    const int32_t rings = CurrentStage == 66 ? 50 : 0;
    LiveCounters.rings[0] = LiveCounters.rings[1] = rings;
    HudCounters.rings[0] = HudCounters.rings[1] = rings;
}

uint8_t PlayRingCollectSound(int32_t player) {
    constexpr int32_t kRingSound = 0x8005;
    uint8_t channel = PlaySoundEffect(kRingSound, 0, 0, 0);
    if (channel == kSoundRefused) return channel;
    const int32_t rings = player == 1 ? LiveCounters.rings[1] : LiveCounters.rings[0];
    SoundChannel& c = SoundChannels[channel];
    c.pan = static_cast<int8_t>(rings % 2 == 0 ? -127 : 127);
    c.volumeOffset = 127;
    c.mode |= 0x80;
    return channel;
}

void AddRings(int32_t player, int32_t count) {
    if (player < 0 || player > 1) return;
    const int32_t before = LiveCounters.rings[player];
    const int32_t after = std::clamp(before + count, 0, kRingMax);
    LiveCounters.rings[player] = after;
    HudCounters.rings[player] = after;
    if (TwoPlayerMode == 0) {
        const int32_t hundreds = after / 100 - before / 100;
        if (hundreds > 0) AddLives(player, hundreds);
        return;
    }
    bool readied = false;
    for (int32_t level = 1; level <= 3; ++level) {
        const int32_t mark = level * 10;
        if (before < mark && after >= mark) {
            SpecialReady[player][level - 1] = 1;
            readied = true;
        }
    }
    if (readied) SpecialCooldown[player] = kSpecialHoldOff;
}

void AddLives(int32_t player, int32_t count) {
    if (player < 0 || player > 1) return;
    const int32_t lives = std::clamp(LiveCounters.lives[player] + count, 0, kLivesMax);
    LiveCounters.lives[player] = lives;
    HudCounters.lives[player] = lives;
    if (count > 0) PlaySoundEffect(kLifeUpEffect, 0, 0, 0);
}

void AddScore(int32_t points) {
    const PlayerWork* p0 = PlayerWorks[0];
    int64_t add = points;
    if (p0 != nullptr && (p0->status & kPlayerStatusInvincible) != 0) add *= 2;
    const int64_t total = std::clamp<int64_t>(int64_t(LiveCounters.score) + add, 0, kScoreMax);
    LiveCounters.score = int32_t(total);
    HudCounters.score = LiveCounters.score;
}

void SetStageTime(int32_t minutes, int32_t seconds, int32_t frames) {
    LiveCounters.minutes = static_cast<uint8_t>(minutes);
    LiveCounters.seconds = static_cast<uint8_t>(seconds);
    LiveCounters.frames = static_cast<uint8_t>(frames);
    HudCounters.minutes = LiveCounters.minutes;
    HudCounters.seconds = LiveCounters.seconds;
    HudCounters.frames = LiveCounters.frames;
}

void ResetStageTimer() { SetStageTime(StageStartTime[0], StageStartTime[1], StageStartTime[2]); }

void SaveChainCounters() {
    ChainSavedCounters.rings[0] = LiveCounters.rings[0];
    ChainSavedCounters.rings[1] = LiveCounters.rings[1];
    ChainSavedCounters.score = LiveCounters.score;
    ChainSavedCounters.minutes = LiveCounters.minutes;
    ChainSavedCounters.seconds = LiveCounters.seconds;
    ChainSavedCounters.frames = LiveCounters.frames;
}

void RestoreChainCounters() {
    const ChainCounterRecord& c = ChainSavedCounters;
    for (int p = 0; p < 2; ++p) LiveCounters.rings[p] = HudCounters.rings[p] = std::clamp(c.rings[p], 0, kRingMax);
    LiveCounters.score = HudCounters.score = std::clamp(c.score, 0, kScoreMax);
    StageStartTime[0] = c.minutes;
    StageStartTime[1] = c.seconds;
    StageStartTime[2] = c.frames;
    ResetStageTimer();
}

void ResetChainCounters() {
    LiveCounters.rings[0] = LiveCounters.rings[1] = 0;
    HudCounters.rings[0] = HudCounters.rings[1] = 0;
    LiveCounters.score = HudCounters.score = 0;
    std::memset(StageStartTime, 0, sizeof StageStartTime);
    ResetStageTimer();
}

void ClearChainCounters() {
    ChainSavedCounters = ChainCounterRecord{};
    ChainValues[0] = ChainValues[1] = 0;
}

void SetUpStageTimers() {
    MissionCountdownActive = MissionNumber == 3 ? 1 : 0;
    MissionCountdown[0] = MissionCountdownActive != 0 ? kMissionCountdownMinutes : 0;
    MissionCountdown[1] = MissionCountdown[2] = 0;
}

void StepStageClock() {
    if (HudClockFlag != 1 || StageClockStopped != 0) return;
    StageCounters& c = LiveCounters;
    if (c.minutes >= 99 && c.seconds >= 59 && c.frames >= 59) return;
    if (++c.frames >= 60) {
        c.frames = 0;
        if (++c.seconds >= 60) {
            c.seconds = 0;
            ++c.minutes;
        }
    }
    HudCounters.minutes = c.minutes;
    HudCounters.seconds = c.seconds;
    HudCounters.frames = c.frames;
}

void AddScatteredRing() {
    if (ScatteredRingCount < INT16_MAX) ++ScatteredRingCount;
    HudScatteredRingCount = ScatteredRingCount;
}

namespace {

// Player 0 in an action whose destroyed enemies form a chain.
bool InChainAction() {
    const ObjectWork* work = PlayerObjectWorks[0];
    if (work == nullptr) return false;
    if (work->action == 6) return true;
    return work->action >= 60 && work->action <= 69 && (MissionNumber == 0 || MissionNumber == 1);
}

// The countdown of mission 3, one frame per logic step while the clock runs;
// reaching 0 ends the play as a miss.
void StepMissionCountdown() {
    if (MissionCountdownActive == 0 || HudClockFlag != 1 || StageClockStopped != 0) return;
    uint8_t* t = MissionCountdown;
    if (t[0] == 0 && t[1] == 0 && t[2] == 0) return;
    if (t[2] > 0) {
        --t[2];
    } else {
        t[2] = 59;
        if (t[1] > 0) {
            --t[1];
        } else {
            t[1] = 59;
            --t[0];
        }
    }
    if (t[0] == 0 && t[1] == 0 && t[2] == 0 && StageEnded == 0 && PlayInterruptCode == InterruptNone)
        PlayInterruptCode = InterruptMiss;
}

}  // namespace

void CountDestructedEnemy(int32_t points) {
    AddScore(points);
    if (TwoPlayerMode != 0 || !InChainAction()) return;
    ++EnemyChainCount;
}

namespace {
uint8_t HandicapLevels[2] = {};
}  // namespace

int32_t GetVersusHandicapLevel(int32_t player) { return player == 0 || player == 1 ? HandicapLevels[player] : 0; }

void SetVersusHandicapLevel(int32_t player, int32_t level) {
    if ((player == 0 || player == 1) && level >= 0 && level <= 7) HandicapLevels[player] = uint8_t(level);
}

void ScoreStep() {
    if (LiveCounters.freeze == 0) ++StageLogicFrames;
    StepStageClock();
    StepMissionCountdown();
    if (EnemyChainCount != 0 && !InChainAction()) EnemyChainCount = 0;
    for (uint8_t& c : SpecialCooldown)
        if (c > 0) --c;
}

void UnlockAchievement(int32_t number, int32_t user) {
    if (number < 1 || number > kAchievementCount) return;  // achievements 1-15 only
    if (SaveOwnerAccount() != PlatformAccountNumber) return;
    QTXWAchievement::GetInstance()->QueueUnlock(user, number - 1);
}
