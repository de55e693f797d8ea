// The renderer's signal graph, each beside a plain multiply-add loop over the same
// buffers (timed in the same run):
//   BM_DefaultEffector/1   one 128-sample block of the default effector (echo and
//                          reverb) during a loud input; /0 during the silent tail
//                          that follows it (must be no slower: no denormals)
//   BM_PreMix100Voices     100 stereo voices through the pre mixer by the default
//                          map (6 gains) and two sends; voices_per_ms_audio is how
//                          many voices one millisecond of output can mix per ms of
//                          CPU
//   BM_ApplyReverb100m     ApplyReverbParameters at a 100 m room beside the output
//                          period of 10.67 ms (512 samples at 48 kHz)
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "bench/side_timer.h"
#include "cri/audio/sr_effect.h"
#include "cri/audio/sr_mixer.h"
#include "cri/base/cri_heap.h"

namespace {

struct Arena {
    explicit Arena(int32_t size) : memory(static_cast<uint8_t*>(std::aligned_alloc(4096, static_cast<size_t>(size)))) {
        criHeap_Initialize();
        heap = criHeap_Create(memory, size);
    }
    ~Arena() {
        criHeap_Finalize();
        std::free(memory);
    }
    uint8_t* memory;
    CriHeap heap;
};

class NoiseSource : public CriSrBlock {
public:
    NoiseSource(CriHeap heap, const char* name) : CriSrBlock(heap, name) {}
    void Process(CriSrChannelBlock* out) override {
        for (uint32_t c = 0; c < channels && c < out->capacity; ++c) {
            for (uint32_t i = 0; i < out->samples; ++i) {
                seed = seed * 1664525u + 1013904223u;
                out->channels[c][i] = loud ? static_cast<float>(static_cast<int32_t>(seed)) * 4.6e-10f : 0.0f;
            }
            out->flags[c] = loud ? 1 : 0;
        }
        out->inUse = channels;
    }
    uint32_t channels = 2;
    bool loud = true;
    uint32_t seed = 1;
};

// The reference: out += g * in over `channels` blocks of 128.
double MultiplyAddSeconds(std::vector<float>& out, const std::vector<float>& in, int repeats) {
    const auto t0 = SideTimer::Clock::now();
    for (int r = 0; r < repeats; ++r) {
        for (size_t i = 0; i < out.size(); ++i) out[i] += 0.5f * in[i];
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    return std::chrono::duration<double>(SideTimer::Clock::now() - t0).count();
}

void BM_DefaultEffector(benchmark::State& state) {
    Arena arena(8 << 20);
    auto* src = criSrBlock_New<NoiseSource>(arena.heap, "noise", 8, "NOISE");
    CriSrDefaultEffector* fx = criSrDefaultEffector_Create(arena.heap, "DEFAULT_EFFECTOR");
    CriSrBlockConnector* sink = criSrBlockConnector_Create(arena.heap, "SINK");
    criSrBlock_Connect(src, fx);
    criSrBlock_Connect(fx, sink);
    CriSrBlock8 b;
    criSrChannelBlock_Prepare(&b);
    for (int k = 0; k < 375; ++k) sink->Process(&b.block);  // a second of loud input
    src->loud = state.range(0) != 0;
    if (!src->loud) {
        for (int k = 0; k < 375 * 3; ++k) sink->Process(&b.block);  // deep into the tail
    }
    std::vector<float> in(2 * 128, 0.25f), out(2 * 128, 0.0f);
    SideTimer graph, reference;
    for (auto _ : state) {
        const auto t0 = SideTimer::Clock::now();
        sink->Process(&b.block);
        benchmark::DoNotOptimize(b.block.channels[0][5]);
        const auto t1 = SideTimer::Clock::now();
        graph.Add(t0, t1);
        reference.total += MultiplyAddSeconds(out, in, 1);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["block_us"] = graph.total * 1e6 / n;
    state.counters["madd_block_us"] = reference.total * 1e6 / n;
    state.counters["budget_us"] = 128.0 * 1e6 / 48000.0;
    state.SetLabel(src->loud ? "loud input" : "silent tail");
}
BENCHMARK(BM_DefaultEffector)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

void BM_PreMix100Voices(benchmark::State& state) {
    Arena arena(8 << 20);
    CriSrMasterMixerPre* pre = criSrMasterMixerPre_Create(arena.heap, "MMIXPRE", 100, nullptr);
    std::vector<NoiseSource*> voices;
    std::vector<CriSrMixInput> inputs(100);
    for (int v = 0; v < 100; ++v) {
        voices.push_back(criSrBlock_New<NoiseSource>(arena.heap, "voice", 8, "VOICE"));
        CriSrMixInput& in = inputs[static_cast<size_t>(v)];
        in = CriSrMixInput{};
        in.source = voices.back();
        // Stereo by the default map: L to 0, 2, 4; R to 1, 3, 4 (6 gains), two sends.
        const int map[6][2] = {{0, 0}, {0, 2}, {0, 4}, {1, 1}, {1, 3}, {1, 4}};
        for (const auto& m : map) in.targetMatrix[m[0] * 8 + m[1]] = in.currentMatrix[m[0] * 8 + m[1]] = 0.5f;
        in.targetSends[0] = in.currentSends[0] = 0.3f;
        in.targetSends[1] = in.currentSends[1] = 0.2f;
        pre->AddInput(&in, static_cast<uint32_t>(v));
    }
    CriSrBlock16 out;
    criSrChannelBlock_Prepare(&out);
    std::vector<float> ref(8 * 128, 0.1f), acc(8 * 128, 0.0f);
    SideTimer mix, reference;
    for (auto _ : state) {
        const auto t0 = SideTimer::Clock::now();
        pre->Process(&out.block);
        benchmark::DoNotOptimize(out.block.channels[0][5]);
        const auto t1 = SideTimer::Clock::now();
        mix.Add(t0, t1);
        reference.total += MultiplyAddSeconds(acc, ref, 100);  // 100 x 8 channels x 128
    }
    const double n = static_cast<double>(state.iterations());
    const double blockSeconds = mix.total / n;
    state.counters["block_us"] = blockSeconds * 1e6;
    state.counters["madd_100x8_block_us"] = reference.total * 1e6 / n;
    // Voices that one ms of CPU mixes for one ms of audio (a block is 2.67 ms).
    state.counters["voices_per_ms_audio"] = 100.0 * (128.0 / 48.0) / (blockSeconds * 1e3);
}
BENCHMARK(BM_PreMix100Voices)->Unit(benchmark::kMicrosecond);

void BM_ApplyReverb100m(benchmark::State& state) {
    Arena arena(16 << 20);
    CriSrReverb* rvb = criSrReverb_Create(arena.heap, "RVB");
    rvb->SetRoomSize(100.0f, 0.5f);
    std::vector<float> in(8 * 128, 0.25f), out(8 * 128, 0.0f);
    SideTimer apply, reference;
    for (auto _ : state) {
        const auto t0 = SideTimer::Clock::now();
        benchmark::DoNotOptimize(rvb->Apply());
        const auto t1 = SideTimer::Clock::now();
        apply.Add(t0, t1);
        reference.total += MultiplyAddSeconds(out, in, 1);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["apply_ms"] = apply.total * 1e3 / n;
    state.counters["madd_8x128_us"] = reference.total * 1e6 / n;
    state.counters["output_period_ms"] = 512.0 * 1e3 / 48000.0;
}
BENCHMARK(BM_ApplyReverb100m)->Unit(benchmark::kMillisecond);

}  // namespace
