// The second final boss arena's star field off-screen beside a plain
// reference in the same run, the two sides timed in turn within every
// iteration:
//   BM_StarField  one frame of the field: its exec (the centre follows the
//                 view, 600 stars drift and wrap) and its draw (600
//                 camera-facing quads in one array), beside 600 single
//                 sprites (one billboard draw each) at the same points with
//                 the same texture;
//                 stars_us, sprites_us, stars_over_sprites(_best), and
//                 draw_calls, sprite_draw_calls per frame
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/effect_bench_scene.h"
#include "bench/side_timer.h"
#include "platform/crt.h"
#include "platform/d3d9/d3d9_gl.h"
#include "port/render/render_device.h"
#include "port/render/vertex_stream.h"
#include "port/vx_math.h"
#include "port/vx_state.h"
#include "port/vx_texlist.h"
#include "src/boss/last2/last2.h"
#include "src/boss/last2/last2_stars.h"
#include "src/kernel/memory.h"
#include "src/kernel/particlecore.h"
#include "src/kernel/task.h"
#include "src/land/land.h"

namespace {

// The stars' one texture: the scene's white texture, given to the field's
// list (the arena's lists are loaded empty: the bench has no archives).
void StarsAssign(const VxTexlist* list) {
    LoadLast2BossTextures();
    VxTexlist* stars = BL2StarTexlist();
    if (stars == nullptr || list == nullptr || list->count == 0 || stars->count == 0) return;
    stars->textures[0].attributes = list->textures[0].attributes;
    stars->textures[0].entry = list->textures[0].entry;
}

bool StarsScene() {
    static const bool ready = [] {
        static char dir[] = "/tmp/korvale-last2-stars-bench-XXXXXX";
        static const char* names[1] = {"hikari"};
        return effectbench::StartEffectBenchScene(dir, names, 1, 918, StarsAssign);
    }();
    return ready;
}

uint64_t StarsDrawCalls() {
    Ostrel::RenderCore::RenderDevice* device = Ostrel::RenderCore::GetRenderDevice();
    IDirect3DDevice9* native = device != nullptr ? device->GetNativeDevice() : nullptr;
    if (native == nullptr) return 0;
    const D3dCallCounts& c = native->CallCounts();
    return c.drawPrimitive + c.drawIndexedPrimitive + c.drawPrimitiveUP;
}

// The reference: each star a billboard of its own at the field's points.
void DrawSingleSprites(const ObjectWork* o, const StarFieldWork* w) {
    vxSetTexlist(BL2StarTexlist());
    vxSetTextureNum(0);
    vxPushMatrix();
    vxTranslate(vxCurrentMatrix(), o->pos.x, o->pos.y, o->pos.z);
    for (int32_t i = 0; i < w->count; ++i) {
        BeginBillboardDraw(1);
        DrawBillboard(&w->stars[i], kBL2StarDepthOffset, kBL2StarHalfSize, kBL2StarHalfSize, 0, 0xFFFFFFFFu, 0);
    }
    vxPopMatrix();
}

void BM_StarField(benchmark::State& state) {
    if (!StarsScene()) return state.SkipWithError("no off-screen device");
    FreeAllTasks();
    SweepDeferredFree(1);
    crt::srand(66);
    // The view at the origin looking along -z: the field's ball lies in front.
    LandViewCameras[0] = {{0.0f, 0.0f, 0.0f}, {0, 0, 0}};
    Task* field = CreateLastBoss2StarField();
    StarFieldWork* w = BL2StarFieldWork(field);
    if (field == nullptr || w == nullptr || w->count != kBL2StarCount) {
        FreeAllTasks();
        return state.SkipWithError("the star field could not be made");
    }
    // One untimed round: the first draw of a kind prepares its programs.
    StarFieldExec(field);
    StarFieldDisplay(field);
    DrawSingleSprites(field->objectWork, w);
    vxResetVertexStream();
    if (vxRenderState->texture == nullptr) {
        FreeAllTasks();
        return state.SkipWithError("no star texture");
    }
    SideTimer stars, sprites;
    uint64_t starCalls = 0, spriteCalls = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        const uint64_t c0 = StarsDrawCalls();
        const auto t0 = SideTimer::Clock::now();
        StarFieldExec(field);
        StarFieldDisplay(field);
        vxResetVertexStream();
        const auto t1 = SideTimer::Clock::now();
        const uint64_t c1 = StarsDrawCalls();
        DrawSingleSprites(field->objectWork, w);
        vxResetVertexStream();
        const auto t2 = SideTimer::Clock::now();
        const uint64_t c2 = StarsDrawCalls();
        stars.Add(t0, t1);
        sprites.Add(t1, t2);
        starCalls += c1 - c0;
        spriteCalls += c2 - c1;
        ++frames;
    }
    const double n = frames > 0 ? double(frames) : 1.0;
    SetSideCounters(state, "stars_us", "sprites_us", "stars_over_sprites", stars, sprites, n, 1e6);
    state.counters["draw_calls"] = double(starCalls) / n;
    state.counters["sprite_draw_calls"] = double(spriteCalls) / n;
    FreeAllTasks();
    SweepDeferredFree(1);
}
BENCHMARK(BM_StarField)->Unit(benchmark::kMicrosecond);

}  // namespace
