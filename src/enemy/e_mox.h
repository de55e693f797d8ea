// MOX THE CAT, the posing bystander: it stands at its placement and loops one
// of 24 poses chosen by the placement's x scale (cut toward zero; values
// outside 0 to 23 give 0). It has no collision, cannot be hurt, never moves,
// and is not wanted in two-player play.
//
// ObjectWork use: the byte after the kind byte (`character`) the pose, the
// word after the flags (`spare`) the timer word.
#pragma once
#include <cstdint>

#include "port/vx_object.h"
#include "src/enemy/enemy.h"
#include "src/kernel/task.h"

constexpr uint8_t kMoxLoad = 0;
constexpr uint8_t kMoxPosing = 1;
constexpr uint8_t kMoxPosingAlt = 2;  // pose 1
constexpr uint8_t kMoxLeaving = 3;    // both entered only from outside
constexpr uint8_t kMoxLeft = 4;

// The load function of the row "MOX THE CAT".
void EMox(Task* task);
void EMoxExec(Task* task);
void DisplayEMox(Task* task);

// The pose of an x scale, and the motion row a pose plays.
int32_t MoxPoseOfScale(float scaleX);
int32_t MoxRowOfPose(int32_t pose);
const EnemyMotionEntry* MoxMotionTable();
VxObject* MoxModelTree();
// The body's colour as drawn (pictures test it).
extern const uint8_t kMoxBodyColour[3];
extern EnemyTexHolder MoxTexHolder;  // "E_MOXTEX"
