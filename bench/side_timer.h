// The time of one side of a side-by-side benchmark (the code measured, or its
// reference in the same run): the total over all iterations and the fastest
// single iteration, whose ratios hold steadier on a busy machine.
#pragma once
#include <algorithm>
#include <chrono>

struct SideTimer {
    using Clock = std::chrono::steady_clock;
    double total = 0;
    double best = 1e30;

    // Adds the time from start to end; returns it in seconds.
    double Add(Clock::time_point start, Clock::time_point end) {
        const double s = std::chrono::duration<double>(end - start).count();
        total += s;
        best = std::min(best, s);
        return s;
    }
};
