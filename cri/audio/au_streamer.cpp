#include "cri/audio/au_streamer.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <new>

#include "cri/base/cri_error.h"
#include "cri/base/cri_thread.h"
#include "port/qtx_path.h"

namespace {

CriAuStreamService* g_service = nullptr;

constexpr int32_t kMinBlock = 2048;
constexpr int64_t kMaxReadBytes = 0x100000;
constexpr float kDefaultBitRate = 48000.0f * 2 * 16;

int64_t Join(const int32_t w[2]) {
    return static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(w[1])) << 32) |
                                static_cast<uint32_t>(w[0]));
}

// Reads host files with the C library, synchronously in Step.
class FileIo final : public CriAuStmIo {
public:
    ~FileIo() override { Close(); }
    void Open(int32_t, const char* path) override {
        Close();
        std::snprintf(path_, sizeof path_, "%s", path != nullptr ? path : "");
        status_ = kOpening;
    }
    void Read(int64_t position, const CriAuStmIoRequest* requests, int32_t count) override {
        if (status_ != kOpen) return;
        position_ = position;
        requests_ = requests;
        count_ = count;
        status_ = kReading;
    }
    void Step() override {
        if (status_ == kOpening) {
            file_ = QTX_OpenResolved(path_, "rb");
            struct stat st {};
            if (file_ == nullptr || fstat(fileno(file_), &st) != 0 || !S_ISREG(st.st_mode)) {
                Close();
                status_ = kError;
                return;
            }
            size_ = st.st_size;
            status_ = kOpen;
        } else if (status_ == kReading) {
            status_ = ReadAll() ? kDone : kError;
        }
    }
    void Acknowledge() override {
        if (status_ == kDone) status_ = kOpen;
    }
    void Stop() override { Close(); }
    void Close() override {
        if (file_ != nullptr) std::fclose(file_);
        file_ = nullptr;
        status_ = kIdle;
    }
    int32_t GetStatus() const override { return status_; }
    int64_t GetFileSize() const override { return size_; }

private:
    bool ReadAll() {
        if (position_ < 0 || position_ > size_ || fseeko(file_, static_cast<off_t>(position_), SEEK_SET) != 0)
            return false;
        int64_t at = position_;
        for (int32_t i = 0; i < count_; ++i) {
            const int64_t left = size_ - at;
            const int64_t want = requests_[i].size < left ? requests_[i].size : left;
            if (want <= 0) break;
            const size_t got = std::fread(requests_[i].address, 1, static_cast<size_t>(want), file_);
            if (got != static_cast<size_t>(want)) return false;
            at += want;
        }
        return true;
    }
    char path_[256] = {};
    FILE* file_ = nullptr;
    int32_t status_ = kIdle;
    int64_t size_ = 0;
    int64_t position_ = 0;
    const CriAuStmIoRequest* requests_ = nullptr;
    int32_t count_ = 0;
};

}  // namespace

// ---- queue ----

int32_t CriAuStmFinfoQueue::Push(int32_t kind, const char* path, int64_t position, int64_t size, int32_t extra) {
    if (count_ >= 2) return 0;
    CriAuStmFinfoEntry& e = entries_[write_];
    e.kind = kind;
    criCrw_Strncpy(e.path, sizeof e.path, path != nullptr ? path : "", 255);
    e.position[0] = static_cast<int32_t>(position & 0xFFFFFFFF);
    e.position[1] = static_cast<int32_t>(position >> 32);
    e.size[0] = static_cast<int32_t>(size & 0xFFFFFFFF);
    e.size[1] = static_cast<int32_t>(size >> 32);
    e.extra = extra;
    write_ = (write_ + 1) % 2;
    ++count_;
    return 1;
}

int32_t CriAuStmFinfoQueue::Peek(CriAuStmFinfoEntry* out) const {
    if (count_ == 0) return 0;
    if (out != nullptr) *out = entries_[read_];
    return 1;
}

int32_t CriAuStmFinfoQueue::Pop(CriAuStmFinfoEntry* out) {
    if (Peek(out) == 0) return 0;
    --count_;
    read_ = (read_ + 1) % 2;
    return 1;
}

// ---- I/O and service ----

CriAuStmIo* criAuStmFileIo_Create(CriHeap heap, void*) {
    void* p = criHeapIf_AllocFix(heap, sizeof(FileIo), "CriAuStmIo", 8);
    return p != nullptr ? new (p) FileIo() : nullptr;
}

void criAuStmIo_Destroy(CriHeap heap, CriAuStmIo* io) {
    if (io == nullptr) return;
    io->~CriAuStmIo();
    criHeapIf_Free(heap, io);
}

CriAuStreamService* criAuStreamService_Create(CriHeap heap, int32_t blocks, int32_t blockSize) {
    if (blockSize < kMinBlock) blockSize = kMinBlock;
    blockSize = (blockSize + 31) & ~31;
    void* p = criHeapIf_AllocFix(heap, sizeof(CriAuStreamService), "CriAuStreamService", 8);
    if (p == nullptr) return nullptr;
    auto* s = new (p) CriAuStreamService{};
    s->pool = criAuStmBufferPool_Create(heap, blocks, blockSize, 0.25f, 0.5f);
    if (s->pool == nullptr) {
        criHeapIf_Free(heap, s);
        return nullptr;
    }
    s->firstReadBytes = blockSize;
    s->endThreshold = 0x7FFFFFFF;
    s->maxRequests = 4;
    s->createIo = criAuStmFileIo_Create;
    s->destroyIo = criAuStmIo_Destroy;
    return s;
}

void criAuStreamService_Destroy(CriHeap heap, CriAuStreamService* service) {
    if (service == nullptr) return;
    if (g_service == service) g_service = nullptr;
    criAuStmBufferPool_Destroy(service->pool);
    criHeapIf_Free(heap, service);
}

void criAuStreamer_InstallService(CriAuStreamService* service) { g_service = service; }
CriAuStreamService* criAuStreamer_Service() { return g_service; }

// ---- streamer ----

CriAuStreamer* criAuStreamer_Create(CriHeap heap, CriSj* joint) {
    CriAuStreamService* service = g_service;
    if (service == nullptr) {
        criErr_NotifyMessage(kCriErrLevelError, "E07010501:CriAuStreamer is not initialized");
        return nullptr;
    }
    if (joint == nullptr) {
        criErr_NotifyCode(kCriErrLevelError, "E2008080670", kCriErrInvalidParameter);
        return nullptr;
    }
    void* p = criHeapIf_AllocFix(heap, sizeof(CriAuStreamer), "CriAuStreamer", 4);
    if (p == nullptr) {
        criErr_NotifyCode(kCriErrLevelError, "E2007020611", kCriErrFailedToAllocateMemory);
        return nullptr;
    }
    auto* s = new (p) CriAuStreamer(heap, joint, service);
    if (service->pool != nullptr) s->buffer_ = criAuStmBuffer_Create(service->pool);
    if (s->buffer_ == nullptr) {
        criErr_NotifyMessage(kCriErrLevelError, "E2007020612:Failed to create CriAuStmBuffer.");
        s->Destroy();
        return nullptr;
    }
    const int32_t count = service->maxRequests > 0 ? service->maxRequests : 1;
    s->requests_ = static_cast<CriAuStmIoRequest*>(
        criHeapIf_AllocFix(heap, static_cast<int32_t>(sizeof(CriAuStmIoRequest)) * count, "read_requests", 8));
    if (s->requests_ == nullptr) {
        criErr_NotifyCode(kCriErrLevelError, "E2007092800", kCriErrFailedToAllocateMemory);
        s->Destroy();
        return nullptr;
    }
    if (service->createIo != nullptr) s->io_ = service->createIo(heap, service->ioUser);
    s->destroyIo_ = service->destroyIo != nullptr ? service->destroyIo : criAuStmIo_Destroy;
    if (s->io_ == nullptr) {
        criErr_NotifyMessage(kCriErrLevelError, "E2008080671:Failed to create CriAuStmIo.");
        s->Destroy();
        return nullptr;
    }
    s->next_ = service->streamers;
    service->streamers = s;
    return s;
}

void CriAuStreamer::Destroy() {
    if (io_ != nullptr && buffer_ != nullptr) {
        for (int i = 0; state_ != kIdle && i < 1000; ++i) {
            Stop();
            Execute();
            if (state_ != kIdle) criThread_Sleep(1);
        }
    }
    if (state_ != kIdle) ResetToIdle();
    for (CriAuStreamer** link = &service_->streamers; *link != nullptr; link = &(*link)->next_) {
        if (*link == this) {
            *link = next_;
            break;
        }
    }
    if (io_ != nullptr) destroyIo_(heap_, io_);
    if (requests_ != nullptr) criHeapIf_Free(heap_, requests_);
    if (buffer_ != nullptr) criAuStmBuffer_Destroy(buffer_);
    CriHeap heap = heap_;
    this->~CriAuStreamer();
    criHeapIf_Free(heap, this);
}

void CriAuStreamer::SetBitRate(float bps) {
    // A stream without a rate would never be given blocks (its buffer counts as
    // inactive) and its voice would wait in silence: take 16-bit stereo at
    // 48,000 Hz, more than any codec here needs.
    if (!(bps > 0.0f)) bps = kDefaultBitRate;
    bitRate_ = bps;
    if (buffer_ != nullptr) criAuStmBuffer_SetRate(buffer_, bps);
}

float CriAuStreamer::GetBufferedTime() const {
    return buffer_ != nullptr ? criAuStmBuffer_GetBufferedTime(buffer_) : 0.0f;
}

void CriAuStreamer::ResetToIdle() {
    if (ioState_ == kIoReading && service_->readInFlight != 0) service_->readInFlight = 0;
    if (io_ != nullptr) io_->Close();
    if (buffer_ != nullptr) criAuStmBuffer_Reset(buffer_);
    queue_.Clear();
    numRequests_ = 0;
    endOfData_ = 0;
    ioState_ = kIoIdle;
    state_ = kIdle;
    stopRequested_ = 0;
    firstRead_ = 1;
}

void CriAuStreamer::Stop() {
    if (state_ != kIdle && state_ != kAllTransferred) {
        if (io_ != nullptr) io_->Stop();
        stopRequested_ = 1;
    } else {
        ResetToIdle();
    }
}

int64_t CriAuStreamer::Held() const {
    return criAuStmBuffer_GetFilledBytes(buffer_) + criAuStmBuffer_GetConsumingBytes(buffer_) +
           criAuStmBuffer_GetTransferBytes(buffer_);
}

bool CriAuStreamer::HasDataToRead() const {
    return state_ == kRunning && ioState_ == kIoOpen && buffer_->rate != 0.0f &&
           !criAuStmBuffer_IsReadComplete(buffer_);
}

bool CriAuStreamer::Chosen() const {
    const int64_t mine = Held();
    for (const CriAuStreamer* s = service_->streamers; s != nullptr; s = s->next_) {
        if (s == this || !s->HasDataToRead()) continue;
        const int64_t theirs = s->Held();
        if (theirs < mine && theirs < (int64_t{1} << 31)) return false;
    }
    return true;
}

void CriAuStreamer::Execute() {
    if (io_ == nullptr || buffer_ == nullptr) return;
    if (state_ == kRunning || state_ == kAllRead) {
        TransferToSj();
        criAuStmBuffer_UpdateUrgency(buffer_);
    }
    if (state_ == kRunning && stopRequested_ == 0) {
        io_->Step();
        ReadStep();
    }
    const int32_t s = io_->GetStatus();
    if (stopRequested_ != 0) {
        if (s == CriAuStmIo::kIdle || s == CriAuStmIo::kError) ResetToIdle();
        return;
    }
    if (s == CriAuStmIo::kError) {
        if (state_ != kError) {
            if (ioState_ == kIoReading) service_->readInFlight = 0;
            criErr_NotifyMessage(kCriErrLevelError, "E2012121301:CriAuStreamer: the file could not be read.");
            state_ = kError;
        }
        return;
    }
    if (state_ == kRunning && ioState_ == kIoFinished && endOfData_ != 0 && queue_.Count() == 0 &&
        buffer_->requests == nullptr && s == CriAuStmIo::kIdle)
        state_ = kAllRead;
    if (state_ == kAllRead && buffer_->consuming == nullptr && buffer_->filled == nullptr &&
        buffer_->transfers == nullptr && criAuStmBuffer_IsTransferComplete(buffer_))
        state_ = kAllTransferred;
}

void CriAuStreamer::ReadStep() {
    const int32_t s = io_->GetStatus();
    if ((ioState_ == kIoIdle || ioState_ == kIoFinished) && s == CriAuStmIo::kIdle) {
        CriAuStmFinfoEntry e;
        if (queue_.Peek(&e) == 0) return;
        const int64_t position = Join(e.position), size = Join(e.size);
        if (position < 0 || size < 0) {
            queue_.Pop(nullptr);
            return;
        }
        // The buffer takes the next file once the previous one's data has moved on.
        if (criAuStmBuffer_SetSource(buffer_, nullptr, position, size) == 0) return;
        io_->Open(e.kind, e.path);
        current_ = e;
        ioState_ = kIoOpening;
        if (e.extra == 0) queue_.Pop(nullptr);
        firstRead_ = 1;
        io_->Step();
        return;
    }
    if (ioState_ == kIoOpening) {
        if (s != CriAuStmIo::kOpen) return;
        fileSize_ = io_->GetFileSize();
        const int64_t position = Join(current_.position);
        const int64_t left = fileSize_ > position ? fileSize_ - position : 0;
        if (buffer_->length > left) {
            if (current_.kind != kCriAuStmReadUpTo) {
                // The file ends before the range it was asked for: a truncated file.
                io_->Close();
                ioState_ = kIoIdle;
                criErr_NotifyMessage(kCriErrLevelError, "E2012121302:CriAuStreamer: the file is shorter than asked.");
                state_ = kError;
                return;
            }
            buffer_->length = left;
        }
        ioState_ = kIoOpen;
    }
    if (ioState_ == kIoOpen) {
        if (criAuStmBuffer_IsReadComplete(buffer_) && Held() <= service_->endThreshold) {
            io_->Close();
            ioState_ = kIoFinished;
            return;
        }
        if (buffer_->rate == 0.0f || service_->readInFlight != 0 || !Chosen()) return;
        int64_t target = static_cast<int64_t>(buffer_->share) * buffer_->pool->blockSize;
        if (firstRead_ != 0) {
            target = service_->firstReadBytes;
            firstRead_ = 0;
        }
        int64_t taken = 0;
        numRequests_ = 0;
        int64_t first = 0;
        while (numRequests_ < service_->maxRequests && taken < kMaxReadBytes && Held() + taken <= target) {
            CriAuStmBlock* b = criAuStmBuffer_RequestRead(buffer_);
            if (b == nullptr) break;
            if (numRequests_ == 0) first = b->position;
            criAuStmBuffer_PutReqReadBlock(buffer_, b);
            const int64_t rounded = (static_cast<int64_t>(b->length) + 31) & ~int64_t{31};
            requests_[numRequests_++] = {b->data, 0, rounded <= b->capacity ? rounded : b->length};
            taken += b->length;
        }
        if (numRequests_ > 0) {
            io_->Read(first, requests_, numRequests_);
            ioState_ = kIoReading;
            service_->readInFlight = 1;
        }
        return;
    }
    if (ioState_ == kIoReading && s == CriAuStmIo::kDone) {
        criAuStmBuffer_CompleteRequests(buffer_);
        numRequests_ = 0;
        io_->Acknowledge();
        ioState_ = kIoOpen;
        service_->readInFlight = 0;
    }
}

void CriAuStreamer::TransferToSj() {
    // Space the decoder gave back: charge it to the oldest block at the joint.
    for (;;) {
        CriSjChunk chunk;
        criSj_GetChunk(joint_, 0, 0xFFFFFFFFu, &chunk);
        if (chunk.size == 0) break;
        CriAuStmBlock* b = criAuStmBuffer_PeekTransBlock(buffer_);
        if (b == nullptr) {
            criErr_NotifyMessage(kCriErrLevelError, "E2007100901:Internal error in CriAuStreamer::TransferToSj().");
            criSj_UngetChunk(joint_, 0, &chunk);
            break;
        }
        if (b->length > chunk.size) {
            b->length -= chunk.size;
        } else {
            CriSjChunk head, tail;
            criSj_SplitChunk(&chunk, b->length, &head, &tail);
            if (tail.size > 0) criSj_UngetChunk(joint_, 0, &tail);
            criAuStmBufferPool_ReturnBlock(buffer_->pool, criAuStmBuffer_GetTransBlock(buffer_));
        }
    }
    const float enough = bitRate_ * 0.125f / 15.0f;
    if (criAuStmBuffer_CountTransBlocks(buffer_) >= 2 && static_cast<float>(criSj_GetDataSize(joint_)) >= enough)
        return;
    if (criSjUni_GetNumFreeNodes(reinterpret_cast<CriSjUni*>(joint_)) <= 1) return;
    CriAuStmBlock* b = criAuStmBuffer_GetConsumeBlock(buffer_);
    if (b == nullptr) return;
    if (b->length == 0) {
        criAuStmBufferPool_ReturnBlock(buffer_->pool, b);
        return;
    }
    const CriSjChunk c{b->data, b->length};
    criSj_PutChunk(joint_, 1, &c);
    criAuStmBuffer_PutTransBlock(buffer_, b);
}
