// The radio-cassette of the dark garden: a creature reaching out to it (a
// touch field of kind 175) switches it on; it plays one of four tunes as a
// jingle, bounces to the music and tells the creatures around that it plays
// (a field of kind 202). A touch of kind 177 while it plays changes to the
// next tune; it stops 3,601 frames after a tune started and the garden music
// comes back. Creatures listen from a spot behind it.
#pragma once
#include <cstdint>

#include "port/vx_math.h"

struct Task;

// The radio's states (its ObjectWork action byte).
enum AlRadicaseState : uint8_t {
    kRadicaseOff = 0,
    kRadicaseSwitchOn = 1,  // the tune is chosen on this frame
    kRadicaseStop = 2,      // the garden music comes back on this frame
    kRadicaseTune1 = 3,
    kRadicaseTune2 = 4,
    kRadicaseTune3 = 5,
    kRadicaseTune4 = 6,
};

// The radio's registry kind in the toy category.
constexpr int32_t kRadicaseRegistryKind = 3;
// Frames a tune plays before the radio stops (its state becomes 2).
constexpr int32_t kRadicasePlayFrames = 3601;

// The one radio (null when none runs); its destructor clears it.
extern Task* ALO_RadicaseTask;

// The radio task ("ALO_RadicaseExecutor", level 4, an ObjectWork): the
// collision sphere, the toy registry entry of kind 3, the position and y
// angle 4,096. Null when the task or its work cannot be had (no radio then
// exists).
Task* ALO_CreateRadicase(const VxVector* position);
void ALO_RadicaseExecutor(Task* task);
void ALO_RadicaseDisplay(Task* task);
void ALO_RadicaseDestructor(Task* task);

// A spot to listen from, behind the radio: 10 to 13 away within 40 degrees
// either side of the direction opposite its facing, at the radio's height.
// Writes `out` and returns 1 when the radio exists (two random draws); else
// returns 0 and leaves `out` alone.
int32_t ALO_RadicaseListenPoint(VxVector* out);

// Tests put a radio tree (a VxObject) of their own in place of the stage
// data's.
extern const void* GardenRadicaseModelOverride[1];
