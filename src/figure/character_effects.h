// The character effects the common player code starts, kept as state-keeping
// tasks until the characters' own effects exist: each lives as long as the
// player state it shows (the confusion stars while the view is remapped, the
// crash stars for half a second).
#pragma once
#include <cstdint>

#include "port/vx_math.h"
#include "src/kernel/task.h"

// Ends when the player's view-remap timer has run out.
Task* ConfuStar(int32_t player);
// The stars of a player who crashed into a wall or was bumped (half a second).
Task* CrashStar(int32_t player);
// A 60-step glow of player 1's character: at `point` when given, else on
// player 1 wherever he goes; it ends early once player 1 is out of play
// (status 0x4000) or gone. Null when no task can be had or there is no
// player 1.
Task* StartCharacterFlash(const VxVector* point);
constexpr int32_t kCharacterFlashFrames = 60;
// A walker's gauge back to full: 10.0, 12.0 for the scientist's walker with
// its shield upgrade; player 1's is 12.0 in stage 29 and 10.0 in stage 20.
// Defined with the walker's loaders (src/figure/walker/walker_load.cpp).
void WalkerSetHealthGauge(int32_t player);
