// ADX, AHX and PCM streams over arbitrary bytes, through the two ways the game
// decodes them. The first byte picks the way and its settings; the rest is the
// stream.
//   way 0: a stream player as the game's music and voice tracks use one: a ring
//          joint of 64 KiB (+4 KiB) filled 16 sectors a server step as the file
//          stream does, the ADX and AHX decoders installed, rendered in output
//          blocks until the player ends, fails or stops making progress;
//   way 1: the same player in linear PCM mode (channels and rate from the first
//          byte), as movie sound uses it;
//   way 2: a voice's codec decoder (ADX, AHX or PCM sound elements), with the
//          voice's input ring for its channel count and its 1 KiB channel rings,
//          asked for a render block's samples at a time.
#include <algorithm>
#include <cstring>
#include <vector>

#include "cri/adx/adxt.h"
#include "cri/adx/sj.h"
#include "cri/audio/ac_decoder.h"
#include "cri/audio/sr_block.h"
#include "cri/audio/sr_voice_core.h"
#include "cri/audio/stream_decoders.h"
#include "cri/base/cri_error.h"
#include "cri/base/cri_heap.h"
#include "cri/base/cri_sj.h"

namespace {

constexpr int32_t kRingSize = 64 * 1024;  // the game's stream players
constexpr int32_t kRingExtra = 4096;
constexpr int32_t kSectorSize = 2048;
constexpr int32_t kSectorsPerStep = 16;
constexpr int32_t kOutputFrames = 1024;
constexpr int32_t kMaxSteps = 400;
constexpr int32_t kVoiceOutputBytes = 1024, kVoiceOutputExtra = 512;  // a voice's channel rings
constexpr int32_t kVoiceInputExtra = 144;
constexpr int32_t kRenderBlock = static_cast<int32_t>(kCriSrBlockSamples);  // a render block

struct Libraries {
    std::vector<uint8_t> arena = std::vector<uint8_t>(4 << 20);
    CriHeap heap = nullptr;
    Libraries() {
        criErr_SetCallback([](const char*, uintptr_t, uintptr_t, uintptr_t) {});
        SJ_Init();
        SJRBF_Init();
        SJMEM_Init();
        ADXT_Init();
        criAudio_InstallStreamDecoders();
        criHeap_Initialize();
        heap = criHeap_Create(arena.data(), static_cast<int32_t>(arena.size()));
    }
};

// Copies what the ring's free line takes, up to 16 sectors, as the file stream does.
size_t Fill(SJ sj, const uint8_t* data, size_t size, size_t fed) {
    int64_t thisStep = 0;
    while (fed < size && thisStep < int64_t{kSectorsPerStep} * kSectorSize) {
        const int64_t want = std::min<int64_t>(size - fed, int64_t{kSectorsPerStep} * kSectorSize - thisStep);
        SjChunk chunk;
        SJ_GetChunk(sj, kSjLineFree, static_cast<int32_t>(want), &chunk);
        if (chunk.length <= 0) break;
        std::memcpy(chunk.data, data + fed, static_cast<size_t>(chunk.length));
        SJ_PutChunk(sj, kSjLineData, &chunk);
        fed += static_cast<size_t>(chunk.length);
        thisStep += chunk.length;
    }
    return fed;
}

void PlayThroughAPlayer(const uint8_t* settings, const uint8_t* data, size_t size, bool pcm) {
    static std::vector<uint8_t> ring(kRingSize + kRingExtra);
    static std::vector<uint8_t> work(AdxtWorkSize(kAdxtMaxChannels));
    SJ sj = SJRBF_Create(ring.data(), kRingSize, kRingExtra);
    ADXT adxt = ADXT_Create(kAdxtMaxChannels, work.data(), static_cast<int32_t>(work.size()));
    if (sj == nullptr || adxt == nullptr) {
        if (adxt != nullptr) ADXT_Destroy(adxt);
        if (sj != nullptr) SJ_Destroy(sj);
        return;
    }
    if (pcm) {
        ADXT_SetDecMode(adxt, kAdxtDecModePcm);
        adxt_SetOutNch(adxt, 1 + ((settings[0] >> 2) & 1));
        static const int32_t kRates[4] = {48000, 44100, 22050, 8000};
        adxt_SetOutSfreq(adxt, kRates[(settings[0] >> 3) & 3]);
    }
    size_t fed = Fill(sj, data, size, 0);
    ADXT_StartSj(adxt, sj);
    std::vector<float> out(static_cast<size_t>(kOutputFrames) * 2);
    int64_t lastFrames = -1;
    int32_t idle = 0;
    for (int32_t step = 0; step < kMaxSteps; ++step) {
        fed = Fill(sj, data, size, fed);
        if (fed == size) ADXT_TermSupply(adxt);
        ADXT_ExecServer();
        ADXT_RenderOutput(out.data(), kOutputFrames, 2);
        const int32_t stat = ADXT_GetStat(adxt);
        if (stat == kAdxtStatPlayEnd || stat == kAdxtStatError || stat == kAdxtStatStop) break;
        int32_t samples = 0, rate = 0;
        ADXT_GetTime(adxt, &samples, &rate);
        idle = samples == lastFrames ? idle + 1 : 0;
        lastFrames = samples;
        if (idle > 8) break;
    }
    ADXT_Stop(adxt);
    ADXT_Destroy(adxt);
    SJ_Destroy(sj);
}

void DecodeAsAVoice(CriHeap heap, uint8_t setting, const uint8_t* data, size_t size) {
    const int32_t codec = (setting >> 2) % 3;
    const uint32_t channels = 1 + ((setting >> 4) & 7);
    const int32_t ringSize = criSrVoiceCoreSj_InputRingSize(channels, codec);
    CriSjRbf* input = criSjRbf_CreateOnHeapDefault(heap, ringSize, std::min(kVoiceInputExtra, ringSize), 4);
    CriSjRbf* outputs[kAdxMaxChannels] = {};
    bool ready = input != nullptr;
    for (uint32_t c = 0; ready && c < channels; ++c) {
        outputs[c] = criSjRbf_CreateOnHeapDefault(heap, kVoiceOutputBytes, kVoiceOutputExtra, 4);
        ready = outputs[c] != nullptr;
    }
    CriAcDecoder* decoder = ready ? criAcDecoder_Create(heap, codec) : nullptr;
    if (decoder != nullptr) {
        decoder->input = &input->base;
        for (uint32_t c = 0; c < channels; ++c) decoder->outputs[c] = &outputs[c]->base;
        decoder->Restart();
        size_t fed = 0;
        for (int32_t step = 0, idle = 0; step < 4 * kMaxSteps && idle < 3; ++step) {
            while (fed < size) {
                CriSjChunk c;
                criSj_GetAllFree(&input->base, &c);
                if (c.size == 0) break;
                const uint32_t n = static_cast<uint32_t>(std::min<size_t>(c.size, size - fed));
                std::memcpy(c.data, data + fed, n);
                criSj_CommitData(&input->base, &c, n);
                fed += n;
            }
            if (fed == size) decoder->inputEnded = 1;
            const int32_t made = decoder->Decode(kRenderBlock);
            // The voice's source reads what was made.
            uint32_t drained = 0;
            for (uint32_t c = 0; c < channels; ++c) {
                CriSjChunk d;
                for (criSj_GetAllData(&outputs[c]->base, &d); d.size > 0; criSj_GetAllData(&outputs[c]->base, &d)) {
                    drained += d.size;
                    criSj_ReleaseData(&outputs[c]->base, &d, d.size);
                }
            }
            idle = made == 0 && drained == 0 ? idle + 1 : 0;
        }
        decoder->Destroy();
    }
    for (CriSjRbf* o : outputs)
        if (o != nullptr) criSj_Destroy(&o->base);
    if (input != nullptr) criSj_Destroy(&input->base);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Libraries libraries;
    if (size < 1) return 0;
    const uint8_t setting = data[0];
    // A buffer of exactly the stream's bytes: a read past them is seen.
    std::vector<uint8_t> stream(data + 1, data + size);
    switch (setting & 3) {
        case 0: PlayThroughAPlayer(&setting, stream.data(), stream.size(), false); break;
        case 1: PlayThroughAPlayer(&setting, stream.data(), stream.size(), true); break;
        default:
            if (libraries.heap != nullptr) DecodeAsAVoice(libraries.heap, setting, stream.data(), stream.size());
            break;
    }
    return 0;
}
