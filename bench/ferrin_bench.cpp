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

#include "port/qtx_path.h"
#include "src/c_colli.h"
#include "src/figure/ferrin/ferrin.h"
#include "src/land.h"
#include "src/landcoll.h"
#include "src/memory.h"
#include "src/player.h"
#include "src/player_input.h"
#include "src/playerload.h"
#include "src/task.h"
#include "tools/fixture/sample_ferrin.h"

namespace {

// A flat collided patch of n x n cells, centred on the origin.
struct Land {
    std::vector<VxVector> vertices;
    std::vector<uint16_t> indices;
    LandMeshSet set = {};
    LandCollisionModel model = {};
    VxObject node = {};
    LandEntry entry = {};
    LandTable table = {};
    Land(int n, float cell) {
        const float x0 = -cell * float(n) / 2;
        for (int j = 0; j <= n; ++j)
            for (int i = 0; i <= n; ++i) vertices.push_back({x0 + cell * float(i), 0.0f, x0 + cell * float(j)});
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                const uint16_t a = uint16_t(j * (n + 1) + i);
                indices.insert(indices.end(), {a, uint16_t(a + n + 1), uint16_t(a + 1), uint16_t(a + n + 2)});
            }
        set.kindMaterial = 1u << 14;
        set.primitiveCount = uint16_t(n * n);
        set.indices = indices.data();
        model.vertices = vertices.data();
        model.meshSets = &set;
        model.meshSetCount = 1;
        model.radius = cell * float(n) * 0.75f;
        node.model = &model;
        node.scl[0] = node.scl[1] = node.scl[2] = 1;
        entry = {0, 0, 0, model.radius, &node, 0, 0, kLandSolid};
        table.entryCount = 1;
        table.drawDistance = 1000;
        table.entries = &entry;
        InstallAllocatorTable();
        FreeAllTasks();
        InitPlayerCommon();
        LandInitBuffers();
        InitLandPolygonCache();
        StartLandManager(&table);
        LandViewerReach = 100000.0f;
        LandViewCameras[0].pos = {0, 0, 0};
        UpdateLandPolygonCache();
    }
    ~Land() {
        StopLandManager();
        LandFreeBuffers();
        InitLandPolygonCache();
        FreeAllTasks();
        FreePlayerCommon();
        SweepDeferredFree(1);
    }
};

struct Percentiles {
    double mean = 0, p99 = 0;
};
Percentiles Of(std::vector<double> v) {
    Percentiles p;
    if (v.empty()) return p;
    std::sort(v.begin(), v.end());
    double total = 0;
    for (double s : v) total += s;
    p.mean = total / double(v.size());
    p.p99 = v[size_t(double(v.size()) * 0.99)];
    return p;
}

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
    Land land(60, 10.0f);
    PlayerInputEnabled = 1;
    PlayerControlEnabled[0] = 1;
    std::vector<double> execs, tails;
    for (auto _ : state) {
        Task* task = LoadFerrin(0);
        auto* fox = task != nullptr ? reinterpret_cast<FerrinWork*>(task->userWork) : nullptr;
        if (fox == nullptr || fox->tails[0] == nullptr || fox->tails[1] == nullptr) {
            state.SkipWithError("no fox or no tail deformers");
            if (task != nullptr) FreeTask(task);
            break;
        }
        task->objectWork->flags = 0x0001;
        UpdateLandPolygonCache();
        execs.clear();
        tails.clear();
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
            tails.push_back(std::chrono::duration<double, std::micro>(t2 - t1).count());
            total += std::chrono::duration<double>(t1 - t0).count();
        }
        state.SetIterationTime(total);
        state.counters["fox_x"] = task->objectWork->pos.x;
        FreeTask(task);
        SweepDeferredFree(1);
    }
    const Percentiles e = Of(execs), t = Of(tails);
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
