// The fox's logic step (µs) over a 600-step scripted run on generated land,
// with his generated files loaded so both tail deformers update every step:
// the whole exec (ground contact, action state machine, movement, motion,
// tail update, shapes) and, measured on its own in the same run, the tail
// update with its two deformer updates; mean and 99th percentile. The input
// runs back and forth at full stick, jumps every 120 steps (and presses again
// in the air to fly for a while) and presses the action button every 90.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/flat_land.h"
#include "port/qtx_path.h"
#include "src/land/c_colli.h"
#include "src/figure/ferrin/ferrin.h"
#include "src/land/land.h"
#include "src/land/landcoll.h"
#include "src/kernel/memory.h"
#include "src/player/player.h"
#include "src/player/player_input.h"
#include "src/player/playerload.h"
#include "src/kernel/task.h"
#include "tools/fixture/sample_ferrin.h"

namespace {

// The fox's files in a throw-away resource tree, made the file layer's base.
struct FoxFiles {
    std::string root, previous;
    FoxFiles() {
        std::string pattern = (std::filesystem::temp_directory_path() / "korvale-fox-XXXXXX").string();
        std::vector<char> buf(pattern.begin(), pattern.end());
        buf.push_back(0);
        const char* made = mkdtemp(buf.data());
        root = made != nullptr ? made : "";
        fixture::WriteSampleFerrin(root + "/resource/gd_PC");
        previous = QTX_GetPathBase();
        QTX_SetPathBase(root.c_str());
        QTX_FlushPathCache();
    }
    ~FoxFiles() {
        QTX_SetPathBase(previous.c_str());
        QTX_FlushPathCache();
        std::error_code ec;
        if (!root.empty()) std::filesystem::remove_all(root, ec);
    }
};

void BM_FoxLogicStep(benchmark::State& state) {
    FoxFiles files;
    benchland::FlatLand land(60, 10.0f);
    PlayerInputEnabled = 1;
    PlayerControlEnabled[0] = 1;
    std::vector<double> execs, tailTimes;
    for (auto _ : state) {
        Task* task = LoadFerrin(0);
        auto* fox = task != nullptr ? reinterpret_cast<FerrinWork*>(task->userWork) : nullptr;
        if (fox == nullptr || fox->tailParts[0] == nullptr || fox->tailParts[1] == nullptr) {
            state.SkipWithError("no fox or no tail deformers");
            if (task != nullptr) FreeTask(task);
            break;
        }
        task->objectWork->flags = 0x0001;
        UpdateLandPolygonCache();
        execs.clear();
        tailTimes.clear();
        double total = 0;
        for (int step = 0; step < 600; ++step) {
            AnalogInput[0] = {((step / 60) % 2) * 0x8000, 1.0f};
            const int phase = step % 120;
            const bool jump = phase == 30 || phase == 40, action = step % 90 == 45;
            ControlRecords[0].pressed = jump ? input_bits::kA : (action ? input_bits::kB : 0u);
            ControlRecords[0].held = (phase >= 30 && phase < 70) ? input_bits::kA : ControlRecords[0].pressed;
            ActionButtons[0].aPressed = jump ? 1 : 0;
            ActionButtons[0].aHeld = (phase >= 30 && phase < 70) ? 1 : 0;
            ActionButtons[0].actionPressed = action ? 1 : 0;
            const auto t0 = std::chrono::steady_clock::now();
            LandCollectNear(task->objectWork->pos.x, task->objectWork->pos.y, task->objectWork->pos.z, 200.0f);
            task->exec(task);
            const auto t1 = std::chrono::steady_clock::now();
            FerrinTailUpdate(task->objectWork, &fox->player, fox);
            const auto t2 = std::chrono::steady_clock::now();
            CollisionPass();
            UpdateLandPolygonCache();
            execs.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
            tailTimes.push_back(std::chrono::duration<double, std::micro>(t2 - t1).count());
            total += std::chrono::duration<double>(t1 - t0).count();
        }
        state.SetIterationTime(total);
        state.counters["fox_x"] = task->objectWork->pos.x;
        FreeTask(task);
        SweepDeferredFree(1);
    }
    const benchland::Percentiles e = benchland::MeanAndP99(execs), t = benchland::MeanAndP99(tailTimes);
    state.counters["exec_mean_us"] = e.mean;
    state.counters["exec_p99_us"] = e.p99;
    state.counters["tail_update_mean_us"] = t.mean;
    state.counters["tail_update_p99_us"] = t.p99;
    AnalogInput[0] = {};
    ControlRecords[0] = ControlRecord{};
    ActionButtons[0] = ActionButtonBytes{};
    PlayerControlEnabled[0] = 0;
}
BENCHMARK(BM_FoxLogicStep)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
