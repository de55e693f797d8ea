// Clocks in the manner the port expects: a 64-bit performance counter counted
// from process start, millisecond tick counts, and the local calendar time.
#pragma once
#include <cstdint>
#include <ctime>

namespace win {

// Counts per second of the performance counter (nanoseconds: 1,000,000,000).
bool QueryPerformanceFrequency(uint64_t* frequency);
// Monotonic counts since process start.
bool QueryPerformanceCounter(uint64_t* count);

// Tests: a clock of their own. While set, the performance counter reads the
// given nanoseconds instead of the monotonic clock; a negative value goes back
// to the monotonic clock.
void SetTestClock(int64_t nanoseconds);

// Milliseconds since process start (wraps after 49.7 days as the system's does).
uint32_t GetTickCount();
uint32_t TimeGetTime();

// The local calendar time of t; false when it cannot be converted.
bool LocalTime(std::time_t t, std::tm* out);

}  // namespace win
