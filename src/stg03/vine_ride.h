// What the riding vines of stages 3 and 4 (rolling, looping, twining and the
// swinging vines) share about their rider: the bytes of the task's spare
// words they keep state in, the time-stop rule, the forced release, placing
// the rider at the vine's end and turning vectors about Y.
#pragma once
#include <cstdint>

#include "port/vx_math.h"
#include "src/kernel/task.h"

// Byte `index` (0-3) of the task's spare word `word` (its low 32 bits).
uint8_t VineSpareByte(Task* task, int word, int index);
void SetVineSpareByte(Task* task, int word, int index, uint8_t value);

// The time-stop rule: the kept byte (byte 0 of spare word `word`) is cleared
// once TimeStopMask is 0; the vine's motion runs while the kept byte is set or
// TimeStopMask is 0.
bool VineMotionRuns(Task* task, int word);

// Whether the placement slot's saved byte says the vine is gone (a task
// without a placement is never gone); and setting it to 1.
bool VineSlotGone(const Task* task);
void MarkVineSlot(Task* task);

// Whether the rider must let go: its PlayerWork status has 0x4000 or the
// stage has been cleared (StageEnded 1).
bool VineRiderForcedOff(int32_t player);

// The length of the player's velocity (0 without one).
float VinePlayerSpeed(int32_t player);

// The vine's hold frame: translate(tip), turn about Z by -angleB, about X by
// angleA + 0x8000, about Y by `turnY` (zero angles skipped), applied to
// `offset`.
VxVector VineHoldPoint(const VxVector& tip, int32_t angleA, int32_t angleB, int32_t turnY, const VxVector& offset);
// Places the rider there and sets its ObjectWork angles.
void PlaceVineRider(int32_t player, const VxVector& at, int32_t angleX, int32_t angleY, int32_t angleZ);

// `v` turned about Y by the angle (as the matrix stack turns it).
VxVector VineTurnY(const VxVector& v, int32_t angle);

// ---- The chains' models and drawing ----
struct VineChainShape;
struct VxObject;
// The stage's static chain of the shape (3 or 4) with the stage's vine piece
// (the data's "VinePiece" node over a chunk model) on every model node, or
// the built-in stand-in when the data has none (said once). Null for an
// unknown stage or shape.
VxObject* RideVineStaticChain(const VineChainShape& shape, int32_t stage);
// Sets the vines' texture list (when the data has one) and draws the node
// copies at the current matrix: through the chunk-model walk, or a plain box
// at every model node when the copies carry the stand-in.
void DrawRideVineChain(VxObject* nodes, int32_t count);
