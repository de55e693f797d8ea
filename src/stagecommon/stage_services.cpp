#include "src/stagecommon/stage_services.h"

#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/land/c_colli.h"
#include "src/camera/camera.h"
#include "src/land/land.h"
#include "src/kernel/main_gc.h"
#include "src/object/ef_particles.h"
#include "src/object/o_dynamite.h"
#include "src/object/o_lens_flare.h"
#include "src/object/o_carry.h"
#include "src/stagecommon/object_list.h"
#include "src/player/player.h"
#include "src/object/set.h"
#include "src/stagecommon/car_crash.h"
#include "src/kernel/vx_sortqueue.h"

namespace {

float ServiceRange(const Task* task) {
    return task->setEntry != nullptr ? task->setEntry->unloadRangeSquared : kServiceDefaultRangeSquared;
}

// Push, select the texture list, place and turn; false (nothing pushed)
// without a model or work.
bool BeginPlacedDraw(Task* task, bool tilted) {
    const ObjectWork* o = task->objectWork;
    if (o == nullptr || task->velocityWork == nullptr) return false;
    if (task->auxWork != nullptr) vxSetTexlist(reinterpret_cast<VxTexlist*>(task->auxWork));
    if (vxPushMatrix() == 0) return false;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    if (tilted && o->nextAction == 4) {
        vxRotateZ(m, o->ang.z);
        vxRotateX(m, o->ang.x);
    }
    vxRotateY(m, o->ang.y);
    return true;
}

}  // namespace

void RangeCheckAndCollide(Task* task) {
    if (task == nullptr) return;
    if (CheckRangeOut(task, ServiceRange(task)) != 0) return;
    if (task->objectWork != nullptr) CollisionRegister(task);
}

void RangeCheckAndCollideIfSolid(Task* task) {
    if (task == nullptr) return;
    if (CheckRangeOut(task, ServiceRange(task)) != 0) return;
    if (task->objectWork != nullptr && task->objectWork->collision != nullptr) CollisionRegister(task);
}

void PulsingLampExec(Task* task) {
    if (task == nullptr) return;
    if (CheckRangeOut(task, ServiceRange(task)) != 0) return;
    if (task->objectWork != nullptr) task->objectWork->spare = uint16_t(task->objectWork->spare + kPulsingLampStep);
}

void BreakableTargetExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    ObjectWork* o = task->objectWork;
    if ((o->flags & kTargetStruckFlag) == 0) {
        CollisionRegister(task);
        return;
    }
    // The timer byte names the bit; only the parent's eight bits exist.
    if (task->parent != nullptr && task->parent->objectWork != nullptr && o->character < 8)
        task->parent->objectWork->nextAction = uint8_t(task->parent->objectWork->nextAction | (1u << o->character));
    const VxVector still = {0.0f, 0.0f, 0.0f};
    SpawnSmokePuff(&o->pos, &still, 6.0f);
    CreateFlashKindEx(o->pos.x, o->pos.y, o->pos.z, 20.0f, 3, 30.0f);
    if (task->setEntry != nullptr) task->setEntry->flags &= uint16_t(~(kSetSlotActive | kSetSlotLoaded));
    task->exec = &FreeTask;
}

const ObjectWork* BreakableBodyStruck(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return nullptr;
    CollisionResetHitIterator();
    const CollisionHit* hit = CollisionNextClass1Hit(task);
    if (hit == nullptr || hit->partner == nullptr) {
        CollisionRegister(task);
        return nullptr;
    }
    DestroySetObject(task);
    return task->objectWork;
}

VxVector* TankValvePoint(const Task* tank, int32_t valve, VxVector* out, VxVector* turn) {
    if (out == nullptr) return out;
    const int32_t yaw = tank != nullptr && tank->objectWork != nullptr ? tank->objectWork->ang.y : 0;
    const int32_t angle = (yaw + valve * 0x8000) & 0xFFFF;
    const float s = vxSin(angle), c = vxSin(angle + 0x4000);
    // x' = x cos a + z sin a; z' = z cos a - x sin a (a turn about Y).
    const float lx = 15.0f, ly = 27.5f * float(valve);
    const VxVector base = tank != nullptr && tank->objectWork != nullptr ? tank->objectWork->pos : VxVector{0, 0, 0};
    out->x = base.x + lx * c;
    out->y = base.y + ly;
    out->z = base.z - lx * s;
    if (turn != nullptr) {
        const float x = turn->x, z = turn->z;
        turn->x = x * c + z * s;
        turn->z = z * c - x * s;
    }
    return out;
}

void PlacedModelDisplay(Task* task) {
    if (task == nullptr || !BeginPlacedDraw(task, false)) return;
    epDrawModel(reinterpret_cast<VxMeshModel*>(task->velocityWork));
    vxPopMatrix();
}

VxVector PlacedModelPulseScale(uint8_t action, uint16_t counter, uint32_t frame) {
    const uint32_t t = (uint32_t(counter) + frame) & 0xFFFF;
    if (action == 1) {
        const float s = vxSin(int32_t((t * 768u) & 0xFFFF));
        return {1.0f - 0.02f * s, 1.0f + 0.04f * s, 1.0f - 0.02f * s};
    }
    if (action == 2) {
        const float s = vxSin(int32_t((t * 1024u) & 0xFFFF));
        return {1.0f - 0.05f * s, 1.0f + 0.05f * s, 1.0f};
    }
    return {1.0f, 1.0f, 1.0f};
}

void PlacedModelDisplayTilted(Task* task) {
    if (task == nullptr || !BeginPlacedDraw(task, true)) return;
    const ObjectWork* o = task->objectWork;
    if (o->action == 1 || o->action == 2) {
        const VxVector s = PlacedModelPulseScale(o->action, o->spare, GlobalFrameCounter);
        vxScale(vxCurrentMatrix(), s.x, s.y, s.z);
    }
    const uint32_t saved = VxDrawFlags;
    if (o->action == 3) VxDrawFlags |= 0x2400u;
    epDrawModel(reinterpret_cast<VxMeshModel*>(task->velocityWork));
    VxDrawFlags = saved;
    vxPopMatrix();
}

void FreeVelocityLandObject(Task* task) {
    if (task == nullptr || task->velocityWork == nullptr) return;
    auto* node = reinterpret_cast<LandObjectNode*>(task->velocityWork);
    RemoveDynamicCollision(task, &node->node);
    FreeLandObject(node);
    task->velocityWork = nullptr;
}

void FreeCarriableObject(Task* task) {
    if (task == nullptr) return;
    const int32_t carrier = GetPlayerCarrying(task);
    if (carrier >= 0 && PlayerWorks[carrier] != nullptr) PlayerWorks[carrier]->carriedObject = nullptr;
    FreeObjectMoveWork(task);
    task->auxWork = nullptr;
}

VxVector* GetPlayerCameraMidpoint(VxVector* out) {
    if (out == nullptr) return out;
    const ObjectWork* player = PlayerObjectWorks[0];
    const VxVector p = player != nullptr ? player->pos : VxVector{0.0f, 0.0f, 0.0f};
    VxVector eye{};
    if (CameraEyeForPlayer(0, &eye)) {
        out->x = (p.x + eye.x) * 0.5f;
        out->y = (p.y + eye.y) * 0.5f;
        out->z = (p.z + eye.z) * 0.5f;
    } else {
        *out = p;
    }
    return out;
}

void ObjectMatrixOnlyDisplay(Task* task) { DrawModelModifier(task); }

void ObjectModMod(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOut(task, ServiceRange(task)) != 0) return;
    task->exec = &PlaceholderObjectExec;
    task->destructor = &EmptyFunction;
    task->display = &ObjectMatrixOnlyDisplay;
    task->objectWork->spare = uint16_t(task->objectWork->ang.z & 1);
}

int32_t CountDynamitesInGroup(int32_t group) { return DynamiteGroupCount(group); }
