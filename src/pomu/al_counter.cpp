#include "src/pomu/al_counter.h"

#include <cstdlib>
#include <cstring>

#include "port/vx_chunk.h"
#include "port/vx_misc2d.h"
#include "port/vx_screen2d.h"
#include "port/vx_texlist.h"
#include "src/kernel/frontend_hooks.h"
#include "src/kernel/task.h"
#include "src/pomu/al_menu_draw.h"
#include "src/sound/sound.h"

AL_CounterState AL_Counter = {};
Task* AL_CounterTask = nullptr;

namespace {

uint32_t g_counterOwnRingTotal = 0;

constexpr float kCounterFrameDepth = 0.99f;
constexpr float kCounterDigitDepth = 1.0f;

// Number of decimal digits of a positive value.
int32_t CounterDecimalDigits(int32_t v) {
    int32_t n = 0;
    while (v > 0) {
        v /= 10;
        ++n;
    }
    return n;
}

// One screen rectangle of the top-down screen rows y0 (top) to y1 (bottom),
// with u from u0 to u1 and v from v0 (top) to v1 (bottom). The counter's
// rows count down from the top of the screen, as the port's screen rectangle
// does (a rectangle drawing counting up from the foot would take 480 - y).
void CounterRect(float x0, float y0, float x1, float y1, float u0, float u1, float v0, float v1, float depth) {
    const VxScreenRect rect = {x0, y0, x1, y1, u0, v1, u1, v0};
    vxDrawScreenRect(&rect, depth);
}

// A digit picture of the glyph atlas: u and v of its cell.
void CounterDigitCell(int8_t d, float* cellX, float* cellY) {
    if (d <= 7) {
        *cellX = float(330 + 22 * d);
        *cellY = 0.0f;
    } else {
        *cellX = float(22 * (d - 8));
        *cellY = 22.0f;
    }
}

// The task's destructor: the pointer to the counter goes with it, so that a
// counter freed with its level (before its owner frees it) leaves none behind.
void CounterForget(Task* task) {
    if (AL_CounterTask == task) AL_CounterTask = nullptr;
}

}  // namespace

uint32_t* AL_RingTotal() {
    if (FrontEndCalls.ringBank != nullptr)
        if (uint32_t* total = FrontEndCalls.ringBank(); total != nullptr) return total;
    return &g_counterOwnRingTotal;
}

void AL_CounterSplitDigits(int32_t value, int8_t digits[kCounterPlaces]) {
    int32_t v = value < 0 ? 0 : value;
    for (int32_t e = 0; e < kCounterPlaces; ++e) {
        if (e == 0 || v > 0) {
            digits[e] = int8_t(v % 10);
            v /= 10;
        } else {
            digits[e] = kCounterBlank;
        }
    }
}

int32_t AL_CounterJoinDigits(const int8_t digits[kCounterPlaces]) {
    int32_t v = 0;
    for (int32_t e = kCounterPlaces - 1; e >= 0; --e)
        if (digits[e] >= 0) v = v * 10 + digits[e];
    return v;
}

Task* AL_CreateCounter(float x, float y) {
    std::memset(&AL_Counter, 0, sizeof AL_Counter);
    Task* task = CreateTask(2, FTaskExec, "FTaskExec");
    if (task != nullptr) task->destructor = CounterForget;
    AL_CounterTask = task;
    AL_Counter.x = x;
    AL_Counter.y = y;
    return task;
}

void AL_FreeCounter() {
    if (AL_CounterTask == nullptr) return;
    AL_CounterTask->exec = FreeTask;
    AL_CounterTask = nullptr;
}

void AL_SetCounterValue(int32_t value) {
    const int32_t v = value < 0 ? 0 : value > kCounterMaximum ? kCounterMaximum : value;
    AL_Counter.target = v;
    AL_CounterSplitDigits(v, AL_Counter.targetDigits);
    *AL_RingTotal() = uint32_t(v);
    PlaySoundEffectTimed(kCounterSoundEffect, kCounterSoundOwner, 1, 0, 120);
    for (SoundChannel& c : SoundChannels) {
        if ((c.state & kChannelUsed) == 0 || c.owner != kCounterSoundOwner || c.effect != kCounterSoundEffect) continue;
        if (c.volumeOffset == 127) continue;
        c.volumeOffset = 127;
        c.mode = uint16_t((c.mode & ~0x10u) | 0x20u);
    }
}

void FTaskExec(Task* task) {
    AL_CounterState& s = AL_Counter;
    if (s.started == 0) {
        if (task != nullptr) {
            task->destructor = CounterForget;
            task->display3 = AL_CounterDisplay;
        }
        const uint32_t total = *AL_RingTotal();
        s.target = s.shown = int32_t(total > uint32_t(kCounterMaximum) ? kCounterMaximum : total);
        s.phase = 0;
        s.started = 1;
        AL_CounterSplitDigits(s.target, s.targetDigits);
        return;
    }
    if (s.phase != 0 && s.phase != 3) {
        s.phase = uint8_t(s.phase + s.phaseStep);
        return;
    }
    if (s.shown == s.target) {
        std::memcpy(s.upperDigits, s.targetDigits, kCounterPlaces);
        std::memcpy(s.lowerDigits, s.targetDigits, kCounterPlaces);
        return;
    }
    AL_CounterSplitDigits(s.shown, s.upperDigits);
    std::memcpy(s.lowerDigits, s.upperDigits, kCounterPlaces);
    const int32_t q = std::abs(s.target - s.shown) * 9 / 10;
    int32_t e = q == 0 ? 0 : CounterDecimalDigits(q) - 1;
    if (s.shown < s.target) {
        while (e < kCounterPlaces - 1 && s.lowerDigits[e] == 9) ++e;
        for (int32_t j = e; j >= 0; --j) {
            int8_t& d = s.lowerDigits[j];
            d = d == kCounterBlank ? 1 : d == 9 ? 0 : int8_t(d + 1);
        }
        s.shown = AL_CounterJoinDigits(s.lowerDigits);
        s.phase = 1;
        s.phaseStep = 1;
    } else {
        while (e < kCounterPlaces - 1 && s.lowerDigits[e] == 0) ++e;
        for (int32_t j = e; j >= 0; --j) {
            int8_t& d = s.upperDigits[j];
            if (d == 0 || d == kCounterBlank) {
                d = 9;
            } else if (d == 1 && (j == kCounterPlaces - 1 || s.upperDigits[j + 1] == kCounterBlank)) {
                d = kCounterBlank;
            } else {
                d = int8_t(d - 1);
            }
        }
        s.shown = AL_CounterJoinDigits(s.upperDigits);
        s.phase = 2;
        s.phaseStep = -1;
    }
}

void AL_CounterDisplay(Task*) {
    const AL_CounterState& s = AL_Counter;
    VxTexlist* list = AL_MenuTexlist();
    if (list != nullptr) {
        vxSetTexlist(list);
        vxSetTextureNum(0);
    }
    vxScreenRectColor = 0xFFFFFFFFu;
    vxBeginScreenRect(1);
    // Blended over the scene; the frame writes no depth, so the digits drawn
    // over it after it pass.
    vxSetBlendFactors(4, 5, 1);
    vxSetZModeTranslucent();
    const float x = s.x, y = s.y;
    constexpr float v0 = 0.44140625f, v1 = 0.74609375f;
    CounterRect(x, y, x + 32.0f, y + 40.0f, 0.56640625f, 0.80859375f, v0, v1, kCounterFrameDepth);
    CounterRect(x + 32.0f, y, x + 172.0f, y + 40.0f, 0.81640625f, 0.87109375f, v0, v1, kCounterFrameDepth);
    CounterRect(x + 172.0f, y, x + 188.0f, y + 40.0f, 0.87890625f, 0.99609375f, v0, v1, kCounterFrameDepth);
    vxSetTextureNum(1);
    vxBindCurrentTexture();
    const int32_t t = int32_t(s.phase) * 22 / 3;
    for (int32_t e = 0; e < kCounterPlaces; ++e) {
        const float l = x + 152.0f - 20.0f * float(e), r = x + 172.0f - 20.0f * float(e);
        const int8_t up = s.upperDigits[e], low = s.lowerDigits[e];
        float cx = 0.0f, cy = 0.0f;
        if (up == low) {
            if (up < 0 || up > 9) continue;
            CounterDigitCell(up, &cx, &cy);
            CounterRect(l, y + 9.0f, r, y + 31.0f, (cx + 1.5f) / 512.0f, (cx + 20.5f) / 512.0f, (cy + 0.5f) / 256.0f,
                        (cy + 21.5f) / 256.0f, kCounterDigitDepth);
            continue;
        }
        if (up >= 0 && up <= 9 && t > 0) {
            CounterDigitCell(up, &cx, &cy);
            CounterRect(l, y + 9.0f, r, y + 9.0f + float(t), (cx + 1.5f) / 512.0f, (cx + 20.5f) / 512.0f,
                        (cy + 21.5f - float(t - 1)) / 256.0f, (cy + 21.5f) / 256.0f, kCounterDigitDepth);
        }
        if (low >= 0 && low <= 9 && t < 22) {
            CounterDigitCell(low, &cx, &cy);
            CounterRect(l, y + 31.0f - float(22 - t), r, y + 31.0f, (cx + 1.5f) / 512.0f, (cx + 20.5f) / 512.0f,
                        (cy + 0.5f) / 256.0f, (cy + 0.5f + float(21 - t)) / 256.0f, kCounterDigitDepth);
        }
    }
}
