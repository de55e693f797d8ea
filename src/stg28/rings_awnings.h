// Stage 28's ring wheel and awning.
//
// HANGRING (row 89; rows 15, 18, 23, 24, 26 and 59 are the common rings): a
// ring wheel between two hubs turning about its local x axis. Placement:
// position; angles y and z orient the axle; angle x is the current turn;
// parameter x the extra width w; parameter z the speed (angle x grows by
// trunc(parameter z x 256) a frame). Four shapes (two rods, two end spheres
// at +-(70 + w)) and five spoke children (spoke angle k x 6553 in the
// child's first spare word) that follow the ring's turn.
//
// AWNING (row 79): a wall shelf with three burning flames (frames f, f + 5,
// f + 10 mod 16); a land node from the stage's template (none without a
// free node: no write, no nearness test), the three flame shapes and a
// crackle 20 units out along its facing and 20 up.
#pragma once
#include <cstdint>

#include "port/vx_math.h"
#include "src/kernel/task.h"

namespace stg28 {

constexpr int32_t kHangRingSpokes = 5;
constexpr int32_t kHangRingSpokeStep = 6553;
constexpr float kHangRingSphereX = 70.0f;  // + w
constexpr float kAwningNear = 310.0f;
constexpr float kAwningSoundOut = 20.0f;
constexpr uint32_t kAwningAttribute = 0x00000001u;

// The turn a ring's parameter z adds a frame (16-bit).
int32_t HangRingTurnStep(float parameterZ);

void LoadHangRing(Task* task);  // "HANGRING"
void HangRingExec(Task* task);
void HangRingDisplay(Task* task);
void HangRingSpokeExec(Task* task);
void LoadAwning(Task* task);  // "AWNING"
void AwningExec(Task* task);
void AwningDisplay(Task* task);
void AwningFlameDisplay(Task* task);

}  // namespace stg28
