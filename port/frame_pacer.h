// Frame pacing for displays that do not pace presents at 60 per second.
//
// The game counts frames for its logic and lets the display's refresh set how
// fast frames come. On a display that refreshes faster than 60 Hz, with v-sync
// off, or on a virtual display that does not wait at all, it would run too
// fast. The pacer then holds each frame until the next 1/60 s boundary of the
// performance counter. Boundaries are counted from one start point (frame n
// ends at start + n / 60 s, in whole counts), so no rounding adds up over long
// runs; a frame that ran late is followed by frames that do not wait until the
// schedule is met again. After a long stall (more than kMaxCatchUpFrames
// behind, e.g. a window being dragged) the schedule starts again from now
// instead of running the missed frames flat out.
//
// Headless runs are not paced (tests run flat out). KORVALE_PACE=0 or 1 turns
// pacing off or on whatever the display does.
#pragma once
#include <cstdint>

class FramePacer {
public:
    static constexpr uint64_t kFramesPerSecond = 60;
    static constexpr uint64_t kMaxCatchUpFrames = 6;

    // The clock: the counter's rate, a read of the counter, and a wait that
    // returns once the counter has reached the given count (it may return
    // later). Tests give a stand-in.
    struct Clock {
        uint64_t frequency;
        uint64_t (*now)(void* context);
        void (*waitUntil)(void* context, uint64_t count);
        void* context;
    };
    explicit FramePacer(const Clock& clock);
    // The performance counter, waiting by sleeping, then reading it.
    FramePacer();

    void SetEnabled(bool enabled);
    bool Enabled() const { return enabled_; }
    // Starts the schedule at the counter's present value.
    void Restart();
    // Ends a frame: when enabled, waits until the next boundary of the schedule.
    // Returns the counts waited (0 when the frame was late or pacing is off).
    uint64_t EndFrame();

private:
    uint64_t Boundary(uint64_t frame) const;
    Clock clock_;
    bool enabled_ = false;
    uint64_t start_ = 0;
    uint64_t frame_ = 0;  // boundaries passed since start_
};

// Whether a run paces its frames: KORVALE_PACE "0" or "1" when set, else
// headless runs do not and a window does when its presents are not held to
// 60 per second (v-sync off, or a refresh rate other than 60 Hz, or unknown).
bool ShouldPaceFrames(bool headless, bool vsyncOn, int refreshRate, const char* paceSetting);

// The program's pacer, used by the frame loop.
FramePacer& ShellFramePacer();
