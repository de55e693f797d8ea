// The boss HUD drawn off-screen, in microseconds per frame:
//   BM_BossGaugeDisplay   the power gauge of a boss with the given maximum
//                         health (arg), full: its frame pieces, its label and
//                         its fill, each piece one screen sprite;
//   BM_BossCaptionDisplay the title caption with all its glyphs shown (arg:
//                         the main strip's glyph count) and a second strip of
//                         eight glyphs, one quad each.
// Counter per frame: gl_calls (device calls).
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/offscreen_scene.h"
#include "platform/d3d9/gl_api.h"
#include "port/render/vertex_stream.h"
#include "port/vx_texlist.h"
#include "src/boss/common/boss_common.h"
#include "src/frontend/hud.h"
#include "src/kernel/memory.h"
#include "src/kernel/sequence.h"
#include "src/kernel/task.h"

namespace {

VxTexTableEntry g_table[kVxTextureTableSize];
VxTexInfo g_pool[kVxTextureTableSize];
constexpr int kEntries = 14;
uint32_t g_pixels[kEntries][16];
VxRawTexture g_raw[kEntries];
VxTexName g_names[kEntries];
VxTexlist g_gaugeTex{g_names, 12};
VxTexlist g_titleTex{g_names + 12, 2};
constexpr int32_t kFirstIndex = 900;

bool Scene() {
    static const bool ready = [] {
        static char dir[] = "/tmp/korvale-boss-hud-bench-XXXXXX";
        if (!StartOffscreenBenchScene(dir)) return false;
        InstallAllocatorTable();
        vxInitTextureTable(g_table);
        vxInitTextureInfoPool(g_pool);
        for (int i = 0; i < kEntries; ++i) {
            for (uint32_t& px : g_pixels[i]) px = 0xFF000000u | uint32_t(i * 16) << 8 | 0xC0u;
            g_raw[i] = VxRawTexture{g_pixels[i], 6, {0, 0}, 4, 4};
            g_names[i] = VxTexName{&g_raw[i], kVxTexAttrRaw, {}};
            g_names[i].globalIndex = kFirstIndex + i;
        }
        vxLoadTexlist(&g_gaugeTex);
        vxLoadTexlist(&g_titleTex);
        BossPowerGaugeTexlist = g_gaugeTex;
        HudVisible = 1;
        return true;
    }();
    return ready;
}

void Measure(benchmark::State& state) {
    ExecTaskLevel(3);
    // One frame untimed: the first draw of a kind prepares its programs.
    Display3TaskList(TaskLevelHeads[3]);
    vxResetVertexStream();
    const uint64_t glBefore = kgl::callCount.load();
    for (auto _ : state) {
        Display3TaskList(TaskLevelHeads[3]);
        vxResetVertexStream();
    }
    const double frames = double(state.iterations());
    state.counters["gl_calls"] = frames > 0 ? double(kgl::callCount.load() - glBefore) / frames : 0.0;
}

void BM_BossGaugeDisplay(benchmark::State& state) {
    if (!Scene()) return state.SkipWithError("no off-screen device");
    FreeAllTasks();
    SweepDeferredFree(1);
    float health = float(state.range(0));
    Task* gauge = CreateBossPowerGauge(nullptr, &health);
    if (gauge == nullptr) return state.SkipWithError("no gauge");
    // Past the wait and the fill: the whole frame and fill are drawn.
    for (int i = 0; i < 41 + 40 * int(state.range(0)) + 1; ++i) ExecTaskLevel(3);
    Measure(state);
    FreeAllTasks();
    SweepDeferredFree(1);
}

void BM_BossCaptionDisplay(benchmark::State& state) {
    if (!Scene()) return state.SkipWithError("no off-screen device");
    FreeAllTasks();
    SweepDeferredFree(1);
    const int count = int(state.range(0));
    std::vector<BossTitleGlyph> glyphs(size_t(count), BossTitleGlyph{2, 24, 32, 1, 32, 32});
    glyphs[0].texture = kFirstIndex + 12;
    std::vector<BossTitleGlyph> sub(8, BossTitleGlyph{uint32_t(kFirstIndex + 13), 16, 16, 1, 16, 16});
    const BossTitleDescriptor descriptor{glyphs.data(), int16_t(count), 0,      1,    sub.data(), 8, 2, 0,
                                         &g_titleTex,   320.0f,         240.0f, 1.5f, 0xFFFFFF};
    if (CreateBossTitle(nullptr, &descriptor) == nullptr) return state.SkipWithError("no caption");
    for (int i = 0; i < 21 + count + 60 + 400; ++i) ExecTaskLevel(3);
    Measure(state);
    FreeAllTasks();
    SweepDeferredFree(1);
}

}  // namespace

BENCHMARK(BM_BossGaugeDisplay)->Arg(4)->Arg(6)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BossCaptionDisplay)->Arg(8)->Arg(24)->Unit(benchmark::kMicrosecond);
