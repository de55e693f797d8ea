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

#include "bench/race_bench_scene.h"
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
    static const bool started = racebench::Tree(folder);
    return started;
}

// Every racer on the strip (not fallen through it).
bool RaceBenchOnCourse() {
    for (const RacerEntry& e : RacerTable) {
        const PomuWork* w = PomuWorkOf(e.task);
        if (w == nullptr || w->object.pos.y < -60.0f) return false;
    }
    return true;
}

bool RaceBenchStepTo(int32_t state, int limit, int* frames) {
    for (int i = 0; i < limit; ++i) {
        if (ALR_RaceState() == state) return true;
        racebench::Frame();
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
    if (!RaceBenchTree() || !racebench::Enter(5) || !RaceBenchStepTo(kRaceStateRunning, 4000, nullptr)) {
        state.SkipWithError("the race did not start");
        racebench::Leave();
        return;
    }
    for (int i = 0; i < 30; ++i) racebench::Frame();  // all under way
    if (!RaceBenchOnCourse()) {
        state.SkipWithError("the racers are not on the course");
        racebench::Leave();
        return;
    }
    std::vector<double> running, still;
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
        // A new race when this one has reached its goal.
        if (ALR_RaceState() != kRaceStateRunning &&
            (!racebench::Enter(5) || !RaceBenchStepTo(kRaceStateRunning, 4000, nullptr))) {
            state.SkipWithError("the race did not start again");
            break;
        }
        const auto t0 = Clock::now();
        racebench::Frame();
        const auto t1 = Clock::now();
        const uint8_t run = ALW_GardenRunning;
        ALW_GardenRunning = 0;
        const auto t2 = Clock::now();
        racebench::Frame();
        const auto t3 = Clock::now();
        ALW_GardenRunning = run;
        running.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
        still.push_back(std::chrono::duration<double, std::micro>(t3 - t2).count());
    }
    state.counters["step_p50_us"] = RaceBenchPercentile(running, 0.5);
    state.counters["step_p99_us"] = RaceBenchPercentile(running, 0.99);
    state.counters["still_p50_us"] = RaceBenchPercentile(still, 0.5);
    state.counters["still_p99_us"] = RaceBenchPercentile(still, 0.99);
    racebench::Leave();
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
        const bool entered = racebench::Enter(7);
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
    racebench::Leave();
}
BENCHMARK(BM_RaceStartToPodium)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
