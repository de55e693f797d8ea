#include "cri/audio/sr_block.h"

#include <xmmintrin.h>

#include <cstring>
#include <new>

#include "cri/base/cri_error.h"

float criSrChannelBlock_GuardValue() {
    const uint32_t bits = 0x34000100u;
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

void criSrChannelBlock_Prepare(CriSrChannelBlock* b, float* storage, uint32_t capacity, uint32_t samples, float rate) {
    std::memset(b, 0, sizeof *b);
    b->capacity = capacity;
    b->samples = samples;
    b->rate = rate;
    for (uint32_t i = 0; i < capacity && i < kCriSrMaxChannels; ++i) b->channels[i] = storage + kCriSrChannelStride * i;
}

void criSrChannelBlock_Release(CriSrChannelBlock* b) {
    for (float*& p : b->channels) p = nullptr;
    b->capacity = 0;
}

float* criSrChannelBlock_Channel(const CriSrChannelBlock* b, uint32_t i, uint32_t* count) {
    if (i < b->capacity && i < kCriSrMaxChannels) {
        if (count != nullptr) *count = b->samples;
        return b->channels[i];
    }
    if (count != nullptr) *count = 0;
    return nullptr;
}

void criSrChannelBlock_Clear(CriSrChannelBlock* b) {
    const float guard = criSrChannelBlock_GuardValue();
    for (uint32_t i = 0; i < b->capacity && i < kCriSrMaxChannels; ++i) {
        float* p = b->channels[i];
        if (p != nullptr && b->samples > 0) {
            p[0] = guard;
            std::memset(p + 1, 0, (b->samples - 1) * sizeof(float));
        }
        b->flags[i] = 0;
    }
}

void criSrSampleFrame_InitWorkRate(CriSrBlock8* frame, uint32_t samples, float rate) {
    criSrChannelBlock_Prepare(frame, samples, rate);
}
void criSrSampleFrame_ReleaseWork(CriSrSampleFrame* frame) { criSrChannelBlock_Release(frame); }
void criSrSampleFrame_Clear(CriSrSampleFrame* frame) { criSrChannelBlock_Clear(frame); }

// Kernels in groups of 8 (the count taken up to a multiple of 8: every channel has
// 129 floats of storage and the count is 128), four lanes at a time. Each lane
// does the scalar loop's operations in the same order, so the sums are the same
// to the bit; a destination may be its own source.
namespace {
uint32_t Groups8(uint32_t count) { return (count + 7u) & ~7u; }
}  // namespace

void criSrKernel_Add(float* dst, const float* src, uint32_t count) {
    const uint32_t n = Groups8(count);
    for (uint32_t i = 0; i < n; i += 4)
        _mm_storeu_ps(dst + i, _mm_add_ps(_mm_loadu_ps(dst + i), _mm_loadu_ps(src + i)));
}

void criSrKernel_AddExact(float* dst, const float* src, uint32_t count) {
    const uint32_t whole = count & ~31u;
    criSrKernel_Add(dst, src, whole);
    for (uint32_t i = whole; i < count; ++i) dst[i] += src[i];
}

void criSrKernel_ScaledAdd(float* dst, const float* src, float g, uint32_t count) {
    const uint32_t n = Groups8(count);
    const __m128 gain = _mm_set1_ps(g);
    for (uint32_t i = 0; i < n; i += 4)
        _mm_storeu_ps(dst + i, _mm_add_ps(_mm_loadu_ps(dst + i), _mm_mul_ps(gain, _mm_loadu_ps(src + i))));
}

void criSrKernel_ScaledCopy(float* dst, const float* src, float g, uint32_t count) {
    const uint32_t n = Groups8(count);
    const __m128 gain = _mm_set1_ps(g);
    for (uint32_t i = 0; i < n; i += 4) _mm_storeu_ps(dst + i, _mm_mul_ps(gain, _mm_loadu_ps(src + i)));
}

void criSrKernel_RampedAdd(float* dst, const float* src, float start, float step, uint32_t count) {
    const uint32_t n = Groups8(count);
    const __m128 first = _mm_set1_ps(start);
    const __m128 slope = _mm_set1_ps(step);
    __m128 index = _mm_setr_ps(0.0f, 1.0f, 2.0f, 3.0f);  // sample numbers, exact as floats
    const __m128 four = _mm_set1_ps(4.0f);
    for (uint32_t i = 0; i < n; i += 4) {
        const __m128 gain = _mm_add_ps(first, _mm_mul_ps(slope, index));
        _mm_storeu_ps(dst + i, _mm_add_ps(_mm_loadu_ps(dst + i), _mm_mul_ps(gain, _mm_loadu_ps(src + i))));
        index = _mm_add_ps(index, four);
    }
}

void criSrKernel_Copy(float* dst, const float* src, uint32_t count) {
    if (count > 0) std::memmove(dst, src, count * sizeof(float));
}

// ---- blocks and buses ----

CriSrBlock* CriSrBlock::InputTarget() {
    CriSrBlock* b = this;
    while (b->inputRedirect_ != nullptr) b = b->inputRedirect_;
    return b;
}

CriSrBlock* CriSrBlock::OutputTarget() {
    CriSrBlock* b = this;
    while (b->outputRedirect_ != nullptr) b = b->outputRedirect_;
    return b;
}

void CriSrBlock::AddInput(CriSrBus* bus) {
    CriSrBlock* b = InputTarget();
    bus->nextInput = b->inputs_;
    b->inputs_ = bus;
}

void CriSrBlock::AddOutput(CriSrBus* bus) {
    CriSrBlock* b = OutputTarget();
    bus->nextOutput = b->outputs_;
    b->outputs_ = bus;
    bus->source = b;
}

void CriSrBlock::RemoveInput(CriSrBus* bus) {
    CriSrBlock* b = InputTarget();
    for (CriSrBus** link = &b->inputs_; *link != nullptr; link = &(*link)->nextInput) {
        if (*link == bus) {
            *link = bus->nextInput;
            bus->nextInput = nullptr;
            return;
        }
    }
}

void CriSrBlock::RemoveOutput(CriSrBus* bus) {
    CriSrBlock* b = OutputTarget();
    for (CriSrBus** link = &b->outputs_; *link != nullptr; link = &(*link)->nextOutput) {
        if (*link == bus) {
            *link = bus->nextOutput;
            bus->nextOutput = nullptr;
            return;
        }
    }
}

uint32_t CriSrBlock::CountOutputs() {
    uint32_t n = 0;
    for (CriSrBus* bus = OutputTarget()->outputs_; bus != nullptr; bus = bus->nextOutput) ++n;
    return n;
}

bool CriSrBlock::PullInput(CriSrChannelBlock* out) {
    CriSrBus* bus = inputs_;
    if (bus == nullptr || bus->source == nullptr) return false;
    bus->source->Process(out);
    return true;
}

void* criSrBlock_AllocRaw(CriHeap heap, uint32_t size, const char* label, int32_t alignment) {
    if (heap == nullptr) return nullptr;
    void* p = criHeapIf_AllocFix(heap, static_cast<int32_t>(size), label, alignment);
    if (p != nullptr) std::memset(p, 0, size);
    return p;
}

void criSrBlock_Destroy(CriSrBlock* block) {
    if (block == nullptr) return;
    CriHeap heap = block->Heap();
    block->~CriSrBlock();
    criHeapIf_Free(heap, block);
}

CriSrBus* criSrBus_Create(CriHeap heap) {
    void* p = heap != nullptr ? criHeapIf_AllocFix(heap, sizeof(CriSrBus), "SrBus", 4) : nullptr;
    if (p == nullptr) {
        criErr_NotifyCode(kCriErrLevelError, "E06083003", kCriErrFailedToAllocateMemory);
        return nullptr;
    }
    return new (p) CriSrBus{};
}

void criSrBus_Free(CriHeap heap, CriSrBus* bus) {
    if (bus != nullptr) criHeapIf_Free(heap, bus);
}

CriSrBus* criSrBlock_Connect(CriSrBlock* source, CriSrBlock* destination) {
    if (destination == nullptr || source == nullptr) return nullptr;
    CriSrBus* bus = criSrBus_Create(source->Heap());
    if (bus == nullptr) return nullptr;
    source->AddOutput(bus);
    destination->AddInput(bus);
    return bus;
}

void criSrBlock_Disconnect(CriSrBus* bus, CriSrBlock* source, CriSrBlock* destination) {
    if (bus == nullptr || source == nullptr) return;
    source->RemoveOutput(bus);
    if (destination != nullptr) destination->RemoveInput(bus);
    criSrBus_Free(source->Heap(), bus);
}

// ---- connector ----

void CriSrBlockConnector::Process(CriSrChannelBlock* out) { PullInput(out); }

CriSrBlockConnector* criSrBlockConnector_Create(CriHeap heap, const char* name) {
    return criSrBlock_NewOrReport<CriSrBlockConnector>(heap, "SrBlockConnector", 8, "E09040801A", name);
}

// ---- mixer ----

CriSrMixer8::CriSrMixer8(CriHeap heap, const char* name) : CriSrBlock(heap, name), work_(&own_.block) {
    criSrChannelBlock_Prepare(&own_);
}

CriSrMixer8::~CriSrMixer8() { criSrChannelBlock_Release(&own_.block); }

void CriSrMixer8::Process(CriSrChannelBlock* out) {
    uint32_t inUse = out->inUse;
    std::memset(out->flags, 0, out->capacity < kCriSrMaxChannels ? out->capacity : kCriSrMaxChannels);
    criSrChannelBlock_Clear(out);
    for (CriSrBus* bus = Inputs(); bus != nullptr; bus = bus->nextInput) {
        if (bus->source == nullptr) continue;
        bus->source->Process(work_);
        const uint32_t n = work_->inUse < out->capacity ? work_->inUse : out->capacity;
        for (uint32_t c = 0; c < n && c < kCriSrMaxChannels; ++c) {
            float* w = criSrChannelBlock_Channel(work_, c);
            float* o = criSrChannelBlock_Channel(out, c);
            if (w != nullptr && o != nullptr && work_->flags[c] != 0) {
                criSrKernel_Add(o, w, out->samples);
                out->flags[c] = 1;
            } else {
                out->flags[c] = static_cast<uint8_t>(out->flags[c] | work_->flags[c]);
            }
        }
        if (n > inUse) inUse = n;
    }
    out->inUse = inUse;
}

CriSrMixer8* criSrMixer_Create(CriHeap heap, const char* name) {
    return criSrBlock_NewOrReport<CriSrMixer8>(heap, "SrMix8", 8, "E09082100", name);
}

// ---- splitter ----

CriSrSplitter::CriSrSplitter(CriHeap heap, const char* name) : CriSrBlock(heap, name) {
    for (uint32_t i = 0; i < 8; ++i) map_[i] = i;
    criSrChannelBlock_Prepare(&own_);
}

CriSrSplitter::~CriSrSplitter() { criSrChannelBlock_Release(&own_.block); }

void CriSrSplitter::Process(CriSrChannelBlock* out) {
    if (cached_ == nullptr) {
        cached_ = &own_.block;
        served_ = 0;
        PullInput(cached_);
    }
    for (uint32_t c = 0; c < cached_->inUse && c < kCriSrMaxChannels; ++c) {
        const uint32_t from = map_[c < 8 ? c : 0];
        float* src = criSrChannelBlock_Channel(cached_, from);
        float* dst = criSrChannelBlock_Channel(out, c);
        if (src != nullptr && dst != nullptr) {
            criSrKernel_Copy(dst, src, out->samples);
            out->flags[c] = cached_->flags[from];
        } else if (dst != nullptr) {
            out->flags[c] = 0;
        }
    }
    out->inUse = cached_->inUse;
    ++served_;
    if (served_ == CountOutputs()) {
        cached_ = nullptr;
        served_ = 0;
    }
}

CriSrSplitter* criSrSplitter_Create(CriHeap heap, const char* name) {
    return criSrBlock_NewOrReport<CriSrSplitter>(heap, "SrSplt", 8, "E06083026", name);
}

// ---- send level controller ----

namespace {
constexpr uint32_t N = CriSrSendLevelController::kNone;
// Mode 1: what each output takes, by the input's channel count (1 to 8).
constexpr uint32_t kMode1Maps[8][8] = {
    {0, 0, 0, 0, 0, 0, 0, 0}, {0, 1, 0, 1, N, N, 0, 1}, {0, 1, N, N, N, 2, N, N}, {0, 1, 2, 3, N, N, N, N},
    {0, 1, 2, 3, N, 4, N, N}, {0, 1, 2, 3, 4, 5, N, N}, {0, 1, 2, 3, 4, 5, 7, N}, {0, 1, 2, 3, 4, 5, 7, N},
};
}  // namespace

CriSrSendLevelController::CriSrSendLevelController(CriHeap heap, const char* name, uint32_t mode)
    : CriSrBlock(heap, name), mode_(mode) {
    for (uint32_t i = 0; i < 8; ++i) {
        map_[i] = i;
        active_[i] = i;
        levels_[i] = 1.0f;
    }
}

void CriSrSendLevelController::Process(CriSrChannelBlock* out) {
    CriSrBlock8 in;
    criSrChannelBlock_Prepare(&in);
    PullInput(&in.block);
    inputChannels_ = in.block.inUse;
    if (mode_ == 2) {
        for (uint32_t& a : active_) a = 0;
    } else if (mode_ == 1) {
        if (inputChannels_ >= 1 && inputChannels_ <= 8)
            std::memcpy(active_, kMode1Maps[inputChannels_ - 1], sizeof active_);
    } else {
        std::memcpy(active_, map_, sizeof active_);
    }
    for (uint32_t k = 0; k < out->capacity && k < kCriSrMaxChannels; ++k) {
        float* dst = out->channels[k];
        if (dst == nullptr) continue;
        const float g = k < 8 ? levels_[k] : 0.0f;
        const uint32_t s = k < 8 ? active_[k] : kNone;
        uint32_t inCount = 0;
        const float* src = s < 8 ? criSrChannelBlock_Channel(&in.block, s, &inCount) : nullptr;
        if (src != nullptr && in.block.flags[s] != 0 && g > 0.0f) {
            const uint32_t n = inCount < out->samples ? inCount : out->samples;
            for (uint32_t i = 0; i < n; ++i) dst[i] = g * src[i];
            for (uint32_t i = n; i < out->samples; ++i) dst[i] = 0.0f;
            out->flags[k] = 1;
        } else {
            std::memset(dst, 0, out->samples * sizeof(float));
            out->flags[k] = 0;
        }
    }
    out->inUse = out->capacity;
}

CriSrSendLevelController* criSrSendLevelController_Create(CriHeap heap, const char* name, uint32_t mode) {
    return criSrBlock_NewOrReport<CriSrSendLevelController>(heap, "SrSlCon", 4, "E06083024", name, mode);
}
