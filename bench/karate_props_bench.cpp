// The karate onlookers' and camera's share of a bout frame, beside the same
// frame with them waiting (timed in the same run):
//   BM_KarateOnlookersBoutFrame  bout_us is one logic step of the judge
//                              following the fighters' midpoint, the four
//                              drummers and the camera framing both fighters
//                              (the fighters moving a little every frame, so
//                              the framing works its goals out again);
//                              waiting_us the same step with the judge
//                              waiting for the sign, the drummers for the
//                              intro and the camera in the menus.
#include <benchmark/benchmark.h>

#include "bench/side_timer.h"
#include "src/camera/camera.h"
#include "src/kernel/kernel_hooks.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/pomu/stg_karate/karate_main.h"
#include "src/pomu/stg_karate/karate_props.h"

namespace {

constexpr int kKaratePropsBenchFrames = 600;

struct KaratePropsBenchFighter {
    Task task{};
    ObjectWork object{};
    KaratePropsBenchFighter() { task.objectWork = &object; }
};

void KaratePropsBenchStep(Task* const tasks[3], KaratePropsBenchFighter fighters[2], int frame) {
    const float sway = float(frame % 120) * 0.05f;
    fighters[0].object.pos = {-6.0f + sway, 8.0f, 19.0f - sway};
    fighters[1].object.pos = {5.0f - sway, 8.0f, 18.0f + sway};
    tasks[0]->exec(tasks[0]);
    ExecChildTasks(tasks[1]);
    tasks[2]->exec(tasks[2]);
}

void KaratePropsBenchSet(Task* const tasks[3], uint8_t judge, uint8_t drummers, uint8_t camera) {
    tasks[0]->objectWork->action = judge;
    for (Task* d = tasks[1]->child;; d = d->next) {
        d->objectWork->nextAction = drummers;
        KarateDrummerWorkOf(d)->beatFrame = 0.0f;
        KarateDrummerWorkOf(d)->beatSpeed = 0.3f;
        if (d->next == tasks[1]->child) break;
    }
    tasks[2]->objectWork->action = camera;
}

void BM_KarateOnlookersBoutFrame(benchmark::State& state) {
    InstallAllocatorTable();
    const KernelHooks savedHooks = GameHooks;
    GameHooks.freeCollision = &CollisionFree;
    for (CameraLayer& l : CameraBlocks[0].modes) l.number = 0;
    CameraBlocks[0].top = 0;
    Task flowTask{};
    ObjectWork flowObject{};
    flowTask.objectWork = &flowObject;
    KarateMainWork flow{};
    KaratePropsBenchFighter fighters[2];
    flow.fighter[0] = &fighters[0].task;
    flow.fighter[1] = &fighters[1].task;
    flow.boutPhase = kKarateBoutRunning;
    KarateMain = &flow;
    KarateMainTask = &flowTask;
    Task* parent = CreateTaskWithWorks(kTaskWorkObject, 2, &EmptyFunction, "KaratePropsBenchParent");
    Task* const tasks[3] = {CreateKarateJudge(parent), CreateKarateDrummerMgr(), CreateKarateCamera()};
    if (tasks[0] == nullptr || tasks[1] == nullptr || tasks[2] == nullptr) state.SkipWithError("not made");
    // The camera's layer first.
    flowObject.action = kKarateStateModeMenu;
    if (tasks[2] != nullptr) tasks[2]->exec(tasks[2]);
    SideTimer bout, waiting;
    for (auto _ : state) {
        if (tasks[0] == nullptr || tasks[1] == nullptr || tasks[2] == nullptr) break;
        flowObject.action = kKarateStateBout;
        KaratePropsBenchSet(tasks, kKarateJudgeFollow, kKarateDrummerRoll, kKarateCameraFraming);
        const auto t0 = SideTimer::Clock::now();
        for (int i = 0; i < kKaratePropsBenchFrames; ++i) KaratePropsBenchStep(tasks, fighters, i);
        bout.Add(t0, SideTimer::Clock::now());
        flowObject.action = kKarateStateModeMenu;
        KaratePropsBenchSet(tasks, kKarateJudgeWaitSign, kKarateDrummerWaitIntro, kKarateCameraMenus);
        const auto t1 = SideTimer::Clock::now();
        for (int i = 0; i < kKaratePropsBenchFrames; ++i) KaratePropsBenchStep(tasks, fighters, i);
        waiting.Add(t1, SideTimer::Clock::now());
    }
    SetSideCounters(state, "bout_us", "waiting_us", "bout_over_waiting", bout, waiting,
                    double(kKaratePropsBenchFrames) * static_cast<double>(state.iterations()), 1e6);
    FreeAllTasks();
    SweepDeferredFree(1);
    KarateMain = nullptr;
    KarateMainTask = nullptr;
    GameHooks = savedHooks;
}
BENCHMARK(BM_KarateOnlookersBoutFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
