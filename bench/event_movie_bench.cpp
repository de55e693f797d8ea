// Event movies off-screen, the movie library unthreaded on a virtual 60 Hz
// clock (its decode run in every pass, as its own threads would):
//   BM_BlockingLoopPass   one pass of the blocking movie loop (present, a
//                         message, pads, task levels 0 to 5, the manager's
//                         update, the picture, bars), 640 x 480, ms per pass;
//   BM_MoviePlayerUpdate  reference: the decode tick and the manager's update
//                         alone for the same movie, ms per tick;
//   BM_SceneFrameMovie    one frame of a scene of 40 squares under the scene's
//                         texture list: the task levels, the display passes and
//                         the scene, ms per frame; arg 0 without a movie
//                         (reference), arg 1 with a texture movie on entry 0.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/offscreen_scene.h"
#include "cri/adx/adxm.h"
#include "cri/adx/adxt.h"
#include "cri/audio/stream_decoders.h"
#include "cri/sofdec/mwply.h"
#include "cri/sofdec/sfd.h"
#include "platform/low_memory.h"
#include "port/pad.h"
#include "port/qtx_movie.h"
#include "port/render/vertex_stream.h"
#include "port/vx_chunk.h"
#include "port/vx_object.h"
#include "port/vx_pointlight.h"
#include "port/vx_texlist.h"
#include "src/event/event_movie.h"
#include "src/event/event_scene.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "tools/fixture/event_movie_writer.h"
#include "tools/fixture/model_writer.h"

namespace {

constexpr int kPassesPerRun = 60;

uint64_t gBenchTicks = 0;
uint64_t BenchClock() { return gBenchTicks * 1000; }

void BenchTick() {
    ++gBenchTicks;
    for (int i = 0; i < 16 && MWSFSVR_IdleThrdProc(nullptr) == 1; ++i) {}
    std::vector<float> out(800 * 2);
    ADXT_RenderOutput(out.data(), 800, 2);
}

int gBenchPass = 0;
void BenchPumpTask(Task*) {
    BenchTick();
    if (++gBenchPass == kPassesPerRun) PadStates[0].pressed |= 0x0008u;  // skip: one run's passes
}

// The scene, the movie files and the library, made once.
bool StartBench() {
    static char dir[] = "/tmp/korvale-event-movie-bench-XXXXXX";
    static const bool ready = [] {
        if (!StartOffscreenBenchScene(dir)) return false;
        InstallAllocatorTable();
        const fixture::MuxedMovie loop = fixture::MakeEventMovie(640, 480, 900);
        const fixture::MuxedMovie board = fixture::MakeEventMovie(320, 240, 900);
        if (loop.file.empty() || board.file.empty()) return false;
        std::filesystem::create_directories("resource/gd_PC");
        std::ofstream("resource/gd_PC/e0400_m.sfd", std::ios::binary)
            .write(reinterpret_cast<const char*>(loop.file.data()), std::streamsize(loop.file.size()));
        std::ofstream("resource/gd_PC/board.sfd", std::ios::binary)
            .write(reinterpret_cast<const char*>(board.file.data()), std::streamsize(board.file.size()));
        sfd_SetTimerSource(BenchClock, 60000);
        StartSoundFramework(nullptr, false, SoundOutput::None);
        criAudio_InstallStreamDecoders();
        return GetMovieManager()->manager->Initialize(nullptr, nullptr);
    }();
    return ready;
}

void BM_BlockingLoopPass(benchmark::State& state) {
    if (!StartBench()) return state.SkipWithError("no off-screen device or no ffmpeg");
    Task* pump = CreateTask(0, BenchPumpTask, "eventMovieBenchPump");
    int64_t passes = 0;
    for (auto _ : state) {
        gBenchPass = 0;
        PlayMovieBlocking("e0400_m.sfd", 0, 17);
        passes += gBenchPass;
    }
    FreeTask(pump);
    state.counters["ms/pass"] =
        benchmark::Counter(double(passes) / 1000.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BlockingLoopPass)->Unit(benchmark::kMillisecond);

void BM_MoviePlayerUpdate(benchmark::State& state) {
    if (!StartBench()) return state.SkipWithError("no off-screen device or no ffmpeg");
    QTXMovieManager* manager = GetMovieManager()->manager;
    QTXMoviePlayer* player = manager->CreateMovie();
    const QTXMovieParams params{0, 24000000, 640, 480, 3};
    if (player == nullptr || !player->OpenFile("./resource/gd_PC/e0400_m.sfd", &params) || !player->Play(0))
        return state.SkipWithError("the movie does not open");
    int64_t ticks = 0;
    for (auto _ : state) {
        for (int t = 0; t < kPassesPerRun; ++t) {
            BenchTick();
            manager->Update();
        }
        ticks += kPassesPerRun;
        state.PauseTiming();
        player->Stop();
        player->Play(0);
        state.ResumeTiming();
    }
    player->CloseHandle();
    manager->ReleaseMovie(player);
    manager->Update();
    state.counters["ms/tick"] =
        benchmark::Counter(double(ticks) / 1000.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MoviePlayerUpdate)->Unit(benchmark::kMillisecond);

// The scene's texture list: one 4 x 4 texture, loaded into a table of its own.
struct BenchTexlist {
    VxTexTableEntry table[kVxTextureTableSize];
    VxTexInfo pool[kVxTextureTableSize];
    uint32_t pixels[16];
    VxRawTexture raw{};
    VxTexName name{};
    VxTexlist list{};
    BenchTexlist() {
        vxInitTextureTable(table);
        vxInitTextureInfoPool(pool);
        for (uint32_t& p : pixels) p = 0xFF208040u;
        raw = VxRawTexture{pixels, 6, {0, 0}, 4, 4};
        name = VxTexName{&raw, kVxTexAttrRaw, {}};
        name.globalIndex = 900;
        list = VxTexlist{&name, 1};
        vxLoadTexlist(&list);
    }
};

// A textured square of half width 20.
struct BenchSquare {
    std::vector<uint32_t> vwords;
    std::vector<uint16_t> pwords;
    VxChunkModel model{};
    BenchSquare() {
        const float w = 20.0f;
        vwords = fixture::VertexChunkList()
                     .Normals(0, {{{-w, w, 0}, {0, 0, 1}},
                                  {{-w, -w, 0}, {0, 0, 1}},
                                  {{w, w, 0}, {0, 0, 1}},
                                  {{w, -w, 0}, {0, 0, 1}}})
                     .Finish();
        pwords = fixture::PolygonChunkList()
                     .Material(255, 255, 255, 255)
                     .Texture(0)
                     .Strips(65, 0, {4}, {{0, 0, 0}, {1, 0, 255}, {2, 255, 0}, {3, 255, 255}})
                     .Finish();
        model.vlist = reinterpret_cast<int32_t*>(vwords.data());
        model.plist = reinterpret_cast<int16_t*>(pwords.data());
        model.r = 30.0f;
    }
};

void BM_SceneFrameMovie(benchmark::State& state) {
    if (!StartBench()) return state.SkipWithError("no off-screen device or no ffmpeg");
    static BenchTexlist* texlist = LowNew<BenchTexlist>();  // its records are referred to by 32-bit words
    static BenchSquare square;
    std::vector<VxObject> nodes(40);
    std::vector<EventEntity> entities(40);
    for (int i = 0; i < 40; ++i) {
        VxObject& n = nodes[size_t(i)];
        n = VxObject{};
        n.model = &square.model;
        n.pos[0] = float(i % 8) * 50.0f - 175.0f;
        n.pos[1] = float(i / 8) * 50.0f - 100.0f;
        for (float& s : n.scl) s = 1.0f;
        entities[size_t(i)].object = &n;
    }
    std::vector<EventScene> scenes(2);
    scenes[0].entities = entities.data();
    scenes[0].entityCount = 40;
    scenes[0].length = 30000;
    scenes[1].length = 30000;
    EventSceneFile file{};
    file.scenes = reinterpret_cast<uint8_t*>(scenes.data());
    file.lastScene = 1;
    file.texlist = &texlist->list;
    SetPlaybackScene(&file);
    ResetEventView();
    EventView.eye = VxVector{0.0f, 0.0f, 600.0f};
    EventState = 3;
    SceneFrame = 10.0f;
    SelectSceneCut();
    const bool movie = state.range(0) != 0;
    if (movie && CreateTextureMovie("board.sfd", 0) == nullptr) return state.SkipWithError("no movie task");
    for (int t = 0; t < 30; ++t) {  // the first pictures in
        BenchTick();
        ExecAllTaskLevels();
        DisplayAllTasks();
    }
    for (auto _ : state) {
        state.PauseTiming();
        BenchTick();
        state.ResumeTiming();
        vxResetVertexStream();
        ResetPointLights();
        ExecAllTaskLevels();
        DisplayAllTasks();
        EventSceneDisplay(nullptr);
        benchmark::ClobberMemory();
    }
    state.SetLabel(movie ? (TextureMovieTask != nullptr ? "texture movie" : "the movie ended") : "no movie");
    FreeEventMovieTasks();
    FreeEventMovieWork();
    ResetPointLights();
    SetPlaybackScene(nullptr);
    EventState = 0;
}
BENCHMARK(BM_SceneFrameMovie)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
