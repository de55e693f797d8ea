#include "port/cri_smp_sound_output.h"

#include <algorithm>
#include <cstdio>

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
    const uint64_t joined = ADXM_SetExtraSource(MixSource, this);
    // The device may have played for a while before the renderer joined it: the
    // device's frame number of the output's first frame maps the output's counts
    // (HandedFrames) onto what the device played.
    char line[96];
    std::snprintf(line, sizeof line, "sound: the renderer's output joined the device at its frame %llu\n",
                  static_cast<unsigned long long>(joined));
    win::OutputDebugString(line);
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
    if (channels_ == 1) {
        for (int32_t i = 0; i < kBlock; ++i) planes[1][i] = planes[0][i];
    }
    for (int32_t i = 0; i < kBlock; ++i)
        for (int32_t c = 0; c < kChannels; ++c) carried_.push_back(c < channels_ || c == 1 ? planes[c][i] : 0.0f);
}

void CriSmpSoundOutput::Execute() {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    if (!callback_) return;
    RenderBlock();
    const size_t limit = static_cast<size_t>(kMaxCarried) * kChannels;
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
    if (!callback_ || frames <= 0 || channels < 1) return;
    while (carried_.size() < static_cast<size_t>(frames) * kChannels) RenderBlock();
    for (int32_t i = 0; i < frames; ++i) {
        const float* p = &carried_[static_cast<size_t>(i) * kChannels];
        float* o = out + static_cast<size_t>(i) * channels;
        if (channels >= kChannels) {
            // The renderer's order (front left, front right, surround left, surround
            // right, centre, LFE) to the device's 5.1 order (front left, front
            // right, centre, LFE, surround left, surround right).
            o[0] += p[0];
            o[1] += p[1];
            o[2] += p[4];
            o[3] += p[5];
            o[4] += p[2];
            o[5] += p[3];
            continue;
        }
        const float left = p[0] + kSideGain * (p[2] + p[4]);
        const float right = p[1] + kSideGain * (p[3] + p[4]);
        if (channels == 1) {
            o[0] += 0.5f * (left + right);
        } else {
            o[0] += left;
            o[1] += right;
        }
    }
    carried_.erase(carried_.begin(), carried_.begin() + static_cast<std::ptrdiff_t>(frames) * kChannels);
    handed_ += static_cast<uint64_t>(frames);
}

int32_t CriSmpSoundOutput::CarriedFrames() const {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    return static_cast<int32_t>(carried_.size() / kChannels);
}
