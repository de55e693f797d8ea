// Carriable and rolling objects: see o_carry.h.
#include "src/object/o_carry.h"

#include <cmath>
#include <cstring>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_mesh.h"
#include "port/vx_texlist.h"
#include "src/land/c_colli.h"
#include "src/object/comobj.h"
#include "src/land/land.h"
#include "src/kernel/memory.h"
#include "src/kernel/particlecore.h"
#include "src/kernel/world_freeze.h"
#include "src/player/player.h"
#include "src/object/minimal.h"
#include "src/object/set.h"
#include "src/kernel/vx_sortqueue.h"

namespace {

constexpr const char* kCarrySource = "o_carry";

VxVector* CarryVelocityOf(Task* task) {
    return task->velocityWork != nullptr ? reinterpret_cast<VxVector*>(task->velocityWork->data) : nullptr;
}

bool Still(const VxVector& v) { return std::fabs(v.x) < 0.001f && std::fabs(v.y) < 0.001f && std::fabs(v.z) < 0.001f; }

// Angle units of a radian, as the rolling heading takes them.

// angle x 0.9 truncated to 16 bits and sign-extended.
int32_t ShrinkAngle(int32_t angle) {
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<int32_t>(static_cast<float>(angle) * 0.9f)));
}

void TurnByY(int32_t angle, VxVector* v) {
    VxMatrix m;
    vxIdentityMatrix(&m);
    vxRotateY(&m, angle);
    vxTransformVector(v, v, &m);
}

// Gathers the surfaces round the probe point: the nearest floor below, ceiling
// above and surface in each horizontal direction over the land near it.
void GatherSurroundings(ObjectMoveWork* w, const VxVector& p) {
    LandSurroundQuery& out = w->around;
    std::memset(&out, 0, sizeof out);
    out.point = p;
    const float at[6] = {p.x, p.x, p.y, p.y, p.z, p.z};
    LandCollectNear(p.x, p.y, p.z, 1.0f);
    bool any = false;
    for (int i = 0; i < LandNearCount; ++i) {
        const LandNearEntry& e = LandNearList[i];
        if (e.object == nullptr || (e.attributes & kLandWater) != 0) continue;
        LandSurroundQuery q = {};
        q.point = p;
        if (!FindLandSurfacesAround(e.object, &q)) continue;
        for (int d = 0; d < 6; ++d) {
            const LandSurfaceHit& h = q.hits[d];
            if (!h.found) continue;
            any = true;
            if (!out.hits[d].found || std::fabs(h.value - at[d]) < std::fabs(out.hits[d].value - at[d])) {
                out.hits[d] = h;
                out.hits[d].attributes = e.attributes;
            }
        }
    }
    if ((w->flags & kCarryAllSurfaces) != 0) {
        if (any) w->flags |= kCarryAnyFound;
        else w->flags &= ~kCarryAnyFound;
    }
}

// v reflected off the unit normal n (with the wall restitution), angle Y turned
// by the wall turn: plus when (v x n).y is at most 0, minus otherwise.
void ReflectOffWall(ObjectMoveWork* w, VxVector* v, const VxVector& n, VxAngle3* a) {
    VxVector cross;
    vxCrossProduct(&n, &cross, v);  // v x n
    const float f = -2.0f * vxDotProduct(v, &n) * w->wallRestitution;
    v->x += n.x * f;
    v->y += n.y * f;
    v->z += n.z * f;
    a->y += cross.y <= 0.0f ? w->wallTurn : -w->wallTurn;
}

int32_t CarryTurnToward(int32_t angle, int32_t target, int32_t step) {
    const int32_t d = static_cast<int16_t>(static_cast<uint16_t>(target - angle));
    if (d > step) return angle + step;
    if (d < -step) return angle - step;
    return angle + d;
}

Task* Stacked[kStackedObjectCapacity];
bool StackedReady = false;

}  // namespace

const VxVector* SwitchPressers[kSwitchPresserCapacity] = {};

ObjectMoveWork* AllocObjectMoveWork(const VxVector* position) {
    auto* w = static_cast<ObjectMoveWork*>(CallocTagged(1, sizeof(ObjectMoveWork), kCarrySource, 60));
    if (w == nullptr) return nullptr;
    vxIdentityMatrix(&w->orientation);
    vxIdentityMatrix(&w->roll);
    w->flags = 0x500;
    w->probeOffset = {0.0f, 5.0f, 0.0f};
    w->top = 15.0f;
    w->wallRadius = 10.0f;
    w->bottom = -5.0f;
    w->edgeDrop = 50.0f;
    w->wallRestitution = 0.8f;
    w->floorRestitution = 0.7f;
    w->floorFriction = 0.7f;
    w->unused = 0.1f;
    w->wallTurn = 1024;
    if (position != nullptr) w->previous = *position;
    w->floorNormal = {0.0f, 1.0f, 0.0f};
    return w;
}

ObjectMoveWork* GetObjectMoveWork(const Task* task) {
    return task != nullptr ? reinterpret_cast<ObjectMoveWork*>(task->auxWork) : nullptr;
}

ObjectMoveWork* AttachObjectMoveWork(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return nullptr;
    if (task->velocityWork != nullptr) SetObjectContactKind(task->objectWork, 10);
    FreeObjectMoveWork(task);
    ObjectMoveWork* w = AllocObjectMoveWork(&task->objectWork->pos);
    task->auxWork = reinterpret_cast<TaskAuxWork*>(w);
    return w;
}

void FreeObjectMoveWork(Task* task) {
    if (task == nullptr || task->auxWork == nullptr) return;
    FreeTagged(task->auxWork, kCarrySource, 120);
    task->auxWork = nullptr;
}

void UpdateObjectMoveWork(Task* task) {
    ObjectMoveWork* w = GetObjectMoveWork(task);
    VxVector* v = CarryVelocityOf(task);
    if (w == nullptr || v == nullptr || task->objectWork == nullptr) return;
    ObjectWork* o = task->objectWork;
    bool frameFlag = false;
    if ((o->flags & kObjectFlagHeld) != 0) {
        *v = {0.0f, 0.0f, 0.0f};
        o->ang.x = ShrinkAngle(o->ang.x);
        o->ang.z = ShrinkAngle(o->ang.z);
        w->flags &= ~kCarryLanded;
        vxIdentityMatrix(&w->orientation);
        vxIdentityMatrix(&w->roll);
        if (WorldFrozen()) w->flags |= kCarryMoveInFreeze;
    } else {
        frameFlag = o->collision == nullptr || (o->collision->flags & 0x10) != 0;
        const bool resting = (w->flags & kCarryMayRest) != 0 && Still(*v) && !frameFlag;
        if ((w->flags & kCarryMoveInFreeze) != 0 || !WorldFrozen()) {
            if ((w->flags & kCarryNoGravity) == 0) {
                if ((w->flags & kCarryLanded) != 0) {
                    if ((w->flags & kCarryRoll) != 0) {
                        VxVector s{0.0f, 0.1f, 0.0f};
                        vxTransformVector(&s, &s, &w->orientation);
                        TurnByY(o->ang.y, &s);
                        if (s.y > 0.0f) {
                            v->x -= s.x;
                            v->z -= s.z;
                        } else {
                            v->x += s.x;
                            v->z += s.z;
                        }
                        const int32_t t =
                            -o->ang.y + static_cast<int32_t>(std::atan2(v->x, v->z) * -kRadiansToAngle2PlacesF);
                        const float d = std::sqrt(v->x * v->x + v->z * v->z);
                        const int32_t roll = static_cast<int32_t>(d / 62.8f * 360.0f * kDegreesToAngleF);
                        vxIdentityMatrix(&w->roll);
                        if (t != 0) vxRotateY(&w->roll, t);
                        if (roll != 0) vxRotateX(&w->roll, roll);
                        if (t != 0) vxRotateY(&w->roll, -t);
                    }
                    v->y = std::fabs(v->y);
                    if (v->y <= 0.24f) v->y = 0.0f;
                } else if (!resting) {
                    v->y -= (w->flags & kCarryUnderWater) != 0 ? 0.016f : 0.08f;
                }
            }
            v->x *= 0.997f;
            v->y *= 0.997f;
            v->z *= 0.997f;
            if ((w->flags & kCarryMayRest) != 0 && (w->flagsCopy & 0x8000) != 0 && Still(*v)) v->y = -0.264f;
            if (std::fabs(v->y) > 2.45f) v->y = v->y > 0.0f ? 2.45f : -2.45f;
            const float f = (w->flags & kCarryUnderWater) != 0 ? 0.5f : 1.0f;
            o->pos.x += v->x * f;
            o->pos.y += v->y * f;
            o->pos.z += v->z * f;
            if ((w->flags & kCarryRoll) != 0) {
                VxMatrix m;
                vxMultiplyMatrix(&w->orientation, &m, &w->roll);
                w->orientation = m;
            }
        }
        if (!((w->flags & kCarryMayRest) != 0 && Still(*v) && !frameFlag)) ObjectGroundStep(w, &o->pos, v, &o->ang);
        if (o->collision != nullptr) CollisionRegister(task);
    }
    if (!WorldFrozen()) w->flags &= ~kCarryMoveInFreeze;
    w->flagsCopy = static_cast<uint16_t>(o->flags | (frameFlag ? 0x8000 : 0));
    if (!frameFlag) w->flagsCopy &= 0x7FFF;
}

void ObjectGroundStep(ObjectMoveWork* w, VxVector* p, VxVector* v, VxAngle3* a) {
    // 1. The probe point, the offset turned by angles Z, X, Y.
    VxMatrix m;
    vxIdentityMatrix(&m);
    vxRotateY(&m, a->y);
    vxRotateX(&m, a->x);
    vxRotateZ(&m, a->z);
    vxTransformVector(&w->probeOffset, &w->turnedProbe, &m);
    const VxVector probe{p->x + w->turnedProbe.x, p->y + w->turnedProbe.y, p->z + w->turnedProbe.z};
    GatherSurroundings(w, probe);
    const LandSurfaceHit& floor = w->around.hits[kLandMinusY];
    const LandSurfaceHit& ceiling = w->around.hits[kLandPlusY];
    // 2. Ceiling.
    const float top = probe.y + w->top;
    w->flags &= ~kCarryCeiling;
    if (ceiling.found && ceiling.value < top && ceiling.normal.y < 0.0f) {
        v->y = 0.0f;
        p->y -= (top - ceiling.value) * 0.3f;
        w->flags |= kCarryCeiling;
    }
    // 3. Floor, with the edge stop.
    const float bottom = probe.y + w->bottom;
    bool landed = false;
    if ((w->flags & kCarryEdgeStop) != 0 && (w->flags & kCarryEdgeStopped) == 0 &&
        (!floor.found || bottom - floor.value > w->edgeDrop)) {
        p->x = w->previous.x - 0.4f * v->x;
        p->y = w->previous.y;
        p->z = w->previous.z - 0.4f * v->z;
        *v = {0.0f, 0.0f, 0.0f};
        w->flags |= kCarryLanded | kCarryEdgeStopped;
    } else {
        w->flags &= ~kCarryLanded;
        if (floor.found && floor.value > bottom && floor.normal.y > 0.0f) {
            v->y = -w->floorRestitution * v->y;
            v->x *= w->floorFriction;
            v->z *= w->floorFriction;
            p->y += (floor.value - bottom) * 0.3f;
            if ((w->flags & kCarryAlignSlope) != 0) {
                a->x = CarryTurnToward(a->x, floor.angleX, 128);
                a->z = CarryTurnToward(a->z, floor.angleZ, 128);
            }
            w->floorNormal = floor.normal;
            w->flags &= ~kCarryEdgeStopped;
            w->flags |= kCarryLanded;
            landed = true;
        }
    }
    if (!landed) w->floorNormal = {0.0f, 1.0f, 0.0f};
    // 4. Walls in the directions -X, +X, -Z, +Z.
    static const int kDirs[4] = {kLandMinusX, kLandPlusX, kLandMinusZ, kLandPlusZ};
    bool crossed = false;
    float crossedDepth = 0.0f;
    VxVector crossedNormal{}, crossedFoot{};
    const float r = w->wallRadius;
    for (int i = 0; i < 4; ++i) {
        const LandSurfaceHit& h = w->around.hits[kDirs[i]];
        if (!h.found) continue;
        const VxVector& n = h.normal;
        const float along = i == 0 ? -n.x : i == 1 ? n.x : i == 2 ? -n.z : n.z;
        const bool wall = (w->flags & kCarryWallByMagnitude) != 0 ? std::fabs(along) > 0.5f : along < -0.5f;
        if (!wall) continue;
        // The plane through the hit point: the surface's value on the axis of its direction.
        const VxVector onPlane{i < 2 ? h.value : p->x, p->y, i < 2 ? p->z : h.value};
        const float d = n.x * (p->x - onPlane.x) + n.y * (p->y - onPlane.y) + n.z * (p->z - onPlane.z);
        if (d >= 0.0f || std::fabs(d) >= r) {
            if (!crossed && r - d >= 0.0f) {
                p->x += n.x * (r - d) * 0.35f;
                p->z += n.z * (r - d) * 0.35f;
                w->flags |= kCarryWall;
                if (vxDotProduct(v, &n) < 0.0f) {
                    VxVector unit = n;
                    vxNormalize(&unit);
                    ReflectOffWall(w, v, unit, a);
                }
            }
        } else if (!crossed || std::fabs(d) < crossedDepth) {
            crossed = true;
            crossedDepth = std::fabs(d);
            crossedNormal = n;
            crossedFoot = {p->x - n.x * d, p->y - n.y * d, p->z - n.z * d};
        }
    }
    if (crossed) {
        *p = crossedFoot;
        w->flags |= kCarryWall;
        vxNormalize(&crossedNormal);
        ReflectOffWall(w, v, crossedNormal, a);
    }
    // 5.
    w->previous = *p;
}

int32_t GetPlayerCarrying(const Task* task) {
    if (task == nullptr) return -1;
    for (int32_t i = 0; i < 2; ++i)
        if (PlayerWorks[i] != nullptr && PlayerWorks[i]->carriedObject == task) return i;
    return -1;
}

void ResetStackedObjects() {
    std::memset(Stacked, 0, sizeof Stacked);
    StackedReady = true;
}

int32_t RegisterStackedObject(Task* task) {
    if (!StackedReady) ResetStackedObjects();
    if (task == nullptr) return 0;
    for (Task*& e : Stacked) {
        if (e != nullptr) continue;
        e = task;
        if (task->setEntry != nullptr && task->objectWork != nullptr)
            task->objectWork->pos.y -= 20.0f * static_cast<float>(task->setEntry->savedByte);
        return 1;
    }
    return 0;
}

void UnregisterStackedObject(Task* task) {
    if (!StackedReady || task == nullptr) return;
    for (Task*& e : Stacked)
        if (e == task) e = nullptr;
}

void DropStackedObjectsAbove(const VxVector* point) {
    if (!StackedReady || point == nullptr) return;
    for (Task* e : Stacked) {
        if (e == nullptr || e->objectWork == nullptr) continue;
        ObjectWork* o = e->objectWork;
        const float dx = o->pos.x - point->x, dz = o->pos.z - point->z;
        if (!(o->pos.y > point->y + 11.0f) || !(dx * dx + dz * dz < 64.0f)) continue;
        o->scale.y += 20.0f;
        if (e->setEntry != nullptr) ++e->setEntry->savedByte;
    }
}

int32_t AddSwitchPresser(const VxVector* position) {
    for (const VxVector*& e : SwitchPressers)
        if (e == nullptr) {
            e = position;
            return 1;
        }
    return 0;
}

void RemoveSwitchPresser(const VxVector* position) {
    for (const VxVector*& e : SwitchPressers)
        if (e == position) e = nullptr;
}

// ---- Pickable objects ----------------------------------------------------------

namespace {

constexpr float kPickableUnloadRange = 168100.0f;
constexpr int kPickableValueWord = 12;

const CollisionShape kPickableShapes[2] = {
    {0, kShapeCylinder, 0x70, 0, 0x788008, {0, 5, 0}, 10, 6, 0, 0, 0, 0},
    {0, kShapeCylinder, 0, 0xD2, 0x8400, {0, 4.5f, 0}, 2.5f, 6, 0, 0, 0, 0},
};
const CollisionShape kPickableHoldShape = {0, kShapeSphere, 0x70, 0xD2, 0x448400, {0, 4.5f, 0}, 5, 0, 0, 0, 0, 0};

// 1 when flag bit 2 asks for the range check and the object is out of range.
int32_t PickableOutOfRange(Task* task) {
    if ((task->objectWork->action & 0x4) == 0) return 0;
    return CheckRangeOut(task, task->setEntry != nullptr ? task->setEntry->unloadRangeSquared : kPickableUnloadRange);
}

}  // namespace

int32_t SetupPickableObject(Task* task, VxTexlist* texlist, VxMeshModel* model, int32_t value, uint32_t flags) {
    if (task == nullptr || task->objectWork == nullptr) return 0;
    ObjectWork* o = task->objectWork;
    o->action = static_cast<uint8_t>(flags);
    if (PickableOutOfRange(task) != 0) return 0;
    if (texlist != nullptr && model != nullptr) {
        task->display = &PickableObjectDisplay;
        task->userWork = reinterpret_cast<TaskUserWork*>(model);
        task->spare[0] = reinterpret_cast<uintptr_t>(texlist);
    }
    task->exec = &PickableObjectExec;
    task->destructor = &ReleasePickableObject;
    if (task->velocityWork != nullptr)
        std::memcpy(task->velocityWork->data + 4 * kPickableValueWord, &value, sizeof value);
    CollisionShape shapes[2] = {kPickableShapes[0], kPickableShapes[1]};
    if ((flags & 0x8) != 0) shapes[1].classMask = 0x77;
    CollisionInit(task, shapes, 2, 9);
    if (task->velocityWork != nullptr) SetObjectContactKind(o, 10);
    FreeObjectMoveWork(task);
    if (ObjectMoveWork* w = AllocObjectMoveWork(&o->pos)) {
        task->auxWork = reinterpret_cast<TaskAuxWork*>(w);
        w->floorRestitution = (flags & 0x20) != 0 ? 0.6f : 0.3f;
        w->flags |= kCarryMayRest;
        if ((flags & 0x10) != 0) w->flags |= kCarryRoll;
    }
    if ((flags & 0x40) == 0) AddSwitchPresser(&o->pos);
    if (Task* hold = CreateChildTask(kTaskWorkObject, &CollisionBoxExec, task)) {
        hold->objectWork->pos = o->pos;
        CollisionInit(hold, &kPickableHoldShape, 1, 1);
        hold->objectWork->kind = 6;
    }
    return 1;
}

int32_t PickableObjectValue(const Task* task) {
    int32_t value = 0;
    if (task != nullptr && task->velocityWork != nullptr)
        std::memcpy(&value, task->velocityWork->data + 4 * kPickableValueWord, sizeof value);
    return value;
}

void PickableObjectExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (PickableOutOfRange(task) != 0) return;
    ObjectWork* o = task->objectWork;
    const bool held = (o->flags & kObjectFlagHeld) != 0;
    if (held) {
        const int32_t carrier = GetPlayerCarrying(task);
        o->nextAction = static_cast<uint8_t>(carrier);
        if (carrier >= 0 && PlayerObjectWorks[carrier] != nullptr)
            o->ang.y = 0x4000 - PlayerObjectWorks[carrier]->ang.y;
        if (task->setEntry != nullptr) task->setEntry->flags |= 0x20;
    }
    UpdateObjectMoveWork(task);
    if (Task* hold = task->child; hold != nullptr && hold->objectWork != nullptr) {
        hold->objectWork->pos = o->pos;
        hold->objectWork->action = held ? 1 : 0;
    }
}

void PickableObjectDisplay(Task* task) {
    ObjectWork* o = task->objectWork;
    auto* model = reinterpret_cast<VxMeshModel*>(task->userWork);
    if (o == nullptr || model == nullptr || !vxPushMatrix()) return;
    if (task->spare[0] != 0) vxSetTexlist(reinterpret_cast<VxTexlist*>(task->spare[0]));
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    if ((o->flags & kObjectFlagHeld) != 0) {
        const int32_t carrier = GetPlayerCarrying(task);
        if (carrier >= 0 && PlayerObjectWorks[carrier] != nullptr) {
            vxRotateZ(m, PlayerObjectWorks[carrier]->ang.z);
            vxRotateX(m, PlayerObjectWorks[carrier]->ang.x);
        }
    }
    vxRotateY(m, o->ang.y);
    if (const ObjectMoveWork* w = GetObjectMoveWork(task)) {
        vxTranslate(m, model->center[0], model->center[1], model->center[2]);
        VxMatrix turned;
        vxMultiplyMatrix(m, &turned, &w->orientation);
        *m = turned;
        vxTranslate(m, -model->center[0], -model->center[1], -model->center[2]);
    }
    epDrawModel(model);
    vxPopMatrix();
}

double CarriableAnimalChance(uint8_t contents) {
    const int32_t n = contents >> 4;
    if (n <= 0) return 0.0;
    return double(static_cast<float>(n * 0.1)) + 0.05;
}

void CarriableObjectExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    ObjectWork* o = task->objectWork;
    const int32_t carrier = (o->flags & kObjectFlagHeld) != 0 ? GetPlayerCarrying(task) : -1;
    if (carrier >= 0 && PlayerObjectWorks[carrier] != nullptr) {
        const VxAngle3& a = PlayerObjectWorks[carrier]->ang;
        o->ang = {a.x, 0x4000 - a.y, a.z};
        if (task->setEntry != nullptr && task->setEntry->savedByte == 0) {
            task->setEntry->savedByte = 1;
            const uint8_t contents = o->character;
            if ((contents >> 4) > 0) {
                const double r = double(crt::rand()) / 32768.0;
                if (CarriableAnimalChance(contents) > r)
                    SpawnMinimal((contents & 0x0F) % 3, o->pos.x, o->pos.y + 3.0f, o->pos.z);
            }
        }
    }
    UpdateObjectMoveWork(task);
}

void ReleasePickableObject(Task* task) {
    if (task == nullptr) return;
    if (task->objectWork != nullptr && (task->objectWork->action & 0x40) == 0)
        RemoveSwitchPresser(&task->objectWork->pos);
    FreeObjectMoveWork(task);
    task->userWork = nullptr;
    task->auxWork = nullptr;
}
