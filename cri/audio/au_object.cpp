#include "cri/audio/au_object.h"

#include <atomic>
#include <chrono>
#include <new>

#include "cri/base/cri_error.h"

namespace {

constexpr const char* kAuObjBanner = "\nCRI Audio/PCx86 Ver.3.44.03 Build:Oct 30 2009 14:47:03\n";
const char* volatile g_auObjVersion = nullptr;
CriList g_objects;
std::atomic<uint32_t> g_objWaitBoundMs{2000};

}  // namespace

void criAuObj_SetWaitBound(uint32_t milliseconds) { g_objWaitBoundMs = milliseconds; }

CriAuObjLoc* criAuObj_Create(CriHeap heap, CriSoundRendererBasic* renderer, const char* name, int32_t* err) {
    return criAuObj_CreateWithSheetLimit(heap, renderer, name, 16, err);
}

CriAuObjLoc* criAuObj_CreateWithSheetLimit(CriHeap heap, CriSoundRendererBasic* renderer, const char* name,
                                           uint32_t maxCueSheets, int32_t* err) {
    criErr_SetResult(err, 0);
    if (renderer == nullptr) {
        criErr_NotifyMessage(kCriErrLevelError, "E2006060601:Specified renderer is NULL.");
        criErr_SetResult(err, kCriErrInvalidParameter);
        return nullptr;
    }
    void* p = criHeapIf_AllocFix(heap, sizeof(CriAuObjLoc), "AuObj", 4);
    if (p == nullptr) {
        criErr_NotifyCode(kCriErrLevelError, "E2006060600", kCriErrFailedToAllocateMemory);
        criErr_SetResult(err, kCriErrFailedToAllocateMemory);
        return nullptr;
    }
    auto* obj = new (p) CriAuObjLoc();
    obj->heap_ = heap;
    obj->renderer_ = renderer;
    obj->name_ = name;
    obj->maxCueSheets_ = maxCueSheets;
    obj->master_ = renderer->GetObjMaster();
    criBase_RecordBanner(&g_auObjVersion, kAuObjBanner);
    // The synth trees' AISAC groups are the engine's own.
    criAuAisac_InstallGroups();
    const auto fail = [&](const char* code) -> CriAuObjLoc* {
        if (code != nullptr) criErr_NotifyCode(kCriErrLevelError, code, kCriErrFailedToAllocateMemory);
        obj->Release();
        criErr_SetResult(err, kCriErrFailedToAllocateMemory);
        return nullptr;
    };
    obj->timerManager_ = criAuTimerManager_Create(heap);
    obj->voiceOwner_ = {heap, obj->master_, obj->timerManager_};
    obj->voiceManager_ = CriAuVoiceManagerLoc::Create(&obj->voiceOwner_);
    if (obj->voiceManager_ == nullptr) return fail("E06082904");
    obj->host_.heap = heap;
    obj->host_.master = obj->master_;
    obj->host_.voiceManager = obj->voiceManager_;
    int32_t e = 0;
    obj->ownPlayer_ = criAuPlayer_Create(&obj->host_, &e);
    if (obj->ownPlayer_ == nullptr) return fail(nullptr);
    if (maxCueSheets > 0) {
        obj->host_.cueSheets = static_cast<CriAuCueSheetLoc**>(criHeapIf_AllocFix(
            heap, static_cast<int32_t>(sizeof(CriAuCueSheetLoc*) * maxCueSheets), "AuObjCueSheet", 4));
        if (obj->host_.cueSheets == nullptr) return fail("E06082905");
        for (uint32_t i = 0; i < maxCueSheets; ++i) obj->host_.cueSheets[i] = nullptr;
    }
    if (obj->timerManager_ == nullptr) return fail("E06103105A");
    criList_Prepend(&g_objects, obj);
    return obj;
}

CriAuCuePlayerLoc* criAuPlayer_Create(CriAuObjLoc* obj, int32_t* err) {
    return criAuPlayer_Create(obj != nullptr ? obj->Host() : nullptr, err);
}

void criAuObj_ExecuteAll(int32_t* err) {
    criErr_SetResult(err, 0);
    for (CriListItem* i = g_objects.first; i != nullptr;) {
        auto* obj = static_cast<CriAuObjLoc*>(i);
        i = i->next;
        int32_t e = 0;
        obj->Update(&e);
    }
}

void criAu_Finalize(int32_t* err) { criErr_SetResult(err, 0); }

// Everything the object made, in the reverse order (a partly made object too).
void CriAuObjLoc::Release() {
    int32_t e = 0;
    if (host_.cueSheets != nullptr) criHeapIf_Free(heap_, host_.cueSheets);
    host_.cueSheets = nullptr;
    host_.numCueSheets = 0;
    if (ownPlayer_ != nullptr) ownPlayer_->Destroy(&e);
    ownPlayer_ = nullptr;
    while (host_.players.first != nullptr) CriAuCuePlayerLoc::FromItem(host_.players.first)->Destroy(&e);
    if (voiceManager_ != nullptr) voiceManager_->Destroy();
    voiceManager_ = nullptr;
    if (timerManager_ != nullptr) criAuTimerManager_Destroy(heap_, timerManager_);
    timerManager_ = nullptr;
    CriHeap heap = heap_;
    this->~CriAuObjLoc();
    criHeapIf_Free(heap, this);
}

template <typename Done>
bool CriAuObjLoc::WaitRendering(Done done) {
    // Each round renders once (the output's step, or a block on this thread), so a
    // paused or stalled output cannot hold the caller.
    const auto begin = std::chrono::steady_clock::now();
    int32_t e = 0;
    for (;;) {
        Update(&e);
        if (done()) return true;
        if (std::chrono::steady_clock::now() - begin > std::chrono::milliseconds(g_objWaitBoundMs.load())) return false;
        if (master_->renderer != nullptr) master_->renderer->RunOutputStep();
    }
}

void CriAuObjLoc::Destroy(int32_t* err) {
    criErr_SetResult(err, 0);
    criList_Remove(&g_objects, this);
    int32_t e = 0;
    StopAll(1, &e);
    if (!WaitRendering([this] { return IsBusy(nullptr) == 0; })) {
        criErr_NotifyMessage(kCriErrLevelError, "E2010122007:Players did not stop in time; voices destroyed.");
        for (CriListItem* i = host_.players.first; i != nullptr; i = i->next) CriAuCuePlayerLoc::FromItem(i)->Halt();
    }
    Release();
}

void CriAuObjLoc::AttachCueSheet(CriAuCueSheetLoc* sheet, int32_t* err) {
    criErr_SetResult(err, 0);
    if (sheet == nullptr) {
        criErr_NotifyMessage(kCriErrLevelError, "E2006060603:Specified Cue Sheet is NULL.");
        criErr_SetResult(err, kCriErrInvalidParameter);
        return;
    }
    const uint32_t n = host_.numCueSheets;
    if (n >= maxCueSheets_) {
        criErr_Notify1(kCriErrLevelError,
                       "E06031001:Can't Attach Cue Sheet.  Attachable Cue Sheets (max=%d) are already attached.",
                       maxCueSheets_);
        criErr_SetResult(err, kCriErrNg);
        return;
    }
    for (uint32_t i = 0; i < n; ++i) {
        if (host_.cueSheets[i] == sheet) {
            criErr_NotifyMessage(kCriErrLevelError,
                                 "E07100213:Can't Attach Cue Sheet.  Attachable Cue Sheets are already attached.");
            criErr_SetResult(err, kCriErrNg);
            return;
        }
    }
    for (uint32_t i = n; i > 0; --i) host_.cueSheets[i] = host_.cueSheets[i - 1];
    host_.cueSheets[0] = sheet;
    host_.numCueSheets = n + 1;
}

void CriAuObjLoc::DetachCueSheet(CriAuCueSheetLoc* sheet, int32_t* err) {
    criErr_SetResult(err, 0);
    int32_t e = 0;
    for (CriListItem* i = host_.players.first; i != nullptr; i = i->next) {
        CriAuCuePlayerLoc* p = CriAuCuePlayerLoc::FromItem(i);
        if (sheet == nullptr || p->CueSheet() != sheet) continue;
        const auto busy = [p] {
            const int32_t s = p->GetStatus(nullptr);
            return s == CriAuCuePlayerLoc::kPrep || s == CriAuCuePlayerLoc::kPlaying;
        };
        if (busy()) {
            criErr_NotifyMessage(kCriErrLevelWarning,
                                 "W20071130:CueSheet has been detached though CriAuPlayer is still using it.");
            p->StopWithMode(1, &e);
            if (!WaitRendering([&busy] { return !busy(); })) {
                criErr_NotifyMessage(kCriErrLevelError, "E2010122008:Player did not stop in time; voices destroyed.");
                p->Halt();
            }
        }
        p->ReleaseCue(&e);
    }
    uint32_t at = host_.numCueSheets;
    for (uint32_t i = 0; i < host_.numCueSheets; ++i) {
        if (host_.cueSheets[i] == sheet) at = i;
    }
    if (sheet == nullptr || at == host_.numCueSheets) {
        criErr_NotifyMessage(kCriErrLevelError, "E06031004:Can't Detach Cue Sheet.");
        criErr_SetResult(err, kCriErrNg);
        return;
    }
    for (uint32_t i = at; i + 1 < host_.numCueSheets; ++i) host_.cueSheets[i] = host_.cueSheets[i + 1];
    host_.cueSheets[--host_.numCueSheets] = nullptr;
    voiceManager_->DestroySheetVoices(sheet);
}

void CriAuObjLoc::DetachAllCueSheets(int32_t* err) {
    criErr_SetResult(err, 0);
    for (uint32_t i = 0; i < host_.numCueSheets; ++i) {
        voiceManager_->DestroySheetVoices(host_.cueSheets[i]);
        host_.cueSheets[i] = nullptr;
    }
    host_.numCueSheets = 0;
}

CriAuCueSheetLoc* CriAuObjLoc::GetCueSheet(uint32_t index, int32_t* err) {
    criErr_SetResult(err, 0);
    if (index >= host_.numCueSheets) {
        criErr_Notify1(kCriErrLevelError, "E06060602:Can't find Cue Sheet.(Index:%d)", index);
        criErr_SetResult(err, kCriErrNg);
        return nullptr;
    }
    return host_.cueSheets[index];
}

uint32_t CriAuObjLoc::GetNumCueSheets(int32_t* err) {
    criErr_SetResult(err, 0);
    return host_.numCueSheets;
}

void CriAuObjLoc::PlayCueByName(const char* name, int32_t* err) {
    ownPlayer_->SetCueByNameAll(name, err);
    if (err == nullptr || *err == 0) ownPlayer_->Start(err);
}

void CriAuObjLoc::PlayCueById(uint32_t id, int32_t* err) {
    ownPlayer_->SetCueByIdAll(id, err);
    if (err == nullptr || *err == 0) ownPlayer_->Start(err);
}

void CriAuObjLoc::StopAll(int32_t mode, int32_t* err) {
    criErr_SetResult(err, 0);
    int32_t e = 0;
    for (CriListItem* i = host_.players.first; i != nullptr; i = i->next)
        CriAuCuePlayerLoc::FromItem(i)->StopWithMode(mode == 1 ? 1 : 0, &e);
}

int32_t CriAuObjLoc::IsBusy(int32_t* err) {
    criErr_SetResult(err, 0);
    // The own player is on the list too.
    for (CriListItem* i = host_.players.first; i != nullptr; i = i->next) {
        const int32_t s = CriAuCuePlayerLoc::FromItem(i)->GetStatus(nullptr);
        if (s == CriAuCuePlayerLoc::kPrep || s == CriAuCuePlayerLoc::kPlaying) return 1;
    }
    return 0;
}

int32_t CriAuObjLoc::GetNumActiveVoices(int32_t* err) {
    criErr_SetResult(err, 0);
    return voiceManager_->CountActiveVoices();
}

void CriAuObjLoc::PauseAll(int32_t on, int32_t* err) {
    criErr_SetResult(err, 0);
    int32_t e = 0;
    for (CriListItem* i = host_.players.first; i != nullptr; i = i->next) CriAuCuePlayerLoc::FromItem(i)->Pause(on, &e);
}

void CriAuObjLoc::Update(int32_t* err) {
    criErr_SetResult(err, 0);
    master_->LockGraph();
    master_->LockVoices();
    voiceManager_->Step();
    master_->Registers()->DropCompletedCommands();
    // The output's thread advances the renderer's timer under these locks.
    const uint64_t rendered = renderer_->GetTimerManager()->Read();
    master_->UnlockVoices();
    master_->UnlockGraph();
    timerManager_->SetTime(rendered);
    for (CriListItem* i = host_.players.first; i != nullptr; i = i->next)
        CriAuCuePlayerLoc::FromItem(i)->RecomputeStatus();
}
