// Stage 26's machines and furnishings: STORE (row 65), PAINTING (66), FAN
// (71), MECHA (72), SHAFT (73) and SPINNER (74), the chamber machines' code
// (src/stagecommon/chamber_machines.h) with stage 26's models and its FAN
// drawn by a scaled matrix (the model's view radius as built).
//
// The models are looked up under "korvaleStg26Machine" and the item's name
// ("korvaleStg26MachineSpinnerTree", ...); a missing model is drawn as a
// plain shape in the kind's colour, said once.
#pragma once
#include <cstdint>

#include "src/kernel/task.h"
#include "src/stagecommon/chamber_machines.h"

// Stage 26's machine models.
StageItemFinds<ChamberMachineItem>& Stg26MachineFinds();
// Records the program supplies in place of the data module's (tests; null:
// the data module's), taken as they are.
extern const void* Stg26MachineDataOverride[kChamberMachineItems];

namespace stg26 {

// Stage 26's differences record of the machines.
extern const ChamberMachineStage kStage26Machines;

// Load functions of the rows.
void LoadObjectSpinner(Task* task);   // "SPINNER"
void LoadObjectShaft(Task* task);     // "SHAFT"
void LoadObjectFan(Task* task);       // "FAN"
void LoadObjectMecha(Task* task);     // "MECHA"
void LoadObjectPainting(Task* task);  // "PAINTING"
void LoadObjectStore(Task* task);     // "STORE"

void ObjectSpinnerExec(Task* task);
void ObjectShaftExec(Task* task);
void ObjectSpinnerDisplay(Task* task);
void ObjectShaftDisplay(Task* task);
void ObjectFanDisplay(Task* task);
void ObjectMechaDisplay(Task* task);
void ObjectPaintingDisplay(Task* task);
void ObjectStoreDisplay(Task* task);
// FAN's and STORE's execs are the ones both stages share.
using chamber::ObjectFanExec;
using chamber::ObjectStoreExec;

}  // namespace stg26
