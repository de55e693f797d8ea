// Stage 7 ("STG07   "): the flooded treasure-hunting stage. Its module runs
// the shared stage frame (src/stagecommon/stage_skeleton.h) in the first
// stages' order with stage 7's values: the land with a sorted queue of 128,
// its point lights chosen by height, and the visibility map of "WATER.BMP";
// the object texture table (with the water's "stg07_suimenanim") and the
// stage's model arrays; the set files and the 111-row object list; cameras,
// particles, the two default lights and "stg07_light.bin"; the music; the
// background task "BgExec" (level 1); the seven stage motions; the common
// object hooks of slots 0 to 4, the water ripple (7) and the water-surface
// splash (9), with the splash textures; fog A "stg07_fog.bin" and fog B
// "stg07_fogB.bin" read without starting the fog task; object lights; player
// 1's mud; the water manager and the floating debris; "mh0007", "bh0007",
// the hint key table, "eh0007" and the piece paths; the players' smoke and
// splash; the stage hooks; the switches cleared; the sound bank with the
// seven-row effect table. Its free undoes them. The mode's exec starts the fog
// manager without data when none runs.
//
// The background task plays the drips and, per viewport, switches the fog
// record and the debris by whether the camera's eye lies under the water.
//
// Without "objLandTable0007" in the data module the select refuses the mode
// (said in the debug output), as for a missing mode file.
#pragma once
#include <cstdint>

#include "src/kernel/mode.h"
#include "src/kernel/task.h"

struct FogData;
struct ObjectList;
struct SeTable;
struct StageFrame;

extern ModeDescriptor Stg07Mode;
void Stg07Select();
void Stg07Init();
void Stg07Free();
// The descriptor's exec: the fog manager without data when none runs.
int32_t Stg07Exec();

// The drips (and the debug output's "stg07: water level N" at each change of
// the level): while player 0 exists, on every third stage frame, with
// probability 0.3 and only while the camera is above water (the task's
// next-action byte 0), effect 0x06 at player 0's position plus
// ((r1 - 0.5) x 300, (r2 - 0.5) x 200, (r3 - 0.5) x 300).
void Stg07BgExec(Task* task);
// Per viewport: the camera's eye below the water height there makes fog A the
// fog manager's record, shows the debris and stops the drips; else fog B,
// the debris hidden and the drips on.
void Stg07BgDisplay(Task* task);
constexpr int32_t kStg07DripEffect = 0x06;
constexpr float kStg07DripChance = 0.3f;

// The two fog records the init reads (A under water, B above).
FogData* Stg07FogA();
FogData* Stg07FogB();
// The debris task of the stage (null: none).
extern Task* Stg07DebrisTask;

const ObjectList* Stg07ObjectList();
const SeTable* Stg07SeTable();
const StageFrame& Stg07Frame();
constexpr int32_t kStg07SortQueue = 128;
// The common object hook slots the init fills when empty.
constexpr int kStg07HookSlots = 7;
extern const int kStg07HookSlotList[kStg07HookSlots];
