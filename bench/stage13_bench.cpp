// Stage 13 of the sample tree (written into a temporary folder at set-up),
// played from its demo with the demo's fixed random seed, each number beside a
// reference measured in the same run:
//   BM_Stage13LogicStepBesideStage0  the demo's logic steps alone (input, task
//                                    levels 0 to 5, the collision pass, the
//                                    polygon cache, the score), nothing drawn:
//                                    µs per step (mean, p50, p99) of stage 13
//                                    and of stage 0 played from its own demo
//   BM_Stage13LogicStepTwoPlayers    the same steps in two-player play (both
//                                    players the hero, both pads driven by
//                                    the demo's run along the road, written
//                                    as the stage's two-player demo), the
//                                    sample's placements: µs per step (mean,
//                                    p50, p99, max; wall clock and the
//                                    thread's processor time), beside a plain
//                                    loop over the same records timed after
//                                    each step: every task of levels 0 to 5
//                                    and its children, its position and its
//                                    collision radius read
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

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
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
#include "tools/fixture/mode_files.h"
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
        // The two-player demo: both pads play the one-player demo's run.
        std::vector<fixture::DemoFrameValues> frames = fixture::Stage13Demo();
        for (fixture::DemoFrameValues& f : frames) {
            f.held[1] = f.held[0];
            f.pressed[1] = f.pressed[0];
            f.stickX[1] = f.stickX[0];
            f.stickY[1] = f.stickY[0];
            f.pushed[1] = f.pushed[0];
            f.angle[1] = f.angle[0];
            f.magnitude[1] = f.magnitude[0];
        }
        const std::vector<uint8_t> bytes = fixture::DemoFile(frames);
        std::ofstream out(std::string(dir) + "/resource/gd_PC/demo13_2p.bin", std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        if (!out) return false;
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

double ThreadMicros() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e6 + double(t.tv_nsec) * 1e-3;
}

// The plain loop over the step's records: every task of levels 0 to 5 with
// its children, its position and collision radius read. Returns the tasks.
uint32_t WalkTasks(Task* head, float* sum) {
    uint32_t n = 0;
    if (head == nullptr) return 0;
    Task* t = head;
    do {
        ++n;
        if (const ObjectWork* o = t->objectWork) {
            *sum += o->pos.x + o->pos.y + o->pos.z;
            if (o->collision != nullptr) *sum += o->collision->radius;
        }
        n += WalkTasks(t->child, sum);
        t = t->next;
    } while (t != head);
    return n;
}

uint32_t PlainLoopOverRecords() {
    float sum = 0;
    uint32_t n = 0;
    for (int level = 0; level <= 5; ++level) n += WalkTasks(TaskLevelHeads[level], &sum);
    benchmark::DoNotOptimize(sum);
    return n;
}

void BM_Stage13LogicStepTwoPlayers(benchmark::State& state) {
    if (!Scene()) return state.SkipWithError("no off-screen device or sample tree");
    const size_t steps = fixture::Stage13Demo().size();
    StepTimes wall, cpu, plainWall, plainCpu;
    double tasks = 0, run0 = 0, run1 = 0;
    for (auto _ : state) {
        if (!StartStage("stg13", 13, true, 2)) return state.SkipWithError("stage 13 does not load");
        if (PlayerObjectWorks[0] == nullptr || PlayerObjectWorks[1] == nullptr)
            return state.SkipWithError("two players did not start");
        const VxVector start0 = PlayerObjectWorks[0]->pos, start1 = PlayerObjectWorks[1]->pos;
        for (size_t i = 0; i < steps; ++i) {
            const double c0 = ThreadMicros();
            const auto a = Clock::now();
            LogicStep();
            const auto b = Clock::now();
            const double c1 = ThreadMicros();
            tasks += PlainLoopOverRecords();
            const auto c = Clock::now();
            const double c2 = ThreadMicros();
            wall.us.push_back(Micros(a, b));
            cpu.us.push_back(c1 - c0);
            plainWall.us.push_back(Micros(b, c));
            plainCpu.us.push_back(c2 - c1);
        }
        // How far each player ran along the road: both must have played.
        run0 = PlayerObjectWorks[0] != nullptr ? PlayerObjectWorks[0]->pos.x - start0.x : 0.0;
        run1 = PlayerObjectWorks[1] != nullptr ? PlayerObjectWorks[1]->pos.x - start1.x : 0.0;
        EndStage();
    }
    state.counters["mean_us"] = wall.Mean();
    state.counters["p50_us"] = wall.Quantile(0.50);
    state.counters["p99_us"] = wall.Quantile(0.99);
    state.counters["max_us"] = wall.Quantile(1.0);
    state.counters["cpu_mean_us"] = cpu.Mean();
    state.counters["cpu_p99_us"] = cpu.Quantile(0.99);
    state.counters["cpu_max_us"] = cpu.Quantile(1.0);
    state.counters["plain_mean_us"] = plainWall.Mean();
    state.counters["plain_p99_us"] = plainWall.Quantile(0.99);
    state.counters["plain_cpu_p99_us"] = plainCpu.Quantile(0.99);
    state.counters["tasks_per_step"] = wall.us.empty() ? 0.0 : tasks / double(wall.us.size());
    state.counters["steps"] = double(wall.us.size());
    state.counters["p0_run_x"] = run0;
    state.counters["p1_run_x"] = run1;
}
BENCHMARK(BM_Stage13LogicStepTwoPlayers)->Unit(benchmark::kSecond)->Iterations(3);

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
