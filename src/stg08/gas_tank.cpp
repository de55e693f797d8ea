// Stage 8's gas tank and crate: see gas_tank.h.
#include "src/stg08/gas_tank.h"

#include <cmath>

#include "platform/crt.h"
#include "port/vx_mesh.h"
#include "port/vx_texlist.h"
#include "src/kernel/memory.h"
#include "src/kernel/particlecore.h"
#include "src/kernel/vx_sortqueue.h"
#include "src/land/c_colli.h"
#include "src/land/land_ground.h"
#include "src/object/crash3d.h"
#include "src/object/ef_particles.h"
#include "src/object/o_break.h"
#include "src/object/plain_box.h"
#include "src/object/set.h"
#include "src/player/player_service.h"
#include "src/player/score.h"
#include "src/sound/sound.h"
#include "src/stagecommon/gas_tank_parts.h"
#include "src/stagecommon/scenery_data.h"
#include "src/stg08/props_data.h"

// The same tank and crate as stage 9's, with the same cylinders.
const CollisionShape kTankShape = {0, kShapeCylinder, 0x77, 0, 0, {0.0f, 27.5f, 0.0f}, 15.0f, 29.5f, 0.0f, 0, 0, 0};
const CollisionShape kBombeShape = {0, kShapeCylinder, 0x77, 0, 0, {0.0f, 12.5f, 0.0f}, 8.0f, 14.5f, 0.0f, 0, 0, 0};

namespace {

constexpr int32_t kObjectClass = 4;
// The smoke's drift, turned with its point.
constexpr VxVector kTankSmokeDrift = {0.15f, 0.24f, 0.0f};

float TankRand() { return float(crt::rand()) / 32768.0f; }

// Whether this frame's collision named a player's attack as the partner.
bool HitByPlayerAttack(Task* task) {
    const CollisionRecord* c = task->objectWork->collision;
    if (c == nullptr || (c->flags & kCollisionTouched) == 0 || c->lastPartner == nullptr) return false;
    Task* by = c->lastPartner->owner;
    return by != nullptr && IsObjectHitByPlayerAttack(task, by) != 0;
}

// The point (x, y, 0) turned by `angle` about the object's position, and the
// drift turned the same.
void TurnedFromAxis(const ObjectWork* o, float x, float y, int32_t angle, VxVector* point, VxVector* drift) {
    VxMatrix m;
    vxIdentityMatrix(&m);
    vxTranslate(&m, o->pos.x, o->pos.y, o->pos.z);
    if (uint16_t(angle) != 0) vxRotateY(&m, angle);
    const VxVector local = {x, y, 0.0f};
    vxMatrixTransform(&m, point, &local, 0);
    if (drift != nullptr) vxMatrixTransform(&m, drift, &kTankSmokeDrift, 1);
}

// Six pieces (when the data has them) from the object's position, over the
// floor below the point one unit above it.
void BurstPieces(const ObjectWork* o, Stg08PropItem table, float lift) {
    int32_t count = 0;
    const CrashPiece* pieces = Stg08PropPieces(table, &count);
    if (pieces == nullptr || count <= 0) return;
    const float floor = GetFloorBelow(o->pos.x, o->pos.y + 1.0f, o->pos.z, nullptr);
    const VxVector velocity = {0.0f, lift, 0.0f};
    Crash3DSpawnPieces(o->ang.y, &o->pos, pieces, count, kBurstSpeed, kBurstSpin, floor, &velocity, kBurstPieceFlags);
}

// Gone for good: the placement never brings it back.
void GoForGood(Task* task) {
    if (task->setEntry != nullptr) DestroySetObject(task);
    else task->exec = &FreeTask;
}

void TankBurst(Task* task) {
    const ObjectWork* o = task->objectWork;
    AddScore(kTankScore);
    BurstPieces(o, Stg08PropItem::TankPieces, kTankBurstLift);
    PlaySoundEffect(kTankBurstEffect, 0, 0, 0);
    GoForGood(task);
}

}  // namespace

// ---- TANK ----

TankWobble* TankWobbleOf(const Task* task) {
    return task != nullptr ? reinterpret_cast<TankWobble*>(task->velocityWork) : nullptr;
}

uint32_t TankTint(const Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return kTankWhite;
    return GasTankTint(task->objectWork);
}

VxVector TankSmokePoint(const Task* task, int32_t level) {
    VxVector point = {0.0f, 0.0f, 0.0f};
    if (task == nullptr || task->objectWork == nullptr) return point;
    const ObjectWork* o = task->objectWork;
    TurnedFromAxis(o, kTankSmokeSide, kTankSmokeHeight * float(level), level * 0x8000 + o->ang.y, &point, nullptr);
    return point;
}

void TankLoad(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || SceneryRangeOut(task)) return;
    if (SceneryAttachWork(task, sizeof(TankWobble), __FILE__, __LINE__) == nullptr) return;
    ObjectWork* o = task->objectWork;
    // The drawn models and their list, looked up once: the list borrows the
    // user-work slot (a record the slot held is given back first).
    if (task->userWork != nullptr) FreeTaskWorkSlot(task, &task->userWork);
    task->userWork = reinterpret_cast<TaskUserWork*>(Stg08PropTexlist(Stg08PropItem::TankTexlist));
    task->spare[0] = reinterpret_cast<uintptr_t>(Stg08PropMesh(Stg08PropItem::TankBody));
    task->spare[1] = reinterpret_cast<uintptr_t>(Stg08PropMesh(Stg08PropItem::TankPart));
    task->display = &TankDisplay;
    task->exec = &TankExec;
    task->destructor = &TankDestructor;
    o->nextAction = GetSetObjectSavedByte(task);
    o->character = 0;
    o->action = 0;
    CollisionInit(task, &kTankShape, 1, kObjectClass);
    SetGasTankTint(o, kTankWhite);
    o->scale.y = 0.0f;
}

void TankExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || SceneryRangeOut(task)) return;
    TankWobble* w = TankWobbleOf(task);
    if (w == nullptr) return;
    ObjectWork* o = task->objectWork;
    const int32_t damage = o->nextAction;
    // 1. The second counted hit bursts it.
    if (damage > 1) {
        TankBurst(task);
        return;
    }
    // 2. Smoke from each damage level's side.
    for (int32_t i = 0; i < damage; ++i) {
        if (!(TankRand() < kTankSmokeChance)) continue;
        VxVector point, drift;
        TurnedFromAxis(o, kTankSmokeSide, kTankSmokeHeight * float(i), i * 0x8000 + o->ang.y, &point, &drift);
        SpawnDarkSmokeFalling(&point, &drift, 3.0f + TankRand());
    }
    // 3. The blink while damaged.
    if (damage > 0) StepGasTankBlink(o);
    // 4. Hits: one counts only after a quiet gap; any hit restarts the gap.
    if (HitByPlayerAttack(task)) {
        if (o->character > kTankHitGap) {
            w->speed.y += kTankHitKick;
            o->nextAction = uint8_t(damage + 1);
            PlaySoundEffect(kTankHitEffect, 0, 0, 0);
        }
        o->character = 0;
    } else if (o->character < kTankCountMost) {
        ++o->character;
    }
    // 5. The wobble springs.
    StepGasTankSpring(&w->speed, &w->offset);
    // 6.
    CollisionRegister(task);
}

void TankDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    const TankWobble* w = TankWobbleOf(task);
    if (o == nullptr || w == nullptr) return;
    if (!SceneryPushYaw(o)) return;
    if (auto* list = reinterpret_cast<VxTexlist*>(task->userWork)) vxSetTexlist(list);
    DrawGasTankModelOrBox(reinterpret_cast<VxMeshModel*>(task->spare[0]), kTankWhite, false, 15.0f, 20.0f, 0.0f,
                          kTankPlainColour);
    vxTranslate(vxCurrentMatrix(), w->offset.x, -std::fabs(w->offset.y), w->offset.z);
    DrawGasTankModelOrBox(reinterpret_cast<VxMeshModel*>(task->spare[1]), TankTint(task), true, 10.0f, 8.0f, 40.0f,
                          kTankPlainColour);
    vxPopMatrix();
}

void TankDestructor(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (task->setEntry != nullptr) task->setEntry->savedByte = task->objectWork->nextAction;
    // The texture list is stage data, not a record of the task's.
    task->userWork = nullptr;
    FreeTaskWorkSlot(task, &task->velocityWork);
}

// ---- BOMBE ----

void BombeLoad(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || SceneryRangeOut(task)) return;
    task->display = &BombeDisplay;
    task->exec = &BombeExec;
    CollisionInit(task, &kBombeShape, 1, kObjectClass);
    task->spare[0] = reinterpret_cast<uintptr_t>(Stg08PropMesh(Stg08PropItem::BombeModel));
    task->spare[1] = reinterpret_cast<uintptr_t>(Stg08PropTexlist(Stg08PropItem::BombeTexlist));
}

void BombeExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || SceneryRangeOut(task)) return;
    if (!HitByPlayerAttack(task)) {
        CollisionRegister(task);
        return;
    }
    const ObjectWork* o = task->objectWork;
    AddScore(kBombeScore);
    GoForGood(task);
    BurstPieces(o, Stg08PropItem::BombePieces, kBombeBurstLift);
    PlayBreakSound(kBombeBreakKind, &o->pos);
}

void BombeDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr) return;
    if (auto* list = reinterpret_cast<VxTexlist*>(task->spare[1])) vxSetTexlist(list);
    if (!SceneryPushYaw(o)) return;
    DrawGasTankModelOrBox(reinterpret_cast<VxMeshModel*>(task->spare[0]), 0xFFFFFFFFu, false, 8.0f, 13.5f, 0.0f,
                          kBombePlainColour);
    vxPopMatrix();
}
