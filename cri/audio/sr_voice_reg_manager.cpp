// The register managers of both sides: allocation and steal of master registers,
// the sync commands, the chunk rings, and the slave's once-per-render update that
// creates, steers and ends each voice core.
#include <algorithm>
#include <cstring>
#include <new>

#include "cri/audio/sr_renderer.h"
#include "cri/audio/sr_voice_source.h"
#include "cri/base/cri_error.h"

namespace {

CriSrStealCallback g_stealCallback = nullptr;
void* g_stealUser = nullptr;

CriSrVoiceRegMaster* FromItem(CriListItem* i) { return static_cast<CriSrVoiceRegMaster::Item*>(i)->owner; }

// Default output map by channel count: the voice channel each output takes (-1 none).
void DefaultMap(uint32_t channels, bool swap, int32_t map[8]) {
    static const int32_t kMaps[9][8] = {
        {-1, -1, -1, -1, -1, -1, -1, -1}, {0, 0, 0, 0, 0, 0, 0, 0},     {0, 1, 0, 1, -1, -1, 0, 1},
        {0, 1, -1, -1, -1, 2, -1, -1},    {0, 1, 2, 3, -1, -1, -1, -1}, {0, 1, 2, 3, -1, 4, -1, -1},
        {0, 1, 2, 3, 4, 5, -1, -1},       {0, 1, 2, 3, 4, 5, 6, -1},    {0, 1, 2, 3, 4, 5, 6, 7}};
    std::memcpy(map, kMaps[std::min<uint32_t>(channels, 8)], sizeof(int32_t) * 8);
    if (!swap || channels < 2) return;
    const auto exchange = [&](int32_t a, int32_t b) {
        for (int32_t d = 0; d < 8; ++d) {
            if (map[d] == a) {
                map[d] = b;
            } else if (map[d] == b) {
                map[d] = a;
            }
        }
    };
    exchange(0, 1);
    if (channels >= 4) exchange(2, 3);
    if (channels == 8) exchange(6, 7);
}

}  // namespace

void criSrVoiceReg_SetStealCallback(CriSrStealCallback callback, void* user) {
    g_stealUser = user;
    g_stealCallback = callback;
}

// ---- master register ----

int32_t CriSrVoiceRegMaster::Init() {
    if (CriSrVoiceReg::Init() == 0) return 0;
    Reset();
    return 1;
}

void CriSrVoiceRegMaster::Reset() {
    CriSrVoiceControlInfo* c = Control();
    if (c != nullptr) {
        void* sb = c->staticBuffer;
        void* db = c->dynamicBuffer;
        const uint32_t ss = c->staticSize, ds = c->dynamicSize;
        std::memset(c, 0, sizeof *c);
        c->staticBuffer = sb;
        c->dynamicBuffer = db;
        c->staticSize = ss;
        c->dynamicSize = ds;
        c->filledCount = 1;
        c->returnedCount = 1;
    }
    filledWrite = returnedRead = 0;
    joint = nullptr;
    voice = nullptr;
    endOfData = 0;
}

void CriSrVoiceRegMaster::RequestStart() {
    Control()->flags = (Control()->flags | kCriSrFlagStart) & ~(kCriSrFlagRelease | kCriSrFlagStop);
}
void CriSrVoiceRegMaster::RequestRelease() {
    Control()->flags = (Control()->flags | kCriSrFlagRelease) & ~(kCriSrFlagStart | kCriSrFlagStop);
}
void CriSrVoiceRegMaster::RequestStop() {
    Control()->flags = (Control()->flags | kCriSrFlagStop) & ~(kCriSrFlagStart | kCriSrFlagRelease);
}
void CriSrVoiceRegMaster::RequestParameters() { Control()->flags |= kCriSrFlagParameters; }
void CriSrVoiceRegMaster::RequestPause(bool on) {
    if (on) {
        Control()->flags = (Control()->flags | kCriSrFlagPause) & ~kCriSrFlagResume;
    } else {
        Control()->flags = (Control()->flags | kCriSrFlagResume) & ~kCriSrFlagPause;
    }
}
uint32_t CriSrVoiceRegMaster::State() const { return const_cast<CriSrVoiceRegMaster*>(this)->Control()->state; }

void CriSrVoiceRegMaster::Feed() {
    CriSrVoiceControlInfo* c = Control();
    if (joint == nullptr || c == nullptr) return;
    for (int n = 0; n < 4; ++n) {
        const uint32_t i = returnedRead;
        if (c->returnedSize[i] == 0) break;
        const CriSjChunk chunk{c->returnedAddress[i], c->returnedSize[i]};
        criSj_PutChunk(joint, 0, &chunk);
        c->returnedAddress[i] = nullptr;
        c->returnedSize[i] = 0;
        const uint32_t next = (i + 1) & 3;
        if (c->returnedSize[next] == 0) break;
        returnedRead = next;
        --c->returnedCount;
    }
    for (int n = 0; n < 4; ++n) {
        CriSjChunk chunk;
        criSj_GetChunk(joint, 1, 0xFFFFFFFFu, &chunk);
        if (chunk.size == 0) break;
        const uint32_t i = filledWrite;
        if (c->filledSize[i] != 0 && c->filledAddress[i] + c->filledSize[i] == chunk.data) {
            c->filledSize[i] += chunk.size;
            continue;
        }
        const uint32_t next = (i + 1) & 3;
        if (c->filledSize[i] == 0) {
            // The current slot is empty (first chunk, or the slave took it).
            c->filledAddress[i] = chunk.data;
            c->filledSize[i] = chunk.size;
        } else if (c->filledCount < 4 && c->filledSize[next] == 0) {
            filledWrite = next;
            c->filledAddress[next] = chunk.data;
            c->filledSize[next] = chunk.size;
            ++c->filledCount;
        } else {
            criSj_UngetChunk(joint, 1, &chunk);
            break;
        }
    }
    if (endOfData != 0 && criSj_GetDataSize(joint) == 0) c->endOfStream = 1;
}

// ---- master manager (one entity) ----

uint32_t CriSrVoiceRegManagerMaster::StaticBufferSize() { return 24 * 1024; }

uint32_t CriSrVoiceRegManagerMaster::DynamicBufferSize(uint32_t channels, int32_t codec) {
    const int32_t core = criSrVoiceCoreSj_CalcWorkSize(channels, codec);
    return core > 0 ? static_cast<uint32_t>(core) + 1024u : 0u;
}

bool CriSrVoiceRegManagerMaster::Build() {
    free_.heap = busy_.heap = commands_.heap = heap_;
    registers_ = static_cast<CriSrVoiceRegMaster**>(
        criHeapIf_AllocFix(heap_, static_cast<int32_t>(sizeof(void*) * count_), "CriSrVoiceRegMaster*", 4));
    if (registers_ == nullptr) {
        criErr_NotifyCode(kCriErrLevelError, "E06122701", kCriErrFailedToAllocateMemory);
        return false;
    }
    std::memset(registers_, 0, sizeof(void*) * count_);
    for (uint32_t i = 0; i < count_; ++i) {
        void* p = criHeapIf_AllocFix(heap_, sizeof(CriSrVoiceRegMaster), "CriSrVoiceRegMaster", 4);
        if (p == nullptr) {
            criErr_NotifyCode(kCriErrLevelError, "E06083032", kCriErrFailedToAllocateMemory);
            return false;
        }
        registers_[i] = new (p) CriSrVoiceRegMaster(heap_, i);
        if (registers_[i]->Init() == 0) return false;
        criList_Append(&free_, &registers_[i]->item);
    }
    return true;
}

void CriSrVoiceRegManagerMaster::Destroy() {
    DropCompletedCommands();
    while (commands_.first != nullptr) {
        CriListItem* c = commands_.first;
        criList_Remove(&commands_, c);
        criHeapIf_Free(heap_, c);
    }
    if (registers_ == nullptr) return;
    for (uint32_t i = 0; i < count_; ++i) {
        if (registers_[i] == nullptr) continue;
        registers_[i]->FreeBuffers();
        registers_[i]->Destroy();
    }
    criHeapIf_Free(heap_, registers_);
    registers_ = nullptr;
}

CriSrVoiceRegMaster* CriSrVoiceRegManagerMaster::Allocate(const CriSrRegisterRequest& request) {
    const uint32_t dynamicSize = DynamicBufferSize(request.channels, request.codec);
    if (free_.first == nullptr) return Steal(request);
    CriSrVoiceRegMaster* reg = FromItem(free_.first);
    if (reg->AllocBuffer(heap_, StaticBufferSize(), CriSrVoiceReg::kStatic) == 0) {
        criErr_NotifyCode(kCriErrLevelError, "E08012501", kCriErrFailedToAllocateMemory);
        return nullptr;
    }
    if (reg->AllocBuffer(heap_, std::max<uint32_t>(dynamicSize, 16), CriSrVoiceReg::kDynamic) == 0) {
        reg->FreeBuffers();
        criErr_NotifyCode(kCriErrLevelError, "E2008092401A", kCriErrFailedToAllocateMemory);
        return nullptr;
    }
    criList_Remove(&free_, &reg->item);
    criList_Append(&busy_, &reg->item);
    reg->sourceKind = request.sourceKind;
    reg->priority = request.priority;
    reg->ownerTag = request.ownerTag;
    return reg;
}

CriSrVoiceRegMaster* CriSrVoiceRegManagerMaster::Steal(const CriSrRegisterRequest& request) {
    CriSrVoiceRegMaster* lower = nullptr;  // the most recently assigned lower one
    CriSrVoiceRegMaster* equal = nullptr;  // the oldest equal one
    for (CriListItem* i = busy_.first; i != nullptr; i = i->next) {
        CriSrVoiceRegMaster* r = FromItem(i);
        if (r->sourceKind != request.sourceKind) continue;
        if (r->priority < request.priority) lower = r;
        if (r->priority == request.priority && equal == nullptr) equal = r;
    }
    CriSrVoiceRegMaster* chosen = lower != nullptr ? lower : equal;
    if (chosen == nullptr) return nullptr;
    if (g_stealCallback != nullptr) g_stealCallback(g_stealUser, 1, request.ownerTag, chosen->ownerTag);
    if (chosen->GrowDynamicBuffer(heap_, DynamicBufferSize(request.channels, request.codec)) == 0) {
        criErr_NotifyCode(kCriErrLevelError, "E08012502", kCriErrFailedToAllocateMemory);
        return nullptr;
    }
    if (chosen->voice != nullptr) chosen->voice->DetachRegister();
    const uint32_t state = chosen->Control()->state;
    chosen->Reset();
    if (state == 1) {
        chosen->Control()->state = 0;
    } else {
        chosen->Control()->state = state;
        chosen->Control()->flags |= kCriSrFlagRestart;
    }
    criList_Remove(&busy_, &chosen->item);
    criList_Append(&busy_, &chosen->item);
    chosen->sourceKind = request.sourceKind;
    chosen->priority = request.priority;
    chosen->ownerTag = request.ownerTag;
    return chosen;
}

void CriSrVoiceRegManagerMaster::Free(CriSrVoiceRegMaster* reg) {
    if (reg == nullptr || !criList_Contains(&busy_, &reg->item)) return;
    criList_Remove(&busy_, &reg->item);
    reg->FreeBuffers();
    const uint32_t flags = reg->Control()->flags;
    const uint32_t state = reg->Control()->state;
    reg->Reset();
    // A slave that still holds a core ends it on the next render.
    if (state != 0 && state != 1) {
        reg->Control()->state = state;
        reg->Control()->flags = flags | kCriSrFlagRestart;
    }
    criList_Append(&free_, &reg->item);
}

uint32_t CriSrVoiceRegManagerMaster::AppendCommand(uint32_t type, uint32_t id, uint32_t linked, const char* code) {
    void* p = criHeapIf_AllocFix(heap_, sizeof(CriSrVoiceRegManagerCommand), "CriSrVoiceRegManagerCommand", 4);
    if (p == nullptr) {
        criErr_NotifyCode(kCriErrLevelError, code, kCriErrFailedToAllocateMemory);
        return 0;
    }
    auto* c = new (p) CriSrVoiceRegManagerCommand{};
    c->type = type;
    c->id = id;
    c->linkedId = linked;
    criList_Append(&commands_, &c->links);
    return id;
}

uint32_t CriSrVoiceRegManagerMaster::CreateSync() {
    // The low byte names the entity (the only one, 0).
    const uint32_t id = nextId_;
    nextId_ = nextId_ >= 0xFFFFFF00u ? 256u : nextId_ + 256u;
    return AppendCommand(0, id, 0, "E08022000A");
}

uint32_t CriSrVoiceRegManagerMaster::CreateLinkedSync(uint32_t linked) {
    const uint32_t id = nextId_;
    nextId_ = nextId_ >= 0xFFFFFF00u ? 256u : nextId_ + 256u;
    return AppendCommand(1, id, linked, "E08022000A");
}

void CriSrVoiceRegManagerMaster::DeleteSync(uint32_t id) { AppendCommand(2, id, 0, "E08051400A"); }

void CriSrVoiceRegManagerMaster::DropCompletedCommands() {
    for (CriListItem* i = commands_.first; i != nullptr;) {
        CriListItem* next = i->next;
        if (reinterpret_cast<CriSrVoiceRegManagerCommand*>(i)->done != 0) {
            criList_Remove(&commands_, i);
            criHeapIf_Free(heap_, i);
        }
        i = next;
    }
}

// ---- slave manager ----

bool CriSrVoiceRegManagerSlave::Build() {
    count_ = master_->Count();
    registers_ = static_cast<CriSrVoiceRegSlave**>(
        criHeapIf_AllocFix(heap_, static_cast<int32_t>(sizeof(void*) * count_), "CriSrVoiceRegSlave*", 4));
    if (registers_ == nullptr) {
        criErr_NotifyCode(kCriErrLevelError, "E06122702", kCriErrFailedToAllocateMemory);
        return false;
    }
    std::memset(registers_, 0, sizeof(void*) * count_);
    for (uint32_t i = 0; i < count_; ++i) {
        void* p = criHeapIf_AllocFix(heap_, sizeof(CriSrVoiceRegSlave), "CriSrVoiceRegSlave", 4);
        if (p == nullptr) {
            criErr_NotifyCode(kCriErrLevelError, "E06083034", kCriErrFailedToAllocateMemory);
            return false;
        }
        CriSrVoiceRegShareInfo share;
        master_->Register(i)->GetShareInfo(&share);
        registers_[i] = new (p) CriSrVoiceRegSlave(heap_, i, share, this);
    }
    return true;
}

void CriSrVoiceRegManagerSlave::Destroy() {
    if (registers_ != nullptr) {
        for (uint32_t i = 0; i < count_; ++i) {
            if (registers_[i] == nullptr) continue;
            registers_[i]->EndVoice(0);
            registers_[i]->Destroy();
        }
        criHeapIf_Free(heap_, registers_);
    }
    registers_ = nullptr;
    for (uint32_t i = 0; i < numSyncs_; ++i) {
        // Nothing joins any more: drop every reference the list holds.
        while (syncs_[i]->References() > 1) syncs_[i]->Release();
        syncs_[i]->Release();
    }
    numSyncs_ = 0;
}

CriSrVocRegSync* CriSrVoiceRegManagerSlave::FindSync(uint32_t id) {
    for (uint32_t i = 0; i < numSyncs_; ++i)
        if (syncs_[i]->Id() == id) return syncs_[i];
    return nullptr;
}

void CriSrVoiceRegManagerSlave::AddSync(CriSrVocRegSync* sync) {
    if (numSyncs_ >= kMaxSyncs) {
        sync->Release();
        criErr_NotifyMessage(kCriErrLevelError, "E2010122002:Too many syncs.");
        return;
    }
    syncs_[numSyncs_++] = sync;
}

void CriSrVoiceRegManagerSlave::Execute(CriSrVoiceRegManagerCommand* command) {
    switch (command->type) {
        case 0: {
            CriSrVocRegSync* s = criSrVocRegSync_Create(heap_, command->id);
            if (s == nullptr) {
                criErr_Notify1(kCriErrLevelError, "E08052300A:Failed to Create Sync ID:%d", command->id);
            } else {
                AddSync(s);
            }
            break;
        }
        case 1: {
            CriSrVocRegSync* linked = FindSync(command->linkedId);
            CriSrVocRegSync* s = linked != nullptr ? criSrVocRegSync_CreateFrom(heap_, command->id, linked)
                                                   : criSrVocRegSync_Create(heap_, command->id);
            if (s == nullptr) {
                criErr_Notify1(kCriErrLevelError, "E08052301A:Failed to Create Sync ID:%d", command->id);
            } else {
                AddSync(s);
            }
            break;
        }
        case 2: {
            CriSrVocRegSync* s = FindSync(command->id);
            if (s == nullptr) {
                criErr_Notify1(kCriErrLevelError, "E08051401A:Sync is not exist. ID:%d", command->id);
            } else {
                s->Arm();
            }
            break;
        }
        default: break;
    }
    command->done = 1;
}

void CriSrVoiceRegManagerSlave::Synchronise() {
    for (uint32_t i = 0; i < numSyncs_;) {
        CriSrVocRegSync* s = syncs_[i];
        s->CheckReady();
        if (s->IsFinished()) {
            syncs_[i] = syncs_[--numSyncs_];
            s->Release();
            continue;
        }
        ++i;
    }
    for (CriListItem* i = master_->Commands()->first; i != nullptr; i = i->next) {
        auto* c = reinterpret_cast<CriSrVoiceRegManagerCommand*>(i);
        if (c->done == 0) Execute(c);
    }
    for (uint32_t i = 0; i < count_; ++i) {
        registers_[i]->Update();
        registers_[i]->Control()->flags = 0;
    }
}

// ---- slave register ----

int32_t CriSrVoiceRegSlave::AttachSync(CriSrVocRegSync* sync) {
    for (CriSrVocRegSync*& s : joined_) {
        if (s == nullptr) {
            s = sync;
            return 1;
        }
    }
    return 0;
}

void CriSrVoiceRegSlave::DetachSync(CriSrVocRegSync* sync) {
    for (CriSrVocRegSync*& s : joined_)
        if (s == sync) s = nullptr;
}

void CriSrVoiceRegSlave::EndVoice(uint32_t state) {
    for (CriSrVocRegSync*& s : joined_) {
        if (s != nullptr) s->RemoveRegister(this);
        s = nullptr;
    }
    if (sync_ != nullptr) sync_->RemoveRegister(this);
    sync_ = nullptr;
    if (core_ != nullptr) core_->Destroy();
    core_ = nullptr;
    if (joint_ != nullptr) criSj_Destroy(&joint_->base);
    joint_ = nullptr;
    if (dynamicHeap_ != nullptr) criHeap_FreeAll(dynamicHeap_);
    if (staticHeap_ != nullptr) criHeap_FreeAll(staticHeap_);
    dynamicHeap_ = staticHeap_ = nullptr;
    playing_ = 0;
    filledRead_ = returnedWrite_ = 0;
    CriSrVoiceControlInfo* c = Control();
    if (c != nullptr) {
        c->filledCount = c->returnedCount = 1;
        c->state = state;
    }
    paused_ = waiting_ = 0;
}

void CriSrVoiceRegSlave::Prepare() {
    CriSrVoiceControlInfo* c = Control();
    CriSrVoiceParameters* p = Parameters();
    if (c->staticBuffer == nullptr || c->dynamicBuffer == nullptr) {
        EndVoice(1);
        return;
    }
    staticHeap_ = criHeap_CreateUnlocked(c->staticBuffer, static_cast<int32_t>(c->staticSize));
    dynamicHeap_ = criHeap_CreateUnlocked(c->dynamicBuffer, static_cast<int32_t>(c->dynamicSize));
    if (staticHeap_ != nullptr) joint_ = criSjUni_CreateOnHeapDefault(staticHeap_, 1, 6);
    if (staticHeap_ == nullptr || dynamicHeap_ == nullptr || joint_ == nullptr) {
        EndVoice(1);
        return;
    }
    const uint32_t syncId = p->words[kCriSrVpSyncId];
    if (syncId != 0) {
        CriSrVocRegSync* s = manager_->FindSync(syncId);
        if (s == nullptr || s->AddRegister(this) == 0) {
            EndVoice(1);
            return;
        }
        sync_ = s;
        waiting_ = 1;
    }
    uint32_t channels = p->words[kCriSrVpRouting] & 0xFF;
    if (channels < 1 || channels > 8) channels = 1;
    CriSrVoiceCoreSjParams params{manager_->Mixer(), staticHeap_, dynamicHeap_,
                                  &joint_->base,     channels,    criSrParamFloat(p, kCriSrVpRate),
                                  Index(),           &playing_,   static_cast<int32_t>(p->words[kCriSrVpCodec])};
    core_ = criSrVoiceCoreSj_Create(params);
    if (core_ == nullptr) {
        EndVoice(1);
        return;
    }
    ApplyParameters();
    core_->Core()->KeyOn();
    c->state = 2;
}

void CriSrVoiceRegSlave::ApplyParameters() {
    CriSrVoiceParameters* p = Parameters();
    CriSrVocCore* core = core_->Core();
    core->SetVolume(criSrParamFloat(p, kCriSrVpVolume));
    core->SetPitch(criSrParamFloat(p, kCriSrVpPitch));
    core->SetPreDelay(criSrParamFloat(p, kCriSrVpPreDelay));
    core->SetEnvelope(criSrParamFloat(p, kCriSrVpEnvelope), criSrParamFloat(p, kCriSrVpEnvelope + 1),
                      criSrParamFloat(p, kCriSrVpEnvelope + 2), criSrParamFloat(p, kCriSrVpEnvelope + 3),
                      criSrParamFloat(p, kCriSrVpEnvelope + 4), criSrParamFloat(p, kCriSrVpEnvelope + 5));
    core->SetBandPass(criSrParamFloat(p, kCriSrVpBandPassLow), criSrParamFloat(p, kCriSrVpBandPassHigh));
    core->SetSendLevel(0, criSrParamFloat(p, kCriSrVpSend0));
    core->SetSendLevel(1, criSrParamFloat(p, kCriSrVpSend1));
    int32_t map[8];
    const uint32_t channels = p->words[kCriSrVpRouting] & 0xFF;
    DefaultMap(channels, (p->words[kCriSrVpRoutingArgument] & 0xFF) != 0, map);
    for (uint32_t s = 0; s < 8; ++s) {
        for (uint32_t d = 0; d < 8; ++d) {
            float gain = criSrParamFloat(p, kCriSrVpMatrix + s * 8 + d);
            if (map[d] == static_cast<int32_t>(s)) gain += criSrParamFloat(p, kCriSrVpOutputLevels + d);
            core->SetMatrixLevel(s, d, gain);
        }
    }
}

void CriSrVoiceRegSlave::TakeFilled() {
    CriSrVoiceControlInfo* c = Control();
    for (int n = 0; n < 4; ++n) {
        const uint32_t i = filledRead_;
        if (c->filledSize[i] != 0) {
            if (criSjUni_GetNumFreeNodes(joint_) < 3) break;
            const CriSjChunk chunk{c->filledAddress[i], c->filledSize[i]};
            criSj_PutChunk(&joint_->base, 1, &chunk);
            c->filledAddress[i] = nullptr;
            c->filledSize[i] = 0;
        }
        const uint32_t next = (i + 1) & 3;
        if (c->filledSize[next] == 0) break;
        filledRead_ = next;
        if (c->filledCount > 1) --c->filledCount;
    }
}

void CriSrVoiceRegSlave::ReturnConsumed() {
    CriSrVoiceControlInfo* c = Control();
    for (int n = 0; n < 4; ++n) {
        CriSjChunk chunk;
        criSj_GetChunk(&joint_->base, 0, 0xFFFFFFFFu, &chunk);
        if (chunk.size == 0) break;
        const uint32_t i = returnedWrite_;
        if (c->returnedSize[i] != 0 && c->returnedAddress[i] + c->returnedSize[i] == chunk.data) {
            c->returnedSize[i] += chunk.size;
            continue;
        }
        const uint32_t next = (i + 1) & 3;
        if (c->returnedSize[i] == 0) {
            c->returnedAddress[i] = chunk.data;
            c->returnedSize[i] = chunk.size;
        } else if (c->returnedCount < 4 && c->returnedSize[next] == 0) {
            returnedWrite_ = next;
            c->returnedAddress[next] = chunk.data;
            c->returnedSize[next] = chunk.size;
            ++c->returnedCount;
        } else {
            criSj_UngetChunk(&joint_->base, 0, &chunk);
            break;
        }
    }
}

void CriSrVoiceRegSlave::Update() {
    CriSrVoiceControlInfo* c = Control();
    const uint32_t flags = c->flags;
    if (flags != 0) {
        if ((flags & kCriSrFlagRestart) != 0 && core_ != nullptr) EndVoice(0);
        if ((flags & kCriSrFlagPause) != 0) paused_ = 1;
        if ((flags & kCriSrFlagResume) != 0) paused_ = 0;
        if ((flags & kCriSrFlagStart) != 0) {
            const uint8_t paused = paused_;
            EndVoice(1);
            paused_ = paused;
            Prepare();
        } else if ((flags & (kCriSrFlagRelease | kCriSrFlagStop)) != 0) {
            if (core_ == nullptr) {
                c->state = 1;
            } else if (paused_ != 0) {
                EndVoice(1);
            } else if ((flags & kCriSrFlagRelease) != 0) {
                core_->Core()->KeyOff();
            } else {
                core_->Core()->QuickStop();
            }
        }
    }
    if (core_ != nullptr) {
        if (playing_ == 0) {
            EndVoice(1);
        } else {
            if ((flags & kCriSrFlagParameters) != 0) ApplyParameters();
            const uint8_t loop = static_cast<uint8_t>(Parameters()->words[kCriSrVpLoopMode] & 0xFF);
            if (loop != 0) core_->Core()->SetLoopMode(loop);
        }
    }
    if (core_ != nullptr && dynamicHeap_ != nullptr) {
        TakeFilled();
        ReturnConsumed();
        if (c->endOfStream != 0 && c->filledSize[0] == 0 && c->filledSize[1] == 0 && c->filledSize[2] == 0 &&
            c->filledSize[3] == 0)
            core_->SetInputEnded();
        c->playPosition = core_->Core()->GetPlayedSamples();
        c->loopPosition = core_->Core()->GetPlayPosition();
    }
    if (c->state == 2 && core_ != nullptr && criSj_GetDataSize(&joint_->base) > 0) c->state = 3;
    if (c->state == 3 && core_ != nullptr && (sync_ == nullptr || sync_->IsStarted())) {
        waiting_ = 0;
        c->state = 4;
    }
    // A voice waiting for its sync holds still until the group starts.
    if (core_ != nullptr) core_->Core()->SetPause(paused_ != 0 || waiting_ != 0);
    lastState_ = c->state;
}
