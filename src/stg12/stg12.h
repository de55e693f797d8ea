// Stage 12 ("STG12   "): the walking machines' dockyard by the sea. Its
// module runs the shared stage frame (src/stagecommon/stage_skeleton.h) in the
// skeleton's order with stage 12's values: the land through the sorted queue
// of 128 with its point lights chosen round the point above each entry's
// centre (the light-centre mode); no visibility map; "objtex_stg12",
// "efftex_common", "objtex_common" and the land's list, the background's
// "bgtex12"; the stage's set files and the 86-row object list; cameras,
// particles, "stg12_light.bin"; the stage theme; no paths; the background task
// "BgExec" (the shared ripples' step, the sky drawn at the camera, the sea in
// the sorted pass); the death zones; the stage motions; the object hooks
// (ring scatter, item panel, the water-surface splash and the walkers'
// fireball core, each only when empty) and the splash textures; the fog task
// of "stg12_fog.bin" with the fog left off; "mh0012" and the hint boxes of
// "bh0012" when none are loaded; the stage hooks; the sound bank with the
// stage's effect table; the walker's smoke task.
//
// The free undoes the init: the hint boxes, the messages, the fog, the hooks
// that still hold this stage's functions, the splash textures, the particles,
// the texture lists, the placements and the land. The stage motions stay in
// the motion table.
//
// Without "objLandTable0012" or "texlist_landtx12" in the data module the
// select refuses the mode (said in the debug output), as for a missing mode
// file.
#pragma once
#include <cstdint>

#include "src/kernel/mode.h"
#include "src/kernel/task.h"

struct ObjectList;
struct SeTable;
struct StageFrame;
struct VxObject;
struct VxTexlist;

extern ModeDescriptor Stg12Mode;
void Stg12Select();
void Stg12Init();
void Stg12Free();
int32_t Stg12Exec();

constexpr int32_t kStg12Stage = 12;
constexpr int32_t kStg12SortQueue = 128;

const ObjectList* Stg12ObjectList();
const StageFrame& Stg12Frame();

// The background task's displays: the sky at the camera's ground point with
// the fog off (main pass), the shared sea (sorted pass).
void DrawStage12Sky(Task* task);

// The "BrokenDownSmokeExec" task the init made or found (null: none).
extern Task* Stg12SmokeTask;
// The sky and the sea's texture list the init took from the stage data
// (null: missing).
extern VxObject* Stg12Sky;
extern VxTexlist* Stg12SkyTexlist;
