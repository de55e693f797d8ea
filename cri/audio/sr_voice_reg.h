// Voice registers: the record through which the renderer's API side (master) and
// processing side (slave) exchange one voice's state (a control block, a parameter
// block and two data buffers), and the groups of voices that start on the same
// render call.
#pragma once
#include <cstdint>

#include "cri/base/cri_heap.h"
#include "cri/base/cri_list.h"

struct CriSrVoiceControlInfo {
    // 0 idle, 1 ended, 2 started, 3 stream data present (prepared), 4 playing.
    uint32_t state;
    void* staticBuffer;
    uint32_t staticSize;
    void* dynamicBuffer;
    uint32_t dynamicSize;
    // Requests of the master, consumed by the slave after each render: bit 0 start,
    // 1 release, 2 stop, 3 pause, 4 resume, 5 parameters changed, 7 restart.
    uint32_t flags;
    uint8_t* filledAddress[4];  // chunks master to slave
    uint32_t filledSize[4];
    uint8_t* returnedAddress[4];  // chunks slave to master
    uint32_t returnedSize[4];
    uint32_t filledCount;    // 1 after a reset
    uint32_t returnedCount;  // 1 after a reset
    uint32_t playPosition;   // written by the slave
    uint32_t loopPosition;   // written by the slave
    uint32_t endOfStream;    // the master has no more data and its joint holds none
    uint32_t reserved;
};
static_assert(sizeof(void*) != 4 || sizeof(CriSrVoiceControlInfo) == 112);

// The words the processing side reads when it applies the block to a voice core.
enum CriSrVoiceParameterWord : uint32_t {
    kCriSrVpRouting = 0,  // low byte
    kCriSrVpVolume = 2,
    kCriSrVpPitch = 3,
    kCriSrVpPreDelay = 4,
    kCriSrVpEnvelope = 5,  // 5-10: delay, attack, hold, decay, release, sustain
    kCriSrVpBandPassLow = 12,
    kCriSrVpBandPassHigh = 14,
    kCriSrVpOutputLevels = 19,  // 19-26
    kCriSrVpMatrix = 27,        // 27-90, source-major
    kCriSrVpSend0 = 91,
    kCriSrVpSend1 = 92,
    kCriSrVpSyncId = 102,
    kCriSrVpRoutingArgument = 103,  // first byte: non-zero swaps the default map's pairs
    // Words the slave does not read, kept by the master side for its own fields.
    kCriSrVpLoopMode = 1,
    kCriSrVpRate = 11,  // f32
    kCriSrVpCodec = 13,
    kCriSrVpSourceKind = 15,
    kCriSrVpPriority = 16,
};
// The routing word's low byte holds the voice's channel count.
enum : uint32_t {
    kCriSrFlagStart = 1u << 0,
    kCriSrFlagRelease = 1u << 1,
    kCriSrFlagStop = 1u << 2,
    kCriSrFlagPause = 1u << 3,
    kCriSrFlagResume = 1u << 4,
    kCriSrFlagParameters = 1u << 5,
    kCriSrFlagRestart = 1u << 7,
};
struct CriSrVoiceParameters {
    uint32_t words[104];
};
static_assert(sizeof(CriSrVoiceParameters) == 416);
// Parameter word `word` read and written as the float it holds.
inline float& criSrParamFloat(CriSrVoiceParameters* p, uint32_t word) {
    return *reinterpret_cast<float*>(&p->words[word]);
}

struct CriSrVoiceRegShareInfo {
    CriSrVoiceControlInfo* control;
    CriSrVoiceParameters* parameters;
    void* staticBuffer;
    void* dynamicBuffer;
};

class CriSrVoiceReg {
public:
    enum BufferKind : int32_t { kStatic = 0, kDynamic = 1 };
    CriSrVoiceReg(CriHeap heap, uint32_t index, bool ownsBlocks);
    CriSrVoiceReg(CriHeap heap, uint32_t index, const CriSrVoiceRegShareInfo& share);
    virtual void Destroy();
    virtual void* GetStaticBuffer() { return control_ != nullptr ? control_->staticBuffer : nullptr; }
    virtual void* GetDynamicBuffer() { return control_ != nullptr ? control_->dynamicBuffer : nullptr; }
    virtual ~CriSrVoiceReg() = default;
    virtual int32_t Init();
    virtual void Release();
    virtual int32_t GetAlignment() { return 4; }

    void GetShareInfo(CriSrVoiceRegShareInfo* out) const;
    int32_t AllocBuffer(CriHeap heap, uint32_t size, int32_t kind);
    int32_t GrowDynamicBuffer(CriHeap heap, uint32_t size);
    void FreeBuffers();
    CriSrVoiceControlInfo* Control() { return control_; }
    CriSrVoiceParameters* Parameters() { return parameters_; }
    uint32_t Index() const { return index_; }

private:
    CriHeap heap_;
    CriHeap staticHeap_ = nullptr;
    CriHeap dynamicHeap_ = nullptr;
    uint32_t ownsBlocks_;
    CriSrVoiceControlInfo* control_ = nullptr;
    CriSrVoiceParameters* parameters_ = nullptr;
    void* staticBuffer_ = nullptr;
    void* dynamicBuffer_ = nullptr;
    uint32_t index_;
};
static_assert(sizeof(void*) != 4 || sizeof(CriSrVoiceReg) == 40);

int32_t criSrVoiceReg_CalcWorkSize(int32_t alignment);

class CriSrVocRegSync;

// What a sync group asks of a processing-side register (the slave register
// implements it).
class CriSrVoiceRegSyncMember {
public:
    virtual ~CriSrVoiceRegSyncMember() = default;
    virtual uint32_t SyncState() = 0;                       // the control block's state word; 3 = prepared
    virtual uint32_t SyncPending() = 0;                     // non-zero while a command is pending
    virtual int32_t AttachSync(CriSrVocRegSync* sync) = 0;  // 1 or 0
    virtual void DetachSync(CriSrVocRegSync* sync) = 0;
};

class CriSrVocRegSync {
public:
    CriSrVocRegSync(CriHeap heap, uint32_t id);
    virtual ~CriSrVocRegSync();

    int32_t AddRegister(CriSrVoiceRegSyncMember* reg);
    void RemoveRegister(CriSrVoiceRegSyncMember* reg);
    void Arm() { armed_ = 1; }
    bool IsStarted() const { return started_ != 0; }
    // The register that keeps the group from starting, or null once it started.
    CriSrVoiceRegSyncMember* CheckReady();
    bool IsFinished() const { return armed_ != 0 && joined_.count == 0 && own_.count == 0; }
    void Release();
    uint32_t References() const { return references_; }
    uint32_t Id() const { return id_; }

private:
    friend CriSrVocRegSync* criSrVocRegSync_CreateFrom(CriHeap, uint32_t, CriSrVocRegSync*);
    CriHeap heap_;
    uint32_t allocatorWord_ = 0;  // the allocator base's second word (keeps the 56-byte record)
    uint32_t references_ = 1;
    uint32_t id_;
    uint8_t armed_ = 0;
    uint8_t started_ = 0;
    CriList joined_;
    CriList own_;
};
static_assert(sizeof(void*) != 4 || sizeof(CriSrVocRegSync) == 56);

CriSrVocRegSync* criSrVocRegSync_Create(CriHeap heap, uint32_t id);
// A group that joins every register of `other`'s own list.
CriSrVocRegSync* criSrVocRegSync_CreateFrom(CriHeap heap, uint32_t id, CriSrVocRegSync* other);
