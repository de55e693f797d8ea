// Task kernel walks over 2,000 tasks spread across the levels the frame runs:
// the exec pass of levels 0-5 and the display passes, in ns per task.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "port/vx_math.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"

namespace {

constexpr int kTaskCount = 2000;
volatile uint32_t g_sink = 0;

void CountExec(Task* task) { g_sink = g_sink + task->spare[0]; }
void CountDisplay(Task* task) { g_sink = g_sink + 1; }

// Levels as a stage fills them: a few system tasks, managers, mostly objects
// and effects. Every fourth object task has two children.
void BuildTasks(bool withChildren) {
    InstallAllocatorTable();
    FreeAllTasks();
    SweepDeferredFree(1);
    vxIdentityMatrix(nullptr);
    static const int levels[] = {0, 1, 2, 2, 2, 3, 3, 4, 5, 2};
    int made = 0;
    for (int i = 0; made < kTaskCount; ++i) {
        Task* task = CreateTaskWithWorks(kTaskWorkObject, levels[i % 10], &CountExec, "BenchExec");
        if (task == nullptr) break;
        ++made;
        task->spare[0] = static_cast<uint32_t>(i);
        task->display = &CountDisplay;
        task->display3 = &CountDisplay;
        if (i % 3 == 0) task->sortedDisplay = &CountDisplay;
        // Depths mostly in order, as they are from one frame to the next: a
        // few tasks out of place.
        float depth = (i % 50 == 7) ? -static_cast<float>(i) : static_cast<float>(i);
        task->objectWork->pos = {0.0f, 0.0f, depth};
        if (withChildren && levels[i % 10] >= 2 && i % 4 == 0) {
            for (int c = 0; c < 2 && made < kTaskCount; ++c, ++made) {
                Task* child = CreateChildTask(kTaskWorkObject, &CountExec, task);
                if (child != nullptr) child->display = &CountDisplay;
            }
        }
    }
}

// Seconds per task (printed with its SI prefix, e.g. "25n" for 25 ns).
void ReportPerTask(benchmark::State& state) {
    state.counters["per_task"] = benchmark::Counter(static_cast<double>(state.iterations()) * kTaskCount,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void TearDownTasks() {
    FreeAllTasks();
    SweepDeferredFree(1);
}

void BM_ExecAllTaskLevels(benchmark::State& state) {
    BuildTasks(state.range(0) != 0);
    for (auto _ : state) ExecAllTaskLevels();
    ReportPerTask(state);
    TearDownTasks();
}
BENCHMARK(BM_ExecAllTaskLevels)->Arg(0)->Arg(1)->ArgName("children");

void BM_DisplayAllTasks(benchmark::State& state) {
    BuildTasks(state.range(0) != 0);
    for (auto _ : state) {
        DisplayAllTasks();
        // The sorted pass frees its two arrays each frame; sweep as the frame does.
        SweepDeferredFree(0);
    }
    ReportPerTask(state);
    TearDownTasks();
}
BENCHMARK(BM_DisplayAllTasks)->Arg(0)->Arg(1)->ArgName("children");

}  // namespace
