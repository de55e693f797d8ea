// The enemy record: see enemy_work.h.
#include "src/enemy_work.h"

#include <cstring>
#include <unordered_map>

#include "src/memory.h"

namespace {

constexpr const char* kEnemySource = "enemy";

// The records AllocEnemyWork made, with the task each was made for.
std::unordered_map<const void*, const Task*>& Records() {
    static std::unordered_map<const void*, const Task*> records;
    return records;
}

bool IsLiveRecord(const void* record) { return IsLiveGameBlock(static_cast<const uint8_t*>(record) - 4); }

}  // namespace

EnemyWork* AllocEnemyWork(Task* task) {
    if (task == nullptr) return nullptr;
    // Forget records freed since (their blocks may be handed out again).
    for (auto it = Records().begin(); it != Records().end();)
        it = IsLiveRecord(it->first) ? std::next(it) : Records().erase(it);
    if (task->velocityWork != nullptr) {
        task->exec = &FreeTask;
        return nullptr;
    }
    auto* work = static_cast<EnemyWork*>(AllocTagged(sizeof(EnemyWork), kEnemySource, 106));
    if (work == nullptr) {
        task->exec = &FreeTask;
        return nullptr;
    }
    std::memset(work, 0, sizeof *work);
    work->catcherPlayer = 0xFF;
    work->groupId = 0xFF;
    work->flags = kEnemyAirborne;
    if (task->objectWork != nullptr) work->home = task->objectWork->pos;
    work->probeOffset = {0.0f, 5.0f, 0.0f};
    work->ceilingClearance = 10.0f;
    work->wallRadius = 15.0f;
    work->groundOffset = -1.0f;
    work->groundSnap = 50.0f;
    work->wallBounce = 0.7f;
    work->groundBounce = 0.9f;
    work->groundFriction = 0.8f;
    work->float7 = 0.1f;
    work->wallTurnStep = 1024;
    work->turnStep = 256;
    work->sightAngle = 14563;
    work->sightRange2 = 22500.0f;
    work->nearRange2 = 1225.0f;
    task->velocityWork = reinterpret_cast<PlayerVelocityWork*>(work);
    Records()[work] = task;
    return work;
}

EnemyWork* GetEnemyWork(const Task* task) {
    if (task == nullptr || task->velocityWork == nullptr) return nullptr;
    const void* record = task->velocityWork;
    auto it = Records().find(record);
    if (it == Records().end() || it->second != task || !IsLiveRecord(record)) return nullptr;
    return reinterpret_cast<EnemyWork*>(task->velocityWork);
}

void EnemyCommonDestructor(Task* task) {
    EnemyWork* work = GetEnemyWork(task);
    if (work == nullptr) return;
    work->heldObject = nullptr;
    Records().erase(work);
    FreeTaskWorkSlot(task, &task->velocityWork);
}
