// The dropping weight's shade off-screen: its projection pass each frame (the
// block seen from straight above into its 32 x 32 target, then given as a
// projected light), beside one plain draw of the same block mesh into the
// frame. Counter: µs per frame.
#include <benchmark/benchmark.h>

#include <chrono>

#include "bench/offscreen_scene.h"
#include "port/render/vertex_stream.h"
#include "port/vx_immediate.h"
#include "port/vx_math.h"
#include "port/vx_pointlight.h"
#include "port/vx_view.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/object/o_bunchin.h"
#include "src/object/set.h"

namespace {

SetObjectSlot g_slot{};

bool Scene() {
    static const bool ready = [] {
        static char dir[] = "/tmp/korvale-bunchin-shade-bench-XXXXXX";
        if (!StartOffscreenBenchScene(dir)) return false;
        vxSetPerspective(10922, 4.0f / 3.0f, 0.5f, 1000.0f);
        vxIdentityMatrix(nullptr);
        InstallAllocatorTable();
        g_slot.flags = kSetSlotActive | kSetSlotLoaded | kSetSlotKeepLoaded;
        g_slot.unloadRangeSquared = kSetUnloadRangeSquared;
        return true;
    }();
    return ready;
}

// A block of footprint scale (1, 0, 2) 100 in front of the camera, loaded.
Task* MakeBlock() {
    Task* t = CreateTaskWithWorks(kTaskWorkObject | kTaskWorkAux, 2, &ObjectBunchin, "BUNCHIN");
    if (t == nullptr) return nullptr;
    t->objectWork->pos = {0.0f, -40.0f, -100.0f};
    t->objectWork->ang = {0, 0x1800, 0};
    t->objectWork->scale = {1.0f, 0.0f, 2.0f};
    t->setEntry = &g_slot;
    ExecTaskLevel(2);
    return BunchinWorkOf(t) != nullptr ? t : nullptr;
}

void Finish(benchmark::State& state, double micros) {
    const double frames = double(state.iterations());
    state.counters["us_per_frame"] = frames > 0 ? micros / frames : 0.0;
    FreeAllTasks();
    SweepDeferredFree(1);
    ResetPointLights();
}

void BM_BlockProjectionPass(benchmark::State& state) {
    if (!Scene()) return state.SkipWithError("no off-screen device");
    Task* t = MakeBlock();
    if (t == nullptr) return state.SkipWithError("the block did not load");
    ResetPointLights();
    BunchinShadePass(t);  // untimed: the first pass prepares its programs
    vxResetVertexStream();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        ResetPointLights();
        BunchinShadePass(t);
        vxResetVertexStream();
    }
    const double micros = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    if (PointLightCount != 1) state.SkipWithError("the pass gave no light");
    Finish(state, micros);
}
BENCHMARK(BM_BlockProjectionPass)->Unit(benchmark::kMicrosecond);

// Reference: the block's mesh drawn once into the frame, posed as the pass
// poses it.
void BM_BlockMeshPlainDraw(benchmark::State& state) {
    if (!Scene()) return state.SkipWithError("no off-screen device");
    Task* t = MakeBlock();
    if (t == nullptr) return state.SkipWithError("the block did not load");
    const ObjectWork* o = t->objectWork;
    const BunchinWork* w = BunchinWorkOf(t);
    auto draw = [&] {
        if (!vxPushMatrix()) return;
        VxMatrix* m = vxCurrentMatrix();
        vxTranslate(m, o->pos.x, o->pos.y + w->h + 20.0f, o->pos.z);
        vxRotateY(m, o->ang.y);
        vxScale(m, o->scale.x + 1.0f, 1.0f, o->scale.z + 1.0f);
        vxDrawPlainBox3D(20.0f, 10.0f, 20.0f, 0xFFFFFFFFu);
        vxPopMatrix();
    };
    draw();
    vxResetVertexStream();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        draw();
        vxResetVertexStream();
    }
    const double micros = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    Finish(state, micros);
}
BENCHMARK(BM_BlockMeshPlainDraw)->Unit(benchmark::kMicrosecond);

}  // namespace
