// Event loading: PRS expansion of scene-sized images beside a plain copy of the
// same bytes (MB/s of expanded data), the conversion of a whole 5 MB event
// scene (`SwapEventScene`, millions of words a second, guard included) and a
// full event load from files in a temporary resource tree (ms per load).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "port/prs.h"
#include "port/qtx_path.h"
#include "port/shell_state.h"
#include "port/vx_swap.h"
#include "src/event/event_convert.h"
#include "src/event/event_load.h"
#include "src/kernel/memory.h"
#include "src/frontend/story.h"
#include "tools/fixture/event_file_writer.h"
#include "tools/fixture/prs_compress.h"
#include "tools/fixture/sample_data.h"

namespace {

// A scene of about `bytes` bytes: scene 0 with one entity per tree, each tree
// one node with a chunk model of a 1000-word vertex list.
std::vector<uint8_t> BigScene(size_t bytes) {
    fixture::EventSceneSpec spec;
    fixture::EventTreeSpec tree;
    fixture::ChunkModelSpec model;
    model.vertexWords.push_back(uint32_t(998) << 16 | 0x29u);
    for (int i = 0; i < 998; ++i) model.vertexWords.push_back(0x3F800000u + uint32_t(i));
    model.vertexWords.push_back(0xFFu);
    model.polygonWords = {0x0001u, 0x0002u, 0x00FFu};
    tree.models = {model};
    tree.nodes = {fixture::ObjectNodeSpec{}};
    tree.nodes[0].model = 0;
    const size_t perTree = 52 + 24 + 4000 + 8 + 44 + 16;
    const size_t trees = bytes / perTree;
    fixture::EventSceneRecordSpec scene0;
    for (size_t i = 0; i < trees; ++i) {
        spec.trees.push_back(tree);
        fixture::EventEntitySpec e;
        e.tree = int(i);
        scene0.entities.push_back(e);
    }
    scene0.frames = 300;
    spec.scenes = {scene0};
    return fixture::BuildEventScene(spec).image.bytes();
}

void BM_PrsExpandScene(benchmark::State& state) {
    const size_t size = size_t(state.range(0)) << 20;
    const std::vector<uint8_t> plain = MakeModelLikeData(size);
    const std::vector<uint8_t> packed = PrsCompress(plain);
    std::vector<uint8_t> out(size);
    for (auto _ : state) {
        const int32_t n = PrsDecompress(packed.data(), packed.size(), out.data(), out.size());
        benchmark::DoNotOptimize(n);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
}
BENCHMARK(BM_PrsExpandScene)->DenseRange(1, 5)->Unit(benchmark::kMillisecond);

void BM_PlainCopyScene(benchmark::State& state) {
    const size_t size = size_t(state.range(0)) << 20;
    const std::vector<uint8_t> plain = MakeModelLikeData(size);
    std::vector<uint8_t> out(size);
    for (auto _ : state) {
        std::memcpy(out.data(), plain.data(), size);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
}
BENCHMARK(BM_PlainCopyScene)->DenseRange(1, 5)->Unit(benchmark::kMillisecond);

void BM_SwapEventScene(benchmark::State& state) {
    const std::vector<uint8_t> scene = BigScene(5u << 20);
    std::vector<uint32_t> work(scene.size() / 4 + 1);
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(work.data(), scene.data(), scene.size());
        state.ResumeTiming();
        ConsoleImage image{reinterpret_cast<uint8_t*>(work.data()), fixture::kEventSceneBase, uint32_t(scene.size())};
        vxBeginSwapPass();
        const bool ok = SwapEventScene(image, image.data);
        vxEndSwapPass();
        if (!ok) state.SkipWithError("scene refused");
    }
    state.counters["Mwords_per_s"] =
        benchmark::Counter(double(scene.size() / 4) * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SwapEventScene)->Unit(benchmark::kMillisecond);

void BM_FullEventLoad(benchmark::State& state) {
    InstallAllocatorTable();
    const std::string root = (std::filesystem::temp_directory_path() / "korvale-event-bench").string();
    const std::filesystem::path dir = std::filesystem::path(root) / "resource" / "gd_PC" / "EVENT";
    std::filesystem::create_directories(dir);
    auto write = [&](const char* name, const std::vector<uint8_t>& bytes) {
        std::ofstream out(dir / name, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    };
    fixture::EventTimelineWriter timeline;
    for (int i = 0; i < 200; ++i) timeline.SoundCue(i, 10 + i, 1, -1, int16_t(i));
    write("e0005_0.prs", PrsCompress(timeline.bytes()));
    write("e0005_1.prs", PrsCompress(timeline.bytes()));
    write("evmesH1.prs", PrsCompress(fixture::BuildCaptionFile({{5, {"ABC"}}})));
    write("e0005texlist.prs", PrsCompress(fixture::BuildEventTexlistFile({"ev_a", "ev_b"})));
    write("e0005.prs", PrsCompress(BigScene(5u << 20)));
    const std::string previous = QTX_GetPathBase();
    QTX_SetPathBase(root.c_str());
    QTX_FlushPathCache();
    TextLanguage = 1;
    VoiceLanguage = 1;
    for (auto _ : state) {
        EventQueue[0] = 5;
        EventQueuePos = 0;
        EventLoaderState = 0;
        EventStartDelay = 3;
        int32_t r = -1;
        while (r == -1) r = LoadEvent();
        if (r != 5) state.SkipWithError("load failed");
        ReleaseEventLoad();
        SweepDeferredFree(1);
    }
    QTX_SetPathBase(previous.c_str());
    QTX_FlushPathCache();
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
}
BENCHMARK(BM_FullEventLoad)->Unit(benchmark::kMillisecond);

}  // namespace
