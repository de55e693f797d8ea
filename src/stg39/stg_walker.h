// The two walker stages, 39 ("STG39   ") and 51 ("STG51   "): stage modules of
// the common pattern with a music task timed to the two-player start show, a
// background task, the land-entry sort queue over the data module's land
// table, set, camera, light and fog files, the smoke of the broken-down
// walkers and, on stage 51, the stage message and hint tables.
#pragma once
#include <cstdint>

#include "src/kernel/mode.h"
#include "src/kernel/task.h"

struct LandTable;
struct VxObject;
struct VxTexlist;

extern ModeDescriptor Stg39Mode;
extern ModeDescriptor Stg51Mode;
void Stg39Prolog();
void Stg51Prolog();
void Stg39Init();
void Stg51Init();
void Stg39Free();
void Stg51Free();
int32_t WalkerStageExec();

// The music task: during play, while both players hold the start-show pose,
// the stage music follows the show's phase and frame.
void BgmStart(Task* task);
// The background task: draws the current viewport's background object with fog
// off (nothing while the stage has no background model).
void BgExec(Task* task);
void BgDisplay(Task* task);

// Which walker stage is loaded (39 or 51; 0 none) and what it holds.
extern int32_t WalkerStage;
extern Task* WalkerBgmTask;
extern Task* WalkerBgTask;
extern LandTable* WalkerLandTable;
extern VxTexlist* WalkerLandTexlist;
extern void* WalkerSetData;
struct ObjectList;
extern ObjectList* WalkerObjectList;  // from the stage data, or null
// The background object of each viewport (stage data; null until a stage sets it).
extern VxObject* WalkerBackground[2];
