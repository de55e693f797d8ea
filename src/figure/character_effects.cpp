#include "src/figure/character_effects.h"

#include "src/kernel/game_flow.h"
#include "src/player/player.h"

namespace {

// The effect's own record in the task's user work.
struct EffectWork {
    int32_t player;
    int32_t frames;  // steps run
};
static_assert(sizeof(EffectWork) <= sizeof(TaskUserWork), "the effect record fits the user work");

EffectWork* WorkOf(Task* task) { return reinterpret_cast<EffectWork*>(task->userWork); }

PlayerWork* PlayerOf(const EffectWork* e) {
    return e->player >= 0 && e->player < kPlayerSlotCount ? PlayerWorks[e->player] : nullptr;
}

Task* StartEffect(int32_t player, TaskCallback exec, const char* name) {
    if (player < 0 || player >= kPlayerSlotCount) return nullptr;
    Task* task = CreateTaskWithWorks(kTaskWorkUser, 3, exec, name);
    if (task == nullptr) return nullptr;
    WorkOf(task)->player = player;
    return task;
}

void ConfuStarEffectExec(Task* task) {
    const PlayerWork* work = PlayerOf(WorkOf(task));
    if (work == nullptr || work->viewRemapTimer <= 0) FreeTask(task);
}

// The crash stars circle the player's head for half a second.
constexpr int32_t kCrashStarFrames = 30;
void CrashStarEffectExec(Task* task) {
    EffectWork* e = WorkOf(task);
    if (PlayerOf(e) == nullptr || ++e->frames >= kCrashStarFrames) FreeTask(task);
}

}  // namespace

Task* ConfuStar(int32_t player) { return StartEffect(player, ConfuStarEffectExec, "ConfuStar"); }
Task* CrashStar(int32_t player) { return StartEffect(player, CrashStarEffectExec, "CrashStar"); }
