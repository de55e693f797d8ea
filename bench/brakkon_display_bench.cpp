// The bat drawn off-screen from generated files (small boxes and a wing square
// whose shape motion places its corners).
//   BM_BatDisplay   one frame of the bat's passes (the shade into its
//                   128 x 128 target, then the body with the node callback
//                   and the wing overlay), µs per frame; arg 0 the overlay
//                   playing its row's node and shape motions, arg 1 the
//                   overlay blending two rows.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "bench/character_display_scene.h"
#include "bench/offscreen_scene.h"
#include "port/render/vertex_stream.h"
#include "port/vx_pointlight.h"
#include "port/vx_texlist.h"
#include "src/figure/brakkon/brakkon.h"
#include "src/figure/brakkon/brakkon_display.h"
#include "src/kernel/memory.h"
#include "src/object/stage_lights.h"
#include "src/player/player.h"
#include "src/player/playerload.h"
#include "src/player/playersub.h"
#include "src/kernel/task.h"
#include "tools/fixture/brakkon_display_fixture.h"

namespace {

bool Scene() {
    static const bool ready = [] {
        static char dir[] = "/tmp/korvale-bat-display-bench-XXXXXX";
        return charbench::StartCharacterScene(dir, &fixture::brakkon_display::WriteBrakkonDisplayMembers);
    }();
    return ready;
}

void BM_BatDisplay(benchmark::State& state) {
    if (!Scene()) return state.SkipWithError("no off-screen device");
    charbench::BeginCharacterStage();
    Task* task = LoadVelisse(0);
    if (task == nullptr) return state.SkipWithError("no bat");
    auto* bat = reinterpret_cast<BrakkonWork*>(task->userWork);
    ObjectWork* o = task->objectWork;
    o->ang = {0, 0x8000, 0};
    o->pos = {0.0f, -8.0f, -35.0f};
    if (o->collision != nullptr && o->collision->shapes != nullptr)
        o->collision->shapes[0].centre = {0.0f, -8.0f + bat->player.physics.bodyHeight * 0.5f, -35.0f};
    if (state.range(0) == 0) {
        bat->overlayState = 3;
        bat->overlayMotion = 207;
        bat->overlayFrame = 10.0f;
    } else {
        bat->overlayState = 2;
        bat->overlayBlend[0] = {CharacterMotionTable[205].motion, CharacterMotionTable[207].motion, 3.0f, 5.0f};
        bat->overlayBlend[1] = {CharacterMotionTable[206].motion, CharacterMotionTable[208].motion, 3.0f, 5.0f};
        bat->overlayFrame = 0.5f;
    }
    // One frame first: the shaders and the textures are made on first use.
    BrakkonDisplayShade(task);
    BrakkonDisplay(task);
    for (auto _ : state) {
        vxResetVertexStream();
        ResetPointLights();
        vxIdentityMatrix(nullptr);
        BrakkonDisplayShade(task);
        BrakkonDisplay(task);
        benchmark::ClobberMemory();
    }
    charbench::EndCharacterStage();
}
BENCHMARK(BM_BatDisplay)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
