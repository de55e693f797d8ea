// The enemy motion controller: the enemy names a row of its motion table in
// `requested`; the controller blends from the playing motion to it over a few
// updates, then plays the new motion in the row's play mode (loop, once then
// the follow-up row, once and hold, backwards, or at the enemy's speed).
// Every enemy exec updates it once per frame unless frozen. The record lives
// at the end of `EnemyWork` (src/enemy/enemy.h).
//
// A motion of no frames (or a row without a motion) is a still pose at frame
// 0: nothing loops or divides by its length.
#pragma once
#include <cstdint>

#include "src/enemy/enemy.h"

// `EnemyMotionControl::events` values.
constexpr uint8_t kEnemyMotionEnded = 1;   // the end was reached or the row moved on
constexpr uint8_t kEnemyMotionEnding = 2;  // the last frame comes within one more step

// One update: accepts a change of row, blends, advances the frame by the
// row's play mode and moves on to follow-up rows.
void UpdateEnemyMotion(EnemyMotionControl* control);
// Draws `object` (the current matrix) posed by the controller: while blending
// the two motions of the blend mixed by the ratio, otherwise the current
// row's motion at the frame. Nothing without a table or an object.
void DrawEnemyMotion(const EnemyMotionControl* control);
