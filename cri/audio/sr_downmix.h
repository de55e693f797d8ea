// The downmixer: folds the eight-channel mix (front L/R, surround L/R, centre,
// low-frequency, back L/R) onto fewer speakers by mode, low-pass filtering the
// low-frequency channel when it is folded in. Mode 0 passes everything through.
#pragma once
#include <cstdint>

#include "cri/audio/sr_block.h"
#include "cri/audio/sr_filter.h"

class CriSrDownmixer : public CriSrBlock {
public:
    CriSrDownmixer(CriHeap heap, const char* name);
    void Process(CriSrChannelBlock* out) override;
    void SetMode(uint32_t mode);
    uint32_t GetMode() const { return mode_; }

private:
    struct Fold {
        int32_t destination[2];
        float gain;
    };
    void ResetMatrix();
    uint32_t mode_ = 0;
    uint32_t outputChannels_ = 8;
    CriSrDfIir filters_[8];
    Fold matrix_[8];
    float k_[5];
};
CriSrDownmixer* criSrDownmixer_Create(CriHeap heap, const char* name);
