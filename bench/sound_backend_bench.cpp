// The sound back end's frame step with 59 busy players, beside a plain copy of
// the players' parameter packets (timed in the same run):
//   BM_BackendFrame59  the back end's 59 players on its library object, 100
//                      looping mono PCM voices (41 cues of two voices, 18 of one),
//                      started through their requests. Per frame: every request
//                      flagged with a new volume and angle, then UpdateSoundBackend
//                      (criAuObj_ExecuteAll, one 128-sample output step rendering
//                      the voices, the requests to their players, every player's
//                      Update). frame_us is one frame; copy_59_packets_us copies 59
//                      packets. The device's pull of the block is outside the
//                      timed part.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/side_timer.h"
#include "cri/adx/adxm.h"
#include "cri/audio/au_object.h"
#include "port/cri_smp_sound_output.h"
#include "port/sound_backend.h"
#include "tools/fixture/csb_writer.h"

namespace {

std::vector<uint8_t> Bank() {
    std::vector<int16_t> pcm(4800);
    for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<int16_t>((i * 97) % 8000 - 4000);
    fixture::CsbSheet s;
    s.cues.push_back({"one", 1, "one_syn"});
    s.cues.push_back({"two", 2, "two_syn"});
    for (const char* name : {"a_syn", "b_syn", "one_syn"})
        s.synths.push_back(
            fixture::CsbPrimitive(name, "wave").Set(52, 1000).Set(53, 1000).Set(81, 1000).Set(82, 1000).Set(83, 1000));
    s.synths.push_back(fixture::CsbComplex("two_syn", 0, {"a_syn", "b_syn"}));
    s.elements.push_back({"wave", fixture::CsbPcmBlockTable(1, 48000, pcm, true), 5, 1, 0, 48000, 4800});
    s.groups.push_back({"g", 200});
    return fixture::BuildSoundBank({{5, fixture::BuildCsb(s)}});
}

void BM_BackendFrame59(benchmark::State& state) {
    StartSoundFramework(nullptr, false, SoundOutput::None);
    if (!InitSoundBackend()) {
        state.SkipWithError("the back end did not start");
        StopSoundFramework();
        return;
    }
    const std::vector<uint8_t> bank = Bank();
    LoadSoundBankData(bank.data(), static_cast<uint32_t>(bank.size()));
    for (int32_t i = 0; i < kSoundBackendPlayers; ++i) {
        VoiceRequest* r = SoundBackendRequest(i);
        *r = VoiceRequest{kVoiceRequestCue | kVoiceRequestVolume | kVoiceRequestPan | kVoiceRequestStart,
                          i < 41 ? 2u : 1u,
                          5,
                          0.01f,
                          0.0f,
                          0.0f};
    }
    UpdateSoundBackend();
    CriSmpSoundOutput* output = SoundBackendOutput();
    std::vector<float> block(6 * 128);
    std::vector<CriAuParameterBlock> copies(kSoundBackendPlayers);
    SideTimer frame, copy;
    uint32_t tick = 0;
    for (auto _ : state) {
        const float angle = static_cast<float>(++tick % 90);
        const auto t0 = SideTimer::Clock::now();
        for (int32_t i = 0; i < kSoundBackendPlayers; ++i) {
            VoiceRequest* r = SoundBackendRequest(i);
            r->volume = 0.01f;
            r->angle = angle;
            r->flags |= kVoiceRequestVolume | kVoiceRequestPan;
        }
        UpdateSoundBackend();
        frame.Add(t0, SideTimer::Clock::now());
        const auto c0 = SideTimer::Clock::now();
        for (int32_t i = 0; i < kSoundBackendPlayers; ++i)
            std::memcpy(&copies[static_cast<size_t>(i)], &SoundBackendPlayer(i)->Params(), sizeof(CriAuParameterBlock));
        benchmark::DoNotOptimize(copies.data());
        benchmark::ClobberMemory();
        copy.Add(c0, SideTimer::Clock::now());
        output->Mix(block.data(), 128, 6);
    }
    const double n = static_cast<double>(state.iterations());
    int32_t err = 0;
    state.counters["frame_us"] = frame.total * 1e6 / n;
    state.counters["copy_59_packets_us"] = copy.total * 1e6 / n;
    state.counters["voices_active"] = SoundBackendObject()->GetNumActiveVoices(&err);
    state.counters["busy"] = SoundBackendObject()->IsBusy(&err);
    ExitSoundBackend();
    StopSoundFramework();
}
BENCHMARK(BM_BackendFrame59)->Unit(benchmark::kMicrosecond);

}  // namespace
