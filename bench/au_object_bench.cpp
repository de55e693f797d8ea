// The library's per-frame step with the sound back end's load, beside a plain copy
// of the players' parameter packets (timed in the same run):
//   BM_ObjectFrame59   59 busy players on one library object, 100 looping mono PCM
//                      voices (41 cues of two voices, 18 of one). Per frame:
//                      criAuObj_ExecuteAll (voice step under both renderer locks,
//                      the clock, every player's status), then every player's
//                      volume, pan and Update (its AISAC group and the synth tree
//                      into its voices). frame_us is one frame; copy_59_packets_us
//                      copies 59 packets. One 128-sample block is rendered between
//                      frames, outside the timed part.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/side_timer.h"
#include "cri/audio/au_object.h"
#include "tools/fixture/csb_writer.h"

namespace {

std::vector<uint8_t> Sheet() {
    std::vector<int16_t> pcm(4800);
    for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<int16_t>((i * 97) % 8000 - 4000);
    fixture::CsbSheet s;
    s.cues.push_back({"one", 1, "one_syn"});
    s.cues.push_back({"two", 2, "two_syn"});
    s.synths.push_back(fixture::CsbPrimitive("a_syn", "wave").Set(81, 1000).Set(82, 1000).Set(83, 1000));
    s.synths.push_back(fixture::CsbPrimitive("b_syn", "wave").Set(81, 1000).Set(82, 1000).Set(83, 1000));
    s.synths.push_back(fixture::CsbPrimitive("one_syn", "wave").Set(81, 1000).Set(82, 1000).Set(83, 1000));
    s.synths.push_back(fixture::CsbComplex("two_syn", 0, {"a_syn", "b_syn"}));
    s.elements.push_back({"wave", fixture::CsbPcmBlockTable(1, 48000, pcm, true), 5, 1, 0, 48000, 4800});
    s.groups.push_back({"g", 200});
    return fixture::BuildCsb(s);
}

void BM_ObjectFrame59(benchmark::State& state) {
    constexpr int32_t kArena = 24 << 20;
    constexpr uint32_t kPlayers = 59;
    auto* memory = static_cast<uint8_t*>(std::aligned_alloc(4096, kArena));
    criHeap_Initialize();
    CriHeap heap = criHeap_Create(memory, kArena);
    int32_t err = 0;
    CriSoundRendererBasic* renderer = criSoundRendererBasic_CreateDefault(heap, &err);
    CriAuObjLoc* obj = criAuObj_Create(heap, renderer, "Tutorial", &err);
    const std::vector<uint8_t> csb = Sheet();
    CriAuCueSheetLoc* sheet = criAuCueSheet_Create(heap, &err);
    sheet->LoadFromMemory(csb.data(), static_cast<uint32_t>(csb.size()), &err);
    obj->AttachCueSheet(sheet, &err);
    std::vector<CriAuCuePlayerLoc*> players;
    for (uint32_t i = 0; i < kPlayers; ++i) {
        CriAuCuePlayerLoc* p = criAuPlayer_Create(obj, &err);
        p->SetCueById(i < 41 ? 2 : 1, sheet, &err);
        p->SetVolume(0.01f, &err);
        p->Start(&err);
        players.push_back(p);
    }
    std::vector<float> planes[2] = {std::vector<float>(128), std::vector<float>(128)};
    float* buffers[2] = {planes[0].data(), planes[1].data()};
    std::vector<CriAuParameterBlock> copies(kPlayers);
    SideTimer frame, copy;
    uint32_t tick = 0;
    for (auto _ : state) {
        renderer->Execute(2, 128, buffers, nullptr);
        const auto t0 = SideTimer::Clock::now();
        criAuObj_ExecuteAll(&err);
        const float angle = static_cast<float>(++tick % 90);
        for (CriAuCuePlayerLoc* p : players) {
            p->SetVolume(0.01f, &err);
            p->SetPan3dAngle(angle, 0.0f, &err);
            p->Update(&err);
        }
        frame.Add(t0, SideTimer::Clock::now());
        const auto c0 = SideTimer::Clock::now();
        for (uint32_t i = 0; i < kPlayers; ++i)
            std::memcpy(&copies[i], &players[i]->Params(), sizeof(CriAuParameterBlock));
        benchmark::DoNotOptimize(copies.data());
        benchmark::ClobberMemory();
        copy.Add(c0, SideTimer::Clock::now());
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["frame_us"] = frame.total * 1e6 / n;
    state.counters["copy_59_packets_us"] = copy.total * 1e6 / n;
    state.counters["voices_active"] = obj->GetNumActiveVoices(&err);
    state.counters["busy"] = obj->IsBusy(&err);
    obj->StopAll(1, &err);
    obj->Destroy(&err);
    sheet->Destroy(&err);
    renderer->Destroy(nullptr);
    criHeap_Finalize();
    std::free(memory);
}
BENCHMARK(BM_ObjectFrame59)->Unit(benchmark::kMicrosecond);

}  // namespace
