// The common boss record, its extra area, the target point and the retry hint.
#include "src/boss/common/boss_common.h"

#include <algorithm>

#include "port/vx_motionctl.h"
#include "src/kernel/memory.h"
#include "src/player/move_work.h"
#include "src/object/o_msger.h"
#include "src/player/player.h"
#include "src/kernel/sequence.h"
#include "src/kernel/task.h"

namespace {

constexpr const char* kBossSource = "boss";

BossWork* WorkOf(Task* boss) { return boss != nullptr ? reinterpret_cast<BossWork*>(boss->userWork) : nullptr; }

}  // namespace

BossWork* CreateBossWork(Task* boss, int32_t withMove) {
    if (boss == nullptr) return nullptr;
    auto* work = static_cast<BossWork*>(CallocTagged(1, sizeof(BossWork), kBossSource, 40));
    if (work == nullptr) return nullptr;
    // Whatever the slot held would be lost: give it back first.
    if (boss->userWork != nullptr) FreeTaskWorkSlot(boss, &boss->userWork);
    boss->userWork = reinterpret_cast<TaskUserWork*>(work);
    if (withMove != 0) {
        work->move = CreateMoveWork(boss);
        if (work->move == nullptr) {
            FreeTaskWorkSlot(boss, &boss->userWork);
            return nullptr;
        }
    }
    work->motion = static_cast<MotionControl*>(CallocTagged(1, sizeof(MotionControl), kBossSource, 53));
    if (work->motion == nullptr) {
        // Nothing half made stays behind: the movement goes with the record.
        if (work->move != nullptr) FreeTaskWorkSlot(boss, &boss->velocityWork);
        FreeTaskWorkSlot(boss, &boss->userWork);
        return nullptr;
    }
    return work;
}

BossWork* CreateBossWorkWithMove(Task* boss) { return CreateBossWork(boss, 1); }

void* AllocBossExtraWork(BossWork* work, uint32_t size) {
    if (work == nullptr) return nullptr;
    void* extra = CallocTagged(1, size, kBossSource, 70);
    if (extra == nullptr) return nullptr;
    if (work->extra != nullptr) FreeTagged(work->extra, kBossSource, 72);
    work->extra = extra;
    return extra;
}

void FreeBossWork(Task* boss) {
    BossWork* work = WorkOf(boss);
    if (work == nullptr) return;
    if (work->extra != nullptr) {
        FreeTagged(work->extra, kBossSource, 80);
        work->extra = nullptr;
    }
    if (work->motion != nullptr) {
        FreeTagged(work->motion, kBossSource, 84);
        work->motion = nullptr;
    }
    if (work->move != nullptr) {
        FreeTaskWorkSlot(boss, &boss->velocityWork);
        work->move = nullptr;
    }
}

void SetBossTargetPoint(BossWork* work, const VxVector& position, const VxVector& offset) {
    if (work == nullptr) return;
    work->target.x = position.x + offset.x;
    work->target.y = position.y + offset.y;
    work->target.z = position.z + offset.z;
}

void CreateBossRetryHint(int32_t hintCount, int32_t player, Task* boss) {
    const int32_t attempts = RetryCount;
    if (attempts <= 0 || hintCount <= 0) return;
    if (player < 0 || player >= kPlayerSlotCount || PlayerObjectWorks[player] == nullptr) return;
    VxVector at = PlayerObjectWorks[player]->pos;
    at.y += 20.0f;
    const int32_t message = std::min(attempts - 1, hintCount - 1);
    CreateMessenger(2, boss, &at, player, message);
}
