// Scene events at run time:
//   BM_StepEventTimeline  one timeline step over full cue tables (every cue of
//                         the eight tables holds a frame, none fires; the four
//                         light tracks interpolate), µs per step;
//   BM_ScanCueFrames      reference: the same frame words summed in one loop;
//   BM_EventSceneFrame    one frame of the scene's passes off-screen (shades,
//                         reflections, entities, overlays), frames/s; arg 0 the
//                         40 entities alone (reference), arg 1 with 15 shades
//                         and 2 reflection planes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/offscreen_scene.h"
#include "port/render/vertex_stream.h"
#include "port/vx_chunk.h"
#include "port/vx_motion.h"
#include "port/vx_object.h"
#include "port/vx_pointlight.h"
#include "src/event/event_scene.h"
#include "src/event/event_timeline.h"
#include "src/kernel/memory.h"
#include "src/kernel/tint.h"
#include "tools/fixture/model_writer.h"

namespace {

constexpr size_t kTimelineBytes = 0x3A800;

// Offset and size of each table's frame words.
struct FrameColumn {
    size_t offset, count, size, at;
};
constexpr FrameColumn kColumns[] = {
    {kTimelineCaptionOffset, kTimelineCaptionCount, 8, 0},
    {kTimelineSoundOffset, kTimelineSoundCount, 72, 0},
    {kTimelineScreenOffset, kTimelineScreenCount, 64, 0},
    {kTimelineParticleOffset, kTimelineParticleCount, 56, 0},
    {kTimelineLightOffset, kTimelineLightTracks* kTimelineLightCount, 68, 0},
    {kTimelineAfterImageOffset, kTimelineAfterImageCount, 64, 0},
    {kTimelineModelEffectOffset, kTimelineModelEffectCount, 64, 0x20},
    {kTimelineMovieOffset, kTimelineMovieCount, 64, 0},
};

std::vector<uint8_t> FullTimeline() {
    std::vector<uint8_t> t(kTimelineBytes, 0);
    for (const FrameColumn& c : kColumns) {
        for (size_t i = 0; i < c.count; ++i) {
            const int32_t frame = 20000 + int32_t(i % 256) * 10;  // after the clock
            std::memcpy(t.data() + c.offset + i * c.size + c.at, &frame, 4);
        }
    }
    // Light cues below the clock too, so that the tracks interpolate.
    for (size_t i = 0; i < kTimelineLightTracks * kTimelineLightCount; i += 2) {
        auto* cue = reinterpret_cast<TimelineLightCue*>(t.data() + kTimelineLightOffset + i * 68);
        cue->frame = 10 + int32_t(i % 256);
        cue->kind = 2;
    }
    return t;
}

void BM_StepEventTimeline(benchmark::State& state) {
    std::vector<uint8_t> timeline = FullTimeline();
    std::vector<EventScene> scenes(2);
    scenes[0].length = 30000;
    scenes[1].length = 30000;
    EventSceneFile file{};
    file.scenes = reinterpret_cast<uint8_t*>(scenes.data());
    file.lastScene = 1;
    SetPlaybackScene(&file);
    SetPlaybackTimeline(timeline.data());
    SetEventTimelineCaption(nullptr);
    CurrentEvent = 5;
    ResetEventTimeline();
    for (int32_t& mode : EventLightModes) mode = 2;
    PrevSceneFrame = 1000.0f;
    SceneFrame = 1000.5f;
    for (auto _ : state) {
        StepEventTimeline();
        benchmark::ClobberMemory();
    }
    SetPlaybackScene(nullptr);
    SetPlaybackTimeline(nullptr);
}
BENCHMARK(BM_StepEventTimeline)->Unit(benchmark::kMicrosecond);

void BM_ScanCueFrames(benchmark::State& state) {
    std::vector<uint8_t> timeline = FullTimeline();
    for (auto _ : state) {
        int32_t fired = 0;
        for (const FrameColumn& c : kColumns) {
            const uint8_t* p = timeline.data() + c.offset + c.at;
            for (size_t i = 0; i < c.count; ++i, p += c.size) {
                int32_t frame;
                std::memcpy(&frame, p, 4);
                fired += frame != 0 && 1000.0f < float(frame) && float(frame) <= 1000.5f;
            }
        }
        benchmark::DoNotOptimize(fired);
    }
}
BENCHMARK(BM_ScanCueFrames)->Unit(benchmark::kMicrosecond);

// A square of half width 20 in one colour.
struct Square {
    std::vector<uint32_t> vwords;
    std::vector<uint16_t> pwords;
    VxChunkModel model{};
    Square() {
        const float w = 20.0f;
        vwords = fixture::VertexChunkList()
                     .Normals(0, {{{-w, w, 0}, {0, 0, 1}},
                                  {{-w, -w, 0}, {0, 0, 1}},
                                  {{w, w, 0}, {0, 0, 1}},
                                  {{w, -w, 0}, {0, 0, 1}}})
                     .Finish();
        pwords =
            fixture::PolygonChunkList().Material(200, 120, 40, 255).Strips(64, 0, {4}, {{0}, {1}, {2}, {3}}).Finish();
        model.vlist = reinterpret_cast<int32_t*>(vwords.data());
        model.plist = reinterpret_cast<int16_t*>(pwords.data());
        model.r = 30.0f;
    }
};

void BM_EventSceneFrame(benchmark::State& state) {
    static char dir[] = "/tmp/korvale-event-scene-bench-XXXXXX";
    static const bool ready = StartOffscreenBenchScene(dir);
    if (!ready) return state.SkipWithError("no off-screen device");
    InstallAllocatorTable();
    const bool extras = state.range(0) != 0;
    static Square square;
    std::vector<VxObject> nodes(40);
    std::vector<EventEntity> entities(40);
    VxVectorKey key{0, 0.0f, 0.0f, 0.0f};
    void* node[2] = {&key, reinterpret_cast<void*>(uintptr_t(1))};
    VxMotion motion{node, 100, kVxMotionPosition, 1};
    for (int i = 0; i < 40; ++i) {
        VxObject& n = nodes[i];
        n = VxObject{};
        n.model = &square.model;
        n.pos[0] = float(i % 8) * 50.0f - 175.0f;
        n.pos[1] = float(i / 8) * 50.0f - 100.0f;
        for (float& s : n.scl) s = 1.0f;
        entities[i].object = &n;
        entities[i].motion = (i % 2) != 0 ? &motion : nullptr;
        if (extras && i < 15) entities[i].shadeObject = &n;
        if (extras && i < 10) entities[i].drawFlags = 0x80;
    }
    struct Planes {
        int32_t count;
        int32_t opacity[32];
        const float* corners;
    } planes{};
    static const float corners[24] = {-500, -150, -500, 500, -150, -500, 500, -150, 500,  -500, -150, 500,
                                      -500, -500, -300, 500, -500, -300, 500, 500,  -300, -500, 500,  -300};
    planes.count = 2;
    planes.opacity[0] = planes.opacity[1] = 50;
    planes.corners = corners;
    std::vector<EventScene> scenes(2);
    scenes[0].entities = entities.data();
    scenes[0].entityCount = 40;
    scenes[0].length = 30000;
    scenes[1].length = 30000;
    EventSceneFile file{};
    file.scenes = reinterpret_cast<uint8_t*>(scenes.data());
    file.lastScene = 1;
    file.shadeSwitch = extras ? 1 : 0;
    file.reflections = extras ? reinterpret_cast<uint8_t*>(&planes) : nullptr;
    SetPlaybackScene(&file);
    ResetEventView();
    EventView.eye = VxVector{0.0f, 0.0f, 600.0f};
    EventState = 3;
    SceneFrame = 10.0f;
    SelectSceneCut();
    CreateMovieTextureSlots();
    // One frame first: the shaders and targets are made on first use.
    EventScenePreDisplay(nullptr);
    EventSceneDisplay(nullptr);
    EventSceneLateDisplay(nullptr);
    for (auto _ : state) {
        vxResetVertexStream();
        ResetPointLights();
        vxIdentityMatrix(nullptr);
        EventScenePreDisplay(nullptr);
        EventSceneDisplay(nullptr);
        EventSceneLateDisplay(nullptr);
        benchmark::ClobberMemory();
    }
    state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["shades"] = double(EventShadeCount());
    ReleaseMovieTextureSlots();
    ResetPointLights();
    SetPlaybackScene(nullptr);
    EventState = 0;
}
BENCHMARK(BM_EventSceneFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
