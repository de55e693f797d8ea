// The file system's hot spots, each beside a reference in the same run:
//   BM_Lld3Decode    LLDECOMP3 expansion of 4 MB of text-like data beside a
//                    plain copy of the same size (decode_MBps, copy_MBps,
//                    vs_copy: copy time over decode time)
//   BM_LoaderRead    a 16 MB archive member (with its CRC) through the loader on
//                    unthreaded servers beside a plain read of the same bytes
//                    (loader_MBps, read_MBps, vs_read)
//   BM_TocLookup     path lookups in a 10,000-row TOC: halving (sorted, arg 1)
//                    or row by row (arg 0) (lookups_per_s)
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/side_timer.h"
#include "cri/base/cri_error.h"
#include "cri/fs/cri_fs.h"
#include "cri/fs/cri_fs_binder.h"
#include "cri/fs/cri_fs_loader.h"
#include "cri/fs/cri_fs_lldecomp3.h"
#include "tools/fixture/cpk_writer.h"
#include "tools/fixture/sample_data.h"

namespace {

namespace fsys = std::filesystem;

std::string WriteTemp(const std::string& name, const std::vector<uint8_t>& bytes) {
    const fsys::path path = fsys::temp_directory_path() / ("korvale_fs_bench_" + std::to_string(getpid()) + name);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path.string();
}

// The library (unthreaded) with the archive bound under a root binder.
struct BoundArchive {
    CriFsBinderHn root = nullptr;
    CriFsBinderHn cpk = nullptr;
    std::string path;
    explicit BoundArchive(const std::vector<uint8_t>& bytes, const std::string& name) {
        criErr_SetCallback([](const char*, uintptr_t, uintptr_t, uintptr_t) {});
        path = WriteTemp(name, bytes);
        CriFsConfiguration c;
        if (criFs_InitializeLibrary(&c) != 0 || criFsBinder_Create(&root) != 0 ||
            criFsBinder_BindCpk(root, path.c_str(), &cpk) != 0)
            cpk = nullptr;
    }
    ~BoundArchive() {
        criFs_FinalizeLibrary();
        std::remove(path.c_str());
    }
};

void BM_Lld3Decode(benchmark::State& state) {
    const std::vector<uint8_t> plain = MakeTextLikeData(4 * 1024 * 1024);
    const std::vector<uint8_t> image = fixture::Lld3Compress(plain);
    std::vector<uint8_t> out(plain.size());
    CriLlDecomp3Handle handle{};
    const int64_t size = static_cast<int64_t>(out.size());
    if (criLlDecomp3_Decode(&handle, image.data(), static_cast<int64_t>(image.size()), out.data(), size) != size ||
        out != plain)
        return state.SkipWithError("round trip failed");
    using Clock = SideTimer::Clock;
    SideTimer decode, copy;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        benchmark::DoNotOptimize(
            criLlDecomp3_Decode(&handle, image.data(), static_cast<int64_t>(image.size()), out.data(), size));
        benchmark::ClobberMemory();
        const auto t1 = Clock::now();
        std::memcpy(out.data(), plain.data(), plain.size());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
        const auto t2 = Clock::now();
        state.SetIterationTime(decode.Add(t0, t1));
        copy.Add(t1, t2);
    }
    const double bytes = static_cast<double>(plain.size()) * static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
    state.counters["image_ratio"] = static_cast<double>(image.size()) / static_cast<double>(plain.size());
    state.counters["decode_MBps"] = bytes / decode.total / 1e6;
    state.counters["copy_MBps"] = bytes / copy.total / 1e6;
    state.counters["vs_copy"] = copy.total / decode.total;
}

void BM_LoaderRead(benchmark::State& state) {
    fixture::CpkMember m;
    m.name = "BIG.BIN";
    m.bytes = MakeRandomData(16 * 1024 * 1024);
    const fixture::CpkArchive archive = fixture::BuildCpk({m});
    BoundArchive bound(archive.bytes, "loader.cpk");
    if (bound.cpk == nullptr) return state.SkipWithError("cannot bind");
    CriFsLoaderHn loader = nullptr;
    if (criFsLoader_Create(&loader) != 0) return state.SkipWithError("no loader");
    std::vector<uint8_t> out(m.bytes.size());
    const int64_t size = static_cast<int64_t>(out.size());
    using Clock = SideTimer::Clock;
    SideTimer load, read;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        int32_t status = criFsLoader_Load(loader, bound.root, "big.bin", 0, size, out.data(), size) == 0 ? 1 : 3;
        while (status == kCriFsLoaderStatusLoading) {
            criFs_ExecuteMain();
            criFsLoader_GetStatus(loader, &status);
        }
        benchmark::ClobberMemory();
        const auto t1 = Clock::now();
        if (status != kCriFsLoaderStatusComplete) return state.SkipWithError("load failed");
        FILE* f = std::fopen(bound.path.c_str(), "rb");
        std::fseek(f, static_cast<long>(archive.placed[0].offset), SEEK_SET);
        benchmark::DoNotOptimize(std::fread(out.data(), 1, out.size(), f));
        std::fclose(f);
        benchmark::ClobberMemory();
        const auto t2 = Clock::now();
        state.SetIterationTime(load.Add(t0, t1));
        read.Add(t1, t2);
    }
    criFsLoader_Destroy(loader);
    const double bytes = static_cast<double>(out.size()) * static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
    state.counters["loader_MBps"] = bytes / load.total / 1e6;
    state.counters["read_MBps"] = bytes / read.total / 1e6;
    state.counters["vs_read"] = read.total / load.total;
}

void BM_TocLookup(benchmark::State& state) {
    const bool sorted = state.range(0) != 0;
    std::vector<fixture::CpkMember> members(10000);
    std::vector<std::string> paths;
    for (int i = 0; i < 10000; ++i) {
        char dir[16], name[24];
        std::snprintf(dir, sizeof dir, "DIR%03d", i % 97);
        std::snprintf(name, sizeof name, "FILE%05d.BIN", i);
        members[i].dir = dir;
        members[i].name = name;
        members[i].id = static_cast<uint32_t>(i);
        paths.push_back(std::string("dir") + (dir + 3) + "/file" + (name + 4));
    }
    fixture::CpkOptions o;
    o.sorted = sorted;
    o.alignment = 1;
    BoundArchive bound(fixture::BuildCpk(members, o).bytes, sorted ? "sorted.cpk" : "unsorted.cpk");
    if (bound.cpk == nullptr) return state.SkipWithError("cannot bind");
    CriFsBinderFileInfo info;
    int32_t found = 0;
    size_t next = 0;
    int64_t lookups = 0;
    for (auto _ : state) {
        for (int i = 0; i < 64; ++i) {
            criFsBinder_Find(bound.cpk, paths[next].c_str(), &info, &found);
            if (found == 0) return state.SkipWithError("not found");
            next = (next + 7919) % paths.size();
        }
        lookups += 64;
    }
    state.counters["lookups_per_s"] = benchmark::Counter(static_cast<double>(lookups), benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(BM_Lld3Decode)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoaderRead)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TocLookup)->ArgName("halving")->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TocLookup)->ArgName("halving")->Arg(0)->Unit(benchmark::kMicrosecond);
