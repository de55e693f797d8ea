#include "cri/audio/ac_decoder.h"

#include <emmintrin.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include "cri/base/cri_error.h"
#include "port/byte_order.h"

namespace {
constexpr int32_t kMaxPeekChunks = 16;
constexpr int32_t kStagingBytes = 512;  // enough for every header field the decoders read
}  // namespace

void CriAcDecoder::Destroy() {
    CriHeap heap = heap_;
    this->~CriAcDecoder();
    if (heap != nullptr) criHeapIf_Free(heap, this);
}

void CriAcDecoder::Restart() {
    runRequest = 1;
    state = kCriAcDecoding;
    inputEnded = 0;
    decoded = 0;
    refused_ = false;
}

int32_t CriAcDecoder::PeekInput(uint8_t* to, int32_t want) {
    CriSjChunk taken[kMaxPeekChunks];
    int32_t count = 0, got = 0;
    while (got < want && count < kMaxPeekChunks) {
        CriSjChunk c{nullptr, 0};
        criSj_GetChunk(input, 1, static_cast<uint32_t>(want - got), &c);
        if (c.size == 0) break;
        std::memcpy(to + got, c.data, c.size);
        got += static_cast<int32_t>(c.size);
        taken[count++] = c;
    }
    while (count > 0) criSj_UngetChunk(input, 1, &taken[--count]);
    return got;
}

void CriAcDecoder::ConsumeInput(uint32_t n) {
    while (n > 0) {
        CriSjChunk c{nullptr, 0};
        criSj_GetChunk(input, 1, n, &c);
        if (c.size == 0) break;
        criSj_PutChunk(input, 0, &c);
        n -= c.size;
    }
}

void CriAcDecoder::DiscardInput() { ConsumeInput(0xFFFFFFFFu); }

bool CriAcDecoder::TakeOutputs(CriSjChunk* chunks, float** buffers, int32_t* capacity, int32_t minimumFloats) {
    int32_t room = INT_MAX;
    for (uint32_t c = 0; c < channels; ++c) {
        chunks[c] = {nullptr, 0};
        if (outputs[c] != nullptr) criSj_GetAllFree(outputs[c], &chunks[c]);
        buffers[c] = reinterpret_cast<float*>(chunks[c].data);
        room = std::min(room, static_cast<int32_t>(chunks[c].size / 4));
    }
    if (room < minimumFloats || channels == 0) {
        GiveBackOutputs(chunks);
        return false;
    }
    *capacity = room;
    return true;
}

void CriAcDecoder::GiveBackOutputs(CriSjChunk* chunks) {
    for (uint32_t c = channels; c-- > 0;) {
        if (outputs[c] != nullptr && chunks[c].size > 0) criSj_UngetChunk(outputs[c], 0, &chunks[c]);
    }
}

void CriAcDecoder::CommitOutputs(CriSjChunk* chunks, int32_t samples) {
    for (uint32_t c = 0; c < channels; ++c) {
        if (outputs[c] != nullptr) criSj_CommitData(outputs[c], &chunks[c], static_cast<uint32_t>(samples) * 4);
    }
}

bool CriAcDecoder::MayStep() {
    if (runRequest == 0) {
        state = kCriAcStopped;
        return false;
    }
    if (refused_) {
        DiscardInput();
        return false;
    }
    return true;
}

void CriAcDecoder::NotifyHeader() {
    if (headerCallback != nullptr) headerCallback(headerCallbackUser, totalSamples);
}

// --- ADX -------------------------------------------------------------------------

bool CriAcDecoderAdx::StageHeader(int32_t upTo) {
    while (staged_ < upTo) {
        CriSjChunk c{nullptr, 0};
        criSj_GetChunk(input, 1, static_cast<uint32_t>(upTo - staged_), &c);
        if (c.size == 0) return false;
        std::memcpy(staging_ + staged_, c.data, c.size);
        staged_ += static_cast<int32_t>(c.size);
        criSj_PutChunk(input, 0, &c);
    }
    return true;
}

bool CriAcDecoderAdx::ParseStreamHeader() {
    // The header is moved into the staging copy as it arrives, so a header longer
    // than the input ring (a voice's ring holds 136 bytes a channel) still parses.
    if (staged_ == 0) {
        uint8_t start[2];
        if (PeekInput(start, 2) < 2 || start[0] != 0x80 || start[1] != 0x00) return false;
    }
    if (!StageHeader(4)) return false;  // the size field
    headerBytes_ = byte_order::ReadBe16(staging_ + 2) + 4;
    const int32_t keep = std::min(headerBytes_, kStagingBytes);
    if (!StageHeader(keep)) return false;
    while (staged_ < headerBytes_) {  // fields past the staging copy are not read
        CriSjChunk c{nullptr, 0};
        criSj_GetChunk(input, 1, static_cast<uint32_t>(headerBytes_ - staged_), &c);
        if (c.size == 0) return false;
        staged_ += static_cast<int32_t>(c.size);
        criSj_PutChunk(input, 0, &c);
    }
    staged_ = 0;
    AdxHeaderInfo info;
    if (criAdxDec_ParseHeaderPrefix(staging_, keep, headerBytes_, &info) == 0) return false;
    if (!criAdxDec_CheckDecodable(info)) {
        refused_ = true;
        state = kCriAcEnded;
        DiscardInput();
        return false;
    }
    header_ = info;
    totalSamples = static_cast<uint32_t>(info.totalSamples);
    NotifyHeader();
    sampleRate = static_cast<float>(info.sampleRate);
    channels = info.channels;
    decoded = 0;
    criAdxDec_Reset(&core_);
    criAdxDec_SetChannels(&core_, info.channels);
    criAdxDec_SetCoefficients(&core_, info.cutoff, info.sampleRate);
    for (int32_t c = 0; c < info.channels; ++c) criAdxDec_SetHistory(&core_, c, info.history1[c], info.history2[c]);
    headerParsed_ = true;
    return true;
}

void CriAcDecoderAdx::Restart() {
    staged_ = 0;
    CriAcDecoder::Restart();
}

int32_t CriAcDecoderAdx::Step() {
    if (!MayStep()) return 0;
    if (state == kCriAcEnded) {
        if (criSj_GetDataSize(input) > kAdxBlockSize) state = kCriAcDecoding;
        return 0;
    }
    if (state != kCriAcDecoding) return 0;
    int32_t produced = 0;
    for (;;) {
        if (!headerParsed_ && !ParseStreamHeader()) break;
        uint8_t peek[16];
        const int32_t marker = criAdxDec_CheckEndMarker(peek, PeekInput(peek, sizeof peek));
        if (marker > 0) {
            ConsumeInput(static_cast<uint32_t>(marker));
            headerParsed_ = false;
            continue;
        }
        CriSjChunk out[kAdxMaxChannels];
        float* buffers[kAdxMaxChannels];
        int32_t capacity = 0;
        if (!TakeOutputs(out, buffers, &capacity, kAdxSamplesPerBlock)) break;
        CriSjChunk in{nullptr, 0};
        criSj_GetAllData(input, &in);
        const int32_t remaining = static_cast<int32_t>(totalSamples - decoded);
        int32_t consumed = 0;
        const int32_t made = criAdxDec_Decode(&core_, remaining, in.data, static_cast<int32_t>(in.size), &consumed,
                                              static_cast<int32_t>(channels), buffers, capacity);
        const int32_t samples = std::min(made, remaining);
        criSj_ReleaseData(input, &in, static_cast<uint32_t>(consumed));
        CommitOutputs(out, samples);
        decoded += static_cast<uint32_t>(samples);
        produced += samples;
        if (criAdxDec_CheckEndMarker(peek, PeekInput(peek, sizeof peek)) > 0) continue;
        if (totalSamples > decoded) break;
        if (criSj_GetDataSize(input) <= kAdxBlockSize) state = kCriAcEnded;
        break;
    }
    // Input cut inside a frame (a truncated file): the part left can never be
    // decoded, so the stream ends there instead of waiting for the rest.
    const uint32_t frame = static_cast<uint32_t>(kAdxBlockSize) * (channels > 0 ? channels : 1);
    if (inputEnded != 0 && headerParsed_ && static_cast<uint32_t>(criSj_GetDataSize(input)) < frame) DiscardInput();
    if (inputEnded != 0 && criSj_GetDataSize(input) == 0) state = kCriAcEnded;
    return produced;
}

int32_t CriAcDecoderAdx::Decode(int32_t samples) {
    return RepeatSteps(samples, [this] { return Step(); });
}

// --- Linear PCM ------------------------------------------------------------------

namespace {

// One 16-bit sample to a float: negative ones over 32768, others over 32767.
inline float Lpcm16Sample(const uint8_t* p) {
    const int16_t v = static_cast<int16_t>(byte_order::ReadLe16(p));
    return v < 0 ? v / 32768.0f : v / 32767.0f;
}

// Four samples, already widened to floats, by the same rule: the lanes compute
// both quotients (each as the scalar division does) and keep the one the sign picks.
inline __m128 Lpcm16Lanes(__m128i widened) {
    const __m128 v = _mm_cvtepi32_ps(widened);
    const __m128 negative = _mm_div_ps(v, _mm_set1_ps(32768.0f));
    const __m128 positive = _mm_div_ps(v, _mm_set1_ps(32767.0f));
    const __m128 below = _mm_cmplt_ps(v, _mm_setzero_ps());
    return _mm_or_ps(_mm_and_ps(below, negative), _mm_andnot_ps(below, positive));
}

// Interleaved little-endian 16-bit frames into one float buffer per channel.
// Mono and stereo take eight samples at a time; the rest, and other channel
// counts, one at a time.
void ConvertLpcm16(const uint8_t* data, uint32_t channels, uint32_t frames, float* const* buffers) {
    uint32_t i = 0;
    if (channels == 1 || channels == 2) {
        const uint32_t step = 8 / channels;  // frames in eight samples
        for (; i + step <= frames; i += step) {
            const __m128i raw = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i * channels * 2));
            const __m128 lo = Lpcm16Lanes(_mm_srai_epi32(_mm_unpacklo_epi16(raw, raw), 16));
            const __m128 hi = Lpcm16Lanes(_mm_srai_epi32(_mm_unpackhi_epi16(raw, raw), 16));
            if (channels == 1) {
                _mm_storeu_ps(buffers[0] + i, lo);
                _mm_storeu_ps(buffers[0] + i + 4, hi);
            } else {
                _mm_storeu_ps(buffers[0] + i, _mm_shuffle_ps(lo, hi, _MM_SHUFFLE(2, 0, 2, 0)));
                _mm_storeu_ps(buffers[1] + i, _mm_shuffle_ps(lo, hi, _MM_SHUFFLE(3, 1, 3, 1)));
            }
        }
    }
    for (; i < frames; ++i)
        for (uint32_t c = 0; c < channels; ++c) buffers[c][i] = Lpcm16Sample(data + (i * channels + c) * 2);
}

}  // namespace

int32_t CriAcDecoderSwLpcm::Step() {
    if (!MayStep()) return 0;
    if (state != kCriAcDecoding) return 0;
    int32_t produced = 0;
    for (;;) {
        if (!headerParsed_) {
            uint8_t h[44];
            if (PeekInput(h, 44) < 44) break;
            const uint32_t count = h[22];
            const uint32_t align = h[32];
            if (align == 0 || count == 0 || count > kAdxMaxChannels) {
                // The total would need a division by 0, or the voice has no ring for the channel.
                criErr_NotifyMessage(kCriErrLevelError, "E06082915:Unsupported linear PCM header.");
                refused_ = true;
                state = kCriAcEnded;
                DiscardInput();
                return produced;
            }
            channels = count;
            sampleRate = static_cast<float>(byte_order::ReadLe32(h + 24));
            totalSamples = byte_order::ReadLe32(h + 40) / align;
            NotifyHeader();
            ConsumeInput(44);
            decoded = 0;
            headerParsed_ = true;
        }
        if (decoded >= totalSamples) {
            headerParsed_ = false;
            continue;
        }
        CriSjChunk out[kAdxMaxChannels];
        float* buffers[kAdxMaxChannels];
        int32_t capacity = 0;
        if (!TakeOutputs(out, buffers, &capacity, 1)) break;
        CriSjChunk in{nullptr, 0};
        criSj_GetAllData(input, &in);
        const uint32_t frameBytes = channels * 2;
        const uint32_t frames =
            std::min({in.size / frameBytes, static_cast<uint32_t>(capacity), totalSamples - decoded});
        if (frames == 0) {
            criSj_UngetChunk(input, 1, &in);
            GiveBackOutputs(out);
            break;
        }
        ConvertLpcm16(in.data, channels, frames, buffers);
        criSj_ReleaseData(input, &in, frames * frameBytes);
        CommitOutputs(out, static_cast<int32_t>(frames));
        decoded += frames;
        produced += static_cast<int32_t>(frames);
        if (decoded >= totalSamples) headerParsed_ = false;
    }
    if (inputEnded != 0 && criSj_GetDataSize(input) == 0) state = kCriAcEnded;
    return produced;
}

int32_t CriAcDecoderSwLpcm::Decode(int32_t samples) {
    return RepeatSteps(samples, [this] { return Step(); });
}

// --- AHX -------------------------------------------------------------------------

CriAcDecoderAhx::CriAcDecoderAhx(CriHeap heap) : CriAcDecoder(heap) {
    std::memset(work_, 0, sizeof work_);
    std::memset(mediatorWork_, 0, sizeof mediatorWork_);
    AHXSJD_Init();
}

CriAcDecoderAhx::~CriAcDecoderAhx() {
    Release();
    AHXSJD_Finish();
}

void CriAcDecoderAhx::Release() {
    if (ahx_ != nullptr) AHXSJD_Destroy(ahx_);
    ahx_ = nullptr;
    inputMediator_ = outputMediator_ = nullptr;
}

void CriAcDecoderAhx::Restart() {
    Release();
    headerState_ = kExpectHeader;
    CriAcDecoder::Restart();
}

bool CriAcDecoderAhx::StartStream() {
    uint8_t h[20];
    if (PeekInput(h, sizeof h) < 20) return false;
    AdxHeaderInfo info{};
    if (criAdxDec_ParseCommon(h, 20, &info) != 0 || criAdxDec_ParseVersion(h, 20, &info) != 0) return false;
    if (info.version != 6) {
        criErr_NotifyMessage(kCriErrLevelError, "E2008011105:Unsupported codec version. (AHX Decoder)");
        headerState_ = kFailed;
        return false;
    }
    if ((info.channels & 0x80) != 0 || info.sampleRate < 1 || info.totalSamples < 0) {
        criErr_NotifyMessage(kCriErrLevelError, "E2008011106:Invalid AHX data.");
        headerState_ = kFailed;
        return false;
    }
    if (info.channels >= 2) {
        criErr_NotifyMessage(kCriErrLevelError, "E2008011107:Can not decode multichannel AHX data.");
        headerState_ = kFailed;
        return false;
    }
    totalSamples = static_cast<uint32_t>(info.totalSamples);
    sampleRate = static_cast<float>(info.sampleRate);
    channels = 1;
    decoded = 0;
    NotifyHeader();
    // The stream decoder reads the header itself: the input is left as it is.
    inputMediator_ = criSjMediator_Create(mediatorWork_[0], kSjMediatorWorkSize);
    outputMediator_ = criSjMediator_Create(mediatorWork_[1], kSjMediatorWorkSize);
    if (inputMediator_ == nullptr || outputMediator_ == nullptr) {
        criErr_NotifyMessage(kCriErrLevelError, "E2008010803:Failed to create SJMEDIATOR.");
        headerState_ = kFailed;
        return false;
    }
    criSjMediator_SetSj(inputMediator_, input);
    criSjMediator_SetSj(outputMediator_, outputs[0]);
    SJ out = &outputMediator_->base;
    ahx_ = AHXSJD_Create(&inputMediator_->base, 1, &out, work_, sizeof work_);
    if (ahx_ == nullptr) {
        criErr_NotifyMessage(kCriErrLevelError, "E2008010804:Failed to create AHXSJD.");
        headerState_ = kFailed;
        return false;
    }
    AHXSJD_SetOutputBits(ahx_, 32);
    AHXSJD_Start(ahx_);
    headerState_ = kDecoding;
    return true;
}

int32_t CriAcDecoderAhx::Decode(int32_t samples) {
    if (runRequest == 0) {
        state = kCriAcStopped;
        return 0;
    }
    if (state != kCriAcDecoding) return 0;
    const uint32_t before = decoded;
    if (headerState_ == kExpectHeader) StartStream();
    if (headerState_ == kDecoding) {
        AHXSJD_SetInputEnded(ahx_, inputEnded);
        for (int32_t i = 0; i < samples / kAhxsjdSamplesPerStep + 1; ++i) AHXSJD_ExecServer(ahx_);
        decoded = static_cast<uint32_t>(AHXSJD_GetDecodedSamples(ahx_));
        if (AHXSJD_GetStat(ahx_) == kAhxsjdFinished) headerState_ = kStreamDecoded;
    }
    if ((headerState_ == kStreamDecoded || headerState_ == kFailed) && inputEnded != 0) DiscardInput();
    if (inputEnded != 0 && criSj_GetDataSize(input) == 0) {
        const bool outputEmpty = outputs[0] == nullptr || criSj_GetDataSize(outputs[0]) == 0;
        // A stream that ends before its header's total also ends the voice.
        if (headerState_ == kFailed || (outputEmpty && (decoded >= totalSamples || headerState_ == kStreamDecoded))) {
            Release();
            state = kCriAcEnded;
        }
    }
    return static_cast<int32_t>(decoded - before);
}

namespace {
template <typename T>
CriAcDecoder* MakeOnHeap(CriHeap heap, const char* tag) {
    void* p = criHeapIf_AllocFix(heap, sizeof(T), tag, static_cast<int32_t>(alignof(T) > 8 ? alignof(T) : 8));
    return p != nullptr ? new (p) T(heap) : nullptr;
}
}  // namespace

CriAcDecoder* criAcDecoder_Create(CriHeap heap, int32_t codec) {
    switch (codec) {
        case kCriAcCodecAdx: return MakeOnHeap<CriAcDecoderAdx>(heap, "AcDecoder");
        case kCriAcCodecLpcm: {
            CriAcDecoder* d = MakeOnHeap<CriAcDecoderSwLpcm>(heap, "AcDecoder");
            if (d == nullptr) criErr_NotifyCode(kCriErrLevelError, "E06082914", kCriErrFailedToAllocateMemory);
            return d;
        }
        case kCriAcCodecAhx: {
            CriAcDecoder* d = MakeOnHeap<CriAcDecoderAhx>(heap, "AcAhxDecoderAhx");
            if (d == nullptr) criErr_NotifyMessage(kCriErrLevelError, "E2008010801:Out of memory. (SoundRenderer)");
            return d;
        }
        default: return nullptr;
    }
}
