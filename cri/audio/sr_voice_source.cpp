#include "cri/audio/sr_voice_source.h"

#include <chrono>
#include <cstring>
#include <new>

#include "cri/audio/adx_core.h"
#include "cri/base/cri_error.h"
#include "cri/base/cri_utf.h"
#include "cri/fs/cri_fs_loader.h"

namespace {

constexpr auto kReleaseBound = std::chrono::seconds(2);

}  // namespace

// ---- stream controllers ----

void CriAcStreamController::Destroy() {
    CriHeap heap = heap_;
    this->~CriAcStreamController();
    criHeapIf_Free(heap, this);
}

bool CriAcStreamController::ReadBlocks(const uint8_t* data, uint32_t size, uint32_t total) {
    if (size >= 4 && std::memcmp(data, "@UTF", 4) == 0) {
        CriUtfRtv* t = criUtfRtv_CreateOnHeap(heap_, kCriHeapTemp, data, size);
        if (t != nullptr) {
            const uint32_t rows = std::min<uint32_t>(criUtfRtv_GetNumRows(t), 3);
            const bool hasLoopColumn = criUtfRtv_GetNumColumns(t) >= 2;
            bool ok = rows > 0 && criUtfRtv_GetNumColumns(t) >= 1;
            loop_ = 0;
            for (uint32_t r = 0; ok && r < rows; ++r) {
                CriUtfRtvValue v{};
                if (criUtfRtv_GetValue(t, r, 0, &v) == 0 || v.type != kCriUtfVLData || v.vl.data < data ||
                    v.vl.data + v.vl.size > data + size) {
                    ok = false;
                    break;
                }
                blocks_[r][0] = static_cast<uint32_t>(v.vl.data - data);
                blocks_[r][1] = v.vl.size;
                if (hasLoopColumn && criUtfRtv_GetUint32(t, r, 1) == 1) {
                    loop_ = 1;
                    loopBlock_ = static_cast<uint16_t>(r);
                }
            }
            criUtfRtv_Destroy(t);
            if (ok) {
                blockCount_ = rows;
                if (forceLoop_ == 1 && loop_ == 0) {
                    blockCount_ = 1;
                    loop_ = 1;
                    loopBlock_ = 0;
                }
                return true;
            }
        }
    }
    AdxHeaderInfo info{};
    if (size >= 20 && data[0] == 0x80 && data[1] == 0x00 &&
        criAdxDec_ParseHeader(data, static_cast<int32_t>(size), &info) > 15) {
        const uint32_t start = static_cast<uint32_t>(info.loopStartByte);
        const uint32_t end = static_cast<uint32_t>(info.loopEndByte);
        if (info.loopFlag != 0 && start < end && end <= total) {
            blockCount_ = 3;
            blocks_[0][0] = 0;
            blocks_[0][1] = start;
            blocks_[1][0] = start;
            blocks_[1][1] = end - start;
            blocks_[2][0] = end;
            blocks_[2][1] = total - end;
            loop_ = 1;
            loopBlock_ = 1;
        } else {
            blockCount_ = 1;
            blocks_[0][0] = 0;
            blocks_[0][1] = total;
            loop_ = forceLoop_ == 1 ? 1 : 0;
            loopBlock_ = 0;
        }
        return true;
    }
    return false;
}

void CriAcStreamControllerMemory::Process(uint32_t* blockCount) {
    if (joint_ == nullptr) return;
    if (run_ == 0) {
        state_ = kIdle;
        return;
    }
    if (state_ == kRunning && setup_ == 0) {
        if (ReadBlocks(data_, size_, size_)) {
            setup_ = 2;
            if (blockCount != nullptr) *blockCount = blockCount_;
        }
    }
    // Memory data needs no buffer space: what the render side hands back on the
    // free lane is discarded, also once every block is handed on and while the
    // last one plays out (otherwise the lane keeps the joint's six entries and
    // every later return is dropped).
    if (setup_ == 2) {
        CriSjChunk chunk;
        for (;;) {
            criSj_GetChunk(joint_, 0, 0xFFFFFFFFu, &chunk);
            if (chunk.size == 0) break;
        }
    }
    if (state_ == kRunning && setup_ == 2) {
        for (int n = 0; n < 2; ++n) {
            if (criSjUni_GetNumFreeNodes(reinterpret_cast<CriSjUni*>(joint_)) <= 4) break;
            if (current_ >= blockCount_ || current_ >= 3) break;
            const CriSjChunk c{const_cast<uint8_t*>(data_) + blocks_[current_][0], blocks_[current_][1]};
            if (c.size > 0) criSj_PutChunk(joint_, 1, &c);
            if (!(loop_ != 0 && current_ == loopBlock_)) ++current_;
        }
        if (current_ >= blockCount_) state_ = kAllHanded;
    }
    if (state_ == kAllHanded && criSj_GetDataSize(joint_) == 0) state_ = kFinished;
}

CriAcStreamControllerMemory* criAcStreamControllerMemory_Create(CriHeap heap, CriSj* joint, const void* data,
                                                                uint32_t size) {
    void* p = criHeapIf_AllocFix(heap, sizeof(CriAcStreamControllerMemory), "AcStmConMem", 4);
    if (p == nullptr) {
        criErr_NotifyCode(kCriErrLevelError, "E06082915", kCriErrFailedToAllocateMemory);
        return nullptr;
    }
    return new (p) CriAcStreamControllerMemory(heap, joint, static_cast<const uint8_t*>(data), size);
}

void CriAcStreamControllerFile::Destroy() {
    if (streamer != nullptr) streamer->Destroy();
    streamer = nullptr;
    CriAcStreamController::Destroy();
}

void CriAcStreamControllerFile::SetBitRate(float bps) {
    if (streamer != nullptr) streamer->SetBitRate(bps);
}

float CriAcStreamControllerFile::Time() { return streamer != nullptr ? streamer->GetBufferedTime() : 0.0f; }

void CriAcStreamControllerFile::Process(uint32_t* blockCount) {
    if (joint_ == nullptr || streamer == nullptr) return;
    if (run_ == 0) {
        header_ = {};  // its block goes back to the pool with the stop
        streamer->Stop();
        streamer->Execute();
        if (streamer->GetState() == CriAuStreamer::kIdle) state_ = kIdle;
        return;
    }
    if (state_ == kRunning) {
        streamer->Execute();
        if (streamer->GetState() == CriAuStreamer::kError) {
            state_ = kError;
            return;
        }
        if (setup_ == 0) {
            // The header is the first block the streamer hands on; it never
            // reaches the decoder.
            if (header_.size == 0) criSj_GetChunk(joint_, 1, 0xFFFFFFFFu, &header_);
            if (header_.size != 0) {
                const int64_t file = streamer->FileSize();
                const uint32_t total = file > 0xFFFFFFFF ? 0xFFFFFFFFu : static_cast<uint32_t>(file);
                if (ReadBlocks(header_.data, header_.size, total < header_.size ? header_.size : total)) {
                    if (blockCount != nullptr) *blockCount = blockCount_;
                    criSj_PutChunk(joint_, 0, &header_);
                    header_ = {};
                    setup_ = 1;
                }
            }
        }
        if (setup_ == 1) {
            streamer->Stop();
            streamer->Execute();
            if (streamer->GetState() == CriAuStreamer::kIdle) {
                criSj_Reset(joint_);
                streamer->Start();
                readState = 1;
                setup_ = 2;
            }
        }
        if (setup_ == 2) {
            if (readState == 1 && current_ < blockCount_ && current_ < 3) {
                if (blocks_[current_][1] == 0 ||
                    streamer->QueueFile(kCriAuStmReadExact, path, blocks_[current_][0], blocks_[current_][1], 0) != 0) {
                    if (!(loop_ != 0 && current_ == loopBlock_)) ++current_;
                    readState = 2;
                }
            }
            if (readState == 2) {
                if (current_ < blockCount_) {
                    readState = 1;
                } else {
                    streamer->SetEndOfData();
                }
            }
            if (streamer->GetState() == CriAuStreamer::kAllRead) state_ = kAllHanded;
        }
    }
    if (state_ == kAllHanded) {
        streamer->Execute();
        if (streamer->GetState() == CriAuStreamer::kAllTransferred) state_ = kFinished;
        else if (streamer->GetState() == CriAuStreamer::kError) state_ = kError;
    }
}

bool CriAcStreamControllerFile::SetPath(void* handle, const char* directory, const char* fileName) {
    const size_t d = directory != nullptr ? std::strlen(directory) : 0;
    const size_t f = fileName != nullptr ? std::strlen(fileName) : 0;
    if (d + f > 255) {
        criErr_NotifyMessage(kCriErrLevelError, "E07020601:Specified (path + filename) is too long.");
        return false;
    }
    fileHandle = handle;
    criCrw_Strcpy(path, sizeof path, directory != nullptr ? directory : "");
    criCrw_Strcat(path, sizeof path, fileName != nullptr ? fileName : "");
    return true;
}

CriAcStreamControllerFile* criAcStreamControllerFile_Create(CriHeap heap, CriSj* joint) {
    void* p = criHeapIf_AllocFix(heap, sizeof(CriAcStreamControllerFile), "AcStmConFile", 4);
    if (p == nullptr) {
        criErr_NotifyCode(kCriErrLevelError, "E06082916A", kCriErrFailedToAllocateMemory);
        return nullptr;
    }
    auto* c = new (p) CriAcStreamControllerFile(heap, joint);
    c->streamer = criAuStreamer_Create(heap, joint);
    if (c->streamer == nullptr) {
        criErr_NotifyMessage(kCriErrLevelError, "E06082917A:Failed to create CriAuStreamer.");
        c->Destroy();
        return nullptr;
    }
    return c;
}

// ---- voice sources ----

CriSrVoice::CriSrVoice(CriHeap heap, const CriSrVoiceConfig& config)
    : heap_(heap),
      master_(config.master),
      ownerTag_(config.ownerTag),
      channels_(config.channels),
      rate_(config.rate),
      codec_(config.codec),
      sourceType_(config.sourceType) {}

bool CriSrVoice::Prepare(const CriSrVoiceConfig& config) {
    joint_ = criSjUni_CreateOnHeapDefault(heap_, 2, 6);
    if (joint_ == nullptr) return false;
    if (codec_ <= 2 && !CreateController(config)) return false;
    CriSrRegisterRequest request{config.priority, sourceType_, channels_, static_cast<int32_t>(codec_), ownerTag_};
    reg_ = master_->Registers()->Allocate(request);
    if (reg_ == nullptr) return false;
    CriSrVoiceParameters* p = reg_->Parameters();
    // Parameters of a fresh voice: full volume, no pitch shift, open filter,
    // sustain at 1; the caller sets levels and sends.
    std::memset(p, 0, sizeof *p);
    criSrParamFloat(p, kCriSrVpVolume) = 1.0f;
    criSrParamFloat(p, kCriSrVpEnvelope + 5) = 1.0f;
    criSrParamFloat(p, kCriSrVpBandPassHigh) = 1.0f;
    p->words[kCriSrVpRouting] = channels_ & 0xFF;
    criSrParamFloat(p, kCriSrVpRate) = rate_;
    p->words[kCriSrVpCodec] = codec_;
    p->words[kCriSrVpSyncId] = config.syncId;
    p->words[kCriSrVpPriority] = config.priority;
    p->words[kCriSrVpSourceKind] = sourceType_;
    p->words[kCriSrVpLoopMode] = 0;
    reg_->voice = this;
    reg_->ownerTag = ownerTag_;
    if (codec_ <= 2) {
        if (reg_->joint != nullptr) reg_->Reset();
        reg_->joint = &joint_->base;
        reg_->voice = this;
    }
    return true;
}

bool CriSrVoiceMemory::CreateController(const CriSrVoiceConfig& config) {
    controller_ = criAcStreamControllerMemory_Create(heap_, &joint_->base, config.data, config.size);
    return controller_ != nullptr;
}

bool CriSrVoiceFile::CreateController(const CriSrVoiceConfig& config) {
    auto* c = criAcStreamControllerFile_Create(heap_, &joint_->base);
    if (c == nullptr) return false;
    controller_ = c;
    if (!c->SetPath(config.fileHandle, config.directory, config.fileName)) {
        c->Destroy();
        controller_ = nullptr;
        return false;
    }
    c->streamer->QueueFile(kCriAuStmReadUpTo, c->path, 0, 2048, 0);
    c->streamer->Start();
    c->streamer->SetBitRate(config.bitRate);
    return true;
}

namespace {
template <typename T>
CriSrVoice* CreateVoice(const CriSrVoiceConfig& config, const char* label, const char* code) {
    if (config.master == nullptr) return nullptr;
    CriHeap heap = config.master->Heap();
    void* p = criHeapIf_AllocFix(heap, sizeof(T), label, 4);
    if (p == nullptr) {
        criErr_NotifyCode(kCriErrLevelError, code, kCriErrFailedToAllocateMemory);
        return nullptr;
    }
    T* v = new (p) T(heap, config);
    if (!v->Prepare(config)) {
        v->Destroy();
        return nullptr;
    }
    return v;
}
}  // namespace

CriSrVoice* criSrVoiceMemory_Create(const CriSrVoiceConfig& config) {
    CriSrVoice* v = CreateVoice<CriSrVoiceMemory>(config, "SrVocMem", "E06083036");
    if (v != nullptr) v->Register()->sourceKind = 0;
    return v;
}

CriSrVoice* criSrVoiceFile_Create(const CriSrVoiceConfig& config) {
    CriSrVoice* v = CreateVoice<CriSrVoiceFile>(config, "SrVocFile", "E06083037");
    if (v == nullptr) return nullptr;
    v->Register()->sourceKind = 1;
    config.master->Voices()->Add(v);
    return v;
}

void CriSrVoice::StartVoice() {
    if (reg_ == nullptr) return;
    if (controller_ != nullptr && (controller_->GetState() == CriAcStreamController::kIdle ||
                                   controller_->GetState() == CriAcStreamController::kFinished))
        controller_->Run();
    reg_->RequestStart();
    if (paused_ == 1) reg_->RequestPause(true);
    state_ = kStarting;
    stopRequested_ = 0;
}

void CriSrVoice::ReleaseVoice() {
    if (state_ == kIdle) return;
    if (state_ == kEnded) {
        state_ = kIdle;
        return;
    }
    if (reg_ != nullptr) reg_->RequestRelease();
    stopRequested_ = 1;
}

void CriSrVoice::StopVoice() {
    if (state_ == kIdle) return;
    if (state_ == kEnded) {
        state_ = kIdle;
        return;
    }
    if (reg_ != nullptr) reg_->RequestStop();
    stopRequested_ = 1;
}

void CriSrVoice::HaltVoice() {
    if (controller_ != nullptr && codec_ <= 2) controller_->ClearRun();
    StopVoice();
}

void CriSrVoice::DetachRegister() {
    if (state_ != kIdle) HaltVoice();
    reg_ = nullptr;
}

void CriSrVoice::SetVolume(float v) {
    if (reg_ != nullptr) criSrParamFloat(reg_->Parameters(), kCriSrVpVolume) = v;
}
void CriSrVoice::SetPitch(float cents) {
    if (reg_ != nullptr) criSrParamFloat(reg_->Parameters(), kCriSrVpPitch) = cents;
}
void CriSrVoice::SetPreDelayTime(float ms) {
    if (reg_ != nullptr) criSrParamFloat(reg_->Parameters(), kCriSrVpPreDelay) = ms;
}
void CriSrVoice::SetEnvelope(const float values[6]) {
    if (reg_ == nullptr) return;
    for (uint32_t i = 0; i < 6; ++i) criSrParamFloat(reg_->Parameters(), kCriSrVpEnvelope + i) = values[i];
}
void CriSrVoice::SetFilterBand(float low, float high) {
    if (reg_ == nullptr) return;
    criSrParamFloat(reg_->Parameters(), kCriSrVpBandPassLow) = low;
    criSrParamFloat(reg_->Parameters(), kCriSrVpBandPassHigh) = high;
}
void CriSrVoice::SetChannelLevel(uint32_t index, float level) {
    if (reg_ != nullptr && index < 8) criSrParamFloat(reg_->Parameters(), kCriSrVpOutputLevels + index) = level;
}
void CriSrVoice::SetMatrixLevel(uint32_t source, uint32_t output, float level) {
    if (reg_ != nullptr && source < 8 && output < 8)
        criSrParamFloat(reg_->Parameters(), kCriSrVpMatrix + source * 8 + output) = level;
}
void CriSrVoice::SetSendLevel(uint32_t index, float level) {
    if (reg_ != nullptr && index < 2) criSrParamFloat(reg_->Parameters(), kCriSrVpSend0 + index) = level;
}
void CriSrVoice::SetSwap(uint32_t on) {
    if (reg_ == nullptr) return;
    uint32_t& w = reg_->Parameters()->words[kCriSrVpRoutingArgument];
    w = (w & ~0xFFu) | (on != 0 ? 1u : 0u);
}
void CriSrVoice::SetPriority(uint32_t priority) {
    if (reg_ == nullptr) return;
    reg_->Parameters()->words[kCriSrVpPriority] = priority;
    reg_->priority = priority;
}
uint32_t CriSrVoice::GetPriority() const { return reg_ != nullptr ? reg_->priority : 0; }
void CriSrVoice::NotifyParameters() {
    if (reg_ != nullptr) reg_->RequestParameters();
}
void CriSrVoice::SetPause(uint32_t on) {
    if (reg_ != nullptr) reg_->RequestPause(on == 1);
    paused_ = on;
}
void CriSrVoice::SetForceLoop(uint32_t on) {
    if (controller_ != nullptr) controller_->SetForceLoop(on);
}

bool CriSrVoice::ProcessController() {
    uint32_t blocks = 0;
    controller_->Process(&blocks);
    if (blocks != 0 && reg_ != nullptr) {
        reg_->Parameters()->words[kCriSrVpLoopMode] = blocks;
        reg_->RequestParameters();
    }
    if (controller_->GetState() == CriAcStreamController::kError) {
        state_ = kError;
        return false;
    }
    return true;
}

void CriSrVoice::ServerStep() {
    if (state_ == kIdle || state_ == kEnded) return;
    if (controller_ != nullptr && codec_ <= 2) {
        for (int n = 0; n < 3; ++n) {
            ProcessController();
            if (reg_ != nullptr) reg_->Feed();
        }
        const uint32_t s = controller_->GetState();
        if ((s == CriAcStreamController::kAllHanded || s == CriAcStreamController::kFinished) && reg_ != nullptr)
            reg_->endOfData = 1;
    }
    if (stopRequested_ != 0) {
        if (reg_ != nullptr && reg_->State() != 0 && reg_->State() != 1) return;
        if (controller_ != nullptr) {
            controller_->ClearRun();
            if (!ProcessController()) return;
            if (controller_->GetState() != CriAcStreamController::kIdle) return;
        }
        state_ = kIdle;
        return;
    }
    if (reg_ != nullptr) {
        const uint32_t s = reg_->State();
        if (s == 1) {
            state_ = kEnded;
        } else if ((s == 3 || s == 4) && state_ == kStarting) {
            state_ = kPlaying;
        }
    } else {
        state_ = kEnded;
    }
}

void CriSrVoice::ReleaseAll() {
    master_->LockVoices();
    if (state_ != kIdle) {
        if (state_ == kEnded) {
            state_ = kIdle;
        } else {
            if (controller_ != nullptr && codec_ <= 2) controller_->ClearRun();
            if (reg_ != nullptr) reg_->RequestStop();
            stopRequested_ = 1;
        }
    }
    const auto start = std::chrono::steady_clock::now();
    bool forced = false;
    for (;;) {
        ServerStep();
        if (state_ == kIdle || state_ == kError) break;
        // Waiting needs renders, and the render needs the voice lock: a caller
        // that holds it cannot wait, and a stalled output never ends the voice.
        // Either way the slave ends the voice itself, reported.
        const bool holding = master_->VoicesHeldHere() && [&] {
            master_->UnlockVoices();
            const bool still = master_->VoicesHeldHere();
            master_->LockVoices();
            return still;
        }();
        const bool late = std::chrono::steady_clock::now() - start > kReleaseBound;
        if (holding || late || forced) {
            if (!forced) {
                criErr_NotifyMessage(kCriErrLevelError,
                                     holding ? "E2010122003:Voice released with the voice lock held; ended at once."
                                             : "E2010122004:Voice release timed out; ended at once.");
            }
            forced = true;
            if (reg_ != nullptr) {
                CriSrVoiceRegSlave* slave = master_->renderer->Slave()->Registers()->Register(reg_->Index());
                if (slave != nullptr) slave->EndVoice(1);
                reg_->Control()->flags = 0;
            }
            if (controller_ != nullptr) controller_->ClearRun();
            continue;
        }
        master_->UnlockVoices();
        master_->renderer->RunOutputStep();
        master_->LockVoices();
    }
    if (controller_ != nullptr) controller_->Destroy();
    controller_ = nullptr;
    if (reg_ != nullptr) master_->Registers()->Free(reg_);
    reg_ = nullptr;
    if (joint_ != nullptr) criSj_Destroy(&joint_->base);
    joint_ = nullptr;
    master_->UnlockVoices();
}

void CriSrVoice::Destroy() {
    if (sourceType_ == 1) {
        master_->LockVoices();
        master_->Voices()->Remove(this);
        master_->UnlockVoices();
    }
    ReleaseAll();
    CriHeap heap = heap_;
    this->~CriSrVoice();
    criHeapIf_Free(heap, this);
}

// ---- object model timers and loader ----

CriAuTimerManager* criAuTimerManager_Create(CriHeap heap) {
    void* p = criHeapIf_AllocFix(heap, sizeof(CriAuTimerManager), "CriAuTimerManager", 8);
    if (p == nullptr) {
        criErr_NotifyCode(kCriErrLevelError, "E06103101A", kCriErrFailedToAllocateMemory);
        return nullptr;
    }
    return new (p) CriAuTimerManager();
}

void criAuTimerManager_Destroy(CriHeap heap, CriAuTimerManager* manager) {
    if (manager != nullptr) criHeapIf_Free(heap, manager);
}

CriAuTimer* criAuTimer_Create(CriHeap heap) {
    void* p = criHeapIf_AllocFix(heap, sizeof(CriAuTimer), "CriAuTimer", 8);
    if (p == nullptr) {
        criErr_NotifyCode(kCriErrLevelError, "E06103100A", kCriErrFailedToAllocateMemory);
        return nullptr;
    }
    return new (p) CriAuTimer();
}

void criAuTimer_Destroy(CriHeap heap, CriAuTimer* timer) {
    if (timer != nullptr) criHeapIf_Free(heap, timer);
}

CriAuFileLoaderForCriFs2* criAuFileLoaderForCriFs2_Create(CriHeap heap, int32_t allocationClass) {
    void* p = criHeapIf_Alloc(heap, sizeof(CriAuFileLoaderForCriFs2), "CriAuFileLoaderForCriFs2", 8, allocationClass);
    if (p == nullptr) {
        criErr_NotifyCode(kCriErrLevelError, "E081009u02", kCriErrFailedToAllocateMemory);
        return nullptr;
    }
    CriFsLoaderHn loader = nullptr;
    if (criFsLoader_Create(&loader) != 0 || loader == nullptr) {
        criErr_NotifyMessage(kCriErrLevelError, "E081009u03:Failed to create CriFsLoader.");
        criHeapIf_Free(heap, p);
        return nullptr;
    }
    return new (p) CriAuFileLoaderForCriFs2(heap, loader);
}

void CriAuFileLoaderForCriFs2::Destroy() {
    criFsLoader_Destroy(loader_);
    CriHeap heap = heap_;
    this->~CriAuFileLoaderForCriFs2();
    criHeapIf_Free(heap, this);
}

int32_t CriAuFileLoaderForCriFs2::GetFileSize(void* binder, const char* path, int64_t* size) {
    return criFsBinder_GetFileSize(static_cast<CriFsBinderHn>(binder), path, size);
}

int32_t CriAuFileLoaderForCriFs2::Load(void* binder, const char* path, void* buffer, int64_t size) {
    return criFsLoader_Load(loader_, static_cast<CriFsBinderHn>(binder), path, 0, size, buffer, size);
}

int32_t CriAuFileLoaderForCriFs2::Stop() { return criFsLoader_Stop(loader_); }

int32_t CriAuFileLoaderForCriFs2::GetStatus() {
    int32_t status = kCriFsLoaderStatusError;
    criFsLoader_GetStatus(loader_, &status);
    return criAuFileLoader_MapStatus(status);
}

int32_t criAuFileLoader_MapStatus(int32_t status) {
    if (status >= 0 && status <= 3) return status;
    criErr_NotifyCode(kCriErrLevelError, "E09071300", kCriErrNg);
    return 3;
}
