// The garden race over a freshly written sample tree, its garden file the
// tree's "garden_life.bin", the race area entered with the selection switch
// (beginner group 0, course 0):
//   BM_RaceStep      one logic frame of the running race (eight racers with
//                    their creature updates, the course step along the edge
//                    lines, collision and the course events), beside the
//                    same frame of the same area with the garden's run flag
//                    clear (the racers and the garden's control stand still):
//                    step_p50_us / step_p99_us and still_p50_us /
//                    still_p99_us, microseconds per frame, timed in turns.
//   BM_RaceStartToPodium   the whole race from the area's first frame to the
//                    podium: frames (the same for the same seed) and
//                    frames_per_s, logic frames a second.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <vector>

#include "bench/stage_bench_session.h"
#include "platform/crt.h"
#include "port/qtx_datadll.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/land/landcoll.h"
#include "src/object/objects.h"
#include "src/player/player.h"
#include "src/pomu/al_world.h"
#include "src/pomu/pomu_mode.h"
#include "src/pomu/pomu_standins.h"
#include "src/pomu/pomu_work.h"
#include "src/pomu/stg_race/race_master.h"
#include "tests/support/garden_save_file.h"

namespace {

bool RaceBenchTree() {
    static char folder[] = "/tmp/korvale_race_bench_XXXXXX";
    static const bool started = stagebench::StartSampleTreeScene(folder) && LoadDataModule() == 1;
    return started;
}

void RaceBenchNoEffect(int32_t) {}

ObjectWork RaceBenchPlayer{};

void RaceBenchLeave() {
    FreeObjectTasks();
    PomuMainDestructor();
    FreeAllTasks();
    SweepDeferredFree(1);
    PlayerObjectWorks[0] = nullptr;
}

// Every racer on the strip (not fallen through it).
bool RaceBenchOnCourse() {
    for (const RacerEntry& e : RacerTable) {
        const PomuWork* w = PomuWorkOf(e.task);
        if (w == nullptr || w->object.pos.y < -60.0f) return false;
    }
    return true;
}

// The race area entered from a fresh garden mode; false when it is not.
bool RaceBenchEnter(uint32_t seed) {
    RaceBenchLeave();
    InitPlayerCommon();
    LandInitBuffers();
    InitLandPolygonCache();
    vxClearDisplayListCache();
    setenv("KORVALE_GARDEN_AREA", "4", 1);
    setenv("KORVALE_RACE", "0,0,0", 1);
    crt::srand(seed);
    ResetGardenStandIns();
    AL_CurrentArea = AL_NextArea = AL_PreviousArea = kAreaNone;
    AL_GardenLoaded = 0;
    AL_ModeTask = nullptr;
    AL_EffectPlayer = RaceBenchNoEffect;
    RaceBenchPlayer = ObjectWork{};
    PlayerObjectWorks[0] = &RaceBenchPlayer;
    PomuMainConstructor();
    if (!gardenfile::PlaceTreeRecord("garden_life.bin")) return false;
    Task* mode = CreateTaskWithWorks(kTaskWorkObject, 2, EmptyFunction, "pfo->exec.subprgmanager");
    if (mode == nullptr) return false;
    for (int i = 0; i < 20 && mode->objectWork->action != kModePlay; ++i) {
        PomuMainExecTask(mode);
        gardenfile::FinishConfirmLoad();
    }
    return AL_CurrentArea == kAreaRace;
}

void RaceBenchFrame() {
    for (int32_t level = 0; level <= 5; ++level) ExecTaskLevel(level);
    CollisionPass();
    UpdateLandPolygonCache();
    SweepDeferredFree(0);
}

bool RaceBenchStepTo(int32_t state, int limit, int* frames) {
    for (int i = 0; i < limit; ++i) {
        if (ALR_RaceState() == state) return true;
        RaceBenchFrame();
        if (frames != nullptr) ++*frames;
    }
    return ALR_RaceState() == state;
}

double RaceBenchPercentile(std::vector<double> v, double p) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
}

void BM_RaceStep(benchmark::State& state) {
    if (!RaceBenchTree() || !RaceBenchEnter(5) || !RaceBenchStepTo(kRaceStateRunning, 4000, nullptr)) {
        state.SkipWithError("the race did not start");
        RaceBenchLeave();
        return;
    }
    for (int i = 0; i < 30; ++i) RaceBenchFrame();  // all under way
    if (!RaceBenchOnCourse()) {
        state.SkipWithError("the racers are not on the course");
        RaceBenchLeave();
        return;
    }
    std::vector<double> running, still;
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
        // A new race when this one has reached its goal.
        if (ALR_RaceState() != kRaceStateRunning &&
            (!RaceBenchEnter(5) || !RaceBenchStepTo(kRaceStateRunning, 4000, nullptr))) {
            state.SkipWithError("the race did not start again");
            break;
        }
        const auto t0 = Clock::now();
        RaceBenchFrame();
        const auto t1 = Clock::now();
        const uint8_t run = ALW_GardenRunning;
        ALW_GardenRunning = 0;
        const auto t2 = Clock::now();
        RaceBenchFrame();
        const auto t3 = Clock::now();
        ALW_GardenRunning = run;
        running.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
        still.push_back(std::chrono::duration<double, std::micro>(t3 - t2).count());
    }
    state.counters["step_p50_us"] = RaceBenchPercentile(running, 0.5);
    state.counters["step_p99_us"] = RaceBenchPercentile(running, 0.99);
    state.counters["still_p50_us"] = RaceBenchPercentile(still, 0.5);
    state.counters["still_p99_us"] = RaceBenchPercentile(still, 0.99);
    RaceBenchLeave();
}
BENCHMARK(BM_RaceStep)->Iterations(1000)->Unit(benchmark::kMicrosecond);

void BM_RaceStartToPodium(benchmark::State& state) {
    if (!RaceBenchTree()) {
        state.SkipWithError("no sample tree");
        return;
    }
    int frames = 0;
    double seconds = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        const bool entered = RaceBenchEnter(7);
        state.ResumeTiming();
        frames = 0;
        const auto t0 = std::chrono::steady_clock::now();
        if (!entered || !RaceBenchStepTo(kRaceStatePodium, 20000, &frames)) {
            state.SkipWithError("the race did not reach the podium");
            break;
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    state.counters["frames"] = double(frames);
    state.counters["frames_per_s"] = seconds > 0 ? double(frames) * double(state.iterations()) / seconds : 0.0;
    RaceBenchLeave();
}
BENCHMARK(BM_RaceStartToPodium)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
