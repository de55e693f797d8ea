// The character effects the common player code starts, kept as state-keeping
// tasks until the characters' own effects exist: each lives as long as the
// player state it shows (a barrier while its status bit is set, the
// invincibility for its fixed time, the confusion stars while the view is
// remapped), and the walkers' health gauge refill.
#pragma once
#include <cstdint>

#include "src/task.h"

// How long the invincibility lasts, in logic steps.
constexpr int32_t kInvincibilityFrames = 1261;

// The thunder (status 0x0002) and the normal (0x0001) barrier of the player;
// null when the task cannot be made.
Task* TBarrier(int32_t player);
Task* NBarrier(int32_t player);
// Clears status bit 0x8000 of the player when its time is over.
Task* StartInvincibilityEffect(int32_t player);
// Ends when the player's view-remap timer has run out.
Task* ConfuStar(int32_t player);
// The stars of a player who crashed into a wall or was bumped (half a second).
Task* CrashStar(int32_t player);
// A walker's gauge back to full: 10.0, 12.0 for the scientist's walker with
// its shield upgrade; player 1's is 12.0 in stage 29 and 10.0 in stage 20.
void WalkerSetHealthGauge(int32_t player);
