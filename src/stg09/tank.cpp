// Stage 9's gas tank, security camera and crate: see tank.h.
#include "src/stg09/tank.h"

#include <cmath>
#include <string>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_chunk.h"
#include "port/vx_mesh.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/kernel/particlecore.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/vx_sortqueue.h"
#include "src/land/c_colli.h"
#include "src/land/land_ground.h"
#include "src/object/crash3d.h"
#include "src/object/ef_particles.h"
#include "src/object/enemy_work.h"
#include "src/object/o_break.h"
#include "src/object/plain_box.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/player/player_service.h"
#include "src/player/score.h"
#include "src/sound/sound.h"
#include "src/stagecommon/gas_tank_parts.h"
#include "src/stagecommon/scenery_data.h"
#include "src/stagecommon/stage_helpers.h"
#include "src/stagecommon/stage_services.h"

// Class 4 for the bodies. The targets carry the vulnerable bit (0x400) beside
// their own 0x800000 so that the collision pass can mark them struck (the
// ObjectWork's 0x4): an attack of level 1 or more beats their defence 0.
const CollisionShape kStg09TankShape = {0,     kShapeCylinder, 0x77, 0, 0, {0.0f, 27.5f, 0.0f},
                                        15.0f, 29.5f,          0.0f, 0, 0, 0};
const CollisionShape kTankFittingShape = {12,   kShapeSphere, 0x77, 0, 0x800400u, {0.0f, 0.0f, 0.0f},
                                          2.0f, 0.0f,         0.0f, 0, 0,         0};
const CollisionShape kSecurityCameraShape = {0,    kShapeSphere, 0x77, 0, 0, {0.0f, 0.0f, 0.0f},
                                             8.5f, 0.0f,         0.0f, 0, 0, 0};
const CollisionShape kCameraLensShape = {12,   kShapeSphere, 0x77, 0, 0x800400u, {0.0f, 0.0f, 0.0f},
                                         4.0f, 0.0f,         0.0f, 0, 0,         0};
const CollisionShape kStg09CrateShape = {0,    kShapeCylinder, 0x77, 0, 0, {0.0f, 12.5f, 0.0f},
                                         8.0f, 14.5f,          0.0f, 0, 0, 0};

namespace {

constexpr int32_t kStg09BodyClass = 4;
constexpr int32_t kStg09TargetClass = 2;
// The smoke's drift at a fitting, turned with its point.
constexpr VxVector kTankSmokeDirection = {0.15f, 0.24f, 0.0f};
// The bursts: the pieces' speed and spin, and their lift.
constexpr float kStg09BurstSpeed = 0.9f;
constexpr float kStg09BurstSpin = 0.5f;
constexpr float kTankBurstLift09 = 0.8f;
constexpr float kCrateBurstLift09 = 0.7f;
constexpr float kCameraHeadLift = 0.2f;
constexpr float kCameraHeadDrop = 10.0f;  // the falling head starts this far below its node
// Where the head sits without the stage data's head node.
constexpr VxVector kCameraHeadFallback = {0.0f, -6.0f, 4.0f};

float TankRandom09() { return float(crt::rand()) / 32768.0f; }

// A point of the object's frame (its position, turned about Y by `yaw`) in
// the world.
VxVector TurnedPoint09(const ObjectWork* o, int32_t yaw, const VxVector& local) {
    VxMatrix m;
    vxIdentityMatrix(&m);
    vxTranslate(&m, o->pos.x, o->pos.y, o->pos.z);
    vxRotateY(&m, yaw);
    VxVector out;
    vxMatrixTransform(&m, &out, &local, 0);
    return out;
}

// Pieces (when the data has them) from the object's position over the floor
// below the point one unit above it.
void BurstIntoPieces09(const ObjectWork* o, Stg09Data table, float lift) {
    int32_t count = 0;
    const CrashPiece* pieces = Stg09PieceRows(table, &count);
    const float floor = GetFloorBelow(o->pos.x, o->pos.y + 1.0f, o->pos.z, nullptr);
    if (pieces == nullptr || count <= 0) return;
    const VxVector velocity = {0.0f, lift, 0.0f};
    Crash3DSpawnPieces(o->ang.y, &o->pos, pieces, count, kStg09BurstSpeed, kStg09BurstSpin, floor, &velocity,
                       kStg09BurstFlags);
}

void SelectTexlist09(Stg09Data list) {
    if (VxTexlist* texlist = Stg09Texlist(list)) vxSetTexlist(texlist);
}

// The first exec of a target child: its exec and the common enemy
// destructor, its target sphere and its enemy record (which only makes the
// players' attacks count it as an enemy).
void LoadStg09Target(Task* task, TaskCallback exec, const CollisionShape* shape) {
    if (task == nullptr || task->objectWork == nullptr) return;
    task->exec = exec;
    task->destructor = &EnemyCommonDestructor;
    CollisionInit(task, shape, 1, kStg09TargetClass);
    AllocEnemyWork(task);
}

}  // namespace

// ---- The piece tables ----

const CrashPiece* Stg09PieceRows(Stg09Data item, int32_t* count) {
    if (count == nullptr) return nullptr;
    *count = 0;
    if (int(item) >= kStg09DataCount) return nullptr;
    if (const void* o = Stg09DataOverride[int(item)]) {
        const auto* table = static_cast<const Stg09PieceTable*>(o);
        *count = table->rows != nullptr && table->count > 0 ? table->count : 0;
        return *count > 0 ? table->rows : nullptr;
    }
    const char* name = Stg09DataName(item);
    uint32_t rows = 0;
    const auto* pieces = InsideDataModule(FindStageData(name), 4)
                             ? static_cast<const CrashPiece*>(FindCountedTable(name, kStg09PieceCapacity, &rows))
                             : nullptr;
    if (pieces == nullptr || !InsideDataModule(pieces, size_t(rows) * sizeof(CrashPiece))) {
        Stg09SayOnce((std::string("stage 9: ") + name + " is missing or does not fit: no pieces fly\n").c_str());
        return nullptr;
    }
    // Every piece's model and texture list must lie in the module too.
    for (uint32_t i = 0; i < rows; ++i) {
        const CrashPiece& p = pieces[i];
        if (p.model == nullptr || !InsideDataModule(p.model, sizeof(VxChunkModel)) ||
            (p.texlist != nullptr && !InsideDataModule(p.texlist, sizeof(VxTexlist)))) {
            Stg09SayOnce(
                (std::string("stage 9: ") + name + " has a piece outside the data module: no pieces fly\n").c_str());
            return nullptr;
        }
    }
    *count = int32_t(rows);
    return pieces;
}

// ---- "TANK" ----

TankWork* TankWorkOf(const Task* task) {
    return task != nullptr ? reinterpret_cast<TankWork*>(task->velocityWork) : nullptr;
}

uint32_t Stg09TankGlow(const Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return kTankGlowWhite;
    return GasTankTint(task->objectWork);
}

void Stg09TankLoad(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || SceneryRangeOut(task)) return;
    if (SceneryAttachWork(task, sizeof(TankWork), __FILE__, __LINE__) == nullptr) return;
    ObjectWork* o = task->objectWork;
    task->display = &Stg09TankDisplay;
    task->exec = &Stg09TankExec;
    task->destructor = &Stg09TankDestructor;
    o->nextAction = GetSetObjectSavedByte(task);
    for (int32_t i = 0; i < 2; ++i) {
        if ((o->nextAction & (1u << i)) != 0) continue;
        Task* fitting = CreateChildTask(kTaskWorkObject, &TankFittingLoad, task);
        if (fitting == nullptr) continue;
        TankValvePoint(task, i, &fitting->objectWork->pos, nullptr);
        fitting->objectWork->character = uint8_t(i);
    }
    CollisionInit(task, &kStg09TankShape, 1, kStg09BodyClass);
    SetGasTankTint(o, kTankGlowWhite);
    o->scale.y = 0.0f;
}

void Stg09TankExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || SceneryRangeOut(task)) return;
    TankWork* w = TankWorkOf(task);
    if (w == nullptr) return;
    ObjectWork* o = task->objectWork;
    const uint8_t broken = o->nextAction;
    // 1. Both fittings broken: the tank bursts, and nothing else this frame.
    if (broken > 2) {
        AddScore(kStg09BreakScore);
        BurstIntoPieces09(o, Stg09Data::TankPieces, kTankBurstLift09);
        PlaySoundEffect(kTankBurstEffect09, 0, 0, 0);
        DestroySetObject(task);
        return;
    }
    // 2. Dark smoke now and then from each broken fitting.
    for (int32_t i = 0; i < 2; ++i) {
        if ((broken & (1u << i)) == 0) continue;
        if (!(TankRandom09() < kTankSmokeChance09)) continue;
        VxVector point, direction = kTankSmokeDirection;
        TankValvePoint(task, i, &point, &direction);
        SpawnDarkSmokeFalling(&point, &direction, 3.0f + TankRandom09());
    }
    // 3. The glow while a fitting is broken.
    if (broken != 0) StepGasTankBlink(o);
    // 4. The spring.
    StepGasTankSpring(&w->wobbleSpeed, &w->wobbleShift);
    // 5.
    CollisionRegister(task);
}

void Stg09TankDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    const TankWork* w = TankWorkOf(task);
    if (o == nullptr || w == nullptr || !SceneryPushYaw(o)) return;
    SelectTexlist09(Stg09Data::TankTexlist);
    DrawGasTankModelOrBox(Stg09Mesh(Stg09Data::TankBase), kTankGlowWhite, false, 15.0f, 20.0f, 0.0f,
                          kStg09TankPlainColour);
    vxTranslate(vxCurrentMatrix(), w->wobbleShift.x, -std::fabs(w->wobbleShift.y), w->wobbleShift.z);
    DrawGasTankModelOrBox(Stg09Mesh(Stg09Data::TankUpper), Stg09TankGlow(task), true, 12.0f, 8.0f, 40.0f,
                          kStg09TankPlainColour);
    vxPopMatrix();
}

void Stg09TankDestructor(Task* task) { GasTankDestructor(task); }

// ---- The targets ----

void TankFittingLoad(Task* task) { LoadStg09Target(task, &TankFittingExec, &kTankFittingShape); }

void CameraLensLoad(Task* task) { LoadStg09Target(task, &BreakableTargetExec, &kCameraLensShape); }

void TankFittingExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if ((task->objectWork->flags & kTargetStruckFlag) != 0) {
        PlaySoundEffect(kTankFittingEffect, 0, 0, 0);
        if (TankWork* w = TankWorkOf(task->parent)) w->wobbleSpeed.y += kTankFittingKick;
    }
    BreakableTargetExec(task);
}

// ---- "CAM" ----

VxVector SecurityCameraHeadOffset() {
    const VxObject* node = Stg09Node(Stg09Data::CamHeadNode);
    return node != nullptr ? VxVector{node->pos[0], node->pos[1], node->pos[2]} : kCameraHeadFallback;
}

VxVector SecurityCameraHeadPoint(const Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return {0.0f, 0.0f, 0.0f};
    return TurnedPoint09(task->objectWork, task->objectWork->ang.y, SecurityCameraHeadOffset());
}

uint16_t SecurityCameraHeadAngle(const Task* task) {
    return task != nullptr && task->objectWork != nullptr ? task->objectWork->spare : 0;
}

void SecurityCameraLoad(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || SceneryRangeOut(task)) return;
    ObjectWork* o = task->objectWork;
    task->display = &SecurityCameraDisplay;
    task->exec = &SecurityCameraExec;
    task->destructor = &CamDestructor;
    if (Task* lens = CreateChildTask(kTaskWorkObject, &CameraLensLoad, task))
        lens->objectWork->pos = SecurityCameraHeadPoint(task);
    CollisionInit(task, &kSecurityCameraShape, 1, kStg09BodyClass);
    if (GetSetObjectSavedByte(task) != 0) o->action = 1;
    o->spare = uint16_t(o->ang.y);
}

void SecurityCameraExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || SceneryRangeOut(task)) return;
    ObjectWork* o = task->objectWork;
    if (o->action != 1) {
        // 1. The head turns toward the first player within sight.
        const int32_t near = IsPlayerNearPoint(&o->pos, kCameraSightRange);
        const ObjectWork* player = near > 0 ? PlayerObjectWorks[near - 1] : nullptr;
        if (player != nullptr) {
            const int32_t target = Atan2Angle(player->pos.x - o->pos.x, player->pos.z - o->pos.z);
            o->spare = ApproachAngle(target, kCameraTurnStep, o->spare);
        }
        // 2. The lens was hit: the head falls off; no collision this frame.
        if (o->nextAction != 0) {
            VxVector head = SecurityCameraHeadPoint(task);
            head.y -= kCameraHeadDrop;
            o->action = 1;
            const float floor = GetFloorBelow(head.x, head.y, head.z, nullptr);
            AddScore(kStg09BreakScore);
            const VxVector velocity = {0.0f, kCameraHeadLift, 0.0f};
            if (VxMeshModel* model = Stg09Mesh(Stg09Data::CamHead))
                Crash3DSpawnPieceAngled(&head, 0, o->spare, 0, floor, &velocity, nullptr, model,
                                        Stg09Texlist(Stg09Data::CamTexlist), kStg09BurstFlags | kCrashMeshModel);
            PlayBreakSound(kCameraBreakKind, &head);
            return;
        }
    }
    // 3. Also when broken.
    CollisionRegister(task);
}

void SecurityCameraDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr || !SceneryPushYaw(o)) return;
    SelectTexlist09(Stg09Data::CamTexlist);
    DrawGasTankModelOrBox(Stg09Mesh(Stg09Data::CamBody), kTankGlowWhite, false, 6.0f, 5.0f, -5.0f,
                          kSecurityCameraPlainColour);
    if (o->action != 1) {
        const VxVector at = SecurityCameraHeadOffset();
        vxTranslate(vxCurrentMatrix(), at.x, at.y, at.z);
        const uint16_t turn = uint16_t(o->spare - o->ang.y);
        if (turn != 0) vxRotateY(vxCurrentMatrix(), turn);
        DrawGasTankModelOrBox(Stg09Mesh(Stg09Data::CamHead), kTankGlowWhite, false, 3.0f, 3.0f, -3.0f,
                              kSecurityCameraPlainColour);
    }
    vxPopMatrix();
}

// ---- "BOMBE" ----

void Stg09CrateLoad(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || SceneryRangeOut(task)) return;
    task->display = &Stg09CrateDisplay;
    task->exec = &Stg09CrateExec;
    task->destructor = &SaveNextActionDestructor;
    task->objectWork->nextAction = GetSetObjectSavedByte(task);
    CollisionInit(task, &kStg09CrateShape, 1, kStg09BodyClass);
}

void Stg09CrateExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || SceneryRangeOut(task)) return;
    const ObjectWork* o = BreakableBodyStruck(task);
    if (o == nullptr) return;
    AddScore(kStg09BreakScore);
    BurstIntoPieces09(o, Stg09Data::CratePieces, kCrateBurstLift09);
    PlayBreakSound(kCrateBreakKind, &o->pos);
}

void Stg09CrateDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr || !SceneryPushYaw(o)) return;
    SelectTexlist09(Stg09Data::CrateTexlist);
    DrawGasTankModelOrBox(Stg09Mesh(Stg09Data::Crate), kTankGlowWhite, false, 8.0f, 13.5f, 0.0f,
                          kStg09CratePlainColour);
    vxPopMatrix();
}
