#include "cri/audio/au_voice_manager.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <new>

#include "cri/audio/au_aisac.h"
#include "cri/audio/au_sheet_types.h"
#include "cri/base/cri_error.h"

namespace {

struct LimitHandler {
    CriAuVoiceLimitCallback callback = nullptr;
    void* user = nullptr;
} g_limitHandler;

std::atomic<uint32_t> g_voiceWaitBoundMs{2000};

CriAuVoiceLoc* AsVoice(CriListItem* i) { return static_cast<CriAuVoiceLoc*>(i); }

}  // namespace

void criAuVoiceManager_SetWaitBound(uint32_t milliseconds) { g_voiceWaitBoundMs.store(milliseconds); }

void criAuVoiceManager_SetVoiceLimitCallback(CriAuVoiceLimitCallback callback, void* user) {
    g_limitHandler.callback = callback;
    g_limitHandler.user = user;
}

CriAuVoiceManagerLoc* CriAuVoiceManagerLoc::Create(const CriAuVoiceOwner* owner) {
    void* p = criHeapIf_AllocFix(owner->heap, sizeof(CriAuVoiceManagerLoc), "VoiceManager", 4);
    if (p == nullptr) {
        criErr_NotifyCode(kCriErrLevelError, "E06082907", kCriErrFailedToAllocateMemory);
        return nullptr;
    }
    return new (p) CriAuVoiceManagerLoc(owner);
}

void CriAuVoiceManagerLoc::Destroy() {
    owner_->master->LockVoices();
    ReleaseSyncs(true);
    owner_->master->UnlockVoices();
    while (virtual_.first != nullptr) {
        CriAuVoiceLoc* v = AsVoice(virtual_.first);
        criList_Remove(&virtual_, v);
        v->Destroy();
    }
    while (active_.first != nullptr) {
        CriAuVoiceLoc* v = AsVoice(active_.first);
        criList_Remove(&active_, v);
        v->Destroy();
    }
    CriHeap heap = owner_->heap;
    this->~CriAuVoiceManagerLoc();
    criHeapIf_Free(heap, this);
}

uint32_t CriAuVoiceManagerLoc::PlayerKey(const CriAuParameterBlock* block) {
    auto* p = static_cast<CriAuPlayerLoc*>(block->w[kCriAuPbPlayer].p);
    return p != nullptr ? p->GetPlayerId() : 0;
}

uint32_t CriAuVoiceManagerLoc::CueKey(const CriAuParameterBlock* block) {
    auto* p = static_cast<CriAuPlayerLoc*>(block->w[kCriAuPbPlayer].p);
    return p != nullptr ? p->GetCueId() : 0;
}

// ---- synchronised starts ----

void* CriAuVoiceManagerLoc::BeginSync() {
    const uint32_t id = owner_->master->Registers()->CreateSync();
    if (id == 0) return nullptr;
    syncId_ = id;
    return reinterpret_cast<void*>(static_cast<uintptr_t>(id));
}

int32_t CriAuVoiceManagerLoc::EndSync(void* handle) {
    const auto id = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(handle));
    if (id == 0) return 0;
    if (syncId_ == id) syncId_ = 0;
    if (numPendingSyncs_ < sizeof pendingSyncs_ / sizeof pendingSyncs_[0]) {
        pendingSyncs_[numPendingSyncs_++] = id;
    } else {
        owner_->master->Registers()->DeleteSync(id);
    }
    return 1;
}

// A sync whose creation the renderer has carried out (its command done, or gone)
// is released; with `all`, every one.
void CriAuVoiceManagerLoc::ReleaseSyncs(bool all) {
    CriSrVoiceRegManagerMaster* regs = owner_->master->Registers();
    for (uint32_t i = 0; i < numPendingSyncs_;) {
        const uint32_t id = pendingSyncs_[i];
        bool made = true;
        for (CriListItem* c = regs->Commands()->first; c != nullptr; c = c->next) {
            const auto* command = reinterpret_cast<const CriSrVoiceRegManagerCommand*>(c);
            if (command->type <= 1 && command->id == id && command->done == 0) made = false;
        }
        if (all || made) {
            regs->DeleteSync(id);
            pendingSyncs_[i] = pendingSyncs_[--numPendingSyncs_];
        } else {
            ++i;
        }
    }
}

// ---- creation and limits ----

int32_t CriAuVoiceManagerLoc::CheckVoiceLimit(const CriAuParameterBlock* block) {
    const char* name = block->w[kCriAuPbVoiceLimitGroupName].s;
    if (name == nullptr || name[0] == '\0') return 1;
    const auto* group = static_cast<const CriAuVoiceLimitGroupData*>(block->w[kCriAuPbVoiceLimit].p);
    // A name that no group of the sheet has gives a limit of 0.
    const int64_t limit = group != nullptr ? group->limit : 0;
    int32_t count = 0;
    CriAuVoiceLoc* victim = nullptr;
    uint32_t victimPriority = 0;
    for (CriListItem* i = active_.last; i != nullptr; i = i->previous) {  // oldest first
        CriAuVoiceLoc* v = AsVoice(i);
        const uint32_t s = v->State();
        if (s < CriAuVoiceLoc::kPrep || s > CriAuVoiceLoc::kStopping) continue;
        if (std::strcmp(v->LimitGroupName(), name) != 0) continue;
        ++count;
        const uint32_t priority = v->Source() != nullptr ? v->Source()->GetPriority() : 0;
        if (victim == nullptr || static_cast<int32_t>(priority) < static_cast<int32_t>(victimPriority)) {
            victim = v;
            victimPriority = priority;
        }
    }
    if (victim == nullptr || count < limit) return 1;
    const int32_t newPriority = block->w[kCriAuPbPlayerPriority].i + block->w[kCriAuPbPriority].i;
    const int32_t old = static_cast<int32_t>(victimPriority);
    const bool wins = newPriority > old || (newPriority == old && block->w[kCriAuPbVoiceLimitRule].u == 0);
    if (g_limitHandler.callback != nullptr) {
        const auto* synth = static_cast<const CriAuSynth*>(block->w[kCriAuPbSynth].p);
        const CriAuVoiceLimitInfo info{0, synth, wins ? victim->Synth() : synth};
        g_limitHandler.callback(&info, g_limitHandler.user);
    }
    if (!wins) return 0;
    victim->StopNow();
    return 1;
}

int32_t CriAuVoiceManagerLoc::CreateVoice(CriAuParameterBlock* block, uint32_t synthSerial) {
    if (CheckVoiceLimit(block) == 0) return 0;
    CriSrObjMaster* m = owner_->master;
    m->LockGraph();
    m->LockVoices();
    auto* player = static_cast<CriAuPlayerLoc*>(block->w[kCriAuPbPlayer].p);
    const uint32_t start = player != nullptr ? player->GetPlaybackId() : 0;
    block->w[kCriAuPbSyncId].u = syncId_;
    CriAuVoiceLoc* v = CriAuVoiceLoc::Create(owner_, block, PlayerKey(block), CueKey(block), synthSerial, start);
    if (v != nullptr) {
        if (v->State() == CriAuVoiceLoc::kVirtual) {
            criList_Prepend(&virtual_, v);
        } else {
            v->Start();
            criList_Prepend(&active_, v);
        }
    }
    m->UnlockVoices();
    m->UnlockGraph();
    return v != nullptr ? 1 : 0;
}

// ---- the step ----

void CriAuVoiceManagerLoc::Step() {
    ReleaseSyncs(false);
    for (CriListItem* i = active_.first; i != nullptr;) {
        CriAuVoiceLoc* v = AsVoice(i);
        i = i->next;
        v->Execute();
        if (v->State() == CriAuVoiceLoc::kNone || v->State() == CriAuVoiceLoc::kEnded) {
            criList_Remove(&active_, v);
            v->Destroy();
        }
    }
    for (CriListItem* i = virtual_.first; i != nullptr;) {
        CriAuVoiceLoc* v = AsVoice(i);
        i = i->next;
        v->Execute();
        if (v->State() == CriAuVoiceLoc::kNone) {
            criList_Remove(&virtual_, v);
            v->Destroy();
        } else if (v->State() == CriAuVoiceLoc::kRealised) {
            criList_Remove(&virtual_, v);
            v->Start();
            criList_Prepend(&active_, v);
        }
    }
}

// ---- parameters, queries ----

void CriAuVoiceManagerLoc::UpdateVoices(const CriAuParameterBlock* block, uint32_t synthSerial) {
    const uint32_t player = PlayerKey(block), cue = CueKey(block);
    owner_->master->LockVoices();
    for (CriListItem* i = active_.first; i != nullptr; i = i->next) {
        if (AsVoice(i)->Matches(player, cue, synthSerial)) AsVoice(i)->ApplyParameters(block);
    }
    owner_->master->UnlockVoices();
    for (CriListItem* i = virtual_.first; i != nullptr; i = i->next) {
        if (AsVoice(i)->Matches(player, cue, synthSerial)) AsVoice(i)->UpdateVirtualPacket(block);
    }
}

bool CriAuVoiceManagerLoc::HasLiveVoice(const CriAuParameterBlock* block, uint32_t synthSerial) {
    const uint32_t player = PlayerKey(block), cue = CueKey(block);
    for (CriListItem* i = active_.first; i != nullptr; i = i->next) {
        const uint32_t s = AsVoice(i)->State();
        if (AsVoice(i)->Matches(player, cue, synthSerial) && s >= CriAuVoiceLoc::kPrep &&
            s <= CriAuVoiceLoc::kStoppingNow)
            return true;
    }
    for (CriListItem* i = virtual_.first; i != nullptr; i = i->next) {
        const uint32_t s = AsVoice(i)->State();
        if (AsVoice(i)->Matches(player, cue, synthSerial) &&
            (s == CriAuVoiceLoc::kVirtual || s == CriAuVoiceLoc::kRealised))
            return true;
    }
    return false;
}

void CriAuVoiceManagerLoc::PauseVoices(uint32_t player, uint32_t cue, uint32_t synth, uint32_t on) {
    for (CriListItem* i = active_.first; i != nullptr; i = i->next) {
        if (AsVoice(i)->Matches(player, cue, synth)) AsVoice(i)->Pause(on);
    }
    for (CriListItem* i = virtual_.first; i != nullptr; i = i->next) {
        CriAuParameterBlock* b = AsVoice(i)->VirtualPacket();
        if (AsVoice(i)->Matches(player, cue, synth) && b != nullptr)
            b->Bytes()[kCriAuPbPauseByte] = static_cast<uint8_t>(on);
    }
}

void CriAuVoiceManagerLoc::DropVirtual(uint32_t player, uint32_t cue, uint32_t synth, uint32_t start) {
    for (CriListItem* i = virtual_.first; i != nullptr;) {
        CriAuVoiceLoc* v = AsVoice(i);
        i = i->next;
        if (v->Matches(player, cue, synth) && (start == kCriAuAnySerial || v->StartSerial() == start)) {
            criList_Remove(&virtual_, v);
            v->Destroy();
        }
    }
}

void CriAuVoiceManagerLoc::StopPlayerVoices(uint32_t player) {
    for (CriListItem* i = active_.first; i != nullptr; i = i->next) {
        if (AsVoice(i)->Matches(player, kCriAuAnySerial, kCriAuAnySerial)) AsVoice(i)->Stop();
    }
    DropVirtual(player, kCriAuAnySerial, kCriAuAnySerial, kCriAuAnySerial);
}

void CriAuVoiceManagerLoc::StopPlayerVoicesImmediately(int32_t mode, uint32_t key) {
    const uint32_t player = mode == 0 ? key : kCriAuAnySerial;
    const uint32_t start = mode == 1 ? key : kCriAuAnySerial;
    if (mode != 0 && mode != 1) return;
    for (CriListItem* i = active_.first; i != nullptr; i = i->next) {
        CriAuVoiceLoc* v = AsVoice(i);
        if (v->Matches(player, kCriAuAnySerial, kCriAuAnySerial) &&
            (start == kCriAuAnySerial || v->StartSerial() == start))
            v->StopNow();
    }
    DropVirtual(player, kCriAuAnySerial, kCriAuAnySerial, start);
}

void CriAuVoiceManagerLoc::StopSynthVoices(const CriAuParameterBlock* block, uint32_t synthSerial) {
    const uint32_t player = PlayerKey(block), cue = CueKey(block);
    for (CriListItem* i = active_.first; i != nullptr; i = i->next) {
        if (AsVoice(i)->Matches(player, cue, synthSerial)) AsVoice(i)->Stop();
    }
    DropVirtual(player, cue, synthSerial, kCriAuAnySerial);
}

void CriAuVoiceManagerLoc::StopSynthVoicesImmediately(const CriAuParameterBlock* block, uint32_t synthSerial) {
    const uint32_t player = PlayerKey(block), cue = CueKey(block);
    for (CriListItem* i = active_.first; i != nullptr; i = i->next) {
        if (AsVoice(i)->Matches(player, cue, synthSerial)) AsVoice(i)->StopNow();
    }
    DropVirtual(player, cue, synthSerial, kCriAuAnySerial);
}

// ---- synchronous destruction ----

template <typename Pred>
void CriAuVoiceManagerLoc::DestroyWaiting(Pred matches) {
    CriSrObjMaster* m = owner_->master;
    for (CriListItem* i = virtual_.first; i != nullptr;) {
        CriAuVoiceLoc* v = AsVoice(i);
        i = i->next;
        if (matches(v)) {
            criList_Remove(&virtual_, v);
            v->Destroy();
        }
    }
    for (;;) {
        CriAuVoiceLoc* v = nullptr;
        for (CriListItem* i = active_.first; i != nullptr && v == nullptr; i = i->next) {
            if (matches(AsVoice(i))) v = AsVoice(i);
        }
        if (v == nullptr) return;
        // Each round renders once (the output's step, or a block on this thread), so
        // a paused or stalled output cannot hold the caller; past the bound the
        // voice goes anyway, reported.
        const auto begin = std::chrono::steady_clock::now();
        for (;;) {
            m->LockGraph();
            m->LockVoices();
            const uint32_t s = v->State();
            const bool late =
                std::chrono::steady_clock::now() - begin > std::chrono::milliseconds(g_voiceWaitBoundMs.load());
            if (late && s != CriAuVoiceLoc::kNone && s != CriAuVoiceLoc::kEnded)
                criErr_NotifyMessage(kCriErrLevelError, "E2010122005:Voice did not end in time; destroyed.");
            const bool gone = late || s == CriAuVoiceLoc::kNone || s == CriAuVoiceLoc::kEnded;
            if (gone) {
                criList_Remove(&active_, v);
            } else {
                v->Halt();
                v->Execute();
            }
            m->UnlockVoices();
            m->UnlockGraph();
            if (gone) {
                v->Destroy();
                break;
            }
            if (m->renderer != nullptr) m->renderer->RunOutputStep();
        }
    }
}

void CriAuVoiceManagerLoc::DestroyPlayerVoices(uint32_t player) {
    DestroyWaiting([player](CriAuVoiceLoc* v) { return v->Matches(player, kCriAuAnySerial, kCriAuAnySerial); });
}

void CriAuVoiceManagerLoc::DestroySheetVoices(const void* sheet) {
    DestroyWaiting([sheet](CriAuVoiceLoc* v) { return v->CueSheet() == sheet; });
}

CriAuVoiceLoc* CriAuVoiceManagerLoc::FindNthVoice(uint32_t player, uint32_t cue, uint32_t synth, uint32_t n) {
    for (CriListItem* i = active_.last; i != nullptr; i = i->previous) {
        if (AsVoice(i)->Matches(player, cue, synth)) {
            if (n == 0) return AsVoice(i);
            --n;
        }
    }
    return nullptr;
}

CriAuVoiceLoc* CriAuVoiceManagerLoc::FindFirstVoice(uint32_t player, uint32_t cue, uint32_t synth) {
    for (CriListItem* i = active_.first; i != nullptr; i = i->next) {
        if (AsVoice(i)->Matches(player, cue, synth)) return AsVoice(i);
    }
    return nullptr;
}

void CriAuVoiceManagerLoc::GetLongestVoice(uint32_t player, uint32_t cue, uint32_t* samples, uint32_t* rate) {
    uint32_t bestSamples = 0, bestRate = 1;
    for (CriListItem* i = active_.first; i != nullptr; i = i->next) {
        CriAuVoiceLoc* v = AsVoice(i);
        if (!v->Matches(player, cue, kCriAuAnySerial) || v->Synth() == nullptr) continue;
        const uint32_t n = v->Synth()->GetSampleCount();
        const uint32_t r = v->Rate() > 0 ? v->Rate() : 1;
        if (static_cast<double>(n) / r > static_cast<double>(bestSamples) / bestRate) {
            bestSamples = n;
            bestRate = r;
        }
    }
    if (samples != nullptr) *samples = bestSamples;
    if (rate != nullptr) *rate = bestRate;
}

int32_t CriAuVoiceManagerLoc::CountActiveVoices() const {
    int32_t n = 0;
    for (CriListItem* i = active_.first; i != nullptr; i = i->next) {
        CriAuVoiceLoc* v = AsVoice(i);
        if (v->Source() != nullptr && v->Source()->GetState() != CriSrVoice::kIdle) ++n;
    }
    return n;
}
