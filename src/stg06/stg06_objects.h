// Stage 6's own flying and rail-side objects: the load functions the stage
// module's object list names.
//
// Rows served (name -> load function, header):
//   "PNP"        -> PropellerLoad   (src/stg06/propeller.h)
//   "KAZANI"     -> SwarmLoad       (src/stg06/swarm.h)
//   "RAILOBJCL"  -> SwingPostLoadL  (src/stg06/rail_machines.h)
//   "RAILOBJCR"  -> SwingPostLoadR  (src/stg06/rail_machines.h)
//   "RAILOBJBR"  -> RailTurnerLoadR (src/stg06/rail_machines.h)
//   "RAILOBJBL"  -> RailTurnerLoadL (src/stg06/rail_machines.h)
//   "MOTOOL"     -> WheelMachineLoad (src/stg06/rail_machines.h)
//   "MOTOOLF"    -> WheelMachineLoad (src/stg06/rail_machines.h)
//
// Their stage data (models and the wheel's collision object, under the names
// in their headers) is what fixture::AddStage6FlyerData
// (tools/fixture/sample_stage6_flyers.h) writes into a data module.
#pragma once
#include "src/kernel/task.h"

void PropellerLoad(Task* task);
void SwarmLoad(Task* task);
void SwingPostLoadL(Task* task);
void SwingPostLoadR(Task* task);
void RailTurnerLoadR(Task* task);
void RailTurnerLoadL(Task* task);
void WheelMachineLoad(Task* task);
