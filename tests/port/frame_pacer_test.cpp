// Frame pacing against a stand-in performance counter: the counter moves only
// when the game's frame "works" or when the pacer waits, so nothing here depends
// on the wall clock.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "port/frame_pacer.h"

namespace {

// A counter of 1,000,000 counts per second: 1/60 s is 16,666.67 counts, so the
// boundaries are 16666, 33333, 50000, ... (whole counts, rounded down).
struct StandInCounter {
    uint64_t count = 1000;        // the schedule starts wherever the counter is
    std::vector<uint64_t> waits;  // the counts each wait was asked to reach

    static uint64_t Now(void* self) { return static_cast<StandInCounter*>(self)->count; }
    static void WaitUntil(void* self, uint64_t target) {
        auto* c = static_cast<StandInCounter*>(self);
        c->waits.push_back(target);
        if (c->count < target) c->count = target;
    }
    FramePacer::Clock Clock() { return {1000000, Now, WaitUntil, this}; }
};

// Boundary n after a start at s: s + n * 1,000,000 / 60, rounded down.
uint64_t Boundary(uint64_t start, uint64_t n) { return start + n * 1000000ull / 60ull; }

TEST(FramePacer, EachFrameEndsAtTheNextSixtiethOfASecond) {
    StandInCounter counter;
    FramePacer pacer(counter.Clock());
    pacer.SetEnabled(true);
    for (uint64_t n = 1; n <= 5; ++n) {
        counter.count += 3000;  // the frame's own work: 3 ms
        const uint64_t before = counter.count;
        EXPECT_EQ(pacer.EndFrame(), Boundary(1000, n) - before) << n;
        EXPECT_EQ(counter.count, Boundary(1000, n)) << n;
    }
    EXPECT_EQ(counter.waits, (std::vector<uint64_t>{17666, 34333, 51000, 67666, 84333}));
}

// A frame that takes 2.5 frame times: the next frames do not wait until the
// schedule is met again, then wait for the same boundaries as if nothing had
// happened.
TEST(FramePacer, SlowFrameIsCaughtUpWithoutMovingTheSchedule) {
    StandInCounter counter;
    FramePacer pacer(counter.Clock());
    pacer.SetEnabled(true);
    counter.count += 1000;
    pacer.EndFrame();                 // frame 1 ends at boundary 1
    counter.count += 16666 * 5 / 2;   // frame 2 takes 2.5 frames: past boundary 3
    EXPECT_EQ(pacer.EndFrame(), 0u);  // frame 2: late, no wait
    counter.count += 1000;
    EXPECT_EQ(pacer.EndFrame(), 0u);  // frame 3: boundary 3 already passed
    counter.count += 1000;
    pacer.EndFrame();  // frame 4: waits for boundary 4
    EXPECT_EQ(counter.count, Boundary(1000, 4));
    counter.count += 1000;
    pacer.EndFrame();
    EXPECT_EQ(counter.count, Boundary(1000, 5));
}

// Over an hour of frames the schedule does not drift: frame 216,000 ends at
// exactly one hour after the start.
TEST(FramePacer, NoDriftOverLongRuns) {
    StandInCounter counter;
    FramePacer pacer(counter.Clock());
    pacer.SetEnabled(true);
    for (int n = 0; n < 60 * 60 * 60; ++n) {
        counter.count += 7;
        pacer.EndFrame();
    }
    EXPECT_EQ(counter.count, 1000u + 3600u * 1000000u);
}

// A stall far longer than a few frames starts the schedule again from the end
// of the stall rather than running the missed frames flat out.
TEST(FramePacer, LongStallStartsTheScheduleAgain) {
    StandInCounter counter;
    FramePacer pacer(counter.Clock());
    pacer.SetEnabled(true);
    counter.count += 2000000;  // two seconds
    EXPECT_EQ(pacer.EndFrame(), 0u);
    const uint64_t resumed = counter.count;
    counter.count += 1000;
    pacer.EndFrame();
    EXPECT_EQ(counter.count, Boundary(resumed, 1));
}

TEST(FramePacer, DisabledPacerNeverWaits) {
    StandInCounter counter;
    FramePacer pacer(counter.Clock());
    for (int n = 0; n < 10; ++n) {
        counter.count += 10;
        EXPECT_EQ(pacer.EndFrame(), 0u);
    }
    EXPECT_TRUE(counter.waits.empty());
    EXPECT_EQ(counter.count, 1100u);
    // Turned on later, the schedule starts at that moment.
    pacer.SetEnabled(true);
    counter.count += 10;
    pacer.EndFrame();
    EXPECT_EQ(counter.count, Boundary(1100, 1));
}

TEST(FramePacer, WhetherARunPaces) {
    struct Case {
        bool headless, vsync;
        int refresh;
        const char* setting;
        bool paced;
    };
    const Case cases[] = {
        {true, false, 0, nullptr, false},                                      // headless runs go flat out
        {true, false, 0, "1", true},                                           // unless told to pace
        {false, true, 60, nullptr, false},                                     // presents held to 60 Hz by the display
        {false, true, 59, nullptr, false}, {false, true, 144, nullptr, true},  // a faster display
        {false, true, 50, nullptr, true},                                      // a slower one
        {false, true, 0, nullptr, true},                                       // refresh unknown (a virtual display)
        {false, false, 60, nullptr, true},                                     // v-sync off
        {false, false, 144, "0", false},                                       // told not to pace
        {false, true, 60, "1", true},      {false, true, 144, "yes", true},    // not 0 or 1: the display decides
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShouldPaceFrames(c.headless, c.vsync, c.refresh, c.setting), c.paced)
            << c.headless << " " << c.vsync << " " << c.refresh << " " << (c.setting ? c.setting : "-");
}

}  // namespace
