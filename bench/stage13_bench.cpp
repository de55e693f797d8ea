// Stage 13 of the sample tree (written into a temporary folder at set-up),
// played from its demo with the demo's fixed random seed, each number beside a
// reference measured in the same run:
//   BM_Stage13LogicStepBesideStage0  the demo's logic steps alone (input, task
//                                    levels 0 to 5, the collision pass, the
//                                    polygon cache, the score), nothing drawn:
//                                    µs per step (mean, p50, p99) of stage 13
//                                    and of stage 0 played from its own demo
//   BM_Stage13Frames/1, /2           whole play frames (logic and the display
//                                    pass, split screen for two players)
//                                    drawn off-screen at 640 x 480: frames/s
//                                    and draw calls per frame
//   BM_Stage13LoadToFirstFrame       LoadModeByName("stg13") through the
//                                    session's load, the init, the start and
//                                    one frame: ms per load, beside reading
//                                    the same files (every file the load
//                                    opened) and expanding them alone (PRS
//                                    images expanded, pak archives unpacked)
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "bench/offscreen_scene.h"
#include "bench/stage_bench_session.h"
#include "platform/crt.h"
#include "platform/d3d9/d3d9.h"
#include "port/prs.h"
#include "port/qtx_datadll.h"
#include "port/qtx_pak.h"
#include "port/qtx_path.h"
#include "port/render/render_device.h"
#include "port/render/vertex_stream.h"
#include "port/vx_dlist.h"
#include "port/vx_texlist.h"
#include "src/land/c_colli.h"
#include "src/kernel/fade.h"
#include "src/kernel/game_flow.h"
#include "src/land/land.h"
#include "src/land/landcoll.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/kernel/mode.h"
#include "src/player/player.h"
#include "src/player/player_input.h"
#include "src/player/playerload.h"
#include "src/player/score.h"
#include "src/kernel/sequence.h"
#include "src/kernel/stage_session.h"
#include "src/kernel/task.h"
#include "tools/fixture/sample_stage0_road.h"
#include "tools/fixture/sample_stage13.h"
#include "tools/fixture/sample_tree.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kFrames = 600;  // whole frames per off-screen run

double Micros(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::micro>(b - a).count();
}

// The off-screen scene with the sample tree written into its folder and the
// data module loaded.
bool Scene() {
    static const bool ready = [] {
        static char dir[] = "/tmp/korvale-stage13-bench-XXXXXX";
        if (!stagebench::StartSampleTreeScene(dir)) return false;
        CurrentViewportIndex = 0;
        ActiveViewportCount = 1;
        return LoadDataModule() == 1;
    }();
    return ready;
}

// The session prepared for the named stage (demo playback when `demo`), up to
// but not including the mode's load.
void PrepareStage(const char* name, int16_t stage, bool demo, int players) {
    stagebench::EnterStageMode(name, stage, demo, players == 2);
    PlayerCharacter[1] = 0;
    crt::srand(0xDEAD0CABu);  // demo playback seeds the same way in PrepareGameSequence
    PrepareGameSequence();
}

// The stage loaded, initialised and started, then in play as the sequence
// leaves it once the start's fade-in is over (the two-player start pose
// waits for that state before it lets time run).
bool StartStage(const char* name, int16_t stage, bool demo, int players) {
    PrepareStage(name, stage, demo, players);
    if (!LoadStageMode()) return false;
    InitStageMode();
    StartStageMode();
    SequenceState = 16;
    StageTransitionActive = 0;
    PlayerInputEnabled = 1;
    StageIntroActive = 0;
    FadeColour = 0;
    return true;
}

void EndStage() {
    stagebench::LeaveStage();
    TwoPlayerMode = 0;
    SequenceState = 0;
}

using stagebench::LogicStep;

struct StepTimes {
    std::vector<double> us;
    double Mean() const {
        double sum = 0;
        for (double v : us) sum += v;
        return us.empty() ? 0.0 : sum / double(us.size());
    }
    // The value below which the fraction `q` of the steps lie.
    double Quantile(double q) const {
        if (us.empty()) return 0.0;
        std::vector<double> v = us;
        std::sort(v.begin(), v.end());
        return v[std::min(v.size() - 1, size_t(double(v.size()) * q))];
    }
};

// Every step of the stage's demo, each timed on its own; false when the stage
// does not load.
bool TimeDemoSteps(const char* name, int16_t stage, size_t steps, StepTimes* out) {
    if (!StartStage(name, stage, true, 1)) return false;
    for (size_t i = 0; i < steps; ++i) {
        const auto a = Clock::now();
        LogicStep();
        out->us.push_back(Micros(a, Clock::now()));
    }
    EndStage();
    return true;
}

void BM_Stage13LogicStepBesideStage0(benchmark::State& state) {
    if (!Scene()) return state.SkipWithError("no off-screen device or sample tree");
    const size_t steps13 = fixture::Stage13Demo().size();
    const size_t steps0 = fixture::Stage0RoadDemo().size();
    StepTimes s13, s0;
    for (auto _ : state) {
        if (!TimeDemoSteps("stg13", 13, steps13, &s13)) return state.SkipWithError("stage 13 does not load");
        if (!TimeDemoSteps("stg00", 0, steps0, &s0)) return state.SkipWithError("stage 0 does not load");
    }
    state.counters["s13_mean_us"] = s13.Mean();
    state.counters["s13_p50_us"] = s13.Quantile(0.50);
    state.counters["s13_p99_us"] = s13.Quantile(0.99);
    state.counters["s0_mean_us"] = s0.Mean();
    state.counters["s0_p50_us"] = s0.Quantile(0.50);
    state.counters["s0_p99_us"] = s0.Quantile(0.99);
    state.counters["s13_steps"] = double(s13.us.size());
    state.counters["s0_steps"] = double(s0.us.size());
}
BENCHMARK(BM_Stage13LogicStepBesideStage0)->Unit(benchmark::kSecond)->Iterations(1);

uint64_t DrawCalls() {
    Ostrel::RenderCore::RenderDevice* device = Ostrel::RenderCore::GetRenderDevice();
    IDirect3DDevice9* native = device != nullptr ? device->GetNativeDevice() : nullptr;
    if (native == nullptr) return 0;
    const D3dCallCounts& c = native->CallCounts();
    return c.drawPrimitive + c.drawIndexedPrimitive + c.drawPrimitiveUP;
}

// Arg: players (1, or 2 in split screen; both play the hero, both driven by
// the demo's two pads).
void BM_Stage13Frames(benchmark::State& state) {
    if (!Scene()) return state.SkipWithError("no off-screen device or sample tree");
    const int players = int(state.range(0));
    double seconds = 0;
    int64_t frames = 0;
    uint64_t draws = 0;
    for (auto _ : state) {
        if (!StartStage("stg13", 13, true, players)) return state.SkipWithError("stage 13 does not load");
        // One frame untimed: the first draw of a kind prepares its programs.
        RunGameFrame();
        vxResetVertexStream();
        const uint64_t drawsBefore = DrawCalls();
        const auto a = Clock::now();
        for (int i = 0; i < kFrames; ++i) {
            RunGameFrame();
            vxResetVertexStream();
        }
        seconds += std::chrono::duration<double>(Clock::now() - a).count();
        draws += DrawCalls() - drawsBefore;
        frames += kFrames;
        EndStage();
    }
    state.counters["frames_per_s"] = seconds > 0 ? double(frames) / seconds : 0.0;
    state.counters["draws_per_frame"] = frames > 0 ? double(draws) / double(frames) : 0.0;
}
BENCHMARK(BM_Stage13Frames)->Arg(1)->Arg(2)->Unit(benchmark::kSecond)->Iterations(1);

// The files the load opened for reading, by host path.
std::set<std::string> g_opened;
void RecordOpened(const char* hostPath, const char* mode) {
    if (mode != nullptr && mode[0] == 'r') g_opened.insert(hostPath);
}

bool EndsWithNoCase(const std::string& s, const char* tail) {
    const std::string t(tail);
    if (s.size() < t.size()) return false;
    for (size_t i = 0; i < t.size(); ++i) {
        char c = s[s.size() - t.size() + i];
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        if (c != t[i]) return false;
    }
    return true;
}

// Reads every recorded file whole and expands it as the loaders do: a PRS
// image into a scratch buffer, a pak archive into its members. Returns the
// bytes read.
uint64_t ReadAndExpand(const std::set<std::string>& paths, std::vector<uint8_t>* scratch) {
    uint64_t total = 0;
    std::vector<uint8_t> bytes;
    for (const std::string& path : paths) {
        FILE* f = std::fopen(path.c_str(), "rb");
        if (f == nullptr) continue;
        bytes.clear();
        uint8_t block[65536];
        size_t n;
        while ((n = std::fread(block, 1, sizeof block, f)) > 0) bytes.insert(bytes.end(), block, block + n);
        std::fclose(f);
        total += bytes.size();
        if (EndsWithNoCase(path, ".prs")) {
            benchmark::DoNotOptimize(PrsDecompress(bytes.data(), bytes.size(), scratch->data(), scratch->size()));
        } else if (EndsWithNoCase(path, ".pak")) {
            QTXPakFile pak;
            benchmark::DoNotOptimize(pak.LoadImage(bytes.data(), uint32_t(bytes.size())));
        }
        benchmark::DoNotOptimize(bytes.data());
    }
    return total;
}

void BM_Stage13LoadToFirstFrame(benchmark::State& state) {
    if (!Scene()) return state.SkipWithError("no off-screen device or sample tree");
    double loadSeconds = 0, fileSeconds = 0;
    uint64_t fileBytes = 0;
    int64_t loads = 0;
    std::vector<uint8_t> scratch(32u << 20);
    for (auto _ : state) {
        PrepareStage("stg13", 13, false, 1);
        g_opened.clear();
        QTX_SetOpenObserver(&RecordOpened);
        const auto a = Clock::now();
        const bool loaded = LoadStageMode();
        if (loaded) {
            InitStageMode();
            StartStageMode();
            RunGameFrame();
            vxResetVertexStream();
        }
        const auto b = Clock::now();
        QTX_SetOpenObserver(nullptr);
        EndStage();
        if (!loaded) return state.SkipWithError("stage 13 does not load");
        const auto c = Clock::now();
        fileBytes += ReadAndExpand(g_opened, &scratch);
        const auto d = Clock::now();
        loadSeconds += std::chrono::duration<double>(b - a).count();
        fileSeconds += std::chrono::duration<double>(d - c).count();
        ++loads;
    }
    state.counters["ms_per_load"] = loads > 0 ? 1000.0 * loadSeconds / double(loads) : 0.0;
    state.counters["files_alone_ms"] = loads > 0 ? 1000.0 * fileSeconds / double(loads) : 0.0;
    state.counters["files"] = double(g_opened.size());
    state.counters["file_kib"] = loads > 0 ? double(fileBytes) / 1024.0 / double(loads) : 0.0;
}
BENCHMARK(BM_Stage13LoadToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
