// The audio engine's decoders, heap and tables.
//   BM_AdxDecode       60 s of 48 kHz stereo through the ADX core;
//                      Mframes_per_s beside copy_Mframes_per_s (a plain copy of the
//                      same float output, timed in the same run)
//   BM_AhxDecode       600 s of 24 kHz frames through the AHX stream decoder;
//                      Msamples_per_s beside reference_Msamples_per_s (the reference
//                      decoder, one thread, on the same frames, timed in the same run;
//                      0 when it is not installed)
//   BM_HeapMixed       ns per allocation of a mixed fixed/temporary pattern
//   BM_UtfLookup       lookups per second on 1,000 rows, indexed (arg 1) or scanned (arg 0)
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "cri/audio/adx_core.h"
#include "cri/audio/ahx_core.h"
#include "cri/base/cri_heap.h"
#include "cri/base/cri_sj.h"
#include "cri/base/cri_sj_mediator.h"
#include "cri/base/cri_utf.h"
#include "tools/fixture/adx_encoder.h"
#include "tools/fixture/layer2_encoder.h"
#include "tools/fixture/utf_writer.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

void BM_AdxDecode(benchmark::State& state) {
    const int32_t rate = 48000, seconds = 60, frames = rate * seconds;
    // One second of sweep encoded, its blocks repeated for a minute.
    fixture::AdxOptions o;
    o.rate = rate;
    o.endMarker = false;
    const auto sweep = fixture::SineSweep(rate, rate, 200, 4000, 0.5);
    const std::vector<uint8_t> second = fixture::EncodeAdx({sweep, sweep}, o);
    AdxHeaderInfo info;
    const int32_t header = criAdxDec_ParseHeader(second.data(), static_cast<int32_t>(second.size()), &info);
    std::vector<uint8_t> data;
    for (int32_t s = 0; s < seconds; ++s) data.insert(data.end(), second.begin() + header, second.end());
    std::vector<float> left(static_cast<size_t>(frames) + 32), right(left.size()), copy(left.size());
    double copySeconds = 0;
    for (auto _ : state) {
        AdxDecoderState core;
        criAdxDec_Reset(&core);
        criAdxDec_SetChannels(&core, 2);
        criAdxDec_SetCoefficients(&core, info.cutoff, rate);
        float* buffers[2] = {left.data(), right.data()};
        int32_t consumed = 0;
        const int32_t made = criAdxDec_Decode(&core, frames, data.data(), static_cast<int32_t>(data.size()), &consumed,
                                              2, buffers, static_cast<int32_t>(left.size()));
        benchmark::DoNotOptimize(made);
        const auto a = Clock::now();
        std::memcpy(copy.data(), left.data(), left.size() * 4);
        std::memcpy(copy.data(), right.data(), right.size() * 4);
        benchmark::ClobberMemory();
        copySeconds += Seconds(a, Clock::now());
    }
    state.SetItemsProcessed(state.iterations() * frames);
    state.counters["Mframes_per_s"] =
        benchmark::Counter(static_cast<double>(frames) * state.iterations() / 1e6, benchmark::Counter::kIsRate);
    state.counters["copy_Mframes_per_s"] = static_cast<double>(frames) * state.iterations() / 1e6 / copySeconds;
}
BENCHMARK(BM_AdxDecode)->Unit(benchmark::kMillisecond);

// A joint over a memory block whose data line holds all of it, for the AHX input.
std::vector<uint8_t> AhxFrames(int32_t seconds) {
    fixture::Layer2Options o;
    const std::vector<uint8_t> ten = fixture::EncodeLayer2(fixture::SineSweep(24000, 240000, 200, 4000, 0.5), o);
    std::vector<uint8_t> frames;
    for (int32_t s = 0; s < seconds / 10; ++s) frames.insert(frames.end(), ten.begin(), ten.end());
    return frames;
}

double ReferenceSeconds(const std::vector<uint8_t>& frames) {
    if (std::system("ffmpeg -version >/dev/null 2>&1") != 0) return 0;
    char name[] = "/tmp/korvale-bench-XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0 || write(fd, frames.data(), frames.size()) != static_cast<ssize_t>(frames.size())) return 0;
    close(fd);
    const std::string command =
        std::string("ffmpeg -v error -nostdin -threads 1 -c:a mp2float -f mp3 -i '") + name + "' -f f32le -y /dev/null";
    const auto a = Clock::now();
    const int status = std::system(command.c_str());
    const double s = Seconds(a, Clock::now());
    unlink(name);
    return status == 0 ? s : 0;
}

void BM_AhxDecode(benchmark::State& state) {
    const int32_t seconds = 600;
    const int64_t samples = int64_t{seconds} * 24000;
    const std::vector<uint8_t> stream =
        fixture::WriteAhxStream(AhxFrames(seconds), 24000, static_cast<int32_t>(samples));
    std::vector<uint8_t> input = stream;
    alignas(16) static uint8_t ringWork[64 * 1024];
    alignas(32) static uint8_t work[12288];
    double referenceSeconds = 0;
    AHXSJD_Init();
    for (auto _ : state) {
        state.PauseTiming();
        CriSjUniConfig uniConfig{0, 1, 4};
        alignas(8) static uint8_t uniWork[512];
        CriSjUni* uni = criSjUni_Create(&uniConfig, uniWork, sizeof uniWork);
        CriSjChunk all{input.data(), static_cast<uint32_t>(input.size())};
        criSj_PutChunk(&uni->base, 1, &all);
        const CriSjRbfConfig ringConfig{0, 96 * 4 * 64, 0, 16, "bench"};
        CriSjRbf* ring = criSjRbf_Create(&ringConfig, ringWork, sizeof ringWork);
        alignas(8) uint8_t mediatorWork[2][kSjMediatorWorkSize];
        SjMediator* in = criSjMediator_Create(mediatorWork[0], kSjMediatorWorkSize);
        SjMediator* out = criSjMediator_Create(mediatorWork[1], kSjMediatorWorkSize);
        criSjMediator_SetSj(in, &uni->base);
        criSjMediator_SetSj(out, &ring->base);
        SJ outputs[1] = {&out->base};
        AHXSJD ahx = AHXSJD_Create(&in->base, 1, outputs, work, sizeof work);
        AHXSJD_SetInputEnded(ahx, 1);
        AHXSJD_Start(ahx);
        state.ResumeTiming();
        while (AHXSJD_GetStat(ahx) != kAhxsjdFinished) {
            AHXSJD_ExecServer(ahx);
            CriSjChunk c;
            criSj_GetAllData(&ring->base, &c);
            criSj_PutChunk(&ring->base, 0, &c);
            if (c.size == 0 && AHXSJD_GetStat(ahx) == kAhxsjdDecoding && criSj_GetDataSize(&uni->base) == 0 &&
                AHXSJD_GetDecodedSamples(ahx) >= samples) {
                break;
            }
        }
        state.PauseTiming();
        AHXSJD_Destroy(ahx);
        referenceSeconds += ReferenceSeconds(AhxFrames(seconds));
        state.ResumeTiming();
    }
    state.counters["Msamples_per_s"] =
        benchmark::Counter(static_cast<double>(samples) * state.iterations() / 1e6, benchmark::Counter::kIsRate);
    state.counters["reference_Msamples_per_s"] =
        referenceSeconds > 0 ? static_cast<double>(samples) * state.iterations() / 1e6 / referenceSeconds : 0.0;
    AHXSJD_Finish();
}
BENCHMARK(BM_AhxDecode)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_HeapMixed(benchmark::State& state) {
    static std::vector<uint8_t> arena(4 << 20);
    criHeap_Initialize();
    CriHeap heap = criHeap_Create(arena.data(), static_cast<int32_t>(arena.size()));
    void* fixed[64];
    void* temp[64];
    int64_t allocations = 0;
    const auto start = Clock::now();
    for (auto _ : state) {
        for (int i = 0; i < 64; ++i) {
            fixed[i] = criHeap_AllocFix(heap, 64 + 16 * (i % 7), "fixed", 8);
            temp[i] = criHeap_AllocTemp(heap, 256 + 32 * (i % 5), "temp", 16);
        }
        for (int i = 0; i < 64; i += 2) criHeap_Free(heap, fixed[i]);
        for (int i = 63; i >= 0; --i) criHeap_Free(heap, temp[i]);
        for (int i = 1; i < 64; i += 2) criHeap_Free(heap, fixed[i]);
        allocations += 128;
    }
    // Frees are counted in the time: one free per allocation.
    state.counters["ns_per_alloc"] = Seconds(start, Clock::now()) * 1e9 / static_cast<double>(allocations);
    criHeap_Finalize();
}
BENCHMARK(BM_HeapMixed);

void BM_UtfLookup(benchmark::State& state) {
    fixture::UtfTableBuilder b("Cues");
    std::vector<fixture::UtfValue> names, ids;
    for (int i = 0; i < 1000; ++i) {
        names.push_back(fixture::UtfText("cue_" + std::to_string((i * 7919) % 1000)));
        ids.push_back(fixture::UtfInt(static_cast<uint64_t>(i)));
    }
    b.AddColumn("name", fixture::UtfType::kString, {}, names);
    b.AddColumn("id", fixture::UtfType::kUint32, {}, ids);
    const std::vector<uint8_t> image = b.Build(1000);
    static std::vector<uint8_t> arena(1 << 20);
    criHeap_Initialize();
    CriHeap heap = criHeap_Create(arena.data(), static_cast<int32_t>(arena.size()));
    CriUtfRtv* t = criUtfRtv_CreateOnHeapFix(heap, image.data(), static_cast<uint32_t>(image.size()));
    if (state.range(0) == 1) criUtfRtv_CreateIndex(t, 0, 0);
    std::vector<std::string> keys;
    for (int i = 0; i < 1000; ++i) keys.push_back("cue_" + std::to_string(i));
    size_t k = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(criUtfRtv_FindRowByString(t, 0, keys[k].c_str()));
        k = (k + 1) % keys.size();
    }
    state.counters["lookups_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    criUtfRtv_Destroy(t);
    criHeap_Finalize();
}
BENCHMARK(BM_UtfLookup)->Arg(0)->Arg(1);

}  // namespace
