// Stage 27 of the sample tree (written into a temporary folder at set-up),
// beside a reference measured in the same run:
//   BM_Stage27FrameTwoBombsBesideNone  the display passes of one off-screen
//                                      640 x 480 frame of stage 27 in play
//                                      (cleared, drawn, read back so that
//                                      the frame is finished) with the
//                                      headlight and two light bombs (slots
//                                      3 and 4) shown at full strength: ms
//                                      per frame, beside the same frame once
//                                      both bombs are freed (the headlight
//                                      still on).
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "bench/stage_demo_run.h"
#include "port/render/render_device.h"
#include "port/render/vertex_stream.h"
#include "port/vx_view.h"
#include "src/kernel/main_gc.h"
#include "src/player/player.h"
#include "src/stg27/stg27.h"

namespace {

constexpr int kStage27Frames = 200;

bool StartStage27Play() { return stagebench::StartPlayStage("stg27", 27, 0); }

void DrawStage27Frame() {
    Ostrel::RenderCore::RenderDevice* device = Ostrel::RenderCore::GetRenderDevice();
    device->Clear(Ostrel::RenderCore::kClearTarget | Ostrel::RenderCore::kClearDepth, 0xFF000000u, 1.0f, 0);
    DisplayAllTasks();
    vxResetVertexStream();
    stagebench::ReadBackFrame(device);
}

double TimeStage27Frames() {
    DrawStage27Frame();  // the first draw of a kind prepares its programs
    const auto a = stagebench::DemoClock::now();
    for (int i = 0; i < kStage27Frames; ++i) DrawStage27Frame();
    return std::chrono::duration<double, std::milli>(stagebench::DemoClock::now() - a).count() / kStage27Frames;
}

// Two bombs beside player 0: the first from an explosion; a second explosion
// would feed it, so the first is hidden from the hook (its slot emptied, its
// in-use bit kept) while the second is made in slot 4. Both at full strength.
bool MakeTwoBombs() {
    const ObjectWork* player = PlayerObjectWorks[0];
    if (player == nullptr) return false;
    const VxVector a{player->pos.x + 40.0f, player->pos.y, player->pos.z + 20.0f};
    const VxVector b{player->pos.x - 40.0f, player->pos.y, player->pos.z + 20.0f};
    Stage27LightBombHook(&a, nullptr, 15.0f, 0.0f);
    Task* first = stg27::LightBombSlots[3];
    if (first == nullptr) return false;
    stg27::LightBombSlots[3] = nullptr;
    Stage27LightBombHook(&b, nullptr, 15.0f, 0.0f);
    stg27::LightBombSlots[3] = first;
    Task* second = stg27::LightBombSlots[4];
    if (second == nullptr) return false;
    first->objectWork->scale.x = 1.0f;
    second->objectWork->scale.x = 1.0f;
    return true;
}

void BM_Stage27FrameTwoBombsBesideNone(benchmark::State& state) {
    if (!stagebench::DemoScene()) return state.SkipWithError("no off-screen device or sample tree");
    double lit = 0, plain = 0;
    for (auto _ : state) {
        if (!StartStage27Play()) return state.SkipWithError("stage 27 does not load");
        for (int i = 0; i < 30; ++i) stagebench::LogicStep();
        if (!MakeTwoBombs()) {
            stagebench::EndDemoStage();
            return state.SkipWithError("no light bombs");
        }
        lit = TimeStage27Frames();
        for (int j = 3; j <= 4; ++j)
            if (stg27::LightBombSlots[j] != nullptr) FreeTask(stg27::LightBombSlots[j]);
        if (stg27::LightBombInUse != 0) {
            stagebench::EndDemoStage();
            return state.SkipWithError("a bomb stayed in use");
        }
        plain = TimeStage27Frames();
        stagebench::EndDemoStage();
    }
    state.counters["bombs_ms_per_frame"] = lit;
    state.counters["none_ms_per_frame"] = plain;
    state.counters["bombs_over_none"] = plain > 0 ? lit / plain : 0.0;
}
BENCHMARK(BM_Stage27FrameTwoBombsBesideNone)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
