// Generic and collision-only objects: see o_generic.h.
#include "src/object/o_generic.h"

#include <cmath>

#include "port/vx_bucket.h"
#include "port/vx_chunk.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/kernel/hud_hooks.h"
#include "src/kernel/say_once.h"
#include "src/kernel/stage_data.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/land/land_ground.h"
#include "src/object/comobj.h"
#include "src/object/ef_particles.h"
#include "src/object/o_carry.h"
#include "src/object/plain_box.h"
#include "src/object/set.h"
#include "src/player/player.h"

uint8_t LinkChain = kLinkChainEmpty;
int32_t SolidBoxLandings = 0;
int32_t DummyObjectCount = 0;

namespace {

// ---- Collision-only objects

constexpr uint8_t kVolumeMask = 0x77;
constexpr uint8_t kVolumeStrength = 0xE0;
const CollisionShape kCollisionOnlyShapes[5] = {
    {0, kShapeSphere, kVolumeMask, kVolumeStrength, 0, {0.0f, 0.0f, 0.0f}, 10.0f, 10.0f, 10.0f, 0, 0, 0},
    {0, kShapeCylinder, kVolumeMask, kVolumeStrength, 0, {0.0f, 0.0f, 0.0f}, 10.0f, 10.0f, 10.0f, 0, 0, 0},
    {0, kShapeBox, kVolumeMask, kVolumeStrength, 0x2000, {0.0f, 0.0f, 0.0f}, 40.0f, 30.0f, 10.0f, 0, 0, 0},
    {0, kShapeWall, kVolumeMask, kVolumeStrength, 0, {0.0f, 0.0f, 0.0f}, 40.0f, 30.0f, 10.0f, 0, 0, 0},
    {0, kShapeCircle, kVolumeMask, kVolumeStrength, 0, {0.0f, 0.0f, 0.0f}, 60.0f, 1.0f, 10.0f, 0, 0, 0},
};
constexpr int kCircleRow = 4;
constexpr int32_t kGenericObjectClass = 4;
constexpr int32_t kCircleClass = 8;

void CollisionOnly(Task* task, int row) {
    if (task == nullptr || task->objectWork == nullptr) return;
    const float range = row == kCircleRow ? kCollisionCircleRangeSquared
                                          : (task->setEntry != nullptr ? task->setEntry->unloadRangeSquared
                                                                       : kCollisionOnlyRangeSquared);
    if (CheckRangeOut(task, range) != 0) return;
    ObjectWork* o = task->objectWork;
    switch (o->action) {
        case 0:
            if (CollisionInit(task, &kCollisionOnlyShapes[row], 1,
                              row == kCircleRow ? kCircleClass : kGenericObjectClass) == 0)
                return;  // tried again next frame
            SetCollisionSizeFromScale(task);
            o->action = 1;
            break;
        case 1: CollisionRegister(task); break;
        default: o->action = 0; break;
    }
}

// ---- The solid box

constexpr uint32_t kSolidBoxPlainColour = 0xFFA07850u;
const CollisionShape kSolidBoxShape = {0, kShapeBox, 0x77, 0, 0, {0.0f, 10.0f, 0.0f}, 10.0f, 10.0f, 10.0f, 0, 0, 0};
constexpr float kFallDrag = 0.99f;
constexpr float kFallGravity = 0.08f;
constexpr float kLandingReach = 5.0f;
constexpr float kGroundProbeRise = 5.0f;
constexpr uint16_t kGroundProbeEvery = 32;

float& PendingDrop(Task* task) { return task->objectWork->scale.y; }
float& FallSpeed(Task* task) { return task->objectWork->scale.z; }
uint16_t& FrameCount(Task* task) { return task->objectWork->spare; }
float Ground(const Task* task) { return SlotFloat(task->userWork); }
void SetGround(Task* task, float y) { SetSlotFloat(task->userWork, y); }

// ---- Links

constexpr int32_t kLinkScores[11] = {0, 100, 200, 300, 400, 500, 600, 800, 1000, 1500, 2000};
constexpr uint8_t kLinkWaiting = 0, kLinkEnd = 1;
constexpr uint32_t kLinkShapeFlags = 0x382000;
constexpr uint8_t kLinkShapeMask = 0xF0;
// The link's ObjectWork: next-action byte the state, fourth byte the index,
// action byte the score row, the word after the flags the time left.
uint8_t& LinkState(Task* task) { return task->objectWork->nextAction; }
uint8_t LinkIndex(const Task* task) { return task->objectWork->character; }
uint8_t LinkRow(const Task* task) { return task->objectWork->action; }
uint16_t& LinkTime(Task* task) { return task->objectWork->spare; }

void FinishLink(Task* task) {
    if (task->setEntry != nullptr) task->setEntry->savedByte = 1;
    task->exec = &FreeTask;
}

// ---- Sample objects

struct SampleRow {
    int32_t contactKind;
    CollisionShape shapes[2];
    TaskCallback exec;
};

void SampleStepExec(Task* task, void (*step)(Task*)) {
    if (task == nullptr || task->objectWork == nullptr || CheckRangeOutDefault(task) != 0) return;
    step(task);
}
void SampleRollExec(Task* task) { SampleStepExec(task, &RollObjectStep); }
void SampleSlideExec(Task* task) { SampleStepExec(task, &SlideObjectStep); }
void SampleDropExec(Task* task) { SampleStepExec(task, &DropObjectStep); }
void SampleSwitchExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || CheckRangeOutDefault(task) != 0) return;
    CollisionRegister(task);
    task->objectWork->flags &= static_cast<uint16_t>(~0x38u);
    if (task->velocityWork != nullptr)
        reinterpret_cast<ObjectStepMotion*>(task->velocityWork)->acceleration = {0.0f, 0.0f, 0.0f};
}

const SampleRow kSampleRows[5] = {
    {10,
     {{0, kShapeCylinder, 0x70, 0, 0x2400, {0.0f, 2.0f, 0.0f}, 15.0f, 4.0f, 0.0f, 0, 0, 0},
      {0, kShapeCylinder, 0x27, 0, 0x2000, {0.0f, 2.0f, 0.0f}, 0.2f, 4.5f, 0.0f, 0, 0, 0}},
     &SampleRollExec},
    {11,
     {{0, kShapeCylinder, 0x70, 0, 0, {0.0f, 5.0f, 0.0f}, 10.2f, 6.0f, 0.0f, 0, 0, 0},
      {0, kShapeCylinder, 0x77, 0, 0, {0.0f, 4.5f, 0.0f}, 2.6f, 6.0f, 0.0f, 0, 0, 0}},
     &SampleSlideExec},
    {12,
     {{0, kShapeCylinder, 0x70, 0, 0, {0.0f, 15.0f, 0.0f}, 22.0f, 15.0f, 0.0f, 0, 0, 0},
      {0, kShapeCylinder, 0x77, 0, 0, {0.0f, 15.0f, 0.0f}, 12.6f, 15.0f, 0.0f, 0, 0, 0}},
     &SampleDropExec},
    {13,
     {{0, kShapeCylinder, 0x70, 0, 0, {0.0f, 20.0f, 0.0f}, 1.2f, 20.0f, 0.0f, 0, 0, 0},
      {0, kShapeCylinder, 0x77, 0, 0, {0.0f, 20.0f, 0.0f}, 0.1f, 20.0f, 0.0f, 0, 0, 0}},
     &SampleSwitchExec},
    {14,
     {{4, kShapeCylinder, 0x70, 0, 0x2400, {0.0f, 2.0f, 0.0f}, 15.0f, 4.0f, 0.0f, 0, 0, 0},
      {3, kShapeCylinder, 0x27, 0, 0x2400, {0.0f, 2.0f, 0.0f}, 0.2f, 4.5f, 0.0f, 0, 0, 0}},
     &SampleRollExec},
};

void SampleObject(Task* task, int row) {
    if (task == nullptr || task->objectWork == nullptr) return;
    const SampleRow& r = kSampleRows[row];
    if (CollisionInit(task, r.shapes, 2, kGenericObjectClass) != 0) CollisionCalcRadius(task);
    if (task->velocityWork != nullptr) SetObjectContactKind(task->objectWork, r.contactKind);
    task->exec = r.exec;
    task->display = &DisplaySampleObject;
}

}  // namespace

// ---- Collision-only objects

void SetCollisionSizeFromScale(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    ObjectWork* o = task->objectWork;
    CollisionRecord* record = o->collision;
    if (record == nullptr || record->shapes == nullptr || record->shapeCount == 0) return;
    CollisionShape& s = record->shapes[0];
    s.a = o->scale.x + 10.0f;
    s.b = o->scale.y + 10.0f;
    s.c = o->scale.z + 10.0f;
    CollisionCalcRadius(task);
}

void CollisionOnlySphere(Task* task) { CollisionOnly(task, 0); }
void CollisionOnlyCylinder(Task* task) { CollisionOnly(task, 1); }
void CollisionOnlyCube(Task* task) { CollisionOnly(task, 2); }
void CollisionOnlyWall(Task* task) { CollisionOnly(task, 3); }
void CollisionOnlyCircle(Task* task) { CollisionOnly(task, kCircleRow); }

// ---- The solid box

void SolidBox(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || CheckRangeOutDefault(task) != 0) return;
    ObjectWork* o = task->objectWork;
    // The user-work slot holds a plain float from here on.
    if (task->userWork != nullptr) FreeTaskWorkSlot(task, &task->userWork);
    task->display = &DisplaySolidBox;
    task->exec = &SolidBoxExec;
    task->destructor = &ReleaseSolidBox;
    o->nextAction = 0;
    SetGround(task, kSolidBoxNoGround);
    PendingDrop(task) = 0.0f;
    FallSpeed(task) = 0.0f;
    if (CollisionInit(task, &kSolidBoxShape, 1, kGenericObjectClass) != 0) CollisionCalcRadius(task);
    RegisterStackedObject(task);
    o->ang.x = 0;
    o->ang.z = 0;
}

void SolidBoxExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || CheckRangeOutDefault(task) != 0) return;
    ObjectWork* o = task->objectWork;
    if (PendingDrop(task) > 0.0f) {
        float step = FallSpeed(task);
        if (step < -PendingDrop(task)) step = -PendingDrop(task);
        o->pos.y += step;
        PendingDrop(task) += step;
        FallSpeed(task) = FallSpeed(task) * kFallDrag - kFallGravity;
        // Where it will rest is solid already.
        if (task->child == nullptr) CreateChildCollisionObject(task, &kSolidBoxShape, 1, 0);
        if (Task* child = task->child; child != nullptr && child->objectWork != nullptr)
            child->objectWork->pos = {o->pos.x, o->pos.y - PendingDrop(task), o->pos.z};
    } else if (task->child != nullptr) {
        FreeTask(task->child);
    }
    if (PendingDrop(task) <= 0.0f && FallSpeed(task) != 0.0f) {
        PendingDrop(task) = 0.0f;
        FallSpeed(task) = 0.0f;
        if (std::fabs(o->pos.y - Ground(task)) < kLandingReach) {
            ++SolidBoxLandings;
            SpawnSmokePuffRectOutlineNear(&o->pos, 10.0f, 10.0f, &o->ang, 8.0f, 1.2f, 0.5f);
        }
    }
    if (Ground(task) == kSolidBoxNoGround && FrameCount(task) % kGroundProbeEvery == 0)
        SetGround(task, GetFloorBelow(o->pos.x, o->pos.y + kGroundProbeRise, o->pos.z, nullptr));
    CollisionRegister(task);
    ++FrameCount(task);
}

void DisplaySolidBox(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    const ObjectWork* o = task->objectWork;
    if (vxPushMatrix() == 0) return;
    vxTranslateMatrix(nullptr, o->pos.x, o->pos.y, o->pos.z);
    if (o->ang.y != 0) vxRotateYTop(o->ang.y, nullptr);
    if (VxChunkModel* model = FindCommonModel(CommonModel::SolidBox)) {
        if (void* texlist = FindCommonObjectData(CommonObjectData::SolidBoxTexlist, sizeof(VxTexlist)))
            vxSetTexlist(static_cast<VxTexlist*>(texlist));
        const uint32_t saved = VxDrawFlags;
        VxDrawFlags |= kComObjMaterialFlags;
        vxDrawChunkModel(model);
        VxDrawFlags = saved;
    } else {
        static bool said = false;
        SayOnce(said, "solid box: the data lacks its model; it draws as a plain box\n");
        DrawCarBox(10.0f, 10.0f, 10.0f, kSolidBoxPlainColour, 0xFFFFFFFFu);
    }
    vxPopMatrix();
}

void ReleaseSolidBox(Task* task) {
    if (task == nullptr) return;
    UnregisterStackedObject(task);
    task->userWork = nullptr;
}

// ---- Links

int32_t LinkScoreOfRow(int32_t row) { return row >= 0 && row <= 10 ? kLinkScores[row] : 0; }

void LinkLink(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || CheckRangeOutDefault(task) != 0) return;
    ObjectWork* o = task->objectWork;
    const int32_t row = o->ang.y & 0x0F;
    o->character = static_cast<uint8_t>((o->ang.y >> 4) & 0x0F);
    o->action = static_cast<uint8_t>(row <= 10 ? row : 0);
    LinkTime(task) = static_cast<uint16_t>(o->ang.x & 0xFFFF);
    LinkState(task) = kLinkWaiting;
    o->ang.x = 0;
    CollisionShape shape{};
    shape.classMask = kLinkShapeMask;
    shape.flags = kLinkShapeFlags;
    shape.a = o->scale.x;
    shape.b = o->scale.y;
    shape.c = o->scale.z;
    if ((o->ang.z & 1) != 0) {
        shape.form = kShapeSphere;
    } else {
        shape.form = kShapeSlopeBox;
        shape.angleZ = o->ang.z & ~0xFF;
    }
    task->exec = &LinkLinkExec;
    task->display = nullptr;
    task->destructor = &ReleaseLinkLink;
    if (CollisionInit(task, &shape, 1, kGenericObjectClass) != 0) CollisionCalcRadius(task);
}

void LinkLinkExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (LinkState(task) != kLinkEnd && CheckRangeOutDefault(task) != 0) return;
    if (GetSetObjectSavedByte(task) != 0) return;  // completed earlier: inert
    const uint8_t index = LinkIndex(task);
    switch (LinkState(task)) {
        case kLinkWaiting: {
            const int32_t next = LinkChain == kLinkChainEmpty ? 0 : LinkChain + 1;
            if (CollisionNextPlayerHit(task) != nullptr && index == next) {
                LinkChain = index;
                LinkState(task) = kLinkEnd;
            }
            break;
        }
        case kLinkEnd:
            if (LinkChain != index) {
                // A later link was touched, or the chain was reset.
                FinishLink(task);
                return;
            }
            if (LinkTime(task) > 0) --LinkTime(task);
            if (LinkTime(task) == 0) {
                FinishLink(task);
                LinkChain = kLinkChainEmpty;
                const int32_t points = LinkScoreOfRow(LinkRow(task));
                if (points != 0 && HudCalls.showTechniqueScore != nullptr) HudCalls.showTechniqueScore(points);
                return;
            }
            break;
        default: return;
    }
    CollisionRegister(task);
}

void ReleaseLinkLink(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (LinkState(task) == kLinkEnd && LinkChain == LinkIndex(task)) LinkChain = kLinkChainEmpty;
}

// ---- The placeholder

void DummyObject(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || CheckRangeOutDefault(task) != 0) return;
    task->exec = &DummyObjectExec;
    task->display = &DisplayDummyObject;
    task->destructor = &ReleaseDummyObject;
    task->objectWork->nextAction = 0;
    ++DummyObjectCount;
}

void DummyObjectExec(Task* task) { CheckRangeOutDefault(task); }

void DisplayDummyObject(Task*) {}

void ReleaseDummyObject(Task*) { --DummyObjectCount; }

// ---- Sample objects

void SampleObjectS(Task* task) { SampleObject(task, 0); }
void SampleObjectM(Task* task) { SampleObject(task, 1); }
void SampleObjectL(Task* task) { SampleObject(task, 2); }
void SampleObjectSW(Task* task) { SampleObject(task, 3); }
void SampleObjectU(Task* task) { SampleObject(task, 4); }

void DisplaySampleObject(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    const ObjectWork* o = task->objectWork;
    const int32_t kind = o->kind;
    float width = 2.5f, height = 5.0f;
    VxVector at = o->pos;
    VxAngle3 angles = o->ang;
    switch (kind) {
        case 11: width = 5.0f, height = 10.0f; break;
        case 12: width = 15.0f, height = 30.0f; break;
        case 13:
            width = 2.5f, height = 40.0f;
            if (task->velocityWork != nullptr) {
                const VxVector& push = reinterpret_cast<const ObjectStepMotion*>(task->velocityWork)->acceleration;
                at = {at.x + push.x, at.y + push.y, at.z + push.z};
            }
            break;
        default: {
            const int32_t carrier = GetPlayerCarrying(task);
            if (carrier >= 0 && PlayerObjectWorks[carrier] != nullptr) angles = PlayerObjectWorks[carrier]->ang;
            break;
        }
    }
    at.y += height / 2.0f;
    const VxVector scale = {width, height, width};
    DrawTranslucentShape(&at, &angles, &scale, 0);
}
