#include "src/stagecommon/scenery_drums.h"

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_mesh.h"
#include "port/vx_texlist.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/kernel/vx_sortqueue.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/object/crash3d.h"
#include "src/object/ef_particles.h"
#include "src/object/enemy_work.h"
#include "src/object/o_break.h"
#include "src/object/o_container.h"
#include "src/object/set.h"
#include "src/object/slot_value.h"
#include "src/player/player_service.h"
#include "src/player/score.h"
#include "src/stagecommon/model_colli.h"
#include "src/stagecommon/scenery_data.h"

namespace {

constexpr float kDrumNearMargin = 15.0f;
constexpr uint32_t kSpinnerBits = 0x81u;  // solid, moving-object mark
constexpr uint16_t kAnyHitFlag = 0x4;
constexpr float kSpinnerPlainHalf = 8.0f;
constexpr float kDrumPlainHalf = 5.0f;
constexpr float kShedPlainHalf = 12.0f;
constexpr int32_t kDrumCollisionClass = 4;
constexpr int32_t kSignalChannelMask = 31;

SpinnerWork* SpinnerOf(const Task* task) { return reinterpret_cast<SpinnerWork*>(task->velocityWork); }
DrumWork* DrumOf(const Task* task) { return reinterpret_cast<DrumWork*>(task->velocityWork); }

// The drums' shapes: one cylinder, and the shed's sphere.
const CollisionShape kDrumShape = {0, kShapeCylinder, 0x77, 0x20, 0x400, {0.0f, 9.0f, 0.0f}, 5.0f, 9.0f, 0.0f, 0, 0, 0};
const CollisionShape kShedShape = {0, kShapeSphere, 0x77, 0x20, 0x400, {0.0f, 10.0f, 0.0f}, 15.0f, 0.0f, 0.0f, 0, 0, 0};

void Burst(Task* task) {
    ObjectWork* o = task->objectWork;
    const VxVector centre = {o->pos.x, o->pos.y + 10.0f, o->pos.z};
    for (int32_t i = 0; i < kDrumPuffs; ++i) {
        const float offset = 6.0f + 3.0f * crt::Rand01();
        const float speed = 1.0f + 0.7f * crt::Rand01();
        const float size = 3.0f + 4.0f * crt::Rand01();
        SpawnSmokePuffRandomDir(&centre, offset, speed, size);
    }
    o->character = 1;
    // Player 0 is bounced whoever burst the drum.
    BouncePlayerAfterHit(0);
}

bool AttackedByPlayer(Task* task) {
    const CollisionRecord* c = task->objectWork->collision;
    if (c == nullptr || (c->flags & kCollisionTouched) == 0 || c->lastPartner == nullptr) return false;
    Task* by = c->lastPartner->owner;
    return by != nullptr && IsObjectHitByPlayerAttack(task, by) != 0;
}

bool AnyHit(const Task* task) {
    const ObjectWork* o = task->objectWork;
    if ((o->flags & kAnyHitFlag) != 0) return true;
    return o->collision != nullptr && (o->collision->flags & kCollisionTouched) != 0;
}

void LoadDrumKind(Task* task, bool shed) {
    if (task == nullptr || task->objectWork == nullptr || SceneryRangeOut(task)) return;
    auto* w = static_cast<DrumWork*>(SceneryAttachWork(task, sizeof(DrumWork), __FILE__, __LINE__));
    if (w == nullptr) return;
    ObjectWork* o = task->objectWork;
    task->display = &DrumDisplay;
    task->exec = &DrumExec;
    task->destructor = &DrumDestructor;
    o->nextAction = 0;
    w->shed = shed ? 1 : 0;
    w->rules = DrumRulesOf(CurrentStage, shed);
    w->texlist = SceneryTexlist();
    w->model = SceneryMesh(shed ? SceneryItem::ShedModel : SceneryItem::DrumModel);
    w->pieces = SceneryPieces(shed ? SceneryItem::ShedPieces : SceneryItem::DrumPieces, &w->pieceCount);
    CollisionInit(task, shed ? &kShedShape : &kDrumShape, 1, kDrumCollisionClass);
    // A full receiver table leaves the drum to be burst by players alone.
    RegisterSignalReceiver(&w->signal, o->ang.z & kSignalChannelMask);
    o->character = kDrumWhole;
}

}  // namespace

// ---- Spinner ----

int32_t SpinnerSpeed(const Task* task) { return task != nullptr ? SlotInt(task->userWork) : 0; }
uint16_t SpinnerAngle(const Task* task) {
    return task != nullptr && task->objectWork != nullptr ? task->objectWork->spare : 0;
}

void SpinnerLoad(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || SceneryRangeOut(task)) return;
    auto* w = static_cast<SpinnerWork*>(SceneryAttachWork(task, sizeof(SpinnerWork), __FILE__, __LINE__));
    if (w == nullptr) return;
    if (task->userWork != nullptr) FreeTaskWorkSlot(task, &task->userWork);
    ObjectWork* o = task->objectWork;
    task->display = &SpinnerDisplay;
    task->exec = &SpinnerExec;
    task->destructor = &SpinnerDestructor;
    o->nextAction = 0;
    o->spare = uint16_t(crt::FloatToInt(crt::Rand01() * 360.0f * kDegreesToAngle5PlacesF));
    SetSlotInt(task->userWork, kSpinnerMinSpeed + crt::FloatToInt(crt::Rand01() * 1.5f * kDegreesToAngle5PlacesF));
    w->holdsInTimeStop = CurrentStage == 6 ? 1 : 0;
    w->texlist = SceneryTexlist();
    w->base = SceneryMesh(SceneryItem::SpinnerBase);
    w->turn = SceneryMeshNode(SceneryItem::SpinnerTurn);
    const VxObject* solid = ScenerySolid(SceneryItem::SpinnerSolid);
    if (solid == nullptr) return;
    SceneryUprightCopy(solid, &w->copy, o, o->ang.z);
    const uint32_t attribute = ModelColliSizeAttribute(SceneryCopyRadius(&w->copy) + kDrumNearMargin, kSpinnerBits);
    w->entered = AddDynamicCollision(attribute, task, &w->copy) == 0 ? 1 : 0;
}

void SpinnerExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || SceneryRangeOut(task)) return;
    SpinnerWork* w = SpinnerOf(task);
    if (w == nullptr) return;
    ObjectWork* o = task->objectWork;
    if (w->holdsInTimeStop == 0 || TimeStopMask == 0) o->spare = uint16_t(o->spare + uint32_t(SpinnerSpeed(task)));
    const VxVector at = {w->copy.pos[0], w->copy.pos[1], w->copy.pos[2]};
    SceneryMarkNear(o, &w->copy, at, kDrumNearMargin);
}

void SpinnerDisplay(Task* task) {
    SpinnerWork* w = task != nullptr ? SpinnerOf(task) : nullptr;
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (w == nullptr || o == nullptr) return;
    if (w->texlist != nullptr) vxSetTexlist(w->texlist);
    if (vxPushMatrix() == 0) return;
    VxMatrix* m = vxCurrentMatrix();
    SceneryPlaceZYX(m, o);
    if (w->base != nullptr) epDrawModel(w->base);
    else DrawSceneryPlainBox(kSpinnerPlainHalf);
    if (w->turn != nullptr) {
        vxTranslate(m, w->turn->pos[0], w->turn->pos[1], w->turn->pos[2]);
        if (o->spare != 0) vxRotateZ(m, o->spare);
        epDrawModel(w->turn->meshModel());
    }
    vxPopMatrix();
}

void SpinnerDestructor(Task* task) {
    SpinnerWork* w = task != nullptr ? SpinnerOf(task) : nullptr;
    // The speed is a plain value: the slot is cleared, not freed.
    if (task != nullptr) task->userWork = nullptr;
    if (w == nullptr) return;
    SceneryDropCopy(task, &w->copy);
}

// ---- Drum ----

DrumRules DrumRulesOf(int32_t stage, bool shed) {
    if (stage == 5) return shed ? DrumRules{6, 1, 0, 0, 1} : DrumRules{0, 1, 1, 0, 0};
    if (stage == 6) return DrumRules{0, 0, 1, 1, shed ? uint8_t(1) : uint8_t(0)};
    return DrumRules{0, 0, 1, 0, shed ? uint8_t(1) : uint8_t(0)};
}

void DrumLoad(Task* task) { LoadDrumKind(task, false); }
void ShedLoad(Task* task) { LoadDrumKind(task, true); }

void DrumExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || SceneryRangeOut(task)) return;
    DrumWork* w = DrumOf(task);
    if (w == nullptr) return;
    ObjectWork* o = task->objectWork;
    bool registered = false;
    if (o->character == kDrumWhole) {
        const bool hit = w->rules.anyHit != 0 ? AnyHit(task) : AttackedByPlayer(task);
        if (hit || w->signal != nullptr) Burst(task);
        CollisionRegister(task);
        registered = true;
        if (o->character == kDrumWhole) return;
    }
    // Bursting: the burst frame is the first of the five.
    const uint8_t state = o->character;
    if (w->rules.everyFrame != 0 || state == 1) {
        PlayBreakSound(w->rules.soundKind, &o->pos);
        if (w->rules.scores != 0) AddScore(kDrumScore);
    }
    if (state == kDrumPiecesState && w->pieces != nullptr && w->pieceCount > 0) {
        const VxVector velocity = {0.0f, 0.5f, 0.0f};
        Crash3DSpawnPieces(o->ang.y, &o->pos, w->pieces, w->pieceCount, 0.9f, 0.5f, o->pos.y - 10000.0f, &velocity, 0);
    }
    if (w->rules.solidBursting != 0 && !registered) CollisionRegister(task);
    if (state > 4) {
        if (task->setEntry != nullptr) DestroySetObject(task);
        else task->exec = &FreeTask;
    }
    o->character = uint8_t(state + 1);
}

void DrumDisplay(Task* task) {
    DrumWork* w = task != nullptr ? DrumOf(task) : nullptr;
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (w == nullptr || o == nullptr) return;
    if (w->texlist != nullptr) vxSetTexlist(w->texlist);
    if (!SceneryPushYaw(o)) return;
    if (w->model != nullptr) epDrawModel(w->model);
    else DrawSceneryPlainBox(w->shed != 0 ? kShedPlainHalf : kDrumPlainHalf);
    vxPopMatrix();
}

void DrumDestructor(Task* task) {
    DrumWork* w = task != nullptr ? DrumOf(task) : nullptr;
    if (w == nullptr) return;
    UnregisterSignalReceiver(&w->signal);
    FreeTaskWorkSlot(task, &task->velocityWork);
}
