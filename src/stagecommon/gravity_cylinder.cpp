// The gravity cylinders' managers and the players' gravity sets: see
// gravity_cylinder.h.
#include "src/stagecommon/gravity_cylinder.h"

#include <cmath>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "src/kernel/task.h"
#include "src/land/land.h"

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
