// Voice chains through the pre mixer, beside a plain multiply-add loop over the
// same buffers (timed in the same run):
//   BM_Voices64   64 mono ADX voices (half at 24 kHz, half at 44.1 kHz) with pitch,
//                 an envelope and the band-pass on, decoded and pulled through the
//                 pre mixer in 128-sample frames. block_us is one frame;
//                 voices_per_ms_audio is how many such voices one ms of CPU serves
//                 per ms of output. The voices' joints are topped up between frames,
//                 outside the timed part.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/side_timer.h"
#include "cri/audio/sr_voice_core.h"
#include "cri/base/cri_heap.h"
#include "tools/fixture/adx_encoder.h"

namespace {

struct Feed {
    CriSjRbf* joint;
    const std::vector<uint8_t>* stream;
    size_t at;
    void TopUp() {
        for (;;) {
            CriSjChunk c;
            criSj_GetAllFree(&joint->base, &c);
            if (c.size == 0) return;
            const uint32_t n = std::min<uint32_t>(c.size, static_cast<uint32_t>(stream->size() - at));
            std::memcpy(c.data, stream->data() + at, n);
            criSj_CommitData(&joint->base, &c, n);
            at = (at + n) % stream->size();
        }
    }
};

std::vector<uint8_t> Tone(int32_t rate) {
    std::vector<float> pcm(static_cast<size_t>(rate));
    for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = 0.4f * static_cast<float>(std::sin(i * 2.0 * M_PI * 440.0 / rate));
    fixture::AdxOptions o;
    o.rate = rate;
    return fixture::EncodeAdx({pcm}, o);
}

void BM_Voices64(benchmark::State& state) {
    constexpr int32_t kArena = 16 << 20;
    auto* memory = static_cast<uint8_t*>(std::aligned_alloc(4096, kArena));
    criHeap_Initialize();
    CriHeap heap = criHeap_Create(memory, kArena);
    CriSrMasterMixerPre* pre = criSrMasterMixerPre_Create(heap, "MMIXPRE", 64, nullptr);
    const std::vector<uint8_t> streams[2] = {Tone(24000), Tone(44100)};
    std::vector<Feed> feeds;
    std::vector<CriSrVoiceCoreSj*> voices;
    uint32_t active[64] = {};
    for (int v = 0; v < 64; ++v) {
        const int kind = v & 1;
        CriSjRbf* joint = criSjRbf_CreateOnHeapDefault(heap, 8192, 0, 4);
        feeds.push_back({joint, &streams[kind], 0});
        feeds.back().TopUp();
        CriSrVoiceCoreSjParams p{
            pre,        heap,          heap, &joint->base, 1, kind ? 44100.0f : 24000.0f, static_cast<uint32_t>(v),
            &active[v], kCriAcCodecAdx};
        CriSrVoiceCoreSj* voice = criSrVoiceCoreSj_Create(p);
        CriSrVocCore* core = voice->Core();
        core->SetPitch(100.0f);
        core->SetEnvelope(0, 10, 0, 100, 50, 0.8f);
        core->SetBandPass(0.1f, 0.8f);
        core->SetMatrixLevel(0, v & 7, 0.2f);
        core->KeyOn();
        voices.push_back(voice);
    }
    CriSrBlock16 out;
    criSrChannelBlock_Prepare(&out);
    std::vector<float> ref(128, 0.1f), acc(128, 0.0f);
    SideTimer mix, reference;
    for (auto _ : state) {
        for (Feed& f : feeds) f.TopUp();
        const auto t0 = SideTimer::Clock::now();
        pre->Process(&out.block);
        benchmark::DoNotOptimize(out.block.channels[0][5]);
        const auto t1 = SideTimer::Clock::now();
        mix.Add(t0, t1);
        const auto r0 = SideTimer::Clock::now();
        for (int v = 0; v < 64; ++v) {
            for (size_t i = 0; i < acc.size(); ++i) acc[i] += 0.5f * ref[i];
            benchmark::DoNotOptimize(acc.data());
            benchmark::ClobberMemory();
        }
        reference.Add(r0, SideTimer::Clock::now());
    }
    const double n = static_cast<double>(state.iterations());
    const double blockSeconds = mix.total / n;
    state.counters["block_us"] = blockSeconds * 1e6;
    state.counters["madd_64x128_us"] = reference.total * 1e6 / n;
    state.counters["voices_per_ms_audio"] = 64.0 * (128.0 / 48.0) / (blockSeconds * 1e3);
    double sounding = 0;
    for (uint32_t a : active) sounding += a;
    state.counters["voices_sounding"] = sounding;
    for (CriSrVoiceCoreSj* v : voices) v->Destroy();
    criHeap_Finalize();
    std::free(memory);
}
BENCHMARK(BM_Voices64)->Unit(benchmark::kMicrosecond);

}  // namespace
