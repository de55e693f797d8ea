#include "cri/audio/sr_downmix.h"

#include "cri/base/cri_error.h"

namespace {
constexpr float kMinus3dB = 0.7079458f;

struct ModeRow {
    uint32_t outputs;
    char variant;  // 'A' all into channel 0, 'B' into channels 0 and 1
    float lowFrequencyGain;
};
// Modes 1 to 9 (mode 0 is the pass-through).
constexpr ModeRow kModes[9] = {
    {1, 'A', 0.0f}, {1, 'A', kMinus3dB}, {6, 'A', 0.0f},      {2, 'A', 0.0f}, {2, 'A', kMinus3dB},
    {6, 'A', 0.0f}, {2, 'B', 0.0f},      {2, 'B', kMinus3dB}, {6, 'B', 0.0f},
};
}  // namespace

CriSrDownmixer::CriSrDownmixer(CriHeap heap, const char* name) : CriSrBlock(heap, name) {
    for (float& k : k_) k = kMinus3dB;
    ResetMatrix();
    matrix_[4] = {{0, 1}, k_[3]};
    matrix_[5] = {{0, 1}, k_[4]};
    criSrDfIir_DesignBandPass(&filters_[0], 48000.0f, 1.0f, 100.0f);
    for (int i = 1; i < 8; ++i) criSrDfIir_CopyCoefficients(&filters_[i], &filters_[0]);
}

void CriSrDownmixer::ResetMatrix() {
    for (Fold& f : matrix_) f = {{-1, -1}, 1.0f};
}

void CriSrDownmixer::SetMode(uint32_t mode) {
    mode_ = mode;
    if (mode == 0) return;
    const ModeRow* row = mode <= 9 ? &kModes[mode - 1] : nullptr;
    if (row != nullptr) {
        outputChannels_ = row->outputs;
    } else {
        criErr_NotifyMessage(kCriErrLevelError, "E06101200:Unknown downmix mode");
        mode_ = 0;
    }
    for (int i = 0; i < 4; ++i) k_[i] = kMinus3dB;
    if (row != nullptr) {
        k_[4] = row->lowFrequencyGain;
    } else {
        criErr_NotifyMessage(kCriErrLevelError, "E06102200:Unknown downmix mode");
        k_[4] = kMinus3dB;
    }
    ResetMatrix();
    if (row == nullptr) return;
    const float k0 = k_[0], k1 = k_[1], k2 = k_[2], k3 = k_[3], k4 = k_[4];
    if (row->variant == 'A') {
        matrix_[0] = {{0, -1}, k0};
        matrix_[1] = {{0, -1}, k0};
        matrix_[2] = {{0, -1}, k1 * k0};
        matrix_[3] = {{0, -1}, k1 * k0};
        matrix_[4] = {{0, -1}, k3 * k0 * 2.0f};
        matrix_[5] = {{0, -1}, k4 * k0 * 2.0f};
        matrix_[6] = {{0, -1}, k1 * k0 * k2};
        matrix_[7] = {{0, -1}, k1 * k0 * k2};
    } else {
        matrix_[2] = {{0, -1}, k1};
        matrix_[3] = {{1, -1}, k1};
        matrix_[4] = {{0, 1}, k3};
        matrix_[5] = {{0, 1}, k4};
        matrix_[6] = {{0, -1}, k2 * k1};
        matrix_[7] = {{1, -1}, k2 * k1};
    }
}

void CriSrDownmixer::Process(CriSrChannelBlock* b) {
    PullInput(b);
    if (mode_ == 0) return;
    for (uint32_t i = 0; i < b->inUse && i < kCriSrMaxChannels; ++i) {
        if (b->flags[i] == 0) continue;
        if (i >= 8) {
            criErr_NotifyMessage(kCriErrLevelError, "E06102201:source_line_no is too big.");
            continue;
        }
        const Fold& f = matrix_[i];
        if (f.destination[0] < 0) continue;
        if (i == 5) {
            if (mode_ == 3 || mode_ == 6 || mode_ == 9) continue;
            float* lfe = criSrChannelBlock_Channel(b, 5);
            if (lfe == nullptr) {
                b->flags[5] = 0;
                continue;
            }
            for (uint32_t n = 0; n < b->samples; ++n) lfe[n] = filters_[5].Process(lfe[n]);
        }
        if (f.gain == 0.0f) {
            b->flags[i] = 0;
            continue;
        }
        const float* src = criSrChannelBlock_Channel(b, i);
        for (int j = 0; j < 2 && f.destination[j] >= 0; ++j) {
            const uint32_t p = static_cast<uint32_t>(f.destination[j]);
            float* dst = criSrChannelBlock_Channel(b, p);
            if (src == nullptr || dst == nullptr) continue;
            if (p == i && f.gain == 1.0f) {
                // stays as it is
            } else if (b->flags[p] != 0 && p != i) {
                criSrKernel_ScaledAdd(dst, src, f.gain, b->samples);
            } else {
                criSrKernel_ScaledCopy(dst, src, f.gain, b->samples);
            }
            b->flags[p] = 1;
            if (p != i) b->flags[i] = 0;
        }
    }
    if (mode_ == 4 || mode_ == 5 || mode_ == 6) {
        float* c0 = criSrChannelBlock_Channel(b, 0);
        float* c1 = criSrChannelBlock_Channel(b, 1);
        if (b->flags[0] == 1 && c0 != nullptr && c1 != nullptr) {
            criSrKernel_Copy(c1, c0, b->samples);
            b->flags[1] = 1;
        } else {
            b->flags[1] = 0;
        }
    }
    b->inUse = outputChannels_;
}

CriSrDownmixer* criSrDownmixer_Create(CriHeap heap, const char* name) {
    return criSrBlock_NewOrReport<CriSrDownmixer>(heap, "SrDownmixer", 4, "E06100400", name);
}
