// The audio object model's per-frame voice work, beside a plain copy of the same
// number of parameter blocks (timed in the same run):
//   BM_VoiceStep100   100 looping mono PCM voices in one voice manager: per frame
//                     the manager's step (every voice executed: timers, the memory
//                     source's feed, its state) under both renderer locks, then a
//                     parameter update pushed to every voice. step_us and update_us
//                     are one frame; copy_100_blocks_us copies 100 parameter
//                     blocks. One 128-sample block is rendered between frames,
//                     outside the timed part, so the sources keep moving.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/side_timer.h"
#include "cri/audio/au_voice_manager.h"
#include "tools/fixture/adx_encoder.h"
#include "tools/fixture/utf_writer.h"

namespace {

std::vector<uint8_t> LoopingTable() {
    std::vector<int16_t> pcm(4800);
    for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<int16_t>((i * 97) % 8000 - 4000);
    fixture::UtfTableBuilder b("Waveform");
    const std::vector<uint8_t> block = fixture::WriteLpcmElement(1, 48000, 2, pcm);
    b.AddColumn("data", fixture::UtfType::kVLData, {}, {fixture::UtfData(block)});
    b.AddColumn("loop", fixture::UtfType::kUint32, {}, {fixture::UtfInt(1)});
    return b.Build(1);
}

void BM_VoiceStep100(benchmark::State& state) {
    constexpr int32_t kArena = 24 << 20;
    constexpr uint32_t kVoices = 100;
    auto* memory = static_cast<uint8_t*>(std::aligned_alloc(4096, kArena));
    criHeap_Initialize();
    CriHeap heap = criHeap_Create(memory, kArena);
    int32_t err = 0;
    CriSoundRendererBasic* renderer = criSoundRendererBasic_CreateDefault(heap, &err);
    CriAuTimerManager* timers = criAuTimerManager_Create(heap);
    const CriAuVoiceOwner owner{heap, renderer->GetObjMaster(), timers};
    CriAuVoiceManagerLoc* manager = CriAuVoiceManagerLoc::Create(&owner);
    const std::vector<uint8_t> table = LoopingTable();
    std::vector<CriAuParameterBlock> blocks(kVoices);
    for (uint32_t v = 0; v < kVoices; ++v) {
        CriAuParameterBlock& b = blocks[v];
        criAuParameterBlock_SetDefaults(&b);
        b.w[kCriAuPbCodec].u = 2;
        b.w[kCriAuPbData].p = const_cast<uint8_t*>(table.data());
        b.w[kCriAuPbDataSize].u = static_cast<uint32_t>(table.size());
        b.w[kCriAuPbChannels].u = 1;
        b.w[kCriAuPbRate].f = 48000.0f;
        b.w[kCriAuPbVolume].f = 0.01f;
        b.w[kCriAuPbEnvelope + 5].f = 1.0f;
        b.w[kCriAuPbOutputLevels + (v & 3)].f = 1.0f;
        manager->CreateVoice(&b, v + 1);
    }
    CriSrObjMaster* m = renderer->GetObjMaster();
    std::vector<float> planes[2] = {std::vector<float>(128), std::vector<float>(128)};
    float* buffers[2] = {planes[0].data(), planes[1].data()};
    std::vector<CriAuParameterBlock> copies(kVoices);
    SideTimer step, update, copy;
    for (auto _ : state) {
        renderer->Execute(2, 128, buffers, nullptr);
        timers->SetTime(renderer->GetTimerManager()->Read());
        const auto t0 = SideTimer::Clock::now();
        m->LockGraph();
        m->LockVoices();
        manager->Step();
        m->UnlockVoices();
        m->UnlockGraph();
        const auto t1 = SideTimer::Clock::now();
        step.Add(t0, t1);
        for (uint32_t v = 0; v < kVoices; ++v) manager->UpdateVoices(&blocks[v], v + 1);
        update.Add(t1, SideTimer::Clock::now());
        const auto c0 = SideTimer::Clock::now();
        for (uint32_t v = 0; v < kVoices; ++v) std::memcpy(&copies[v], &blocks[v], sizeof(CriAuParameterBlock));
        benchmark::DoNotOptimize(copies.data());
        benchmark::ClobberMemory();
        copy.Add(c0, SideTimer::Clock::now());
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["step_us"] = step.total * 1e6 / n;
    state.counters["update_us"] = update.total * 1e6 / n;
    state.counters["copy_100_blocks_us"] = copy.total * 1e6 / n;
    state.counters["voices_active"] = manager->CountActiveVoices();
    manager->Destroy();
    renderer->Destroy(nullptr);
    criAuTimerManager_Destroy(heap, timers);
    criHeap_Finalize();
    std::free(memory);
}
BENCHMARK(BM_VoiceStep100)->Unit(benchmark::kMicrosecond);

}  // namespace
