// E GHOST's soft body: the three vertex deformers on copies of its chained
// parts, per logic step and per draw off-screen, each beside the body
// undeformed in the same run. Arg: the variant (0 the circler, kinds 1 and
// 2 with their random phase; 5 the guard, kind 0).
//   BM_GhostStep            the ghost's whole step, deformers included
//   BM_GhostStepUndeformed  the same step with the deformers taken out (the
//                           step skips missing ones): the difference is theirs
//   BM_GhostDeformers       the three deformer updates alone
//   BM_GhostDraw            its display: the deformed copies, faded words,
//                           matrix and texture list
//   BM_GhostDrawUndeformed  the body list itself at the same place, plainly
// µs per step or draw.
#include <benchmark/benchmark.h>

#include <cstring>

#include "bench/offscreen_scene.h"
#include "port/render/vertex_stream.h"
#include "port/vx_deform.h"
#include "port/vx_math.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/enemy/e_ghost.h"
#include "src/enemy/enemy.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/object/stage_lights.h"
#include "src/player/player.h"

namespace {

ObjectWork g_ghostViewer{};
// Where the draws put the ghost: 40 ahead of the camera (the circler's step
// moves it round its home; the draws show it here).
constexpr VxVector kDrawAt = {0.0f, -5.0f, -40.0f};

void QuietCalls() {
    EnemyCalls.loadTexlist = [](const char*, VxTexlist*) -> int32_t { return 1; };
    EnemyCalls.releaseTexlist = [](VxTexlist*) -> int32_t { return 0; };
    EnemyCalls.stopOwnerSounds = [](uint32_t) {};
    GhostCalls.soundTimedAt = [](uint32_t, const VxVector*, int32_t, int32_t, int32_t, int32_t) -> uint8_t {
        return 0;
    };
    GhostCalls.debugLine = [](const char*) {};
}

bool DrawScene() {
    static const bool ready = [] {
        static char dir[] = "/tmp/korvale-ghost-deform-bench-XXXXXX";
        if (!StartOffscreenBenchScene(dir)) return false;
        vxSetPerspective(10922, 4.0f / 3.0f, 0.5f, 1000.0f);
        vxIdentityMatrix(nullptr);
        StageLights[9] = kNeutralStageLight;
        return true;
    }();
    return ready;
}

// A ghost of the variant 40 ahead of the camera, a viewer near enough to keep
// it loaded and far enough not to be noticed, after a few steps.
Task* MakeGhost(int variant) {
    InstallAllocatorTable();
    FreeAllTasks();
    SweepDeferredFree(1);
    CollisionResetAll();
    ClearEnemyGroupCounts();
    QuietCalls();
    g_ghostViewer.pos = {300.0f, 0.0f, -40.0f};
    PlayerObjectWorks[0] = &g_ghostViewer;
    Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, &EnemyGhostExec, "EGhost");
    if (t == nullptr) return nullptr;
    t->objectWork->pos = kDrawAt;
    t->objectWork->scale = {float(variant), 0.0f, 0.0f};
    for (int i = 0; i < 4; ++i) t->exec(t);
    return GhostWorkOf(t) != nullptr && GhostWorkOf(t)->deformers[0] != nullptr ? t : nullptr;
}

void Finish() {
    FreeAllTasks();
    SweepDeferredFree(1);
    PlayerObjectWorks[0] = nullptr;
    ResetGhostCalls();
    ResetEnemyCalls();
}

void BM_GhostStep(benchmark::State& state) {
    Task* t = MakeGhost(int(state.range(0)));
    if (t == nullptr) return state.SkipWithError("the ghost did not load");
    ObjectWork* o = t->objectWork;
    const VxVector at = o->pos;
    for (auto _ : state) {
        t->exec(t);
        o->pos = at;  // kept in place: every step the same work
        benchmark::ClobberMemory();
    }
    Finish();
}
BENCHMARK(BM_GhostStep)->Arg(0)->Arg(5)->Unit(benchmark::kMicrosecond);

void BM_GhostStepUndeformed(benchmark::State& state) {
    Task* t = MakeGhost(int(state.range(0)));
    if (t == nullptr) return state.SkipWithError("the ghost did not load");
    ObjectWork* o = t->objectWork;
    GhostWork* g = GhostWorkOf(t);
    VertexDeformer* kept[3];
    std::memcpy(kept, g->deformers, sizeof kept);
    std::memset(g->deformers, 0, sizeof g->deformers);
    const VxVector at = o->pos;
    for (auto _ : state) {
        t->exec(t);
        o->pos = at;
        benchmark::ClobberMemory();
    }
    std::memcpy(g->deformers, kept, sizeof kept);
    Finish();
}
BENCHMARK(BM_GhostStepUndeformed)->Arg(0)->Arg(5)->Unit(benchmark::kMicrosecond);

void BM_GhostDeformers(benchmark::State& state) {
    Task* t = MakeGhost(int(state.range(0)));
    if (t == nullptr) return state.SkipWithError("the ghost did not load");
    GhostWork* g = GhostWorkOf(t);
    for (auto _ : state) {
        for (VertexDeformer* d : g->deformers) UpdateVertexDeformer(d);
        benchmark::ClobberMemory();
    }
    Finish();
}
BENCHMARK(BM_GhostDeformers)->Arg(0)->Arg(5)->Unit(benchmark::kMicrosecond);

void BM_GhostDraw(benchmark::State& state) {
    if (!DrawScene()) return state.SkipWithError("no off-screen device");
    Task* t = MakeGhost(int(state.range(0)));
    if (t == nullptr) return state.SkipWithError("the ghost did not load");
    t->objectWork->pos = kDrawAt;
    t->display3(t);  // untimed: the first draw prepares its programs
    for (auto _ : state) {
        vxIdentityMatrix(nullptr);
        t->display3(t);
        vxResetVertexStream();
        benchmark::ClobberMemory();
    }
    Finish();
}
BENCHMARK(BM_GhostDraw)->Arg(0)->Arg(5)->Unit(benchmark::kMicrosecond);

void BM_GhostDrawUndeformed(benchmark::State& state) {
    if (!DrawScene()) return state.SkipWithError("no off-screen device");
    Task* t = MakeGhost(int(state.range(0)));
    if (t == nullptr) return state.SkipWithError("the ghost did not load");
    t->objectWork->pos = kDrawAt;
    const ObjectWork* o = t->objectWork;
    VxObject* body = GhostBodyListRoot(state.range(0) == 0 ? kGhostList1 : kGhostListCommon);
    auto draw = [&] {
        SetStageLight(9);
        vxSetTexlist(GhostTextures.lists[0]);
        if (vxPushMatrix() != 0) {
            vxTranslateTop(&o->pos);
            const int32_t turn = int32_t((uint32_t(o->ang.y) + 0x4000u) & 0xFFFF);
            if (turn != 0) vxRotateYTop(turn, nullptr);
            vxDrawChunkObject(body);
            vxPopMatrix();
        }
        SetStageLight(StageLightIndexes.objectIndex);
    };
    draw();
    for (auto _ : state) {
        vxIdentityMatrix(nullptr);
        draw();
        vxResetVertexStream();
        benchmark::ClobberMemory();
    }
    Finish();
}
BENCHMARK(BM_GhostDrawUndeformed)->Arg(0)->Arg(5)->Unit(benchmark::kMicrosecond);

}  // namespace
