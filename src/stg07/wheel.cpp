// Stage 7's turning wheel: see wheel.h.
#include "src/stg07/wheel.h"

#include "platform/crt.h"
#include "port/vx_math.h"
#include "port/vx_mesh.h"
#include "port/vx_texlist.h"
#include "src/kernel/memory.h"
#include "src/kernel/vx_sortqueue.h"
#include "src/land/land.h"
#include "src/land/land_ground.h"
#include "src/object/slot_value.h"
#include "src/player/player.h"
#include "src/stagecommon/model_colli.h"
#include "src/stagecommon/scenery_data.h"
#include "src/stg07/objects_data.h"

namespace {

constexpr float kWheelPlainHalf = 12.0f;

// Places a copy of `source` by the task's position and angles, enters it into
// the dynamic collision list with the size class of its radius and `bits`.
void EnterCopy(Task* task, const VxObject* source, MovingCollisionRecord* r, uint32_t bits) {
    if (source == nullptr || source->model == nullptr) return;
    ModelColliPlaceCopy(task, source, &r->copy, r->centre);
    // A full list leaves the part drawn but not solid.
    if (AddDynamicCollision(ModelColliSizeAttribute(SceneryCopyRadius(&r->copy) + kWheelNearMargin, bits), task,
                            &r->copy) != 0)
        r->copy.model = nullptr;
}

void WheelMarkNear(ObjectWork* o, const MovingCollisionRecord* r) {
    const VxVector centre = {r->centre[0], r->centre[1], r->centre[2]};
    SceneryMarkNear(o, &r->copy, centre, kWheelNearMargin);
}

// The turn about the local x axis by `dx` at the copy's place and angles:
// T(p) R(a) Rx(dx) R(a)^-1 T(-p), rotations about z, y, x and back about x,
// y, z (zero angles skipped).
void TurnMatrix(const VxObject& copy, int32_t dx, VxMatrix* m) {
    vxIdentityMatrix(m);
    vxTranslate(m, copy.pos[0], copy.pos[1], copy.pos[2]);
    if (copy.ang[2] != 0) vxRotateZ(m, copy.ang[2]);
    if (copy.ang[1] != 0) vxRotateY(m, copy.ang[1]);
    if (copy.ang[0] != 0) vxRotateX(m, copy.ang[0]);
    if (dx != 0) vxRotateX(m, dx);
    if (copy.ang[0] != 0) vxRotateX(m, -copy.ang[0]);
    if (copy.ang[1] != 0) vxRotateY(m, -copy.ang[1]);
    if (copy.ang[2] != 0) vxRotateZ(m, -copy.ang[2]);
    vxTranslate(m, -copy.pos[0], -copy.pos[1], -copy.pos[2]);
}

void DropRecord(Task* task) {
    MovingCollisionRecord* r = MitoolRecordOf(task);
    if (r == nullptr) return;
    SceneryDropCopy(task, &r->copy);
}

}  // namespace

MovingCollisionRecord* MitoolRecordOf(const Task* task) {
    return task != nullptr ? reinterpret_cast<MovingCollisionRecord*>(task->velocityWork) : nullptr;
}

float MitoolSpeed(const Task* task) { return task != nullptr ? SlotFloat(task->userWork) : 0.0f; }
void SetMitoolSpeed(Task* task, float speed) {
    if (task != nullptr) SetSlotFloat(task->userWork, speed);
}

void MitoolLoad(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || SceneryRangeOut(task)) return;
    auto* w = static_cast<MitoolWork*>(SceneryAttachWork(task, sizeof(MitoolWork), __FILE__, __LINE__));
    if (w == nullptr) return;
    MovingCollisionRecord* r = &w->moving;
    w->base = Stg07ObjectMesh(Stg07ObjectItem::WheelBase);
    w->turn = Stg07ObjectMeshNode(Stg07ObjectItem::WheelTurn);
    w->texlist = Stg07ObjectTexlist(Stg07ObjectItem::WheelTexlist);
    ObjectWork* o = task->objectWork;
    task->display = &MitoolDisplay;
    task->exec = &MitoolExec;
    task->destructor = &MitoolDestructor;
    o->nextAction = 0;
    o->spare = uint16_t(crt::FloatToInt(crt::Rand01() * 360.0f * kWheelDegreeUnits));
    // The speed is a plain value in the user-work slot: a record the slot held
    // is given back first.
    if (task->userWork != nullptr) FreeTaskWorkSlot(task, &task->userWork);
    SetMitoolSpeed(task, 0.0f);
    EnterCopy(task, Stg07ObjectSolid(Stg07ObjectItem::WheelFrameSolid), r, kWheelFrameBits);
    Task* child = CreateChildTask(kTaskWorkObject | kTaskWorkAux, &MitoolWheelLoad, task);
    if (child != nullptr) {
        // The destructor is set at once: a child freed before its load ran
        // must still clear the template from its slot.
        child->destructor = &MitoolWheelDestructor;
        child->userWork = reinterpret_cast<TaskUserWork*>(Stg07ObjectSolid(Stg07ObjectItem::WheelSolid));
        child->objectWork->pos = o->pos;
        child->objectWork->ang = o->ang;
    }
    r->kick = 0.0f;
}

void MitoolExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || SceneryRangeOut(task)) return;
    MovingCollisionRecord* r = MitoolRecordOf(task);
    if (r == nullptr) return;
    ObjectWork* o = task->objectWork;
    float speed = MitoolSpeed(task);
    o->spare = uint16_t(uint32_t(o->spare) + uint32_t(crt::FloatToInt(speed * kWheelDegreeUnits)));
    WheelMarkNear(o, r);
    if (r->kick == 0.0f && crt::Rand01() < kWheelKickChance) r->kick += crt::Rand01() * kWheelKickMost;
    const float feed = r->kick < kWheelFeed ? r->kick : kWheelFeed;
    r->kick -= feed;
    speed = (speed + feed) * kWheelFriction;
    SetMitoolSpeed(task, speed);
    if (task->child != nullptr && task->child->objectWork != nullptr)
        task->child->objectWork->ang.x = int32_t(uint16_t(uint32_t(o->spare) + uint32_t(o->ang.x)));
}

void MitoolDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    const auto* w = task != nullptr ? reinterpret_cast<const MitoolWork*>(task->velocityWork) : nullptr;
    if (o == nullptr || w == nullptr) return;
    if (w->texlist != nullptr) vxSetTexlist(w->texlist);
    if (vxPushMatrix() == 0) return;
    VxMatrix* m = vxCurrentMatrix();
    SceneryPlaceZYX(m, o);
    if (w->base != nullptr) epDrawModel(w->base);
    else DrawStg07PlainBox(kWheelPlainHalf);
    const VxObject* turn = w->turn;
    if (turn != nullptr) vxTranslate(m, turn->pos[0], turn->pos[1], turn->pos[2]);
    else vxTranslate(m, kWheelAxle[0], kWheelAxle[1], kWheelAxle[2]);
    if (o->spare != 0) vxRotateX(m, o->spare);
    if (turn != nullptr) epDrawModel(turn->meshModel());
    vxPopMatrix();
}

void MitoolDestructor(Task* task) {
    if (task == nullptr) return;
    // The speed is a plain value, not a record.
    task->userWork = nullptr;
    DropRecord(task);
}

void MitoolWheelLoad(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    auto* r =
        static_cast<MovingCollisionRecord*>(SceneryAttachWork(task, sizeof(MovingCollisionRecord), __FILE__, __LINE__));
    if (r == nullptr) return;
    task->exec = &MitoolWheelExec;
    task->destructor = &MitoolWheelDestructor;
    task->objectWork->nextAction = 0;
    EnterCopy(task, reinterpret_cast<const VxObject*>(task->userWork), r, kWheelTurnBits);
}

void MitoolWheelExec(Task* task) {
    MovingCollisionRecord* r = MitoolRecordOf(task);
    if (r == nullptr || r->copy.model == nullptr || task->objectWork == nullptr) return;
    ObjectWork* o = task->objectWork;
    VxMatrix m;
    TurnMatrix(r->copy, int32_t(o->ang.x) - r->copy.ang[0], &m);
    for (int32_t p = 0; p < 2; ++p) {
        const ObjectWork* player = PlayerObjectWorks[p];
        if (player == nullptr) break;
        VxVector moved;
        vxTransformPoint(&m, &moved, &player->pos);
        if (LandCarryRecord* carry = LandCarryOf(task, p)) {
            carry->positionChange.x = moved.x - player->pos.x;
            carry->positionChange.y = moved.y - player->pos.y;
            carry->positionChange.z = moved.z - player->pos.z;
        }
    }
    r->copy.ang[0] = o->ang.x;
    r->copy.ang[1] = o->ang.y;
    r->copy.ang[2] = o->ang.z;
    WheelMarkNear(o, r);
}

void MitoolWheelDestructor(Task* task) {
    if (task == nullptr) return;
    // The template is static stage data, not a record of the task's.
    task->userWork = nullptr;
    DropRecord(task);
}
