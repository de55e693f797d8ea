// The garden's area change: the request, the freeing of the area's tasks, the
// mode task's new start and the area load up to the next area's first frame
// (the player control manager's first placement). Microseconds per change.
#include <benchmark/benchmark.h>

#include "src/kernel/memory.h"
#include "src/player/player.h"
#include "src/pomu/pomu_mode.h"
#include "src/pomu/pomu_standins.h"
#include "src/kernel/task.h"

namespace {

void NoEffect(int32_t) {}

void BM_GardenAreaChangeToFirstFrame(benchmark::State& state) {
    InstallAllocatorTable();
    FreeAllTasks();
    ObjectWork player{};
    PlayerObjectWorks[0] = &player;
    AL_EffectPlayer = NoEffect;
    AL_CurrentArea = AL_PreviousArea = kAreaNone;
    AL_NextArea = kAreaLobby;
    AL_GardenLoaded = 1;
    int32_t target = kAreaNeutralGarden;
    for (auto _ : state) {
        AL_ChangeArea(target);
        FreeObjectTasks();
        Task* task = CreateTaskWithWorks(kTaskWorkObject, 2, EmptyFunction, "pfo->exec.subprgmanager");
        while (task->objectWork->action != kModePlay) PomuMainExecTask(task);
        if (AL_PlayerControlManagerTask != nullptr) AL_PlayerControlManagerTask->exec(AL_PlayerControlManagerTask);
        benchmark::DoNotOptimize(player.pos);
        target = target == kAreaNeutralGarden ? kAreaLobby : kAreaNeutralGarden;
    }
    state.SetLabel("us per change");
    FreeAllTasks();
    PlayerObjectWorks[0] = nullptr;
}
BENCHMARK(BM_GardenAreaChangeToFirstFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
