// Generic objects the level designers place freely: invisible collision
// volumes (sphere, cylinder, box, wall plane, flat circle), the solid box that
// stacks on others and drops when the one under it breaks, the numbered touch
// links that score when touched in order, the placeholder and the sample
// objects that show the characters' carry and contact kinds.
//
// Placement readings:
//   collision-only rows: the shape's sizes are scale + 10 on each axis.
//   LINKLINK: angle Y bits 4-7 the index in the chain (0-15), bits 0-3 the
//     score row (0-10; larger rows count as 0); angle X (low 16 bits) the
//     frames the link stays the end of the chain; angle Z bit 0 the shape
//     (clear: a form-4 volume of the scale's sizes turned by angle Z less its
//     low byte; set: a sphere of radius scale X).
//   SOLIDBOX: scale Y the pending drop, scale Z the fall speed, the word after
//     the flags the frame count, the user-work slot the measured ground height
//     as a plain float (-1,000,000 until measured).
//
// Plain values kept in work slots (the solid box's ground height, the skull's
// fade, the pipe's wobble) are stored by slot_value.h's helpers and cleared by the
// objects' destructors before the task is freed.
#pragma once
#include <cstdint>
#include <cstring>

#include "src/kernel/task.h"
#include "src/object/slot_value.h"

// ---- Collision-only objects

// The unload range a collision-only object without a placement slot uses, and
// the flat circle's own range.
constexpr float kCollisionOnlyRangeSquared = 168100.0f;
constexpr float kCollisionCircleRangeSquared = 9000000.0f;
// Load functions (each is also the object's exec): "SPHERE", "C_SPHERE";
// "CCYL", "C_CYL"; "CCUBE", "C_CUBE"; "CWALL", "WALL_PLANE"; "CCIRCLE".
void CollisionOnlySphere(Task* task);
void CollisionOnlyCylinder(Task* task);
void CollisionOnlyCube(Task* task);
void CollisionOnlyWall(Task* task);
void CollisionOnlyCircle(Task* task);

// First shape's sizes = scale + 10 per axis; the record's radius recomputed.
void SetCollisionSizeFromScale(Task* task);

// ---- The solid box ("SOLIDBOX")

constexpr float kSolidBoxNoGround = -1000000.0f;
void SolidBox(Task* task);
void SolidBoxExec(Task* task);
void DisplaySolidBox(Task* task);
void ReleaseSolidBox(Task* task);
// Landings within 5 of the measured ground (each raises the containers' ring
// of dust), counted.
extern int32_t SolidBoxLandings;

// ---- Touch links ("LINKLINK")

constexpr uint8_t kLinkChainEmpty = 255;
extern uint8_t LinkChain;  // the index of the chain's end, 255 when empty
// The score of a row (0-10; any other row 0).
int32_t LinkScoreOfRow(int32_t row);
void LinkLink(Task* task);
void LinkLinkExec(Task* task);
void ReleaseLinkLink(Task* task);

// ---- The placeholder ("DMYOBJ")

void DummyObject(Task* task);
void DummyObjectExec(Task* task);
void DisplayDummyObject(Task* task);
void ReleaseDummyObject(Task* task);
extern int32_t DummyObjectCount;

// ---- Sample objects ("SAMPLE S", "SAMPLE M", "SAMPLE L", "SAMPLESW", "SAMPLE U")

void SampleObjectS(Task* task);
void SampleObjectM(Task* task);
void SampleObjectL(Task* task);
void SampleObjectSW(Task* task);
void SampleObjectU(Task* task);
void DisplaySampleObject(Task* task);
