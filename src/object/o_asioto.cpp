// Footstep sounds and force fields: see o_asioto.h.
#include "src/object/o_asioto.h"

#include <cmath>
#include <cstring>

#include "src/player/player.h"
#include "src/player/player_carry.h"
#include "src/sound/sound.h"

namespace {

// The feet: body points 2 and 3 with their directions.
constexpr int kFirstFoot = 2;
constexpr int kSecondFoot = 3;

// The task keeps the sound ids in its spare words and the last sounded points
// in its ObjectWork: position for the second foot, scale for the first.
int32_t AsiotoPlayerOf(const Task* task) { return task->objectWork->nextAction; }

ForceFieldCallback CallbackOf(const Task* task) { return reinterpret_cast<ForceFieldCallback>(task->spare[0]); }
Task* NextOf(const Task* task) { return reinterpret_cast<Task*>(task->spare[1]); }

}  // namespace

Task* ForceFieldHead = nullptr;

Task* CreateObjectAsioto(Task* parent, int32_t player, int32_t secondFootSound, int32_t firstFootSound) {
    if (player < 0 || player >= kPlayerSlotCount || PlayerObjectWorks[player] == nullptr) return nullptr;
    Task* task = parent != nullptr ? CreateChildTask(kTaskWorkObject, &ObjectAsiotoExec, parent)
                                   : CreateTaskWithWorks(kTaskWorkObject, 3, &ObjectAsiotoExec, "ObjectAsiotoExec");
    if (task == nullptr) return nullptr;
    task->exec = &ObjectAsiotoExec;
    task->display = &EmptyFunction;
    task->destructor = &EmptyFunction;
    task->objectWork->nextAction = static_cast<uint8_t>(player);
    task->spare[0] = static_cast<uintptr_t>(secondFootSound);
    task->spare[1] = static_cast<uintptr_t>(firstFootSound);
    if (const PlayerWork* w = PlayerWorks[player]) {
        task->objectWork->pos = w->draw.nodes[kSecondFoot];
        task->objectWork->scale = w->draw.nodes[kFirstFoot];
    }
    return task;
}

void ObjectAsiotoExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    const int32_t player = AsiotoPlayerOf(task);
    if (player >= kPlayerSlotCount) return;
    const ObjectWork* o = PlayerObjectWorks[player];
    const PlayerWork* w = PlayerWorks[player];
    if (o == nullptr || w == nullptr || (o->flags & kPlayerFlagsGrounded) == 0 ||
        (w->frameWord & kPlayerFootstepFlag) == 0)
        return;
    float threshold;
    if (w->characterId == 0) threshold = 0.97f;
    else if (w->characterId == 4) threshold = 0.65f;
    else return;
    const VxVector& up = w->surfaceUp;
    struct Foot {
        int point;
        VxVector* last;
        int32_t sound;
    } const feet[2] = {{kSecondFoot, &task->objectWork->pos, static_cast<int32_t>(task->spare[0])},
                       {kFirstFoot, &task->objectWork->scale, static_cast<int32_t>(task->spare[1])}};
    for (const Foot& f : feet) {
        const VxVector& direction = w->draw.nodes[BodyPointDirection(f.point)];
        const float a = up.x * direction.x + up.y * direction.y + up.z * direction.z;
        if (!(a > threshold)) continue;
        const VxVector& point = w->draw.nodes[f.point];
        if (vxDistance(&point, f.last) > w->physics.bodyRadius) {
            PlaySoundEffect(f.sound, 0, 0, 0);
            *f.last = point;
        }
    }
}

void RegisterForceField(Task* task, ForceFieldCallback callback) {
    if (task == nullptr) return;
    task->spare[1] = reinterpret_cast<uintptr_t>(ForceFieldHead);
    task->spare[0] = reinterpret_cast<uintptr_t>(callback);
    ForceFieldHead = task;
}

void UnregisterForceField(Task* task) {
    if (task == nullptr) return;
    if (ForceFieldHead == task) {
        ForceFieldHead = NextOf(task);
    } else {
        for (Task* t = ForceFieldHead; t != nullptr; t = NextOf(t)) {
            if (NextOf(t) == task) {
                t->spare[1] = task->spare[1];
                break;
            }
        }
    }
    task->spare[0] = 0;
    task->spare[1] = 0;
}

void SumForceFields(ForceFieldResult* result, const VxVector* position) {
    if (result == nullptr) return;
    std::memset(result, 0, sizeof *result);
    for (Task* t = ForceFieldHead; t != nullptr; t = NextOf(t))
        if (ForceFieldCallback cb = CallbackOf(t)) cb(t, position, result);
    if ((result->flags & 1) != 0 && vxVectorLength(&result->vector) > 0.0001f) vxNormalize(&result->vector);
}
