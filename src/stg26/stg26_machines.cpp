// Stage 26's machines and furnishings: see stg26_machines.h.
#include "src/stg26/stg26_machines.h"

#include <iterator>

#include "src/boss/golem/golem_sub.h"
#include "src/object/plain_square.h"

namespace {

// The items' names after "korvaleStg26Machine", in the order of
// ChamberMachineItem.
constexpr const char* kStg26MachineItemNames[] = {"SpinnerTree", "SpinnerMotion",  "SpinnerTexlist", "ShaftTree",
                                                  "ShaftMotion", "ShaftTexlist",   "FanModel",       "FanTexlist",
                                                  "MechaModels", "PaintingModels", "StoreModels",    "StoreSolid"};
static_assert(std::size(kStg26MachineItemNames) == kChamberMachineItems, "every item has its name");

StageDataFinds& Stg26MachineBaseFinds() { return Stg26MachineFinds(); }

VxChunkModel* Stg26MachinePlainShape() {
    static PlainSquareModel shape(10.0f);
    return &shape.model;
}

ChamberMachineChecks gStg26MachineChecks = {};

}  // namespace

const void* Stg26MachineDataOverride[kChamberMachineItems] = {};

StageItemFinds<ChamberMachineItem>& Stg26MachineFinds() {
    static StageItemFinds<ChamberMachineItem> finds("korvaleStg26Machine", "stage 26's machines",
                                                    kStg26MachineItemNames, kChamberMachineItems,
                                                    Stg26MachineDataOverride);
    return finds;
}

namespace stg26 {

const ChamberMachineStage kStage26Machines = {"stage 26",
                                              &Stg26MachineBaseFinds,
                                              {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11},
                                              false,
                                              &Stg26MachinePlainShape,
                                              &DrawMeshModelScaledLit,
                                              &gStg26MachineChecks};

void LoadObjectSpinner(Task* task) { chamber::LoadMotion(task, &ObjectSpinnerExec, &ObjectSpinnerDisplay); }
void LoadObjectShaft(Task* task) { chamber::LoadMotion(task, &ObjectShaftExec, &ObjectShaftDisplay); }
void LoadObjectFan(Task* task) { chamber::LoadFan(task, &ObjectFanDisplay); }
void LoadObjectMecha(Task* task) { chamber::LoadStill(task, &ObjectMechaDisplay); }
void LoadObjectPainting(Task* task) { chamber::LoadStill(task, &ObjectPaintingDisplay); }
void LoadObjectStore(Task* task) { chamber::LoadStore(task, kStage26Machines, &ObjectStoreDisplay); }

void ObjectSpinnerExec(Task* task) { chamber::MotionExec(task); }
void ObjectShaftExec(Task* task) { chamber::MotionExec(task); }
void ObjectSpinnerDisplay(Task* task) { chamber::MotionDisplay(task, kStage26Machines, false); }
void ObjectShaftDisplay(Task* task) { chamber::MotionDisplay(task, kStage26Machines, true); }
void ObjectFanDisplay(Task* task) { chamber::FanDisplay(task, kStage26Machines); }
void ObjectMechaDisplay(Task* task) { chamber::MechaDisplay(task, kStage26Machines); }
void ObjectPaintingDisplay(Task* task) { chamber::PaintingDisplay(task, kStage26Machines); }
void ObjectStoreDisplay(Task* task) { chamber::StoreDisplay(task, kStage26Machines); }

}  // namespace stg26
