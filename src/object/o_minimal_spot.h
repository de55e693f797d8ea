// Animal spots, the sliding block and the special volumes.
//
// "POMUPIPE": a pipe; a player who performs contextual action 42 beside it
// (within 13, or 25 when player 0 is a walker) makes it wobble and, 30 frames
// later, a freed animal of kind truncate(scale X) mod 3 pops out of its mouth;
// once per placement (slot flag bit 5). Its ObjectWork's word after the flags
// is the countdown; its velocity- and aux-work slots hold the wobble and its
// speed as plain floats (cleared by the destructor).
//
// "WSMMLS": an invisible box (angle Z bit 0) or ellipsoid with half extents
// scale + 10 turned by angles X and Y; the nearest player inside it who
// performs action 42 frees an animal of kind (angle Z bits 4-7) mod 3 at its
// centre; gone for good afterwards. An extent of 0 or less holds nothing.
//
// "SSS": a block players push, sliding under gravity, pressing switches.
// "STOPLSD": an invisible collision volume of kind 21 (angle Z bit 0: sphere
// of radius scale X, else a form-4 volume of the scale's sizes).
// "STOPLOCKON": an invisible lock-on blocker with an enemy record, kind 22
// (a point) or 23 (angle X bit 0: a box of the position plus and minus the
// scale).
#pragma once
#include <cstdint>

#include "port/vx_math.h"
#include "src/kernel/task.h"

constexpr uint8_t kSpotAction = 42;
constexpr uint16_t kSpotUsedFlag = 0x0020;  // the placement slot's "used" bit
constexpr uint16_t kPipeCountdown = 300;
constexpr uint16_t kPipeReleaseAt = 270;
constexpr float kPipeRadius = 13.0f;
constexpr float kPipeWalkerRadius = 25.0f;
constexpr int32_t kPipeSound = 0x100A;
constexpr uint8_t kStopLsdKind = 21;
constexpr uint8_t kStopLockOnPointKind = 22, kStopLockOnBoxKind = 23;

// Load functions of the object-list rows.
void PomuPipe(Task* task);      // "POMUPIPE", "pomupipe"
void AnimalSpot(Task* task);    // "WSMMLS"
void SlidingBlock(Task* task);  // "SSS"
void StopLsd(Task* task);       // "STOPLSD"
void StopLockOn(Task* task);    // "STOPLOCKON"

void PomuPipeExec(Task* task);
void DisplayPomuPipe(Task* task);
void ReleasePomuPipe(Task* task);
float PomuPipeWobble(const Task* task);
// The animal kind of a pipe of this scale X.
int32_t PomuPipeKind(float scaleX);
// Where the pipe's animal comes out: its model matrix applied to (0, 3, 2).
VxVector PomuPipeMouth(const Task* task);

void AnimalSpotExec(Task* task);
// Whether a world point lies in the spot's volume (false for an extent of 0
// or less).
bool InsideAnimalSpot(const ObjectWork* spot, const VxVector* point);

void SlidingBlockExec(Task* task);
void DisplaySlidingBlock(Task* task);
void ReleaseSlidingBlock(Task* task);

// The range test, then the collision registered for this frame.
void RangeAndRegisterExec(Task* task);
