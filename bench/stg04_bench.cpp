// Stage 4 of the sample tree (written into a temporary folder at set-up),
// played from its demo ("demo04.bin", the hero, in the rain) with the demo's
// fixed random seed, each number beside stage 5 measured the same way in the
// same run:
//   BM_Stage4Frames/1, /2   whole play frames (logic and the display passes;
//                           split screen for two players, both the hero, both
//                           pads driven by the stage's one-player demo,
//                           written as its two-player demo) drawn off-screen
//                           at 640 x 480: frames/s, draw calls and vertices
//                           per frame of stage 4 (3,000 drops of rain in one
//                           viewport, 300 in each of two) and of stage 5
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>
#include <vector>

#include "bench/stage_demo_run.h"
#include "src/player/player.h"
#include "tools/fixture/sample_stage4.h"
#include "tools/fixture/sample_stage5.h"

namespace {

constexpr int kStage4Frames = 600;  // whole frames per off-screen run

// The one-player demo with the second pad playing the first pad's input, as
// the stage's two-player demo file.
bool Stage4WriteTwoPlayerDemo(const std::string& dir, const char* file, std::vector<fixture::DemoFrameValues> frames) {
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
    std::ofstream out(dir + "/resource/gd_PC/" + file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}

// The off-screen scene with the sample tree written into its folder, the
// two-player demos of stages 4 and 5 added and the data module loaded.
bool Stage4Scene() {
    static const bool ready = [] {
        static char dir[] = "/tmp/korvale-stage4-bench-XXXXXX";
        if (!stagebench::StartSampleTreeScene(dir)) return false;
        if (!Stage4WriteTwoPlayerDemo(dir, "demo04_2p.bin", fixture::Stage4Demo()) ||
            !Stage4WriteTwoPlayerDemo(dir, "demo05_2p.bin", fixture::Stage5Demo()))
            return false;
        CurrentViewportIndex = 0;
        ActiveViewportCount = 1;
        return LoadDataModule() == 1;
    }();
    return ready;
}

// The stage loaded, initialised and started in demo playback by the hero
// (both players in two-player play), then in play as the sequence leaves it
// once the start's fade-in is over.
bool Stage4StartStage(const char* name, int16_t stage, int players) {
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

// The vertices (or indices) the off-screen device has drawn so far.
uint64_t Stage4VertexCount() {
    Ostrel::RenderCore::RenderDevice* device = Ostrel::RenderCore::GetRenderDevice();
    IDirect3DDevice9* native = device != nullptr ? device->GetNativeDevice() : nullptr;
    return native != nullptr ? native->CallCounts().vertices : 0;
}

struct Stage4Run {
    stagebench::FrameRun frames;
    uint64_t vertices = 0;
};

// kStage4Frames whole frames of the stage, after one untimed frame (the
// first draw of a kind prepares its programs).
bool Stage4TimeFrames(const char* name, int16_t stage, int players, Stage4Run* run) {
    if (!Stage4StartStage(name, stage, players)) return false;
    RunGameFrame();
    vxResetVertexStream();
    const uint64_t drawsBefore = stagebench::DrawCallCount(), verticesBefore = Stage4VertexCount();
    const auto a = stagebench::DemoClock::now();
    for (int i = 0; i < kStage4Frames; ++i) {
        RunGameFrame();
        vxResetVertexStream();
    }
    run->frames.seconds += std::chrono::duration<double>(stagebench::DemoClock::now() - a).count();
    run->frames.draws += stagebench::DrawCallCount() - drawsBefore;
    run->vertices += Stage4VertexCount() - verticesBefore;
    run->frames.frames += kStage4Frames;
    stagebench::EndDemoStage();
    return true;
}

void Stage4Report(benchmark::State& state, const std::string& prefix, const Stage4Run& r) {
    stagebench::ReportFrameRun(state, prefix, r.frames);
    state.counters[prefix + "_vertices_per_frame"] =
        r.frames.frames > 0 ? double(r.vertices) / double(r.frames.frames) : 0.0;
}

// Arg: players (1, or 2 in split screen).
void BM_Stage4Frames(benchmark::State& state) {
    if (!Stage4Scene()) return state.SkipWithError("no off-screen device or sample tree");
    const int players = int(state.range(0));
    Stage4Run own, reference;
    for (auto _ : state) {
        if (!Stage4TimeFrames("stg04", 4, players, &own)) return state.SkipWithError("stage 4 does not load");
        if (!Stage4TimeFrames("stg05", 5, players, &reference)) return state.SkipWithError("stage 5 does not load");
    }
    Stage4Report(state, "s4", own);
    Stage4Report(state, "s5", reference);
}
BENCHMARK(BM_Stage4Frames)->Arg(1)->Arg(2)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
