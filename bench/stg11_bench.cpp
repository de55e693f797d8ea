// Stage 11 of the sample tree (written into a temporary folder at set-up),
// each number beside a reference measured in the same run:
//   BM_Stage11LogicStepBesideStage13  6,000 logic steps from the stage's start
//                                     in play (the scientist's walker as
//                                     player 0, no input; input, task levels
//                                     0 to 5, the collision pass, the polygon
//                                     cache, the score), nothing drawn: µs per
//                                     step (mean, p50, p99) and steps/s of
//                                     stage 11 and of stage 13 started the
//                                     same way
//   BM_Stage11LitFrameBesideUnlit     the display passes of one off-screen
//                                     640 x 480 frame of stage 11 (cleared,
//                                     drawn, read back so that the frame is
//                                     finished), with the player's spot light,
//                                     the alarm's two turning lights and two
//                                     explosion flashes: ms per frame, beside
//                                     the same frame with the background's
//                                     and the flashes' lights off (every
//                                     display callback of those tasks out,
//                                     the pre-display pass's included, so
//                                     lights 1 to 4 stay out). The active
//                                     light mask is watched through each
//                                     timed frame: the run stops with an
//                                     error when a lit frame misses one of
//                                     lights 1 to 4 or an unlit frame has
//                                     one on. The graphics layer draws
//                                     lights 0 to 3: the second flash (slot 4)
//                                     is placed but not drawn.
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "bench/stage_demo_run.h"
#include "port/render/render_device.h"
#include "port/render/vertex_stream.h"
#include "port/vx_view.h"
#include "src/kernel/main_gc.h"
#include "src/player/player.h"
#include "src/stg11/light_bomb.h"
#include "src/stg11/lock_shutters.h"
#include "src/stg11/stg11.h"

namespace {

constexpr int kLogicSteps = 6000;
constexpr int kFrames = 200;
constexpr int8_t kWalker = 7;  // the scientist's walker

bool TimePlaySteps(const char* name, int16_t stage, int8_t character, stagebench::StepTimes* out) {
    return stagebench::TimePlaySteps(name, stage, character, kLogicSteps, out);
}

void BM_Stage11LogicStepBesideStage13(benchmark::State& state) {
    if (!stagebench::DemoScene()) return state.SkipWithError("no off-screen device or sample tree");
    stagebench::StepTimes own, reference;
    for (auto _ : state) {
        if (!TimePlaySteps("stg11", 11, kWalker, &own)) return state.SkipWithError("stage 11 does not load");
        if (!TimePlaySteps("stg13", 13, 0, &reference)) return state.SkipWithError("stage 13 does not load");
    }
    stagebench::ReportStepTimes(state, "s11", own);
    stagebench::ReportStepTimes(state, "s13", reference);
}
BENCHMARK(BM_Stage11LogicStepBesideStage13)->Unit(benchmark::kSecond)->Iterations(1);

// The spot lights of the stage: the player's, the alarm's two and the
// flashes' (light 0 is the stage's directional light).
const uint32_t kSpotLightBits = vxLightMaskBits[1] | vxLightMaskBits[2] | vxLightMaskBits[3] | vxLightMaskBits[4];

// The active light mask as seen through the frames drawn: a probe task at the
// tail of level 5 reads it after the pre-display pass and in passes 1, 3, 4
// and 5, and the frame reads it once more at its end. Per frame the readings
// are or-ed; over the frames `everOn` ors and `alwaysOn` ands them.
struct LightWatch {
    uint32_t frame = 0;
    uint32_t everOn = 0;
    uint32_t alwaysOn = ~0u;
    int64_t probeReadings = 0;
    int frames = 0;
    int framesProbed = 0;  // frames in which the probe read the mask
};
LightWatch gLightWatch;

void ReadActiveLights(Task*) {
    gLightWatch.frame |= VxActiveLightMask;
    ++gLightWatch.probeReadings;
}

Task* MakeLightProbe() {
    Task* probe = CreateTask(5, nullptr, "BenchLightProbe");
    if (probe == nullptr) return nullptr;
    probe->preDisplay = ReadActiveLights;
    probe->display = ReadActiveLights;
    probe->display3 = ReadActiveLights;
    probe->display4 = ReadActiveLights;
    probe->display5 = ReadActiveLights;
    return probe;
}

// One finished frame: cleared, the display passes, read back.
void DrawFinishedFrame() {
    Ostrel::RenderCore::RenderDevice* device = Ostrel::RenderCore::GetRenderDevice();
    device->Clear(Ostrel::RenderCore::kClearTarget | Ostrel::RenderCore::kClearDepth, 0xFF000000u, 1.0f, 0);
    gLightWatch.frame = 0;
    const int64_t readingsBefore = gLightWatch.probeReadings;
    DisplayAllTasks();
    if (gLightWatch.probeReadings > readingsBefore) ++gLightWatch.framesProbed;
    gLightWatch.frame |= VxActiveLightMask;
    gLightWatch.everOn |= gLightWatch.frame;
    gLightWatch.alwaysOn &= gLightWatch.frame;
    ++gLightWatch.frames;
    vxResetVertexStream();
    stagebench::ReadBackFrame(device);
}

// Two flashes beside player 0: the first from an explosion, the second in
// slot 4 (a far explosion feeds the live flash, so the first slot's entry is
// hidden from the hook while the second is made; the first flash's exec
// would put it back). Both shown at full strength.
bool LightTwoFlashes() {
    const ObjectWork* player = PlayerObjectWorks[0];
    if (player == nullptr) return false;
    const VxVector a{player->pos.x + 40.0f, player->pos.y, player->pos.z + 20.0f};
    const VxVector b{player->pos.x - 40.0f, player->pos.y, player->pos.z + 20.0f};
    SpawnLightBomb(&a, nullptr, 15.0f, 0.0f);
    Task* first = LightBombSlots[kLightBombFirstSlot];
    if (first == nullptr) return false;
    LightBombSlots[kLightBombFirstSlot] = nullptr;
    SpawnLightBomb(&b, nullptr, 15.0f, 0.0f);
    LightBombSlots[kLightBombFirstSlot] = first;
    Task* second = LightBombSlots[kLightBombLastSlot];
    if (second == nullptr) return false;
    first->objectWork->scale.x = 1.0f;
    second->objectWork->scale.x = 1.0f;
    return true;
}

// The watch starts afresh with each timing and covers the first draw too.
double TimeFrames() {
    gLightWatch = LightWatch{};
    DrawFinishedFrame();  // the first draw of a kind prepares its programs
    const auto a = stagebench::DemoClock::now();
    for (int i = 0; i < kFrames; ++i) DrawFinishedFrame();
    return std::chrono::duration<double, std::milli>(stagebench::DemoClock::now() - a).count() / kFrames;
}

// Every display callback of a task, the pre-display pass's included.
struct TaskDisplays {
    TaskCallback preDisplay, display, sortedDisplay, display3, display4, display5;
};

TaskDisplays TakeDisplays(Task* task) {
    const TaskDisplays kept{task->preDisplay, task->display,  task->sortedDisplay,
                            task->display3,   task->display4, task->display5};
    task->preDisplay = task->display = task->sortedDisplay = nullptr;
    task->display3 = task->display4 = task->display5 = nullptr;
    return kept;
}

void GiveDisplays(Task* task, const TaskDisplays& kept) {
    task->preDisplay = kept.preDisplay;
    task->display = kept.display;
    task->sortedDisplay = kept.sortedDisplay;
    task->display3 = kept.display3;
    task->display4 = kept.display4;
    task->display5 = kept.display5;
}

// A watch that saw the probe in every frame drawn.
bool ProbeRanEachFrame(const LightWatch& w) { return w.frames == kFrames + 1 && w.framesProbed == w.frames; }

void BM_Stage11LitFrameBesideUnlit(benchmark::State& state) {
    if (!stagebench::DemoScene()) return state.SkipWithError("no off-screen device or sample tree");
    double lit = 0, unlit = 0;
    uint32_t litMask = 0, unlitMask = 0;
    for (auto _ : state) {
        if (!stagebench::StartPlayStage("stg11", 11, kWalker)) return state.SkipWithError("stage 11 does not load");
        for (int i = 0; i < 30; ++i) stagebench::LogicStep();
        // Every return below leaves the stage first.
        auto fail = [&state](const char* why) {
            stagebench::EndDemoStage();
            state.SkipWithError(why);
        };
        Task* bg = StageBgTask;
        if (bg == nullptr) return fail("no background task");
        SetShutterFlag(kAlarmAOnBit);
        if (!Stage11AlarmOn()) return fail("the alarm does not come on");
        if (!LightTwoFlashes()) return fail("no flashes");
        if (MakeLightProbe() == nullptr) return fail("no light probe task");
        GlobalFrameCounter = 39;  // both alarm lights turned toward the view
        lit = TimeFrames();
        litMask = gLightWatch.everOn;
        if (!ProbeRanEachFrame(gLightWatch)) return fail("the light probe missed a lit frame");
        if ((gLightWatch.alwaysOn & kSpotLightBits) != kSpotLightBits)
            return fail("a spot light (1 to 4) is off in a lit frame");
        // Unlit: the same tasks, the background's and the flashes' displays
        // (and so their lights) out in every pass.
        Task* flashes[2] = {LightBombSlots[kLightBombFirstSlot], LightBombSlots[kLightBombLastSlot]};
        const TaskDisplays bgDisplays = TakeDisplays(bg);
        const TaskDisplays flashDisplays[2] = {TakeDisplays(flashes[0]), TakeDisplays(flashes[1])};
        unlit = TimeFrames();
        unlitMask = gLightWatch.everOn;
        GiveDisplays(bg, bgDisplays);
        for (int k = 0; k < 2; ++k) GiveDisplays(flashes[k], flashDisplays[k]);
        if (!ProbeRanEachFrame(gLightWatch)) return fail("the light probe missed an unlit frame");
        if ((gLightWatch.everOn & kSpotLightBits) != 0) return fail("a spot light (1 to 4) is on in an unlit frame");
        stagebench::EndDemoStage();
    }
    state.counters["lit_ms_per_frame"] = lit;
    state.counters["unlit_ms_per_frame"] = unlit;
    state.counters["lit_over_unlit"] = unlit > 0 ? lit / unlit : 0.0;
    state.counters["lit_light_mask"] = double(litMask);
    state.counters["unlit_light_mask"] = double(unlitMask);
}
BENCHMARK(BM_Stage11LitFrameBesideUnlit)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
