// E 1000 drawn off-screen: its display (the inverse view matrix, the node
// callback turning both guns by the body pitch and reporting their muzzles,
// the jet node's matrix kept, the body's motion, then the jet flame), beside
// the reference: the same tree drawn with the same motion at the same place
// with no callback (the flyer's flame drawn at the jet's place found by
// hand). The body pitch is 0 here, so the callback turns the guns by nothing
// and the two draws cover the same pixels: the difference is the callback's
// own work. Arg 0 the standing gunner (no flame), arg 1
// the flyer (its flame drawn too, in both). µs per draw.
#include <benchmark/benchmark.h>

#include "enemy_bench_scene.h"
#include "bench/offscreen_scene.h"
#include "port/render/vertex_stream.h"
#include "port/vx_math.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/enemy/e_1000.h"
#include "src/enemy/enemy.h"
#include "src/enemy/enemy_light.h"
#include "src/enemy/enemy_motion.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/object/set.h"
#include "src/object/stage_lights.h"
#include "src/player/player.h"

namespace {

ObjectWork g_player{};

bool Scene() {
    static const bool ready = [] {
        static char dir[] = "/tmp/korvale-e1000-draw-bench-XXXXXX";
        if (!StartOffscreenBenchScene(dir)) return false;
        vxSetPerspective(10922, 4.0f / 3.0f, 0.5f, 1000.0f);
        vxIdentityMatrix(nullptr);
        InstallAllocatorTable();
        StageLights[8] = kNeutralStageLight;
        benchenemy::QuietEnemyTextures();
        EnemyLightLoadTexlist = [](VxTexlist*) -> int32_t { return 1; };
        E1000Calls.holdSoundOnTask = [](Task*, int32_t, int32_t) -> uint8_t { return 0; };
        return true;
    }();
    return ready;
}

// A gunner of the variant 60 ahead, facing the camera, a player in front of
// it level with its feet (the body pitch stays 0, so both draws pose the
// guns alike and cover the same pixels), after a few frames.
Task* MakeGunner(int variant) {
    FreeAllTasks();
    SweepDeferredFree(1);
    CollisionResetAll();
    g_player.pos = {0.0f, -10.0f, -20.0f};
    PlayerObjectWorks[0] = &g_player;
    Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, &EnemyE1000Exec, "E1000");
    if (t == nullptr) return nullptr;
    t->objectWork->pos = {0.0f, -10.0f, -60.0f};
    t->objectWork->ang = {0x0001, 0xC000, 60};
    t->objectWork->scale = {float(variant), 2.0f, 40.0f};
    for (int i = 0; i < 8; ++i) t->exec(t);
    return GetE1000Work(t) != nullptr ? t : nullptr;
}

void BM_E1000Display(benchmark::State& state) {
    if (!Scene()) return state.SkipWithError("no off-screen device");
    Task* t = MakeGunner(int(state.range(0)));
    if (t == nullptr) return state.SkipWithError("the gunner did not load");
    t->display(t);  // untimed: the first draw prepares its programs
    for (auto _ : state) {
        vxIdentityMatrix(nullptr);
        t->display(t);
        vxResetVertexStream();
        benchmark::ClobberMemory();
    }
    if (vxMotionNodeHook != nullptr) state.SkipWithError("the callback stayed installed");
    PlayerObjectWorks[0] = nullptr;
}
BENCHMARK(BM_E1000Display)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Reference: the same tree and motion, same place, no callback; the flyer's
// flame drawn at the jet node's place found by hand (the jet node's offset
// from the body), so that only the callback's work differs.
void BM_E1000TreeOnly(benchmark::State& state) {
    if (!Scene()) return state.SkipWithError("no off-screen device");
    Task* t = MakeGunner(int(state.range(0)));
    if (t == nullptr) return state.SkipWithError("the gunner did not load");
    const ObjectWork* o = t->objectWork;
    const EnemyWork* e = GetEnemyWork(t);
    const bool flyer = state.range(0) == 1;
    auto draw = [&] {
        SetStageLight(8);
        vxSetTexlist(E1000TexHolder.list);
        if (vxPushMatrix() != 0) {
            vxTranslateTop(&o->pos);
            const int32_t turn = int32_t((uint32_t(o->ang.y) + 0x4000u) & 0xFFFF);
            if (turn != 0) vxRotateYTop(turn, nullptr);
            DrawEnemyMotion(&e->motion);
            if (flyer) {
                const VxObject* jet = E1000JetNode();
                vxTranslate(vxCurrentMatrix(), jet->pos[0], jet->pos[1], jet->pos[2]);
                vxDrawChunkModelPreTransformed(E1000FlameModel());
            }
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
    PlayerObjectWorks[0] = nullptr;
}
BENCHMARK(BM_E1000TreeOnly)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
