// Stage 25's machines and furnishings: see o_machines.h.
#include "src/stg25/o_machines.h"

#include "src/boss/golem/golem_sub.h"
#include "src/stg25/stg25_draw.h"

namespace {

using MachineItem = Stg25ObjData;

// The tables whose rows were found whole in the data module, by item (the
// module's table pointer of the last check).
const void* gMachineRowsChecked[kStg25ObjDataCount] = {};

StageDataFinds& Stg25MachineFinds() { return Stg25ObjFinds(); }

ChamberMachineChecks gStg25MachineChecks = {};

}  // namespace

const ChamberMachineStage kStage25Machines = {
    "stage 25",
    &Stg25MachineFinds,
    {int32_t(MachineItem::SpinnerTree), int32_t(MachineItem::SpinnerMotion), int32_t(MachineItem::SpinnerTexlist),
     int32_t(MachineItem::ShaftTree), int32_t(MachineItem::ShaftMotion), int32_t(MachineItem::ShaftTexlist),
     int32_t(MachineItem::FanModel), int32_t(MachineItem::FanTexlist), int32_t(MachineItem::MechaModels),
     int32_t(MachineItem::PaintingModels), int32_t(MachineItem::StoreModels), int32_t(MachineItem::StoreSolid)},
    true,
    &Stage25PlainShape,
    &DrawMeshModelScaledLit,
    &gStg25MachineChecks};

const Stg25ModelRow* Stg25ModelRowOf(Stg25ObjData item, int32_t rows, int32_t index, bool mesh) {
    if (item >= MachineItem::Count) return nullptr;
    return ChamberModelRowOf(Stg25ObjFinds(), int32_t(item), rows, index, mesh, &gMachineRowsChecked[int(item)]);
}

// ---- Loaders

void LoadObjectSpinner(Task* task) {
    chamber::LoadMotion(task, &stg25::ObjectSpinnerExec, &stg25::ObjectSpinnerDisplay);
}
void LoadObjectShaft(Task* task) { chamber::LoadMotion(task, &stg25::ObjectShaftExec, &stg25::ObjectShaftDisplay); }
void LoadObjectFan(Task* task) { chamber::LoadFan(task, &stg25::ObjectFanDisplay); }
void LoadObjectMecha(Task* task) { chamber::LoadStill(task, &stg25::ObjectMechaDisplay); }
void LoadObjectPainting(Task* task) { chamber::LoadStill(task, &stg25::ObjectPaintingDisplay); }
void LoadObjectStore(Task* task) { chamber::LoadStore(task, kStage25Machines, &stg25::ObjectStoreDisplay); }

namespace stg25 {

void ObjectSpinnerExec(Task* task) { chamber::MotionExec(task); }
void ObjectShaftExec(Task* task) { chamber::MotionExec(task); }
void ObjectSpinnerDisplay(Task* task) { chamber::MotionDisplay(task, kStage25Machines, false); }
void ObjectShaftDisplay(Task* task) { chamber::MotionDisplay(task, kStage25Machines, true); }
void ObjectFanDisplay(Task* task) { chamber::FanDisplay(task, kStage25Machines); }
void ObjectMechaDisplay(Task* task) { chamber::MechaDisplay(task, kStage25Machines); }
void ObjectPaintingDisplay(Task* task) { chamber::PaintingDisplay(task, kStage25Machines); }
void ObjectStoreDisplay(Task* task) { chamber::StoreDisplay(task, kStage25Machines); }

}  // namespace stg25
