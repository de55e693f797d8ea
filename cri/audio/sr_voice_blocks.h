// The processing blocks of one voice, in the order samples flow: the source
// (decoded samples from one ring per channel), the envelope generator (envelope and
// voice volume), the band-pass filter, the rate converter (pitch and conversion to
// the output rate), the pre-delay and the pause. Each pulls the block before it.
#pragma once
#include <cstdint>

#include "cri/audio/sr_block.h"
#include "cri/audio/sr_filter.h"
#include "cri/base/cri_sj.h"

// Every working frame holds 129 floats a channel: a frame that asks for more than
// 128 samples is served 128 (reported). Also reports a frame of another capacity.
void criSrSampleFrame_LimitToWork(CriSrSampleFrame* frame);

// ---- source ----

class CriSrSourceSj : public CriSrBlock {
public:
    using Callback = void (*)(void* user, uint32_t capacity, uint32_t samples);
    CriSrSourceSj(CriHeap heap, const char* name) : CriSrBlock(heap, name) {}
    void Process(CriSrSampleFrame* out) override;

    uint32_t format = 0;  // 0: 32-bit float, 1: 16-bit signed integer (not scaled)
    float rate = 0.0f;
    uint32_t channels = 0;
    CriSj* joints[8] = {};
    Callback beforeRead = nullptr;
    void (*afterRead)(void* user) = nullptr;
    void* user = nullptr;
    uint32_t delivered = 0;  // samples a channel taken from the rings
};
static_assert(sizeof(void*) != 4 || sizeof(CriSrSourceSj) == 88);

// Creation checks: no joint array, a null joint, no before-read callback (each -2),
// no room (-3); each reported, no block made.
CriSrSourceSj* criSrSourceSj_Create(CriHeap heap, const char* name, uint32_t format, float rate, uint32_t channels,
                                    CriSj* const* joints, CriSrSourceSj::Callback beforeRead, void (*afterRead)(void*),
                                    void* user);

// ---- envelope ----

struct CriSrEnvelopeSegment {
    float slope;   // level change per sample
    float offset;  // level at counter t = offset + slope * t
    uint32_t start;
    uint32_t end;
    uint32_t state;
};
struct CriSrEnvelopeTable {
    CriSrEnvelopeSegment segments[4];
    uint32_t count;
    float startLevel;
    float finalLevel;
    uint32_t finalState;
};
static_assert(sizeof(CriSrEnvelopeTable) == 96);

enum CriSrEnvelopeState : uint32_t {
    kCriSrEgIdle = 0,
    kCriSrEgDelay = 1,
    kCriSrEgAttack = 2,
    kCriSrEgHold = 3,
    kCriSrEgDecay = 4,
    kCriSrEgSustain = 5,
    kCriSrEgRelease = 6,
    kCriSrEgQuickFade = 7,
    kCriSrEgFinished = 8,
};

class CriSrEnvelopeGenerator : public CriSrBlock {
public:
    CriSrEnvelopeGenerator(CriHeap heap, const char* name) : CriSrBlock(heap, name) {}
    void Process(CriSrSampleFrame* out) override;

    // Times in samples of the source rate.
    void SetTimes(uint32_t delay, uint32_t attack, uint32_t hold, uint32_t decay, uint32_t release, float sustain);
    void SetGain(float gain) {  // ramped over the next block
        previousGain_ = targetGain_;
        targetGain_ = gain;
    }
    void SetGainImmediate(float gain) { previousGain_ = targetGain_ = gain; }
    void KeyOn();
    void Release();
    void QuickFade();
    uint32_t GetState() const { return state_; }

private:
    void StartRelease(uint32_t length, uint32_t state);
    void ProcessConstant(CriSrSampleFrame* out);
    float level_ = 0.0f;
    uint32_t counter_ = 0;
    uint32_t segment_ = 0;
    CriSrEnvelopeTable attack_{};
    CriSrEnvelopeTable release_{};
    CriSrEnvelopeTable* running_ = nullptr;
    uint32_t delay_ = 0, attackTime_ = 0, hold_ = 0, decay_ = 0, releaseTime_ = 0;
    float sustain_ = 1.0f;
    float targetGain_ = 1.0f;
    float previousGain_ = 1.0f;
    uint32_t state_ = kCriSrEgIdle;
};
static_assert(sizeof(void*) != 4 || sizeof(CriSrEnvelopeGenerator) == 272);

// ---- filter ----

class CriSrFilter : public CriSrBlock {
public:
    CriSrFilter(CriHeap heap, const char* name) : CriSrBlock(heap, name) {}
    void Process(CriSrSampleFrame* out) override;
    void SetCutoffs(float low, float high);
    float Low() const { return low_; }
    float High() const { return high_; }

private:
    CriSrDfIir sections_[8];
    float rate_ = kCriSrRate;
    float low_ = 0.0f;
    float high_ = 0.0f;
};
static_assert(sizeof(void*) != 4 || sizeof(CriSrFilter) == 1224);

// ---- rate converter ----

class CriSrRateConverter : public CriSrBlock {
public:
    static constexpr float kLimit = 128.0f;
    CriSrRateConverter(CriHeap heap, const char* name) : CriSrBlock(heap, name) {
        for (uint8_t& f : first_) f = 1;
    }
    void Process(CriSrSampleFrame* out) override;
    void SetRatio(float ratio);
    float Ratio() const { return ratio_; }
    // Input samples n outputs need: phase + ratio (n - 1), plus 1 before the first sample.
    float CalcInputSamples(uint32_t n) const;

private:
    uint32_t Kernel(CriSrSampleFrame* out, uint32_t inputs, uint32_t outputs, uint32_t position);
    float ratio_ = 1.0f;
    float phase_ = 0.0f;
    float previous_[8] = {};
    float current_[8] = {};
    uint8_t first_[8];
};
static_assert(sizeof(void*) != 4 || sizeof(CriSrRateConverter) == 108);

// ---- pre-delay and pause ----

class CriSrPredelay : public CriSrBlock {
public:
    CriSrPredelay(CriHeap heap, const char* name) : CriSrBlock(heap, name) {}
    void Process(CriSrSampleFrame* out) override;
    float delay = 0.0f;  // milliseconds of output-rate samples
    uint32_t elapsed = 0;
    uint32_t armed = 0;
};
static_assert(sizeof(void*) != 4 || sizeof(CriSrPredelay) == 40);

class CriSrVccPause : public CriSrBlock {
public:
    CriSrVccPause(CriHeap heap, const char* name) : CriSrBlock(heap, name) {}
    void Process(CriSrSampleFrame* out) override;
    uint32_t paused = 0;
};
static_assert(sizeof(void*) != 4 || sizeof(CriSrVccPause) == 32);
