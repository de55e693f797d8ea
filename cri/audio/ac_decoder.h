// The codec decoders of a voice: each reads one or more encoded streams, back to
// back, from its input joint and writes 32-bit float samples (full scale 1.0) to one
// output joint per channel. ADX goes through the ADX core, AHX through the AHX stream
// decoder (mono only), and 16-bit linear PCM with its 44-byte header is converted
// directly.
#pragma once
#include <cstdint>
#include <new>

#include "cri/audio/adx_core.h"
#include "cri/audio/ahx_core.h"
#include "cri/base/cri_heap.h"
#include "cri/base/cri_sj.h"
#include "cri/base/cri_sj_mediator.h"

enum CriAcCodec : int32_t { kCriAcCodecAdx = 0, kCriAcCodecAhx = 1, kCriAcCodecLpcm = 2 };
enum CriAcDecoderState : uint32_t { kCriAcStopped = 0, kCriAcDecoding = 1, kCriAcEnded = 2 };

class CriAcDecoder {
public:
    using HeaderCallback = void (*)(void* user, uint32_t totalSamples);

    explicit CriAcDecoder(CriHeap heap) : heap_(heap) {}
    virtual ~CriAcDecoder() = default;
    // Decodes up to about `samples` samples per channel; returns the samples written.
    virtual int32_t Decode(int32_t samples) = 0;
    // Runs the destructor and gives the memory back to the heap it came from.
    void Destroy();
    // A key-on: run request 1, decoding, input not ended, nothing decoded.
    virtual void Restart();

    CriSj* input = nullptr;
    CriSj* outputs[kAdxMaxChannels] = {};
    float sampleRate = 0.0f;
    uint32_t channels = 0;
    uint32_t totalSamples = 0;
    uint32_t state = kCriAcStopped;
    uint32_t runRequest = 0;
    uint8_t inputEnded = 0;
    uint32_t decoded = 0;
    HeaderCallback headerCallback = nullptr;
    void* headerCallbackUser = nullptr;

protected:
    // Copies up to `want` readable bytes into `to`, across chunks, leaving the input
    // as it was; returns the bytes copied.
    int32_t PeekInput(uint8_t* to, int32_t want);
    // Gives n readable bytes (across chunks) back to the input's free line.
    void ConsumeInput(uint32_t n);
    void DiscardInput();
    // Takes every channel's whole free area; false (and nothing kept) when any is
    // smaller than minimumFloats.
    bool TakeOutputs(CriSjChunk* chunks, float** buffers, int32_t* capacity, int32_t minimumFloats);
    void GiveBackOutputs(CriSjChunk* chunks);
    void CommitOutputs(CriSjChunk* chunks, int32_t samples);
    void NotifyHeader();
    // False (after the stop or refusal bookkeeping) when a decode step must not run.
    bool MayStep();
    // Repeats a decode step up to 4 times while fewer than `samples` were made.
    template <typename Step>
    static int32_t RepeatSteps(int32_t samples, Step step) {
        int32_t total = 0;
        for (int32_t pass = 0; pass < 4 && total < samples; ++pass) total += step();
        return total;
    }

    CriHeap heap_;
    bool refused_ = false;  // the current stream's header was refused: input is dropped
};

// Creates a decoder of the codec on the heap (null when there is no room).
CriAcDecoder* criAcDecoder_Create(CriHeap heap, int32_t codec);

class CriAcDecoderAdx : public CriAcDecoder {
public:
    explicit CriAcDecoderAdx(CriHeap heap) : CriAcDecoder(heap) {}
    int32_t Decode(int32_t samples) override;
    void Restart() override;

private:
    int32_t Step();
    bool ParseStreamHeader();
    bool StageHeader(int32_t upTo);  // moves input into the staging copy up to upTo bytes
    AdxDecoderState core_{};
    AdxHeaderInfo header_{};
    bool headerParsed_ = false;
    int32_t headerBytes_ = 0;  // the size of the header being staged
    int32_t staged_ = 0;       // its bytes taken from the input so far
    uint8_t staging_[512];
};

class CriAcDecoderSwLpcm : public CriAcDecoder {
public:
    explicit CriAcDecoderSwLpcm(CriHeap heap) : CriAcDecoder(heap) {}
    int32_t Decode(int32_t samples) override;

private:
    int32_t Step();
    bool headerParsed_ = false;
};

class CriAcDecoderAhx : public CriAcDecoder {
public:
    explicit CriAcDecoderAhx(CriHeap heap);
    ~CriAcDecoderAhx() override;
    int32_t Decode(int32_t samples) override;
    void Restart() override;

    enum HeaderState { kExpectHeader = 0, kDecoding = 1, kStreamDecoded = 2, kFailed = 3 };
    int32_t headerState() const { return headerState_; }

private:
    bool StartStream();
    void Release();
    int32_t headerState_ = kExpectHeader;
    AHXSJD ahx_ = nullptr;
    SjMediator* inputMediator_ = nullptr;
    SjMediator* outputMediator_ = nullptr;
    alignas(32) uint8_t work_[12288];
    alignas(8) uint8_t mediatorWork_[2][kSjMediatorWorkSize];
};
