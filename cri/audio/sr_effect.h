// The renderer's effects: the echo, the nine-comb reverb, the default effector
// (the fixed chain the effect sends go through) and the master effector (one user
// effect after the downmix).
#pragma once
#include <cstdint>

#include "cri/audio/sr_block.h"
#include "cri/audio/sr_filter.h"

// A feedback delay on channel 0.
class CriSrEcho : public CriSrBlock {
public:
    CriSrEcho(CriHeap heap, const char* name);
    void Process(CriSrChannelBlock* out) override;
    // Rebuilds the delay line from the delay time and feedback; 1 or 0 (reported,
    // the echo then passes its input through).
    int32_t Update();
    void SetDelayTime(float ms) { delayMs_ = ms; }
    void SetFeedback(float feedback) { feedback_ = feedback; }
    bool Valid() const { return valid_ != 0; }

private:
    CriSrDfCmf line_;
    float rate_ = kCriSrRate;
    float delayMs_ = 0.0f;
    float feedback_ = 0.0f;
    uint32_t valid_ = 0;
};
CriSrEcho* criSrEcho_Create(CriHeap heap, const char* name);

struct CriSrReverbParameters {
    float reserved;
    float inputGain;
    float rate;
    float preDelayMs;
    float highPass[9];
    float lowPass[9];
    float combGain[9];
    float combDelayMs[9];
    float allPassGain[5];
    float allPassDelayMs[5];
    float reverbTimeMs;
};

// Pre-delay, five all-passes in series, nine filtered combs in parallel, summed
// into four channels.
class CriSrReverb : public CriSrBlock {
public:
    CriSrReverb(CriHeap heap, const char* name);
    void Process(CriSrChannelBlock* out) override;
    void ResetParameters();
    void SetPreDelay(float ms) { p_.preDelayMs = ms; }
    void SetRoomSize(float metres, float spread);
    void SetFilterBands(float highPass, float lowPass, float highSpread, float lowSpread);
    void SetReverbTime(float ms) { p_.reverbTimeMs = ms; }
    // Rebuilds every line and filter from the parameters; 1 or 0 (reported, the
    // reverb stays not ready).
    int32_t Apply();
    bool Ready() const { return ready_ != 0; }
    const CriSrReverbParameters& Parameters() const { return p_; }
    const CriSrDfRsf& Comb(int i) const { return combs_[i]; }
    const CriSrDfApf& AllPass(int i) const { return allPasses_[i]; }
    const CriSrDfDelay& PreDelayLine() const { return preDelay_; }

private:
    CriSrDfRsf combs_[9];
    CriSrDfApf allPasses_[5];
    CriSrDfDelay preDelay_;
    CriSrReverbParameters p_{};
    uint32_t ready_ = 0;
};
CriSrReverb* criSrReverb_Create(CriHeap heap, const char* name);
// The reverb's line lengths: from n, the next length with no odd divisor below
// n / 2 + 1.
uint32_t criSrReverb_AcceptableLength(uint32_t n);

// mixer 1 -> splitter 1 -> (mixer 2, splitter 2 -> echo -> mixer 2) -> reverb ->
// send level controller. The outside connects to mixer 1 and the controller.
class CriSrDefaultEffector : public CriSrBlock {
public:
    CriSrDefaultEffector(CriHeap heap, const char* name) : CriSrBlock(heap, name) {}
    ~CriSrDefaultEffector() override;
    void Process(CriSrChannelBlock*) override {}
    bool Build();
    CriSrEcho* Echo() const { return echo_; }
    CriSrReverb* Reverb() const { return reverb_; }

private:
    CriSrMixer8* mixer1_ = nullptr;
    CriSrBus* mixer1ToSplitter1_ = nullptr;
    CriSrSplitter* splitter1_ = nullptr;
    CriSrBus* splitter1ToMixer2_ = nullptr;
    CriSrBus* splitter1ToSplitter2_ = nullptr;
    CriSrSplitter* splitter2_ = nullptr;
    CriSrBus* splitter2ToEcho_ = nullptr;
    CriSrReverb* reverb_ = nullptr;
    CriSrBus* reverbToController_ = nullptr;
    CriSrEcho* echo_ = nullptr;
    CriSrBus* echoToMixer2_ = nullptr;
    CriSrMixer8* mixer2_ = nullptr;
    CriSrBus* mixer2ToReverb_ = nullptr;
    CriSrSendLevelController* controller_ = nullptr;
};
CriSrDefaultEffector* criSrDefaultEffector_Create(CriHeap heap, const char* name);

// An effect inserted after the downmix: its first block is the destination of its
// input bus, its last block the source of its output bus.
class CriSrUserEffect {
public:
    virtual ~CriSrUserEffect() = default;
    virtual CriSrBus* InputBus() = 0;
    virtual CriSrBus* OutputBus() = 0;
};

class CriSrMasterEffector : public CriSrBlock {
public:
    CriSrMasterEffector(CriHeap heap, const char* name) : CriSrBlock(heap, name) {}
    ~CriSrMasterEffector() override;
    void Process(CriSrChannelBlock*) override {}
    bool Build();
    int32_t Attach(CriSrUserEffect* effect);
    void Detach(CriSrUserEffect* effect);
    CriSrUserEffect* Attached() const { return effect_; }

private:
    CriSrBlockConnector* input_ = nullptr;
    CriSrBlockConnector* output_ = nullptr;
    CriSrBus* internal_ = nullptr;
    CriSrUserEffect* effect_ = nullptr;
};
CriSrMasterEffector* criSrMasterEffector_Create(CriHeap heap, const char* name);
