#include "port/frame_pacer.h"

#include <chrono>
#include <cstring>
#include <thread>

#include "platform/win_time.h"

namespace {

uint64_t CounterNow(void*) {
    uint64_t count = 0;
    win::QueryPerformanceCounter(&count);
    return count;
}

uint64_t CounterFrequency() {
    uint64_t frequency = 0;
    win::QueryPerformanceFrequency(&frequency);
    return frequency != 0 ? frequency : 1;
}

// Sleeps for all but the last two milliseconds, then watches the counter, so
// the frame ends close to its boundary whatever the sleep's granularity.
void CounterWaitUntil(void*, uint64_t count) {
    const uint64_t frequency = CounterFrequency();
    const uint64_t margin = frequency / 500;
    uint64_t now = CounterNow(nullptr);
    if (now + margin < count) {
        const uint64_t sleepCounts = count - margin - now;
        std::this_thread::sleep_for(std::chrono::nanoseconds(sleepCounts * 1000000000ull / frequency));
    }
    while ((now = CounterNow(nullptr)) < count) std::this_thread::yield();
}

}  // namespace

FramePacer::FramePacer(const Clock& clock) : clock_(clock) {
    if (clock_.frequency == 0) clock_.frequency = 1;
    Restart();
}

FramePacer::FramePacer() : FramePacer(Clock{CounterFrequency(), CounterNow, CounterWaitUntil, nullptr}) {}

void FramePacer::SetEnabled(bool enabled) {
    if (enabled && !enabled_) Restart();
    enabled_ = enabled;
}

void FramePacer::Restart() {
    start_ = clock_.now(clock_.context);
    frame_ = 0;
}

uint64_t FramePacer::Boundary(uint64_t frame) const {
    // Whole seconds and the remainder apart, so the product cannot overflow.
    const uint64_t seconds = frame / kFramesPerSecond;
    const uint64_t rest = frame % kFramesPerSecond;
    return start_ + seconds * clock_.frequency + rest * clock_.frequency / kFramesPerSecond;
}

uint64_t FramePacer::EndFrame() {
    if (!enabled_) return 0;
    ++frame_;
    const uint64_t boundary = Boundary(frame_);
    const uint64_t now = clock_.now(clock_.context);
    if (now >= boundary) {
        // Late: no wait. Far behind: the schedule starts again from now.
        if (now - boundary > kMaxCatchUpFrames * clock_.frequency / kFramesPerSecond) Restart();
        return 0;
    }
    clock_.waitUntil(clock_.context, boundary);
    return boundary - now;
}

bool ShouldPaceFrames(bool headless, bool vsyncOn, int refreshRate, const char* paceSetting) {
    if (paceSetting != nullptr && std::strcmp(paceSetting, "0") == 0) return false;
    if (paceSetting != nullptr && std::strcmp(paceSetting, "1") == 0) return true;
    if (headless) return false;
    const bool presentsAt60 = vsyncOn && refreshRate >= 59 && refreshRate <= 61;
    return !presentsAt60;
}

FramePacer& ShellFramePacer() {
    static FramePacer pacer;
    return pacer;
}
