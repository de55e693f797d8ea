// Stage 11's tanks, bombs and security cameras: see breakables.h.
#include "src/stg11/breakables.h"

#include <cmath>
#include <cstring>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_chunk.h"
#include "port/vx_mesh.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/vx_sortqueue.h"
#include "src/land/c_colli.h"
#include "src/land/land_ground.h"
#include "src/object/crash3d.h"
#include "src/object/ef_particles.h"
#include "src/object/enemy_work.h"
#include "src/object/o_break.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/player/player_service.h"
#include "src/player/score.h"
#include "src/sound/sound.h"
#include "src/stagecommon/gas_tank_parts.h"
#include "src/stagecommon/scenery_data.h"
#include "src/stagecommon/stage_helpers.h"
#include "src/stagecommon/stage_services.h"
#include "src/stg11/stg11_data.h"

// The bodies are class 4. The targets carry the vulnerable bit (0x400) beside
// their own 0x800000, so that the collision pass marks them struck (the
// ObjectWork's 0x4) when an attack beats their defence 0.
const CollisionShape kTankBody11 = {0, kShapeCylinder, 0x77, 0, 0, {0.0f, 27.5f, 0.0f}, 15.0f, 29.5f, 0.0f, 0, 0, 0};
const CollisionShape kBombeBody = {0, kShapeCylinder, 0x77, 0, 0, {0.0f, 12.5f, 0.0f}, 8.0f, 14.5f, 0.0f, 0, 0, 0};
const CollisionShape kCameraBody11 = {0, kShapeSphere, 0x77, 0, 0, {0.0f, 0.0f, 0.0f}, 8.5f, 0.0f, 0.0f, 0, 0, 0};
const CollisionShape kValveTarget11 = {0x0C, kShapeSphere, 0x77, 0, 0x00800400u, {0.0f, 0.0f, 0.0f},
                                       2.0f, 0.0f,         0.0f, 0, 0,           0};
const CollisionShape kLensTarget11 = {0x0C, kShapeSphere, 0x77, 0, 0x00800400u, {0.0f, 0.0f, 0.0f},
                                      4.0f, 0.0f,         0.0f, 0, 0,           0};

namespace {

constexpr int32_t kBodyClass11 = 4, kTargetClass11 = 2;
constexpr uint32_t kBurstFlags11 = 0x70u;
constexpr float kBurstSpeed11 = 0.9f, kBurstSpin11 = 0.5f;
constexpr float kTankBurstLift = 0.8f, kBombeBurstLift = 0.7f, kHeadLift = 0.2f;
constexpr float kValveKick = 1.5f;
constexpr float kHeadFloorDrop = 10.0f;  // the head's floor is looked for this far below it
constexpr VxVector kValveSmokeDrift = {0.15f, 0.24f, 0.0f};
// Where the head sits without the stage data's head node.
constexpr VxVector kHeadFallback = {0.0f, -6.0f, 4.0f};
// The most rows a piece table of the data may hold.
constexpr uint32_t kPieceCapacity11 = 64;

float Random11() { return float(crt::rand()) / 32768.0f; }

VxVector TurnedPoint11(const ObjectWork* o, int32_t yaw, const VxVector& local) {
    VxMatrix m;
    vxIdentityMatrix(&m);
    vxTranslate(&m, o->pos.x, o->pos.y, o->pos.z);
    if (yaw != 0) vxRotateY(&m, yaw);
    VxVector out;
    vxMatrixTransform(&m, &out, &local, 0);
    return out;
}

// A piece table's rows (a count word, then CrashPiece rows): each piece's
// model and texture list must lie in the data module too. Null (said once)
// when the data lacks it.
const CrashPiece* PieceRows11(Stg11Data item, int32_t* count) {
    *count = 0;
    StageItemFinds<Stg11Data>& finds = Stg11Finds();
    uint32_t rows = 0;
    const auto* pieces =
        static_cast<const CrashPiece*>(finds.CountedTable(item, sizeof(CrashPiece), kPieceCapacity11, &rows));
    if (pieces == nullptr || rows == 0) return nullptr;
    if (finds.Overridden(item) == nullptr) {
        for (uint32_t i = 0; i < rows; ++i) {
            const CrashPiece& p = pieces[i];
            // The pieces fly as chunk models (the burst's flags carry no mesh bit).
            if (p.model == nullptr || !InsideDataModule(p.model, sizeof(VxChunkModel)) ||
                (p.texlist != nullptr && !InsideDataModule(p.texlist, sizeof(VxTexlist)))) {
                finds.SayMissing(item, " has a piece outside the data module: no pieces fly\n");
                return nullptr;
            }
        }
    }
    *count = int32_t(rows);
    return pieces;
}

// The pieces of the table fly from the object over the floor below the point
// one unit above it.
void BurstPieces11(const ObjectWork* o, Stg11Data table, float lift) {
    const float floor = GetFloorBelow(o->pos.x, o->pos.y + 1.0f, o->pos.z, nullptr);
    int32_t count = 0;
    const CrashPiece* pieces = PieceRows11(table, &count);
    if (pieces == nullptr) return;
    const VxVector velocity = {0.0f, lift, 0.0f};
    Crash3DSpawnPieces(o->ang.y, &o->pos, pieces, count, kBurstSpeed11, kBurstSpin11, floor, &velocity, kBurstFlags11);
}

void BreakableTexlist11() {
    if (VxTexlist* list = Stg11Finds().Texlist(Stg11Data::BreakableTexlist)) vxSetTexlist(list);
}

// A target child: its exec, the enemy destructor, the class-2 sphere and the
// enemy record (which makes the players' attacks count it as an enemy).
void TargetLoad11(Task* task, TaskCallback exec, const CollisionShape* shape) {
    if (task == nullptr || task->objectWork == nullptr) return;
    task->exec = exec;
    task->destructor = &EnemyDestructor;
    CollisionInit(task, shape, 1, kTargetClass11);
    AllocEnemyWork(task);
}

void ValveLoad11(Task* task) { TargetLoad11(task, &ValveTargetExec11, &kValveTarget11); }
void LensLoad11(Task* task) { TargetLoad11(task, &BreakableTargetExec, &kLensTarget11); }

// The head's most turn a frame: the stage data's, or 128 without it. A value
// outside 0..0x8000 is refused (said once) for the built-in one.
int32_t CameraMaxTurn11() {
    StageItemFinds<Stg11Data>& finds = Stg11Finds();
    const void* record = finds.Record(Stg11Data::CameraMaxTurn, sizeof(int32_t));
    if (record == nullptr) return kCameraMaxTurn;
    int32_t turn = 0;
    std::memcpy(&turn, record, sizeof turn);
    if (turn < 0 || turn > 0x8000) {
        finds.SayMissing(Stg11Data::CameraMaxTurn, " is out of 0..32768: the head turns 128 a frame\n");
        return kCameraMaxTurn;
    }
    return turn;
}

}  // namespace

// ---- TANK ----

TankWork* TankWorkOf11(const Task* task) {
    return task != nullptr ? reinterpret_cast<TankWork*>(task->velocityWork) : nullptr;
}

uint32_t TankTint11(const Task* task) {
    return task != nullptr && task->objectWork != nullptr ? GasTankTint(task->objectWork) : kGasTankWhite;
}

void ObjectTank11(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || SceneryRangeOut(task)) return;
    if (SceneryAttachWork(task, sizeof(TankWork), __FILE__, __LINE__) == nullptr) return;
    ObjectWork* o = task->objectWork;
    task->exec = &TankExec11;
    task->display = &TankDisplay11;
    task->destructor = &TankDestructor11;
    o->nextAction = GetSetObjectSavedByte(task);
    for (int32_t i = 0; i < 2; ++i) {
        if ((o->nextAction & (1u << i)) != 0) continue;
        Task* valve = CreateChildTask(kTaskWorkObject, &ValveLoad11, task);
        if (valve == nullptr || valve->objectWork == nullptr) continue;
        TankValvePoint(task, i, &valve->objectWork->pos, nullptr);
        valve->objectWork->character = uint8_t(i);
    }
    CollisionInit(task, &kTankBody11, 1, kBodyClass11);
    SetGasTankTint(o, kGasTankWhite);
    o->scale.y = 0.0f;
}

void ValveTargetExec11(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if ((task->objectWork->flags & kTargetStruckFlag) != 0) {
        PlaySoundEffect(kValveStruckEffect, 0, 0, 0);
        if (TankWork* w = TankWorkOf11(task->parent)) w->wobbleVelocity.y += kValveKick;
    }
    // The bit in the tank, the smoke, the flash and the free.
    BreakableTargetExec(task);
}

void TankExec11(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || SceneryRangeOut(task)) return;
    TankWork* w = TankWorkOf11(task);
    if (w == nullptr) return;
    ObjectWork* o = task->objectWork;
    const uint8_t broken = o->nextAction;
    if (broken > 2) {
        // Both valves broken: the tank bursts and never comes back.
        BurstPieces11(o, Stg11Data::TankPieces, kTankBurstLift);
        PlaySoundEffect(kTankBurstEffect, 0, 0, 0);
        AddScore(kBreakableScore11);
        DestroySetObject(task);
        return;
    }
    for (int32_t i = 0; i < 2; ++i) {
        if ((broken & (1u << i)) == 0) continue;
        if (!(Random11() < kTankSmokeChance)) continue;
        VxVector point, drift = kValveSmokeDrift;
        TankValvePoint(task, i, &point, &drift);
        SpawnDarkSmokeFalling(&point, &drift, 3.0f + Random11());
    }
    if (broken != 0) StepGasTankBlink(o);
    CollisionRegister(task);
    StepGasTankSpring(&w->wobbleVelocity, &w->wobbleOffset);
}

void TankDisplay11(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    const TankWork* w = TankWorkOf11(task);
    if (o == nullptr || w == nullptr) return;
    BreakableTexlist11();
    if (!SceneryPushYaw(o)) return;
    StageItemFinds<Stg11Data>& finds = Stg11Finds();
    DrawGasTankModelOrBox(finds.Mesh(Stg11Data::TankBase), kGasTankWhite, false, 15.0f, 4.0f, 0.0f, kTankPlainColour11);
    vxTranslate(vxCurrentMatrix(), w->wobbleOffset.x, -std::fabs(w->wobbleOffset.y), w->wobbleOffset.z);
    DrawGasTankModelOrBox(finds.Mesh(Stg11Data::TankBody), TankTint11(task), true, 13.0f, 24.0f, 8.0f,
                          kTankPlainColour11);
    vxPopMatrix();
}

void TankDestructor11(Task* task) { GasTankDestructor(task); }

// ---- BOMBE ----

void ObjectBombe(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || SceneryRangeOut(task)) return;
    task->exec = &BombeExec11;
    task->display = &BombeDisplay11;
    task->destructor = &SaveNextActionDestructor;
    task->objectWork->nextAction = GetSetObjectSavedByte(task);
    CollisionInit(task, &kBombeBody, 1, kBodyClass11);
}

void BombeExec11(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || SceneryRangeOut(task)) return;
    const ObjectWork* o = BreakableBodyStruck(task);
    if (o == nullptr) return;
    BurstPieces11(o, Stg11Data::BombePieces, kBombeBurstLift);
    AddScore(kBreakableScore11);
    PlayBreakSound(kBombeBreakSound, &o->pos);
}

void BombeDisplay11(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr) return;
    BreakableTexlist11();
    if (!SceneryPushYaw(o)) return;
    DrawGasTankModelOrBox(Stg11Finds().Mesh(Stg11Data::BombeModel), kGasTankWhite, false, 8.0f, 13.5f, 0.0f,
                          kBombePlainColour);
    vxPopMatrix();
}

// ---- CAM ----

VxVector CameraHeadOffset11() {
    const VxObject* node = Stg11Finds().Node(Stg11Data::CameraHead);
    return node != nullptr ? VxVector{node->pos[0], node->pos[1], node->pos[2]} : kHeadFallback;
}

uint16_t CameraHeadYaw11(const Task* task) {
    return task != nullptr && task->objectWork != nullptr ? task->objectWork->spare : 0;
}

void ObjectCam11(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || SceneryRangeOut(task)) return;
    ObjectWork* o = task->objectWork;
    task->exec = &CameraExec11;
    task->display = &CameraDisplay11;
    task->destructor = &CamDestructor;
    if (Task* lens = CreateChildTask(kTaskWorkObject, &LensLoad11, task)) {
        if (lens->objectWork != nullptr) lens->objectWork->pos = TurnedPoint11(o, o->ang.y, CameraHeadOffset11());
    }
    CollisionInit(task, &kCameraBody11, 1, kBodyClass11);
    if (GetSetObjectSavedByte(task) != 0) o->action = 1;
    o->spare = uint16_t(o->ang.y);
}

void CameraExec11(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || SceneryRangeOut(task)) return;
    ObjectWork* o = task->objectWork;
    if (o->action != 1) {
        const int32_t near = IsPlayerNearPoint(&o->pos, kCameraSight);
        const ObjectWork* player = near > 0 && near <= 2 ? PlayerObjectWorks[near - 1] : nullptr;
        if (player != nullptr) {
            const int32_t target = Atan2Angle(player->pos.x - o->pos.x, player->pos.z - o->pos.z);
            o->spare = ApproachAngle(target, CameraMaxTurn11(), o->spare);
        }
        if (o->nextAction != 0) {
            // The lens was struck: the head flies off.
            o->action = 1;
            const VxVector head = TurnedPoint11(o, o->ang.y, CameraHeadOffset11());
            const float floor = GetFloorBelow(head.x, head.y - kHeadFloorDrop, head.z, nullptr);
            AddScore(kBreakableScore11);
            const VxVector velocity = {0.0f, kHeadLift, 0.0f};
            if (VxMeshModel* model = Stg11Finds().Mesh(Stg11Data::CameraHead))
                Crash3DSpawnPieceAngled(&head, 0, o->spare, 0, floor, &velocity, nullptr, model,
                                        Stg11Finds().Texlist(Stg11Data::BreakableTexlist),
                                        kBurstFlags11 | kCrashMeshModel);
            PlayBreakSound(kCameraBreakSound, &head);
        }
    }
    CollisionRegister(task);
}

void CameraDisplay11(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr) return;
    BreakableTexlist11();
    if (!SceneryPushYaw(o)) return;
    StageItemFinds<Stg11Data>& finds = Stg11Finds();
    DrawGasTankModelOrBox(finds.Mesh(Stg11Data::CameraBase), kGasTankWhite, false, 6.0f, 5.0f, -5.0f,
                          kCameraPlainColour11);
    if (o->action != 1) {
        const VxVector at = CameraHeadOffset11();
        vxTranslate(vxCurrentMatrix(), at.x, at.y, at.z);
        const uint16_t turn = uint16_t(o->spare - o->ang.y);
        if (turn != 0) vxRotateY(vxCurrentMatrix(), turn);
        DrawGasTankModelOrBox(finds.Mesh(Stg11Data::CameraHead), kGasTankWhite, false, 3.0f, 3.0f, -3.0f,
                              kCameraPlainColour11);
    }
    vxPopMatrix();
}
