// Stage 25's timed doors (row 58 "DOOR", also stage 59's) and door lights
// (row 81 "DOOR LIGHT").
//
// The door is the chambers' timed door (src/stagecommon/chamber_timed_door.h)
// with stage 25's record: four kinds, the opening over 20 frames (819 a
// frame), the hold 20 frames past T x 0.0667, the sounds by loudness, the
// shared sandglass registry of stages 25 and 59 and stage 25's models.
//
// The door light is a pulsing wall lamp (|parameter z| mod 6 the lamp).
#pragma once
#include <cstdint>

#include "src/stagecommon/chamber_timed_door.h"

// Load functions of the object-list rows.
void ObjectTimedDoor(Task* task);  // "DOOR" (stages 25 and 59)
void ObjectDoorLight(Task* task);  // "DOOR LIGHT"

namespace stg25 {

// The door's pieces are the chambers' (chamber::...).
using namespace chamber;

// Stage 25's (and 59's) record.
const TimedDoorStage& Stage25DoorStage();

// The door light's pulse level at a stage frame (0..255).
int32_t DoorLightLevel(uint32_t frame);
void ObjectDoorLightDisplay(Task* task);

}  // namespace stg25
