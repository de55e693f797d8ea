// The walker's lock bonus: see walker_bonus.h.
#include "src/figure/walker/walker_bonus.h"

#include "src/figure/walker/walker_gun.h"
#include "src/figure/walker/walker_work.h"
#include "src/kernel/memory.h"
#include "src/player/player.h"

namespace {

constexpr const char* kWalkerBonusSource = "..\\..\\src\\figure\\gwalker\\walker_bonus";

WalkerLockBonus* LockBonusOf(Task* task) {
    return task != nullptr ? reinterpret_cast<WalkerLockBonus*>(task->userWork) : nullptr;
}

bool Leaving(const Task* task) {
    if (task == nullptr || task->exec == nullptr || task->exec == FreeTask) return true;
    const Task* parent = task->parent;
    return parent != nullptr && (parent->exec == nullptr || parent->exec == FreeTask);
}

// The first marker's lock record; markers freed outright (their record gone)
// end the walk.
WalkerLock* LockOf(Task* marker) { return WalkerLockOf(marker); }

}  // namespace

int16_t WalkerBonusStep(int16_t bonus) {
    if (bonus < 0) return 0;
    if (bonus < 6) return static_cast<int16_t>(bonus + 1);
    if (bonus == 6) return 8;
    if (bonus <= 8) return 10;
    if (bonus <= 10) return 15;
    return 20;
}

int16_t WalkerStartingBonus(int32_t counted) {
    static const int16_t kTable[11] = {-1, 0, 1, 2, 3, 4, 5, 6, 8, 10, 15};
    if (counted < 0) counted = 0;
    return counted <= 10 ? kTable[counted] : 20;
}

Task* WalkerStartLockBonus(int32_t player, Task* list) {
    Task* task = CreateTask(5, WalkerTimeSubtractingTask, "WalkerTimeSubtractingTask");
    WalkerLockBonus* record = nullptr;
    if (task != nullptr) {
        task->objectWork = AllocObjectWork();
        record = static_cast<WalkerLockBonus*>(CallocTagged(1, sizeof(WalkerLockBonus), kWalkerBonusSource, 60));
        if (task->objectWork == nullptr || record == nullptr) {
            if (record != nullptr) FreeTagged(record, kWalkerBonusSource, 63);
            FreeTask(task);
            task = nullptr;
            record = nullptr;
        }
    }
    if (record == nullptr) {
        // No bonus: the released markers still end and give their locks back.
        for (Task* m = list; m != nullptr;) {
            WalkerLock* lock = LockOf(m);
            if (lock == nullptr) break;
            Task* next = lock->next;
            lock->previous = lock->next = nullptr;
            lock->released = 1;
            m->destructor = WalkerFiredLockDestructor;
            m->exec = FreeTask;
            m->display = nullptr;
            m = next;
        }
        return nullptr;
    }
    task->userWork = reinterpret_cast<TaskUserWork*>(record);
    record->list = list;
    record->player = static_cast<int8_t>(player);
    SweepWalkerLockList(record);
    int32_t counted = 0;
    for (Task* m = record->list; m != nullptr;) {
        WalkerLock* lock = LockOf(m);
        if (lock == nullptr) break;
        lock->released = 1;
        m->destructor = WalkerFiredLockDestructor;
        const Task* target = lock->target;
        const ObjectWork* to = target != nullptr ? target->objectWork : nullptr;
        if (to != nullptr && to->collision != nullptr && to->collision->shapes != nullptr &&
            to->collision->shapeCount > 0 && (to->collision->shapes[0].flags & 0x800000) == 0 && to->kind != 8) {
            lock->counted = 1;
            ++counted;
        }
        m = lock->next;
    }
    record->bonus = WalkerStartingBonus(counted);
    task->destructor = WalkerEndLockBonus;
    return task;
}

void SweepWalkerLockList(WalkerLockBonus* record) {
    if (record == nullptr) return;
    Task* m = record->list;
    Task* previous = nullptr;
    for (int guard = 0; m != nullptr && guard < 4096; ++guard) {
        WalkerLock* lock = LockOf(m);
        if (lock == nullptr) {
            // A marker freed outright: the rest of the list cannot be followed.
            if (previous != nullptr) {
                if (WalkerLock* p = LockOf(previous)) p->next = nullptr;
            } else {
                record->list = nullptr;
            }
            return;
        }
        Task* next = lock->next;
        if (Leaving(m)) {
            if (previous == nullptr) {
                record->list = next;
            } else if (WalkerLock* p = LockOf(previous)) {
                p->next = next;
            }
            if (WalkerLock* n = LockOf(next)) n->previous = previous;
            lock->previous = lock->next = nullptr;
            for (int k = 0; k < lock->kills; ++k) record->bonus = WalkerBonusStep(record->bonus);
        } else {
            previous = m;
        }
        m = next;
    }
}

void ClearWalkerLockList(WalkerLockBonus* record) {
    if (record == nullptr) return;
    Task* m = record->list;
    for (int guard = 0; m != nullptr && guard < 4096; ++guard) {
        WalkerLock* lock = LockOf(m);
        if (lock == nullptr) break;
        Task* next = lock->next;
        lock->previous = lock->next = nullptr;
        m = next;
    }
    record->list = nullptr;
    record->bonus = 0;
}

void WalkerPickNextLock(WalkerLockBonus* record) {
    if (record == nullptr || record->list == nullptr) return;
    const int32_t player = record->player;
    if (player < 0 || player >= kPlayerSlotCount) return;
    WalkerWork* walker = WalkerOfPlayer(player);
    const ObjectWork* object = PlayerObjectWorks[player];
    if (walker == nullptr || object == nullptr || walker->launchPulse == 0) return;
    WalkerLock* best = nullptr;
    float bestDistance = 0.0f;
    for (Task* m = record->list; m != nullptr;) {
        WalkerLock* lock = LockOf(m);
        if (lock == nullptr) break;
        if (lock->launch == 0) {
            const float dx = lock->targetPoint.x - object->pos.x, dy = lock->targetPoint.y - object->pos.y,
                        dz = lock->targetPoint.z - object->pos.z;
            const float d = dx * dx + dy * dy + dz * dz;
            if (best == nullptr || d < bestDistance) {
                best = lock;
                bestDistance = d;
            }
        }
        m = lock->next;
    }
    if (best != nullptr) best->launch = 1;
    walker->launchPulse = 0;
}

void WalkerTimeSubtractingTask(Task* task) {
    WalkerLockBonus* record = LockBonusOf(task);
    if (record == nullptr) {
        task->exec = FreeTask;
        return;
    }
    if (record->list != nullptr) {
        const int32_t player = record->player;
        const PlayerWork* work = player >= 0 && player < kPlayerSlotCount ? PlayerWorks[player] : nullptr;
        const ObjectWork* object = player >= 0 && player < kPlayerSlotCount ? PlayerObjectWorks[player] : nullptr;
        const bool down = work == nullptr || object == nullptr || (work->status & kPlayerStatusMissed) != 0 ||
                          object->action == 15 || object->action == 57;
        if (down) {
            SweepWalkerLockList(record);
            ClearWalkerLockList(record);
            record->bonus = 0;
            task->exec = FreeTask;
            return;
        }
        SweepWalkerLockList(record);
        WalkerPickNextLock(record);
        return;
    }
    if (record->endFrames++ < kWalkerBonusWaitFrames) return;
    if (record->bonus >= 1) {
        WalkerCalls.showTechniqueScore(record->bonus * 100);
        const int32_t player = record->player;
        const PlayerWork* work = player >= 0 && player < kPlayerSlotCount ? PlayerWorks[player] : nullptr;
        const int8_t kind = work != nullptr ? work->kind : -1;
        if (kind == 7 || kind == 6) {
            const int which = kind == 7 ? 0 : 1;
            const int32_t voice = record->bonus >= 15  ? kWalkerBonusVoiceHigh[which]
                                  : record->bonus >= 5 ? kWalkerBonusVoiceMiddle[which]
                                                       : kWalkerBonusVoiceLow[which];
            WalkerCalls.playVoice(2, voice);
        }
    }
    record->bonus = 0;
    task->exec = FreeTask;
}

void WalkerEndLockBonus(Task* task) {
    WalkerLockBonus* record = LockBonusOf(task);
    if (record == nullptr) return;
    if (record->bonus > 0) WalkerCalls.showTechniqueScore(record->bonus * 100);
    record->bonus = 0;
}
