// Soap bubbles: short-lived objects a creature blows. Each drifts, slows,
// wobbles upward and vanishes after 1,801 frames; it is drawn as a sprite
// facing the camera from the toy texture list.
#pragma once
#include <cstdint>

#include "port/vx_math.h"

struct Task;
struct VxSpriteFrame;
struct VxTexlist;

// Frames a bubble lives: it ends once its age before a frame exceeds this.
constexpr int32_t kBubbleMaxAge = 1800;
constexpr int32_t kBubbleLevel = 4;

// Creates a bubble at the position, with the start velocity (null: at rest);
// null when memory is short.
Task* ALO_CreateShabon(const VxVector* position, const VxVector* velocity);
void ALO_ShabonExecutor(Task* task);
void ALO_ShabonDisplay(Task* task);
// The bubble's age in frames (0 without a bubble).
int32_t ALO_ShabonAge(Task* task);
// The bubbles alive now (tasks of the bubble's level running its exec).
int32_t ALO_CountShabons();

// The bubble's sprite frame: the test's, else the stage data's (null when
// the data lacks it, said once: the bubble is then drawn as a built-in
// sprite 2 x 2 round it from texture 0 of the list).
const VxSpriteFrame* ALO_ShabonSprite();
// The bubble's picture: its sprite frame (stage data) drawn from the toy
// texture list. Tests may set their own (null: the stage data's and the
// garden's list).
extern const VxSpriteFrame* AL_BubbleSpriteOverride;
extern VxTexlist* AL_BubbleTexlistOverride;
