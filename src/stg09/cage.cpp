// Stage 9's doors: see cage.h.
#include "src/stg09/cage.h"

#include <cmath>

#include "port/vx_math.h"
#include "port/vx_mesh.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/kernel/memory.h"
#include "src/kernel/vx_sortqueue.h"
#include "src/land/c_colli.h"
#include "src/object/ef_particles.h"
#include "src/object/enemy_work.h"
#include "src/object/plain_box.h"
#include "src/object/set.h"
#include "src/sound/sound.h"
#include "src/stagecommon/scenery_data.h"
#include "src/stg09/elevator.h"
#include "src/stg09/stg09_data.h"

namespace {

constexpr uint8_t kCageClassMask = 0x77;
constexpr uint32_t kCageDSideFlags = 0x2000;
constexpr uint8_t kWallShapeKind = 12;
constexpr uint32_t kWallShapeFlags = 0x800000;

constexpr CollisionShape CageBox(float x, float y, float z, float a, float b, float c, uint8_t kind = 0,
                                 uint32_t flags = 0) {
    return {kind, kShapeBox, kCageClassMask, 0, flags, {x, y, z}, a, b, c, 0, 0, 0};
}

const CollisionShape kCageBShapes[4] = {
    CageBox(0.0f, -7.0f, 0.0f, 44.0f, 5.5f, 10.0f),
    CageBox(0.0f, 19.5f, 0.0f, 44.0f, 19.5f, 5.0f),
    CageBox(46.0f, 19.5f, 0.0f, 5.0f, 24.5f, 10.0f),
    CageBox(-46.0f, 19.5f, 0.0f, 5.0f, 24.5f, 10.0f),
};
const CollisionShape kCageCShapes[4] = {
    CageBox(0.0f, -7.0f, 0.0f, 78.5f, 5.5f, 10.0f),
    CageBox(0.0f, 19.5f, 0.0f, 78.5f, 19.5f, 5.0f),
    CageBox(80.5f, 19.5f, 0.0f, 5.0f, 24.5f, 10.0f),
    CageBox(-80.5f, 19.5f, 0.0f, 5.0f, 24.5f, 10.0f),
};
const CollisionShape kCageShapes[1] = {CageBox(0.0f, 26.0f, 0.0f, 35.0f, 26.0f, 5.0f)};
const CollisionShape kCageDShapes[1] = {CageBox(0.0f, 30.0f, 0.0f, 5.0f, 31.0f, 30.0f, 0, kCageDSideFlags)};
const CollisionShape kWallShapes[5] = {
    CageBox(0.0f, -7.0f, 5.0f, 35.0f, 5.5f, 10.0f, kWallShapeKind, kWallShapeFlags),
    CageBox(0.0f, 25.0f, 0.0f, 35.0f, 30.0f, 5.0f, kWallShapeKind, kWallShapeFlags),
    CageBox(37.0f, 25.0f, 0.0f, 5.0f, 30.0f, 10.0f, kWallShapeKind, kWallShapeFlags),
    CageBox(-37.0f, 25.0f, 0.0f, 5.0f, 30.0f, 10.0f, kWallShapeKind, kWallShapeFlags),
    CageBox(0.0f, 57.0f, 0.0f, 35.0f, 7.5f, 10.0f, kWallShapeKind, kWallShapeFlags),
};

// The stage-data items of each kind: frame, door, texture list.
constexpr Stg09Data kCageItems[kCageKindCount][3] = {
    {Stg09Data::CageBFrame, Stg09Data::CageBDoor, Stg09Data::CageBTexlist},
    {Stg09Data::CageCFrame, Stg09Data::CageCDoor, Stg09Data::CageCTexlist},
    {Stg09Data::CageFrame, Stg09Data::CageDoor, Stg09Data::CageTexlist},
    {Stg09Data::CageDFrame, Stg09Data::CageDDoor, Stg09Data::CageDTexlist},
    {Stg09Data::WallFrame, Stg09Data::WallDoor, Stg09Data::WallTexlist},
};

// The plain boxes of missing models (ARGB).
constexpr uint32_t kCageFramePlainColour = 0xFF6A6A72u;
constexpr uint32_t kCageDoorPlainColour = 0xFF9A8C5Au;

const CageKindSpec& CageSpecOf(CageKind kind) { return kCageKinds[int(kind)]; }

bool CageSlidesPlus(const ObjectWork* o) { return (o->ang.z & 1) != 0; }

// The local point in the object's frame (translated to its position, turned
// about y by its heading) in the world.
VxVector CagePointInWorld(const ObjectWork* o, const VxVector& local) {
    VxMatrix m;
    vxIdentityMatrix(&m);
    vxTranslate(&m, o->pos.x, o->pos.y, o->pos.z);
    if (o->ang.y != 0) vxRotateY(&m, o->ang.y);
    VxVector out;
    vxMatrixTransform(&m, &out, &local, 0);
    return out;
}

void CageNewState(ObjectWork* o, uint8_t state) {
    o->action = state;
    o->spare = 0;
}

// The smoke round the door in its end place.
void CageSmoke(CageKind kind, const ObjectWork* o, float offset) {
    VxVector local = {0.0f, 0.0f, 0.0f};
    VxAngle3 angles = {0, o->ang.y, 0};
    if (kind == CageKind::CageD) {
        local = {0.0f, 30.0f, CageSlidesPlus(o) ? offset - 25.0f : 25.0f - offset};
        angles.z = 0x4000;  // a standing rectangle
    }
    const VxVector at = CagePointInWorld(o, local);
    SpawnSmokePuffRectOutlineNear(&at, CageSpecOf(kind).smokeHalfWidth, kCageSmokeHalfDepth, &angles, kCageSmokeSize,
                                  kCageSmokeDensity, kCageSmokeSpeed);
}

// The door machine of the four cages.
void CageMachine(CageKind kind, ObjectWork* o, CageDoorWork* w) {
    const float end = CageSpecOf(kind).endOffset;
    const uint8_t count = EnemyGroupCounts[o->ang.x & 0xFF];
    switch (o->action) {
        case kCageClosed:
            if (count == 0) CageNewState(o, kCageOpening);
            break;
        case kCageOpening:
            w->doorOffset += o->scale.x;
            if (w->doorOffset >= end) {
                CageSmoke(kind, o, w->doorOffset);
                PlaySoundEffectTimedAt(SoundOwnerKey(o), &o->pos, kCageOpenSound, 1, 100, 60);
                CageNewState(o, kCageOpen);
                w->doorSpeed += 0.5f;
            } else {
                PlaySoundEffectTimedAt(SoundOwnerKey(o), &o->pos, kCageOpeningSound, 1, 100, 3);
            }
            break;
        case kCageOpen:
            w->doorOffset += w->doorSpeed;
            w->doorSpeed = w->doorSpeed * 0.96f - (w->doorOffset - end) * 0.4f;
            if (w->doorOffset >= end) {
                w->doorOffset = end;
                w->doorSpeed = -std::fabs(w->doorSpeed);
            }
            break;
        default: break;
    }
    // An enemy of the group made again shuts the door at once.
    if (o->action != kCageClosed && count != 0) {
        CageNewState(o, kCageClosed);
        w->doorOffset = 0.0f;
        w->doorSpeed = 0.0f;
    }
}

// Whether an elevator that is not travelling stands within reach of the gate.
bool WallSeesIdleElevator(const ObjectWork* o) {
    for (Task* elevator : ElevatorTable) {
        if (elevator == nullptr || elevator->objectWork == nullptr) continue;
        const ObjectWork* e = elevator->objectWork;
        if (e->nextAction == 1) continue;
        const float dx = e->pos.x - o->pos.x, dy = e->pos.y - o->pos.y, dz = e->pos.z - o->pos.z;
        if (dx * dx + dy * dy + dz * dz < kWallElevatorReach * kWallElevatorReach) return true;
    }
    return false;
}

// The gate's machine: open while an idle elevator is near, then closing for
// good.
void WallMachine(ObjectWork* o, CageDoorWork* w) {
    switch (o->action) {
        case kWallOpen:
            if (!WallSeesIdleElevator(o)) CageNewState(o, kWallClosing);
            break;
        case kWallClosing:
            w->doorOffset -= o->scale.x;
            if (w->doorOffset <= 0.0f) {
                CageSmoke(CageKind::Wall, o, w->doorOffset);
                CageNewState(o, kWallClosed);
                w->doorSpeed += 0.5f;
            }
            break;
        case kWallClosed:
            w->doorOffset += w->doorSpeed;
            w->doorSpeed = w->doorSpeed * 0.96f - w->doorOffset * 0.4f;
            if (w->doorOffset <= 0.0f) {
                w->doorOffset = 0.0f;
                w->doorSpeed = std::fabs(w->doorSpeed);
            }
            break;
        default: break;
    }
}

// The door shape follows the door; then the registration.
void CageCollide(CageKind kind, Task* task, const CageDoorWork* w) {
    ObjectWork* o = task->objectWork;
    CollisionRecord* record = o->collision;
    if (record == nullptr) return;
    // An open cage of the two low kinds has no collision at all.
    if ((kind == CageKind::CageB || kind == CageKind::CageC) && o->action == kCageOpen) return;
    const CageKindSpec& spec = CageSpecOf(kind);
    if (spec.doorShape < record->shapeCount) {
        const VxVector& t = spec.shapes[spec.doorShape].centre;
        VxVector& c = record->shapes[spec.doorShape].centre;
        switch (spec.move) {
            case CageDoorMove::Down: c.y = t.y - w->doorOffset; break;
            case CageDoorMove::Up: c.y = t.y + w->doorOffset; break;
            case CageDoorMove::Sideways: c.z = t.z + (CageSlidesPlus(o) ? w->doorOffset : -w->doorOffset); break;
        }
    }
    if (kind == CageKind::Cage) CollisionCalcRadius(task);
    CollisionRegister(task);
}

void CageExecOf(CageKind kind, Task* task) {
    if (task == nullptr || task->objectWork == nullptr || SceneryRangeOut(task)) return;
    CageDoorWork* w = CageDoorWorkOf(task);
    if (w == nullptr) return;
    if (kind == CageKind::Wall) WallMachine(task->objectWork, w);
    else CageMachine(kind, task->objectWork, w);
    CageCollide(kind, task, w);
}

constexpr TaskCallback kCageExecs[kCageKindCount] = {&CageBExec, &CageCExec, &CageExec, &CageDExec, &WallExec};
constexpr TaskCallback kCageDisplays[kCageKindCount] = {&CageBDisplay, &CageCDisplay, &CageDisplay, &CageDDisplay,
                                                        &WallDisplay};

void CageLoadOf(CageKind kind, Task* task) {
    if (task == nullptr || task->objectWork == nullptr || SceneryRangeOut(task)) return;
    const CageKindSpec& spec = CageSpecOf(kind);
    auto* w = static_cast<CageDoorWork*>(SceneryAttachWork(task, sizeof(CageDoorWork), __FILE__, __LINE__));
    if (w == nullptr) return;
    ObjectWork* o = task->objectWork;
    w->doorOffset = spec.startOffset;
    w->doorSpeed = 0.0f;
    task->display = kCageDisplays[int(kind)];
    task->exec = kCageExecs[int(kind)];
    task->destructor = &CageDestructor;
    CollisionInit(task, spec.shapes, spec.shapeCount, 4);
    if (GetSetObjectSavedByte(task) != 0) {
        CageNewState(o, kind == CageKind::Wall ? kWallClosed : kCageOpen);
        w->doorOffset = spec.savedOffset;
    }
}

// A shape's plain box in the current frame.
void CagePlainShape(const CollisionShape& s, uint32_t colour) {
    if (vxPushMatrix() == 0) return;
    vxTranslate(vxCurrentMatrix(), s.centre.x, s.centre.y - s.b, s.centre.z);
    DrawCarBox(s.a, s.b, s.c, colour, 0xFFFFFFFFu);
    vxPopMatrix();
}

void CageDisplayOf(CageKind kind, Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    const CageDoorWork* w = CageDoorWorkOf(task);
    if (o == nullptr || w == nullptr) return;
    const CageKindSpec& spec = CageSpecOf(kind);
    const Stg09Data* items = kCageItems[int(kind)];
    if (VxTexlist* list = Stg09Texlist(items[2])) vxSetTexlist(list);
    if (vxPushMatrix() == 0) return;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    if (o->ang.y != 0) vxRotateY(m, o->ang.y);
    if (VxMeshModel* frame = Stg09Mesh(items[0])) {
        epDrawModel(frame);
    } else {
        for (int32_t i = 0; i < spec.shapeCount; ++i)
            if (i != spec.doorShape) CagePlainShape(spec.shapes[i], kCageFramePlainColour);
    }
    float d[3];
    CageDoorVector(kind, o, w->doorOffset, d);
    vxTranslate(m, d[0], d[1], d[2]);
    if (VxMeshModel* door = Stg09Mesh(items[1])) epDrawModel(door);
    else CagePlainShape(spec.shapes[spec.doorShape], kCageDoorPlainColour);
    vxPopMatrix();
}

}  // namespace

const CageKindSpec kCageKinds[kCageKindCount] = {
    {kCageBShapes, 4, 1, 39.0f, 39.0f, 0.0f, CageDoorMove::Down, 39.0f},
    {kCageCShapes, 4, 1, 39.0f, 39.0f, 0.0f, CageDoorMove::Down, 73.5f},
    {kCageShapes, 1, 0, 48.0f, 48.0f, 0.0f, CageDoorMove::Up, 30.0f},
    {kCageDShapes, 1, 0, 50.0f, 60.0f, 0.0f, CageDoorMove::Sideways, 30.0f},
    {kWallShapes, 5, 1, 0.0f, 0.0f, 50.0f, CageDoorMove::Up, 30.0f},
};

CageDoorWork* CageDoorWorkOf(const Task* task) {
    return task != nullptr ? reinterpret_cast<CageDoorWork*>(task->velocityWork) : nullptr;
}

void CageDoorVector(CageKind kind, const ObjectWork* o, float offset, float out[3]) {
    out[0] = out[1] = out[2] = 0.0f;
    switch (CageSpecOf(kind).move) {
        case CageDoorMove::Down: out[1] = -offset; break;
        case CageDoorMove::Up: out[1] = offset; break;
        case CageDoorMove::Sideways: out[2] = CageSlidesPlus(o) ? offset : -offset; break;
    }
}

void CageBLoad(Task* task) { CageLoadOf(CageKind::CageB, task); }
void CageCLoad(Task* task) { CageLoadOf(CageKind::CageC, task); }
void CageLoad(Task* task) { CageLoadOf(CageKind::Cage, task); }
void CageDLoad(Task* task) { CageLoadOf(CageKind::CageD, task); }
void WallLoad(Task* task) { CageLoadOf(CageKind::Wall, task); }

void CageBExec(Task* task) { CageExecOf(CageKind::CageB, task); }
void CageCExec(Task* task) { CageExecOf(CageKind::CageC, task); }
void CageExec(Task* task) { CageExecOf(CageKind::Cage, task); }
void CageDExec(Task* task) { CageExecOf(CageKind::CageD, task); }
void WallExec(Task* task) { CageExecOf(CageKind::Wall, task); }

void CageBDisplay(Task* task) { CageDisplayOf(CageKind::CageB, task); }
void CageCDisplay(Task* task) { CageDisplayOf(CageKind::CageC, task); }
void CageDisplay(Task* task) { CageDisplayOf(CageKind::Cage, task); }
void CageDDisplay(Task* task) { CageDisplayOf(CageKind::CageD, task); }
void WallDisplay(Task* task) { CageDisplayOf(CageKind::Wall, task); }

void CageDestructor(Task* task) {
    if (task == nullptr) return;
    // The record goes and the slot is cleared with it, so that the task's
    // own free finds nothing left to free.
    FreeTaskWorkSlot(task, &task->velocityWork);
}
