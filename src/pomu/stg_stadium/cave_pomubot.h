// The Pomubot of the stadium's cave: a figure beside the cave menu that plays
// the first motion of its table in a loop. It has no collision, no input and
// no dialogue. Its model and motion table are stage data (CavePomubotDataName
// in src/kernel/stage_data.h); without them nothing is drawn and the figure
// keeps still.
#pragma once
#include <cstdint>

struct ObjectWork;
struct Task;

// Makes the figure's task (level 3, "CavePomubotExec") at the place, y angle
// 0, with its motion controller started on entry 0; returns its ObjectWork, or
// null when the task, its work or the controller cannot be had.
ObjectWork* AL_CreateCavePomubot(float x, float y, float z);
// The figure's task while it stands, else null.
extern Task* CavePomubotTask;
void CavePomubotExec(Task* task);
void CavePomubotDisplay(Task* task);
void CavePomubotDestructor(Task* task);

// Test hook: records in place of the stage data's model tree (a VxObject) and
// motion table (MotionTableEntry rows); null: the stage data's.
enum CavePomubotItem : int32_t { kCavePomubotModel = 0, kCavePomubotMotions = 1, kCavePomubotItems = 2 };
extern const void* CavePomubotDataOverride[kCavePomubotItems];
