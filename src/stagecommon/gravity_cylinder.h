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

// ---- "G CYL": the test stage's gravity cylinder ----
//
// A cylinder player 0 runs around: inside its zone (|y| within |scale y| of
// the centre in the cylinder's frame, nearer the axis than |scale z|) the
// cylinder claims player 0's manager with its priority (the Y angle's low
// byte); the one that won the previous frame turns gravity toward its axis
// and, while the player touches its collision, carries the player round the
// axis by its carrying speed (the X angle) each frame. Its manager resets
// with `ResetGravity` (the axis code included). A player on the axis itself
// (nearer than kGCylAxisNear) gets nothing from it: there is no direction
// toward the axis there.
struct CollisionShape;
struct VxObject;

constexpr float kGCylAxisNear = 0.01f;
// The share of gravity added to the carried displacement.
constexpr float kGCylGravityShare = 0.1f;
// The collision shape: form 2, kind 17, class mask 0x77, strength 0xE0,
// flags 0x302200, class 4; sizes a = scale x, b = scale y.
constexpr uint8_t kGCylShapeKind = 17;
constexpr uint32_t kGCylShapeFlags = 0x302200u;
// The draw's colour override (A, R, G, B) and material words.
constexpr float kGCylColour[4] = {1.0f, 0.9f, 0.8f, 0.7f};
constexpr uint32_t kGCylDrawFlagsSet = 0x810u;
constexpr uint32_t kGCylDrawFlagsCleared = 0x320u;
constexpr uint32_t kGCylStripOr = 0x800u;
constexpr uint32_t kGCylPlainColour = 0xFFE6CCB3u;

// The shared unit model (a one-node chunk-model tree about the origin,
// bounding radius 1.414) in the data module as "korvaleUnitCylinder", or the
// test's record; null when the data lacks it (a plain box stands in, said
// once).
extern VxObject* GCylUnitModelOverride;
VxObject* GCylUnitModel();

// Starts player 0's manager (resetting with ResetGravity) when it has none.
Task* EnsureGCylManager();
void LoadObjectGCyl(Task* task);
void ObjectGCylExec(Task* task);
void ObjectGCylDisplay(Task* task);
