// The file streamer: feeds a streamed sound from a file into a stream joint. It
// queues file reads, opens each file through a stream I/O object, reads it block by
// block into a stream buffer of the shared pool and hands the filled blocks to the
// joint as the decoder gives their space back.
//
// All streamers share one process-wide stream service (the pool, the tuning values,
// the I/O maker and the one-read-at-a-time flag). The system never installs one, so
// streamers (and file voices) are refused unless a caller installs a service.
// Streamers step under the renderer's voice lock; the service is not locked itself.
#pragma once
#include <cstdint>

#include "cri/audio/au_stm_buffer.h"
#include "cri/base/cri_heap.h"
#include "cri/base/cri_sj.h"

// ---- the request queue ----

struct CriAuStmFinfoEntry {
    int32_t kind;  // kCriAuStmReadExact or kCriAuStmReadUpTo
    char path[256];
    int32_t position[2];
    int32_t size[2];
    int32_t extra;  // non-zero: the entry stays queued after its file is opened
};

// kind of a queued read: the whole range must lie in the file (a shorter file is
// an error), or the range is cut at the file's end (the header read).
constexpr int32_t kCriAuStmReadExact = 0;
constexpr int32_t kCriAuStmReadUpTo = 1;

class CriAuStmFinfoQueue {
public:
    int32_t Push(int32_t kind, const char* path, int64_t position, int64_t size, int32_t extra);  // 1 or 0
    int32_t Peek(CriAuStmFinfoEntry* out) const;
    int32_t Pop(CriAuStmFinfoEntry* out);
    void Clear() { read_ = write_ = count_ = 0; }
    uint32_t Count() const { return count_; }

private:
    CriAuStmFinfoEntry entries_[2] = {};
    uint32_t read_ = 0;
    uint32_t write_ = 0;
    uint32_t count_ = 0;
};

// ---- stream I/O ----

struct CriAuStmIoRequest {
    uint8_t* address;
    uint32_t reserved;
    int64_t size;
};
static_assert(sizeof(void*) != 4 || sizeof(CriAuStmIoRequest) == 16);

// Opens one file and reads request lists from it: consecutive ranges of the file
// into separate buffers. The work happens in Step, on the streamer's thread.
class CriAuStmIo {
public:
    enum Status : int32_t { kIdle = 0, kOpening = 1, kOpen = 2, kReading = 3, kDone = 4, kError = 5 };
    virtual ~CriAuStmIo() = default;
    virtual void Open(int32_t kind, const char* path) = 0;
    // Reads the requests one after another from `position`; a range past the
    // file's end reads what the file holds.
    virtual void Read(int64_t position, const CriAuStmIoRequest* requests, int32_t count) = 0;
    virtual void Step() = 0;
    virtual void Acknowledge() = 0;  // done -> open
    virtual void Stop() = 0;         // abandons any work and closes
    virtual void Close() = 0;
    virtual int32_t GetStatus() const = 0;
    virtual int64_t GetFileSize() const = 0;  // valid once open
};

// The I/O over the host's files (paths resolved as the game's are). Null when the
// heap has no room.
CriAuStmIo* criAuStmFileIo_Create(CriHeap heap, void* user);
void criAuStmIo_Destroy(CriHeap heap, CriAuStmIo* io);

// ---- the service ----

class CriAuStreamer;

struct CriAuStreamService {
    CriAuStmBufferPool* pool;
    int32_t firstReadBytes;  // the target of a file's first read
    int32_t endThreshold;    // a finished file closes once at most this many bytes are buffered
    int32_t maxRequests;     // blocks per read
    CriAuStmIo* (*createIo)(CriHeap heap, void* user);
    void (*destroyIo)(CriHeap heap, CriAuStmIo* io);
    void* ioUser;
    CriAuStreamer* streamers;
    int32_t readInFlight;
};

// A service over a pool of `blocks` blocks of `blockSize` bytes (taken up to a
// multiple of 32 and at least 2,048, so a header fits one block), reading host
// files. Null when the heap has no room.
CriAuStreamService* criAuStreamService_Create(CriHeap heap, int32_t blocks, int32_t blockSize);
void criAuStreamService_Destroy(CriHeap heap, CriAuStreamService* service);
void criAuStreamer_InstallService(CriAuStreamService* service);
CriAuStreamService* criAuStreamer_Service();

// ---- the streamer ----

class CriAuStreamer {
public:
    enum State : uint32_t { kIdle = 0, kRunning = 1, kAllRead = 2, kAllTransferred = 3, kError = 4 };
    enum IoState : uint32_t { kIoIdle = 0, kIoOpening = 1, kIoOpen = 2, kIoReading = 4, kIoFinished = 5 };

    int32_t QueueFile(int32_t kind, const char* path, int64_t position, int64_t size, int32_t extra) {
        return queue_.Push(kind, path, position, size, extra);
    }
    void Start() {
        state_ = kRunning;
        ioState_ = kIoIdle;
        stopRequested_ = 0;
    }
    void Stop();
    void SetEndOfData() { endOfData_ = 1; }
    uint32_t GetState() const { return state_; }
    void SetBitRate(float bps);  // bits per second; 0 or less: 1,536,000
    float GetBufferedTime() const;
    // The size of the file opened last (0 before any).
    int64_t FileSize() const { return fileSize_; }
    void Execute();
    void Destroy();
    CriAuStmFinfoQueue& Queue() { return queue_; }

    // Creation's parts (criAuStreamer_Create builds it).
    CriAuStreamer(CriHeap heap, CriSj* joint, CriAuStreamService* service)
        : heap_(heap), joint_(joint), service_(service) {}
    CriHeap heap_;
    CriSj* joint_;
    CriAuStreamService* service_;
    CriAuStmFinfoQueue queue_;
    CriAuStmBuffer* buffer_ = nullptr;
    CriAuStmIo* io_ = nullptr;
    void (*destroyIo_)(CriHeap heap, CriAuStmIo* io) = nullptr;
    CriAuStmIoRequest* requests_ = nullptr;
    CriAuStreamer* next_ = nullptr;  // the service's list

private:
    void ResetToIdle();
    void ReadStep();
    void TransferToSj();
    bool Chosen() const;
    bool HasDataToRead() const;
    int64_t Held() const;

    uint32_t state_ = kIdle;
    uint32_t ioState_ = kIoIdle;
    CriAuStmFinfoEntry current_ = {};
    int32_t numRequests_ = 0;
    uint32_t endOfData_ = 0;
    uint32_t stopRequested_ = 0;
    uint32_t firstRead_ = 1;
    float bitRate_ = 0.0f;
    int64_t fileSize_ = 0;
};

// None when no service is installed ("E07010501"), the joint is null
// ("E2008080670"), or a part cannot be made (reported; what was made is released).
CriAuStreamer* criAuStreamer_Create(CriHeap heap, CriSj* joint);
