#include "cri/audio/sr_mixer.h"

#include <cstring>

#include "cri/base/cri_error.h"

namespace {
// One step of a 16-bit sample (bits 0x38000100; its negative 0xB8000100).
float SilentGain() {
    const uint32_t bits = 0x38000100u;
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}
}  // namespace

// ---- pre mixer ----

bool CriSrMasterMixerPre::Build(uint32_t inputs, void* slaveRegisters) {
    numInputs_ = inputs;
    slaveRegisters_ = slaveRegisters;
    const uint64_t tableBytes = static_cast<uint64_t>(inputs) * sizeof(CriSrMixInput*);
    const uint64_t idBytes = static_cast<uint64_t>(inputs) * sizeof(uint32_t);
    if (tableBytes > INT32_MAX) return false;
    inputs_ =
        static_cast<CriSrMixInput**>(criHeapIf_AllocFix(Heap(), static_cast<int32_t>(tableBytes), "Mix::InputInfo", 8));
    if (inputs_ == nullptr) {
        criErr_NotifyCode(kCriErrLevelError, "E07040503A", kCriErrFailedToAllocateMemory);
        return false;
    }
    std::memset(inputs_, 0, static_cast<size_t>(tableBytes));
    registerIds_ =
        static_cast<uint32_t*>(criHeapIf_AllocFix(Heap(), static_cast<int32_t>(idBytes), "Mix::vocreg_ids", 8));
    if (registerIds_ == nullptr) {
        criErr_NotifyCode(kCriErrLevelError, "E09052200A", kCriErrFailedToAllocateMemory);
        return false;
    }
    std::memset(registerIds_, 0, static_cast<size_t>(idBytes));
    return true;
}

CriSrMasterMixerPre::~CriSrMasterMixerPre() {
    if (registerIds_ != nullptr) criHeapIf_Free(Heap(), registerIds_);
    if (inputs_ != nullptr) criHeapIf_Free(Heap(), inputs_);
}

int32_t CriSrMasterMixerPre::AddInput(CriSrMixInput* input, uint32_t registerId) {
    for (uint32_t i = 0; i < numInputs_; ++i) {
        if (inputs_[i] == nullptr) {
            inputs_[i] = input;
            registerIds_[i] = registerId;
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

int32_t CriSrMasterMixerPre::RemoveInput(int32_t slot) {
    if (slot < 0 || static_cast<uint32_t>(slot) >= numInputs_) return 0;
    inputs_[slot] = nullptr;
    return 1;
}

void CriSrMasterMixerPre::Process(CriSrChannelBlock* out) {
    criSrChannelBlock_Clear(out);
    for (uint32_t i = 0; i < numInputs_; ++i) {
        if (inputs_[i] != nullptr) MixVoice(inputs_[i], out);
    }
    out->inUse = out->capacity;
}

void CriSrMasterMixerPre::MixVoice(CriSrMixInput* input, CriSrChannelBlock* out) {
    CriSrBlock8 voice;
    criSrChannelBlock_Prepare(&voice);
    if (input->source != nullptr) input->source->Process(&voice.block);
    if (voice.block.inUse == 0) return;
    const float silent = SilentGain();
    const uint32_t count = voice.block.samples;
    const float ramp = static_cast<float>(count);
    for (uint32_t s = 0; s < 8; ++s) {
        const float* src = criSrChannelBlock_Channel(&voice.block, s);
        if (src == nullptr || voice.block.flags[s] == 0) continue;
        for (uint32_t d = 0; d < 8; ++d) {
            float* dst = criSrChannelBlock_Channel(out, d);
            if (dst == nullptr) continue;
            const float t = input->targetMatrix[s * 8 + d];
            float& c = input->currentMatrix[s * 8 + d];
            if (c != t) {
                criSrKernel_RampedAdd(dst, src, c, (t - c) / ramp, count);
                out->flags[d] = 1;
                c = t;
            } else if (t > -silent && t < silent) {
                // costs nothing
            } else {
                if (t == 1.0f) {
                    criSrKernel_Add(dst, src, count);
                } else {
                    criSrKernel_ScaledAdd(dst, src, t, count);
                }
                out->flags[d] = 1;
            }
        }
    }
    const float* src = criSrChannelBlock_Channel(&voice.block, 0);
    if (src == nullptr || voice.block.flags[0] == 0) return;
    for (uint32_t k = 0; k < 8; ++k) {
        const float t = input->targetSends[k];
        float& c = input->currentSends[k];
        float* dst = criSrChannelBlock_Channel(out, 8 + k);
        if (!(t >= silent || c >= silent) || dst == nullptr) continue;
        if (c != t) {
            criSrKernel_RampedAdd(dst, src, c, (t - c) / ramp, count);
            c = t;
        } else if (t == 1.0f) {
            criSrKernel_Add(dst, src, count);
        } else {
            criSrKernel_ScaledAdd(dst, src, t, count);
        }
        out->flags[8 + k] = 1;
    }
}

CriSrMasterMixerPre* criSrMasterMixerPre_Create(CriHeap heap, const char* name, uint32_t inputs, void* slaveRegisters) {
    auto* m = criSrBlock_NewOrReport<CriSrMasterMixerPre>(heap, "SrMix", 8, "E06083011", name);
    return criSrBlock_Finish(m, m != nullptr && m->Build(inputs, slaveRegisters));
}

// ---- post mixer ----

CriSrMasterMixerPost::CriSrMasterMixerPost(CriHeap heap, const char* name) : CriSrBlock(heap, name) {
    criSrChannelBlock_Prepare(&input_);
    criSrChannelBlock_Prepare(&aux_);
    criSrChannelBlock_Prepare(&send_);
    criSrChannelBlock_Prepare(&return_);
}

bool CriSrMasterMixerPost::Build() {
    sendBus_ = criSrBus_Create(Heap());
    if (sendBus_ == nullptr) return false;
    fxSend_ = criSrBlock_NewOrReport<CriSrMasterMixerPostFxSend>(Heap(), "SrFxRtn", 4, "E06083009", "MMIX_FXRTN",
                                                                 &send_.block);
    if (fxSend_ == nullptr) return false;
    sendBus_->source = fxSend_;
    returnBus_ = criSrBus_Create(Heap());
    return returnBus_ != nullptr;
}

CriSrMasterMixerPost::~CriSrMasterMixerPost() {
    UnhookEffector();
    criSrBus_Free(Heap(), returnBus_);
    criSrBlock_Destroy(fxSend_);
    criSrBus_Free(Heap(), sendBus_);
    criSrChannelBlock_Release(&input_.block);
    criSrChannelBlock_Release(&aux_.block);
    criSrChannelBlock_Release(&send_.block);
    criSrChannelBlock_Release(&return_.block);
}

void CriSrMasterMixerPost::HookEffector(CriSrBlock* effector) {
    if (effector == nullptr || effector_ != nullptr) return;
    effector_ = effector;
    effector->AddInput(sendBus_);
    effector->AddOutput(returnBus_);
}

void CriSrMasterMixerPost::UnhookEffector() {
    if (effector_ == nullptr) return;
    effector_->RemoveOutput(returnBus_);
    effector_->RemoveInput(sendBus_);
    returnBus_->source = nullptr;
    effector_ = nullptr;
}

void CriSrMasterMixerPost::AddAuxInput(CriSrAuxInput* input) {
    input->next = nullptr;
    if (auxTail_ != nullptr) {
        auxTail_->next = input;
    } else {
        auxHead_ = input;
    }
    auxTail_ = input;
    ++auxCount_;
}

void CriSrMasterMixerPost::Process(CriSrChannelBlock* out) {
    CriSrChannelBlock* in = &input_.block;
    PullInput(in);
    for (uint32_t i = 0; i < 8 && i < kCriSrMaxChannels; ++i) {
        const float* src = criSrChannelBlock_Channel(in, i);
        float* dst = criSrChannelBlock_Channel(out, i);
        if (in->flags[i] == 1 && src != nullptr && dst != nullptr) {
            criSrKernel_Copy(dst, src, out->samples);
            out->flags[i] = 1;
        } else {
            out->flags[i] = 0;
        }
    }
    out->inUse = 8;

    if (effectFlag_ != 0) {
        CriSrChannelBlock* sends = &send_.block;
        sends->inUse = 0;
        for (uint32_t b = 0; b < 8; ++b) {
            const float* src = criSrChannelBlock_Channel(in, 8 + b);
            float* dst = criSrChannelBlock_Channel(sends, b);
            if (in->flags[8 + b] != 0 && src != nullptr && dst != nullptr) {
                criSrKernel_Copy(dst, src, sends->samples);
                sends->flags[b] = 1;
                sends->inUse = b + 1;
            } else {
                sends->flags[b] = 0;
            }
        }
        CriSrChannelBlock* ret = &return_.block;
        if (effector_ != nullptr && returnBus_->source != nullptr) {
            returnBus_->source->Process(ret);
        } else {
            criSrChannelBlock_Clear(ret);
        }
        const uint32_t n = ret->inUse > out->inUse ? ret->inUse : out->inUse;
        for (uint32_t i = 0; i < n && i < kCriSrMaxChannels; ++i) {
            const float* src = criSrChannelBlock_Channel(ret, i);
            float* dst = criSrChannelBlock_Channel(out, i);
            if (src == nullptr || dst == nullptr || ret->flags[i] == 0) continue;
            if (out->flags[i] != 0) {
                criSrKernel_Add(dst, src, out->samples);
            } else {
                criSrKernel_Copy(dst, src, out->samples);
            }
            out->flags[i] = 1;
        }
    }

    CriSrChannelBlock* aux = &aux_.block;
    std::memset(aux->flags, 0, 8);
    for (CriSrAuxInput* a = auxHead_; a != nullptr; a = a->next) {
        if (!a->HasData()) continue;
        CriSrBlock8 rendered;
        criSrChannelBlock_Prepare(&rendered);
        a->Render(&rendered.block);
        for (uint32_t j = 0; j < 8; ++j) {
            const float* src = criSrChannelBlock_Channel(&rendered.block, j);
            float* dst = criSrChannelBlock_Channel(aux, j);
            if (src == nullptr || dst == nullptr || rendered.block.flags[j] == 0) continue;
            if (aux->flags[j] != 0) {
                criSrKernel_Add(dst, src, aux->samples);
            } else {
                criSrKernel_Copy(dst, src, aux->samples);
            }
            aux->flags[j] = 1;
        }
        aux->inUse = 8;
    }
    for (uint32_t i = 0; i < 8; ++i) {
        const float* src = criSrChannelBlock_Channel(aux, i);
        float* dst = criSrChannelBlock_Channel(out, i);
        if (src == nullptr || dst == nullptr || aux->flags[i] == 0) continue;
        if (out->flags[i] == 0) {
            criSrKernel_Copy(dst, src, out->samples);
        } else {
            criSrKernel_AddExact(dst, src, out->samples);
        }
        out->flags[i] = 1;
    }
    out->inUse = 8;
}

CriSrMasterMixerPost* criSrMasterMixerPost_Create(CriHeap heap, const char* name) {
    auto* m = criSrBlock_NewOrReport<CriSrMasterMixerPost>(heap, "SrMmixPost", 8, "E06083010", name);
    return criSrBlock_Finish(m, m != nullptr && m->Build());
}
