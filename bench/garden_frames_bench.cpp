// The yes/no box's and a warning window's display beside nine plain screen
// rectangles (timed in the same run, on the off-screen device):
//   BM_GardenFrames  one open box (frame and two bars; no warning file, so no
//                    row texts) and one open, shown warning window (its
//                    frame; no text queued), each drawn by its display pass.
//                    frames_us: both passes; plain_us: nine vxDrawScreenRect
//                    after one vxBeginScreenRect; frames_draws and
//                    plain_draws: the graphics layer's draw calls of each
//                    (0 when no off-screen device could be started).
#include <benchmark/benchmark.h>

#include <cstring>

#include "bench/offscreen_scene.h"
#include "bench/side_timer.h"
#include "port/render/vertex_stream.h"
#include "port/vx_misc2d.h"
#include "src/kernel/task.h"
#include "src/pomu/al_warn.h"
#include "src/pomu/menu/al_warn_window.h"
#include "src/pomu/menu/choice_box.h"

namespace {

bool GfrDevice() {
    static char folder[] = "/tmp/korvale_garden_frames_XXXXXX";
    static const bool started = StartOffscreenBenchScene(folder);
    return started;
}

uint64_t GfrFlush() {
    if (vxStream.count > 0) vxEndPrimitive();
    vxResetVertexStream();
    return vxStreamDrawCount;
}

void GfrPlain() {
    vxBeginScreenRect(1);
    for (int i = 0; i < 9; ++i) {
        const float x = 80.0f + 8.0f * float(i);
        const VxScreenRect r{x, 120.0f, x + 8.0f, 128.0f, 0.0f, 0.06f, 0.06f, 0.0f};
        vxDrawScreenRect(&r, 0.98f);
    }
}

void BM_GardenFrames(benchmark::State& state) {
    const bool device = GfrDevice();
    std::memset(ChoiceBoxes, 0, sizeof ChoiceBoxes);
    AL_OpenChoiceBox(80.0f, 240.0f, 120.0f);
    AL_MsgWarnOpen(80.0f, 120.0f, 480.0f, 96.0f);
    AL_MsgWarnShow();
    SideTimer frames, plain;
    uint64_t framesDraws = 0, plainDraws = 0;
    for (auto _ : state) {
        const uint64_t d0 = GfrFlush();
        const auto f0 = SideTimer::Clock::now();
        FExecDisplay(nullptr);
        AL_WarnWindowDisplay(nullptr);
        frames.Add(f0, SideTimer::Clock::now());
        const uint64_t d1 = GfrFlush();
        const auto p0 = SideTimer::Clock::now();
        GfrPlain();
        plain.Add(p0, SideTimer::Clock::now());
        const uint64_t d2 = GfrFlush();
        framesDraws += d1 - d0;
        plainDraws += d2 - d1;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["frames_us"] = frames.total * 1e6 / n;
    state.counters["plain_us"] = plain.total * 1e6 / n;
    state.counters["frames_best_us"] = frames.best * 1e6;
    state.counters["plain_best_us"] = plain.best * 1e6;
    state.counters["frames_draws"] = device ? double(framesDraws) / n : 0.0;
    state.counters["plain_draws"] = device ? double(plainDraws) / n : 0.0;
    AL_MsgWarnClose();
    std::memset(ChoiceBoxes, 0, sizeof ChoiceBoxes);
}
BENCHMARK(BM_GardenFrames)->Unit(benchmark::kMicrosecond);

}  // namespace
