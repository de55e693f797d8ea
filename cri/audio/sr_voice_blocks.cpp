#include "cri/audio/sr_voice_blocks.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "cri/base/cri_error.h"

void criSrSampleFrame_LimitToWork(CriSrSampleFrame* frame) {
    if (frame->capacity != 8) criErr_NotifyCode(kCriErrLevelError, "E07062200", kCriErrNg);
    if (frame->samples > kCriSrBlockSamples) {
        criErr_Notify1(kCriErrLevelError, "E07062201:Sample frame asks %d samples, served 128.", frame->samples);
        frame->samples = kCriSrBlockSamples;
    }
}

// ---- source ----

void CriSrSourceSj::Process(CriSrSampleFrame* out) {
    criSrSampleFrame_LimitToWork(out);
    if (beforeRead != nullptr) beforeRead(user, out->capacity, out->samples);
    const uint32_t bytesPerSample = format == 0 ? 4u : 2u;
    uint32_t lastCount = 0;
    bool any = false;
    for (uint32_t c = 0; c < channels && c < 8; ++c) {
        float* dst = criSrChannelBlock_Channel(out, c);
        CriSjChunk chunk{nullptr, 0};
        criSj_GetAllData(joints[c], &chunk);
        if (chunk.size == 0) {
            out->flags[c] = 0;
            continue;
        }
        const uint32_t count = dst == nullptr ? 0 : std::min(chunk.size / bytesPerSample, out->samples);
        if (format == 0) {
            std::memcpy(dst, chunk.data, count * 4u);
        } else {
            for (uint32_t i = 0; i < count; ++i) {
                int16_t v;
                std::memcpy(&v, chunk.data + 2 * i, 2);
                dst[i] = static_cast<float>(v);
            }
        }
        criSj_ReleaseData(joints[c], &chunk, count * bytesPerSample);
        if (dst != nullptr && count < out->samples) std::memset(dst + count, 0, (out->samples - count) * 4u);
        out->flags[c] = count > 0 ? 1 : 0;
        lastCount = count;
        any = true;
    }
    if (any) delivered += lastCount;
    out->inUse = channels;
    if (afterRead != nullptr) afterRead(user);
}

CriSrSourceSj* criSrSourceSj_Create(CriHeap heap, const char* name, uint32_t format, float rate, uint32_t channels,
                                    CriSj* const* joints, CriSrSourceSj::Callback beforeRead, void (*afterRead)(void*),
                                    void* user) {
    if (joints == nullptr) {
        criErr_NotifyCode(kCriErrLevelError, "E08012300", kCriErrInvalidParameter);
        return nullptr;
    }
    for (uint32_t c = 0; c < channels && c < 8; ++c) {
        if (joints[c] == nullptr) {
            criErr_NotifyCode(kCriErrLevelError, "E08012301", kCriErrInvalidParameter);
            return nullptr;
        }
    }
    if (beforeRead == nullptr) {
        criErr_NotifyCode(kCriErrLevelError, "E08012302", kCriErrInvalidParameter);
        return nullptr;
    }
    auto* s = criSrBlock_NewOrReport<CriSrSourceSj>(heap, "SrSrcSj", 8, "E06083025", name);
    if (s == nullptr) return nullptr;
    s->format = format;
    s->rate = rate;
    s->channels = std::min<uint32_t>(channels, 8);
    for (uint32_t c = 0; c < s->channels; ++c) s->joints[c] = joints[c];
    s->beforeRead = beforeRead;
    s->afterRead = afterRead;
    s->user = user;
    return s;
}

// ---- envelope ----

void CriSrEnvelopeGenerator::SetTimes(uint32_t delay, uint32_t attack, uint32_t hold, uint32_t decay, uint32_t release,
                                      float sustain) {
    delay_ = delay;
    attackTime_ = attack;
    hold_ = hold;
    decay_ = decay;
    releaseTime_ = release;
    sustain_ = sustain;
}

void CriSrEnvelopeGenerator::KeyOn() {
    if (state_ != kCriSrEgIdle) return;
    const uint32_t a = delay_, b = attackTime_, d = hold_, e = decay_;
    const float s = sustain_;
    CriSrEnvelopeTable& t = attack_;
    t.segments[0] = {0.0f, 0.0f, 0, a, kCriSrEgDelay};
    const float c = b == 0 ? 1.0f : 1.0f / static_cast<float>(b);
    t.segments[1] = {c, -static_cast<float>(a) * c, a, a + b, kCriSrEgAttack};
    t.segments[2] = {0.0f, 1.0f, a + b, a + b + d, kCriSrEgHold};
    const float h = e == 0 ? -(1.0f - s) : -(1.0f - s) / static_cast<float>(e);
    t.segments[3] = {h, 1.0f - static_cast<float>(a + b + d) * h, a + b + d, a + b + d + e, kCriSrEgDecay};
    t.count = 4;
    t.startLevel = 0.0f;
    t.finalLevel = s;
    t.finalState = s == 0.0f ? kCriSrEgFinished : kCriSrEgSustain;
    counter_ = 0;
    segment_ = 0;
    running_ = &attack_;
    level_ = 0.0f;
    state_ = kCriSrEgDelay;
}

void CriSrEnvelopeGenerator::StartRelease(uint32_t length, uint32_t state) {
    const float x = level_;
    CriSrEnvelopeTable& t = release_;
    const float slope = length == 0 ? -x : -x / static_cast<float>(length);
    t.segments[0] = {slope, x, 0, length, state};
    t.count = 1;
    t.startLevel = x;
    t.finalLevel = 0.0f;
    t.finalState = kCriSrEgFinished;
    counter_ = 0;
    segment_ = 0;
    running_ = &release_;
    state_ = state;
}

void CriSrEnvelopeGenerator::Release() { StartRelease(releaseTime_, kCriSrEgRelease); }
void CriSrEnvelopeGenerator::QuickFade() { StartRelease(128, kCriSrEgQuickFade); }

void CriSrEnvelopeGenerator::ProcessConstant(CriSrSampleFrame* out) {
    const uint32_t n = out->samples;
    const float level = level_;
    if (targetGain_ != previousGain_) {
        CriSrBlock8 work;
        criSrChannelBlock_Prepare(&work, n, out->rate);
        PullInput(&work.block);
        out->inUse = work.block.inUse;
        const float step = (targetGain_ - previousGain_) / static_cast<float>(n);
        for (uint32_t c = 0; c < out->capacity && c < 8; ++c) {
            const float* in = work.block.channels[c];
            float* o = out->channels[c];
            if (c < work.block.inUse && work.block.flags[c] == 1 && o != nullptr) {
                for (uint32_t i = 0; i < n; ++i) o[i] = level * (previousGain_ + step * static_cast<float>(i)) * in[i];
                out->flags[c] = 1;
            } else {
                out->flags[c] = 0;
            }
        }
        previousGain_ = targetGain_;
        return;
    }
    const float g = level * targetGain_;
    if (g == 1.0f) {
        PullInput(out);
        return;
    }
    if (g == 0.0f) {
        PullInput(out);
        for (uint32_t c = 0; c < out->capacity && c < kCriSrMaxChannels; ++c) out->flags[c] = 0;
        return;
    }
    CriSrBlock8 work;
    criSrChannelBlock_Prepare(&work, n, out->rate);
    PullInput(&work.block);
    out->inUse = work.block.inUse;
    for (uint32_t c = 0; c < out->capacity && c < 8; ++c) {
        if (c < work.block.inUse && work.block.flags[c] == 1 && out->channels[c] != nullptr) {
            criSrKernel_ScaledCopy(out->channels[c], work.block.channels[c], g, n);
            out->flags[c] = 1;
        } else {
            out->flags[c] = 0;
        }
    }
}

void CriSrEnvelopeGenerator::Process(CriSrSampleFrame* out) {
    criSrSampleFrame_LimitToWork(out);
    if (running_ == nullptr) {
        ProcessConstant(out);
        return;
    }
    const uint32_t n = out->samples;
    CriSrBlock8 work;
    criSrChannelBlock_Prepare(&work, n, out->rate);
    PullInput(&work.block);
    if (n == 0) return;
    const CriSrEnvelopeTable& t = *running_;
    const uint32_t count = std::min<uint32_t>(t.count, 4);
    const bool ramp = targetGain_ != previousGain_;
    const float step = (targetGain_ - previousGain_) / static_cast<float>(n);
    out->inUse = work.block.inUse;
    uint32_t segment = segment_, counter = counter_;
    for (uint32_t c = 0; c < out->capacity && c < 8; ++c) {
        if (c >= work.block.inUse) {
            out->flags[c] = 0;
            continue;
        }
        uint32_t seg = segment_, cnt = counter_;
        const float* in = work.block.channels[c];
        float* o = out->channels[c];
        if (work.block.flags[c] == 1 && o != nullptr) {
            for (uint32_t i = 0; i < n; ++i) {
                while (seg < count && cnt >= t.segments[seg].end) ++seg;
                const float level = seg < count
                                        ? t.segments[seg].offset + t.segments[seg].slope * static_cast<float>(cnt)
                                        : t.finalLevel;
                const float gain = ramp ? previousGain_ + step * static_cast<float>(i) : targetGain_;
                o[i] = level * gain * in[i];
                ++cnt;
            }
            out->flags[c] = 1;
        } else {
            out->flags[c] = 0;
            cnt += n;
            while (seg < count && cnt >= t.segments[seg].end) ++seg;
        }
        segment = seg;
        counter = cnt;
    }
    if (work.block.inUse == 0) {  // no channel at all: the envelope still advances
        counter += n;
        while (segment < count && counter >= t.segments[segment].end) ++segment;
    }
    segment_ = segment;
    counter_ = counter;
    if (ramp) previousGain_ = targetGain_;
    if (segment_ < count) {
        state_ = t.segments[segment_].state;
        level_ = t.segments[segment_].offset + t.segments[segment_].slope * static_cast<float>(counter_);
    } else {
        state_ = t.finalState;
        level_ = t.finalLevel;
        running_ = nullptr;
    }
}

// ---- filter ----

void CriSrFilter::SetCutoffs(float low, float high) {
    if (low == 0.0f && high == 0.0f) {
        for (CriSrDfIir& s : sections_) s = CriSrDfIir();
        low_ = high_ = 0.0f;
        return;
    }
    high = std::min(high, rate_ * 0.5f - 10.0f);
    if (high < 3.0f) high = 3.0f;
    if (low > high - 2.0f) low = high - 2.0f;
    if (low < 1.0f) low = 1.0f;
    if (low == low_ && high == high_) return;
    criSrDfIir_DesignBandPass(&sections_[0], rate_, low, high);
    for (uint32_t i = 1; i < 8; ++i) criSrDfIir_CopyCoefficients(&sections_[i], &sections_[0]);
    low_ = low;
    high_ = high;
}

void CriSrFilter::Process(CriSrSampleFrame* out) {
    PullInput(out);
    if (low_ == 0.0f || high_ == 0.0f) return;
    for (uint32_t c = 0; c < out->inUse && c < 8 && c < out->capacity; ++c) {
        float* p = out->channels[c];
        if (out->flags[c] != 1 || p == nullptr) continue;
        CriSrDfIir& s = sections_[c];
        for (uint32_t i = 0; i < out->samples; ++i) p[i] = s.Process(p[i]);
    }
}

// ---- rate converter ----

void CriSrRateConverter::SetRatio(float ratio) {
    if (ratio <= 1.0f / kLimit) {
        criErr_Notify1(kCriErrLevelError, "E08080201:Conversion ratio is less than '1/%d'.", 128);
        ratio = 1.0f / kLimit;
    } else if (ratio > kLimit) {
        criErr_Notify1(kCriErrLevelError, "E08080202:Conversion ratio is over '%d'.", 128);
        ratio = kLimit;
    }
    ratio_ = ratio;
}

float CriSrRateConverter::CalcInputSamples(uint32_t n) const {
    float v = n == 0 ? phase_ : phase_ + ratio_ * static_cast<float>(n - 1);
    if (first_[0] != 0) v += 1.0f;
    return v;
}

void CriSrRateConverter::Process(CriSrSampleFrame* out) {
    criSrSampleFrame_LimitToWork(out);
    if (ratio_ == 1.0f) {
        PullInput(out);
        return;
    }
    if (ratio_ <= 1.0f / kLimit || ratio_ > kLimit) {
        if (ratio_ <= 1.0f / kLimit) {
            criErr_Notify1(kCriErrLevelError, "E08080205:Conversion ratio is less than '1/%d'.", 128);
            ratio_ = 1.0f / kLimit;
        } else {
            criErr_Notify1(kCriErrLevelError, "E08080206:Conversion ratio is over '%d'.", 128);
            ratio_ = kLimit;
        }
        for (uint8_t& f : out->flags) f = 0;
        out->inUse = 0;
        return;
    }
    for (uint8_t& f : out->flags) f = 0;
    out->inUse = 0;
    const uint32_t n = out->samples;
    float needed = CalcInputSamples(n);
    uint32_t produced = 0;
    for (uint32_t pass = 0; pass < 129 && produced < n; ++pass) {
        uint32_t o, m;
        if (needed > 1.0f) {
            float l = std::min(needed, 128.0f);
            if (first_[0] != 0 && l != 0.0f) l -= 1.0f;
            const float v = (l - phase_) / ratio_ + 1.0f;
            const float whole = std::trunc(v);
            o = static_cast<uint32_t>(std::max(whole, 0.0f));
            if (ratio_ * (1.0f - (v - whole)) < 1.0f) ++o;
            o = std::min<uint32_t>(o, 128);
            const float mf = o == 0 ? phase_ : phase_ + static_cast<float>(o - 1) * ratio_;
            m = static_cast<uint32_t>(std::trunc(mf)) + (first_[0] != 0 ? 1u : 0u);
            m = std::min<uint32_t>(m, 128);
        } else {
            o = n - produced;
            m = 0;
        }
        // Outputs past the frame would move the phase for samples nobody hears.
        o = std::min(o, n - produced);
        produced += Kernel(out, m, o, produced);
        needed = std::max(0.0f, needed - static_cast<float>(m));
    }
}

uint32_t CriSrRateConverter::Kernel(CriSrSampleFrame* out, uint32_t inputs, uint32_t outputs, uint32_t position) {
    CriSrBlock8 work;
    criSrChannelBlock_Prepare(&work, inputs, ratio_ * out->rate);
    uint32_t channels;
    if (inputs > 0) {
        PullInput(&work.block);
        channels = work.block.inUse;
    } else {
        // Nothing new to read: the channels that sound go on from their stored samples.
        channels = out->inUse;
        for (uint32_t c = 0; c < 8; ++c) work.block.flags[c] = out->flags[c];
    }
    float endPhase = phase_;
    for (uint32_t c = 0; c < channels && c < 8 && c < out->capacity; ++c) {
        float* o = out->channels[c];
        if (o == nullptr || (inputs == 0 && out->flags[c] == 0)) continue;
        float phase = phase_;
        if (work.block.flags[c] == 1) {
            if (position != 0 && out->flags[c] == 0) std::memset(o, 0, position * 4u);
            const float* in = work.block.channels[c];
            uint32_t next = 0;
            float prev, cur;
            if (first_[c] != 0 && inputs > 0) {
                first_[c] = 0;
                prev = 0.0f;
                cur = in[0];
                next = 1;
            } else {
                prev = previous_[c];
                cur = current_[c];
            }
            for (uint32_t k = 0; k < outputs; ++k) {
                while (phase >= 1.0f && next < inputs) {
                    phase -= 1.0f;
                    prev = cur;
                    cur = in[next++];
                }
                o[position + k] = (1.0f - phase) * prev + phase * cur;
                phase += ratio_;
            }
            previous_[c] = prev;
            current_[c] = cur;
            out->flags[c] = 1;
        } else {
            previous_[c] = current_[c] = 0.0f;
            first_[c] = 0;
            if (out->flags[c] == 1) std::memset(o + position, 0, outputs * 4u);
            const float p = outputs == 0 ? phase : phase + static_cast<float>(outputs - 1) * ratio_;
            phase = p - std::floor(p) + ratio_;
        }
        endPhase = phase;
    }
    phase_ = endPhase;
    out->inUse = std::max(out->inUse, channels);
    return outputs;
}

// ---- pre-delay and pause ----

void CriSrPredelay::Process(CriSrSampleFrame* out) {
    if (armed == 0) {
        PullInput(out);
        return;
    }
    out->inUse = 1;
    out->flags[0] = 0;
    elapsed += out->samples;
    if (delay <= static_cast<float>(elapsed) / out->rate * 1000.0f) armed = 0;
}

void CriSrVccPause::Process(CriSrSampleFrame* out) {
    if (paused == 0) {
        PullInput(out);
        return;
    }
    for (uint8_t& f : out->flags) f = 0;
    out->inUse = 0;
}
