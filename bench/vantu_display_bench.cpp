// The hero drawn off-screen from the sample tree's files.
//   BM_HeroDisplay   one frame of the hero's three display passes (the shade
//                    into its 128 x 128 target, the body with the node
//                    callback and all attachments, the effects pass), µs per
//                    frame; arg 0 the near body at 40 from the camera, arg 1
//                    the far one at 200.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "bench/character_display_scene.h"
#include "bench/offscreen_scene.h"
#include "port/render/vertex_stream.h"
#include "port/vx_pointlight.h"
#include "port/vx_texlist.h"
#include "src/figure/vantu/vantu.h"
#include "src/figure/vantu/vantu_display.h"
#include "src/kernel/memory.h"
#include "src/object/stage_lights.h"
#include "src/player/player.h"
#include "src/kernel/task.h"
#include "tools/fixture/sample_characters.h"

namespace {

bool Scene() {
    static const bool ready = [] {
        static char dir[] = "/tmp/korvale-hero-display-bench-XXXXXX";
        return charbench::StartCharacterScene(dir, &fixture::WriteSampleVantu);
    }();
    return ready;
}

void BM_HeroDisplay(benchmark::State& state) {
    if (!Scene()) return state.SkipWithError("no off-screen device");
    charbench::BeginCharacterStage();
    Task* task = LoadVantu(0);
    if (task == nullptr) return state.SkipWithError("no hero");
    auto* vantu = reinterpret_cast<VantuWork*>(task->userWork);
    vantu->player.upgrades =
        kPlayerUpgradeHeroShoes | kPlayerUpgradeHeroWrist | kPlayerUpgradeHeroFlameRing | kPlayerUpgradeHeroRubberUnit;
    task->objectWork->ang = {0, 0x8000, 0};
    task->objectWork->pos = {0.0f, -8.0f, state.range(0) == 0 ? -40.0f : -200.0f};
    // One frame first: the shaders and the textures are made on first use.
    VantuDisplayShade(task);
    VantuDisplay(task);
    for (auto _ : state) {
        vxResetVertexStream();
        ResetPointLights();
        vxIdentityMatrix(nullptr);
        VantuDisplayShade(task);
        VantuDisplay(task);
        VantuDisplayEffects(task);
        benchmark::ClobberMemory();
    }
    charbench::EndCharacterStage();
}
BENCHMARK(BM_HeroDisplay)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
