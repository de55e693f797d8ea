// The pedestal's warp-hole pair off-screen beside a plain reference in the
// same run, the two sides timed in turn within every iteration:
//   BM_PedestalWarpPair  one open pedestal warp hole: its exec, the two hole
//                        effects' execs (254 points each) and their draws (two
//                        passes of 254 camera-facing quads each), beside as
//                        many plain billboards (4 x 254) drawn with the same
//                        texture at the holes' points;
//                        pair_us, billboards_us, pair_over_billboards(_best),
//                        and draw_calls, billboard_draw_calls per frame
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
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
#include "src/kernel/memory.h"
#include "src/kernel/particlecore.h"
#include "src/kernel/task.h"
#include "src/object/ef_particles.h"
#include "src/object/ef_warphole.h"
#include "src/object/o_pedestal_gimmicks.h"
#include "src/object/set.h"
#include "src/player/player.h"

namespace {

// The hole's point texture: the scene's one white texture, given to the run
// directly (the scene's list names are raw entries, which no name search finds).
void PwAssign(const VxTexlist* list) {
    VxTexlist* run = CommonEffectTexrun("sikake_37_32");
    for (uint32_t i = 0; run != nullptr && list != nullptr && list->count > 0 && i < run->count; ++i) {
        run->textures[i].attributes = list->textures[0].attributes;
        run->textures[i].entry = list->textures[0].entry;
    }
}

bool PwScene() {
    static const bool ready = [] {
        static char dir[] = "/tmp/korvale-pedestal-warp-bench-XXXXXX";
        static const char* names[1] = {"sikake_37_32"};
        return effectbench::StartEffectBenchScene(dir, names, 1, 917, PwAssign);
    }();
    return ready;
}

uint64_t PwDrawCalls() {
    Ostrel::RenderCore::RenderDevice* device = Ostrel::RenderCore::GetRenderDevice();
    IDirect3DDevice9* native = device != nullptr ? device->GetNativeDevice() : nullptr;
    if (native == nullptr) return 0;
    const D3dCallCounts& c = native->CallCounts();
    return c.drawPrimitive + c.drawIndexedPrimitive + c.drawPrimitiveUP;
}

void DrawPair(const PdWarpHoleWork* w) {
    DrawWarpHole(w->holeA);
    DrawWarpHole(w->holeB);
}

// The reference: the same number of camera-facing quads at the holes' points,
// with the same texture, each hole's two passes side by side.
void DrawBillboards(const std::vector<VxVector>& a, const std::vector<VxVector>& b) {
    vxSetTexlist(CommonEffectTexrun("sikake_37_32"));
    vxSetTextureNum(0);
    BeginBillboardDraw(1);
    for (const std::vector<VxVector>* points : {&a, &b})
        for (int pass = 0; pass < 2; ++pass)
            DrawBillboardArray(points->data(), static_cast<int32_t>(points->size()), 0.0f, 0.2f, 0.2f, 0xffffffffu);
}

void BM_PedestalWarpPair(benchmark::State& state) {
    if (!PwScene()) return state.SkipWithError("no off-screen device");
    FreeAllTasks();
    SweepDeferredFree(1);
    // A viewer at the origin keeps the pair in range; both ends are out of its reach.
    ObjectWork viewer{};
    ObjectWork* const saved = PlayerObjectWorks[0];
    PlayerObjectWorks[0] = &viewer;
    crt::srand(91);
    SetObjectSlot slot{};
    slot.flags = kSetSlotActive | kSetSlotLoaded;
    slot.savedByte = 1;  // opened before: open at once
    slot.unloadRangeSquared = kSetUnloadRangeSquared;
    Task* pd = CreateTaskWithWorks(kTaskWorkObject, 2, PedestalWarpHole, "PDWARPHOLE");
    if (pd == nullptr) {
        PlayerObjectWorks[0] = saved;
        return state.SkipWithError("no task");
    }
    pd->setEntry = &slot;
    pd->objectWork->pos = {-20.0f, 0.0f, -80.0f};
    pd->objectWork->scale = {20.0f, 0.0f, -80.0f};
    pd->exec(pd);
    pd->exec(pd);  // the two hole effects made
    PdWarpHoleWork* w = PdWarpHoleWorkOf(pd);
    if (w == nullptr || w->holeA == nullptr || w->holeB == nullptr) {
        FreeAllTasks();
        SweepDeferredFree(1);
        PlayerObjectWorks[0] = saved;
        return state.SkipWithError("no warp-hole pair");
    }
    auto points = [](Task* hole) {
        const WarpHoleRecord* r = WarpHoleOf(hole);
        std::vector<VxVector> p(r->points, r->points + kWarpHolePoints);
        for (VxVector& v : p) {
            v.x += hole->objectWork->pos.x;
            v.y += hole->objectWork->pos.y;
            v.z += hole->objectWork->pos.z;
        }
        return p;
    };
    const std::vector<VxVector> a = points(w->holeA), b = points(w->holeB);
    // One untimed round: the first draw of a kind prepares its programs.
    DrawPair(w);
    DrawBillboards(a, b);
    vxResetVertexStream();
    vxSetTexlist(CommonEffectTexrun("sikake_37_32"));
    vxSetTextureNum(0);
    if (vxRenderState->texture == nullptr) {
        FreeAllTasks();
        SweepDeferredFree(1);
        PlayerObjectWorks[0] = saved;
        return state.SkipWithError("no point texture");
    }
    SideTimer pair, reference;
    uint64_t pairCalls = 0, plainCalls = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        const uint64_t c0 = PwDrawCalls();
        const auto t0 = SideTimer::Clock::now();
        PedestalWarpHoleExec(pd);
        WpHoleExec(w->holeA);
        WpHoleExec(w->holeB);
        DrawPair(w);
        vxResetVertexStream();
        const auto t1 = SideTimer::Clock::now();
        const uint64_t c1 = PwDrawCalls();
        DrawBillboards(a, b);
        vxResetVertexStream();
        const auto t2 = SideTimer::Clock::now();
        const uint64_t c2 = PwDrawCalls();
        pair.Add(t0, t1);
        reference.Add(t1, t2);
        pairCalls += c1 - c0;
        plainCalls += c2 - c1;
        ++frames;
    }
    const double n = frames > 0 ? double(frames) : 1.0;
    state.counters["pair_us"] = pair.total / n * 1e6;
    state.counters["billboards_us"] = reference.total / n * 1e6;
    state.counters["pair_over_billboards"] = reference.total > 0 ? pair.total / reference.total : 0.0;
    state.counters["pair_over_billboards_best"] = reference.best > 0 ? pair.best / reference.best : 0.0;
    state.counters["draw_calls"] = double(pairCalls) / n;
    state.counters["billboard_draw_calls"] = double(plainCalls) / n;
    FreeAllTasks();
    SweepDeferredFree(1);
    PlayerObjectWorks[0] = saved;
}
BENCHMARK(BM_PedestalWarpPair)->Unit(benchmark::kMicrosecond);

}  // namespace
