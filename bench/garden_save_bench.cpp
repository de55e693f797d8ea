// The garden's confirm-save from its start to the file renamed into place and
// the main save (none chosen here) done, beside a plain write and flush of the
// same 65,536 bytes to a file of the same folder (timed in the same run):
//   BM_ConfirmSave   save_ms is one confirm-save's first frame (seal, image,
//                    the safe write: temporary file, flush, rename, folder
//                    flush); write_ms writes and flushes 65,536 bytes.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/side_timer.h"
#include "port/qtx_file.h"
#include "port/qtx_path.h"
#include "src/kernel/task.h"
#include "src/pomu/al_card.h"
#include "src/pomu/al_confirm.h"
#include "src/pomu/al_garden_save.h"

namespace {

void BM_ConfirmSave(benchmark::State& state) {
    std::string pattern = (std::filesystem::temp_directory_path() / "korvale-garden-bench-XXXXXX").string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back(0);
    const char* made = mkdtemp(name.data());
    if (made == nullptr) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string root = made;
    std::filesystem::create_directories(root + "/resource/gd_PC/SAVEDATA");
    const std::string previous = QTX_GetPathBase();
    QTX_SetPathBase(root.c_str());
    QTX_FlushPathCache();
    AL_GardenSelector = 0;
    AL_NewGarden();
    const std::vector<uint8_t> plain(kGardenFileSize, 0x5A);
    const std::string plainPath = root + "/resource/gd_PC/SAVEDATA/plain.bin";
    SideTimer save, reference;
    for (auto _ : state) {
        const auto t0 = SideTimer::Clock::now();
        Task* task = AL_CreateConfirmSave();
        if (task != nullptr) task->exec(task);
        save.Add(t0, SideTimer::Clock::now());
        FreeAllTasks();
        const auto c0 = SideTimer::Clock::now();
        const int fd = ::open(plainPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) {
            benchmark::DoNotOptimize(::write(fd, plain.data(), plain.size()));
            ::fsync(fd);
            ::close(fd);
        }
        reference.Add(c0, SideTimer::Clock::now());
    }
    SetSideCounters(state, "save_ms", "write_ms", "save_per_write", save, reference,
                    static_cast<double>(state.iterations()), 1e3);
    QTX_SetPathBase(previous.c_str());
    QTX_FlushPathCache();
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
}
BENCHMARK(BM_ConfirmSave)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
