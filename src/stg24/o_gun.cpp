// Stage 24's unmanned gun: see o_gun.h; the turret's code is the machine
// stages' shared gun (src/stagecommon/unmanned_gun.h).
#include "src/stg24/o_gun.h"

#include <cmath>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_math.h"
#include "port/vx_mesh.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/kernel/vx_sortqueue.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/stagecommon/scenery_data.h"
#include "src/stagecommon/unmanned_gun.h"
#include "src/stg24/o_reactor.h"
#include "src/stg24/stg24_data.h"

namespace {

// Stage 24's copy: the reactor's energy balls, fired while the world is frozen too.
Task* Stage24GunFire(const VxVector* muzzle, const VxVector* velocity, const VxVector* centre, float radius) {
    return stg24::LaunchEnergyBallLeashed(muzzle, velocity, centre, radius);
}
const UnmannedGunCopy kStage24Gun = {"stage 24", false, &Stage24GunFire};

float& HoverOf(Task* task) { return UnmannedGunHover(task); }

}  // namespace

VxVector stg24::UnmannedGunWatchCentre(const Task* task) { return UnmannedGunZoneCentre(task->objectWork); }

int32_t stg24::UnmannedGunWatchRadius(const Task* task) { return UnmannedGunZoneRadius(task->objectWork); }

void stg24::LoadObjectUnmannedGun(Task* task) { LoadUnmannedGun(task, &UnmannedGunExec, &UnmannedGunDisplay); }

void stg24::UnmannedGunExec(Task* task) { UnmannedGunStep(task, kStage24Gun); }

void stg24::UnmannedGunDisplay(Task* task) {
    ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr) return;
    StageItemFinds<Stg24MachineData>& finds = Stg24MachineFinds();
    if (VxTexlist* list = finds.Texlist(Stg24MachineData::GunTexlist)) vxSetTexlist(list);
    if (vxPushMatrix() == 0) return;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y + HoverOf(task), o->pos.z);
    if (o->spare != 0) vxRotateY(m, o->spare);
    if (VxMeshModel* mesh = finds.Mesh(Stg24MachineData::Gun)) epDrawModel(mesh);
    else DrawSceneryPlainBox(8.0f);
    vxPopMatrix();
}
