// FIREBALL (stage 40's row 75): a ball of fire hanging in the course. It
// spins and sheds red sparks; a player coming within scale x + 30 lights its
// fuse, and the ball pulses red and bursts into rock fragments when the fuse
// count passes 60, or at once when a player touches it. A burst ball clears
// its placement's active and loaded bits, so that it never comes back; the
// fuse burns on once lit, whoever stays near.
//
// Task record: the ObjectWork (its word after the flags is the fuse count, 0
// until lit, then counting frames from 1) and one collision sphere (class 4).
// The models are the running stage's (src/stg30/space_data.h): the ball
// (FireBall, a chunk model), its texture list, and the large and small
// fragments with their lists; a missing ball draws a plain box of its size.
#pragma once
#include <cstdint>

#include "src/kernel/task.h"

namespace stg30 {

constexpr float kFireballRadius = 32.0f;        // the collision sphere's
constexpr float kFireballTriggerReach = 30.0f;  // added to scale x
constexpr int32_t kFireballFuseFrames = 60;     // the burst comes when the count is above this
constexpr int32_t kFireballPieces = 20;
constexpr int32_t kFireballLargePieces = 5;  // pieces 0-4; the rest are small
constexpr int32_t kFireballBurstEffect = 0x000C;
constexpr int32_t kFireballBurstVolume = 60;
constexpr int32_t kFireballSpinX = 65, kFireballSpinY = 81;  // angle units a frame
constexpr float kFireballSparkChance = 0.2f;
constexpr uint32_t kFireballSparkColour = 0xFF3020FFu;
constexpr uint32_t kFireballHotColour = 0xFFFF2020u;
constexpr int32_t kFireballPulseStep = 1280;  // angle units a fuse frame
constexpr float kFireballPieceFloor = -100000.0f;
constexpr uint32_t kFireballPieceFlags = 0x2000;  // vertex alpha fades

// The ball's colour at fuse count `fuse`: white at 0, else white toward
// kFireballHotColour by max(0, sin(1280 x fuse)).
uint32_t FireballFuseColour(int32_t fuse);

void LoadFireball(Task* task);  // "FIREBALL"
void FireballExec(Task* task);
void FireballDisplay(Task* task);

}  // namespace stg30
