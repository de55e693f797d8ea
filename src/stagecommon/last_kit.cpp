// The state the last stage's shared objects keep between them (last_kit.h).
#include "src/stagecommon/last_kit.h"

#include <algorithm>

#include "src/land/c_colli.h"
#include "src/object/set.h"
#include "src/player/player_service.h"
#include "src/sound/sound.h"

Task* ClearSwitchTask = nullptr;

void VibSlightExec(Task* task) {
    if (task == nullptr) return;
    const ObjectWork* o = task->objectWork;
    // A task without its work or with no period cannot pulse: it ends.
    if (o == nullptr || o->ang.y <= 0) {
        task->exec = &FreeTask;
        return;
    }
    const uint32_t period = static_cast<uint32_t>(o->ang.y);
    uint32_t& counter = TaskSpareWord32(task, 0);
    if (counter % period == 0) Vibrate(o->character, o->ang.x, 0, static_cast<int16_t>(o->flags));
    ++counter;
    if (counter / period >= static_cast<uint32_t>(std::max(o->ang.z, 0))) task->exec = &FreeTask;
}

Task* StartVibSlightTask(int32_t player, const char* name, int32_t strength, int32_t value, int32_t period,
                         int32_t pulses) {
    Task* task = CreateTaskWithWorks(kTaskWorkObject, 2, &VibSlightExec, name);
    if (task == nullptr) return nullptr;
    if (task->objectWork == nullptr) {
        FreeTask(task);
        return nullptr;
    }
    ObjectWork* o = task->objectWork;
    o->character = static_cast<uint8_t>(player);
    o->flags = static_cast<uint16_t>(strength);
    o->ang = {value, period, pulses};
    task->spare[0] = 0;
    return task;
}

void BgColi(Task* task) { CollisionRegister(task); }

void ProximityFlagExec(Task* task) {
    CheckRangeOutDefault(task);
    ObjectWork* o = task->objectWork;
    if (o == nullptr) return;
    if (IsPlayerNearPoint(&o->pos, kProximityDistance) != 0) o->flags |= kProximityFlag;
    else o->flags &= uint16_t(~kProximityFlag);
}
