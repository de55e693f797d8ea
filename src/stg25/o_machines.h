// Stage 25's machines and furnishings (also stage 59's): SPINNER, SHAFT,
// FAN, MECHA, PAINTING and STORE, the chamber machines' code
// (src/stagecommon/chamber_machines.h) with stage 25's models and its FAN
// drawn uniformly scaled (the model's view radius grows with it).
//
// The kinds' models are rows of Stg25ModelRow (a model node and its texture
// list) looked up through Stg25ObjFinds(); a missing model is drawn as the
// plain shape in the kind's colour, said once.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "src/kernel/task.h"
#include "src/stagecommon/chamber_machines.h"
#include "src/stg25/stg25_objects_data.h"

// One model of a chamber kind as the stage data holds it (8 bytes).
using Stg25ModelRow = ChamberModelRow;

// Row `index` of the item's table of `rows` model rows, taken only when the
// whole table lies in the data module and every node, its model (a mesh
// model when `mesh`, else a chunk model) and texture list lie there too;
// null (said once) otherwise, or for an index outside the table.
const Stg25ModelRow* Stg25ModelRowOf(Stg25ObjData item, int32_t rows, int32_t index, bool mesh);

// Stage 25's differences record of the machines.
extern const ChamberMachineStage kStage25Machines;

// Load functions of the rows.
void LoadObjectSpinner(Task* task);   // "SPINNER"
void LoadObjectShaft(Task* task);     // "SHAFT"
void LoadObjectFan(Task* task);       // "FAN"
void LoadObjectMecha(Task* task);     // "MECHA"
void LoadObjectPainting(Task* task);  // "PAINTING"
void LoadObjectStore(Task* task);     // "STORE"

namespace stg25 {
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

using ::ChamberSelector;
using ::FanSpinAngle;
using ::NextMachineFrame;
}  // namespace stg25
