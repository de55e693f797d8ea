// A going-out frame off-screen at 640 x 480, beside an empty area's frame
// (timed in the same run):
//   BM_OdekakeFrame  odekake_us is one frame of the going-out area of a
//                    freshly written sample tree in its goodbye dialogue's
//                    rows: the 25 scrolling tiles (two pictures each and the
//                    button guide), the title bar, the goodbye window with its
//                    text and the parameter window with its live creature,
//                    their logic step and every task's display passes;
//                    empty_us the same frame with the area's tasks (levels 2
//                    to 5) out of their rings, as in an area with nothing in
//                    it. odekake_over_empty is their ratio. logic_us and
//                    empty_logic_us time the logic step alone (no display).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>

#include "bench/race_bench_scene.h"
#include "bench/side_timer.h"
#include "port/render/vertex_stream.h"
#include "port/vx_view.h"
#include "src/kernel/task.h"
#include "src/player/player_input.h"
#include "src/pomu/al_garden_save.h"
#include "src/pomu/al_handheld.h"
#include "src/pomu/stg_odekake/odekake_menu.h"

namespace {

constexpr int kOdkBenchFrames = 60;

// The going-out area entered from a fresh garden mode over the tree's
// "garden_life.bin"; false when it is not.
bool OdkBenchEnter() {
    racebench::Leave();
    InitPlayerCommon();
    LandInitBuffers();
    InitLandPolygonCache();
    vxClearDisplayListCache();
    setenv("KORVALE_GARDEN_AREA", "12", 1);
    crt::srand(3);
    ResetGardenStandIns();
    AL_CurrentArea = AL_NextArea = AL_PreviousArea = kAreaNone;
    AL_GardenLoaded = 0;
    AL_ModeTask = nullptr;
    AL_EffectPlayer = racebench::NoEffect;
    racebench::Player() = ObjectWork{};
    PlayerObjectWorks[0] = &racebench::Player();
    PomuMainConstructor();
    if (!gardenfile::PlaceTreeRecord("garden_life.bin")) return false;
    Task* mode = CreateTaskWithWorks(kTaskWorkObject, 2, EmptyFunction, "pfo->exec.subprgmanager");
    if (mode == nullptr) return false;
    for (int i = 0; i < 20 && mode->objectWork->action != kModePlay; ++i) {
        PomuMainExecTask(mode);
        gardenfile::FinishConfirmLoad();
    }
    unsetenv("KORVALE_GARDEN_AREA");
    return AL_CurrentArea == kAreaGoingOut;
}

void OdkBenchFrame() {
    racebench::Frame();
    DisplayAllTasks();
    if (vxStream.count > 0) vxEndPrimitive();
    vxResetVertexStream();
}

// Frames until the menu is in the state and sub-state.
bool OdkBenchRunTo(int32_t state, int32_t sub) {
    for (int i = 0; i < 600; ++i) {
        const OdekakeMenu* m = OdekakeMenuRecord;
        if (m != nullptr && m->state == state && m->subState == sub) return true;
        OdkBenchFrame();
    }
    return false;
}

void BM_OdekakeFrame(benchmark::State& state) {
    static char dir[] = "/tmp/korvale-odekake-bench-XXXXXX";
    static const bool tree = racebench::Tree(dir);  // written once for every run
    if (!tree || !OdkBenchEnter()) {
        state.SkipWithError("the going-out area did not start");
        return;
    }
    const VxView view{0.0f, 0.0f, 0.0f, 0, 0, 0, 0, 10922};
    vxSetFieldOfView(10922);
    vxSetProjection(4.0f / 3.0f, 1.0f, 10000.0f);
    vxSetView(&view);
    OdkBenchFrame();  // the loader
    AL_HandheldManagerSetSent(&AL_GetCurrentGarden()->slots[0].data);
    DemoMode = 0;
    bool ready = OdkBenchRunTo(kOdekakeTopMenu, 3);
    if (ready) {
        // The goodbye row, by the menu's own input word for one frame.
        MenuPressed[0] = kOdekakeConfirm;
        racebench::Frame();
        MenuPressed[0] = 0;
        ready = OdkBenchRunTo(kOdekakeGoodbye, 2);
        for (int i = 0; ready && i < 120; ++i) OdkBenchFrame();  // the windows open
    }
    if (!ready) state.SkipWithError("the dialogue's rows were not reached");
    SideTimer odekake, empty, logic, emptyLogic;
    for (auto _ : state) {
        if (!ready) break;
        const auto t0 = SideTimer::Clock::now();
        for (int i = 0; i < kOdkBenchFrames; ++i) OdkBenchFrame();
        odekake.Add(t0, SideTimer::Clock::now());
        const auto l0 = SideTimer::Clock::now();
        for (int i = 0; i < kOdkBenchFrames; ++i) racebench::Frame();
        logic.Add(l0, SideTimer::Clock::now());
        Task* saved[4] = {};
        for (int level = 2; level <= 5; ++level) {
            saved[level - 2] = TaskLevelHeads[level];
            TaskLevelHeads[level] = nullptr;
        }
        const auto t1 = SideTimer::Clock::now();
        for (int i = 0; i < kOdkBenchFrames; ++i) OdkBenchFrame();
        empty.Add(t1, SideTimer::Clock::now());
        const auto l1 = SideTimer::Clock::now();
        for (int i = 0; i < kOdkBenchFrames; ++i) racebench::Frame();
        emptyLogic.Add(l1, SideTimer::Clock::now());
        for (int level = 2; level <= 5; ++level) TaskLevelHeads[level] = saved[level - 2];
    }
    const double frames = double(kOdkBenchFrames) * static_cast<double>(state.iterations());
    SetSideCounters(state, "odekake_us", "empty_us", "odekake_over_empty", odekake, empty, frames, 1e6);
    SetSideCounters(state, "logic_us", "empty_logic_us", "logic_over_empty", logic, emptyLogic, frames, 1e6);
    racebench::Leave();
}
BENCHMARK(BM_OdekakeFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
