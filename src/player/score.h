// Score, rings, timers and the HUD, the message windows and text surfaces, and
// the game side of achievements.
//
// The counters and their HUD mirror live here; the HUD's drawing is src/hud,
// the message windows src/message_window, the text surfaces (rendered with the
// TrueType fonts) src/text_surface and the result screens src/result_screen.
// The achievement queue goes to the platform client.
#pragma once
#include <cstdint>

#include "port/pad.h"           // PadSwapPlayer
#include "port/qtx_platform.h"  // PlatformAccountNumber
#include "src/kernel/message_window.h"
#include "src/kernel/text_surface.h"

// Live counters and their HUD mirror.
struct StageCounters {
    int32_t rings[2];
    int32_t lives[2];
    int32_t score;
    uint8_t minutes, seconds, frames, freeze;
};
extern StageCounters LiveCounters;
extern StageCounters HudCounters;
void ResetStageCounters();  // rings 0 (50 on stage 66), lives 4, score and timers 0
void ResetRings();
constexpr int32_t kRingMax = 999;
constexpr int32_t kLivesMax = 99;
constexpr int32_t kScoreMax = 99999999;
constexpr int32_t kSpecialHoldOff = 60;
constexpr int32_t kLifeUpEffect = 0x1008;
// Adds (or with a negative count removes) rings, kept within 0-999. One-player
// play: each new hundred is a life. Versus: crossing 10, 20 and 30 readies the
// special of that level and sets the player's hold-off to 60.
void AddRings(int32_t player, int32_t count);
// The ring sound (0x8005), panned left or right by the parity of the player's
// ring count; the channel, or kSoundRefused.
uint8_t PlayRingCollectSound(int32_t player);
// Adds lives, kept within 0-99, with the life-up sound when count > 0.
void AddLives(int32_t player, int32_t count);
// Adds to the score, capped at 99,999,999; doubled while player 0's status has
// its top bit (invincible) set.
void AddScore(int32_t points);
// Two-player specials: ready flags of levels 1-3 per player, and the hold-off
// before one may be offered (counted down by ScoreStep).
extern uint8_t SpecialReady[2][3];
extern uint8_t SpecialCooldown[2];
// The ring totals: carried over between restarts, and the stage's with its HUD copy.
extern int16_t CarriedRingTotal;
extern int16_t StageRingTotal;
extern int16_t HudStageRingTotal;
void SetStageTime(int32_t minutes, int32_t seconds, int32_t frames);
// The stage timer's start values (0'00"00 but in the final chain, whose time
// runs on from stage to stage). ResetStageTimer sets the live time and its HUD
// mirror from them.
extern uint8_t StageStartTime[3];  // minutes, seconds, frames
void ResetStageTimer();

// The final chain (stages 34-38): the rings, score and time saved at the
// chain's start, and two further chain values, zeroed with them.
struct ChainCounterRecord {
    int32_t rings[2];
    int32_t score;
    uint8_t minutes, seconds, frames, spare;
};
extern ChainCounterRecord ChainSavedCounters;
extern int32_t ChainValues[2];
// Saves the live rings, score and time as the chain's.
void SaveChainCounters();
// Copies the chain's saved rings, score and time back into the live counters
// and their HUD mirror; the time becomes the stage timer's start values.
void RestoreChainCounters();
// A fresh chain: the live rings, score and time (and the timer's start values)
// reset. Lives stay.
void ResetChainCounters();
// The saved copies and the two further chain values zeroed.
void ClearChainCounters();

// Mission timers. Mission 3 plays against a game-over countdown (the stage's,
// by default 10'00"00): counted down with the stage clock; at 0 the play ends
// as a miss.
constexpr uint8_t kMissionCountdownMinutes = 10;
extern uint8_t MissionCountdownActive;
extern uint8_t MissionCountdown[3];  // minutes, seconds, frames left
void SetUpStageTimers();

// The scattered rings a bomb or a monkey throws: one each, with the HUD copy;
// restart points save the count. Reset with the stage counters.
extern int16_t ScatteredRingCount;
extern int16_t HudScatteredRingCount;
void AddScatteredRing();

// An enemy destroyed: its points go to the score; in one-player play while
// player 0 is in a jump (action 6, or actions 60-69 in missions 0 and 1) the
// chain of enemies destroyed in that jump starts or grows. The chain ends when
// the player leaves those actions (checked each logic step).
extern int32_t EnemyChainCount;
void CountDestructedEnemy(int32_t points);

// The versus handicap level 0-7 of a player. No rule for it is given: every
// player is level 0 (players outside 0-1 too) unless a level was set for
// players 0 and 1 (tests set it; levels outside 0-7 are ignored).
int32_t GetVersusHandicapLevel(int32_t player);
void SetVersusHandicapLevel(int32_t player, int32_t level);
// Per logic step: the stage's logic-frame counter + 1 unless frozen, and the
// specials' hold-offs counted down.
void ScoreStep();
// The stage clock's step (from ScoreStep): frames, seconds, minutes up to 99'59"59.
void StepStageClock();
extern uint32_t StageLogicFrames;

// The message windows are src/kernel/message_window.h's.

// The two-player swap value (PadSwapPlayer) is the pads' (port/pad.h).

// Platform account and achievements (the signed-in account number,
// PlatformAccountNumber, is the platform client's: port/qtx_platform.h).
// 1-based achievement number: queued (index number - 1) when the save record's
// owner account (src/kernel/save_record.h) is the signed-in account, else ignored.
// Numbers outside 1-15 are ignored.
constexpr int32_t kAchievementCount = 15;
void UnlockAchievement(int32_t number, int32_t user);

// The result screens and the stage-name display are the front end's
// (src/frontend/result_screen.h), started through src/kernel/frontend_hooks.h.
