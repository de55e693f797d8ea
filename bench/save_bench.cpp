// Packing the live state into the save record (microseconds) beside a plain copy
// of the record, and a whole save write through the card layer (milliseconds)
// beside a plain write of the same 24,576 bytes, in the same run.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "port/qtx_path.h"
#include "src/frontend/card.h"
#include "src/kernel/memory.h"
#include "src/kernel/mode.h"
#include "src/frontend/save_data.h"
#include "src/kernel/sequence.h"

namespace {

void BM_StoreProgressToSaveData(benchmark::State& state) {
    std::memset(StoryFlags, 1, StoryFlagCount);
    for (auto _ : state) {
        StoreProgressToSaveData();
        benchmark::DoNotOptimize(SaveGameSnapshot);
    }
}
BENCHMARK(BM_StoreProgressToSaveData)->Unit(benchmark::kMicrosecond);

void BM_PlainRecordCopy(benchmark::State& state) {
    static uint8_t target[kSaveGameDataSize];
    for (auto _ : state) {
        std::memcpy(target, SaveGameData, kSaveGameDataSize);
        benchmark::DoNotOptimize(target);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PlainRecordCopy)->Unit(benchmark::kMicrosecond);

// A scratch game folder with a save folder, made the path base.
const std::string& ScratchDir() {
    static std::string dir = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "korvale-bench-XXXXXX").string();
        std::vector<char> buf(pattern.begin(), pattern.end());
        buf.push_back(0);
        std::string made = mkdtemp(buf.data()) ? buf.data() : ".";
        std::filesystem::create_directories(made + "/resource/gd_PC/SAVEDATA");
        QTX_SetPathBase(made.c_str());
        std::atexit([] { std::filesystem::remove_all(ScratchDir()); });
        return made;
    }();
    return dir;
}

void BM_CardWriteSave(benchmark::State& state) {
    ScratchDir();
    InstallAllocatorTable();
    InitSaveData();
    for (auto _ : state) {
        if (CardWriteSave(SaveGameData, "./resource/gd_PC/SAVEDATA/QELVINX__S01", 0) != 0) state.SkipWithError("write");
        SweepDeferredFree(1);
    }
}
BENCHMARK(BM_CardWriteSave)->Unit(benchmark::kMillisecond);

void BM_PlainFileWrite(benchmark::State& state) {
    const std::string path = ScratchDir() + "/resource/gd_PC/SAVEDATA/plain";
    std::vector<uint8_t> bytes(kSaveFileSize, 0x5A);
    for (auto _ : state) {
        FILE* f = std::fopen(path.c_str(), "wb");
        if (f == nullptr) state.SkipWithError("open");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
}
BENCHMARK(BM_PlainFileWrite)->Unit(benchmark::kMillisecond);

}  // namespace
