#include "cri/audio/sr_renderer.h"

#include <cfenv>
#include <cstring>
#include <new>

#include "cri/audio/sr_voice_source.h"
#include "cri/base/cri_error.h"

const char* volatile g_criSrVersion = nullptr;

namespace {

const char kSrBanner[] = "\nCRI Sound Renderer/PCx86 Ver.1.00.01 Build:Oct 30 2009 14:46:59\n";

std::atomic<uint32_t> g_orderViolations{0};
// Per thread: how deep this thread holds each lock (any renderer).
thread_local int32_t t_graphDepth = 0;
thread_local int32_t t_voiceDepth = 0;

template <typename T>
T* NewOn(CriHeap heap, const char* label, int32_t alignment, const char* code) {
    void* p = criHeapIf_AllocFix(heap, sizeof(T), label, alignment);
    if (p == nullptr) {
        if (code != nullptr) criErr_NotifyCode(kCriErrLevelError, code, kCriErrFailedToAllocateMemory);
        return nullptr;
    }
    return new (p) T(heap);
}

template <typename T>
void DeleteOn(CriHeap heap, T* object) {
    if (object == nullptr) return;
    object->~T();
    criHeapIf_Free(heap, object);
}

std::atomic<bool> g_signalMuted{false};
CriSrStepHook g_stepHook = nullptr;
void* g_stepHookUser = nullptr;

}  // namespace

void criSrVoiceManager_MuteSignalling(bool muted) { g_signalMuted = muted; }

uint32_t criSrLock_OrderViolations() { return g_orderViolations.load(); }

void criSrVoiceManager_SetStepHook(CriSrStepHook hook, void* user) {
    g_stepHookUser = user;
    g_stepHook = hook;
}

// ---- timers ----

void CriSrTimerManager::Destroy() {
    CriHeap heap = timers_.heap;
    while (timers_.first != nullptr) {
        auto* t = static_cast<CriSrTimer*>(timers_.first);
        criList_Remove(&timers_, t);
        t->~CriSrTimer();
        criHeapIf_Free(heap, t);
    }
    this->~CriSrTimerManager();
    criHeapIf_Free(heap, this);
}

int32_t CriSrTimerManager::AddTimer() {
    void* p = criHeapIf_AllocFix(timers_.heap, sizeof(CriSrTimer), "CriSrTimer", 8);
    if (p == nullptr) {
        criErr_NotifyCode(kCriErrLevelError, "E06103102A", kCriErrFailedToAllocateMemory);
        return 0;
    }
    criList_Append(&timers_, new (p) CriSrTimer());
    return 1;
}

void CriSrTimerManager::Advance(uint32_t samples) {
    for (CriListItem* i = timers_.first; i != nullptr; i = i->next) static_cast<CriSrTimer*>(i)->samples += samples;
}

uint64_t CriSrTimerManager::Read() const {
    return timers_.first != nullptr ? static_cast<const CriSrTimer*>(timers_.first)->samples : 0;
}

// ---- master side ----

bool CriSrObjMaster::Build(const CriSoundRendererBasicConfig& config) {
    graph_ = criCs_Create(graphWork_, sizeof graphWork_);
    voice_ = criCs_Create(voiceWork_, sizeof voiceWork_);
    if (graph_ == nullptr || voice_ == nullptr) return false;
    void* p = criHeapIf_AllocFix(heap_, sizeof(CriSrVoiceRegManagerMaster), "CriSrVoiceRegManagerMaster", 8);
    if (p == nullptr) {
        criErr_NotifyCode(kCriErrLevelError, "E06083033", kCriErrFailedToAllocateMemory);
        return false;
    }
    registers_ = new (p) CriSrVoiceRegManagerMaster(heap_, config.max_voices, config.max_voice_channels);
    if (!registers_->Build()) return false;
    p = criHeapIf_AllocFix(heap_, sizeof(CriSrVoiceManager), "CriSrVoiceManager", 8);
    if (p == nullptr) {
        criErr_NotifyCode(kCriErrLevelError, "E08103000A", kCriErrFailedToAllocateMemory);
        return false;
    }
    voices_ = new (p) CriSrVoiceManager(this);
    if (!voices_->Start()) return false;
    post_ = criSrMasterMixerPost_Create(heap_, "MMIXPOST");
    if (post_ == nullptr) return false;
    effector_ = criSrDefaultEffector_Create(heap_, "DEFAULT_EFFECTOR");
    if (effector_ == nullptr) return false;
    post_->HookEffector(effector_);
    return true;
}

void CriSrObjMaster::Destroy() {
    if (post_ != nullptr && effector_ != nullptr) post_->UnhookEffector();
    if (effector_ != nullptr) criSrBlock_Destroy(effector_);
    if (post_ != nullptr) criSrBlock_Destroy(post_);
    effector_ = nullptr;
    post_ = nullptr;
    if (voices_ != nullptr) {
        voices_->Stop();
        DeleteOn(heap_, voices_);
    }
    voices_ = nullptr;
    if (registers_ != nullptr) {
        registers_->Destroy();
        DeleteOn(heap_, registers_);
    }
    registers_ = nullptr;
    if (voice_ != nullptr) criCs_Destroy(voice_);
    if (graph_ != nullptr) criCs_Destroy(graph_);
    voice_ = graph_ = nullptr;
    DeleteOn(heap_, this);
}

void CriSrObjMaster::LockGraph() {
#ifndef NDEBUG
    if (t_voiceDepth > 0 && t_graphDepth == 0) {
        g_orderViolations.fetch_add(1);
        criErr_NotifyMessage(kCriErrLevelError, "E2010122001:Graph lock taken while holding the voice lock.");
    }
#endif
    criCs_Enter(graph_);
    ++t_graphDepth;
}

void CriSrObjMaster::UnlockGraph() {
    --t_graphDepth;
    criCs_Leave(graph_);
}

void CriSrObjMaster::LockVoices() {
    criCs_Enter(voice_);
    ++t_voiceDepth;
}

void CriSrObjMaster::UnlockVoices() {
    --t_voiceDepth;
    criCs_Leave(voice_);
}

bool CriSrObjMaster::VoicesHeldHere() const { return t_voiceDepth > 0; }

// ---- slave side ----

bool CriSrObjSlave::Build(const CriSoundRendererBasicConfig& config, CriSrVoiceRegManagerMaster* master) {
    lock_ = criCs_Create(lockWork_, sizeof lockWork_);
    if (lock_ == nullptr) return false;
    reserveBlock_ = criHeapIf_AllocFix(heap_, 32768, "SrVccSwichHeap", 4);
    if (reserveBlock_ == nullptr) return false;
    reserve_ = criHeap_Create(reserveBlock_, 32768);
    if (reserve_ == nullptr) return false;
    pre_ = criSrMasterMixerPre_Create(heap_, "MMIXPRE", config.max_voices, nullptr);
    if (pre_ == nullptr) return false;
    void* p = criHeapIf_AllocFix(heap_, sizeof(CriSrVoiceRegManagerSlave), "CriSrVoiceRegManagerSlave", 4);
    if (p == nullptr) {
        criErr_NotifyCode(kCriErrLevelError, "E06083035", kCriErrFailedToAllocateMemory);
        return false;
    }
    registers_ = new (p) CriSrVoiceRegManagerSlave(heap_, master, pre_);
    return registers_->Build();
}

void CriSrObjSlave::Destroy() {
    // The registers end their cores (which leave the pre mixer) before it goes.
    if (registers_ != nullptr) {
        registers_->Destroy();
        DeleteOn(heap_, registers_);
    }
    registers_ = nullptr;
    if (pre_ != nullptr) criSrBlock_Destroy(pre_);
    pre_ = nullptr;
    if (reserve_ != nullptr) criHeap_FreeAll(reserve_);
    reserve_ = nullptr;
    if (reserveBlock_ != nullptr) criHeapIf_Free(heap_, reserveBlock_);
    reserveBlock_ = nullptr;
    if (lock_ != nullptr) criCs_Destroy(lock_);
    lock_ = nullptr;
    DeleteOn(heap_, this);
}

// ---- voice manager ----

bool CriSrVoiceManager::Start() {
    event_ = criEvent_Create(eventWork_, sizeof eventWork_);
    if (event_ == nullptr) {
        criErr_NotifyMessage(kCriErrLevelError, "E2008070324:Can not create event object.");
        return false;
    }
    CriServerDescription process{};
    process.execute = &CriSrVoiceManager::ProcessExecute;
    process.executeArgument = this;
    process.wait = &CriSrVoiceManager::ProcessWait;
    process.waitArgument = this;
    process.wake = &CriSrVoiceManager::ProcessSignal;
    process.wakeArgument = this;
    // The system keeps at most 15 characters of a thread name.
    process.name = "CriSr_ProcSrv";
    process_ = criServer_Create(processWork_, sizeof processWork_, &process);
    if (process_ == nullptr) {
        Stop();
        return false;
    }
    criServer_SetPriority(process_, 2);
    CriServerDescription signal{};
    signal.execute = &CriSrVoiceManager::SignalExecute;
    signal.executeArgument = this;
    signal.wait = &CriSrVoiceManager::SignalWait;
    signal.waitArgument = this;
    signal.name = "CriSr_SignalSrv";
    signal_ = criServer_Create(signalWork_, sizeof signalWork_, &signal);
    if (signal_ == nullptr) {
        Stop();
        return false;
    }
    criServer_SetPriority(signal_, 2);
    return true;
}

void CriSrVoiceManager::Stop() {
    if (signal_ != nullptr) criServer_Destroy(signal_);
    signal_ = nullptr;
    if (process_ != nullptr) criServer_Destroy(process_);
    process_ = nullptr;
    if (event_ != nullptr) criEvent_Destroy(event_);
    event_ = nullptr;
}

void CriSrVoiceManager::Add(CriSrVoice* voice) {
    if (voice != nullptr) criList_Append(&voices_, voice);
}

void CriSrVoiceManager::Remove(CriSrVoice* voice) {
    if (voice != nullptr && criList_Contains(&voices_, voice)) criList_Remove(&voices_, voice);
}

void CriSrVoiceManager::Wake() {
    if (event_ != nullptr) criEvent_Set(event_);
}

void CriSrVoiceManager::Step() {
    master_->LockGraph();
    master_->LockVoices();
    if (g_stepHook != nullptr) g_stepHook(g_stepHookUser);
    for (CriListItem* i = voices_.first; i != nullptr;) {
        CriListItem* next = i->next;
        static_cast<CriSrVoice*>(i)->ServerStep();
        i = next;
    }
    master_->UnlockVoices();
    master_->UnlockGraph();
}

int32_t CriSrVoiceManager::ProcessExecute(void* self) {
    static_cast<CriSrVoiceManager*>(self)->Step();
    return 0;
}

void CriSrVoiceManager::ProcessWait(void* self) { criEvent_WaitReset(static_cast<CriSrVoiceManager*>(self)->event_); }

void CriSrVoiceManager::ProcessSignal(void* self) { static_cast<CriSrVoiceManager*>(self)->Wake(); }

int32_t CriSrVoiceManager::SignalExecute(void* self) {
    if (!g_signalMuted.load()) static_cast<CriSrVoiceManager*>(self)->Wake();
    return 0;
}

void CriSrVoiceManager::SignalWait(void*) { criThread_Sleep(16); }

// ---- renderer ----

CriSoundRendererBasicLoc::CriSoundRendererBasicLoc(CriHeap heap, const CriSoundRendererBasicConfig& config)
    : heap_(heap), config_(config) {
    criBase_RecordBanner(&g_criSrVersion, kSrBanner);
}

void CriSoundRendererBasicLoc::Destroy(int32_t* err) {
    criErr_SetResult(err, 0);
    Release();
    CriHeap heap = heap_;
    this->~CriSoundRendererBasicLoc();
    criHeapIf_Free(heap, this);
}

void CriSoundRendererBasicLoc::SetCallback(CriSrRenderCallback callback) {
    master_->LockGraph();
    callback_ = callback;
    master_->UnlockGraph();
}

void CriSoundRendererBasicLoc::RenderBlocks(int32_t channels, int32_t samples, float* const* buffers) {
    CriSrBlock8 local;
    float scratch[kCriSrBlockSamples];
    for (int32_t offset = 0; offset < samples; offset += static_cast<int32_t>(kCriSrBlockSamples)) {
        criSrChannelBlock_Prepare(&local, kCriSrBlockSamples, kCriSrRate);
        if (outputBus_ != nullptr && outputBus_->source != nullptr) outputBus_->source->Process(&local.block);
        // A count that is not a whole number of blocks gets its tail through a
        // scratch block: exactly the samples asked for are written.
        const int32_t n = std::min<int32_t>(kCriSrBlockSamples, samples - offset);
        for (int32_t k = 0; k < channels; ++k) {
            float* out = buffers[k];
            if (out == nullptr) continue;
            const bool live = k < 8 && local.block.flags[k] != 0;
            if (live) {
                std::memcpy(scratch, local.block.channels[k], sizeof scratch);
                std::memcpy(out + offset, scratch, sizeof(float) * static_cast<uint32_t>(n));
            } else {
                std::memset(out + offset, 0, sizeof(float) * static_cast<uint32_t>(n));
            }
        }
    }
}

void CriSoundRendererBasicLoc::Execute(int32_t channels, int32_t samples, float* const* buffers, int32_t* err) {
    criErr_SetResult(err, 0);
    if (master_ == nullptr || slave_ == nullptr || samples <= 0 || channels <= 0 || buffers == nullptr) return;
    master_->LockGraph();
    if (callback_ != nullptr) callback_(0, 0);
    master_->LockVoices();
    slave_->Registers()->Synchronise();
    // Single precision comes from the SSE build; the truncating rounding is set
    // for the render and the caller's mode restored afterwards.
    const int saved = std::fegetround();
    std::fesetround(FE_TOWARDZERO);
    RenderBlocks(channels, samples, buffers);
    std::fesetround(saved);
    if (timers_ != nullptr) timers_->Advance(static_cast<uint32_t>(samples));
    master_->UnlockVoices();
    if (callback_ != nullptr) callback_(1, static_cast<uint32_t>(samples));
    master_->UnlockGraph();
}

void CriSoundRendererBasicLoc::RunOutputStep() {
    CriSrOutputStep step = outputStep_.load();
    if (step != nullptr) {
        step(outputUser_.load());
        return;
    }
    float plane[kCriSrBlockSamples];
    float* buffers[1] = {plane};
    Execute(1, kCriSrBlockSamples, buffers, nullptr);
}

void CriSoundRendererBasicLoc::SetEchoDelayTime(float ms, int32_t* err) {
    criErr_SetResult(err, 0);
    master_->LockGraph();
    master_->Effector()->Echo()->SetDelayTime(ms);
    master_->Effector()->Echo()->Update();
    master_->UnlockGraph();
}

void CriSoundRendererBasicLoc::SetEchoFeedback(float gain, int32_t* err) {
    criErr_SetResult(err, 0);
    master_->LockGraph();
    master_->Effector()->Echo()->SetFeedback(gain);
    master_->Effector()->Echo()->Update();
    master_->UnlockGraph();
}

void CriSoundRendererBasicLoc::ResetReverbParameters(int32_t* err) {
    criErr_SetResult(err, 0);
    master_->LockGraph();
    master_->Effector()->Reverb()->ResetParameters();
    master_->UnlockGraph();
}

void CriSoundRendererBasicLoc::SetReverbPreDelayTime(float ms, int32_t* err) {
    criErr_SetResult(err, 0);
    master_->LockGraph();
    master_->Effector()->Reverb()->SetPreDelay(ms);
    master_->UnlockGraph();
}

void CriSoundRendererBasicLoc::SetReverbRoomSize(float size, int32_t* err, float spread) {
    criErr_SetResult(err, 0);
    master_->LockGraph();
    master_->Effector()->Reverb()->SetRoomSize(size, spread);
    master_->UnlockGraph();
}

void CriSoundRendererBasicLoc::SetReverbFilterBands(float highPass, float lowPass, int32_t* err, float highSpread,
                                                    float lowSpread) {
    criErr_SetResult(err, 0);
    master_->LockGraph();
    master_->Effector()->Reverb()->SetFilterBands(highPass, lowPass, highSpread, lowSpread);
    master_->UnlockGraph();
}

void CriSoundRendererBasicLoc::SetReverbTime(float ms, int32_t* err) {
    criErr_SetResult(err, 0);
    master_->LockGraph();
    master_->Effector()->Reverb()->SetReverbTime(ms);
    master_->UnlockGraph();
}

void CriSoundRendererBasicLoc::ApplyReverbParameters(int32_t* err) {
    criErr_SetResult(err, 0);
    master_->LockGraph();
    master_->Effector()->Reverb()->Apply();
    master_->UnlockGraph();
}

void CriSoundRendererBasicLoc::SetEffectEnable(int32_t on, int32_t* err) {
    criErr_SetResult(err, 0);
    master_->LockGraph();
    master_->Post()->SetEffectEnable(on != 0);
    master_->UnlockGraph();
}

int32_t CriSoundRendererBasicLoc::GetEffectEnable(int32_t* err) {
    criErr_SetResult(err, 0);
    master_->LockGraph();
    const int32_t on = master_->Post()->GetEffectEnable() ? 1 : 0;
    master_->UnlockGraph();
    return on;
}

void CriSoundRendererBasicLoc::SetDownmixMode(uint32_t mode, int32_t* err) {
    criErr_SetResult(err, 0);
    master_->LockGraph();
    downmixer_->SetMode(mode);
    master_->UnlockGraph();
}

uint32_t CriSoundRendererBasicLoc::GetDownmixMode(int32_t* err) {
    criErr_SetResult(err, 0);
    master_->LockGraph();
    const uint32_t mode = downmixer_->GetMode();
    master_->UnlockGraph();
    return mode;
}

int32_t CriSoundRendererBasicLoc::AttachMasterEffect(CriSrUserEffect* effect, int32_t* err) {
    criErr_SetResult(err, 0);
    master_->LockGraph();
    const int32_t r = masterEffector_->Attach(effect);
    master_->UnlockGraph();
    return r;
}

void CriSoundRendererBasicLoc::DetachMasterEffect(CriSrUserEffect* effect, int32_t* err) {
    criErr_SetResult(err, 0);
    master_->LockGraph();
    masterEffector_->Detach(effect);
    master_->UnlockGraph();
}

bool CriSoundRendererBasicLoc::InitializeSteps(CriHeap masterHeap, CriHeap slaveHeap) {
    master_ = NewOn<CriSrObjMaster>(masterHeap, "SrObjMaster", 4, "E06083016");
    if (master_ == nullptr || !master_->Build(config_)) {
        if (master_ != nullptr) master_->Destroy();
        master_ = nullptr;
        criErr_NotifyCode(kCriErrLevelError, "E2006082301", kCriErrFailedToAllocateMemory);
        return false;
    }
    master_->renderer = this;
    slave_ = NewOn<CriSrObjSlave>(slaveHeap, "SrObjSlave", 4, "E06083017");
    if (slave_ == nullptr || !slave_->Build(config_, master_->Registers())) {
        if (slave_ != nullptr) slave_->Destroy();
        slave_ = nullptr;
        criErr_NotifyCode(kCriErrLevelError, "E2006082302", kCriErrFailedToAllocateMemory);
        return false;
    }
    outputBus_ = criSrBus_Create(heap_);
    if (outputBus_ == nullptr) {
        criErr_NotifyCode(kCriErrLevelError, "E06083003", kCriErrFailedToAllocateMemory);
        criErr_NotifyCode(kCriErrLevelError, "E2006082303", kCriErrFailedToAllocateMemory);
        return false;
    }
    downmixer_ = criSrDownmixer_Create(heap_, "CriSrBasicSrDownmixer");
    if (downmixer_ == nullptr) {
        criErr_NotifyCode(kCriErrLevelError, "E06100501", kCriErrFailedToAllocateMemory);
        return false;
    }
    masterEffector_ = criSrMasterEffector_Create(heap_, "SrMasterEffector");
    if (masterEffector_ == nullptr) {
        criErr_NotifyCode(kCriErrLevelError, "E09040805A", kCriErrFailedToAllocateMemory);
        return false;
    }
    preToPost_ = criSrBlock_Connect(slave_->Pre(), master_->Post());
    if (preToPost_ == nullptr) {
        criErr_NotifyCode(kCriErrLevelError, "E2006082304", kCriErrFailedToAllocateMemory);
        return false;
    }
    postToDownmixer_ = criSrBlock_Connect(master_->Post(), downmixer_);
    if (postToDownmixer_ == nullptr) {
        criErr_NotifyCode(kCriErrLevelError, "E06100502", kCriErrFailedToAllocateMemory);
        return false;
    }
    downmixerToEffector_ = criSrBlock_Connect(downmixer_, masterEffector_);
    if (downmixerToEffector_ == nullptr) {
        criErr_NotifyCode(kCriErrLevelError, "E09040702A", kCriErrFailedToAllocateMemory);
        return false;
    }
    masterEffector_->AddOutput(outputBus_);
    void* p = criHeapIf_AllocFix(heap_, sizeof(CriSrTimerManager), "CriSrTimerManager", 8);
    if (p == nullptr) {
        criErr_NotifyCode(kCriErrLevelError, "E06103103A", kCriErrFailedToAllocateMemory);
        criErr_NotifyCode(kCriErrLevelError, "E06103104A", kCriErrFailedToAllocateMemory);
        return false;
    }
    timers_ = new (p) CriSrTimerManager(heap_);
    // A manager without its timer would leave the per-frame step nothing to read:
    // initialisation fails instead.
    if (timers_->AddTimer() == 0) {
        criErr_NotifyCode(kCriErrLevelError, "E06103104A", kCriErrFailedToAllocateMemory);
        return false;
    }
    return true;
}

int32_t CriSoundRendererBasicLoc::Initialize(CriHeap masterHeap, CriHeap slaveHeap, int32_t* err) {
    criErr_SetResult(err, 0);
    if (InitializeSteps(masterHeap, slaveHeap)) return 1;
    criErr_SetResult(err, kCriErrFailedToAllocateMemory);
    Release();
    return 0;
}

void CriSoundRendererBasicLoc::Release() {
    if (masterEffector_ != nullptr && outputBus_ != nullptr) masterEffector_->RemoveOutput(outputBus_);
    // Disconnecting a bus from its source frees it; a bus whose source is gone is
    // freed here, so each bus goes back to the heap exactly once.
    auto drop = [this](CriSrBus*& bus, CriSrBlock* source, CriSrBlock* destination) {
        if (bus == nullptr) return;
        if (source != nullptr) criSrBlock_Disconnect(bus, source, destination);
        else criSrBus_Free(heap_, bus);
        bus = nullptr;
    };
    drop(preToPost_, master_ != nullptr && slave_ != nullptr ? slave_->Pre() : nullptr,
         master_ != nullptr ? master_->Post() : nullptr);
    drop(downmixerToEffector_, downmixer_, masterEffector_);
    drop(postToDownmixer_, master_ != nullptr ? master_->Post() : nullptr, downmixer_);
    if (masterEffector_ != nullptr) criSrBlock_Destroy(masterEffector_);
    masterEffector_ = nullptr;
    if (downmixer_ != nullptr) criSrBlock_Destroy(downmixer_);
    downmixer_ = nullptr;
    if (outputBus_ != nullptr) criSrBus_Free(heap_, outputBus_);
    outputBus_ = nullptr;
    // The master side stops its servers first; then the slave ends every core.
    if (master_ != nullptr) master_->Destroy();
    master_ = nullptr;
    if (slave_ != nullptr) slave_->Destroy();
    slave_ = nullptr;
    if (timers_ != nullptr) timers_->Destroy();
    timers_ = nullptr;
}

CriSoundRendererBasic* criSoundRendererBasic_Create(CriHeap heap, const CriSoundRendererBasicConfig* config,
                                                    int32_t* err) {
    criErr_SetResult(err, 0);
    if (config == nullptr) {
        criErr_SetResult(err, kCriErrInvalidParameter);
        return nullptr;
    }
    void* p = criHeapIf_AllocFix(heap, sizeof(CriSoundRendererBasicLoc), "CriSrBasic", 4);
    if (p == nullptr) {
        criErr_SetResult(err, kCriErrFailedToAllocateMemory);
        criErr_NotifyCode(kCriErrLevelError, "E2006082300", kCriErrFailedToAllocateMemory);
        return nullptr;
    }
    auto* r = new (p) CriSoundRendererBasicLoc(heap, *config);
    const char* message = nullptr;
    if (config->max_voices == 0) {
        message = "E2007103000A:Invalid parameter: max_voices";
    } else if (config->max_voice_channels < 1 || config->max_voice_channels > 8) {
        message = "E2007103001A:Invalid parameter: max_voice_channels";
    } else if (!(config->srate > 0.0f) || config->srate > 48000.0f) {
        message = "E2007103004A:Invalid parameter: srate";
    } else if (config->num_samples_output == 0) {
        message = "E2007103005A:Invalid parameter: num_samples_output";
    }
    if (message != nullptr) {
        criErr_SetResult(err, kCriErrInvalidParameter);
        criErr_NotifyMessage(kCriErrLevelError, message);
        r->~CriSoundRendererBasicLoc();
        criHeapIf_Free(heap, p);
        return nullptr;
    }
    if (r->Initialize(heap, heap, err) == 0) {
        r->~CriSoundRendererBasicLoc();
        criHeapIf_Free(heap, p);
        return nullptr;
    }
    return r;
}

CriSoundRendererBasic* criSoundRendererBasic_CreateDefault(CriHeap heap, int32_t* err) {
    const CriSoundRendererBasicConfig config{48000.0f, 128, 100, 2};
    return criSoundRendererBasic_Create(heap, &config, err);
}

void criSoundRendererBasic_ExecuteCallback(void* renderer, int32_t channels, float* const* buffers, int32_t samples) {
    if (renderer != nullptr)
        static_cast<CriSoundRendererBasic*>(renderer)->Execute(channels, samples, buffers, nullptr);
}
