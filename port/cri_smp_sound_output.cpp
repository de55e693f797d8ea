#include "port/cri_smp_sound_output.h"

#include <algorithm>

#include "cri/adx/adxm.h"
#include "platform/win_debug.h"

namespace {

void MixSource(void* user, float* out, int32_t frames, int32_t channels) {
    static_cast<CriSmpSoundOutput*>(user)->Mix(out, frames, channels);
}

constexpr float kSideGain = 0.70710678f;  // centre and surround folded at -3 dB

}  // namespace

CriSmpSoundOutput::~CriSmpSoundOutput() { Stop(); }

bool CriSmpSoundOutput::Start(SoundRenderCallback callback, void* renderer, int32_t channels) {
    {
        std::lock_guard<std::recursive_mutex> lock(lock_);
        if (callback_ || !callback || channels < 1 || channels > kMaxChannels) return false;
        callback_ = callback;
        renderer_ = renderer;
        channels_ = channels;
        carried_.clear();
    }
    // Outside our lock: the output's thread holds its own lock while it mixes.
    ADXM_SetExtraSource(MixSource, this);
    return true;
}

void CriSmpSoundOutput::Stop() {
    {
        std::lock_guard<std::recursive_mutex> lock(lock_);
        if (!callback_) return;
        callback_ = nullptr;
        renderer_ = nullptr;
        carried_.clear();
    }
    ADXM_SetExtraSource(nullptr, nullptr);
}

void CriSmpSoundOutput::RenderBlock() {
    float planes[kMaxChannels][kBlock] = {};
    float* buffers[kMaxChannels];
    for (int32_t c = 0; c < kMaxChannels; ++c) buffers[c] = planes[c];
    callback_(renderer_, channels_, buffers, kBlock);
    for (int32_t i = 0; i < kBlock; ++i) {
        float left = planes[0][i], right = channels_ > 1 ? planes[1][i] : planes[0][i];
        if (channels_ >= 6) {
            left += kSideGain * (planes[2][i] + planes[4][i]);
            right += kSideGain * (planes[3][i] + planes[4][i]);
        }
        carried_.push_back(left);
        carried_.push_back(right);
    }
}

void CriSmpSoundOutput::Execute() {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    if (!callback_) return;
    RenderBlock();
    const size_t limit = static_cast<size_t>(kMaxCarried) * 2;
    if (carried_.size() > limit) {
        carried_.erase(carried_.begin(), carried_.begin() + static_cast<std::ptrdiff_t>(carried_.size() - limit));
        if (!dropReported_) {
            win::OutputDebugString("sound: renderer output ahead of the device; oldest samples dropped\n");
            dropReported_ = true;
        }
    }
}

void CriSmpSoundOutput::Mix(float* out, int32_t frames, int32_t channels) {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    if (!callback_ || frames <= 0) return;
    while (carried_.size() < static_cast<size_t>(frames) * 2) RenderBlock();
    for (int32_t i = 0; i < frames; ++i) {
        const float l = carried_[i * 2], r = carried_[i * 2 + 1];
        if (channels == 1) {
            out[i] += 0.5f * (l + r);
        } else {
            out[i * channels] += l;
            out[i * channels + 1] += r;
        }
    }
    carried_.erase(carried_.begin(), carried_.begin() + static_cast<std::ptrdiff_t>(frames) * 2);
}

int32_t CriSmpSoundOutput::CarriedFrames() const {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    return static_cast<int32_t>(carried_.size() / 2);
}
