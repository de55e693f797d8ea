// Movie video decoding spread over slice rows, and at one eighth of the size. The
// stream: the playback benchmark's noisy 1024 x 768 picture at 20 Mbit/s, encoded
// by ffmpeg with a slice start code on every row (32 slices a picture, some of two
// rows), decoded from memory. Each round decodes it with the decoder planning for
// 1, 2 and 4 processors (condition 13 = 14, as the player sets it), then full and
// reduced size on the calling thread alone; the configurations alternate round by
// round, so a slower stretch of the machine falls on all of them. Times are wall
// times (the threads are the point). Counters, from the mean over the rounds and
// ("_best") from each configuration's fastest round:
//   pictures_s_1p, _2p, _4p     pictures decoded per second
//   speedup_2p, speedup_4p      over one processor (goals 1.7 and 2.8 where the
//                               machine has the cores; `cores` says what it has)
//   caller_rows_4p              the share of the rows the calling thread took itself
//   full_pictures_s, eighth_pictures_s, eighth_over_full
//                               full and reduced decoding, one thread
// The planes of every configuration must equal one thread's (a mismatch fails the
// run), the reduced ones excepted.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "cri/adx/sj.h"
#include "cri/sofdec/mpv/mpv.h"
#include "tools/fixture/movie_writer.h"

namespace {

constexpr int kRowsPictures = 30;
constexpr int kRowsRounds = 5;

const std::vector<uint8_t>& RowsStream() {
    static const std::vector<uint8_t> stream =
        fixture::EncodeVideo("testsrc2=size=1024x768:rate=30000/1001,noise=alls=24:allf=t+u", kRowsPictures,
                             "-b:v 20M -minrate 20M -maxrate 20M -bufsize 1835008 -slices 32");
    return stream;
}

struct RowsBuffer {
    std::unique_ptr<uint8_t, decltype(&std::free)> memory{nullptr, &std::free};
    MpvPicture planes{};
    size_t size = 0;
};

// Decodes the whole stream; the seconds it took and a sum over every picture's
// bytes (in decode order) to compare configurations by.
struct RowsRun {
    double seconds = 0;
    uint64_t sum = 0;
    int pictures = 0;
    int rows = 0, by_caller = 0;  // rows handed out, and those the calling thread took
};

RowsRun RowsDecode(int processors, bool reduced, std::vector<uint8_t>& work) {
    MPV_SetProcessorCount(processors);
    MPV_Init(8, work.data());
    MPV mpv = MPV_Create();
    MPV_SetCond(mpv, 13, 14);
    MPV_SetCond(mpv, 10, reduced ? 1 : 0);
    std::vector<uint8_t> data = RowsStream();
    data.resize(data.size() + 8, 0);
    RowsBuffer buffers[3];
    RowsRun run;
    SJ sj = SJMEM_Create(data.data(), static_cast<int32_t>(data.size() - 8));
    int older = -1, newer = -1;
    const auto start = std::chrono::steady_clock::now();
    while (MPV_DecodePicAtr(mpv, sj) == 0) {
        MpvPicAtr atr{};
        MPV_GetPicAtr(mpv, &atr);
        if (buffers[0].memory == nullptr) {
            for (RowsBuffer& b : buffers) {
                MpvPicture probe{};
                b.size = static_cast<size_t>(MPV_LayoutPlanes(atr.width, atr.height, nullptr, &probe));
                b.memory.reset(static_cast<uint8_t*>(std::aligned_alloc(128, b.size)));
                std::memset(b.memory.get(), 0, b.size);
                MPV_LayoutPlanes(atr.width, atr.height, b.memory.get(), &b.planes);
            }
        }
        int target = 0;
        while (target == older || target == newer) ++target;
        MpvDecodeRequest request{};
        if (atr.picture_type == 3) {
            if (older >= 0) request.forward = buffers[older].planes;
            if (newer >= 0) request.backward = buffers[newer].planes;
        } else if (newer >= 0) {
            request.forward = buffers[newer].planes;
        }
        request.output = buffers[target].planes;
        request.block = buffers[target].memory.get();
        if (MPV_DecodePicture(mpv, sj, &request) != 0) break;
        ++run.pictures;
        MpvMtProbe probe{};
        mpv_GetMtProbe(mpv, &probe);
        run.rows += probe.entries;
        run.by_caller += probe.rows_by_caller;
        const uint8_t* p = buffers[target].memory.get();
        for (size_t i = 0; i < buffers[target].size; i += 61) run.sum = run.sum * 1099511628211ull + p[i];
        if (atr.picture_type != 3) {
            older = newer;
            newer = target;
        }
    }
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    SJ_Destroy(sj);
    MPV_Destroy(mpv);
    MPV_Finish();
    MPV_SetProcessorCount(0);
    return run;
}

void BM_MpvSliceRows(benchmark::State& state) {
    if (RowsStream().empty()) {
        state.SkipWithError("ffmpeg is not there");
        return;
    }
    SJ_Init();
    SJMEM_Init();
    std::vector<uint8_t> work(MPV_WorkSize(8));
    enum { kOne, kTwo, kFour, kFull, kEighth, kConfigs };
    double total[kConfigs] = {}, best[kConfigs] = {};
    int pictures = 0, rows4 = 0, caller4 = 0;
    for (auto _ : state) {
        for (int round = 0; round < kRowsRounds; ++round) {
            RowsRun runs[kConfigs];
            runs[kOne] = RowsDecode(1, false, work);
            runs[kTwo] = RowsDecode(2, false, work);
            runs[kFour] = RowsDecode(4, false, work);
            runs[kFull] = RowsDecode(1, false, work);
            runs[kEighth] = RowsDecode(1, true, work);
            if (runs[kTwo].sum != runs[kOne].sum || runs[kFour].sum != runs[kOne].sum) {
                state.SkipWithError("the pictures differ from one thread's");
                break;
            }
            pictures = runs[kOne].pictures;
            rows4 += runs[kFour].rows;
            caller4 += runs[kFour].by_caller;
            for (int c = 0; c < kConfigs; ++c) {
                total[c] += runs[c].seconds;
                best[c] = round == 0 ? runs[c].seconds : std::min(best[c], runs[c].seconds);
            }
        }
    }
    SJMEM_Finish();
    SJ_Finish();
    if (pictures == 0 || total[kOne] <= 0) return;
    const auto rate = [&](double seconds) { return seconds > 0 ? pictures / seconds : 0.0; };
    const double mean[kConfigs] = {total[0] / kRowsRounds, total[1] / kRowsRounds, total[2] / kRowsRounds,
                                   total[3] / kRowsRounds, total[4] / kRowsRounds};
    state.counters["cores"] = static_cast<double>(std::thread::hardware_concurrency());
    state.counters["pictures_s_1p"] = rate(mean[kOne]);
    state.counters["pictures_s_2p"] = rate(mean[kTwo]);
    state.counters["pictures_s_4p"] = rate(mean[kFour]);
    state.counters["speedup_2p"] = mean[kOne] / mean[kTwo];
    state.counters["speedup_4p"] = mean[kOne] / mean[kFour];
    state.counters["speedup_2p_best"] = best[kOne] / best[kTwo];
    state.counters["speedup_4p_best"] = best[kOne] / best[kFour];
    state.counters["caller_rows_4p"] = rows4 > 0 ? static_cast<double>(caller4) / rows4 : 0.0;
    state.counters["full_pictures_s"] = rate(mean[kFull]);
    state.counters["eighth_pictures_s"] = rate(mean[kEighth]);
    state.counters["eighth_over_full"] = mean[kFull] / mean[kEighth];
    state.counters["eighth_over_full_best"] = best[kFull] / best[kEighth];
}
BENCHMARK(BM_MpvSliceRows)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
