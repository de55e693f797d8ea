// Stage 8 of the sample tree (written into a temporary folder at set-up),
// played from its demo with the demo's fixed random seed, each number beside a
// reference measured in the same run:
//   BM_Stage8LogicStepBesideStage5   6,000 logic steps from the stage's start
//                                    (input, task levels 0 to 5, the collision
//                                    pass, the polygon cache, the score),
//                                    nothing drawn: µs per step (mean, p50,
//                                    p99) and steps/s of stage 8 and of stage
//                                    5 played from its own demo
//   BM_Stage8Frames/1, /2            whole play frames (logic and the display
//                                    passes, split screen for two players,
//                                    both pads driven by the demo's run)
//                                    drawn off-screen at 640 x 480: frames/s
//                                    and draw calls per frame
//   BM_Stage8QueuedLamps256/0, /1    256 ceiling lights queued in a display
//                                    pass and drawn by the "ManDraw" task in
//                                    one batch: µs per display pass, draw
//                                    calls per pass; /0 with the device's
//                                    rasterising skipped (the game's side of
//                                    the pass alone), /1 rasterised by the
//                                    software device
//   BM_Stage8LampsOneByOne256/0, /1  the same 256 lights each drawn by
//                                    itself with its own texture list and fog
//                                    switching: the same counters
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "bench/stage_bench_session.h"
#include "platform/crt.h"
#include "platform/d3d9/d3d9.h"
#include "port/qtx_datadll.h"
#include "port/render/render_device.h"
#include "port/render/vertex_stream.h"
#include "port/vx_mesh.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/kernel/fade.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/sequence.h"
#include "src/kernel/stage_session.h"
#include "src/kernel/task.h"
#include "src/kernel/vx_sortqueue.h"
#include "src/player/player_input.h"
#include "src/stg08/stg08_data.h"
#include "src/stg08/zones.h"
#include "tools/fixture/mode_files.h"
#include "tools/fixture/sample_stage5.h"
#include "tools/fixture/sample_stage8.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kSteps = 6000;
constexpr int kFrames = 600;  // whole frames per off-screen run
constexpr int kLamps = 256;

double Micros(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::micro>(b - a).count();
}

// The off-screen scene with the sample tree written into its folder, stage
// 8's two-player demo beside it (both pads play the one-player demo's run)
// and the data module loaded.
bool Scene() {
    static const bool ready = [] {
        static char dir[] = "/tmp/korvale-stage8-bench-XXXXXX";
        if (!stagebench::StartSampleTreeScene(dir)) return false;
        std::vector<fixture::DemoFrameValues> frames = fixture::Stage8Demo();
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
        std::ofstream out(std::string(dir) + "/resource/gd_PC/demo08_2p.bin", std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        if (!out) return false;
        CurrentViewportIndex = 0;
        ActiveViewportCount = 1;
        return LoadDataModule() == 1;
    }();
    return ready;
}

// The stage loaded, initialised and started in demo playback, then in play as
// the sequence leaves it once the start's fade-in is over.
bool StartStage(const char* name, int16_t stage, int players) {
    stagebench::EnterStageMode(name, stage, true, players == 2);
    PlayerCharacter[1] = 0;
    crt::srand(0xDEAD0CABu);  // demo playback seeds the same way in PrepareGameSequence
    PrepareGameSequence();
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

struct Stage8StepTimes {
    std::vector<double> us;
    double Mean() const {
        double sum = 0;
        for (double v : us) sum += v;
        return us.empty() ? 0.0 : sum / double(us.size());
    }
    double Quantile(double q) const {
        if (us.empty()) return 0.0;
        std::vector<double> v = us;
        std::sort(v.begin(), v.end());
        return v[std::min(v.size() - 1, size_t(double(v.size()) * q))];
    }
    double PerSecond() const {
        const double mean = Mean();
        return mean > 0 ? 1e6 / mean : 0.0;
    }
};

bool TimeSteps(const char* name, int16_t stage, Stage8StepTimes* out) {
    if (!StartStage(name, stage, 1)) return false;
    for (int i = 0; i < kSteps; ++i) {
        const auto a = Clock::now();
        stagebench::LogicStep();
        out->us.push_back(Micros(a, Clock::now()));
    }
    EndStage();
    return true;
}

void BM_Stage8LogicStepBesideStage5(benchmark::State& state) {
    if (!Scene()) return state.SkipWithError("no off-screen device or sample tree");
    Stage8StepTimes s8, s5;
    for (auto _ : state) {
        if (!TimeSteps("stg08", 8, &s8)) return state.SkipWithError("stage 8 does not load");
        if (!TimeSteps("stg05", 5, &s5)) return state.SkipWithError("stage 5 does not load");
    }
    state.counters["s8_mean_us"] = s8.Mean();
    state.counters["s8_p50_us"] = s8.Quantile(0.50);
    state.counters["s8_p99_us"] = s8.Quantile(0.99);
    state.counters["s8_steps_per_s"] = s8.PerSecond();
    state.counters["s5_mean_us"] = s5.Mean();
    state.counters["s5_p50_us"] = s5.Quantile(0.50);
    state.counters["s5_p99_us"] = s5.Quantile(0.99);
    state.counters["s5_steps_per_s"] = s5.PerSecond();
}
BENCHMARK(BM_Stage8LogicStepBesideStage5)->Unit(benchmark::kSecond)->Iterations(1);

uint64_t DrawCalls() {
    Ostrel::RenderCore::RenderDevice* device = Ostrel::RenderCore::GetRenderDevice();
    IDirect3DDevice9* native = device != nullptr ? device->GetNativeDevice() : nullptr;
    if (native == nullptr) return 0;
    const D3dCallCounts& c = native->CallCounts();
    return c.drawPrimitive + c.drawIndexedPrimitive + c.drawPrimitiveUP;
}

// Arg: players (1, or 2 in split screen).
void BM_Stage8Frames(benchmark::State& state) {
    if (!Scene()) return state.SkipWithError("no off-screen device or sample tree");
    const int players = int(state.range(0));
    double seconds = 0;
    int64_t frames = 0;
    uint64_t draws = 0;
    for (auto _ : state) {
        if (!StartStage("stg08", 8, players)) return state.SkipWithError("stage 8 does not load");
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
BENCHMARK(BM_Stage8Frames)->Arg(1)->Arg(2)->Unit(benchmark::kSecond)->Iterations(1);

// ---- The lamps

// 256 lights on a grid in front of a camera at the origin looking along -z,
// their phases spread; the view set for drawing.
std::vector<Task*> MakeLamps() {
    vxSetPerspective(10922, 4.0f / 3.0f, 0.5f, 2000.0f);
    vxIdentityMatrix(nullptr);
    std::vector<Task*> lamps;
    for (int i = 0; i < kLamps; ++i) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, &LightExec, "LIGHT");
        if (t == nullptr) continue;
        t->objectWork->pos = {float(i % 16) * 20.0f - 150.0f, float(i / 16) * 15.0f - 110.0f, -300.0f};
        t->objectWork->ang.y = i * 0x400;
        t->objectWork->spare = uint16_t(i * 700);
        t->display = &LightQueue;
        lamps.push_back(t);
    }
    return lamps;
}

// One light drawn by itself as the batch draws each, with its own texture
// list and fog switching (the reference).
void DrawLampAlone(const Task* t, VxMeshModel* lamp, VxMeshModel* glow, VxTexlist* list) {
    const ObjectWork* o = t->objectWork;
    if (list != nullptr) vxSetTexlist(list);
    const uint8_t fog = vxFogSettings.enable;
    vxFogSettings.enable = 0;
    vxApplyFog();
    if (vxPushMatrix() != 0) {
        VxMatrix* m = vxCurrentMatrix();
        vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
        vxRotateY(m, o->ang.y);
        if (lamp != nullptr) epDrawModel(lamp);
        if (glow != nullptr) epDrawModelTinted(glow, LampGlowColour(o->spare));
        vxPopMatrix();
    }
    vxFogSettings.enable = fog;
    vxApplyFog();
}

// Arg 0: the device rasterises nothing while the guard lives.
struct Stage8Rasterising {
    explicit Stage8Rasterising(bool on) : before_(GetD3dTestSwitches().skipRasterizing.exchange(!on)) {}
    ~Stage8Rasterising() { GetD3dTestSwitches().skipRasterizing = before_; }
    bool before_;
};

void FinishLamps(benchmark::State& state, double micros, uint64_t draws) {
    const double passes = double(state.iterations());
    state.counters["us_per_pass"] = passes > 0 ? micros / passes : 0.0;
    state.counters["draws_per_pass"] = passes > 0 ? double(draws) / passes : 0.0;
    state.SetItemsProcessed(state.iterations() * kLamps);
    FreeAllTasks();
    SweepDeferredFree(1);
}

void BM_Stage8QueuedLamps256(benchmark::State& state) {
    if (!Scene()) return state.SkipWithError("no off-screen device or sample tree");
    if (Stg08Mesh(Stg08Data::LightLamp) == nullptr) return state.SkipWithError("the tree has no lamp model");
    const std::vector<Task*> lamps = MakeLamps();
    const Stage8Rasterising rasterising(state.range(0) != 0);
    // One pass untimed: the first draw of a kind prepares its programs.
    for (Task* t : lamps) LightQueue(t);
    ManDrawDisplay(ManDrawTask);
    vxResetVertexStream();
    const uint64_t drawsBefore = DrawCalls();
    const auto start = Clock::now();
    for (auto _ : state) {
        for (Task* t : lamps) LightQueue(t);
        ManDrawDisplay(ManDrawTask);
        vxResetVertexStream();
    }
    FinishLamps(state, Micros(start, Clock::now()), DrawCalls() - drawsBefore);
}
BENCHMARK(BM_Stage8QueuedLamps256)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_Stage8LampsOneByOne256(benchmark::State& state) {
    if (!Scene()) return state.SkipWithError("no off-screen device or sample tree");
    VxMeshModel* lamp = Stg08Mesh(Stg08Data::LightLamp);
    VxMeshModel* glow = Stg08Mesh(Stg08Data::LightGlow);
    VxTexlist* list = Stg08Texlist(Stg08Data::LightTexlist, 2);
    if (lamp == nullptr) return state.SkipWithError("the tree has no lamp model");
    const std::vector<Task*> lamps = MakeLamps();
    const Stage8Rasterising rasterising(state.range(0) != 0);
    for (const Task* t : lamps) DrawLampAlone(t, lamp, glow, list);  // untimed, as above
    vxResetVertexStream();
    const uint64_t drawsBefore = DrawCalls();
    const auto start = Clock::now();
    for (auto _ : state) {
        for (const Task* t : lamps) DrawLampAlone(t, lamp, glow, list);
        vxResetVertexStream();
    }
    FinishLamps(state, Micros(start, Clock::now()), DrawCalls() - drawsBefore);
}
BENCHMARK(BM_Stage8LampsOneByOne256)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
