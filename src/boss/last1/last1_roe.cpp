// The roe rain's waiting form: see last1_roe.h.
#include "src/boss/last1/last1_roe.h"

#include "src/boss/last1/last1_body.h"
#include "src/boss/last1/last1_parts.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/sound/sound.h"

namespace {

// The mode in the kind byte.
constexpr uint8_t kRoeAllAround = 1;

void RoeManagerFree(Task* task) {
    if (BL1BossExtra* x = BL1ExtraOf(LastBoss1Task); x != nullptr && x->attackObject == task) x->attackObject = nullptr;
    StopOwnerSoundEffects(SoundOwnerKey(task));
}

}  // namespace

Task* CreateBL1RoeManager(Task* boss, int32_t rowCount, int32_t allAround, const BL1SphereRow* rows) {
    (void)rowCount;
    (void)rows;
    if (boss == nullptr) return nullptr;
    Task* t = CreateChildTask(kTaskWorkObject, &BL1RoeManagerExec, boss);
    if (t == nullptr || t->objectWork == nullptr) return nullptr;
    t->objectWork->action = kBL1RoeWaiting;
    t->objectWork->kind = allAround != 0 ? kRoeAllAround : 0;
    t->destructor = &RoeManagerFree;
    return t;
}

void BL1RoeManagerExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || ObjectFreezeFlag != 0) return;
    ObjectWork* o = task->objectWork;
    switch (o->action) {
        case kBL1RoeThrowing:
            if (BL1RebuffFlag == 1) break;
            if (o->spare > 0) --o->spare;
            if (o->spare == 0) o->action = kBL1RoeFinishedState;
            break;
        case kBL1RoeEnding: o->action = kBL1RoeFinishedState; break;
        default: break;
    }
}

void BL1RoeStartThrow(Task* manager, int32_t timer) {
    if (manager == nullptr || manager->objectWork == nullptr) return;
    manager->objectWork->action = kBL1RoeThrowing;
    manager->objectWork->nextAction = 0;
    manager->objectWork->spare = uint16_t(timer);
}

void BL1RoeEnd(Task* manager) {
    if (manager == nullptr || manager->objectWork == nullptr) return;
    manager->objectWork->action = kBL1RoeEnding;
    manager->objectWork->nextAction = 0;
}

int32_t BL1RoeFinished(Task* manager) {
    if (manager == nullptr || manager->objectWork == nullptr) return 1;
    if (manager->objectWork->action != kBL1RoeFinishedState) return 0;
    const bool allAround = manager->objectWork->kind == kRoeAllAround;
    manager->exec = &FreeTask;
    if (allAround) BL1UpdraftFinish();
    return 1;
}

void SpawnBL1BreathPuff(const VxVector*, const VxVector*, float) {}
void SpawnBL1BreathBurst(const VxVector*, const VxVector*, float) {}
Task* CreateBL1Tube(Task*) { return nullptr; }
