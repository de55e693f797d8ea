#include "cri/audio/sr_effect.h"

#include <cmath>
#include <cstring>

#include "cri/base/cri_error.h"

// ---- echo ----

CriSrEcho::CriSrEcho(CriHeap heap, const char* name) : CriSrBlock(heap, name) { line_.minLength = 1; }

int32_t CriSrEcho::Update() {
    line_.g = feedback_;
    uint32_t samples = 0;
    if (criSrDf_SamplesFromTime(delayMs_ / 1000.0f * rate_, &samples) &&
        line_.SetDelay(Heap(), kCriHeapTemp, samples) != 0) {
        valid_ = 1;
        return 1;
    }
    criErr_NotifyMessage(kCriErrLevelError, "E07072000:Failed to update echo parameters");
    valid_ = 0;
    return 0;
}

void CriSrEcho::Process(CriSrChannelBlock* b) {
    PullInput(b);
    if (valid_ == 0 || b->capacity == 0) return;
    float* ch = b->channels[0];
    const bool live = b->inUse != 0 && b->flags[0] != 0;
    const float fb = line_.g;
    for (uint32_t i = 0; i < b->samples; ++i) {
        const float x = live ? ch[i] : 0.0f;
        const float d = line_.Read();
        line_.Store(d * fb + x);
        ch[i] = d;
    }
    b->flags[0] = 1;
    b->inUse = 1;
}

CriSrEcho* criSrEcho_Create(CriHeap heap, const char* name) {
    auto* e = criSrBlock_NewOrReport<CriSrEcho>(heap, "SrEcho", 4, "E06083005", name);
    return criSrBlock_Finish(e, e != nullptr && e->Update() != 0);
}

// ---- reverb ----

namespace {
constexpr float kCombDelays[9] = {91.1f, 57.3f, 62.3f, 69.7f, 81.3f, 103.7f, 124.3f, 113.7f, 97.2f};
constexpr float kLowPass[9] = {2200, 3000, 2500, 4000, 2900, 3300, 2700, 2300, 3400};
constexpr float kAllPassDelays[5] = {7.8f, 1.31f, 6.53f, 9.52f, 3.75f};
constexpr float kRoomSpread[9] = {0.02410692f, -0.3558581f, -0.2996503f, -0.2164627f, -0.08606046f,
                                  0.1657507f,  0.397327f,   0.2781664f,  0.09268049f};
constexpr float kBandSpread[9] = {-0.2471483f, 0.02661597f,  -0.1444867f, 0.3688213f, -0.007604563f,
                                  0.1292776f,  -0.07604562f, -0.2129278f, 0.1634981f};
constexpr float kLeft[9] = {1.6f, -1.3f, 1.0f, -0.7692308f, 0.625f, 1.4f, 0.71428573f, 1.8f, 0.5555556f};
constexpr float kRight[9] = {0.625f, 0.7692308f, 1.0f, 1.3f, 1.6f, 0.71428573f, 1.4f, 0.5555556f, 1.8f};
}  // namespace

uint32_t criSrReverb_AcceptableLength(uint32_t n) {
    for (;;) {
        bool divided = false;
        for (uint32_t d = 3; d < n / 2 + 1; d += 2) {
            if (n % d == 0) {
                divided = true;
                break;
            }
        }
        if (!divided) return n;
        ++n;
    }
}

CriSrReverb::CriSrReverb(CriHeap heap, const char* name) : CriSrBlock(heap, name) {
    p_.rate = kCriSrRate;
    ResetParameters();
}

void CriSrReverb::ResetParameters() {
    p_.reserved = 0.0f;
    p_.inputGain = 1.0f;
    p_.preDelayMs = 30.0f;
    p_.reverbTimeMs = 2300.0f;
    for (int i = 0; i < 9; ++i) {
        p_.combDelayMs[i] = kCombDelays[i];
        p_.highPass[i] = 0.0f;
        p_.lowPass[i] = kLowPass[i];
    }
    for (int i = 0; i < 5; ++i) {
        p_.allPassGain[i] = 0.61f;
        p_.allPassDelayMs[i] = kAllPassDelays[i];
    }
}

void CriSrReverb::SetRoomSize(float metres, float spread) {
    const float c = metres / 334.0f * 1000.0f;
    for (int i = 0; i < 9; ++i) p_.combDelayMs[i] = c * (1.0f + spread * kRoomSpread[i]);
}

void CriSrReverb::SetFilterBands(float highPass, float lowPass, float highSpread, float lowSpread) {
    for (int i = 0; i < 9; ++i) {
        p_.highPass[i] = highPass * (1.0f + highSpread * kBandSpread[i]);
        p_.lowPass[i] = lowPass * (1.0f + lowSpread * kBandSpread[i]);
    }
}

int32_t CriSrReverb::Apply() {
    for (int i = 0; i < 9; ++i) p_.combGain[i] = powf(0.001f, p_.combDelayMs[i] / p_.reverbTimeMs);
    bool ok = true;
    uint32_t n = 0;
    ok = criSrDf_SamplesFromTime(p_.preDelayMs / 1000.0f * p_.rate, &n) &&
         preDelay_.SetDelay(Heap(), kCriHeapTemp, n) != 0;
    for (int i = 0; ok && i < 9; ++i) {
        ok = criSrDfIir_DesignBandPass(&combs_[i].filter, p_.rate, p_.highPass[i], p_.lowPass[i]) != 0 &&
             criSrDf_SamplesFromTime(p_.rate * p_.combDelayMs[i] / 1000.0f, &n);
        if (!ok) break;
        combs_[i].g = p_.combGain[i];
        ok = combs_[i].SetDelay(Heap(), kCriHeapTemp, criSrReverb_AcceptableLength(n)) != 0;
    }
    for (int i = 0; ok && i < 5; ++i) {
        ok = criSrDf_SamplesFromTime(p_.rate * p_.allPassDelayMs[i] / 1000.0f, &n);
        if (!ok) break;
        allPasses_[i].SetGain(p_.allPassGain[i]);
        ok = allPasses_[i].SetDelay(Heap(), kCriHeapTemp, criSrReverb_AcceptableLength(n)) != 0;
    }
    if (!ok) {
        criErr_NotifyMessage(kCriErrLevelError, "E07072001:Failed to update reverb parameters");
        ready_ = 0;
        return 0;
    }
    ready_ = 1;
    return 1;
}

void CriSrReverb::Process(CriSrChannelBlock* b) {
    PullInput(b);
    if (ready_ == 0 || b->capacity < 4) return;
    float* c0 = b->channels[0];
    float* c1 = b->channels[1];
    float* c2 = b->channels[2];
    float* c3 = b->channels[3];
    const bool live = b->flags[0] != 0;
    const float inGain = p_.inputGain;
    for (uint32_t n = 0; n < b->samples; ++n) {
        const float x = live ? c0[n] : 0.0f;
        const float a = preDelay_.Read();
        preDelay_.Store(x * inGain * 0.1111111f);
        float v = a;
        for (CriSrDfApf& ap : allPasses_) v = ap.Process(v);
        float c[9];
        for (int i = 0; i < 9; ++i) c[i] = combs_[i].Process(v);
        float l = kLeft[0] * c[0];
        float r = kRight[0] * c[0];
        for (int i = 1; i < 9; ++i) {
            l = l + kLeft[i] * c[i];
            r = r + kRight[i] * c[i];
        }
        c0[n] = l;
        c1[n] = r;
        c2[n] = -r;
        c3[n] = -l;
    }
    for (int i = 0; i < 4; ++i) b->flags[i] = 1;
    b->inUse = 4;
}

CriSrReverb* criSrReverb_Create(CriHeap heap, const char* name) {
    auto* r = criSrBlock_NewOrReport<CriSrReverb>(heap, "SrRvb", 16, "E06083021", name);
    if (r != nullptr) r->Apply();  // the reverb is returned even when this fails (it stays not ready)
    return r;
}

// ---- default effector ----

bool CriSrDefaultEffector::Build() {
    CriHeap h = Heap();
    mixer1_ = criSrMixer_Create(h, "SUB_MIXER1");
    splitter1_ = mixer1_ != nullptr ? criSrSplitter_Create(h, "SUB_SPLITTER1") : nullptr;
    splitter2_ = splitter1_ != nullptr ? criSrSplitter_Create(h, "SUB_SPLITTER2") : nullptr;
    if (splitter2_ == nullptr) return false;
    splitter2_->SetMap(0, 1);
    reverb_ = criSrReverb_Create(h, "SUB_REVERB");
    echo_ = reverb_ != nullptr ? criSrEcho_Create(h, "SUB_ECHO") : nullptr;
    mixer2_ = echo_ != nullptr ? criSrMixer_Create(h, "SUB_MIXER2") : nullptr;
    controller_ = mixer2_ != nullptr ? criSrSendLevelController_Create(h, "SUB_SLCON", 1) : nullptr;
    if (controller_ == nullptr) return false;
    for (uint32_t k = 4; k < 8; ++k) controller_->SetLevel(k, 0.0f);
    if ((mixer1ToSplitter1_ = criSrBlock_Connect(mixer1_, splitter1_)) == nullptr) return false;
    if ((splitter1ToMixer2_ = criSrBlock_Connect(splitter1_, mixer2_)) == nullptr) return false;
    if ((splitter1ToSplitter2_ = criSrBlock_Connect(splitter1_, splitter2_)) == nullptr) return false;
    if ((splitter2ToEcho_ = criSrBlock_Connect(splitter2_, echo_)) == nullptr) return false;
    if ((echoToMixer2_ = criSrBlock_Connect(echo_, mixer2_)) == nullptr) return false;
    if ((mixer2ToReverb_ = criSrBlock_Connect(mixer2_, reverb_)) == nullptr) return false;
    if ((reverbToController_ = criSrBlock_Connect(reverb_, controller_)) == nullptr) return false;
    SetInputRedirect(mixer1_);
    SetOutputRedirect(controller_);
    return true;
}

CriSrDefaultEffector::~CriSrDefaultEffector() {
    criSrBlock_Disconnect(reverbToController_, reverb_, controller_);
    criSrBlock_Disconnect(mixer2ToReverb_, mixer2_, reverb_);
    criSrBlock_Disconnect(echoToMixer2_, echo_, mixer2_);
    criSrBlock_Disconnect(splitter2ToEcho_, splitter2_, echo_);
    criSrBlock_Disconnect(splitter1ToSplitter2_, splitter1_, splitter2_);
    criSrBlock_Disconnect(splitter1ToMixer2_, splitter1_, mixer2_);
    criSrBlock_Disconnect(mixer1ToSplitter1_, mixer1_, splitter1_);
    criSrBlock_Destroy(controller_);
    criSrBlock_Destroy(mixer2_);
    criSrBlock_Destroy(echo_);
    criSrBlock_Destroy(reverb_);
    criSrBlock_Destroy(splitter2_);
    criSrBlock_Destroy(splitter1_);
    criSrBlock_Destroy(mixer1_);
}

CriSrDefaultEffector* criSrDefaultEffector_Create(CriHeap heap, const char* name) {
    auto* e = criSrBlock_NewOrReport<CriSrDefaultEffector>(heap, "SrDefAfx", 4, "E06083015", name);
    return criSrBlock_Finish(e, e != nullptr && e->Build());
}

// ---- master effector ----

bool CriSrMasterEffector::Build() {
    input_ = criSrBlockConnector_Create(Heap(), "input_connector");
    output_ = input_ != nullptr ? criSrBlockConnector_Create(Heap(), "output_connector") : nullptr;
    internal_ = output_ != nullptr ? criSrBus_Create(Heap()) : nullptr;
    if (internal_ == nullptr) return false;
    SetInputRedirect(input_);
    SetOutputRedirect(output_);
    input_->AddOutput(internal_);
    output_->AddInput(internal_);
    return true;
}

CriSrMasterEffector::~CriSrMasterEffector() {
    if (effect_ != nullptr) Detach(effect_);
    if (internal_ != nullptr) {
        if (input_ != nullptr) input_->RemoveOutput(internal_);
        if (output_ != nullptr) output_->RemoveInput(internal_);
        criSrBus_Free(Heap(), internal_);
    }
    criSrBlock_Destroy(output_);
    criSrBlock_Destroy(input_);
}

int32_t CriSrMasterEffector::Attach(CriSrUserEffect* effect) {
    if (effect == nullptr) {
        criErr_NotifyCode(kCriErrLevelError, "E09040802A", kCriErrInvalidParameter);
        return 0;
    }
    if (effect_ != nullptr) {
        criErr_NotifyMessage(kCriErrLevelError, "E09040803A:Can't add effector any more.");
        return 0;
    }
    input_->RemoveOutput(internal_);
    input_->AddOutput(effect->InputBus());
    output_->RemoveInput(internal_);
    output_->AddInput(effect->OutputBus());
    effect_ = effect;
    return 1;
}

void CriSrMasterEffector::Detach(CriSrUserEffect* effect) {
    if (effect == nullptr) {
        criErr_NotifyCode(kCriErrLevelError, "E09040804A", kCriErrInvalidParameter);
        return;
    }
    if (effect != effect_) return;
    input_->RemoveOutput(effect->InputBus());
    input_->AddOutput(internal_);
    output_->RemoveInput(effect->OutputBus());
    output_->AddInput(internal_);
    effect_ = nullptr;
}

CriSrMasterEffector* criSrMasterEffector_Create(CriHeap heap, const char* name) {
    auto* e = criSrBlock_NewOrReport<CriSrMasterEffector>(heap, "SrMasterEffector", 8, "E090030300A", name);
    return criSrBlock_Finish(e, e != nullptr && e->Build());
}
