// The gravity cylinders' managers: one "ManGCylExecutor" task per player
// (level 0, so it runs before the cylinders' volumes each frame) that
// arbitrates overlapping cylinder zones by their priority bytes.
//
// Each manager keeps a claim word in its task's second spare word: the low
// half is the lowest priority claimed so far in the current frame (256:
// none), the high half the previous frame's winner. Every frame the manager
// puts the player's gravity back through its reset when nothing was claimed
// during the last frame, promotes the lowest claim to last frame's winner and
// clears the player's override flag; only a volume whose priority won the
// previous frame steers gravity, and once one has carried the player no
// other steers that player in the same frame.
//
// Stage 40's cylinders keep a manager for each player and reset with
// `ResetPlayerGravity` (the axis code kept); the test stage's cylinder keeps
// one for player 0 and resets with `ResetGravity`. The reset is the
// manager's own, given when it is started.
#pragma once
#include <cstdint>

#include "port/vx_math.h"

struct Task;

constexpr int32_t kGCylPlayers = 2;
constexpr uint32_t kGCylClaimStart = 0x01000100u;
constexpr uint32_t kGCylNoClaim = 256;
// The previous winner read when a player has no manager.
constexpr int32_t kGCylNoWinner = 0xFF;

// The reset a manager calls when nothing claimed its player last frame.
using GCylGravityReset = void (*)(int32_t player);

// Starts player `player`'s manager when it has none (a failed creation
// leaves none); returns the manager or null.
Task* StartPlayerGCylManager(int32_t player, GCylGravityReset reset);
void ManGCylExecutor(Task* task);
void PlayerGCylManagerDestroy(Task* task);

// The player's manager (null when none), its claim word (kGCylClaimStart
// read without one), last frame's winning priority (the claim word's high
// half: kGCylNoClaim when nothing was claimed; kGCylNoWinner without a
// manager), a claim for this frame (kept when lower than the claims so far)
// and the override flag.
Task* GCylManager(int32_t player);
uint32_t GCylClaimWord(int32_t player);
int32_t GCylPreviousWinner(int32_t player);
void GCylClaim(int32_t player, int32_t priority);
bool GCylOverridden(int32_t player);
void GCylSetOverride(int32_t player);

// Player `player`'s gravity set: player 0's is the first set of Gravity,
// player 1's the second (direction2, extra). The vector, and its angles
// worked out from it: x = asin(-g.z), z = atan2(g.x, -g.y), in angle units
// truncated.
VxVector PlayerGravityVector(int32_t player);
void SetPlayerGravityFromVector(int32_t player, const VxVector& g);
// (0, -1, 0) and angles 0 for the player's set; the axis code is kept.
void ResetPlayerGravity(int32_t player);
