// Stage 54's flames off-screen in split screen: the 153 flame points of a
// chain drawn by the glow pass for viewport 0 and then viewport 1 (each
// point distance-tested against its viewport's camera, its picture written
// into the flame model, placed camera-facing at its view-space point, the
// fog off and back once a pass), beside 153 plain vxDrawChunkModel draws of
// the same billboard at the same points for each viewport in the same loop.
// The billboard: a textured square of 4 vertices. Counters: flames_us,
// plain_us (per frame of both viewports, mean) and flames_over_plain (from
// the fastest iteration of each side).
#include <benchmark/benchmark.h>

#include <cmath>

#include "bench/flame_billboard.h"
#include "bench/offscreen_scene.h"
#include "port/vx_chunk.h"
#include "port/vx_math.h"
#include "port/vx_object.h"
#include "port/vx_view.h"
#include "src/land/land.h"
#include "src/stg54/stg54.h"
#include "src/stg54/stg54_data.h"

namespace {

constexpr int kPoints = stg54::kFlames;

bool Stg54FlamesScene() {
    static const bool ready = [] {
        static char dir[] = "/tmp/korvale-stg54-flames-bench-XXXXXX";
        // Above the middle of the ring of flames, looking down at it.
        const VxView view{0.0f, 300.0f, 600.0f, 0.0f, 40.0f, 0.0f, 0, 10922};
        return StartOffscreenBenchView(dir, view);
    }();
    return ready;
}

void BM_Stage54Flames(benchmark::State& state) {
    if (!Stg54FlamesScene()) return state.SkipWithError("no off-screen device");
    // Static: the nodes and the model refer to each other in 32 bits.
    static sidebench::FlameBillboard flame;
    static VxObject points[kPoints];
    for (int n = 0; n < kPoints; ++n) {
        VxObject& p = points[n];
        p = VxObject{};
        const float a = 6.2831853f * float(n) / float(kPoints);
        // A ring of 400 with every third point 1,200 out (beyond the range).
        const float r = n % 3 == 2 ? 1200.0f : 400.0f;
        p.pos[0] = r * std::sin(a);
        p.pos[1] = 40.0f;
        p.pos[2] = r * std::cos(a);
        p.scl[0] = p.scl[1] = p.scl[2] = 1.0f;
        p.sibling = n + 1 < kPoints ? &points[n + 1] : nullptr;
    }
    Stg54DataOverride[int(Stg54Data::FlameModel)] = &flame.node;
    Stg54DataOverride[int(Stg54Data::FlamePoints)] = &points[0];
    // The two viewports' cameras: the view's eye and one on the far side.
    const LandViewCamera cameras[2] = {{{0.0f, 300.0f, 600.0f}, {0, 0, 0}}, {{0.0f, 300.0f, -600.0f}, {0, 0, 0}}};
    auto flames = [&] {
        for (int v = 0; v < 2; ++v) {
            CurrentViewportIndex = v;
            LandViewCameras[v] = cameras[v];
            stg54::Stage54DrawFlames();
        }
        CurrentViewportIndex = 0;
    };
    auto plain = [&] {
        for (int v = 0; v < 2; ++v) {
            for (const VxObject& p : points) flame.DrawAt(p.pos[0], p.pos[1], p.pos[2]);
        }
    };
    sidebench::TimeFlamesBesidePlain(state, flames, plain);
    for (auto& o : Stg54DataOverride) o = nullptr;
}
BENCHMARK(BM_Stage54Flames)->Unit(benchmark::kMicrosecond);

}  // namespace
