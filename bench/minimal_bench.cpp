// Freed animals and the icon rows.
//   BM_AnimalsFollowing  600 logic steps of 100 released animals walking after
//                        a player over a flat land (their floor probes each
//                        step), µs per step (mean, p99), beside
//                        empty_step_us: 100 placed tasks with only the range
//                        check, through the same passes in the same run;
//   BM_IconRowsDisplay   the icon row of player 1 full (ten icons and ten
//                        falling ones, 40 squares) drawn off-screen, µs per
//                        frame, beside plain_quads_us: 40 plain screen quads
//                        of the same sizes drawn in the same run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <vector>

#include "bench/flat_land.h"
#include "bench/offscreen_scene.h"
#include "platform/crt.h"
#include "port/render/vertex_stream.h"
#include "port/vx_screen2d.h"
#include "port/vx_texlist.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/hud_state.h"
#include "src/kernel/memory.h"
#include "src/kernel/sequence.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/object/minimal.h"
#include "src/object/objects.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/player/playerload.h"
#include "tools/fixture/sample_minimals.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kAnimals = 100;
constexpr int kSteps = 600;

void Pass(int level) {
    ExecTaskLevel(level);
    CollisionPass();
    SweepDeferredFree(0);
}

void PlacedIdle(Task* task) { CheckRangeOutDefault(task); }

void BM_AnimalsFollowing(benchmark::State& state) {
    // 600 x 600 round the origin in 72 triangles; static, as data records point
    // into it below 4 GiB.
    static benchland::FlatLand land(6, 100.0f);
    double mean = 0, p99 = 0, emptyUs = 0, following = 0;
    for (auto _ : state) {
        CollisionResetAll();
        CurrentStage = 5;
        TwoPlayerMode = 0;
        crt::srand(1);
        if (LoadTestCharacter(0, 0, "TestPlayer") == nullptr) return state.SkipWithError("no player");
        PlayerObjectWorks[0]->pos = {0, 0, 0};
        // A ring of 150 round the player: at 0.2 a step none reaches it.
        for (int i = 0; i < kAnimals; ++i) {
            const float a = 6.2831853f * float(i) / kAnimals;
            SpawnMinimalUncounted(0, 150.0f * std::sin(a), 5.0f, 150.0f * std::cos(a));
        }
        std::vector<double> us;
        us.reserve(kSteps);
        for (int step = 0; step < kSteps; ++step) {
            const auto a = Clock::now();
            Pass(3);
            us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - a).count());
        }
        const benchland::Percentiles p = benchland::MeanAndP99(us);
        mean = p.mean;
        p99 = p.p99;
        following = 0;
        for (Task* t = TaskLevelHeads[3]; t != nullptr;) {
            if (const MinimalWork* w = MinimalWorkOf(t); w != nullptr && w->behaviour == kMinimalFollow) ++following;
            t = t->next;
            if (t == TaskLevelHeads[3]) break;
        }
        FreeAllTasks();
        for (int q = 0; q < kPlayerSlotCount; ++q) ReleasePlayerWork(q);
        SweepDeferredFree(1);
        InitPlayerCommon();
        // The reference: as many placed tasks doing only their range check.
        if (LoadTestCharacter(0, 0, "TestPlayer") == nullptr) return state.SkipWithError("no player");
        for (int i = 0; i < kAnimals; ++i) {
            Task* t = CreateTaskWithWorks(kTaskWorkObject, 3, &PlacedIdle, "IDLE");
            t->objectWork->pos = {float(i % 10) * 10.0f, 5.0f, float(i / 10) * 10.0f};
        }
        const auto b = Clock::now();
        for (int step = 0; step < kSteps; ++step) Pass(3);
        emptyUs = std::chrono::duration<double, std::micro>(Clock::now() - b).count() / kSteps;
        FreeAllTasks();
        for (int q = 0; q < kPlayerSlotCount; ++q) ReleasePlayerWork(q);
        SweepDeferredFree(1);
        InitPlayerCommon();
    }
    state.counters["step_us_mean"] = mean;
    state.counters["step_us_p99"] = p99;
    state.counters["following"] = following;
    state.counters["empty_step_us"] = emptyUs;
}
BENCHMARK(BM_AnimalsFollowing)->Iterations(1)->Unit(benchmark::kMillisecond);

VxTexTableEntry g_table[kVxTextureTableSize];
VxTexInfo g_pool[kVxTextureTableSize];

bool Scene() {
    static const bool ready = [] {
        static char dir[] = "/tmp/korvale-minimal-bench-XXXXXX";
        if (!StartOffscreenBenchScene(dir)) return false;
        InstallAllocatorTable();
        vxInitTextureTable(g_table);
        vxInitTextureInfoPool(g_pool);
        const std::filesystem::path prs = std::filesystem::path(dir) / "resource" / "gd_PC" / "prs";
        std::filesystem::create_directories(prs);
        const std::vector<uint8_t> pack = fixture::AlPanelPack();
        std::ofstream(prs / "AL_PANEL.pak", std::ios::binary)
            .write(reinterpret_cast<const char*>(pack.data()), std::streamsize(pack.size()));
        return true;
    }();
    return ready;
}

void BM_IconRowsDisplay(benchmark::State& state) {
    if (!Scene()) return state.SkipWithError("no off-screen device");
    const bool textured = LoadExtraIconTextures();
    HudVisible = 1;
    TwoPlayerMode = 0;
    StageEnded = 0;
    CurrentStage = 5;
    SequenceState = 16;
    ExtraIconRow& row = ExtraIconRows[2];  // the row of a player that does not exist: no players here
    row = ExtraIconRow{};
    for (int i = 0; i < kExtraRowIcons; ++i) {
        row.icons[i] = {uint32_t(i), 0};
        row.dropped[i] = {uint32_t(i + 10), 6 * i + 6};
    }
    row.count = kExtraRowIcons;
    row.slide = 1.0f;
    row.shift = 1.0f;
    DisplayExtraRows(nullptr);  // untimed: the first draw prepares its programs
    vxResetVertexStream();
    double rowsUs = 0, quadsUs = 0;
    for (auto _ : state) {
        const auto a = Clock::now();
        DisplayExtraRows(nullptr);
        vxResetVertexStream();
        rowsUs += std::chrono::duration<double, std::micro>(Clock::now() - a).count();
        // The reference: 40 plain quads of the icons' size in the same places.
        const auto b = Clock::now();
        for (int i = 0; i < 40; ++i) {
            const float x = 620.0f - 40.0f * float(i % 10), y = 424.0f - float(i / 10) * 20.0f, h = 16.0f;
            const VxScreenVertexColored v[4] = {{x - h, y - h, 0.9f, 0xFFFFFFFFu},
                                                {x + h, y - h, 0.9f, 0xFFFFFFFFu},
                                                {x - h, y + h, 0.9f, 0xFFFFFFFFu},
                                                {x + h, y + h, 0.9f, 0xFFFFFFFFu}};
            vxDrawPolygon2D(0, 4, v);
        }
        vxResetVertexStream();
        quadsUs += std::chrono::duration<double, std::micro>(Clock::now() - b).count();
    }
    state.counters["plain_quads_us"] = benchmark::Counter(quadsUs, benchmark::Counter::kAvgIterations);
    state.counters["rows_us"] = benchmark::Counter(rowsUs, benchmark::Counter::kAvgIterations);
    state.counters["textured"] = textured ? 1 : 0;
    ReleaseExtraIconTextures();
}
BENCHMARK(BM_IconRowsDisplay)->Unit(benchmark::kMicrosecond);

}  // namespace
