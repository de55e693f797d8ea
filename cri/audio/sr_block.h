// The sound renderer's signal graph: multichannel blocks of 128 float samples,
// processing blocks joined by buses, and the general blocks (connector, mixer,
// splitter, send level controller).
//
// A block fills a channel block when asked to process; it gets its input by asking
// the source of the head bus of its input list to process first (a pull graph).
// Blocks take no lock and never allocate while processing.
#pragma once
#include <cstdint>
#include <new>

#include "cri/base/cri_error.h"
#include "cri/base/cri_heap.h"

constexpr uint32_t kCriSrMaxChannels = 16;
constexpr uint32_t kCriSrBlockSamples = 128;
constexpr uint32_t kCriSrChannelStride = 129;  // floats of storage per channel
constexpr float kCriSrRate = 48000.0f;

// A multichannel block descriptor (also the voice chain's sample frame).
struct CriSrChannelBlock {
    float* channels[kCriSrMaxChannels];
    uint32_t capacity;
    uint32_t inUse;
    uint32_t samples;
    float rate;
    uint8_t flags[kCriSrMaxChannels];
};
static_assert(sizeof(void*) != 4 || sizeof(CriSrChannelBlock) == 96);
using CriSrSampleFrame = CriSrChannelBlock;

// A descriptor with storage for 8 (or 16) channels.
template <uint32_t N>
struct CriSrOwnedBlock {
    CriSrChannelBlock block;
    float storage[N * kCriSrChannelStride];
};
using CriSrBlock8 = CriSrOwnedBlock<8>;
using CriSrBlock16 = CriSrOwnedBlock<16>;

// The value stored in sample 0 of every cleared channel (bits 0x34000100): it
// keeps the recursive filters downstream away from denormal numbers.
float criSrChannelBlock_GuardValue();

// Prepares a descriptor over `storage` (capacity channels of 129 floats).
void criSrChannelBlock_Prepare(CriSrChannelBlock* b, float* storage, uint32_t capacity, uint32_t samples, float rate);
template <uint32_t N>
inline void criSrChannelBlock_Prepare(CriSrOwnedBlock<N>* b, uint32_t samples = kCriSrBlockSamples,
                                      float rate = kCriSrRate) {
    criSrChannelBlock_Prepare(&b->block, b->storage, N, samples, rate);
}
void criSrChannelBlock_Release(CriSrChannelBlock* b);
// Channel i and its sample count, or none and 0 at or beyond the capacity.
float* criSrChannelBlock_Channel(const CriSrChannelBlock* b, uint32_t i, uint32_t* count = nullptr);
void criSrChannelBlock_Clear(CriSrChannelBlock* b);

// The voice chain's names of the same operations.
void criSrSampleFrame_InitWorkRate(CriSrBlock8* frame, uint32_t samples, float rate);
void criSrSampleFrame_ReleaseWork(CriSrSampleFrame* frame);
void criSrSampleFrame_Clear(CriSrSampleFrame* frame);

// Sample kernels (single precision).
void criSrKernel_Add(float* dst, const float* src, uint32_t count);       // groups of 8
void criSrKernel_AddExact(float* dst, const float* src, uint32_t count);  // exactly count
void criSrKernel_ScaledAdd(float* dst, const float* src, float g, uint32_t count);
void criSrKernel_ScaledCopy(float* dst, const float* src, float g, uint32_t count);
void criSrKernel_RampedAdd(float* dst, const float* src, float start, float step, uint32_t count);
void criSrKernel_Copy(float* dst, const float* src, uint32_t count);

class CriSrBlock;

// A connection: the destination pulls the source through it (12 bytes).
struct CriSrBus {
    CriSrBlock* source;
    CriSrBus* nextInput;   // next bus in the destination's input list
    CriSrBus* nextOutput;  // next bus in the source's output list
};
static_assert(sizeof(void*) != 4 || sizeof(CriSrBus) == 12);

class CriSrBlock {
public:
    CriSrBlock(CriHeap heap, const char* name) : name_(name), heap_(heap) {}
    virtual ~CriSrBlock() = default;
    virtual void Process(CriSrChannelBlock* out) = 0;

    const char* Name() const { return name_; }
    CriHeap Heap() const { return heap_; }
    CriSrBus* Inputs() const { return inputs_; }
    CriSrBus* Outputs() const { return outputs_; }
    void SetInputRedirect(CriSrBlock* b) { inputRedirect_ = b; }
    void SetOutputRedirect(CriSrBlock* b) { outputRedirect_ = b; }
    CriSrBlock* InputTarget();
    CriSrBlock* OutputTarget();

    void AddInput(CriSrBus* bus);
    void AddOutput(CriSrBus* bus);
    void RemoveInput(CriSrBus* bus);
    void RemoveOutput(CriSrBus* bus);
    uint32_t CountOutputs();

protected:
    // Pulls the source of the head input bus into out; false when there is none.
    bool PullInput(CriSrChannelBlock* out);

private:
    const char* name_;
    CriSrBus* inputs_ = nullptr;
    CriSrBus* outputs_ = nullptr;
    CriSrBlock* inputRedirect_ = nullptr;
    CriSrBlock* outputRedirect_ = nullptr;
    CriHeap heap_;
};

// Allocates a block of type T on the heap (label, alignment) and constructs it;
// none when the heap refuses. Destroy runs the destructor and frees it.
void* criSrBlock_AllocRaw(CriHeap heap, uint32_t size, const char* label, int32_t alignment);
template <typename T, typename... A>
T* criSrBlock_New(CriHeap heap, const char* label, int32_t alignment, A... args) {
    void* p = criSrBlock_AllocRaw(heap, sizeof(T), label, alignment);
    return p != nullptr ? new (p) T(heap, args...) : nullptr;
}
void criSrBlock_Destroy(CriSrBlock* block);
// As criSrBlock_New, reporting `code` (out of memory) when the heap refuses.
template <typename T, typename... A>
T* criSrBlock_NewOrReport(CriHeap heap, const char* label, int32_t alignment, const char* code, A... args) {
    T* b = criSrBlock_New<T>(heap, label, alignment, args...);
    if (b == nullptr) criErr_NotifyCode(kCriErrLevelError, code, kCriErrFailedToAllocateMemory);
    return b;
}
// Finishes a composite block: destroys it and gives none when its build failed.
template <typename T>
T* criSrBlock_Finish(T* block, bool built) {
    if (block != nullptr && !built) {
        criSrBlock_Destroy(block);
        return nullptr;
    }
    return block;
}

CriSrBus* criSrBlock_Connect(CriSrBlock* source, CriSrBlock* destination);
void criSrBlock_Disconnect(CriSrBus* bus, CriSrBlock* source, CriSrBlock* destination);
// A bus of no graph yet (used by composite blocks that splice buses in by hand).
CriSrBus* criSrBus_Create(CriHeap heap);
void criSrBus_Free(CriHeap heap, CriSrBus* bus);

// A pass-through of its input.
class CriSrBlockConnector : public CriSrBlock {
public:
    CriSrBlockConnector(CriHeap heap, const char* name) : CriSrBlock(heap, name) {}
    void Process(CriSrChannelBlock* out) override;
};
CriSrBlockConnector* criSrBlockConnector_Create(CriHeap heap, const char* name);

// Sums every input bus into the output (8-channel work block).
class CriSrMixer8 : public CriSrBlock {
public:
    CriSrMixer8(CriHeap heap, const char* name);
    ~CriSrMixer8() override;
    void Process(CriSrChannelBlock* out) override;

private:
    CriSrChannelBlock* work_;
    CriSrBlock8 own_;
};
CriSrMixer8* criSrMixer_Create(CriHeap heap, const char* name);

// Lets several consumers read one input once per render step.
class CriSrSplitter : public CriSrBlock {
public:
    CriSrSplitter(CriHeap heap, const char* name);
    ~CriSrSplitter() override;
    void Process(CriSrChannelBlock* out) override;
    void SetMap(uint32_t output, uint32_t input) {
        if (output < 8) map_[output] = input;
    }

private:
    CriSrChannelBlock* cached_ = nullptr;
    uint32_t served_ = 0;
    uint32_t map_[8];
    CriSrBlock8 own_;
};
CriSrSplitter* criSrSplitter_Create(CriHeap heap, const char* name);

// Routes input channels to outputs by a map chosen from its mode, at levels.
class CriSrSendLevelController : public CriSrBlock {
public:
    static constexpr uint32_t kNone = 8;
    CriSrSendLevelController(CriHeap heap, const char* name, uint32_t mode);
    void Process(CriSrChannelBlock* out) override;
    void SetLevel(uint32_t k, float level) {
        if (k < 8) levels_[k] = level;
    }
    void SetMap(uint32_t k, uint32_t input) {
        if (k < 8) map_[k] = input;
    }

private:
    uint32_t mode_;
    uint32_t inputChannels_ = 0;
    uint32_t map_[8];
    uint32_t active_[8];
    float levels_[8];
};
CriSrSendLevelController* criSrSendLevelController_Create(CriHeap heap, const char* name, uint32_t mode);
