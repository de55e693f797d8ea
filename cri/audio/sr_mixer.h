// The renderer's master mixers. The pre mixer sums every registered voice into a
// 16-channel block (0-7 dry through an 8 x 8 gain matrix, 8-15 the effect sends),
// gliding changed gains over one block. The post mixer passes the dry channels
// on, sends 8-15 through the hooked effector and adds its return, then adds the
// auxiliary inputs.
#pragma once
#include <cstdint>

#include "cri/audio/sr_block.h"

// One voice's mixing record (owned by the voice core).
struct CriSrMixInput {
    CriSrBlock* source;      // the voice's last block, pulled for 8 channels
    float targetMatrix[64];  // [voice channel][dry channel]
    float targetSends[8];
    float currentMatrix[64];  // what the last block applied
    float currentSends[8];
};

class CriSrMasterMixerPre : public CriSrBlock {
public:
    CriSrMasterMixerPre(CriHeap heap, const char* name) : CriSrBlock(heap, name) {}
    ~CriSrMasterMixerPre() override;
    void Process(CriSrChannelBlock* out) override;
    bool Build(uint32_t inputs, void* slaveRegisters);
    // The first empty slot, or -1 when every slot is taken.
    int32_t AddInput(CriSrMixInput* input, uint32_t registerId);
    // 1, or 0 for a slot outside the table.
    int32_t RemoveInput(int32_t slot);

private:
    void MixVoice(CriSrMixInput* input, CriSrChannelBlock* out);
    uint32_t numInputs_ = 0;
    void* slaveRegisters_ = nullptr;
    CriSrMixInput** inputs_ = nullptr;
    uint32_t* registerIds_ = nullptr;
};
CriSrMasterMixerPre* criSrMasterMixerPre_Create(CriHeap heap, const char* name, uint32_t inputs, void* slaveRegisters);

// An extra source mixed after the effects (nothing in the system adds one; tests do).
class CriSrAuxInput {
public:
    virtual ~CriSrAuxInput() = default;
    virtual bool HasData() = 0;
    virtual void Render(CriSrChannelBlock* block) = 0;
    CriSrAuxInput* next = nullptr;
};

class CriSrMasterMixerPost;

// Hands the post mixer's send block to whoever pulls the effect-send bus.
class CriSrMasterMixerPostFxSend : public CriSrBlock {
public:
    CriSrMasterMixerPostFxSend(CriHeap heap, const char* name, CriSrChannelBlock* sends)
        : CriSrBlock(heap, name), sends_(sends) {}
    void Process(CriSrChannelBlock* out) override { *out = *sends_; }

private:
    CriSrChannelBlock* sends_;
};

class CriSrMasterMixerPost : public CriSrBlock {
public:
    CriSrMasterMixerPost(CriHeap heap, const char* name);
    ~CriSrMasterMixerPost() override;
    void Process(CriSrChannelBlock* out) override;
    bool Build();
    void HookEffector(CriSrBlock* effector);
    void UnhookEffector();
    void SetEffectEnable(bool on) { effectFlag_ = on ? 1u : 0u; }
    bool GetEffectEnable() const { return effectFlag_ != 0; }
    void AddAuxInput(CriSrAuxInput* input);  // for tests

private:
    CriSrBlock16 input_;
    CriSrBlock8 aux_;
    CriSrBlock8 send_;
    CriSrBlock8 return_;
    CriSrBus* sendBus_ = nullptr;
    CriSrBus* returnBus_ = nullptr;
    CriSrMasterMixerPostFxSend* fxSend_ = nullptr;
    CriSrBlock* effector_ = nullptr;
    uint32_t effectFlag_ = 1;
    CriSrAuxInput* auxHead_ = nullptr;
    CriSrAuxInput* auxTail_ = nullptr;
    uint32_t auxCount_ = 0;
};
CriSrMasterMixerPost* criSrMasterMixerPost_Create(CriHeap heap, const char* name);
