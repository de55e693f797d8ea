// The guard robots' effect churn at the flying robot's peak, off-screen.
//   BM_GroboEffectsPeak        one frame (task pass, collision pass and the
//                              display passes) with 9 jet flames spawned a
//                              frame, 12 missiles in flight trailing smoke
//                              (a spent one relaunched at once) and the
//                              machine gun firing: µs per frame, and the live
//                              tasks (counter "live_tasks"), with the task and
//                              collision passes ("task_pass_us") and the
//                              display passes ("display_pass_us") apart
//   BM_GroboEffectsEmptyTasks  the same passes over as many tasks doing
//                              nothing (the reference, measured in the same run)
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "bench/offscreen_scene.h"
#include "platform/crt.h"
#include "port/vx_math.h"
#include "port/vx_view.h"
#include "src/boss/sentinark/grobo_gun.h"
#include "src/boss/sentinark/grobo_missile.h"
#include "src/boss/sentinark/grobo_parts_b.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/player/player.h"

namespace {

constexpr int kPeakJets = 9;
constexpr int kPeakMissiles = 12;
constexpr int kWarmFrames = 60;

bool GroboBenchScene() {
    static int started = -1;
    if (started < 0) {
        static char folder[] = "/tmp/korvale-grobo-bench-XXXXXX";
        const VxView view = {0.0f, 120.0f, -260.0f, 0.0f, -0.4f, 1.0f, 0, 10922};
        started = StartOffscreenBenchView(folder, view) ? 1 : 0;
        InstallAllocatorTable();
    }
    return started == 1;
}

int CountTasks(Task* first) {
    int n = 0;
    for (Task* t = first; t != nullptr;) {
        n += 1 + CountTasks(t->child);
        t = t->next;
        if (t == first) break;
    }
    return n;
}

int LiveTasks() {
    int n = 0;
    for (int level = 0; level < kTaskLevelCount; ++level) n += CountTasks(TaskLevelHeads[level]);
    return n;
}

// The peak's pieces and the points the robot's display would set every frame.
struct GroboPeak {
    ObjectWork player{};
    ObjectWork* savedPlayer = nullptr;
    Task* robot = nullptr;
    Task* cursor = nullptr;
    Task* missiles[kPeakMissiles] = {};
    VxVector tubes[kPeakMissiles]{};
    VxAngle3 tubeAngles{};
    VxVector nozzles[kPeakJets]{};
    VxVector firingPoint{};
    VxVector robotVelocity{};
    uint32_t frame = 0;
    double execSeconds = 0.0, displaySeconds = 0.0;

    void Start() {
        FreeAllTasks();
        SweepDeferredFree(1);
        CollisionResetAll();
        ObjectFreezeFlag = 0;
        crt::srand(11);
        savedPlayer = PlayerObjectWorks[0];
        player.pos = {0.0f, 0.0f, 60.0f};
        PlayerObjectWorks[0] = &player;
        robot = CreateTaskWithWorks(kTaskWorkObject, 2, &EmptyFunction, "robot");
        robot->objectWork->pos = {0.0f, 40.0f, 0.0f};
        GroboCursorParams p{};
        p.range = 40.0f;
        p.turnStep = 32;
        const int32_t limits[6] = {0, 5120, 6144, 0, -5120, -3072};
        for (int i = 0; i < 6; ++i) p.limits[i] = limits[i];
        p.firingPoint = &firingPoint;
        cursor = CreateGroboCursor(&p, robot);
        if (cursor != nullptr) {
            cursor->objectWork->action = kGroboCursorTracking;
            const GroboGunFireParams fire = {2, &firingPoint, &cursor->objectWork->pos, &robotVelocity};
            CreateGroboGunFire(&fire, cursor);
        }
        for (int i = 0; i < kPeakMissiles; ++i) missiles[i] = nullptr;
    }
    void Frame() {
        firingPoint = {2.0f, 36.0f, 4.0f};
        for (int i = 0; i < kPeakMissiles; ++i) {
            tubes[i] = {float(i % 6) * 3.0f - 7.5f, 45.0f, i < 6 ? -4.0f : 4.0f};
            if (missiles[i] == nullptr || missiles[i]->exec == &FreeTask) {
                missiles[i] = CreateGroboMissile(robot, &tubes[i], &tubeAngles, 300.0f);
                if (missiles[i] != nullptr) {
                    const int32_t curve = 2048 - (crt::rand() % 4096);
                    LaunchGroboMissile(missiles[i], player.pos.x, player.pos.y, player.pos.z, curve, 2.6f);
                }
            }
        }
        for (int j = 0; j < kPeakJets; ++j) {
            nozzles[j] = {float(j % 3) * 6.0f - 6.0f, 34.0f, float(j / 3) * 6.0f - 6.0f};
            const VxVector down = {0.0f, -1.0f, 0.0f};
            SpawnGroboBurn(robot, &nozzles[j], j % 3, &down);
        }
        player.pos.x = float(int(frame++ % 120) - 60);
        const auto t0 = std::chrono::steady_clock::now();
        ExecAllTaskLevels();
        CollisionPass();
        const auto t1 = std::chrono::steady_clock::now();
        DisplayAllTasks();
        const auto t2 = std::chrono::steady_clock::now();
        execSeconds += std::chrono::duration<double>(t1 - t0).count();
        displaySeconds += std::chrono::duration<double>(t2 - t1).count();
    }
    void Stop() {
        FreeAllTasks();
        SweepDeferredFree(1);
        PlayerObjectWorks[0] = savedPlayer;
    }
};

// A missile freed by its own explosion leaves its slot to the next frame's
// relaunch; the pointers only name tasks that still live or the freed exec.
void ForgetFreedMissiles(GroboPeak& peak) {
    for (Task*& m : peak.missiles) {
        bool found = false;
        for (Task* c = peak.robot->child; c != nullptr;) {
            if (c == m) found = true;
            c = c->next;
            if (c == peak.robot->child) break;
        }
        if (!found) m = nullptr;
    }
}

int PeakLiveTasks() {
    GroboPeak peak;
    peak.Start();
    for (int i = 0; i < kWarmFrames; ++i) {
        ForgetFreedMissiles(peak);
        peak.Frame();
    }
    const int live = LiveTasks();
    peak.Stop();
    return live;
}

void BM_GroboEffectsPeak(benchmark::State& state) {
    if (!GroboBenchScene()) return state.SkipWithError("no off-screen device");
    GroboPeak peak;
    peak.Start();
    for (int i = 0; i < kWarmFrames; ++i) {
        ForgetFreedMissiles(peak);
        peak.Frame();
    }
    double live = 0.0;
    int64_t frames = 0;
    peak.execSeconds = peak.displaySeconds = 0.0;
    for (auto _ : state) {
        ForgetFreedMissiles(peak);
        peak.Frame();
        live += LiveTasks();
        ++frames;
    }
    state.counters["live_tasks"] = frames > 0 ? live / double(frames) : 0.0;
    state.counters["task_pass_us"] = frames > 0 ? 1e6 * peak.execSeconds / double(frames) : 0.0;
    state.counters["display_pass_us"] = frames > 0 ? 1e6 * peak.displaySeconds / double(frames) : 0.0;
    peak.Stop();
}
BENCHMARK(BM_GroboEffectsPeak)->Unit(benchmark::kMicrosecond);

void BM_GroboEffectsEmptyTasks(benchmark::State& state) {
    if (!GroboBenchScene()) return state.SkipWithError("no off-screen device");
    const int live = PeakLiveTasks();
    FreeAllTasks();
    SweepDeferredFree(1);
    CollisionResetAll();
    for (int i = 0; i < live; ++i) CreateTaskWithWorks(kTaskWorkObject, 3, &EmptyFunction, "empty");
    for (auto _ : state) {
        ExecAllTaskLevels();
        CollisionPass();
        DisplayAllTasks();
    }
    state.counters["live_tasks"] = double(LiveTasks());
    FreeAllTasks();
    SweepDeferredFree(1);
}
BENCHMARK(BM_GroboEffectsEmptyTasks)->Unit(benchmark::kMicrosecond);

}  // namespace
