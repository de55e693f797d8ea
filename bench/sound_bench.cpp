// The sound layer's per-frame update with every channel busy, the ring joint's
// put and get beside a plain copy, and mixing 1, 3 and 6 streams into one
// 512-sample block (10.67 ms of output at 48,000 Hz).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "cri/adx/adxt.h"
#include "cri/adx/sj.h"
#include "src/kernel/memory.h"
#include "src/sound/sound.h"

namespace {

void BM_UpdateSoundAllChannelsBusy(benchmark::State& state) {
    InstallAllocatorTable();
    static const SeEntry rows[1] = {{5, 10, 0, 0, 1, 0}};
    static const SeTable table{1, rows};
    InitSound();
    SoundEffectTables[0] = &table;
    for (uint32_t i = 0; i < kSoundChannels; ++i) HoldSoundEffect(0, i + 1, 0);
    for (auto _ : state) {
        UpdateSound();
        benchmark::ClobberMemory();
    }
    state.counters["busy"] = BusySoundChannels();
    StopAllSoundEffects();
    SoundEffectTables[0] = nullptr;
}
BENCHMARK(BM_UpdateSoundAllChannelsBusy)->Unit(benchmark::kMicrosecond);

constexpr int32_t kRing = 64 * 1024;
constexpr int32_t kPiece = 4096;

void BM_RingJointPutGet(benchmark::State& state) {
    SJ_Init();
    SJRBF_Init();
    std::vector<uint8_t> buffer(kRing + kPiece), source(kPiece, 7), sink(kPiece);
    SJ sj = SJRBF_Create(buffer.data(), kRing, kPiece);
    for (auto _ : state) {
        SjChunk ck;
        SJ_GetChunk(sj, kSjLineFree, kPiece, &ck);
        std::memcpy(ck.data, source.data(), ck.length);
        SJ_PutChunk(sj, kSjLineData, &ck);
        SJ_GetChunk(sj, kSjLineData, kPiece, &ck);
        std::memcpy(sink.data(), ck.data, ck.length);
        SJ_PutChunk(sj, kSjLineFree, &ck);
        benchmark::DoNotOptimize(sink.data());
    }
    state.SetBytesProcessed(state.iterations() * kPiece);
    SJ_Destroy(sj);
    SJRBF_Finish();
    SJ_Finish();
}
BENCHMARK(BM_RingJointPutGet);

void BM_PlainCopy(benchmark::State& state) {
    std::vector<uint8_t> source(kPiece, 7), middle(kPiece), sink(kPiece);
    for (auto _ : state) {
        std::memcpy(middle.data(), source.data(), kPiece);
        std::memcpy(sink.data(), middle.data(), kPiece);
        benchmark::DoNotOptimize(sink.data());
    }
    state.SetBytesProcessed(state.iterations() * kPiece);
}
BENCHMARK(BM_PlainCopy);

// n stereo 16-bit streams at 44,100 Hz (resampled) from memory joints, restarted
// when they end.
void BM_MixStreams(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    SJ_Init();
    SJMEM_Init();
    ADXT_Init();
    std::vector<uint8_t> pcm(44100 * 4);
    for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<uint8_t>(i * 13);
    std::vector<std::vector<uint8_t>> works(n, std::vector<uint8_t>(AdxtWorkSize(2)));
    std::vector<ADXT> players(n);
    std::vector<SJ> joints(n);
    for (int i = 0; i < n; ++i) {
        players[i] = ADXT_Create(2, works[i].data(), static_cast<int32_t>(works[i].size()));
        joints[i] = SJMEM_Create(pcm.data(), static_cast<int32_t>(pcm.size()));
        ADXT_SetDecMode(players[i], kAdxtDecModePcm);
        adxt_SetOutSfreq(players[i], 44100);
        adxt_SetOutNch(players[i], 2);
        ADXT_StartSj(players[i], joints[i]);
        ADXT_TermSupply(players[i]);
    }
    std::vector<float> out(512 * 2);
    for (auto _ : state) {
        ADXT_RenderOutput(out.data(), 512, 2);
        benchmark::DoNotOptimize(out.data());
        state.PauseTiming();
        for (int i = 0; i < n; ++i) {
            if (ADXT_GetStat(players[i]) == kAdxtStatPlayEnd) {
                SJ_Reset(joints[i]);
                ADXT_StartSj(players[i], joints[i]);
                ADXT_TermSupply(players[i]);
            }
        }
        state.ResumeTiming();
    }
    state.counters["block_ms"] = 512.0 * 1000.0 / kAdxtOutputRate;
    ADXT_Finish();
    for (SJ sj : joints) SJ_Destroy(sj);
    SJMEM_Finish();
    SJ_Finish();
}
BENCHMARK(BM_MixStreams)->Arg(1)->Arg(3)->Arg(6)->Unit(benchmark::kMicrosecond);

}  // namespace
