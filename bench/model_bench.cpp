// Model drawing costs without the device's own work: chunk models (vertices
// per µs, shown as Mvertices/s, on the world-matrix path and on the CPU path)
// and display lists (decode with the cache off, replay from the cache), drawn
// on a device whose draws go nowhere.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "port/render/render_device.h"
#include "port/render/vertex_stream.h"
#include "port/vx_chunk.h"
#include "port/vx_dlist.h"
#include "port/vx_object.h"
#include "port/vx_view.h"
#include "tools/fixture/model_writer.h"

using namespace Ostrel::RenderCore;

namespace {

// A render device without a Direct3D device: declarations keep their layout,
// vertex buffers are accepted, every draw returns at once.
class NullDevice : public RenderDeviceDirectX9 {
public:
    NullDevice() : RenderDeviceDirectX9(new DeviceCreatorDirectX9(nullptr, nullptr)) {}
    bool CreateDeclarationObject(VertexDeclaration*, const std::vector<VertexElement>&) override { return true; }
    bool CreateVertexBufferObject(VertexBuffer*, const void*, int32_t, int32_t, bool) override { return true; }
};

void StartNullDevice() {
    static bool started = [] {
        static NullDevice device;
        RegisterRenderDevice(&device);
        vxAllocVertexStream();
        vxBuildStandardVertexDeclarations();
        vxInitLibrary();
        vxInitLightsAndColors();
        vxResetMatrixStack();
        return true;
    }();
    (void)started;
}

// A grid of n x n vertices (type 41) drawn as n - 1 strips of 2n vertices.
struct GridModel {
    std::vector<uint32_t> vwords;
    std::vector<uint16_t> pwords;
    VxChunkModel model{};
    int vertices = 0;
    explicit GridModel(int n) {
        std::vector<fixture::ChunkVertex> v;
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) v.push_back({{static_cast<float>(x), static_cast<float>(y), 0.0f}, {0, 0, 1}});
        vwords = fixture::VertexChunkList().Normals(0, v).Finish();
        std::vector<int16_t> lengths;
        std::vector<fixture::StripVertex> strip;
        for (int y = 0; y + 1 < n; ++y) {
            lengths.push_back(static_cast<int16_t>(2 * n));
            for (int x = 0; x < n; ++x) {
                strip.push_back({static_cast<uint16_t>(y * n + x)});
                strip.push_back({static_cast<uint16_t>((y + 1) * n + x)});
            }
        }
        pwords = fixture::PolygonChunkList().Material(200, 200, 200, 255).Strips(64, 0, lengths, strip).Finish();
        model.vlist = reinterpret_cast<int32_t*>(vwords.data());
        model.plist = reinterpret_cast<int16_t*>(pwords.data());
        vertices = n * n + static_cast<int>(strip.size());
    }
};

void ChunkModel(benchmark::State& state, bool world) {
    StartNullDevice();
    GridModel grid(static_cast<int>(state.range(0)));
    vxResetMatrixStack();
    vxTranslate(vxMatrixStack.top, 1, 2, -50);
    for (auto _ : state) {
        vxResetVertexStream();
        if (world) vxDrawChunkModel(&grid.model);
        else vxDrawChunkModelPreTransformed(&grid.model);
    }
    // Vertices handled: the chunk's vertices and every strip vertex.
    state.counters["Mvertices"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * grid.vertices / 1e6, benchmark::Counter::kIsRate);
}
void BM_ChunkModelWorldMatrixPath(benchmark::State& state) { ChunkModel(state, true); }
void BM_ChunkModelCpuPath(benchmark::State& state) { ChunkModel(state, false); }
BENCHMARK(BM_ChunkModelWorldMatrixPath)->Arg(16)->Arg(64);
BENCHMARK(BM_ChunkModelCpuPath)->Arg(16)->Arg(64);

// Display list over a grid: position and colour 0, both through 16-bit indices.
struct GridList {
    std::vector<float> positions;
    std::vector<uint8_t> colors;
    std::vector<uint8_t> bytes;
    int vertices = 0;
    explicit GridList(int n) {
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                positions.insert(positions.end(), {static_cast<float>(x), static_cast<float>(y), 0.0f});
                colors.insert(colors.end(), {255, static_cast<uint8_t>(x), static_cast<uint8_t>(y), 255});
            }
        fixture::DisplayList list({2, 2});
        for (int y = 0; y + 1 < n; ++y) {
            std::vector<std::vector<uint16_t>> strip;
            for (int x = 0; x < n; ++x) {
                const uint16_t a = static_cast<uint16_t>(y * n + x), b = static_cast<uint16_t>((y + 1) * n + x);
                strip.push_back({a, a});
                strip.push_back({b, b});
            }
            list.Strip(strip);
            vertices += 2 * n;
        }
        bytes = list.Finish();
    }
    void Bind() {
        for (int i = 0; i < kVxAttributeCount; ++i) vxAttributeTypes[i] = 0;
        vxAttributeTypes[kVxAttrPosition - 9] = 3;
        vxAttributeTypes[kVxAttrColor0 - 9] = 3;
        vxAttributeFormats[kVxAttrPosition - 9] = {0, kVxAttrPosition, 1, 4, 0};
        vxAttributeFormats[kVxAttrColor0 - 9] = {0, kVxAttrColor0, 1, 5, 0};
        VertexFormatDirty = 1;
        vxUpdateVertexDecl();
        vxVertexArrays[kVxAttrPosition - 9] = {reinterpret_cast<const uint8_t*>(positions.data()), 12,
                                               static_cast<int32_t>(positions.size() * 4)};
        vxVertexArrays[kVxAttrColor0 - 9] = {colors.data(), 4, static_cast<int32_t>(colors.size())};
    }
};

void BM_DisplayListDecode(benchmark::State& state) {
    StartNullDevice();
    GridList grid(static_cast<int>(state.range(0)));
    grid.Bind();
    DisplayListCacheEnabled = 0;
    for (auto _ : state) {
        vxResetVertexStream();
        vxDrawDisplayList(grid.bytes.data(), static_cast<uint32_t>(grid.bytes.size()));
    }
    DisplayListCacheEnabled = 1;
    state.counters["Mvertices"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * grid.vertices / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DisplayListDecode)->Arg(16)->Arg(64);

void BM_DisplayListReplay(benchmark::State& state) {
    StartNullDevice();
    GridList grid(static_cast<int>(state.range(0)));
    grid.Bind();
    vxClearDisplayListCache();
    vxDrawDisplayList(grid.bytes.data(), static_cast<uint32_t>(grid.bytes.size()));
    for (auto _ : state) vxDrawDisplayList(grid.bytes.data(), static_cast<uint32_t>(grid.bytes.size()));
    vxClearDisplayListCache();
}
BENCHMARK(BM_DisplayListReplay)->Arg(16)->Arg(64);

}  // namespace
