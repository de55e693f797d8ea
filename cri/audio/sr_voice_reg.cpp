#include "cri/audio/sr_voice_reg.h"

#include <cstddef>
#include <cstring>
#include <new>

#include "cri/base/cri_error.h"

CriSrVoiceReg::CriSrVoiceReg(CriHeap heap, uint32_t index, bool ownsBlocks)
    : heap_(heap), ownsBlocks_(ownsBlocks ? 1u : 0u), index_(index) {}

CriSrVoiceReg::CriSrVoiceReg(CriHeap heap, uint32_t index, const CriSrVoiceRegShareInfo& share)
    : heap_(heap),
      ownsBlocks_(0),
      control_(share.control),
      parameters_(share.parameters),
      staticBuffer_(share.staticBuffer),
      dynamicBuffer_(share.dynamicBuffer),
      index_(index) {}

void CriSrVoiceReg::Destroy() {
    Release();
    CriHeap heap = heap_;
    this->~CriSrVoiceReg();
    criHeapIf_Free(heap, this);
}

int32_t CriSrVoiceReg::Init() {
    if (ownsBlocks_ == 0) return 1;
    control_ = static_cast<CriSrVoiceControlInfo*>(
        criHeapIf_AllocFix(heap_, sizeof(CriSrVoiceControlInfo), "ControlInfo", GetAlignment()));
    if (control_ == nullptr) {
        criErr_NotifyCode(kCriErrLevelError, "E07032904", kCriErrFailedToAllocateMemory);
        Release();
        return 0;
    }
    std::memset(control_, 0, offsetof(CriSrVoiceControlInfo, reserved));  // its first 108 bytes
    parameters_ = static_cast<CriSrVoiceParameters*>(
        criHeapIf_AllocFix(heap_, sizeof(CriSrVoiceParameters), "Parameters", GetAlignment()));
    if (parameters_ == nullptr) {
        criErr_NotifyCode(kCriErrLevelError, "E07032905", kCriErrFailedToAllocateMemory);
        Release();
        return 0;
    }
    std::memset(parameters_, 0, sizeof *parameters_);
    return 1;
}

void CriSrVoiceReg::Release() {
    if (ownsBlocks_ == 0) return;
    if (parameters_ != nullptr) criHeapIf_Free(heap_, parameters_);
    if (control_ != nullptr) criHeapIf_Free(heap_, control_);
    parameters_ = nullptr;
    control_ = nullptr;
}

void CriSrVoiceReg::GetShareInfo(CriSrVoiceRegShareInfo* out) const {
    *out = {control_, parameters_, staticBuffer_, dynamicBuffer_};
}

int32_t CriSrVoiceReg::AllocBuffer(CriHeap heap, uint32_t size, int32_t kind) {
    if ((kind != kStatic && kind != kDynamic) || control_ == nullptr) return 0;
    const bool isStatic = kind == kStatic;
    if ((isStatic ? staticBuffer_ : dynamicBuffer_) != nullptr) {
        criErr_NotifyCode(kCriErrLevelError, isStatic ? "E2009100700A" : "E2009100701A", kCriErrNg);
        return 0;
    }
    const uint64_t rounded = (static_cast<uint64_t>(size) + 15u) & ~uint64_t{15};
    void* p = rounded > INT32_MAX
                  ? nullptr
                  : criHeapIf_AllocFix(heap, static_cast<int32_t>(rounded),
                                       isStatic ? "VocRegStaticBuffer" : "VocRegDynaicBuffer", GetAlignment());
    void*& controlBuffer = isStatic ? control_->staticBuffer : control_->dynamicBuffer;
    uint32_t& controlSize = isStatic ? control_->staticSize : control_->dynamicSize;
    if (p == nullptr) {
        criErr_NotifyCode(kCriErrLevelError, isStatic ? "E07032906" : "E2008992402A", kCriErrFailedToAllocateMemory);
        controlBuffer = nullptr;
        controlSize = 0;
        return 0;
    }
    controlBuffer = p;
    controlSize = static_cast<uint32_t>(rounded);
    (isStatic ? staticBuffer_ : dynamicBuffer_) = p;
    (isStatic ? staticHeap_ : dynamicHeap_) = heap;
    return 1;
}

int32_t CriSrVoiceReg::GrowDynamicBuffer(CriHeap heap, uint32_t size) {
    if (dynamicBuffer_ == nullptr) {
        criErr_NotifyCode(kCriErrLevelError, "E2009100703A", kCriErrNg);
        return 0;
    }
    if (control_->dynamicSize >= size) return 1;
    void* old = dynamicBuffer_;
    const uint32_t oldSize = control_->dynamicSize;
    CriHeap oldHeap = dynamicHeap_;
    dynamicBuffer_ = nullptr;
    if (AllocBuffer(heap, size, kDynamic) == 0) {
        dynamicBuffer_ = old;
        dynamicHeap_ = oldHeap;
        control_->dynamicBuffer = old;
        control_->dynamicSize = oldSize;
        return 0;
    }
    std::memcpy(dynamicBuffer_, old, oldSize);
    criHeapIf_Free(oldHeap, old);
    return 1;
}

void CriSrVoiceReg::FreeBuffers() {
    if (staticBuffer_ != nullptr) criHeapIf_Free(staticHeap_, staticBuffer_);
    if (dynamicBuffer_ != nullptr) criHeapIf_Free(dynamicHeap_, dynamicBuffer_);
    staticBuffer_ = dynamicBuffer_ = nullptr;
    if (control_ != nullptr) {
        control_->staticBuffer = control_->dynamicBuffer = nullptr;
        control_->staticSize = control_->dynamicSize = 0;
    }
}

int32_t criSrVoiceReg_CalcWorkSize(int32_t alignment) { return 3 * (criHeap_CalcExtraSize(alignment) + 4) + 564; }

// ---- sync groups ----

CriSrVocRegSync::CriSrVocRegSync(CriHeap heap, uint32_t id) : heap_(heap), id_(id) {
    joined_.heap = heap;
    own_.heap = heap;
}

CriSrVocRegSync::~CriSrVocRegSync() {
    criList_ClearValues(&joined_);
    criList_ClearValues(&own_);
}

int32_t CriSrVocRegSync::AddRegister(CriSrVoiceRegSyncMember* reg) {
    if (!criList_AppendValue(&own_, reg)) {
        criErr_NotifyCode(kCriErrLevelError, "E08043000B", kCriErrFailedToAllocateMemory);
        return 0;
    }
    ++references_;
    return 1;
}

void CriSrVocRegSync::RemoveRegister(CriSrVoiceRegSyncMember* reg) {
    references_ -= criList_RemoveValue(&joined_, reg);
    references_ -= criList_RemoveValue(&own_, reg);
}

CriSrVoiceRegSyncMember* CriSrVocRegSync::CheckReady() {
    if (armed_ == 0 || started_ != 0) return nullptr;
    for (CriListItem* i = own_.first; i != nullptr; i = i->next) {
        auto* r = static_cast<CriSrVoiceRegSyncMember*>(static_cast<CriListItemWithHeap*>(i)->value);
        if (r->SyncState() != 3) return r;
    }
    for (CriListItem* i = joined_.first; i != nullptr; i = i->next) {
        auto* r = static_cast<CriSrVoiceRegSyncMember*>(static_cast<CriListItemWithHeap*>(i)->value);
        if (r->SyncPending() != 0) return r;
    }
    started_ = 1;
    return nullptr;
}

void CriSrVocRegSync::Release() {
    if (--references_ != 0) return;
    CriHeap heap = heap_;
    this->~CriSrVocRegSync();
    criHeapIf_Free(heap, this);
}

CriSrVocRegSync* criSrVocRegSync_Create(CriHeap heap, uint32_t id) {
    void* p = criHeapIf_AllocFix(heap, sizeof(CriSrVocRegSync), "VocRegSync", 4);
    if (p == nullptr) {
        criErr_NotifyCode(kCriErrLevelError, "E08021900", kCriErrFailedToAllocateMemory);
        return nullptr;
    }
    return new (p) CriSrVocRegSync(heap, id);
}

CriSrVocRegSync* criSrVocRegSync_CreateFrom(CriHeap heap, uint32_t id, CriSrVocRegSync* other) {
    void* p = criHeapIf_AllocFix(heap, sizeof(CriSrVocRegSync), "VocRegSync", 4);
    if (p == nullptr) {
        criErr_NotifyCode(kCriErrLevelError, "E08022600", kCriErrFailedToAllocateMemory);
        return nullptr;
    }
    auto* sync = new (p) CriSrVocRegSync(heap, id);
    for (CriListItem* i = other->own_.first; i != nullptr; i = i->next) {
        auto* r = static_cast<CriSrVoiceRegSyncMember*>(static_cast<CriListItemWithHeap*>(i)->value);
        bool joined = r->AttachSync(sync) != 0;
        if (joined && !criList_AppendValue(&sync->joined_, r)) {
            r->DetachSync(sync);
            joined = false;
        }
        if (!joined) {
            // Undo the joins made so far; the group goes whatever its count.
            for (CriListItem* j = sync->joined_.first; j != nullptr; j = j->next)
                static_cast<CriSrVoiceRegSyncMember*>(static_cast<CriListItemWithHeap*>(j)->value)->DetachSync(sync);
            sync->~CriSrVocRegSync();
            criHeapIf_Free(heap, sync);
            return nullptr;
        }
        ++sync->references_;
    }
    return sync;
}
