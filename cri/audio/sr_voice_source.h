// Voice sources: what an audio library voice holds while it sounds. A source owns
// the voice's stream joint, a stream controller that fills it (from memory, or
// from a file through the file streamer) and a master register through which the
// renderer plays the data. Every operation runs under the renderer's voice lock,
// except Destroy, which takes it itself between the output steps it waits for.
//
// Also here: the object model's sample timers and its file loader. The stream
// service is not installed by the system, so file voices are refused unless a
// caller installs one (see au_streamer.h).
#pragma once
#include <cstdint>

#include "cri/audio/au_streamer.h"
#include "cri/audio/sr_renderer.h"
#include "cri/base/cri_list.h"
#include "cri/base/cri_sj.h"

struct CriSrVoiceConfig {
    CriSrObjMaster* master;
    uintptr_t ownerTag;
    uint32_t channels;
    float rate;
    uint32_t priority;
    uint32_t codec;       // 0 ADX, 1 AHX, 2 16-bit LPCM
    uint32_t syncId;      // 0: none
    uint32_t sourceType;  // 0 memory, 1 file
    const void* data;     // memory
    uint32_t size;        // memory
    float bitRate;        // file
    void* fileHandle;     // file
    const char* directory;
    const char* fileName;
};

class CriAcStreamController {
public:
    enum State : uint32_t { kIdle = 0, kRunning = 1, kAllHanded = 2, kFinished = 3, kError = 4 };
    CriAcStreamController(CriHeap heap, CriSj* joint) : joint_(joint), heap_(heap) {}
    virtual void Destroy();
    virtual void SetBitRate(float) {}
    virtual float Time() { return 0.0f; }
    virtual void Process(uint32_t* blockCount) = 0;
    virtual ~CriAcStreamController() = default;

    void Run() {
        run_ = 1;
        state_ = kRunning;
        current_ = 0;
    }
    void ClearRun() { run_ = 0; }
    uint32_t GetState() const { return state_; }
    void SetForceLoop(uint32_t on) { forceLoop_ = on; }
    uint32_t BlockCount() const { return blockCount_; }
    uint32_t BlockOffset(uint32_t i) const { return i < 3 ? blocks_[i][0] : 0; }
    uint32_t BlockSize(uint32_t i) const { return i < 3 ? blocks_[i][1] : 0; }
    bool Loops() const { return loop_ != 0; }
    uint16_t LoopBlock() const { return loopBlock_; }

protected:
    // Reads a block table (@UTF) or a codec header over the data; false when
    // neither accepts it. `force` makes a one-block table loop.
    // For a file the header is only the file's start: a codec header's blocks end
    // at `total`, the file's size.
    bool ReadBlocks(const uint8_t* data, uint32_t size, uint32_t total);
    CriSj* joint_;
    uint32_t blockCount_ = 0;
    uint32_t blocks_[3][2] = {};
    uint8_t loop_ = 0;
    uint16_t loopBlock_ = 0;
    uint32_t state_ = kIdle;
    uint32_t run_ = 0;
    uint8_t current_ = 0;
    uint32_t setup_ = 0;
    uint32_t forceLoop_ = 0;
    CriHeap heap_;
};

class CriAcStreamControllerMemory : public CriAcStreamController {
public:
    CriAcStreamControllerMemory(CriHeap heap, CriSj* joint, const uint8_t* data, uint32_t size)
        : CriAcStreamController(heap, joint), data_(data), size_(size) {}
    void Process(uint32_t* blockCount) override;

private:
    const uint8_t* data_;
    uint32_t size_;
};
CriAcStreamControllerMemory* criAcStreamControllerMemory_Create(CriHeap heap, CriSj* joint, const void* data,
                                                                uint32_t size);

class CriAcStreamControllerFile : public CriAcStreamController {
public:
    CriAcStreamControllerFile(CriHeap heap, CriSj* joint) : CriAcStreamController(heap, joint) {}
    void Destroy() override;
    void SetBitRate(float bps) override;
    float Time() override;
    void Process(uint32_t* blockCount) override;
    // Joins directory and file name; false (reported "E07020601") when too long.
    bool SetPath(void* fileHandle, const char* directory, const char* fileName);
    CriAuStreamer* streamer = nullptr;
    void* fileHandle = nullptr;
    char path[256] = {};
    uint32_t readState = 0;

private:
    CriSjChunk header_ = {};  // a header that is no block table, held from the decoder
};
// None (reported "E06082917A") when no streamer can be made.
CriAcStreamControllerFile* criAcStreamControllerFile_Create(CriHeap heap, CriSj* joint);

class CriSrVoice : public CriListItem {
public:
    enum State : uint32_t { kIdle = 0, kStarting = 1, kPlaying = 2, kEnded = 3, kError = 4 };
    CriSrVoice(CriHeap heap, const CriSrVoiceConfig& config);
    virtual ~CriSrVoice() = default;
    // Releases everything (waiting for the slave) and frees the source. Called
    // without the voice lock: each waiting round runs one output step.
    void Destroy();
    bool Prepare(const CriSrVoiceConfig& config);
    virtual bool CreateController(const CriSrVoiceConfig& config) = 0;

    void StartVoice();
    void ReleaseVoice();
    void StopVoice();
    void HaltVoice();
    void DetachRegister();
    bool HasRegister() const { return reg_ != nullptr; }
    void SetVolume(float v);
    void SetPitch(float cents);
    void SetPreDelayTime(float ms);
    void SetEnvelope(const float values[6]);
    void SetFilterBand(float low, float high);
    void SetChannelLevel(uint32_t index, float level);
    void SetMatrixLevel(uint32_t source, uint32_t output, float level);
    void SetSendLevel(uint32_t index, float level);
    void SetSwap(uint32_t on);
    void SetPriority(uint32_t priority);
    uint32_t GetPriority() const;
    void NotifyParameters();
    void SetPause(uint32_t on);
    void SetForceLoop(uint32_t on);
    void ServerStep();
    uint32_t GetState() const { return state_; }
    CriSrVoiceRegMaster* Register() { return reg_; }
    CriAcStreamController* Controller() { return controller_; }
    uint32_t SourceType() const { return sourceType_; }

protected:
    void ReleaseAll();
    bool ProcessController();
    CriHeap heap_;
    CriSrObjMaster* master_;
    uintptr_t ownerTag_;
    uint32_t channels_;
    float rate_;
    uint32_t state_ = kIdle;
    CriSjUni* joint_ = nullptr;
    CriAcStreamController* controller_ = nullptr;
    CriSrVoiceRegMaster* reg_ = nullptr;
    uint32_t stopRequested_ = 0;
    uint32_t paused_ = 0;
    uint32_t codec_;
    uint32_t sourceType_;
};

class CriSrVoiceMemory : public CriSrVoice {
public:
    CriSrVoiceMemory(CriHeap heap, const CriSrVoiceConfig& config) : CriSrVoice(heap, config) {}
    bool CreateController(const CriSrVoiceConfig& config) override;
};

class CriSrVoiceFile : public CriSrVoice {
public:
    CriSrVoiceFile(CriHeap heap, const CriSrVoiceConfig& config) : CriSrVoice(heap, config) {}
    bool CreateController(const CriSrVoiceConfig& config) override;
};

CriSrVoice* criSrVoiceMemory_Create(const CriSrVoiceConfig& config);
CriSrVoice* criSrVoiceFile_Create(const CriSrVoiceConfig& config);

// ---- the object model's timers and file loader ----

class CriAuTimerManager {
public:
    void SetTime(uint64_t t) {
        now = t;
        ++updates;
    }
    uint64_t GetTime() const { return now; }
    uint64_t now = 0;
    uint64_t updates = 0;
};
CriAuTimerManager* criAuTimerManager_Create(CriHeap heap);
void criAuTimerManager_Destroy(CriHeap heap, CriAuTimerManager* manager);

class CriAuTimer : public CriListItem {
public:
    void AddTime(int32_t n) { remaining += n; }
    int32_t Check(uint64_t t) {
        if (last != 0) remaining -= static_cast<int32_t>(t - last);
        last = t;
        return remaining;
    }
    uint32_t kind = 0;  // 1 priority shift, 2 delayed start
    int32_t remaining = 0;
    uint32_t reserved = 0;
    uint64_t last = 0;
};
CriAuTimer* criAuTimer_Create(CriHeap heap);
void criAuTimer_Destroy(CriHeap heap, CriAuTimer* timer);

// The cue sheet's file loader: reads a whole file through the engine's file
// system (a loader of its own, a binder's lookup for the size). The file system
// runs only when the program binds an archive: otherwise creation reports
// "E081009u03:Failed to create CriFsLoader." and returns none.
class CriAuFileLoader {
public:
    virtual void Destroy() = 0;
    // The file's size after decompression: 0, or -1 when it cannot be found.
    virtual int32_t GetFileSize(void* binder, const char* path, int64_t* size) = 0;
    // Starts reading the whole file (from offset 0) into the buffer.
    virtual int32_t Load(void* binder, const char* path, void* buffer, int64_t size) = 0;
    virtual int32_t Stop() = 0;
    // 0 stopped, 1 loading, 2 complete, 3 error.
    virtual int32_t GetStatus() = 0;

protected:
    virtual ~CriAuFileLoader() = default;
};

struct CriFsLoaderObj;
class CriAuFileLoaderForCriFs2 final : public CriAuFileLoader {
public:
    CriAuFileLoaderForCriFs2(CriHeap heap, CriFsLoaderObj* loader) : heap_(heap), loader_(loader) {}
    void Destroy() override;
    int32_t GetFileSize(void* binder, const char* path, int64_t* size) override;
    int32_t Load(void* binder, const char* path, void* buffer, int64_t size) override;
    int32_t Stop() override;
    int32_t GetStatus() override;

private:
    ~CriAuFileLoaderForCriFs2() override = default;
    CriHeap heap_;
    CriFsLoaderObj* loader_;
};
CriAuFileLoaderForCriFs2* criAuFileLoaderForCriFs2_Create(CriHeap heap, int32_t allocationClass);
// The file system loader's status mapped: 0 to 3 as they are; any other value
// is reported "E09071300" and read as 3 (error).
int32_t criAuFileLoader_MapStatus(int32_t status);
