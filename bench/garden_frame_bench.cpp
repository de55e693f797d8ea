// A garden frame beside the empty garden's frame (timed in the same run):
//   BM_GardenFrame   the neutral garden's frame on generated land: its
//                    ambient master, the registry's control, 8 creatures,
//                    40 fruit lying about, 20 decorations (half with
//                    collision) and the collision-only area cubes. Each
//                    iteration is one logic step of every level, the
//                    collision pass, then the display pass.
//                    step_us: the logic step of the full garden;
//                    empty_us: the same step with only the ambient master
//                    (the empty garden); draw_calls: the graphics layer's
//                    draw calls per display pass of the full garden (0 when
//                    no off-screen device could be started).
//   BM_GardenChangeToNeutral   an area change from the dark garden to the
//                    neutral one up to the end of the neutral garden's first
//                    frame (its master's build): the request, a frame with
//                    the change pending, the freeing of the area's tasks, the
//                    mode task's new start and the area load, then one logic
//                    step of every level. neutral_ms is that change; dark_ms
//                    the change back, timed the same way.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/offscreen_scene.h"
#include "bench/side_timer.h"
#include "land_patch.h"
#include "platform/crt.h"
#include "port/render/vertex_stream.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/player/player.h"
#include "src/pomu/al_creature.h"
#include "src/pomu/al_garden_save.h"
#include "src/pomu/al_world.h"
#include "src/pomu/garden_areas.h"
#include "src/pomu/garden_objects.h"
#include "src/pomu/pomu_data.h"
#include "src/pomu/pomu_mode.h"
#include "src/pomu/pomu_standins.h"

namespace {

constexpr int kGfCreatures = 8;
constexpr int kGfFruit = 40;
constexpr int kGfDecorations = 20;

bool GfDevice() {
    static char folder[] = "/tmp/korvale_garden_frame_XXXXXX";
    static const bool started = StartOffscreenBenchScene(folder);
    return started;
}

Task* GfMaster() {
    Task* master = AL_CreateAreaMaster(3, AL_NeutGardenAmbient, "AL_NeutGardenMaster");
    return master;
}

void GfPlace(Task* t, float x, float z, float scale) {
    t->objectWork->pos = {x, 3.0f, z};
    t->objectWork->scale = {scale, scale, scale};
}

void BM_GardenFrame(benchmark::State& state) {
    const bool device = GfDevice();
    benchland::Scene scene(1, 500, 4.0f);  // x 0..40, z -50..50
    scene.Start();
    std::memset(GardenSaveData, 0, sizeof GardenSaveData);
    AL_CurrentArea = AL_NextArea = kAreaNeutralGarden;
    ObjectWork viewer{};
    viewer.pos = {20.0f, 3.0f, 0.0f};
    PlayerObjectWorks[0] = &viewer;
    crt::srand(7);

    // The empty garden first: its master alone.
    Task* emptyMaster = GfMaster();
    SideTimer empty, step;
    int emptySteps = 0;
    if (emptyMaster == nullptr) state.SkipWithError("no master task");
    for (; emptySteps < 256 && emptyMaster != nullptr; ++emptySteps) {
        const auto e0 = SideTimer::Clock::now();
        for (int32_t level = 0; level <= 5; ++level) ExecTaskLevel(level);
        empty.Add(e0, SideTimer::Clock::now());
        CollisionPass();
        SweepDeferredFree(0);
    }

    // The full garden.
    ALW_CreateControl();
    std::vector<PomuData> records(kGfCreatures);
    int made = 0;
    for (int i = 0; i < kGfCreatures; ++i) {
        const VxVector at{4.0f + float(i % 4) * 9.0f, 3.0f, -30.0f + float(i / 4) * 20.0f};
        if (CreatePomu(&records[i], 0, nullptr, &at, i * 2048) != nullptr) ++made;
    }
    std::vector<GardenItemEntry> fruit(kGfFruit);
    for (int i = 0; i < kGfFruit; ++i) {
        fruit[i] = {int16_t(i % 8), 1, 0, 0, 2.0f + float(i % 10) * 4.0f, 1.0f, -45.0f + float(i / 10) * 25.0f};
        const float at[3] = {fruit[i].x, fruit[i].y, fruit[i].z};
        AL_CreateItemStandIn(kAlwFruit, fruit[i].kind, at, 0, &fruit[i]);
    }
    const int32_t decor[4] = {kDecorPlantA, kDecorPlantB, kDecorFenceL, kDecorHakaA};
    for (int i = 0; i < kGfDecorations; ++i) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, EmptyFunction, "decor");
        if (t == nullptr) continue;
        GfPlace(t, 2.0f + float(i % 10) * 4.0f, -48.0f + float(i / 10) * 96.0f, float(i % 2));
        ALO_LoadGardenDecor(t, decor[i % 4]);
    }
    for (void (*cube)(Task*) : {ALO_LobbyWarp, ALO_EntranceWarp, ALO_CClimb}) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, cube, "cube");
        if (t != nullptr) GfPlace(t, 38.0f, 45.0f, 0.0f);
    }
    if (made != kGfCreatures) state.SkipWithError("the creatures were not all made");
    uint64_t draws = 0;
    for (auto _ : state) {
        const auto t0 = SideTimer::Clock::now();
        for (int32_t level = 0; level <= 5; ++level) ExecTaskLevel(level);
        step.Add(t0, SideTimer::Clock::now());
        CollisionPass();
        SweepDeferredFree(0);
        if (device) {
            const uint64_t before = vxStreamDrawCount;
            DisplayTaskPasses();
            if (vxStream.count > 0) vxEndPrimitive();
            vxResetVertexStream();
            draws += vxStreamDrawCount - before;
        }
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["step_us"] = step.total * 1e6 / n;
    state.counters["empty_us"] = emptySteps > 0 ? empty.total * 1e6 / double(emptySteps) : 0.0;
    state.counters["step_best_us"] = step.best * 1e6;
    state.counters["empty_best_us"] = empty.best * 1e6;
    state.counters["draw_calls"] = double(draws) / n;
    FreeAllTasks();
    SweepDeferredFree(0);
    PlayerObjectWorks[0] = nullptr;
    scene.Stop();
    AL_CurrentArea = AL_NextArea = kAreaNone;
}
BENCHMARK(BM_GardenFrame)->Unit(benchmark::kMicrosecond);

void GfNoEffect(int32_t) {}

// One change to the target, up to the end of its first logic step.
void GfChangeTo(int32_t target) {
    AL_ChangeArea(target);
    for (int32_t level = 0; level <= 5; ++level) ExecTaskLevel(level);
    SweepDeferredFree(0);
    FreeObjectTasks();
    SweepDeferredFree(0);
    Task* task = CreateTaskWithWorks(kTaskWorkObject, 2, EmptyFunction, "pfo->exec.subprgmanager");
    for (int i = 0; i < 20 && task != nullptr && task->objectWork->action != kModePlay; ++i) PomuMainExecTask(task);
    for (int32_t level = 0; level <= 5; ++level) ExecTaskLevel(level);
    SweepDeferredFree(0);
}

void BM_GardenChangeToNeutral(benchmark::State& state) {
    FreeAllTasks();
    std::memset(GardenSaveData, 0, sizeof GardenSaveData);
    ObjectWork player{};
    PlayerObjectWorks[0] = &player;
    AL_EffectPlayer = GfNoEffect;
    AL_CurrentArea = AL_PreviousArea = kAreaNone;
    AL_NextArea = kAreaDarkGarden;
    AL_GardenLoaded = 1;
    GfChangeTo(kAreaDarkGarden);
    SideTimer neutral, dark;
    for (auto _ : state) {
        const auto t0 = SideTimer::Clock::now();
        GfChangeTo(kAreaNeutralGarden);
        const auto t1 = SideTimer::Clock::now();
        GfChangeTo(kAreaDarkGarden);
        dark.Add(t1, SideTimer::Clock::now());
        neutral.Add(t0, t1);
        if (AL_GardenMasterTask == nullptr) state.SkipWithError("the garden was not built");
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["neutral_ms"] = neutral.total * 1e3 / n;
    state.counters["dark_ms"] = dark.total * 1e3 / n;
    FreeObjectTasks();
    FreeAllTasks();
    SweepDeferredFree(0);
    PlayerObjectWorks[0] = nullptr;
    AL_CurrentArea = AL_NextArea = AL_PreviousArea = kAreaNone;
    AL_GardenLoaded = 0;
}
BENCHMARK(BM_GardenChangeToNeutral)->Unit(benchmark::kMillisecond);

}  // namespace
