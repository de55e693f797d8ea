// Stage 10's cloud layer (16 tinted bands and 80 puffs over the sample tree's
// band model and a loaded white texture) beside its reference in the same
// run, 96 plain additive billboards (as many draws as the layer's bands and
// puffs together), the two sides timed in turn within every iteration, drawn
// off-screen at 640 x 480 with the eye in the middle of the column:
//   BM_CloudLayerBesideBillboards/0, /1   /0 with the device's rasterising
//                                         skipped (the game's side alone),
//                                         /1 rasterised by the software device
//   clouds_us, billboards_us              µs per frame of each (the layer's
//                                         exec and its display pass)
//   clouds_over_billboards(_best)         the ratio (mean, fastest frames)
//   clouds_draws, billboards_draws        draw calls per frame of each
//   clouds_blocks                         memory blocks the layer took after
//                                         its start (none)
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bench/data_module_scene.h"
#include "bench/side_timer.h"
#include "platform/crt.h"
#include "platform/d3d9/d3d9.h"
#include "port/render/render_device.h"
#include "port/render/vertex_stream.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/camera/camera.h"
#include "src/kernel/memory.h"
#include "src/kernel/particlecore.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/player/player.h"
#include "src/stg10/cloud_layer.h"
#include "src/stg10/stg10_data.h"
#include "tools/fixture/sample_stage10_sky.h"

namespace {

constexpr int kBillboards = kCloudBands + kCloudPuffs;
constexpr float kEyeHeight = 3000.0f;

// One 16 x 16 white raw texture, loaded, that every name of the layer's lists
// is given.
VxTexName gWhite;

bool Scene() {
    static const bool ready = [] {
        static char dir[] = "/tmp/korvale-stg10-clouds-bench-XXXXXX";
        static VxTexTableEntry table[kVxTextureTableSize];
        static VxTexInfo pool[kVxTextureTableSize];
        if (!StartDataModuleBenchScene(dir, table, pool)) return false;
        fixture::PeDataModuleBuilder module;
        fixture::AddStage10SkyData(module, {"cloud_a", "cloud_b", "cloud_c"});
        if (!LoadBenchDataModule(module)) return false;
        static uint32_t pixels[16 * 16];
        for (uint32_t& p : pixels) p = 0xFFFFFFFFu;
        static VxRawTexture raw{pixels, 6, {0, 0}, 16, 16};
        gWhite = VxTexName{&raw, kVxTexAttrRaw, {}};
        gWhite.globalIndex = 98000;
        static VxTexlist one;
        one = VxTexlist{&gWhite, 1};
        vxLoadTexlist(&one);
        for (const Stg10Data d : {Stg10Data::CloudBandTexlist, Stg10Data::CloudPuffTexlist}) {
            VxTexlist* list = Stg10Texlist(d);
            if (list == nullptr) return false;
            for (uint32_t i = 0; i < list->count; ++i) {
                list->textures[i].attributes = gWhite.attributes;
                list->textures[i].entry = gWhite.entry;
            }
        }
        return Stg10Node(Stg10Data::CloudBand) != nullptr;
    }();
    return ready;
}

uint64_t DrawCalls() {
    Ostrel::RenderCore::RenderDevice* device = Ostrel::RenderCore::GetRenderDevice();
    IDirect3DDevice9* native = device != nullptr ? device->GetNativeDevice() : nullptr;
    if (native == nullptr) return 0;
    const D3dCallCounts& c = native->CallCounts();
    return c.drawPrimitive + c.drawIndexedPrimitive + c.drawPrimitiveUP;
}

// Player 0 and camera 0 (its eye at kEyeHeight on the layer's axis), the view
// looking along -z from that eye; put back afterwards.
struct CloudWorld {
    ObjectWork player{};
    Task cameraTask{};
    CameraState camera{};
    ObjectWork* savedPlayer = PlayerObjectWorks[0];
    Task* savedTask = CameraTask;
    CameraState* savedState = CameraStates[0];
    int32_t savedCount = CameraCountInUse;
    CloudWorld() {
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        PlayerObjectWorks[0] = &player;
        camera.eye = {0.0f, kEyeHeight, 0.0f};
        CameraTask = &cameraTask;
        CameraStates[0] = &camera;
        CameraCountInUse = 1;
        crt::srand(0xDEAD0CABu);
        vxIdentityMatrix(nullptr);
        vxTranslate(vxCurrentMatrix(), 0.0f, -kEyeHeight, 0.0f);
    }
    ~CloudWorld() {
        FreeAllTasks();
        SweepDeferredFree(1);
        PlayerObjectWorks[0] = savedPlayer;
        CameraTask = savedTask;
        CameraStates[0] = savedState;
        CameraCountInUse = savedCount;
        vxIdentityMatrix(nullptr);
    }
};

// Arg 0: the device rasterises nothing while the guard lives.
struct CloudRasterising {
    explicit CloudRasterising(bool on) : before_(GetD3dTestSwitches().skipRasterizing.exchange(!on)) {}
    ~CloudRasterising() { GetD3dTestSwitches().skipRasterizing = before_; }
    bool before_;
};

// The reference: 96 billboards of the puffs' sizes on a ring in front of the
// eye, added to the picture with the same texture.
void DrawPlainBillboards(const std::vector<VxVector>& points) {
    vxSetTexlist(Stg10Texlist(Stg10Data::CloudPuffTexlist));
    if (vxRenderState != nullptr) vxRenderState->materialB = WithBlendCodes(vxRenderState->materialB, 4, 1);
    for (const VxVector& p : points) DrawTexlistBillboard(0, &p, kCloudPuffRoll, 150.0f, 100.0f, 0x40FFFFFFu, 0, 0.0f);
    if (vxRenderState != nullptr) vxRenderState->materialB = WithBlendCodes(vxRenderState->materialB, 4, 5);
}

void BM_CloudLayerBesideBillboards(benchmark::State& state) {
    if (!Scene()) return state.SkipWithError("no off-screen device or cloud data");
    CloudWorld world;
    Task* layer = StartCloudLayer({0.0f, 0.0f, 0.0f}, nullptr);
    if (layer == nullptr) return state.SkipWithError("no cloud layer");
    std::vector<VxVector> points;
    for (int i = 0; i < kBillboards; ++i) {
        const int32_t a = i * (0x10000 / kBillboards);
        points.push_back({600.0f * vxSin(a), kEyeHeight + float(i % 7) * 40.0f - 120.0f, -800.0f - 500.0f * vxCos(a)});
    }
    const CloudRasterising rasterising(state.range(0) != 0);
    // One frame of each untimed: the first draw of a kind prepares its programs.
    layer->exec(layer);
    DrawCloudLayer(layer);
    DrawPlainBillboards(points);
    vxResetVertexStream();
    const size_t held = GameBlocksHeld();
    SideTimer clouds, billboards;
    uint64_t cloudDraws = 0, billboardDraws = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        StageFrameCounter = uint32_t(frames);
        const uint64_t d0 = DrawCalls();
        const auto t0 = SideTimer::Clock::now();
        layer->exec(layer);
        DrawCloudLayer(layer);
        vxResetVertexStream();
        const auto t1 = SideTimer::Clock::now();
        const uint64_t d1 = DrawCalls();
        DrawPlainBillboards(points);
        vxResetVertexStream();
        const auto t2 = SideTimer::Clock::now();
        const uint64_t d2 = DrawCalls();
        clouds.Add(t0, t1);
        billboards.Add(t1, t2);
        cloudDraws += d1 - d0;
        billboardDraws += d2 - d1;
        ++frames;
    }
    const double n = frames > 0 ? double(frames) : 1.0;
    state.counters["clouds_us"] = clouds.total / n * 1e6;
    state.counters["billboards_us"] = billboards.total / n * 1e6;
    state.counters["clouds_over_billboards"] = billboards.total > 0 ? clouds.total / billboards.total : 0.0;
    state.counters["clouds_over_billboards_best"] = billboards.best > 0 ? clouds.best / billboards.best : 0.0;
    state.counters["clouds_draws"] = double(cloudDraws) / n;
    state.counters["billboards_draws"] = double(billboardDraws) / n;
    state.counters["clouds_blocks"] = double(GameBlocksHeld()) - double(held);
}
BENCHMARK(BM_CloudLayerBesideBillboards)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
