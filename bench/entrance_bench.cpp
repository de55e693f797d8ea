// The entrance menu's share of an entrance frame off-screen at 640 x 480,
// beside the same frame without the menu (timed in the same run):
//   BM_EntranceMenuFrame  menu_us is one frame with the menu open on its mode
//                         list (five mode rows and the exit row, the title
//                         window, the backdrop and the message bar scrolling
//                         its text): the manager's and its windows' logic
//                         step and every task's display passes; bare_us the
//                         same frame with no menu. menu_fps and bare_fps are
//                         the frames a second these give. The hall's land
//                         and models are not in either frame: the counters
//                         show what the menu adds. texts_made counts the
//                         message bar's text surfaces over the whole run (one
//                         per message change, never one a frame).
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "bench/offscreen_scene.h"
#include "bench/side_timer.h"
#include "port/render/vertex_stream.h"
#include "port/vx_view.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/player/player_input.h"
#include "src/pomu/al_garden_save.h"
#include "src/pomu/al_message.h"
#include "src/pomu/pomu_mode.h"
#include "src/pomu/stg_entrance/entrance_menu.h"
#include "src/pomu/stg_entrance/entrance_windows.h"
#include "src/pomu/stg_race/race_record.h"
#include "tools/fixture/sample_garden_text.h"

namespace {

constexpr int kEntranceBenchFrames = 120;

bool EntranceBenchScene() {
    static bool tried = false, ok = false;
    if (tried) return ok;
    tried = true;
    static char dir[] = "/tmp/korvale-entrance-bench-XXXXXX";
    const VxView view{0.0f, 0.0f, 0.0f, 0, 0, 0, 0, 10922};
    ok = StartOffscreenBenchView(dir, view);
    InstallAllocatorTable();
    return ok;
}

void EntranceBenchFrame() {
    ExecTaskLevel(2);
    DisplayAllTasks();
    if (vxStream.count > 0) vxEndPrimitive();
    vxResetVertexStream();
}

void BM_EntranceMenuFrame(benchmark::State& state) {
    if (!EntranceBenchScene()) {
        state.SkipWithError("the off-screen scene did not start");
        return;
    }
    std::vector<std::string> texts(84);
    for (size_t n = 0; n < texts.size(); ++n) texts[n] = "Choose a race mode: the entrance's help " + std::to_string(n);
    const std::vector<uint8_t> image = fixture::GardenMessageImage(texts);
    AL_SetMessageTable(image.data(), image.size());
    std::memset(AL_GardenBuffer(0), 0, kGardenSaveSize);
    std::memset(&AL_RaceRecord, 0, sizeof AL_RaceRecord);
    for (int mode = 0; mode < 6; ++mode) AL_RaceRecord.raceBlock.entrance[mode] = 2;
    AL_CurrentArea = AL_NextArea = kAreaRaceEntrance;
    GardenEntryKind = 0;
    std::memset(MenuPressed, 0, sizeof MenuPressed);
    const int32_t textsBefore = EntranceMessageBarTextsMade;
    AL_CreateEntranceMenu();
    for (int i = 0; i < 600 && AL_EntranceMenuState() != kEntMenuModeList; ++i) EntranceBenchFrame();
    if (AL_EntranceMenuState() != kEntMenuModeList) state.SkipWithError("the mode list did not open");
    Task* manager = EntranceMenu != nullptr ? EntranceMenu->managerTask : nullptr;
    SideTimer menu, bare;
    for (auto _ : state) {
        if (manager == nullptr) break;
        const auto t0 = SideTimer::Clock::now();
        for (int i = 0; i < kEntranceBenchFrames; ++i) EntranceBenchFrame();
        menu.Add(t0, SideTimer::Clock::now());
        // The same frames without the menu: its task (and windows) out of the
        // level's ring while they run.
        Task* saved = TaskLevelHeads[2];
        TaskLevelHeads[2] = nullptr;
        const auto t1 = SideTimer::Clock::now();
        for (int i = 0; i < kEntranceBenchFrames; ++i) EntranceBenchFrame();
        bare.Add(t1, SideTimer::Clock::now());
        TaskLevelHeads[2] = saved;
    }
    const double frames = double(kEntranceBenchFrames) * static_cast<double>(state.iterations());
    SetSideCounters(state, "menu_us", "bare_us", "menu_over_bare", menu, bare, frames, 1e6);
    state.counters["menu_fps"] = menu.total > 0 ? frames / menu.total : 0.0;
    state.counters["bare_fps"] = bare.total > 0 ? frames / bare.total : 0.0;
    state.counters["texts_made"] = double(EntranceMessageBarTextsMade - textsBefore);
    FreeAllTasks();
    SweepDeferredFree(1);
    AL_SetMessageTable(nullptr, 0);
    AL_CurrentArea = AL_NextArea = kAreaNone;
}
BENCHMARK(BM_EntranceMenuFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
