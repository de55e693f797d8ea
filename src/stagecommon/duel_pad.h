// The virtual pad of the duel stages: the computer's fighter is player 1, and
// each duel's control task drives it by writing player 1's analog record and
// jump and action bytes once a logic step, after the pads were read and
// before the player tasks run. The bearing the controls steer by and the
// "faces within" test are here too, so every duel steers alike.
#pragma once
#include <cstdint>

#include "port/vx_math.h"

struct BossTitleGlyph;
struct ObjectWork;
struct PlayerWork;

// The player whose pad the duel controls write.
constexpr int32_t kDuelPadPlayer = 1;

// The bearing from A towards B: 0x4000 - atan2(B.x - A.x, B.z - A.z) in angle
// units, the arctangent truncated toward zero, as a signed 16-bit angle.
// Written into the stick it makes the character run from A towards B.
int32_t DuelSteerAngle(const VxVector& from, const VxVector& to);

// Whether the looker's Y angle lies within `window` (exclusive) of the bearing
// from the looker to `target`, the difference taken as a signed 16-bit angle.
bool DuelFacesWithin(const ObjectWork* looker, const VxVector& target, int32_t window);

// Whether a player's two contact bits are both clear: the player touches no
// ground (the two ground bits of its ObjectWork flags). False for an absent
// player.
bool DuelContactBitsClear(int32_t player);

// ---- Writing player 1's pad ----
// The stick: the angle (kept as a signed 16-bit angle) and the strength 0..1.
void DuelPadStick(int32_t angle, float magnitude);
// The stick towards `to` from `from` (the bearing) with the strength.
void DuelPadSteer(const VxVector& from, const VxVector& to, float magnitude);
// Jump pressed and held this step.
void DuelPadJumpPress();
// Jump held this step (the pressed byte left as it is).
void DuelPadJumpHold();
// Jump held and not pressed this step.
void DuelPadJumpHoldOnly();
// Jump neither pressed nor held.
void DuelPadJumpRelease();
// Action pressed and held this step.
void DuelPadActionPress();
// Action held and not pressed this step.
void DuelPadActionHoldOnly();

// ---- Shared by the duel controls ----

// Both fighters' records: the user's (player 0) and the opponent's (the pad's
// player).
struct DuelFighters {
    ObjectWork* hero;
    PlayerWork* heroWork;
    ObjectWork* opp;
    PlayerWork* oppWork;
};
// Fills `f`; true when all four records are there.
bool TakeDuelFighters(DuelFighters* f);

// A letter of a duel's caption, `size` square on screen and in its texture,
// each shown for 8 frames: the first letter names its texture, the rest give 1
// ("previous plus one").
BossTitleGlyph DuelCaptionGlyph(uint32_t texture, int16_t size);
