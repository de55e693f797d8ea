// What the laser and the electric pillars share inside the stage kit: their
// stage-data look-ups and the scratch copy of the drawing routines.
#pragma once
#include <cstdint>

#include "src/kernel/stage_data.h"
#include "src/stg34/stg34_data.h"

struct VxChunkModel;

// The chunk model of a stage-data node, or null (a missing name said once).
VxChunkModel* LaserChunkModel(LaserData which);
// Makes the named texture list current; a missing one leaves the current list.
void SetLaserTexlist(LaserData which);
// The scratch copy (kElepilGlowScratchWords 16-bit words), shared with the
// tinted drawing.
int16_t* ElepilGlowScratch();
