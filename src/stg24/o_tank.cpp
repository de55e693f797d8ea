// Stage 24's tank with valves: see o_tank.h.
#include "src/stg24/o_tank.h"

#include <cmath>
#include <cstring>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_mesh.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/kernel/memory.h"
#include "src/kernel/particlecore.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/vx_sortqueue.h"
#include "src/land/c_colli.h"
#include "src/land/land_ground.h"
#include "src/object/crash3d.h"
#include "src/object/ef_flash.h"
#include "src/object/ef_particles.h"
#include "src/object/enemy_work.h"
#include "src/object/o_break.h"
#include "src/object/plain_box.h"
#include "src/object/set.h"
#include "src/player/score.h"
#include "src/stagecommon/capsule_bomb.h"
#include "src/stg24/stg24_data.h"

namespace stg24 {

// The tank: a capsule lying along z (a quarter turn about X). A valve: a
// target sphere (kind 12) that the players' attacks mark struck.
const CollisionShape kTankShape = {0, kShapeCapsule, 0x77, 0, 0, {0.0f, 0.0f, 0.0f}, 25.0f, 15.0f, 0.0f, 0x4000, 0, 0};
// The valve carries the vulnerable bit (0x400) beside its own 0x800000, so
// that the collision pass marks it struck.
const CollisionShape kTankValveShape = {12,   kShapeSphere, 0x77, 0, 0x800400u, {0.0f, 0.0f, 0.0f},
                                        2.0f, 0.0f,         0.0f, 0, 0,         0};

namespace {

constexpr int32_t kTankClass = 4;
constexpr int32_t kTankValveClass = 2;
// The glow's steps a frame: up to red, down to dark, up again.
constexpr float kTankGlowUp = 0.05f, kTankGlowDown = 1.0f / 30.0f;
// The valves' smoke, the flash of a broken valve, and the burst.
constexpr VxVector kTankSmokeDrift = {0.15f, 0.24f, 0.0f};
constexpr float kTankPuffSize = 6.0f, kTankFlashSize = 20.0f, kTankFlashDepth = 30.0f;
constexpr int32_t kTankFlashKind = 3;
constexpr float kTankBurstSpeed = 0.9f, kTankBurstSpin = 0.5f, kTankBurstLift = 0.8f;
constexpr int32_t kTankPulseStrength = 5, kTankPulses = 2, kTankPulsePeriod = 10, kTankPulseValue = 55;
// The most rows a piece table of the data may hold.
constexpr uint32_t kTankPieceCapacity = 64;
// The plain boxes of missing models: the base, and the body over it.
constexpr float kTankBaseHalf = 12.0f, kTankBaseHigh = 4.0f;
constexpr float kTankBodyHalfX = 15.0f, kTankBodyHalfY = 15.0f, kTankBodyHalfZ = 25.0f;

void SetTankColour(ObjectWork* o, uint32_t colour) { std::memcpy(&o->scale.z, &colour, sizeof colour); }

float TankRandom() { return float(crt::rand()) / 32768.0f; }

float TankRangeSquared(const Task* task) {
    return task != nullptr && task->setEntry != nullptr ? task->setEntry->unloadRangeSquared : kSetUnloadRangeSquared;
}

// One frame of the glow (run while a valve is broken).
void StepTankGlow(ObjectWork* o) {
    float& t = o->scale.y;
    switch (o->action) {
        case 0:
            o->action = 1;
            t = 0.0f;
            SetTankColour(o, kTankWhite);
            return;
        case 1: t += kTankGlowUp; break;
        case 2: t += kTankGlowDown; break;
        default: t += kTankGlowUp; break;
    }
    static constexpr uint32_t kFrom[4] = {kTankWhite, kTankWhite, kTankRed, kTankDark};
    static constexpr uint32_t kTo[4] = {kTankWhite, kTankRed, kTankDark, kTankRed};
    const int phase = o->action <= 3 ? o->action : 3;
    if (t >= 1.0f) {
        t = 0.0f;
        SetTankColour(o, kTo[phase]);
        o->action = phase == 2 ? 3 : 2;
    } else {
        SetTankColour(o, LerpColor(kFrom[phase], kTo[phase], t));
    }
}

// The burst's pieces: the stage data's table, its rows' models and lists in
// the data module (a table of the tests taken as it is).
const CrashPiece* TankPieces(int32_t* count) {
    *count = 0;
    uint32_t rows = 0;
    auto& finds = Stg24TankFinds();
    const auto* pieces = static_cast<const CrashPiece*>(
        finds.CountedTable(Stg24TankData::TankPieces, sizeof(CrashPiece), kTankPieceCapacity, &rows));
    if (pieces == nullptr || rows == 0) return nullptr;
    if (finds.Overridden(Stg24TankData::TankPieces) == nullptr) {
        for (uint32_t i = 0; i < rows; ++i) {
            const CrashPiece& p = pieces[i];
            if (p.model == nullptr || !InsideDataModule(p.model, sizeof(VxMeshModel)) ||
                (p.texlist != nullptr && !InsideDataModule(p.texlist, sizeof(VxTexlist)))) {
                finds.SayMissing(Stg24TankData::TankPieces, " has a piece outside the data module: no pieces fly\n");
                return nullptr;
            }
        }
    }
    *count = int32_t(rows);
    return pieces;
}

void TankBurst(Task* task) {
    ObjectWork* o = task->objectWork;
    const float floor = GetFloorBelow(o->pos.x, o->pos.y + 1.0f, o->pos.z, nullptr);
    int32_t count = 0;
    if (const CrashPiece* pieces = TankPieces(&count)) {
        const VxVector velocity = {0.0f, kTankBurstLift, 0.0f};
        Crash3DSpawnPieces(o->ang.y, &o->pos, pieces, count, kTankBurstSpeed, kTankBurstSpin, floor, &velocity,
                           kTankBurstFlags);
    }
    AddScore(kTankScore);
    PlayBreakSound(kTankBurstBreakKind, &o->pos);
    StartVibrationPulses(kTankPulseStrength, kTankPulses, kTankPulsePeriod, kTankPulseValue);
    DestroySetObject(task);
}

void DrawTankPart(VxMeshModel* model, bool tinted, uint32_t colour, float hx, float hy, float hz, float y0) {
    if (model != nullptr) {
        if (tinted) epDrawModelTinted(model, colour);
        else epDrawModel(model);
        return;
    }
    vxTranslate(vxCurrentMatrix(), 0.0f, y0, 0.0f);
    DrawCarBox(hx, hy, hz, kTankPlainColour, tinted ? colour : kTankWhite);
    vxTranslate(vxCurrentMatrix(), 0.0f, -y0, 0.0f);
}

}  // namespace

TankBounce* TankBounceOf(const Task* tank) {
    return tank != nullptr ? reinterpret_cast<TankBounce*>(tank->velocityWork) : nullptr;
}

uint32_t TankGlowColour(const Task* tank) {
    if (tank == nullptr || tank->objectWork == nullptr) return kTankWhite;
    uint32_t colour;
    std::memcpy(&colour, &tank->objectWork->scale.z, sizeof colour);
    return colour;
}

VxVector* GetTankValvePoint(const Task* tank, int32_t valve, VxVector* out, VxVector* turn) {
    if (out == nullptr) return out;
    const ObjectWork* o = tank != nullptr ? tank->objectWork : nullptr;
    const VxVector at = o != nullptr ? o->pos : VxVector{0.0f, 0.0f, 0.0f};
    const int32_t heading = o != nullptr ? o->ang.y : 0;
    // About Z by the valve's quarter turns (a quarter turn takes +y to -x),
    // then about Y by the heading with the model (x' = x c + z s, z' = z c - x s).
    const int32_t quarter = (valve * 0x4000) & 0xFFFF;
    const float sz = vxSin(quarter), cz = vxCos(quarter);
    const float sy = vxSin(heading & 0xFFFF), cy = vxCos(heading & 0xFFFF);
    auto rotate = [&](VxVector v) {
        const VxVector z = {v.x * cz - v.y * sz, v.x * sz + v.y * cz, v.z};
        return VxVector{z.x * cy + z.z * sy, z.y, z.z * cy - z.x * sy};
    };
    const VxVector local = rotate({0.0f, 15.0f, 7.5f * float(valve) - 15.0f});
    *out = {at.x + local.x, at.y + local.y + kTankBodyLift, at.z + local.z};
    if (turn != nullptr) *turn = rotate(*turn);
    return out;
}

void LoadObjectTank(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOut(task, TankRangeSquared(task)) != 0) return;
    auto* bounce = static_cast<TankBounce*>(CallocTagged(1, sizeof(TankBounce), __FILE__, __LINE__));
    if (bounce == nullptr) return;
    if (task->velocityWork != nullptr) FreeTaskWorkSlot(task, &task->velocityWork);
    task->velocityWork = reinterpret_cast<PlayerVelocityWork*>(bounce);
    ObjectWork* o = task->objectWork;
    task->display = &TankDisplay;
    task->exec = &TankExec;
    task->destructor = &TankDestroy;
    if (task->setEntry != nullptr) o->nextAction = GetSetObjectSavedByte(task);
    for (int32_t i = 0; i < kTankValves; ++i) {
        if ((o->nextAction & (1u << i)) != 0) continue;
        Task* valve = CreateChildTask(kTaskWorkObject, &LoadTankValve, task);
        if (valve == nullptr || valve->objectWork == nullptr) continue;
        GetTankValvePoint(task, i, &valve->objectWork->pos, nullptr);
        valve->objectWork->character = uint8_t(i);
    }
    CollisionInit(task, &kTankShape, 1, kTankClass);
    SetTankColour(o, kTankWhite);
    o->scale.y = 0.0f;
}

void LoadTankValve(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    task->exec = &TankValveExec;
    task->destructor = &EnemyCommonDestructor;
    CollisionInit(task, &kTankValveShape, 1, kTankValveClass);
    AllocEnemyWork(task);
}

void TankValveExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    ObjectWork* o = task->objectWork;
    if ((o->flags & kBreakablePartHitFlag) == 0) {
        CollisionRegister(task);
        return;
    }
    Task* tank = task->parent;
    if (tank != nullptr && tank->objectWork != nullptr && o->character < kTankValves)
        tank->objectWork->nextAction |= uint8_t(1u << o->character);
    const VxVector still = {0.0f, 0.0f, 0.0f};
    SpawnSmokePuff(&o->pos, &still, kTankPuffSize);
    CreateFlashKindEx(o->pos.x, o->pos.y, o->pos.z, kTankFlashSize, kTankFlashKind, kTankFlashDepth);
    if (TankBounce* b = TankBounceOf(tank)) b->velocity.y += kTankValveKick;
    task->exec = &FreeTask;
}

void TankExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOut(task, TankRangeSquared(task)) != 0) return;
    TankBounce* b = TankBounceOf(task);
    if (b == nullptr) return;
    ObjectWork* o = task->objectWork;
    const uint8_t mask = o->nextAction;
    // All four valves gone: the burst, and nothing else this frame.
    if ((mask & kTankAllValves) == kTankAllValves) {
        TankBurst(task);
        return;
    }
    for (int32_t i = 0; i < kTankValves; ++i) {
        if ((mask & (1u << i)) == 0) continue;
        if (!(TankRandom() < kTankSmokeChance)) continue;
        VxVector point, drift = kTankSmokeDrift;
        GetTankValvePoint(task, i, &point, &drift);
        SpawnDarkSmokeFalling(&point, &drift, 3.0f + TankRandom());
    }
    if (mask != 0) StepTankGlow(o);
    CollisionRegister(task);
    if (mask != o->character) PlayBreakSound(kTankValveBreakKind, &o->pos);
    o->character = mask;
    VxVector& v = b->velocity;
    VxVector& off = b->offset;
    off.x += v.x;
    off.y += v.y;
    off.z += v.z;
    v.x = 0.82f * v.x - 0.63f * off.x;
    v.y = 0.8f * v.y - 0.62f * off.y;
    v.z = 0.82f * v.z - 0.68f * off.z;
}

void TankDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    const TankBounce* b = TankBounceOf(task);
    if (o == nullptr || b == nullptr || vxPushMatrix() == 0) return;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    if (o->ang.y != 0) vxRotateY(m, o->ang.y);
    auto& finds = Stg24TankFinds();
    if (VxTexlist* list = finds.Texlist(Stg24TankData::TankTexlist)) vxSetTexlist(list);
    DrawTankPart(finds.Mesh(Stg24TankData::TankBase), false, kTankWhite, kTankBaseHalf, kTankBaseHigh / 2.0f,
                 kTankBaseHalf, 0.0f);
    vxTranslate(m, b->offset.x, std::fabs(b->offset.y) + kTankBodyLift, b->offset.z);
    DrawTankPart(finds.Mesh(Stg24TankData::TankBody), true, TankGlowColour(task), kTankBodyHalfX, kTankBodyHalfY,
                 kTankBodyHalfZ, -kTankBodyHalfY);
    vxPopMatrix();
}

void TankDestroy(Task* task) {
    if (task == nullptr) return;
    FreeTaskWhenChildless(task);
    if (task->setEntry != nullptr && task->objectWork != nullptr)
        task->setEntry->savedByte = task->objectWork->nextAction;
    if (task->velocityWork != nullptr) FreeTaskWorkSlot(task, &task->velocityWork);
}

}  // namespace stg24
