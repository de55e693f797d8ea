// The test stage (stage 0, "STG00   "): a stage module of the common pattern.
// Its prolog makes the descriptor current; its init starts the land manager
// over the data module's "objLandTable0000" (or none without a module), reads
// the set files, the stage camera files and "stg00_light.bin", starts the
// particle core, loads the test sound bank and fills the stage hook slots; its
// free releases all of it again.
#pragma once
#include <cstdint>

#include "src/kernel/mode.h"

struct LandTable;

extern ModeDescriptor Stg00Mode;
void Stg00Prolog();
void Stg00Init();
void Stg00Free();
int32_t Stg00Exec();

// What the module holds while it is loaded.
extern LandTable* Stg00LandTable;
extern void* Stg00SetData;
struct ObjectList;
extern ObjectList* Stg00ObjectList;  // from the stage data, or null
