// Where the two fighters stand, and the sound played twice.
#include "src/pomu/stg_karate/karate_util.h"

#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/pomu/stg_karate/karate_main.h"
#include "src/sound/sound.h"

namespace {

// Both fighters' positions; false when either is missing.
bool KarateUtilPositions(VxVector* left, VxVector* right) {
    if (KarateMain == nullptr) return false;
    const Task* l = KarateMain->fighter[0];
    const Task* r = KarateMain->fighter[1];
    if (l == nullptr || r == nullptr || l->objectWork == nullptr || r->objectWork == nullptr) return false;
    *left = l->objectWork->pos;
    *right = r->objectWork->pos;
    return true;
}

// The twice-played sound: the first angle holds the effect, the second the
// period, the byte after the kind the plays left, the word after the flags
// the countdown.
void KarateUtilSoundTwiceExec(Task* task) {
    ObjectWork* o = task->objectWork;
    if (o == nullptr || WorldFrozen()) return;
    o->spare = uint16_t(o->spare - 1);
    if (o->spare != 0) return;
    PlaySoundEffect(o->ang.x, 0, 0, 0);
    o->character = uint8_t(o->character - 1);
    if (o->character == 0) KillTaskNextStep(task);
    else o->spare = uint16_t(o->ang.y);
}

}  // namespace

float KarateFighterDistance() {
    VxVector l, r;
    if (!KarateUtilPositions(&l, &r)) return 0.0f;
    return VectorDistance(&l, &r, nullptr);
}

float KarateFighterOffset(VxVector* out) {
    VxVector l, r;
    if (out == nullptr || !KarateUtilPositions(&l, &r)) return 0.0f;
    return VectorDistance(&l, &r, out);
}

void KarateFighterMidpoint(VxVector* out) {
    VxVector l, r;
    if (out == nullptr || !KarateUtilPositions(&l, &r)) return;
    *out = {(l.x + r.x) * 0.5f, (l.y + r.y) * 0.5f, (l.z + r.z) * 0.5f};
}

Task* KaratePlaySoundTwice(Task* owner, int32_t effect, int32_t period) {
    if (owner == nullptr) return nullptr;
    Task* task = CreateChildTask(kTaskWorkObject, KarateUtilSoundTwiceExec, owner);
    if (task == nullptr || task->objectWork == nullptr) return nullptr;
    task->destructor = EmptyFunction;
    ObjectWork* o = task->objectWork;
    o->ang.x = effect;
    o->ang.y = period;
    o->character = 2;
    o->spare = uint16_t(period);
    PlaySoundEffect(effect, 0, 0, 0);
    o->character = 1;
    return task;
}
