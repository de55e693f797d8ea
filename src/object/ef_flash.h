// The explosion flash: a short burst used by breakable objects, vehicles and
// bosses. One explosion sprite, then a spray of trail sparks for 17 frames.
// Each burst is its own level-3 task "FlashManager". Before making it, the
// create routines call the stage's explosion hook, if one is installed, so
// that stage code can react to explosions.
#pragma once
#include <cstdint>

#include "port/vx_math.h"
#include "src/kernel/task.h"

// The burst's ObjectWork: action = step (0, 1, 2), character = sparks per
// frame, position = the centre, scale x = size, scale y = the sprite's depth
// offset. The spark timer lives in the task's velocity work (`FlashTimer`).

// A burst with 3 sparks per frame and depth offset 0.
ObjectWork* CreateFlash(float x, float y, float z, float size);
// A burst with the given sparks per frame (0-255); returns its ObjectWork or
// null when the task or its works cannot be had.
ObjectWork* CreateFlashKind(float x, float y, float z, float size, int32_t sparksPerFrame);
// The same with the sprite's depth offset.
ObjectWork* CreateFlashKindEx(float x, float y, float z, float size, int32_t sparksPerFrame, float depthOffset);
// The vector forms of the above.
ObjectWork* CreateFlash(const VxVector* position, float size);
ObjectWork* CreateFlashKind(const VxVector* position, float size, int32_t sparksPerFrame);

// The burst's exec: step 0 shows the sprite, step 1 throws sparks until the
// timer passes 7, step 2 ends the task.
void FlashManager(Task* task);
// The burst's destructor: frees the timer's work and clears its slot.
void OnFlashFreed(Task* task);
// The spark timer of a burst (null without its work).
float* FlashTimer(Task* task);

// The last call of the create routines and their count (for the callers'
// checks): position, size, sparks per frame, depth offset toward the camera.
struct FlashCall {
    VxVector position;
    float size;
    int32_t kind;
    float depthOffset;
};
extern FlashCall LastFlashCall;
extern int32_t FlashCallCount;
