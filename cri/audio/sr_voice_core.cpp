#include "cri/audio/sr_voice_core.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "cri/base/cri_error.h"
#include "platform/crt.h"

namespace {
constexpr int32_t kRingBytes = 1024, kRingExtra = 512, kRingAlign = 4;
constexpr int32_t kInputExtra = 144;

// Envelope times: trunc(ms x rate / 1,000); negative and undefined values give 0.
uint32_t MsToSamples(float ms, float rate) {
    const int32_t v = crt::FloatToInt(ms * rate / 1000.0f);
    return v > 0 ? static_cast<uint32_t>(v) : 0u;
}

const char* UnsupportedCodec() { return "E2007122700:Codec No.%d is not supported by this platform."; }
}  // namespace

CriSrVocCore::CriSrVocCore(const CriSrVocCoreConfig& config)
    : channels_(std::min<uint32_t>(config.channels, 8)),
      rate_(config.rate),
      renderer_(config.renderer),
      name_(config.name),
      decoderInput_(config.decoderInput),
      eg_(config.blockHeap, "VOICE_EG"),
      filter_(config.blockHeap, "VOICE_FILTTER"),
      converter_(config.blockHeap, "VOICE_RATCNV"),
      predelay_(config.blockHeap, "VOICE_PDLY"),
      pause_(config.blockHeap, "VOICE_PS"),
      baseRatio_(config.rate / kCriSrRate),
      voiceActive_(config.voiceActive),
      blockHeap_(config.blockHeap),
      bufferHeap_(config.bufferHeap),
      mixerInput_(config.mixerInput) {}

CriSrVocCore::~CriSrVocCore() = default;

bool CriSrVocCore::Build(int32_t codec) {
    if (channels_ == 0) return false;
    for (uint32_t c = 0; c < channels_; ++c) {
        rings_[c] = criSjRbf_CreateOnHeapDefault(bufferHeap_, kRingBytes, kRingExtra, kRingAlign);
        if (rings_[c] == nullptr) return false;
    }
    if (codec < kCriAcCodecAdx || codec > kCriAcCodecLpcm) {
        criErr_Notify1(kCriErrLevelError, UnsupportedCodec(), static_cast<uintptr_t>(codec));
        return false;
    }
    decoder_ = criAcDecoder_Create(blockHeap_, codec);
    if (decoder_ == nullptr) {
        if (codec == kCriAcCodecAdx)
            criErr_NotifyMessage(kCriErrLevelError, "E06082914:Out of memory. (SoundRenderer)");
        return false;
    }
    decoder_->headerCallback = &CriSrVocCore::OnStreamLength;
    decoder_->headerCallbackUser = this;
    decoder_->input = decoderInput_;
    for (uint32_t c = 0; c < channels_; ++c) decoder_->outputs[c] = &rings_[c]->base;
    CriSj* joints[8] = {};
    for (uint32_t c = 0; c < channels_; ++c) joints[c] = &rings_[c]->base;
    source_ = criSrSourceSj_Create(blockHeap_, "VOICE_SRCSJ", 0, rate_, channels_, joints, &CriSrVocCore::BeforeRead,
                                   &CriSrVocCore::AfterRead, this);
    if (source_ == nullptr) return false;
    SetEnvelope(envelope_[0], envelope_[1], envelope_[2], envelope_[3], envelope_[4], envelope_[5]);
    converter_.SetRatio(pitch_ * baseRatio_);
    sourceBus_ = criSrBlock_Connect(source_, &eg_);
    egBus_ = criSrBlock_Connect(&eg_, &filter_);
    filterBus_ = criSrBlock_Connect(&filter_, &converter_);
    converterBus_ = criSrBlock_Connect(&converter_, &predelay_);
    predelayBus_ = criSrBlock_Connect(&predelay_, &pause_);
    if (sourceBus_ == nullptr || egBus_ == nullptr || filterBus_ == nullptr || converterBus_ == nullptr ||
        predelayBus_ == nullptr)
        return false;
    mix_.source = &pause_;
    if (renderer_ == nullptr) return false;
    slot_ = renderer_->AddInput(&mix_, mixerInput_);
    return slot_ != -1;
}

void CriSrVocCore::Disconnect() {
    if (slot_ != -1 && renderer_ != nullptr) renderer_->RemoveInput(slot_);
    slot_ = -1;
    criSrBlock_Disconnect(predelayBus_, &predelay_, &pause_);
    criSrBlock_Disconnect(converterBus_, &converter_, &predelay_);
    criSrBlock_Disconnect(filterBus_, &filter_, &converter_);
    criSrBlock_Disconnect(egBus_, &eg_, &filter_);
    criSrBlock_Disconnect(sourceBus_, source_, &eg_);
    predelayBus_ = converterBus_ = filterBus_ = egBus_ = sourceBus_ = nullptr;
    if (source_ != nullptr) criSrBlock_Destroy(source_);
    source_ = nullptr;
    if (decoder_ != nullptr) decoder_->Destroy();
    decoder_ = nullptr;
    for (CriSjRbf*& r : rings_) {
        if (r != nullptr) criSj_Destroy(&r->base);
        r = nullptr;
    }
}

void CriSrVocCore::KeyOn() {
    if (decoder_ != nullptr && (decoder_->state == kCriAcStopped || decoder_->state == kCriAcEnded))
        decoder_->Restart();
    eg_.KeyOn();
    predelay_.elapsed = 0;
    predelay_.armed = predelay_.delay > 0.0f ? 1u : 0u;
    active_ = 1;
    if (voiceActive_ != nullptr) *voiceActive_ = 1;
}

void CriSrVocCore::KeyOff() {
    const uint32_t s = eg_.GetState();
    if (s >= kCriSrEgDelay && s <= kCriSrEgSustain) eg_.Release();
    predelay_.armed = 0;
}

void CriSrVocCore::QuickStop() {
    const uint32_t s = eg_.GetState();
    if (s >= kCriSrEgDelay && s <= kCriSrEgRelease) eg_.QuickFade();
    predelay_.armed = 0;
}

void CriSrVocCore::SetPitch(float cents) {
    cents = std::clamp(cents, -4800.0f, 4800.0f);
    pitch_ = std::pow(2.0f, cents / 1200.0f);
    converter_.SetRatio(pitch_ * baseRatio_);
}

void CriSrVocCore::SetEnvelope(float delay, float attack, float hold, float decay, float release, float sustain) {
    const float values[6] = {delay, attack, hold, decay, release, sustain};
    std::memcpy(envelope_, values, sizeof envelope_);
    eg_.SetTimes(MsToSamples(delay, rate_), MsToSamples(attack, rate_), MsToSamples(hold, rate_),
                 MsToSamples(decay, rate_), MsToSamples(release, rate_), sustain);
}

void CriSrVocCore::SetBandPass(float low, float high) {
    if (low == 0.0f && high == 1.0f) {
        filter_.SetCutoffs(0.0f, 0.0f);
        return;
    }
    const auto frequency = [](float x) { return std::clamp(24.0f * std::pow(1000.0f, x), 24.0f, 24000.0f); };
    filter_.SetCutoffs(frequency(low), frequency(high));
}

void CriSrVocCore::SetVolume(float gain) {
    if (active_ != 0 && pause_.paused == 0) {
        eg_.SetGain(gain);
    } else {
        eg_.SetGainImmediate(gain);
    }
}

// A voice that does not sound yet starts at its levels: the mixer's glide is for
// changes while it plays.
void CriSrVocCore::SetMatrixLevel(uint32_t source, uint32_t output, float level) {
    if (source >= 8 || output >= 8) return;
    mix_.targetMatrix[source * 8 + output] = level;
    if (active_ == 0) mix_.currentMatrix[source * 8 + output] = level;
}

void CriSrVocCore::SetSendLevel(uint32_t index, float level) {
    if (index >= 8) return;
    if (level < 0.0f) level = 0.0f;
    mix_.targetSends[index] = level;
    if (active_ == 0) mix_.currentSends[index] = level;
}

void CriSrVocCore::NotifyInputEnd() {
    inputEnded_ = 1;
    if (decoder_ != nullptr) decoder_->inputEnded = 1;
}

uint32_t CriSrVocCore::GetPlayPosition() const {
    const uint32_t p = GetPlayedSamples();
    if (p == 0) return 0;
    switch (loopMode_) {
        case kWholeLoop: return lengths_[0] == 0 ? 0 : p % lengths_[0];
        case kIntroLoop: {
            const uint32_t s = lengths_[0], c = lengths_[1];
            // No loop length until a second stream header came: the position runs on.
            if (c == 0) return p;
            return s + c < p ? s + (p - s) % c : p;
        }
        default: return 0;
    }
}

void CriSrVocCore::OnStreamLength(void* user, uint32_t length) {
    auto* core = static_cast<CriSrVocCore*>(user);
    core->lengths_[core->lengthIndex_] = length;
    if (core->loopMode_ != kWholeLoop) core->lengthIndex_ = 1;
}

void CriSrVocCore::BeforeRead(void* user, uint32_t capacity, uint32_t samples) {
    auto* core = static_cast<CriSrVocCore*>(user);
    if (core->feed_ != nullptr) core->feed_(core->feedUser_, capacity, samples);
    if (core->decoder_ != nullptr) core->decoder_->Decode(static_cast<int32_t>(samples));
}

void CriSrVocCore::AfterRead(void* user) {
    auto* core = static_cast<CriSrVocCore*>(user);
    if (core->eg_.GetState() != kCriSrEgFinished) {
        if (core->inputEnded_ != 1) return;
        if (criSj_GetDataSize(&core->rings_[0]->base) > 3) return;
        if (core->decoderInput_ != nullptr && criSj_GetDataSize(core->decoderInput_) > 0) return;
    }
    core->End();
}

void CriSrVocCore::End() {
    if (decoder_ != nullptr) decoder_->runRequest = 0;
    active_ = 0;
    if (voiceActive_ != nullptr) *voiceActive_ = 0;
}

CriSrVocCore* criSrVocCore_Create(const CriSrVocCoreConfig& config) {
    void* p = criHeapIf_AllocFix(config.blockHeap, sizeof(CriSrVocCore), "VocCore", 8);
    if (p == nullptr) {
        criErr_NotifyCode(kCriErrLevelError, "E06083028", kCriErrFailedToAllocateMemory);
        return nullptr;
    }
    auto* core = new (p) CriSrVocCore(config);
    if (!core->Build(config.codec)) {
        criSrVocCore_Destroy(core);
        return nullptr;
    }
    return core;
}

void criSrVocCore_Destroy(CriSrVocCore* core) {
    if (core == nullptr) return;
    core->Disconnect();
    CriHeap heap = core->Heap();
    core->~CriSrVocCore();
    criHeapIf_Free(heap, core);
}

int32_t criSrVocCore_CalcWorkSize(uint32_t channels, int32_t codec) {
    const int32_t overhead = criHeapIf_CalcOwnedExtraSize(4);
    int32_t decoder;
    switch (codec) {
        case kCriAcCodecAdx: decoder = 312; break;
        case kCriAcCodecAhx: decoder = 12424; break;
        case kCriAcCodecLpcm: decoder = 84; break;
        default:
            criErr_Notify1(kCriErrLevelError, "E2008012500:Codec No.%d is not supported by this platform.",
                           static_cast<uintptr_t>(codec));
            return 0;
    }
    return static_cast<int32_t>(channels) * criSjRbf_CalcHeapSize(kRingBytes, kRingExtra, kRingAlign) + decoder +
           overhead;
}

void criSrVoiceInput_Process(CriSrMixInput* input, CriSrSampleFrame* frame) {
    if (input != nullptr && input->source != nullptr) input->source->Process(frame);
}

// ---- the joint-fed wrapper ----

int32_t criSrVoiceCoreSj_InputRingSize(uint32_t channels, int32_t codec) {
    switch (codec) {
        case kCriAcCodecAdx: return 136 * static_cast<int32_t>(channels);
        case kCriAcCodecAhx: return 512 * static_cast<int32_t>(channels);
        case kCriAcCodecLpcm: return 300 * static_cast<int32_t>(channels);
        default: return 0;
    }
}

namespace {
// The ring's mirror area cannot be larger than the ring (a mono ADX ring is 136 bytes).
int32_t InputExtra(int32_t ring) { return std::min(kInputExtra, ring); }
}  // namespace

bool CriSrVoiceCoreSj::Create(const CriSrVoiceCoreSjParams& params) {
    input_ = params.input;
    const int32_t ring = criSrVoiceCoreSj_InputRingSize(params.channels, params.codec);
    if (ring > 0) {
        ring_ = criSjRbf_CreateOnHeapDefault(params.bufferHeap, ring, InputExtra(ring), 4);
        if (ring_ == nullptr) return false;
    }
    CriSrVocCoreConfig config{params.renderer,
                              params.blockHeap,
                              params.bufferHeap,
                              "VoiceCore",
                              params.channels,
                              params.rate,
                              ring_ != nullptr ? &ring_->base : nullptr,
                              params.mixerInput,
                              params.voiceActive,
                              params.codec};
    core_ = criSrVocCore_Create(config);
    if (core_ == nullptr) return false;
    core_->SetFeedCallback(&CriSrVoiceCoreSj::Transfer, this);
    return true;
}

void CriSrVoiceCoreSj::Release() {
    criSrVocCore_Destroy(core_);
    core_ = nullptr;
    if (ring_ != nullptr) criSj_Destroy(&ring_->base);
    ring_ = nullptr;
}

void CriSrVoiceCoreSj::Destroy() {
    Release();
    CriHeap heap = heap_;
    this->~CriSrVoiceCoreSj();
    criHeapIf_Free(heap, this);
}

void CriSrVoiceCoreSj::CopyBytes(uint8_t* to, const uint8_t* from, uint32_t n) { std::memcpy(to, from, n); }

void CriSrVoiceCoreSj::Transfer(void* user, uint32_t, uint32_t) {
    auto* self = static_cast<CriSrVoiceCoreSj*>(user);
    if (self->input_ == nullptr || self->ring_ == nullptr) return;
    for (int pass = 0; pass < 4; ++pass) {
        CriSjChunk data{nullptr, 0}, free{nullptr, 0};
        criSj_GetAllData(self->input_, &data);
        criSj_GetAllFree(&self->ring_->base, &free);
        const uint32_t n = std::min(data.size, free.size);
        if (n > 0) self->CopyBytes(free.data, data.data, n);
        criSj_CommitData(&self->ring_->base, &free, n);
        criSj_ReleaseData(self->input_, &data, n);
    }
    if (self->inputEnded_ == 1 && criSj_GetDataSize(self->input_) == 0) self->core_->NotifyInputEnd();
}

CriSrVoiceCoreSj* criSrVoiceCoreSj_Create(const CriSrVoiceCoreSjParams& params) {
    void* p = criHeapIf_AllocFix(params.blockHeap, sizeof(CriSrVoiceCoreSj), "CriSrVoiceCoreSj", 8);
    if (p == nullptr) {
        criErr_NotifyCode(kCriErrLevelError, "E06083029", kCriErrFailedToAllocateMemory);
        return nullptr;
    }
    auto* v = new (p) CriSrVoiceCoreSj(params.blockHeap);
    if (!v->Create(params)) {
        v->Destroy();
        return nullptr;
    }
    return v;
}

int32_t criSrVoiceCoreSj_CalcFixedWorkSize() { return 20 + 2584 + 9 * criHeapIf_CalcOwnedExtraSize(4); }

int32_t criSrVoiceCoreSj_CalcWorkSize(uint32_t channels, int32_t codec) {
    const int32_t core = criSrVocCore_CalcWorkSize(channels, codec);
    if (core == 0) return 0;
    const int32_t ring = criSrVoiceCoreSj_InputRingSize(channels, codec);
    return criSjRbf_CalcHeapSize(ring, InputExtra(ring), 4) + core;
}
