// The sound renderer: a master side (what the audio library talks to: the graph
// and voice locks, the master voice registers, the voice manager with its two
// server threads, the post mixer and the default effector) and a slave side (what
// the render call runs: the slave voice registers, the voice cores and the pre
// mixer), joined by the registers' shared blocks. The render call pulls 128-sample
// blocks through pre mixer -> post mixer -> downmixer -> master effector.
//
// Locks: whoever needs both takes the graph lock first. Debug builds count a
// violation of that order (criSrLock_OrderViolations) and report it.
#pragma once
#include <atomic>
#include <cstdint>

#include "cri/audio/sr_downmix.h"
#include "cri/audio/sr_effect.h"
#include "cri/audio/sr_mixer.h"
#include "cri/audio/sr_voice_core.h"
#include "cri/audio/sr_voice_reg.h"
#include "cri/base/cri_list.h"
#include "cri/base/cri_sj.h"
#include "cri/base/cri_thread.h"

struct CriSoundRendererBasicConfig {
    float srate;
    uint32_t num_samples_output;
    uint32_t max_voices;
    uint32_t max_voice_channels;
};
static_assert(sizeof(CriSoundRendererBasicConfig) == 16);

class CriSrObjMaster;
class CriSrObjSlave;
class CriSrVoice;
class CriSoundRendererBasicLoc;

// ---- timers of the render clock ----

class CriSrTimer : public CriListItem {
public:
    uint64_t samples = 0;
};

class CriSrTimerManager {
public:
    explicit CriSrTimerManager(CriHeap heap) { timers_.heap = heap; }
    void Destroy();
    void Advance(uint32_t samples);
    // The first timer's count (0 when there is none).
    uint64_t Read() const;
    bool HasTimer() const { return timers_.first != nullptr; }
    int32_t AddTimer();  // 1, or 0 (reported "E06103102A")

private:
    CriList timers_;
};

// ---- voice registers: master and slave sides ----

class CriSrVoiceRegMaster : public CriSrVoiceReg {
public:
    CriSrVoiceRegMaster(CriHeap heap, uint32_t index) : CriSrVoiceReg(heap, index, true) { item.owner = this; }
    int32_t Init() override;
    void Reset();
    void RequestStart();
    void RequestRelease();
    void RequestStop();
    void RequestParameters();
    void RequestPause(bool on);
    // Moves returned and filled chunks between the voice's joint and the rings.
    void Feed();
    uint32_t State() const;

    struct Item : CriListItem {
        CriSrVoiceRegMaster* owner = nullptr;
    } item;  // free or busy list of the entity
    CriSj* joint = nullptr;
    CriSrVoice* voice = nullptr;
    uint32_t priority = 0;
    uint32_t filledWrite = 0;
    uint32_t returnedRead = 0;
    uintptr_t ownerTag = 0;
    uint32_t endOfData = 0;
    uint32_t sourceKind = 0;  // 0 memory, 1 file: what the steal compares
};

struct CriSrVoiceRegManagerCommand {
    CriListItem links;
    uint32_t done;
    uint32_t type;  // 0 create sync, 1 create linked sync, 2 release sync
    uint32_t id;
    uint32_t linkedId;
};

// Called when a register is taken over: (1, the requester's tag, the loser's tag).
using CriSrStealCallback = void (*)(void* user, int32_t kind, uintptr_t requester, uintptr_t loser);
void criSrVoiceReg_SetStealCallback(CriSrStealCallback callback, void* user);

struct CriSrRegisterRequest {
    uint32_t priority;
    uint32_t sourceKind;
    uint32_t channels;
    int32_t codec;
    uintptr_t ownerTag;
};

class CriSrVoiceRegManagerMaster {
public:
    CriSrVoiceRegManagerMaster(CriHeap heap, uint32_t registers, uint32_t channels)
        : heap_(heap), count_(registers), channels_(channels) {}
    bool Build();
    void Destroy();
    // A free register, or a stolen one; none when every busy one outranks it.
    CriSrVoiceRegMaster* Allocate(const CriSrRegisterRequest& request);
    void Free(CriSrVoiceRegMaster* reg);
    uint32_t CreateSync();  // the new id, 0 on failure
    uint32_t CreateLinkedSync(uint32_t linked);
    void DeleteSync(uint32_t id);
    void DropCompletedCommands();
    CriList* Commands() { return &commands_; }
    CriSrVoiceRegMaster* Register(uint32_t i) { return i < count_ ? registers_[i] : nullptr; }
    uint32_t Count() const { return count_; }
    uint32_t Channels() const { return channels_; }
    uint32_t FreeCount() const { return free_.count; }
    static uint32_t StaticBufferSize();
    static uint32_t DynamicBufferSize(uint32_t channels, int32_t codec);

private:
    uint32_t AppendCommand(uint32_t type, uint32_t id, uint32_t linked, const char* code);
    CriSrVoiceRegMaster* Steal(const CriSrRegisterRequest& request);
    CriHeap heap_;
    uint32_t count_;
    uint32_t channels_;
    CriSrVoiceRegMaster** registers_ = nullptr;
    CriList free_;
    CriList busy_;
    CriList commands_;
    uint32_t nextId_ = 256;
};

class CriSrVoiceRegManagerSlave;

class CriSrVoiceRegSlave : public CriSrVoiceReg, public CriSrVoiceRegSyncMember {
public:
    CriSrVoiceRegSlave(CriHeap heap, uint32_t index, const CriSrVoiceRegShareInfo& share,
                       CriSrVoiceRegManagerSlave* manager)
        : CriSrVoiceReg(heap, index, share), manager_(manager) {}
    void Update();
    // Ends the voice; state 0, or `state` when given.
    void EndVoice(uint32_t state);
    CriSrVoiceCoreSj* Core() { return core_; }

    uint32_t SyncState() override { return Control()->state; }
    uint32_t SyncPending() override { return Control()->flags != 0 ? 1u : 0u; }
    int32_t AttachSync(CriSrVocRegSync* sync) override;
    void DetachSync(CriSrVocRegSync* sync) override;

private:
    void Prepare();
    void ApplyParameters();
    void TakeFilled();
    void ReturnConsumed();
    CriSrVoiceRegManagerSlave* manager_;
    CriSrVoiceCoreSj* core_ = nullptr;
    CriSjUni* joint_ = nullptr;
    CriHeap staticHeap_ = nullptr;
    CriHeap dynamicHeap_ = nullptr;
    uint32_t playing_ = 0;
    uint32_t filledRead_ = 0;
    uint32_t returnedWrite_ = 0;
    uint32_t lastState_ = 0;
    uint8_t paused_ = 0;
    uint8_t waiting_ = 0;
    CriSrVocRegSync* sync_ = nullptr;
    CriSrVocRegSync* joined_[4] = {};
};

class CriSrVoiceRegManagerSlave {
public:
    static constexpr uint32_t kMaxSyncs = 128;
    CriSrVoiceRegManagerSlave(CriHeap heap, CriSrVoiceRegManagerMaster* master, CriSrMasterMixerPre* mixer)
        : heap_(heap), master_(master), mixer_(mixer) {}
    bool Build();
    void Destroy();
    void Synchronise();
    CriSrVocRegSync* FindSync(uint32_t id);
    CriSrVoiceRegSlave* Register(uint32_t i) { return i < count_ ? registers_[i] : nullptr; }
    CriSrMasterMixerPre* Mixer() { return mixer_; }
    uint32_t SyncCount() const { return numSyncs_; }

private:
    void Execute(CriSrVoiceRegManagerCommand* command);
    void AddSync(CriSrVocRegSync* sync);
    CriHeap heap_;
    CriSrVoiceRegManagerMaster* master_;
    CriSrMasterMixerPre* mixer_;
    uint32_t count_ = 0;
    CriSrVoiceRegSlave** registers_ = nullptr;
    CriSrVocRegSync* syncs_[kMaxSyncs] = {};
    uint32_t numSyncs_ = 0;
};

// ---- voice manager and its servers ----

class CriSrVoiceManager {
public:
    CriSrVoiceManager(CriSrObjMaster* master) : master_(master) {}
    bool Start();
    void Stop();
    void Add(CriSrVoice* voice);
    void Remove(CriSrVoice* voice);
    void Wake();
    void Step();  // the process server's voice step (both locks)

private:
    static int32_t ProcessExecute(void* self);
    static void ProcessWait(void* self);
    static void ProcessSignal(void* self);
    static int32_t SignalExecute(void* self);
    static void SignalWait(void* self);
    CriSrObjMaster* master_;
    CriList voices_;
    CriEvent* event_ = nullptr;
    CriServer* process_ = nullptr;
    CriServer* signal_ = nullptr;
    alignas(8) uint8_t eventWork_[kCriEventWorkSize];
    alignas(8) uint8_t processWork_[kCriServerWorkSize];
    alignas(8) uint8_t signalWork_[kCriServerWorkSize];
};

// Test hooks of the voice step: called inside it with both locks held.
using CriSrStepHook = void (*)(void* user);
void criSrVoiceManager_SetStepHook(CriSrStepHook hook, void* user);
// Test hook: while muted, the signalling server's ticks do not wake the process server.
void criSrVoiceManager_MuteSignalling(bool muted);

// ---- the two sides ----

class CriSrObjMaster {
public:
    CriSrObjMaster(CriHeap heap) : heap_(heap) {}
    bool Build(const CriSoundRendererBasicConfig& config);
    void Destroy();
    void LockGraph();
    void UnlockGraph();
    void LockVoices();
    void UnlockVoices();
    bool VoicesHeldHere() const;
    CriHeap Heap() const { return heap_; }
    CriSrMasterMixerPost* Post() { return post_; }
    CriSrDefaultEffector* Effector() { return effector_; }
    CriSrVoiceRegManagerMaster* Registers() { return registers_; }
    CriSrVoiceManager* Voices() { return voices_; }
    CriSoundRendererBasicLoc* renderer = nullptr;

private:
    CriHeap heap_;
    CriCs* graph_ = nullptr;
    CriCs* voice_ = nullptr;
    CriSrMasterMixerPost* post_ = nullptr;
    CriSrDefaultEffector* effector_ = nullptr;
    CriSrVoiceRegManagerMaster* registers_ = nullptr;
    CriSrVoiceManager* voices_ = nullptr;
    alignas(8) uint8_t graphWork_[kCriCsWorkSize];
    alignas(8) uint8_t voiceWork_[kCriCsWorkSize];
};

class CriSrObjSlave {
public:
    CriSrObjSlave(CriHeap heap) : heap_(heap) {}
    bool Build(const CriSoundRendererBasicConfig& config, CriSrVoiceRegManagerMaster* master);
    void Destroy();
    CriSrMasterMixerPre* Pre() { return pre_; }
    CriSrVoiceRegManagerSlave* Registers() { return registers_; }

private:
    CriHeap heap_;
    CriCs* lock_ = nullptr;
    CriSrVoiceRegManagerSlave* registers_ = nullptr;
    CriSrMasterMixerPre* pre_ = nullptr;
    void* reserveBlock_ = nullptr;
    CriHeap reserve_ = nullptr;
    alignas(8) uint8_t lockWork_[kCriCsWorkSize];
};

// ---- the renderer ----

using CriSrRenderCallback = void (*)(int32_t phase, uint32_t samples);
// What a release that waits for the slave runs between its rounds: one output step.
using CriSrOutputStep = void (*)(void* user);

class CriSoundRendererBasic {
public:
    virtual ~CriSoundRendererBasic() = default;
    virtual void Destroy(int32_t* err) = 0;
    virtual void SetCallback(CriSrRenderCallback callback) = 0;
    virtual void Execute(int32_t channels, int32_t samples, float* const* buffers, int32_t* err) = 0;
    virtual void SetEchoDelayTime(float ms, int32_t* err) = 0;
    virtual void SetEchoFeedback(float gain, int32_t* err) = 0;
    virtual void ResetReverbParameters(int32_t* err) = 0;
    virtual void SetReverbPreDelayTime(float ms, int32_t* err) = 0;
    virtual void SetReverbRoomSize(float size, int32_t* err, float spread) = 0;
    virtual void SetReverbFilterBands(float highPass, float lowPass, int32_t* err, float highSpread,
                                      float lowSpread) = 0;
    virtual void SetReverbTime(float ms, int32_t* err) = 0;
    virtual void ApplyReverbParameters(int32_t* err) = 0;
    virtual CriSrObjMaster* GetObjMaster() = 0;
    virtual void SetEffectEnable(int32_t on, int32_t* err) = 0;
    virtual int32_t GetEffectEnable(int32_t* err) = 0;
    virtual void SetDownmixMode(uint32_t mode, int32_t* err) = 0;
    virtual uint32_t GetDownmixMode(int32_t* err) = 0;
    virtual int32_t AttachMasterEffect(CriSrUserEffect* effect, int32_t* err) = 0;
    virtual void DetachMasterEffect(CriSrUserEffect* effect, int32_t* err) = 0;
    virtual CriSrTimerManager* GetTimerManager() = 0;
    virtual int32_t Initialize(CriHeap masterHeap, CriHeap slaveHeap, int32_t* err) = 0;
    virtual void Release() = 0;
};

class CriSoundRendererBasicLoc final : public CriSoundRendererBasic {
public:
    CriSoundRendererBasicLoc(CriHeap heap, const CriSoundRendererBasicConfig& config);
    void Destroy(int32_t* err) override;
    void SetCallback(CriSrRenderCallback callback) override;
    void Execute(int32_t channels, int32_t samples, float* const* buffers, int32_t* err) override;
    void SetEchoDelayTime(float ms, int32_t* err) override;
    void SetEchoFeedback(float gain, int32_t* err) override;
    void ResetReverbParameters(int32_t* err) override;
    void SetReverbPreDelayTime(float ms, int32_t* err) override;
    void SetReverbRoomSize(float size, int32_t* err, float spread) override;
    void SetReverbFilterBands(float highPass, float lowPass, int32_t* err, float highSpread, float lowSpread) override;
    void SetReverbTime(float ms, int32_t* err) override;
    void ApplyReverbParameters(int32_t* err) override;
    CriSrObjMaster* GetObjMaster() override { return master_; }
    void SetEffectEnable(int32_t on, int32_t* err) override;
    int32_t GetEffectEnable(int32_t* err) override;
    void SetDownmixMode(uint32_t mode, int32_t* err) override;
    uint32_t GetDownmixMode(int32_t* err) override;
    int32_t AttachMasterEffect(CriSrUserEffect* effect, int32_t* err) override;
    void DetachMasterEffect(CriSrUserEffect* effect, int32_t* err) override;
    CriSrTimerManager* GetTimerManager() override { return timers_; }
    int32_t Initialize(CriHeap masterHeap, CriHeap slaveHeap, int32_t* err) override;
    void Release() override;

    CriSrObjSlave* Slave() { return slave_; }
    // The output step a waiting release runs (the sound output's); with none, the
    // release renders one block itself on its thread.
    void SetOutputStep(CriSrOutputStep step, void* user) {
        outputStep_.store(step);
        outputUser_.store(user);
    }
    void RunOutputStep();

private:
    bool InitializeSteps(CriHeap masterHeap, CriHeap slaveHeap);
    void RenderBlocks(int32_t channels, int32_t samples, float* const* buffers);
    CriHeap heap_;
    CriSrObjMaster* master_ = nullptr;
    CriSrObjSlave* slave_ = nullptr;
    CriSoundRendererBasicConfig config_;
    CriSrBus* outputBus_ = nullptr;
    CriSrBus* preToPost_ = nullptr;
    CriSrDownmixer* downmixer_ = nullptr;
    CriSrBus* postToDownmixer_ = nullptr;
    CriSrBus* downmixerToEffector_ = nullptr;
    CriSrMasterEffector* masterEffector_ = nullptr;
    CriSrTimerManager* timers_ = nullptr;
    CriSrRenderCallback callback_ = nullptr;
    std::atomic<CriSrOutputStep> outputStep_{nullptr};
    std::atomic<void*> outputUser_{nullptr};
};

CriSoundRendererBasic* criSoundRendererBasic_Create(CriHeap heap, const CriSoundRendererBasicConfig* config,
                                                    int32_t* err);
CriSoundRendererBasic* criSoundRendererBasic_CreateDefault(CriHeap heap, int32_t* err);
// The render call as the sound output's callback (renderer, channels, buffers, samples).
void criSoundRendererBasic_ExecuteCallback(void* renderer, int32_t channels, float* const* buffers, int32_t samples);

// Debug builds: times a thread holding only the voice lock took the graph lock.
uint32_t criSrLock_OrderViolations();

// The renderer's banner text and the library version text it records.
extern const char* volatile g_criSrVersion;
