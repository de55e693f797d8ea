// The walker's lock-on drawn off-screen: one walker's homing shots (each a
// camera-facing square with its lock cursor) drawn as one run of consecutive
// children of the walker's task, the way the display pass walks them.
//   BM_WalkerShotRun      the run sharing its set-up (the first shot sets it,
//                         the last restores it);
//   BM_WalkerShotEachOwn  the reference in the same run: every shot sets up
//                         and restores on its own.
// Arg: shots in the run (8, 32). Counters per frame: draws (primitives the
// displays issue), setups (render set-ups and restores), gl_calls (device
// calls), and frames_per_s.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "bench/offscreen_scene.h"
#include "platform/d3d9/gl_api.h"
#include "port/render/vertex_stream.h"
#include "port/vx_texlist.h"
#include "src/figure/walker/walker_display.h"
#include "src/figure/walker/walker_gun.h"
#include "src/figure/walker/walker_work.h"
#include "src/frontend/hud.h"
#include "src/kernel/memory.h"
#include "src/player/player.h"
#include "src/kernel/stage_session.h"
#include "src/kernel/task.h"

namespace {

VxTexTableEntry g_table[kVxTextureTableSize];
VxTexInfo g_pool[kVxTextureTableSize];
constexpr int kWalkTexEntries = 52;
uint32_t g_pixels[kWalkTexEntries][16 * 16];
VxRawTexture g_raw[kWalkTexEntries];
VxTexName g_names[kWalkTexEntries];
VxTexlist g_walkTex{g_names, kWalkTexEntries};

bool Scene() {
    static const bool ready = [] {
        static char dir[] = "/tmp/korvale-walker-display-bench-XXXXXX";
        if (!StartOffscreenBenchScene(dir)) return false;
        vxSetPerspective(10922, 4.0f / 3.0f, 1.0f, 1000.0f);
        vxIdentityMatrix(nullptr);
        InstallAllocatorTable();
        vxInitTextureTable(g_table);
        vxInitTextureInfoPool(g_pool);
        for (int i = 0; i < kWalkTexEntries; ++i) {
            for (uint32_t& px : g_pixels[i]) px = 0xFF000000u | uint32_t(i * 4) << 16 | 0xFF80u;
            g_raw[i] = VxRawTexture{g_pixels[i], 6, {0, 0}, 16, 16};
            g_names[i] = VxTexName{&g_raw[i], kVxTexAttrRaw, {}};
            g_names[i].globalIndex = 96000 + i;
        }
        vxLoadTexlist(&g_walkTex);
        return true;
    }();
    return ready;
}

// One walker in slot 0 with `shots` homing shots as its children, spread in
// front of the camera, each with its cursor on a target point beside it.
struct ShotScene {
    Task* walkerTask = nullptr;
    std::unique_ptr<WalkerWork> walker = std::make_unique<WalkerWork>();
    std::vector<WalkerLock> locks;

    explicit ShotScene(int shots) : locks(size_t(shots)) {
        FreeAllTasks();
        SweepDeferredFree(1);
        HudVisible = 1;
        TimeStopOwner = 0;
        SessionLogicSteps = 100;
        walkerTask = CreateTaskWithWorks(kTaskWorkObject, 1, GrimboltWalker, "GrimboltWalker");
        if (walkerTask == nullptr) return;
        walker->player.characterId = kWalkerIdGrimbolt;
        walker->player.kind = kWalkerIdGrimbolt;
        walker->commonTexlist = &g_walkTex;
        walkerTask->userWork = reinterpret_cast<TaskUserWork*>(walker.get());
        PlayerTasks[0] = walkerTask;
        PlayerWorks[0] = &walker->player;
        for (int i = 0; i < shots; ++i) {
            Task* t = CreateChildTask(kTaskWorkObject, WalkerHomingShotExec, walkerTask);
            if (t == nullptr) break;
            WalkerLock& lock = locks[size_t(i)];
            lock = WalkerLock{};
            lock.cursorFrame = int16_t(i & 7);
            const float x = float(i % 8) * 40.0f - 140.0f, y = float(i / 8) * 40.0f - 60.0f;
            t->objectWork->pos = {x, y, -400.0f};
            lock.targetPoint = {x + 15.0f, y + 10.0f, -400.0f};
            t->userWork = reinterpret_cast<TaskUserWork*>(&lock);
            t->display = DisplayWalkerHomingShot;
        }
    }
    ~ShotScene() {
        for (Task* t = walkerTask != nullptr ? walkerTask->child : nullptr; t != nullptr;) {
            t->userWork = nullptr;
            t = t->next;
            if (t == walkerTask->child) break;
        }
        if (walkerTask != nullptr) walkerTask->userWork = nullptr;
        PlayerTasks[0] = nullptr;
        PlayerWorks[0] = nullptr;
        FreeAllTasks();
        SweepDeferredFree(1);
    }
};

void RunShots(benchmark::State& state, bool share) {
    if (!Scene()) return state.SkipWithError("no off-screen device");
    const int shots = int(state.range(0));
    ShotScene scene(shots);
    if (scene.walkerTask == nullptr) return state.SkipWithError("no walker task");
    WalkerDisplayShareRuns = share;
    // One frame untimed: the first draw of a kind prepares its programs.
    DisplayChildTasks(scene.walkerTask);
    vxResetVertexStream();
    WalkerDisplayStats = {};
    const uint64_t glBefore = kgl::callCount.load();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        DisplayChildTasks(scene.walkerTask);
        vxResetVertexStream();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double frames = double(state.iterations());
    state.counters["draws"] = frames > 0 ? WalkerDisplayStats.draws / frames : 0.0;
    state.counters["setups"] = frames > 0 ? WalkerDisplayStats.setups / frames : 0.0;
    state.counters["gl_calls"] = frames > 0 ? double(kgl::callCount.load() - glBefore) / frames : 0.0;
    state.counters["frames_per_s"] = seconds > 0 ? frames / seconds : 0.0;
    state.SetItemsProcessed(state.iterations() * shots);
    WalkerDisplayShareRuns = true;
}

void BM_WalkerShotRun(benchmark::State& state) { RunShots(state, true); }
void BM_WalkerShotEachOwn(benchmark::State& state) { RunShots(state, false); }
BENCHMARK(BM_WalkerShotRun)->Arg(8)->Arg(32)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WalkerShotEachOwn)->Arg(8)->Arg(32)->Unit(benchmark::kMicrosecond);

}  // namespace
