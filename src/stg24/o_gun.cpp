// Stage 24's unmanned gun: see o_gun.h.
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
#include "src/stg24/o_reactor.h"
#include "src/stg24/stg24_data.h"

namespace {

constexpr CollisionShape kGunSphere = {0, kShapeSphere, 0x77, 0, 0, {0.0f, 0.0f, 0.0f}, 10.0f, 0, 0, 0, 0, 0};
constexpr int32_t kGunClass = 4;
constexpr VxVector kGunMuzzle = {-20.0f, 0.0f, 0.0f};
constexpr int32_t kHoverRate = 0x210;
constexpr float kHoverHeight = 3.5f;

float& HoverOf(Task* task) { return *reinterpret_cast<float*>(&task->spare[1]); }

}  // namespace

VxVector stg24::UnmannedGunWatchCentre(const Task* task) {
    const ObjectWork* o = task->objectWork;
    const float whole = std::trunc(o->scale.z);
    const float f = o->scale.z - whole;
    VxMatrix m;
    vxIdentityMatrix(&m);
    vxTranslate(&m, o->pos.x, o->pos.y, o->pos.z);
    vxRotateY(&m, o->ang.y);
    const VxVector local = {-1000.0f * f, 0.0f, 0.0f};
    VxVector out;
    vxMatrixTransform(&m, &out, &local, 0);
    return out;
}

int32_t stg24::UnmannedGunWatchRadius(const Task* task) { return crt::FloatToInt(task->objectWork->scale.z); }

void stg24::LoadObjectUnmannedGun(Task* task) {
    ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr || CheckRangeOutDefault(task) != 0) return;
    task->exec = &UnmannedGunExec;
    task->display = &UnmannedGunDisplay;
    task->destructor = &EmptyFunction;
    if (o->scale.x > kUnmannedGunMaxRate) o->scale.x = kUnmannedGunMaxRate;
    o->spare = uint16_t(o->ang.y);
    CollisionInit(task, &kGunSphere, 1, kGunClass);
}

void stg24::UnmannedGunExec(Task* task) {
    ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr || CheckRangeOutDefault(task) != 0) return;
    CollisionRegister(task);
    HoverOf(task) = kHoverHeight * vxSin(int32_t(StageFrameCounter * kHoverRate));
    const ObjectWork* p = PlayerObjectWorks[0];
    if (p == nullptr) return;
    const int32_t r = UnmannedGunWatchRadius(task);
    const VxVector c = UnmannedGunWatchCentre(task);
    const float dx = p->pos.x - c.x, dz = p->pos.z - c.z;
    const float rr = float(r);
    if (!(dx * dx + dz * dz < rr * rr)) return;

    const int32_t a = Atan2Angle(o->pos.x - p->pos.x, o->pos.z - p->pos.z);
    const int32_t target = a - 0x4000;
    int32_t step = crt::FloatToInt(0.3f * float(int16_t(target - int32_t(o->spare))));
    if (step > kUnmannedGunMaxStep) step = kUnmannedGunMaxStep;
    if (step < -kUnmannedGunMaxStep) step = -kUnmannedGunMaxStep;
    o->spare = uint16_t(o->spare + step);

    if (0.3f * o->scale.x > 100.0f * float(crt::rand()) / 32768.0f) {
        VxMatrix m;
        vxIdentityMatrix(&m);
        vxTranslate(&m, o->pos.x, o->pos.y + HoverOf(task), o->pos.z);
        vxRotateY(&m, o->spare);
        VxVector muzzle, velocity;
        vxMatrixTransform(&m, &muzzle, &kGunMuzzle, 0);
        const VxVector v = {-(o->scale.y + 0.5f), 0.0f, 0.0f};
        vxMatrixTransform(&m, &velocity, &v, 1);
        LaunchEnergyBallLeashed(&muzzle, &velocity, &c, rr);
    }
}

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
