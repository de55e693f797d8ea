// The objects stages 34 to 38 share (the last story stage's kit): the global
// light switch "G LIGHT SW", the step platforms "STEP"/"STEPB", the block
// platforms "BLOCK"/"BLOCK2", the "SHUTTER", the time switch "CC SWITCH" and
// its countdown, the laser barrier "LAZER" and the electric pillars
// "ELEPIL"/"ELEPIL2", the "CLEAR SW" and the "GOAL DOOR"; and the small
// services they share. Their shared state is the kit's in
// src/stagecommon/last_kit.h.
//
// Each load function is its object-list row's first exec; the rows find them
// by name (FindObjectLoadFunction), through the objects stage 34's module adds
// (LastKitObjectLoads).
#pragma once
#include <cstdint>

#include "src/kernel/stage_module.h"
#include "src/kernel/task.h"
#include "src/stagecommon/global_light_switch.h"
#include "src/stagecommon/last_kit.h"

struct CollisionRecord;
struct VxChunkModel;
struct VxObject;
struct VxVector;

// ---- Load functions ----
void ObjectStep(Task* task);          // "STEP"
void ObjectStepB(Task* task);         // "STEPB"
void ObjectBlock(Task* task);         // "BLOCK"
void ObjectBlock2(Task* task);        // "BLOCK2"
void ObjectShutter(Task* task);       // "SHUTTER"
void ObjectTimeSwitch(Task* task);    // "CC SWITCH"
void ObjectLaserBarrier(Task* task);  // "LAZER"
void ObjectElepil(Task* task);        // "ELEPIL"
void ObjectElepil2(Task* task);       // "ELEPIL2"
void ObjectClearSwitch(Task* task);   // "CLEAR SW"
void ObjectGoalDoor(Task* task);      // "GOAL DOOR"
void ObjectBalkanDoor(Task* task);    // "GOALDOOR" (o_break_door.h)

// The kit's names and load functions, the objects stage 34's module adds to
// the object lists' names.
// With the sections' capsule bomb "CAPSULEBOMB", last step "LASTSTEP" and
// unmanned gun "MUJINGUN" (o_capsule35.h, o_last_step.h, o_gun35.h).
constexpr int32_t kLastKitObjectCount = 16;
extern const StageObjectLoad LastKitObjectLoads[kLastKitObjectCount];

// ---- Shared services ----
// BgColi lives in the shared kit (src/stagecommon/last_kit.h).
// ProximityFlagExec lives in the shared kit (src/stagecommon/last_kit.h).
// Player 0's ride delta y in the task's aux work := 0.
void ClearRiderDeltaY(Task* task);

// The additive pass over an object tree. A node's model is drawn as a chunk
// model when it is one; a mesh model is drawn plainly, in the caller's state;
// a model of neither form is not drawn.
void DrawModelAdditive(VxObject* object);
// What a node's model is, told from its first list (see DrawModelAdditive).
enum class NodeModelKind { None, Chunk, Mesh };
constexpr uint32_t kFirstVertexChunkType = 32;
constexpr uint32_t kLastVertexChunkType = 50;
NodeModelKind KindOfNodeModel(const void* model);
// A chunk model scaled by the vector and tinted with the colour (ARGB; -1
// keeps the model's own colours).
void DrawChunkModelScaledTinted(VxChunkModel* model, const VxVector* scale, int32_t colour);
// A slight vibration of player 0: three pulses, 30 frames apart.
void StartVibSlight();

// ---- The lasers and electric pillars ("LAZER", "ELEPIL", "ELEPIL2") ----
// The additive pass over a chunk model, its vertex colours tinted by the
// colour (ARGB; -1 draws it untinted).
void DrawModelAdditive(int32_t colour, VxChunkModel* model);
