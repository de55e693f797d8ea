// The sound renderer's render call with 0, 16, 64 and 100 looping stereo PCM
// voices, effects on and off: time per 128-sample block (2.67 ms of output at
// 48,000 Hz), voices mixed per millisecond of audio and the real-time factor,
// beside a plain multiply-add of the same voices' samples into six planes.
#include <benchmark/benchmark.h>

#include <vector>

#include "cri/audio/sr_renderer.h"
#include "cri/audio/sr_voice_source.h"
#include "tools/fixture/adx_encoder.h"
#include "tools/fixture/utf_writer.h"

namespace {

constexpr double kBlockMs = 128.0 / 48.0;

std::vector<uint8_t> LoopingTable() {
    std::vector<int16_t> pcm(2 * 4800);
    for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<int16_t>((i * 97) % 16000 - 8000);
    fixture::UtfTableBuilder b("Waveform");
    b.AddColumn("data", fixture::UtfType::kVLData, {}, {fixture::UtfData(fixture::WriteLpcmElement(2, 48000, 4, pcm))});
    b.AddColumn("loop", fixture::UtfType::kUint32, {}, {fixture::UtfInt(1)});
    return b.Build(1);
}

void BM_RendererExecute(benchmark::State& state) {
    const int voices = static_cast<int>(state.range(0));
    const bool effects = state.range(1) != 0;
    std::vector<uint8_t> arena(12 << 20);
    CriHeap heap = criHeap_Create(arena.data(), static_cast<int32_t>(arena.size()));
    CriSoundRendererBasic* r = criSoundRendererBasic_CreateDefault(heap, nullptr);
    r->SetEffectEnable(effects ? 1 : 0, nullptr);
    CriSrObjMaster* master = r->GetObjMaster();
    const std::vector<uint8_t> table = LoopingTable();
    std::vector<CriSrVoice*> sources;
    master->LockVoices();
    for (int i = 0; i < voices; ++i) {
        CriSrVoiceConfig c{};
        c.master = master;
        c.channels = 2;
        c.rate = 48000.0f;
        c.codec = 2;
        c.data = table.data();
        c.size = static_cast<uint32_t>(table.size());
        CriSrVoice* v = criSrVoiceMemory_Create(c);
        v->SetChannelLevel(0, 0.01f);
        v->SetChannelLevel(1, 0.01f);
        v->SetSendLevel(0, 0.1f);
        v->StartVoice();
        sources.push_back(v);
    }
    master->UnlockVoices();
    std::vector<float> planes(6 * 128);
    float* buffers[6];
    for (int c = 0; c < 6; ++c) buffers[c] = planes.data() + c * 128;
    int n = 0;
    for (auto _ : state) {
        if ((n++ & 3) == 0) {
            master->LockVoices();
            for (CriSrVoice* v : sources) v->ServerStep();
            master->UnlockVoices();
        }
        r->Execute(6, 128, buffers, nullptr);
        benchmark::ClobberMemory();
    }
    state.counters["voices_per_ms"] =
        benchmark::Counter(voices * kBlockMs * state.iterations() / 1000.0, benchmark::Counter::kIsRate);
    state.counters["realtime_x"] =
        benchmark::Counter(kBlockMs * state.iterations() / 1000.0, benchmark::Counter::kIsRate);
    for (CriSrVoice* v : sources) v->Destroy();
    r->Destroy(nullptr);
}
BENCHMARK(BM_RendererExecute)
    ->ArgsProduct({{0, 16, 64, 100}, {0, 1}})
    ->ArgNames({"voices", "effects"})
    ->Unit(benchmark::kMicrosecond);

void BM_PlainMultiplyAdd(benchmark::State& state) {
    const int voices = static_cast<int>(state.range(0));
    std::vector<float> in(2 * 128 * 100, 0.25f), out(6 * 128);
    for (auto _ : state) {
        std::fill(out.begin(), out.end(), 0.0f);
        for (int v = 0; v < voices; ++v) {
            const float* s = in.data() + v * 256;
            for (int c = 0; c < 4; ++c)
                for (int i = 0; i < 128; ++i) out[c * 128 + i] += 0.5f * s[(c & 1) * 128 + i];
        }
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PlainMultiplyAdd)->Arg(0)->Arg(16)->Arg(64)->Arg(100)->Unit(benchmark::kMicrosecond);

}  // namespace
