// LAZER, the laser fence of stages 22, 24, 27 and 55: one or more horizontal
// beams stacked in an upright plane, each running between two emitters. A
// sweeping beam piece runs from one emitter to the other at 5 units a frame;
// rows are drawn 20 frames apart in phase. The fence either holds one solid
// box collision over the whole sheet (angle x bit 0 set), or follows each
// present player with a small sphere kept on the beam plane at the point
// nearest that player. While the freeze byte is set only the emitters show,
// the followers are freed, and they are rebuilt on the first free frame.
//
// Placement: angle y and angle z turn the fence (about y, then about z; the
// beams run along the local x axis, the rows stack along the local y axis);
// parameter 1 = g, half the beam length (the emitters stand at local x = +-g);
// parameter 2 = s, rows lie s + 10 apart; parameter 3 = the row count n,
// truncated, at least 1 and at most kLaserFenceMaxRows (a corrupt count is
// capped and said once).
//
// Models are the stage's own data, looked up per stage number under
// "korvaleStg%02dLazer" + "Beam" (10 units long along x), "RightEmitter",
// "LeftEmitter" and "Texlist"; a missing model draws a plain box (said once).
#pragma once
#include <cstdint>

#include "port/vx_math.h"
#include "src/kernel/task.h"

struct ObjectWork;

// The cap of the row count (the placement's count is a float read from the set file).
constexpr int32_t kLaserFenceMaxRows = 64;
constexpr int32_t kLaserFenceSound = 0x0F;
constexpr int32_t kLaserFenceSoundFrames = 120;
constexpr float kLaserFenceRange = 168100.0f;  // 410 squared, for a fence made without a placement

// The items of a stage's fence data, in the order of their names.
enum class LaserFenceItem : int32_t { Beam, RightEmitter, LeftEmitter, Texlist, Count };
// The data-module name of a stage's fence item ("korvaleStg22LazerBeam").
const char* LaserFenceItemName(int32_t stage, LaserFenceItem item);
// Tests: records in place of the data module's for every stage, by item (model
// nodes, the texture list; null: the data module's).
extern const void* LaserFenceOverride[int(LaserFenceItem::Count)];

// The row's load function and the fence's task functions.
void LoadLaserFence(Task* task);  // "LAZER"
void LaserFenceExec(Task* task);
void LaserFenceDisplay(Task* task);
void ReleaseLaserFence(Task* task);

// One row at the current matrix at time t.
void DrawLaserRow(uint32_t time, const ObjectWork* fence);
// One beam piece centred at c of half length e, clipped to [-limit, limit].
void DrawLaserPiece(float centre, float half, float limit);

// The fence's row count: the truncated parameter 3, at least 1 and at most
// kLaserFenceMaxRows (a larger count is said once).
int32_t LaserFenceRowCount(const ObjectWork* fence);
// Whether the fence is solid (angle x bit 0).
bool LaserFenceSolid(const ObjectWork* fence);
// The followers' clamp along the local y axis: (s + 5) n / 2 for n >= 2, else 2.5.
float LaserFenceRowLimit(const ObjectWork* fence);
