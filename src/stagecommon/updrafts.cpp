// The updraft zones "WIND" and "WIND2": see updrafts.h.
#include "src/stagecommon/updrafts.h"

#include <cmath>

#include "src/kernel/task.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/player/player_service.h"
#include "src/sound/sound.h"

namespace {

constexpr float kUpdraftRangeSquared = 168100.0f;

float UpdraftRange(const Task* task) {
    return task->setEntry != nullptr ? task->setEntry->unloadRangeSquared : kUpdraftRangeSquared;
}

void UpdraftLoadAs(Task* task, uint8_t kind) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOut(task, UpdraftRange(task)) != 0) return;
    task->exec = &UpdraftExec;
    task->display = &EmptyFunction;
    task->destructor = &EmptyFunction;
    if (kind == kUpdraftBox) task->objectWork->nextAction = kUpdraftBox;
}

void SetCountdown(ObjectWork* o, int32_t player, int32_t value) {
    if (player == 0) o->spare = uint16_t(value);
    else o->character = uint8_t(value);
}

void UpdraftPlayer(Task* task, int32_t player) {
    ObjectWork* p = PlayerObjectWorks[player];
    if (p == nullptr) return;
    ObjectWork* o = task->objectWork;
    int32_t countdown = UpdraftCountdown(task, player);
    const PlayerVelocityWork* vw = PlayerVelocityWorks[player];
    const float rise = vw != nullptr ? PlayerVelocityOf(const_cast<PlayerVelocityWork*>(vw))->velocity.y : 0.0f;
    if (IsInUpdraft(task, p->pos) && rise <= kUpdraftRiseLimit) {
        if (countdown == 0) Vibrate(player, kUpdraftRumbleValue, kUpdraftRumbleFrames, kUpdraftRumbleStrength);
        countdown = kUpdraftFrames;
    }
    if (countdown > 0) {
        PushPlayerToAction8(player, 0.0f, kUpdraftPush, 0.0f);
        --countdown;
    }
    SetCountdown(o, player, countdown);
}

}  // namespace

void LoadUpdraftZone(Task* task) { UpdraftLoadAs(task, kUpdraftOpen); }
void LoadUpdraftZone2(Task* task) { UpdraftLoadAs(task, kUpdraftBox); }

bool IsInUpdraft(const Task* zone, const VxVector& point) {
    const ObjectWork* o = zone != nullptr ? zone->objectWork : nullptr;
    if (o == nullptr) return false;
    // Into the zone's frame: minus the position, turned back about y.
    VxMatrix m;
    vxIdentityMatrix(&m);
    vxRotateY(&m, -o->ang.y);
    const VxVector d = VecSub(point, o->pos);
    VxVector l;
    vxMatrixTransform(&m, &l, &d, 1);
    const VxVector& s = o->scale;
    if (std::fabs(l.x) >= s.x || std::fabs(l.z) >= s.z) return false;
    if (o->nextAction == kUpdraftBox) return std::fabs(l.y) < s.y;
    return l.y < kUpdraftOpenTop;
}

int32_t UpdraftCountdown(const Task* zone, int32_t player) {
    const ObjectWork* o = zone != nullptr ? zone->objectWork : nullptr;
    if (o == nullptr) return 0;
    return player == 0 ? int32_t(o->spare) : int32_t(o->character);
}

void UpdraftExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOut(task, UpdraftRange(task)) != 0) return;
    UpdraftPlayer(task, 0);
    if (PlayerTasks[1] != nullptr) UpdraftPlayer(task, 1);
}
