// Stage 25's sandglass: see o_sandglass.h.
#include "src/stg25/o_sandglass.h"

#include "src/stagecommon/chamber_objects_data.h"
#include "src/stagecommon/o_treasure.h"
#include "src/stg25/stg25_objects_data.h"

// The chamber items come first among stage 25's, in the common order.
static_assert(int(Stg25ObjData::SandglassFrame) == int(ChamberObjData::SandglassFrame) &&
                  int(Stg25ObjData::SandglassGlass) == int(ChamberObjData::SandglassGlass) &&
                  int(Stg25ObjData::SandglassTexlist) == int(ChamberObjData::SandglassTexlist) &&
                  int(Stg25ObjData::SandglassSurface) == int(ChamberObjData::SandglassSurface) &&
                  int(Stg25ObjData::SandglassSurfaceMotion) == int(ChamberObjData::SandglassSurfaceMotion) &&
                  int(Stg25ObjData::SandglassPiles) == int(ChamberObjData::SandglassPiles) &&
                  int(Stg25ObjData::SandglassPilesMotion) == int(ChamberObjData::SandglassPilesMotion) &&
                  int(Stg25ObjData::SandglassTumble) == int(ChamberObjData::SandglassTumble) &&
                  int(Stg25ObjData::SandglassTumbleMotion) == int(ChamberObjData::SandglassTumbleMotion) &&
                  int(Stg25ObjData::SandglassStream) == int(ChamberObjData::SandglassStream) &&
                  int(Stg25ObjData::SandglassShade) == int(ChamberObjData::SandglassShade) &&
                  int(Stg25ObjData::DoorModels) == int(ChamberObjData::DoorModels) &&
                  int(Stg25ObjData::DoorSolids) == int(ChamberObjData::DoorSolids) &&
                  int(Stg25ObjData::DoorLights) == int(ChamberObjData::DoorLights) &&
                  int(Stg25ObjData::WarpPadMesh) == int(ChamberObjData::WarpPadMesh) &&
                  int(Stg25ObjData::WarpPadTexlist) == int(ChamberObjData::WarpPadTexlist) &&
                  int(Stg25ObjData::WarpFlatPad) == int(ChamberObjData::WarpFlatPad) &&
                  int(Stg25ObjData::WarpFlatTexlist) == int(ChamberObjData::WarpFlatTexlist),
              "stage 25's chamber items are the common ones");

namespace {

int32_t HunterAttacking(const Task* task) { return IsTreasureHunterAttacking(task); }
int32_t HunterStopped(const Task* task) { return IsHunterInAction71To76(task); }
StageDataFinds& Stage25ChamberFinds() { return Stg25ObjFinds(); }

}  // namespace

const SandglassStageRules kStage25SandglassRules = {.registry = &Stage25Sandglasses,
                                                    .rowRange = 1000,
                                                    .everyRunningTicks = false,
                                                    .launchPlayer0Only = false,
                                                    .groundShade = true,
                                                    .thrownLandResetsTick = true,
                                                    .knockTest = &HunterAttacking,
                                                    .stopTest = &HunterStopped,
                                                    .finds = &Stage25ChamberFinds};

void ObjectSandglass(Task* task) { LoadSandglass(task, &kStage25SandglassRules); }

Task* CreateSandglass(const VxVector* position, int32_t yaw, int32_t key, float runTime) {
    return CreateSandglassWithRules(&kStage25SandglassRules, position, yaw, key, runTime);
}
