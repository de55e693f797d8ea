// The processing side of one playing voice: a codec decoder fed from the voice's
// input ring writes one ring per channel; a pull chain (source, envelope, filter,
// rate converter, pre-delay, pause) turns them into output-rate samples, and the
// last block is one input of the renderer's pre mixer, pulled once per render call.
// Nothing runs unless the mixer asks. The core takes no lock: the register layer
// serialises access.
#pragma once
#include <cstdint>

#include "cri/audio/ac_decoder.h"
#include "cri/audio/sr_mixer.h"
#include "cri/audio/sr_voice_blocks.h"
#include "cri/base/cri_list.h"
#include "cri/base/cri_sj.h"

struct CriSrVocCoreConfig {
    CriSrMasterMixerPre* renderer;  // the voice mixer the core registers with
    CriHeap blockHeap;
    CriHeap bufferHeap;
    const char* name;
    uint32_t channels;  // 1 to 8
    float rate;         // source rate, Hz
    CriSj* decoderInput;
    uint32_t mixerInput;
    uint32_t* voiceActive;  // the owner's word: 1 while the voice sounds
    int32_t codec;          // 0 ADX, 1 AHX, 2 LPCM
};

class CriSrVocCore : public CriListItem {
public:
    using FeedCallback = void (*)(void* user, uint32_t capacity, uint32_t samples);
    enum LoopMode : uint8_t { kNoLoop = 0, kWholeLoop = 1, kIntroLoop = 2 };

    CriSrVocCore(const CriSrVocCoreConfig& config);
    ~CriSrVocCore();
    bool Build(int32_t codec);
    void Disconnect();

    void KeyOn();
    void KeyOff();
    void QuickStop();
    void SetPause(bool on) { pause_.paused = on ? 1u : 0u; }
    bool GetPause() const { return pause_.paused != 0; }
    void SetPitch(float cents);
    void SetPreDelay(float ms) { predelay_.delay = ms; }
    void SetEnvelope(float delay, float attack, float hold, float decay, float release, float sustain);
    void SetBandPass(float low, float high);
    void SetVolume(float gain);
    void SetMatrixLevel(uint32_t source, uint32_t output, float level);
    void SetSendLevel(uint32_t index, float level);
    void SetLoopMode(uint8_t mode) {
        if (loopMode_ == 0) loopMode_ = mode;
    }
    void NotifyInputEnd();
    uint32_t GetPlayedSamples() const { return source_ != nullptr ? source_->delivered : 0; }
    uint32_t GetPlayPosition() const;
    void SetFeedCallback(FeedCallback callback, void* user) {
        feed_ = callback;
        feedUser_ = user;
    }
    bool IsActive() const { return active_ != 0; }
    uint32_t EnvelopeState() const { return eg_.GetState(); }
    CriSrMixInput* MixInput() { return &mix_; }
    CriHeap Heap() const { return blockHeap_; }

private:
    static void OnStreamLength(void* user, uint32_t length);
    static void BeforeRead(void* user, uint32_t capacity, uint32_t samples);
    static void AfterRead(void* user);
    void End();

    uint32_t active_ = 0;
    uint32_t channels_;
    float rate_;
    float envelope_[6] = {0, 0, 0, 0, 0, 1.0f};
    CriSrMasterMixerPre* renderer_;
    const char* name_;
    FeedCallback feed_ = nullptr;
    void* feedUser_ = nullptr;
    CriSj* decoderInput_;
    CriSjRbf* rings_[8] = {};
    CriAcDecoder* decoder_ = nullptr;
    CriSrSourceSj* source_ = nullptr;
    CriSrBus* sourceBus_ = nullptr;
    CriSrEnvelopeGenerator eg_;
    CriSrBus* egBus_ = nullptr;
    CriSrFilter filter_;
    CriSrBus* filterBus_ = nullptr;
    CriSrRateConverter converter_;
    CriSrBus* converterBus_ = nullptr;
    CriSrPredelay predelay_;
    CriSrBus* predelayBus_ = nullptr;
    CriSrVccPause pause_;
    float baseRatio_;
    float pitch_ = 1.0f;
    int32_t slot_ = -1;
    uint8_t loopMode_ = kNoLoop;
    uint8_t lengthIndex_ = 0;
    uint32_t lengths_[2] = {};
    uint32_t inputEnded_ = 0;
    CriSrMixInput mix_{};
    uint32_t* voiceActive_;
    // Creation parameters kept for the build.
    CriHeap blockHeap_;
    CriHeap bufferHeap_;
    uint32_t mixerInput_;
};
static_assert(sizeof(void*) != 4 || sizeof(CriSrVocCore) == 2424);

// Null (reported) when there is no room or the build fails.
CriSrVocCore* criSrVocCore_Create(const CriSrVocCoreConfig& config);
void criSrVocCore_Destroy(CriSrVocCore* core);
// Heap bytes one voice needs besides its fixed part; 0 (reported) for another codec.
int32_t criSrVocCore_CalcWorkSize(uint32_t channels, int32_t codec);

// The runs of a voice's pull chain for the mixer's step: Process of the block the
// mix input refers to.
void criSrVoiceInput_Process(CriSrMixInput* input, CriSrSampleFrame* frame);

struct CriSrVoiceCoreSjParams {
    CriSrMasterMixerPre* renderer;
    CriHeap blockHeap;
    CriHeap bufferHeap;
    CriSj* input;  // the voice's joint, owned by the caller
    uint32_t channels;
    float rate;
    uint32_t mixerInput;
    uint32_t* voiceActive;
    int32_t codec;
};

// A voice core fed through a stream joint: it owns the decoder's input ring and
// copies the owner's data into it before each read.
class CriSrVoiceCoreSj {
public:
    CriSrVoiceCoreSj(CriHeap heap) : heap_(heap) {}
    virtual void Destroy();
    virtual ~CriSrVoiceCoreSj() = default;
    virtual bool Create(const CriSrVoiceCoreSjParams& params);
    virtual void Release();
    virtual void CopyBytes(uint8_t* to, const uint8_t* from, uint32_t n);

    void SetInputEnded() { inputEnded_ = 1; }
    CriSrVocCore* Core() { return core_; }

private:
    static void Transfer(void* user, uint32_t capacity, uint32_t samples);
    CriSj* input_ = nullptr;
    CriSjRbf* ring_ = nullptr;
    CriSrVocCore* core_ = nullptr;
    uint32_t inputEnded_ = 0;
    CriHeap heap_;
};

CriSrVoiceCoreSj* criSrVoiceCoreSj_Create(const CriSrVoiceCoreSjParams& params);
int32_t criSrVoiceCoreSj_CalcFixedWorkSize();
int32_t criSrVoiceCoreSj_CalcWorkSize(uint32_t channels, int32_t codec);
// The decoder input ring's size for a codec (0 for another codec).
int32_t criSrVoiceCoreSj_InputRingSize(uint32_t channels, int32_t codec);
