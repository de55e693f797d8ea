// One logic frame of the running garden race with the course's objects and
// props, beside the same race once they are gone. The sample tree's neutral
// beginner course (entered with the selection switch: beginner group 0,
// course 0) places a box, a tree, a crab, six guide figures, decorations, a
// log and its trigger cubes; the bench adds the puzzle (board, four answer
// panels, eight toys) and the course's eight pitfalls stand by the start.
//   BM_RaceFrameObjects   objects_p50_us / objects_p99_us: microseconds per
//                         frame with them (objects: how many live), then
//                         bare_p50_us / bare_p99_us: the frames after every
//                         one of them is taken away (the set file's props
//                         destroyed, the puzzle and the pitfalls freed; the
//                         trigger cubes stay, the race needs them).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/race_bench_scene.h"
#include "bench/stage_bench_session.h"
#include "platform/crt.h"
#include "port/qtx_datadll.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/land/landcoll.h"
#include "src/object/objects.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/pomu/al_world.h"
#include "src/pomu/pomu_mode.h"
#include "src/pomu/pomu_standins.h"
#include "src/pomu/stg_race/race_master.h"
#include "src/pomu/stg_race/race_objects.h"
#include "tests/support/garden_save_file.h"

namespace {

bool RaceFrameTree() {
    static char folder[] = "/tmp/korvale_race_frame_bench_XXXXXX";
    static const bool started = racebench::Tree(folder);
    return started;
}

bool RaceFrameStepTo(int32_t state, int limit) {
    for (int i = 0; i < limit && ALR_RaceState() != state; ++i) racebench::Frame();
    return ALR_RaceState() == state;
}

// The course's objects and props by their task names.
bool RaceFrameIsObject(const Task* t) {
    static const char* const kNames[] = {"OBJ ETC",
                                         "POMUBOT",
                                         "OBJ BOX",
                                         "OBJ TREE",
                                         "OBJ LOG",
                                         "OBJ KANI",
                                         "OBJ BOT",
                                         "ALO_RacePitfallExecutor",
                                         "ALO_RaceKarimonoQuestionPanelExecutor",
                                         "ALO_RaceKarimonoAnswerPanelExecutor",
                                         "ALO_RaceKariToy"};
    if (t->name == nullptr || t->exec == &FreeTask) return false;
    for (const char* n : kNames)
        if (std::strcmp(t->name, n) == 0) return true;
    return false;
}

std::vector<Task*> RaceFrameObjects() {
    std::vector<Task*> out;
    for (Task* head : TaskLevelHeads) {
        if (head == nullptr) continue;
        Task* t = head;
        do {
            if (RaceFrameIsObject(t)) out.push_back(t);
            t = t->next;
        } while (t != nullptr && t != head);
    }
    return out;
}

double RaceFramePercentile(std::vector<double> v, double p) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
}

constexpr int kRaceFrameHalf = 400;

void BM_RaceFrameObjects(benchmark::State& state) {
    if (!RaceFrameTree() || !racebench::Enter(5) || !RaceFrameStepTo(kRaceStateRunning, 4000)) {
        state.SkipWithError("the race did not start");
        racebench::Leave();
        return;
    }
    ALR_CreatePuzzle();
    for (int i = 0; i < 30; ++i) racebench::Frame();
    const size_t objects = RaceFrameObjects().size();
    std::vector<double> with, bare;
    using Clock = std::chrono::steady_clock;
    int n = 0;
    for (auto _ : state) {
        if (n == kRaceFrameHalf) {
            // The props leave for good; the puzzle's and the pitfalls' tasks go.
            for (Task* t : RaceFrameObjects()) {
                if (t->setEntry != nullptr) DestroySetObject(t);
                else t->exec = FreeTask;
            }
            racebench::Frame();
        }
        const auto t0 = Clock::now();
        racebench::Frame();
        const double us = std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
        (n < kRaceFrameHalf ? with : bare).push_back(us);
        ++n;
    }
    state.counters["objects"] = double(objects);
    state.counters["objects_p50_us"] = RaceFramePercentile(with, 0.5);
    state.counters["objects_p99_us"] = RaceFramePercentile(with, 0.99);
    state.counters["bare_p50_us"] = RaceFramePercentile(bare, 0.5);
    state.counters["bare_p99_us"] = RaceFramePercentile(bare, 0.99);
    state.counters["objects_left"] = double(RaceFrameObjects().size());
    racebench::Leave();
}
BENCHMARK(BM_RaceFrameObjects)->Iterations(2 * kRaceFrameHalf)->Unit(benchmark::kMicrosecond);

}  // namespace
