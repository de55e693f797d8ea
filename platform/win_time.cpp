#include "platform/win_time.h"

#include <time.h>

#include <atomic>

namespace win {
namespace {

uint64_t MonotonicNanoseconds() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000000ull + static_cast<uint64_t>(ts.tv_nsec);
}

// The counter's zero: read on first use, and forced at start-up below so that it
// is the process start in practice.
uint64_t ProcessStart() {
    static const uint64_t start = MonotonicNanoseconds();
    return start;
}
const uint64_t g_forceStart = ProcessStart();

std::atomic<int64_t> g_testClock{-1};

}  // namespace

bool QueryPerformanceFrequency(uint64_t* frequency) {
    if (!frequency) return false;
    *frequency = 1000000000ull;
    return true;
}

bool QueryPerformanceCounter(uint64_t* count) {
    if (!count) return false;
    const int64_t test = g_testClock.load();
    *count = test >= 0 ? static_cast<uint64_t>(test) : MonotonicNanoseconds() - ProcessStart();
    return true;
}

void SetTestClock(int64_t nanoseconds) { g_testClock.store(nanoseconds < 0 ? -1 : nanoseconds); }

uint32_t GetTickCount() { return static_cast<uint32_t>((MonotonicNanoseconds() - ProcessStart()) / 1000000ull); }

uint32_t TimeGetTime() { return GetTickCount(); }

bool LocalTime(std::time_t t, std::tm* out) {
    if (!out) return false;
    return localtime_r(&t, out) != nullptr;
}

}  // namespace win
