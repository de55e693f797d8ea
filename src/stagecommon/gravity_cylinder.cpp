// The gravity cylinders' managers and the players' gravity sets: see
// gravity_cylinder.h.
#include "src/stagecommon/gravity_cylinder.h"

#include <cmath>
#include <cstring>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_chunk.h"
#include "port/vx_immediate.h"
#include "port/vx_object.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/stagecommon/stage_data_finds.h"

namespace {

const char* const kGCylManagerName = "ManGCylExecutor";

struct GCylManagerEntry {
    Task* task;
    uint8_t overridden;
    GCylGravityReset reset;
};
GCylManagerEntry g_gcylManagers[kGCylPlayers] = {};

bool GCylPlayerIndex(int32_t player) { return player >= 0 && player < kGCylPlayers; }

}  // namespace

Task* StartPlayerGCylManager(int32_t player, GCylGravityReset reset) {
    if (!GCylPlayerIndex(player)) return nullptr;
    GCylManagerEntry& entry = g_gcylManagers[player];
    if (entry.task != nullptr) return entry.task;
    Task* task = CreateTask(0, &ManGCylExecutor, kGCylManagerName);
    if (task == nullptr) return nullptr;
    task->objectWork = AllocObjectWork();
    if (task->objectWork == nullptr) {
        FreeTask(task);
        return nullptr;
    }
    task->destructor = &PlayerGCylManagerDestroy;
    entry.task = task;
    entry.overridden = 0;
    entry.reset = reset;
    TaskSpareWord32(task, 1) = kGCylClaimStart;
    task->objectWork->nextAction = uint8_t(player);
    return task;
}

void ManGCylExecutor(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    const int32_t player = task->objectWork->nextAction;
    if (!GCylPlayerIndex(player)) return;
    uint32_t& claim = TaskSpareWord32(task, 1);
    // Nothing claimed the player during the last frame: gravity goes back.
    if ((claim & 0xFFFFu) >= kGCylNoClaim && g_gcylManagers[player].reset != nullptr)
        g_gcylManagers[player].reset(player);
    // The lowest claim becomes last frame's winner; nothing claimed yet.
    claim = (claim << 16) | kGCylNoClaim;
    g_gcylManagers[player].overridden = 0;
}

void PlayerGCylManagerDestroy(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    const int32_t player = task->objectWork->nextAction;
    if (GCylPlayerIndex(player) && g_gcylManagers[player].task == task) g_gcylManagers[player].task = nullptr;
}

Task* GCylManager(int32_t player) { return GCylPlayerIndex(player) ? g_gcylManagers[player].task : nullptr; }

uint32_t GCylClaimWord(int32_t player) {
    Task* task = GCylManager(player);
    return task != nullptr ? TaskSpareWord32(task, 1) : kGCylClaimStart;
}

int32_t GCylPreviousWinner(int32_t player) {
    Task* task = GCylManager(player);
    return task != nullptr ? int32_t(TaskSpareWord32(task, 1) >> 16) : kGCylNoWinner;
}

void GCylClaim(int32_t player, int32_t priority) {
    Task* task = GCylManager(player);
    if (task == nullptr) return;
    uint32_t& claim = TaskSpareWord32(task, 1);
    if (int32_t(claim & 0xFFFFu) > priority) claim = (claim & 0xFFFF0000u) | (uint32_t(priority) & 0xFFFFu);
}

bool GCylOverridden(int32_t player) { return GCylPlayerIndex(player) && g_gcylManagers[player].overridden != 0; }

void GCylSetOverride(int32_t player) {
    if (GCylPlayerIndex(player)) g_gcylManagers[player].overridden = 1;
}

VxVector PlayerGravityVector(int32_t player) { return player == 1 ? Gravity.direction2 : Gravity.direction; }

void SetPlayerGravityFromVector(int32_t player, const VxVector& g) {
    const int32_t ax = crt::FloatToInt(std::asin(-g.z) * kRadiansToAngle2PlacesF);
    const int32_t az = crt::FloatToInt(std::atan2(g.x, -g.y) * kRadiansToAngle2PlacesF);
    if (player == 1) {
        Gravity.direction2 = g;
        Gravity.extra[0] = ax;
        Gravity.extra[1] = az;
    } else if (player == 0) {
        Gravity.direction = g;
        Gravity.angleX = ax;
        Gravity.angleZ = az;
    }
}

void ResetPlayerGravity(int32_t player) {
    const VxVector down = {0.0f, -1.0f, 0.0f};
    if (player == 1) {
        Gravity.direction2 = down;
        Gravity.extra[0] = Gravity.extra[1] = 0;
    } else if (player == 0) {
        Gravity.direction = down;
        Gravity.angleX = Gravity.angleZ = 0;
    }
}

// ---------------------------------------------------------------------------
// "G CYL"

VxObject* GCylUnitModelOverride = nullptr;

namespace {

const char* const kGCylItemNames[] = {"UnitCylinder"};

StageDataFinds& GCylFinds() {
    static StageDataFinds finds("korvale", "the gravity cylinder", kGCylItemNames, 1, nullptr);
    return finds;
}

void ResetGravityOfGCyl(int32_t) { ResetGravity(); }

// translate(position) . rotate Y . rotate Z.
VxMatrix GCylFrame(const ObjectWork* o) {
    VxMatrix m;
    vxIdentityMatrix(&m);
    vxTranslate(&m, o->pos.x, o->pos.y, o->pos.z);
    vxRotateY(&m, o->ang.y);
    vxRotateZ(&m, o->ang.z);
    return m;
}

VxVector GCylTurned(VxMatrix* m, const VxVector& d) {
    VxVector out;
    vxMatrixTransform(m, &out, &d, 1);
    return out;
}

bool GCylPlayerCentre(VxVector* out) {
    const ObjectWork* p = PlayerObjectWorks[0];
    if (p == nullptr || p->collision == nullptr || p->collision->shapeCount == 0 || p->collision->shapes == nullptr)
        return false;
    CollisionShapeCenter(p, &p->collision->shapes[0], out);
    return true;
}

int32_t LowByteOff(int32_t angle) { return int32_t(uint32_t(angle) & ~0xFFu); }

}  // namespace

VxObject* GCylUnitModel() {
    if (GCylUnitModelOverride != nullptr) return GCylUnitModelOverride;
    return GCylFinds().ChunkNode(0);
}

Task* EnsureGCylManager() { return StartPlayerGCylManager(0, &ResetGravityOfGCyl); }

void LoadObjectGCyl(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    EnsureGCylManager();
    ObjectWork* o = task->objectWork;
    o->nextAction = uint8_t(uint32_t(o->ang.y) & 0xFFu);
    o->spare = uint16_t(uint32_t(o->ang.x) & 0xFFFFu);
    o->ang.x = 0;
    o->ang.y = LowByteOff(o->ang.y);
    o->ang.z = LowByteOff(o->ang.z);
    if (o->collision == nullptr) {
        CollisionShape shape{};
        shape.kind = kGCylShapeKind;
        shape.form = kShapeTiltedCylinder;
        shape.classMask = 0x77;
        shape.strength = 0xE0;
        shape.flags = kGCylShapeFlags;
        shape.a = o->scale.x;
        shape.b = o->scale.y;
        CollisionInit(task, &shape, 1, 4);
        CollisionCalcRadius(task);
    }
    task->exec = &ObjectGCylExec;
    task->display = &ObjectGCylDisplay;
    task->destructor = &EmptyFunction;
}

void ObjectGCylExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    ObjectWork* o = task->objectWork;
    const int32_t priority = o->nextAction;
    VxMatrix m = GCylFrame(o);
    VxMatrix inverse;
    vxInvertMatrixTo(&m, &inverse);
    VxVector centre;
    if (GCylPlayerCentre(&centre)) {
        VxVector p;
        vxMatrixTransform(&inverse, &p, &centre, 0);
        const float r = std::sqrt(p.x * p.x + p.z * p.z);
        // On the axis there is no way toward it: the cylinder leaves the
        // player alone there.
        if (std::fabs(p.y) <= std::fabs(o->scale.y) && r < std::fabs(o->scale.z) && r >= kGCylAxisNear) {
            GCylClaim(0, priority);
            if (GCylPreviousWinner(0) == priority) {
                VxVector toward = {-p.x / r, 0.0f, -p.z / r};
                const VxVector g = GCylTurned(&m, toward);
                SetPlayerGravityFromVector(0, g);
                if (PlayerTasks[0] != nullptr && PlayerWorks[0] != nullptr &&
                    CollisionNextPlayerHitTask(task) == PlayerTasks[0]) {
                    const int32_t d = int16_t(o->spare);
                    const float cs = vxCos(d) - 1.0f, sn = vxSin(d);
                    const VxVector local = {p.x * cs - p.z * sn, 0.0f, p.x * sn + p.z * cs};
                    VxVector move = GCylTurned(&m, local);
                    VxVector& carried = PlayerWorks[0]->collisionPush;
                    carried.x += move.x + kGCylGravityShare * g.x;
                    carried.y += move.y + kGCylGravityShare * g.y;
                    carried.z += move.z + kGCylGravityShare * g.z;
                }
            }
        }
    }
    CollisionRegister(task);
}

void ObjectGCylDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr || vxPushMatrix() == 0) return;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    vxRotateY(m, LowByteOff(o->ang.y));
    vxRotateZ(m, o->ang.z);
    if (vxPushMatrix() != 0) {
        VxMatrix* s = vxCurrentMatrix();
        vxScale(s, o->scale.x, 2.0f * o->scale.y, o->scale.x);
        if (VxObject* unit = GCylUnitModel()) {
            const uint32_t savedFlags = VxDrawFlags, savedOr = VxStripFlagOrMask;
            float savedColour[4];
            std::memcpy(savedColour, VxColorOverride, sizeof savedColour);
            VxDrawFlags = (VxDrawFlags | kGCylDrawFlagsSet) & ~kGCylDrawFlagsCleared;
            VxStripFlagOrMask = kGCylStripOr;
            std::memcpy(VxColorOverride, kGCylColour, sizeof savedColour);
            vxResetChunkDrawState();
            vxWalkObjectTree(unit, &vxChunkNodeCallback);
            VxDrawFlags = savedFlags;
            VxStripFlagOrMask = savedOr;
            std::memcpy(VxColorOverride, savedColour, sizeof savedColour);
        } else {
            vxDrawPlainBox3D(1.0f, 0.5f, 1.0f, kGCylPlainColour);
        }
        vxPopMatrix();
    }
    vxPopMatrix();
}
