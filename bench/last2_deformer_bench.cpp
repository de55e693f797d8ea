// The super forms' body deformer (kinds 0x12, the hero's, and 0x13, the
// rival's: factor 0.4, phase step 0x400, as the loaders set them) on a body
// of 1,000 vertices entered through a model list, beside a plain copy of the
// same vertex words in the same run, the two sides timed in turn within
// every iteration:
//   BM_SuperFormDeformer  one frame's UpdateVertexDeformer of the body
//                         (Arg: the kind), beside memcpy of its vertex
//                         chunk; deform_us and copy_us per frame per 1,000
//                         vertices, deform_over_copy(_best)
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "bench/side_timer.h"
#include "port/vx_deform.h"
#include "port/vx_object.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/player/playersub.h"
#include "tools/fixture/character_list_writer.h"
#include "tools/fixture/model_writer.h"

namespace {

constexpr int kBodyVertices = 1000;
constexpr int32_t kBodyRow = 300;

// A body of 1,000 position-and-normal vertices (a 40 x 25 sheet bent round a
// cylinder of radius 6, 14 high), drawn as strips, at model row 300.
std::vector<uint8_t> BodyList() {
    std::vector<fixture::ChunkVertex> v;
    for (int row = 0; row < 25; ++row)
        for (int col = 0; col < 40; ++col) {
            const float a = float(col) * 6.2831853f / 40.0f;
            const float x = 6.0f * std::cos(a), z = 6.0f * std::sin(a);
            v.push_back({{x, float(row) * 14.0f / 24.0f, z}, {x / 6.0f, 0.0f, z / 6.0f}});
        }
    std::vector<fixture::StripVertex> strip;
    std::vector<int16_t> lengths;
    for (int row = 0; row + 1 < 25; ++row) {
        for (int col = 0; col < 40; ++col) {
            strip.push_back({uint16_t(row * 40 + col)});
            strip.push_back({uint16_t((row + 1) * 40 + col)});
        }
        lengths.push_back(80);
    }
    fixture::ChunkModelSpec model;
    model.vertexWords = fixture::VertexChunkList().Normals(0, v).Finish();
    model.polygonWords = fixture::PolygonChunkList().Material(250, 210, 40, 255).Strips(64, 0, lengths, strip).Finish();
    model.center[1] = 7.0f;
    model.radius = 14.0f;
    fixture::ObjectNodeSpec node;
    node.model = 0;
    return fixture::BuildModelList({{kBodyRow, 0}}, {node}, {model});
}

struct Body {
    void* list = nullptr;
    VertexDeformer* deformer = nullptr;
};

Body MakeBody(uint8_t kind) {
    InstallAllocatorTable();
    FreeAllTasks();
    SweepDeferredFree(1);
    ResetCharacterTables();
    const std::vector<uint8_t> bytes = BodyList();
    void* block = AllocTagged(uint32_t(bytes.size()), "last2_deformer_bench", 1);
    Body body;
    if (block == nullptr) return body;
    std::memcpy(block, bytes.data(), bytes.size());
    body.list = EnterCharacterModelList(block, uint32_t(bytes.size()));
    VxObject* node = CharacterModelAt(kBodyRow);
    if (node == nullptr) return body;
    body.deformer = CreateVertexDeformer(node);
    if (body.deformer != nullptr) {
        body.deformer->kind = kind;
        body.deformer->factor = 0.4f;
        body.deformer->phase = 0;
        body.deformer->phaseStep = 0x400;
    }
    return body;
}

void FreeBody(Body& body) {
    if (body.deformer != nullptr) FreeVertexDeformer(0, body.deformer);
    if (body.list != nullptr) ReleaseCharacterModelList(body.list);
    body = Body{};
    SweepDeferredFree(1);
}

void BM_SuperFormDeformer(benchmark::State& state) {
    Body body = MakeBody(uint8_t(state.range(0)));
    if (body.deformer == nullptr) return state.SkipWithError("the body did not load");
    if (body.deformer->vertexCount != kBodyVertices) return state.SkipWithError("the body is not 1,000 vertices");
    // The reference: the vertex words of the body (6 floats a vertex) copied.
    std::vector<float> from(size_t(kBodyVertices) * 6, 1.0f), to(from.size());
    SideTimer deform, copy;
    double runs = 0;
    for (auto _ : state) {
        const auto a = SideTimer::Clock::now();
        UpdateVertexDeformer(body.deformer);
        benchmark::ClobberMemory();
        const auto b = SideTimer::Clock::now();
        std::memcpy(to.data(), from.data(), from.size() * sizeof(float));
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
        const auto c = SideTimer::Clock::now();
        deform.Add(a, b);
        copy.Add(b, c);
        from[size_t(runs) % from.size()] += 1.0f;
        ++runs;
    }
    SetSideCounters(state, "deform_us", "copy_us", "deform_over_copy", deform, copy, runs > 0 ? runs : 1, 1e6);
    FreeBody(body);
}
BENCHMARK(BM_SuperFormDeformer)->Arg(0x12)->Arg(0x13)->Unit(benchmark::kMicrosecond);

}  // namespace
