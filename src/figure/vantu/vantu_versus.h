// The hero family's two-player specials: the per-frame check that turns an
// earned special level into an action request, and the four specials it
// leads to (the attacker's speed-up, the wind cutter that hits the other
// player, the time stop that freezes the other player, and the pink
// sprinter's flash that takes the other player's input away). Each special
// is a small task with its own work record, counter and destructor; the time
// stop and the flash draw a translucent quad over the victim's half of the
// screen with a countdown of the seconds left.
//
// The levels, hold-offs and handicap are the score module's (`SpecialReady`,
// `SpecialCooldown`, `GetVersusHandicapLevel`); the frozen players are
// `FrozenPlayersMask` and the players' input switches `PlayerControlEnabled`.
#pragma once
#include <cstdint>

#include "src/kernel/hud_state.h"
#include "src/kernel/task.h"
#include "src/player/player_input.h"

struct ObjectWork;
struct PlayerWork;

// The manager work records (in the task's user work).
struct WindCutterWork {
    uint8_t victim;
    uint8_t attacker;
    uint16_t counter;
};
static_assert(sizeof(WindCutterWork) == 4, "the wind cutter's work is 4 bytes");
struct TimeStopWork {
    uint8_t attacker;
    uint8_t victim;
    uint16_t counter;  // starts at 1
    uint16_t duration;
};
static_assert(sizeof(TimeStopWork) == 6, "the time stop's work is 6 bytes");
struct FlashWork {
    uint8_t victim;
    uint8_t pad;
    uint16_t counter;  // starts at 0; 20 frames of lead-in
    uint16_t duration;
};
static_assert(sizeof(FlashWork) == 6, "the flash's work is 6 bytes");

// The mash buttons: any of them going down shortens a time stop or a flash
// by 5 frames in that frame.
constexpr uint32_t kVersusMashBits = 0x306FE;
// Whether one of them went down for the player this frame.
inline bool VersusMashed(int32_t player) { return (ControlRecords[player & 7].pressed & kVersusMashBits) != 0; }
// The duel is between players 0 and 1: whether a player is one of them, and
// the other one.
inline bool IsDuelPlayer(int32_t player) { return player == 0 || player == 1; }
inline int32_t OtherDuelPlayer(int32_t player) { return player == 0 ? 1 : 0; }
constexpr int32_t kWindCutterFrames = 60;

// The running flash (one in the whole game) or null.
extern Task* CurrentTamskFlashTask;
// The countdown numbers of the time stop and the flash.
extern HudNumber TimeStopCountdown;
extern HudNumber FlashCountdown;
// The digger family's power flash countdown (the third of these records).
extern HudNumber PowerFlashCountdown;

// `CheckVantu2PSpecialAttack` and `StartVantu2PSpecial` (the request
// handler's entry: 1 for requests 84-86, also when the special could not be
// made, its level being used up all the same) are declared with the other
// support routines (vantu_support.h).

void StartVantu2PSpeedUp(PlayerWork* work, ObjectWork* object);
void StartVantu2PWindCutter(PlayerWork* work);
void StartVantu2PTimeStop(PlayerWork* work);
void StartTamsk2PTamskFlash(PlayerWork* work);

// Task callbacks.
void EndVantu2PSpeedUp(Task* task);
void Vantu2PWindCutterMan(Task* task);
void Vantu2PTimeStopMan(Task* task);
void DrawVantu2PTimeStop(Task* task);
void EndVantu2PTimeStop(Task* task);
void Tamsk2PTamskFlashMan(Task* task);
void DrawTamsk2PTamskFlash(Task* task);
void EndTamsk2PTamskFlash(Task* task);

// The overlay of a victim's countdown: the quad over the victim's half of the
// screen (the whole screen outside versus play) in `colour` with the source
// and destination blend codes given, then the codes set back to 4 and 5, and
// `number` showing ceil((duration - counter) / 60) at x 128 (victim 0) or 448
// (victim 1), 32 less below 10, widened with the screen.
void DrawVersusSpecialOverlay(int32_t victim, int32_t duration, int32_t counter, uint32_t colour, int32_t source,
                              int32_t destination, HudNumber* number);
// The overlay's quad alone (no countdown): over `player`'s half of the screen,
// the whole screen outside versus play; the codes set back to 4 and 5.
void DrawVersusSpecialTint(int32_t player, uint32_t colour, int32_t source, int32_t destination);
