// The time of one side of a side-by-side benchmark (the code measured, or its
// reference in the same run): the total over all iterations and the fastest
// single iteration, whose ratios hold steadier on a busy machine.
#pragma once
#include <algorithm>
#include <chrono>
#include <string>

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

// One round of a side-by-side benchmark: `ours` then `theirs`, each timed
// into its side.
template <class Ours, class Theirs>
void TimeBothSides(SideTimer& a, SideTimer& b, Ours&& ours, Theirs&& theirs) {
    auto t0 = SideTimer::Clock::now();
    ours();
    auto t1 = SideTimer::Clock::now();
    a.Add(t0, t1);
    t0 = SideTimer::Clock::now();
    theirs();
    t1 = SideTimer::Clock::now();
    b.Add(t0, t1);
}

// The counters of a side-by-side benchmark: `ours` and `theirs` each side's
// time per run (the total over `runs`, at least 1) in `unit`s of a second
// (1e6: microseconds), `ratio` the ratio of the two totals and `ratio`_best
// that of the two fastest iterations (0 without a reference time).
template <class State>
void SetSideCounters(State& state, const char* ours, const char* theirs, const std::string& ratio, const SideTimer& a,
                     const SideTimer& b, double runs, double unit) {
    state.counters[ours] = a.total / runs * unit;
    state.counters[theirs] = b.total / runs * unit;
    state.counters[ratio] = b.total > 0 ? a.total / b.total : 0.0;
    state.counters[ratio + "_best"] = b.best > 0 ? a.best / b.best : 0.0;
}
