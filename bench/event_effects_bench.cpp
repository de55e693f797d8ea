// The event effects at run time, off-screen, µs per logic step (the level-2
// execs, their displays and the 3D sprites' pass):
//   BM_EventEffectsStep/0  reference: the same step with no effects;
//   BM_EventEffectsStep/1  64 3D sprites at one locator and 100 model effects
//                          (the plain square each; no particles).
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/offscreen_scene.h"
#include "platform/crt.h"
#include "platform/low_memory.h"
#include "port/render/vertex_stream.h"
#include "port/vx_motion.h"
#include "port/vx_texlist.h"
#include "src/event/event_effects.h"
#include "src/event/event_scene.h"
#include "src/event/event_timeline.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"

namespace {

void BM_EventEffectsStep(benchmark::State& state) {
    static char dir[] = "/tmp/korvale-event-effects-bench-XXXXXX";
    static const bool ready = StartOffscreenBenchScene(dir);
    if (!ready) return state.SkipWithError("no off-screen device");
    InstallAllocatorTable();
    FreeAllTasks();
    const bool effects = state.range(0) != 0;
    // One cut with one locator at the origin, a list of one 16 x 16 texture.
    // What the scene's records point to lies below 4 GiB.
    struct Locator {
        VxVectorKey key;
        Ref32<VxVectorKey> keys;
        uint32_t count;
        VxMotion motion;
    };
    Locator* locator = LowNew<Locator>();
    locator->key = VxVectorKey{0, 0.0f, 0.0f, 0.0f};
    locator->keys = &locator->key;
    locator->count = 1;
    locator->motion = VxMotion{&locator->keys, 100, kVxMotionPosition, 1};
    std::vector<Ref32<VxMotion>, LowAllocator<Ref32<VxMotion>>> locators{&locator->motion};
    std::vector<EventScene, LowAllocator<EventScene>> scenes(2);
    scenes[0].length = 30000;
    scenes[1].length = 30000;
    scenes[1].locators = locators.data();
    scenes[1].locatorCount = 1;
    VxTexlist* list = LowNew<VxTexlist>(VxTexlist{nullptr, 1});
    std::vector<int16_t, LowAllocator<int16_t>> sizes{16, 16};
    EventSceneFile file{};
    file.scenes = reinterpret_cast<uint8_t*>(scenes.data());
    file.lastScene = 1;
    file.texlist = list;
    file.textureSizes = sizes.data();
    SetPlaybackScene(&file);
    ResetEventView();
    EventView.eye = VxVector{0.0f, 0.0f, 600.0f};
    EventState = 3;
    SceneFrame = 10.0f;
    SelectSceneCut();
    ClearEventSprites3D();
    if (effects) {
        TimelineParticleCue cue{};
        cue.kind = 17;
        cue.frame = 10;
        cue.velocity[0] = 10.0f;  // grows and shrinks over 16 frames
        cue.velocity[2] = 2.0f;
        for (int i = 0; i < kEventSprite3DSlots; ++i) {
            cue.velocity[1] = float(i + 1);
            AddEventSprite3D(cue);
        }
        ModelEffectStart start{};
        start.spread = 0x4000;
        start.speed = 1.0f;
        start.scale = 1.0f;
        start.count = 100;
        crt::srand(1);
        StartModelEffects(start);
    }
    SetEventSceneCamera();
    float t = 0.0f;
    for (auto _ : state) {
        vxResetVertexStream();
        // The effects stay young, the sprites keep growing and shrinking.
        for (Task* task = TaskLevelHeads[2]; task != nullptr;) {
            if (ModelEffectWork* w = ModelEffectOf(task)) w->age = 1;
            task = task->next;
            if (task == TaskLevelHeads[2]) break;
        }
        SceneFrame = 12.0f + t;
        t = t < 15.0f ? t + 0.5f : 0.0f;
        ExecTaskLevel(2);
        DisplayTaskList(TaskLevelHeads[2]);
        DrawEventSprites3D();
        benchmark::ClobberMemory();
    }
    FreeAllTasks();
    ClearEventSprites3D();
    SetPlaybackScene(nullptr);
    EventState = 0;
    LowDelete(list);
    LowDelete(locator);
}
BENCHMARK(BM_EventEffectsStep)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
