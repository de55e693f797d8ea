// The unmanned gun: see unmanned_gun.h.
#include "src/stagecommon/unmanned_gun.h"

#include <cmath>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_math.h"
#include "src/kernel/vx_sortqueue.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/object/set.h"
#include "src/player/player.h"

namespace {

constexpr CollisionShape kUnmannedGunSphere = {0, kShapeSphere, 0x77, 0, 0, {0.0f, 0.0f, 0.0f}, 10.0f, 0, 0, 0, 0, 0};
constexpr int32_t kUnmannedGunClass = 4;
constexpr VxVector kUnmannedGunMuzzle = {-20.0f, 0.0f, 0.0f};

}  // namespace

float& UnmannedGunHover(Task* task) { return *reinterpret_cast<float*>(&task->spare[1]); }

VxVector UnmannedGunZoneCentre(const ObjectWork* o) {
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

int32_t UnmannedGunZoneRadius(const ObjectWork* o) { return crt::FloatToInt(o->scale.z); }

uint16_t UnmannedGunTurn(uint16_t aim, int32_t target) {
    int32_t step = crt::FloatToInt(0.3f * float(int16_t(target - int32_t(aim))));
    if (step > kUnmannedGunTurnLimit) step = kUnmannedGunTurnLimit;
    if (step < -kUnmannedGunTurnLimit) step = -kUnmannedGunTurnLimit;
    return uint16_t(aim + step);
}

int32_t LoadUnmannedGun(Task* task, TaskCallback exec, TaskCallback display) {
    ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr || CheckRangeOutDefault(task) != 0) return 0;
    task->exec = exec;
    task->display = display;
    task->destructor = &EmptyFunction;
    if (o->scale.x > kUnmannedGunRateCap) o->scale.x = kUnmannedGunRateCap;
    o->spare = uint16_t(o->ang.y);
    CollisionInit(task, &kUnmannedGunSphere, 1, kUnmannedGunClass);
    return 1;
}

void UnmannedGunStep(Task* task, const UnmannedGunCopy& copy) {
    ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr || CheckRangeOutDefault(task) != 0) return;
    CollisionRegister(task);
    UnmannedGunHover(task) = kUnmannedGunHoverHeight * vxSin(int32_t(StageFrameCounter * kUnmannedGunHoverRate));
    const ObjectWork* p = PlayerObjectWorks[0];
    if (p == nullptr) return;
    const int32_t r = UnmannedGunZoneRadius(o);
    const VxVector c = UnmannedGunZoneCentre(o);
    const float dx = p->pos.x - c.x, dz = p->pos.z - c.z;
    const float rr = float(r);
    if (!(dx * dx + dz * dz < rr * rr)) return;

    const int32_t a = Atan2Angle(o->pos.x - p->pos.x, o->pos.z - p->pos.z);
    o->spare = UnmannedGunTurn(o->spare, a - 0x4000);

    if (copy.frozenHoldsFire && WorldFreeze != 0) return;
    if (0.3f * o->scale.x > 100.0f * float(crt::rand()) / 32768.0f) {
        VxMatrix m;
        vxIdentityMatrix(&m);
        vxTranslate(&m, o->pos.x, o->pos.y + UnmannedGunHover(task), o->pos.z);
        vxRotateY(&m, o->spare);
        VxVector muzzle, velocity;
        vxMatrixTransform(&m, &muzzle, &kUnmannedGunMuzzle, 0);
        const VxVector v = {-(o->scale.y + 0.5f), 0.0f, 0.0f};
        vxMatrixTransform(&m, &velocity, &v, 1);
        if (copy.fire != nullptr) copy.fire(&muzzle, &velocity, &c, rr);
    }
}
