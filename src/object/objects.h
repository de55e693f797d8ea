// Common-object services other modules call: the icon-row display task, the
// garden-key object, stage messages, stage lights and fog, and the stage hook
// table (the kernel's, src/kernel/stage_hooks.h, seen from here too).
// The objects themselves are not here yet; what exists keeps the tables and
// flags and the least behaviour the callers rely on.
#pragma once
#include <cstdint>

#include "src/object/ef_fog.h"
#include "src/object/stage_lights.h"
#include "src/object/stage_messages.h"
#include "src/kernel/stage_hooks.h"
#include "src/kernel/task.h"

struct VxObject;
struct VxVector;
struct VxAngle3;
struct ParticleNode;

// Eleven function slots of the common objects, beside the stage hooks
// (src/kernel/stage_hooks.h). Like them, the slots take different arguments and
// callers convert a slot to its type:
//   0 the ring-loss hook, called with the player number when a player is hit
//     (RingLossHookFn; default ScatterPlayerRings), 1 the sparkle spawner
//     (SparkleHookFn; default SpawnTwinkle), 2 the item panel (ItemPanelHookFn;
//     default ShowItemPanel), 3 the hunt piece's load function (ObjectGemstone),
//     4 the hunt's piece-found hook (player, look index; default
//     StartGemstoneGetSign), 5 the item-box blast (ItemBoxBlastHookFn; default
//     AddItemBoxBomb), 7 the water ripple (WaterRippleHookFn; default
//     StartWaterRipple), 9 the water-surface splash (WaterSurfaceHookFn; default
//     StartWaterSurfaceEffect); the others unused so far.
// Stages that use the common objects fill the slots from the defaults when
// empty (`FillCommonObjectHooks`) and, when freed, clear the slots that still
// hold the defaults (`ReleaseCommonObjectHooks`).
using CommonObjectHook = void (*)();
using RingLossHookFn = void (*)(int32_t player);
using SparkleHookFn = ParticleNode* (*)(const VxVector* position, const VxVector* velocity, float size);
constexpr int kCommonObjectHookCount = 11;
constexpr int kHookRingLoss = 0;
constexpr int kHookSparkle = 1;
constexpr int kHookItemPanel = 2;
constexpr int kHookItemBoxBlast = 5;
using ItemPanelHookFn = void (*)(int32_t player, int32_t kind);
struct BombBlast;
using ItemBoxBlastHookFn = BombBlast* (*)(const VxVector* position);
constexpr int kHookWaterRipple = 7;
constexpr int kHookWaterSurface = 9;
using WaterRippleHookFn = void (*)(const VxVector* position, const VxVector* growth, float startScale);
using WaterSurfaceHookFn = void (*)(const VxVector* position, const VxAngle3* angles, float size, float strength);
extern CommonObjectHook CommonObjectHooks[kCommonObjectHookCount];
// The defaults the stages install; the ring and sparkle code fill them.
extern CommonObjectHook CommonObjectHookDefaults[kCommonObjectHookCount];
void FillCommonObjectHooks();
void ReleaseCommonObjectHooks();

// The icon-row display task "Extra_Exec" (level 1, 52-byte work record in its
// user slot, destructor `Extra_Destructor`), made at session preparation.
constexpr uint32_t kExtraWorkSize = 52;
void Extra_Exec(Task* task);
void Extra_Destructor(Task* task);
extern Task* ExtraDisplayTask;
// Resets that display when a demo ends.
void ResetExtraDisplay();
extern int32_t ExtraDisplayResets;

// The garden-key object's task: when a player takes the key it sets the
// game-wide garden-key-collected byte to 1.
void PomuKeyTask(Task* task);
// Marks the key taken (what the object does on contact with a player).
void TakePomuKey(Task* task);

// Stage message tables: src/object/stage_messages.h.

// Stage lights and object lights: src/object/stage_lights.h.

// Stage fog: src/object/ef_fog.h.

// The hint search box's model tree. Its chunk models are not built yet: the
// tree is one node without a model (drawing it draws nothing).
extern VxObject SearchBoxObjectTree;

// A destructor for tasks whose velocity-, aux- and user-work slots hold plain
// values (a counter, floats) in place of record pointers: the three slots are
// set to none so that `FreeTask` frees nothing there.
void ClearTaskWorkSlots(Task* task);
