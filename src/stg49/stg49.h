// Stage 49 ("STG49   "): the two-player hunt on the waters of stage 7. Its
// module runs the later stages' frame (src/stagecommon/stage_skeleton.h)
// with: the land "objLandTable0049" in a sorted queue of 128 (point lights by
// height) with the visibility map of "WATER.BMP"; "objtex_stg07",
// "objtex_stg49", "efftex_common", "objtex_common", "stg07_suimenanim" and
// the land's list; the set files (set number 0049) over the 111-row list;
// cameras, particles, lights A and B and "stg49_light.bin"; the waters'
// stream (set and played unless a mini event is pending); "FogExec" (the fog
// switched for each viewport by the water height at its camera); "BgExec"
// (the waters' drips); the lagoon's stage motions; the object hooks 0 to 4,
// 7 and 9 with the splash textures; the stage fog record from
// "stg49_fog.bin"; the object-light manager; player 0's mud, the water
// manager and the floating debris; "mh0049", "bh0049" when none is loaded,
// the hunt ("eh0049", hint keys, eight piece lists); each player's smoke and
// splash; the stage hooks; every switch off; "se_ac_am.mlt". No paths, no
// death zones; the land-ready flag is left as the init found it. The mode's
// exec starts the fog manager without data whenever none runs.
//
// The fog's hold is put back at the free as the init found it (the display
// holds the fog off for every viewport above the water).
#pragma once
#include <cstdint>

#include "src/kernel/mode.h"
#include "src/kernel/task.h"

struct FogData;
struct ObjectList;
struct StageFrame;

extern ModeDescriptor Stage49Mode;
void Stg49Select();
void InitStage49();
void FreeStage49();
int32_t Stage49Exec();

constexpr int32_t kStage49Number = 49;
constexpr int kStage49ObjectRows = 111;
const ObjectList* Stage49ObjectList();
const StageFrame& Stage49Frame();

// "FogExec"'s display, for each viewport: the water height h at its camera
// (-100000 when no water area holds it); under water (h above the camera)
// the fog hold is released and the stage fog record applied, the debris
// shown and the task's next-action byte 1; else the fog held off with its
// stored settings, the debris hidden and the next-action byte 0.
void Stage49FogDisplay(Task* task);
constexpr float kStage49NoWater = -100000.0f;
// The water height at a point (kStage49NoWater without the water manager).
float Stage49WaterHeight(const struct VxVector& point);
// The stage fog record read at the init.
FogData* Stage49Fog();
// The floating debris of the stage (null: none; its destructor clears it).
extern Task* Stage49DebrisTask;
// The water manager the init started (null: none, or freed since: the
// manager takes its destructor from its own exec, so the stage checks that it
// is still among the live tasks rather than hold a slot a destructor clears).
Task* Stage49WaterTask();
