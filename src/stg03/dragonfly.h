// "DFLY": a single dragonfly flying a fixed loop near its placement, and the
// flying creature's look the dragonfly and the flock ("KAZANI", flock.h)
// share: a body and two wings of the stage data.
//
// The loop: a quarter turn of the placement's turning radius (scale x) at
// reach 0, then straight out to the farthest reach (scale y) at the speed
// (scale z), a half turn at full reach, and back to the start. The y angle
// orients the loop. The task's velocity-work slot holds the DragonflyWork
// (freed, and the slot cleared, by the destructor); the ObjectWork spare word
// is the path angle (unsigned 16-bit).
#pragma once
#include <cstdint>

#include "port/vx_math.h"

struct Task;
struct VxObject;
struct VxTexlist;

// The dragonfly's record (16 bytes).
struct DragonflyWork {
    VxVector centre;  // the placement
    float reach;      // 0 at load
};
static_assert(sizeof(DragonflyWork) == 16, "DragonflyWork is 16 bytes");

// The path step of a loop: trunc(speed / (radius x 6.28) x 360 x 182.04445)
// in 16-bit units; 0 for a radius of 0.
int32_t DragonflyPathStep(float radius, float speed);
// The position on the loop for a path angle and reach.
VxVector DragonflyPosition(const Task* task, uint16_t pathAngle, float reach);

void LoadDragonfly(Task* task);
void DragonflyExec(Task* task);
void DragonflyDisplay(Task* task);   // the body
void DragonflyDisplay3(Task* task);  // the wings
void DragonflyDestructor(Task* task);
DragonflyWork* DragonflyWorkOf(const Task* task);

// ---- The creature's look ----
// The body node (a node over a mesh model; its position is the body pivot),
// the two wing nodes (drawn at their positions) and the texture list, each
// null when the stage data lacks it (the body then draws as a plain box).
struct CreatureLook {
    VxObject* body;
    VxObject* wings[2];
    VxTexlist* texlist;
    VxVector pivot;
};
CreatureLook CreatureLookNow();
// The body at the current matrix (or the plain box).
void DrawCreatureBody(const CreatureLook& look);
// The wings at the current matrix: the first turned about z by `flap`, the
// second by minus it and turned 0x8000 about y.
void DrawCreatureWings(const CreatureLook& look, int32_t flap);
// The creature's plain box (ARGB).
constexpr uint32_t kCreaturePlainColour = 0xFF2860C0u;
constexpr float kCreaturePlainHalf = 2.0f;
