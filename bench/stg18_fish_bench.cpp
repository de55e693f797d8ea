// Stage 18's fish: four schools of 255 fish with the camera inside them (all
// fish active), each number beside a reference in the same run, the two
// sides timed in turn within every iteration:
//   BM_Stg18FishStep  the four schools' execs (one step), beside a plain pass
//                     moving as many points; step_us, move_us,
//                     step_over_move(_best)
//   BM_Stg18FishDraw  the four schools drawn off-screen, beside 1,020 plain
//                     scaled draws of the same model; draw_us, plain_us,
//                     draw_over_plain(_best) and draw_calls, plain_draw_calls
//                     per frame
// The fish model: a 16 x 16 grid of coloured vertices drawn as 15 strips.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/offscreen_scene.h"
#include "bench/own_player_camera.h"
#include "bench/side_loops.h"
#include "platform/crt.h"
#include "port/render/vertex_stream.h"
#include "port/vx_chunk.h"
#include "port/vx_math.h"
#include "port/vx_object.h"
#include "port/vx_view.h"
#include "src/boss/common/scaled_draw.h"
#include "src/camera/camera.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/stg18/fish.h"
#include "src/stg18/stg18_data.h"
#include "tools/fixture/model_writer.h"

namespace {

constexpr int kFishSchools = 4;
constexpr int kFishPerSchool = 255;
constexpr int kFishGrid = 16;

struct FishGridModel {
    std::vector<uint32_t> vwords;
    std::vector<uint16_t> pwords;
    VxChunkModel model{};
    FishGridModel() {
        std::vector<fixture::ChunkVertex> v;
        std::vector<uint32_t> colours;
        for (int y = 0; y < kFishGrid; ++y)
            for (int x = 0; x < kFishGrid; ++x) {
                v.push_back({{float(x) / (kFishGrid - 1) - 0.5f, float(y) / (kFishGrid - 1) - 0.5f, 0.0f}, {0, 0, 1}});
                colours.push_back(0xFF000000u >> (8 * ((x + y) % 3)) | 0x000000FFu);
            }
        vwords = fixture::VertexChunkList().Colors(0, v, colours).Finish();
        std::vector<int16_t> lengths;
        std::vector<fixture::StripVertex> strip;
        for (int y = 0; y + 1 < kFishGrid; ++y) {
            lengths.push_back(2 * kFishGrid);
            for (int x = 0; x < kFishGrid; ++x) {
                strip.push_back({uint16_t((y + 1) * kFishGrid + x)});
                strip.push_back({uint16_t(y * kFishGrid + x)});
            }
        }
        pwords = fixture::PolygonChunkList().Strips(64, 0, lengths, strip).Finish();
        model.vlist = reinterpret_cast<int32_t*>(vwords.data());
        model.plist = reinterpret_cast<int16_t*>(pwords.data());
        model.r = 0.75f;
    }
};

bool FishScene() {
    static const bool ready = [] {
        static char dir[] = "/tmp/korvale-stg18-fish-bench-XXXXXX";
        if (!StartOffscreenBenchScene(dir)) return false;
        VxView view{0.0f, 0.0f, 150.0f, 0.0f, 0.0f, -1.0f, 0, 10922};
        vxSetFieldOfView(10922);
        vxSetProjection(4.0f / 3.0f, 1.0f, 1000.0f);
        vxSetView(&view);
        vxSetAmbientColor(1.0f, 1.0f, 1.0f);
        return true;
    }();
    return ready;
}

// The world of the schools: player 0 of the bench's own and the camera in
// the middle of the four boxes, so every fish is active.
struct FishWorld {
    SetObjectSlot slots[kFishSchools]{};
    Task* schools[kFishSchools] = {};
    // Last: it goes first, freeing the schools while their slots stand.
    sidebench::OwnPlayerAndCamera own{{0.0f, 60.0f, 0.0f}, {0.0f, 0.0f, 40.0f}, 18};

    FishWorld() {
        if (own.player == nullptr) return;
        for (int i = 0; i < kFishSchools; ++i) {
            Task* t = CreateTaskWithWorks(kTaskWorkObject | kTaskWorkUser, 2, &ObjectFish, "fish");
            if (t == nullptr) return;
            t->objectWork->pos = {-60.0f + 40.0f * float(i), 0.0f, 0.0f};
            t->objectWork->ang = {0, 0x1000 * i, kFishPerSchool};
            t->objectWork->scale = {30.0f, 20.0f, 30.0f};
            slots[i].flags = kSetSlotKeepLoaded;
            t->setEntry = &slots[i];
            t->exec(t);
            schools[i] = t;
        }
    }
    bool Ready() const {
        for (Task* t : schools)
            if (FishEntriesOf(t) == nullptr) return false;
        return true;
    }
    void Step() {
        for (Task* t : schools) t->exec(t);
    }
};

void BM_Stg18FishStep(benchmark::State& state) {
    FishWorld world;
    if (!world.Ready()) return state.SkipWithError("no schools");
    std::vector<VxVector> plain(size_t(kFishSchools * kFishPerSchool), VxVector{1.0f, 2.0f, 3.0f});
    sidebench::TimeBesidePlainAdd(
        state, plain, {0.01f, 0.02f, -0.015f}, {"step_us", "move_us", "step_over_move"}, [](int64_t) {},
        [&] { world.Step(); });
    int32_t active = 0;
    for (Task* t : world.schools) active += FishSchoolOf(t)->activeCount;
    state.counters["active_fish"] = double(active);
}
BENCHMARK(BM_Stg18FishStep)->Unit(benchmark::kMicrosecond);

void BM_Stg18FishDraw(benchmark::State& state) {
    if (!FishScene()) return state.SkipWithError("no off-screen device");
    FishWorld world;
    if (!world.Ready()) return state.SkipWithError("no schools");
    static FishGridModel grid;
    static VxObject node{};
    node.model = &grid.model;
    const Stg18Data models[3] = {Stg18Data::FishModel1, Stg18Data::FishModel2, Stg18Data::FishModel3};
    for (Stg18Data m : models) Stg18DataOverride[int(m)] = &node;
    world.Step();
    int32_t active = 0;
    for (Task* t : world.schools) active += FishSchoolOf(t)->activeCount;
    auto plainDraws = [&] {
        for (int i = 0; i < kFishSchools * kFishPerSchool; ++i) {
            vxPushMatrix();
            vxTranslate(vxCurrentMatrix(), float(i % 32) - 16.0f, float(i / 32) - 16.0f, 0.0f);
            DrawChunkModelUniformScaled(&grid.model, kFishDrawScale);
            vxPopMatrix();
        }
    };
    // One frame of each drawn untimed: the first draw prepares its programs.
    for (Task* t : world.schools) t->display(t);
    plainDraws();
    vxResetVertexStream();
    sidebench::TimeBesideDraws(
        state, {"draw_us", "plain_us", "draw_over_plain"}, "draw_calls", "plain_draw_calls", 1.0, [] {},
        [&] {
            for (Task* t : world.schools) t->display(t);
        },
        plainDraws);
    state.counters["active_fish"] = double(active);
    for (Stg18Data m : models) Stg18DataOverride[int(m)] = nullptr;
}
BENCHMARK(BM_Stg18FishDraw)->Unit(benchmark::kMicrosecond);

}  // namespace
