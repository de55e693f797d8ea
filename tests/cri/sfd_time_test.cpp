// A movie handle's time: the vsync unit, the clocks, when frames are due, the
// display cadence, timecodes and the rules that skip pictures.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "cri/sofdec/sfd.h"
#include "cri/sofdec/sfd_time.h"

namespace {

int32_t g_sfdTimeClock = 0;
void SfdTimeClock(void*, int32_t* count, int32_t* unit) {
    *count = g_sfdTimeClock;
    *unit = 60000;
}

class SfdTimeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(SFD_Init(&param_), 0);
        const SfdTransferTable* tables[kSfdRows] = {};
        tables[0] = tables[2] = tables[6] = &table_;
        ASSERT_EQ(sfd_SetupHandle(h_, tables), 0);
    }
    void TearDown() override {
        sfd_ReleaseHandle(h_);
        delete h_;
        SFD_Finish();
    }
    // Plays on the caller's clock, read once.
    void PlayAt(int32_t count) {
        h_->state = 4;
        h_->cond[15] = kSfdSyncClock;
        SFD_SetClockFn(h_, SfdTimeClock, nullptr);
        g_sfdTimeClock = count;
        sftim_UpdateTime(h_);
    }

    static int32_t Zero(SFD, intptr_t, intptr_t) { return 0; }
    SfdTransferTable table_ = [] {
        SfdTransferTable t;
        for (SfdSlotFn& f : t.slot) f = Zero;
        return t;
    }();
    SfdInitParam param_{nullptr, 59940};
    SfdHandle* h_ = new SfdHandle();
};

// The vsync pass runs on the framework's thread while the main thread destroys
// handles: once a handle has left the table, no pass may still be using it (its
// record and buffers are about to go).
std::atomic<void*> g_gone{nullptr};
std::atomic<int32_t> g_late{0};
std::atomic<int32_t> g_watched{0};
void WatchClock(void* user, int32_t* count, int32_t* unit) {
    if (g_gone.load() == user) ++g_late;
    ++g_watched;
    std::this_thread::sleep_for(std::chrono::microseconds(50));
    *count = g_watched.load();
    *unit = 60000;
}

TEST_F(SfdTimeTest, AHandleOutOfTheTableIsNeverSteppedAgain) {
    int32_t entry = -1;
    for (int32_t i = 0; i < kSfdMaxHandles; ++i)
        if (sfd_GetTableEntry(i) == h_) entry = i;
    ASSERT_GE(entry, 0);
    // Each round sets the handle up while it is out of the table, as a caller
    // does before it starts playing: the pass must only ever see it whole.
    sfd_ForgetHandle(h_);
    std::atomic<bool> stop{false};
    std::thread vsync([&stop] {
        while (!stop.load()) sfd_VsyncHook();
    });
    for (int round = 0; round < 1000 && g_late.load() == 0; ++round) {
        g_gone = nullptr;
        h_->state = 4;
        h_->cond[15] = kSfdSyncClock;
        h_->cond[71] = 1;
        SFD_SetClockFn(h_, WatchClock, h_);
        ASSERT_TRUE(sfd_SetTableEntry(entry, h_));
        const int32_t before = g_watched.load();
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (g_watched.load() == before && std::chrono::steady_clock::now() < until) std::this_thread::yield();
        sfd_ForgetHandle(h_);
        g_gone = h_;
        std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    stop = true;
    vsync.join();
    EXPECT_EQ(g_late.load(), 0);
    EXPECT_GT(g_watched.load(), 0);
}

// Runs the vsync pass on a thread of its own while `change(round)` is called
// round after round on this one, until `done()` or 10 s have passed.
template <typename Change, typename Done>
void ChangeWhileThePassRuns(Change change, Done done) {
    std::atomic<bool> stop{false};
    std::thread vsync([&stop] {
        while (!stop.load()) sfd_VsyncHook();
    });
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (int round = 0; !done(); ++round) {
        change(round);
        if (round % 256 == 0 && std::chrono::steady_clock::now() > until) break;
    }
    stop = true;
    vsync.join();
}

// The clock is changed while the handle plays: the pass must see each function
// with its own user pointer, never a new function with the old pointer.
int32_t g_tag_a = 0, g_tag_b = 0;
std::atomic<int32_t> g_mismatched{0};
std::atomic<int32_t> g_clock_calls{0};
void ClockA(void* user, int32_t* count, int32_t* unit) {
    if (user != &g_tag_a) ++g_mismatched;
    *count = ++g_clock_calls;
    *unit = 60000;
}
void ClockB(void* user, int32_t* count, int32_t* unit) {
    if (user != &g_tag_b) ++g_mismatched;
    *count = ++g_clock_calls;
    *unit = 60000;
}

TEST_F(SfdTimeTest, AClockChangedWhilePlayingIsCalledWithItsOwnUserPointer) {
    g_mismatched = 0;
    g_clock_calls = 0;
    h_->state = 4;
    h_->cond[15] = kSfdSyncClock;
    h_->cond[71] = 1;
    SFD_SetClockFn(h_, ClockA, &g_tag_a);
    // Until the pass has read the clock many times while it kept changing.
    ChangeWhileThePassRuns(
        [this](int round) {
            const bool b = round % 2 == 0;
            SFD_SetClockFn(h_, b ? ClockB : ClockA, b ? &g_tag_b : &g_tag_a);
        },
        [] { return g_clock_calls.load() >= 20000 || g_mismatched.load() != 0; });
    EXPECT_EQ(g_mismatched.load(), 0);
    EXPECT_GT(g_clock_calls.load(), 0);
}

// The speed is changed while the handle plays: each vsync step is taken at the
// old speed or the new, never with one's numerator and the other's denominator.
// The clock, called by the pass right after the step, sees each step.
SfdHandle* g_stepped = nullptr;
int64_t g_last_vsync_time = 0;
std::atomic<int32_t> g_bad_steps{0};
std::atomic<int32_t> g_steps{0};
void StepClock(void*, int32_t* count, int32_t* unit) {
    const int64_t step = g_stepped->time.vsync_time - g_last_vsync_time;
    g_last_vsync_time = g_stepped->time.vsync_time;
    if (step != 150 && step != 66) ++g_bad_steps;
    *count = ++g_steps;
    *unit = 60000;
}

TEST_F(SfdTimeTest, ASpeedChangedWhilePlayingStepsAtTheOldOrTheNewSpeed) {
    g_bad_steps = 0;
    g_steps = 0;
    g_stepped = h_;
    h_->state = 4;
    h_->cond[15] = kSfdSyncClock;
    h_->cond[71] = 1;
    SFD_SetSpeedRational(h_, 3, 2);  // 150 units a vsync of 100; 2 / 3 gives 66
    g_last_vsync_time = h_->time.vsync_time;
    SFD_SetClockFn(h_, StepClock, nullptr);
    ChangeWhileThePassRuns(
        [this](int round) {
            const bool fast = round % 2 == 0;
            SFD_SetSpeedRational(h_, fast ? 3 : 2, fast ? 2 : 3);
        },
        [] { return g_steps.load() >= 20000 || g_bad_steps.load() != 0; });
    EXPECT_EQ(g_bad_steps.load(), 0);
    EXPECT_GT(g_steps.load(), 0);
}

TEST(SfdVsyncUnitTest, LengthAndUnit) {
    struct Case {
        int32_t mhz, unit, length;
    } cases[] = {{59940, 5994, 100}, {59941, 59941, 1000}, {60000, 6000, 100}};
    for (const Case& c : cases) {
        const SfdInitParam p{nullptr, c.mhz};
        ASSERT_EQ(SFD_Init(&p), 0);
        EXPECT_EQ(sfd_VsyncUnit(), c.unit) << c.mhz;
        EXPECT_EQ(sfd_VsyncLength(), c.length) << c.mhz;
        SFD_Finish();
    }
}

TEST_F(SfdTimeTest, VsyncHookDrivesTheVsyncClock) {
    h_->state = 4;
    h_->cond[15] = kSfdSyncVsync;
    int32_t count = 0, unit = 0;
    for (int i = 0; i < 3; ++i) sfd_VsyncHook();
    sfd_GetSourceTime(h_, &count, &unit);
    EXPECT_EQ(count, 300);
    EXPECT_EQ(unit, 5994);
    SFD_SetSpeedRational(h_, 1, 2);  // half speed: 50 units a sync
    sfd_VsyncHook();
    sfd_GetSourceTime(h_, &count, &unit);
    EXPECT_EQ(count, 350);
    h_->paused = 1;
    sfd_VsyncHook();
    sfd_GetSourceTime(h_, &count, &unit);
    EXPECT_EQ(count, 350);
    h_->state = 2;  // not playing: no time
    sfd_GetSourceTime(h_, &count, &unit);
    EXPECT_EQ(count, -1);
    EXPECT_EQ(unit, 1);
}

TEST_F(SfdTimeTest, CounterClockAddsAcrossTheWrap) {
    static int32_t counter = 0;
    SFD_SetCounterFn(
        h_, [](void*) { return counter; }, nullptr, 1000, 999);
    h_->state = 4;
    h_->cond[15] = kSfdSyncCounter;
    int32_t count = 0, unit = 0;
    counter = 900;
    sfd_GetSourceTime(h_, &count, &unit);
    counter = 950;
    sfd_GetSourceTime(h_, &count, &unit);
    EXPECT_EQ(count, 50);
    counter = 20;  // wrapped at 999: 70 more
    sfd_GetSourceTime(h_, &count, &unit);
    EXPECT_EQ(count, 120);
    EXPECT_EQ(unit, 1000);
}

TEST_F(SfdTimeTest, WhenFramesAreDue) {
    h_->cond[15] = kSfdSyncNone;
    EXPECT_EQ(sfd_IsFrameDue(h_, 1 << 30, 1), 1);  // no clock: everything at once

    // 1 s on a 1/60,000 clock: c = 60,000 + 60,000 x 4,000 / 59,940 = 64,004,
    // tolerance e = 60,000 x 41 / 10,000 = 246.
    PlayAt(60000);
    constexpr int32_t c = 64004, e = 246;
    EXPECT_EQ(sfd_IsFrameDue(h_, c - e - 10, 60000), 1);  // well before: due, counted early
    EXPECT_EQ(sfd_IsFrameDue(h_, c, 60000), 1);           // in the tolerance: decided, due at c
    EXPECT_EQ(sfd_IsFrameDue(h_, c + e, 60000), 1);       // the decision repeats up to c + e
    EXPECT_EQ(sfd_IsFrameDue(h_, c + e + 1, 60000), 0);   // one unit later: not due
    h_->cond[15] = kSfdSyncVsync;                         // mode 1 compares with c alone
    EXPECT_EQ(sfd_IsFrameDue(h_, c, 60000), 1);
    EXPECT_EQ(sfd_IsFrameDue(h_, c + 1, 60000), 0);
    h_->cond[14] = 1;
    EXPECT_EQ(sfd_IsFrameDue(h_, c + 100000, 60000), 1);
}

TEST_F(SfdTimeTest, FilmCadenceRepeatsOnceMoreThanOtherRates) {
    // In the tolerance a decision is taken only when more frames came early than
    // the cadence flag, else the last one repeats. 24-frame material at 59.94 Hz
    // and 1:1 has flag 1: with two and one early frames in turn, every other
    // decision repeats (the 3:2 rhythm); at 25 frames every decision is taken.
    struct Case {
        int32_t fps;
        const char* want;
    } cases[] = {{23976, "1111"}, {24000, "1111"}, {25000, "1010"}};
    constexpr int32_t c = 64004;
    const int32_t frames[4] = {c - 10, c + 10, c - 10, c + 10};  // due / not due when decided
    const int32_t earlies[4] = {2, 1, 2, 1};
    for (const Case& k : cases) {
        PlayAt(60000);
        h_->fps = k.fps;
        h_->time.cad_decision = 0;
        h_->time.early = 0;
        std::string got;
        int32_t early_frame = 1000;
        for (int round = 0; round < 4; ++round) {
            for (int i = 0; i < earlies[round]; ++i) sfd_IsFrameDue(h_, early_frame++, 60000);
            got += static_cast<char>('0' + sfd_IsFrameDue(h_, frames[round], 60000));
        }
        EXPECT_EQ(got, k.want) << k.fps;
    }
    // At double speed the flag is 0 again.
    PlayAt(60000);
    h_->fps = 23976;
    SFD_SetSpeedRational(h_, 2, 1);
    h_->time.early = 0;
    sfd_IsFrameDue(h_, 1000, 60000);
    sfd_IsFrameDue(h_, c - 10, 60000);
    sfd_IsFrameDue(h_, 1001, 60000);
    EXPECT_EQ(sfd_IsFrameDue(h_, c + 10, 60000), 0);
}

TEST_F(SfdTimeTest, ClockStallIsReportedAfterWholeSeconds) {
    PlayAt(60000);
    h_->cond[6] = 1;  // audio present
    h_->cond[51] = 5;
    // Vsyncs of 100 units of 1/5,994 s: 5,994 units are one second.
    const auto syncs = [&](int n) {
        for (int i = 0; i < n; ++i) sfd_VsyncHook();
    };
    syncs(5 * 60);  // just over 5 s on a 59.94 Hz clock: 5 whole seconds, not more
    EXPECT_EQ(sfd_CheckClockStall(h_), 0);
    g_sfdTimeClock = 61000;  // the source moves: the measurement restarts
    syncs(1);
    syncs(5 * 60);
    EXPECT_EQ(sfd_CheckClockStall(h_), 0);
    syncs(60);  // past 6 s without a change
    EXPECT_EQ(sfd_CheckClockStall(h_), static_cast<int32_t>(0xFF000222));
    h_->cond[6] = 0;  // without audio nothing is checked
    EXPECT_EQ(sfd_CheckClockStall(h_), 0);
}

TEST(SfdCadenceTest, FramesPerVsyncs) {
    struct Case {
        int32_t fps, n, m;
    } cases[] = {{29970, 1, 2}, {24000, 2, 5}, {25000, 5, 12}, {200000, 3, 1}, {60000, 1, 1},
                 {50000, 5, 6}, {20000, 1, 3}, {10000, 1, 6},  {100000, 2, 1}};
    for (const Case& c : cases) {
        int32_t n = 0, m = 0;
        sfd_DisplayCadence(60000, c.fps, &n, &m);
        EXPECT_EQ(n, c.n) << c.fps;
        EXPECT_EQ(m, c.m) << c.fps;
    }
}

TEST(SfdTimecodeTest, ToTimeAndBack) {
    int32_t count = 0, unit = 0;
    SfdTimecode tc{0, 1, 0, 2, 1, 0};  // 00:01:00;02 drop frame
    ASSERT_EQ(sfd_TimecodeToTime(nullptr, 4, &tc, 0, &count, &unit), 0);
    EXPECT_EQ(unit, 2997);
    EXPECT_EQ(count, 1800 * 100);
    tc = {0, 0, 1, 0, 0, 0};  // 00:00:01:00 non-drop
    ASSERT_EQ(sfd_TimecodeToTime(nullptr, 4, &tc, 0, &count, &unit), 0);
    EXPECT_EQ(count, 3000);
    for (int32_t bad : {0, 9, 15}) {
        EXPECT_EQ(sfd_TimecodeToTime(nullptr, bad, &tc, 0, &count, &unit), static_cast<int32_t>(0xFF000221));
    }
    // 59.94 drop frame: 215,784 frames an hour, both ways.
    tc = {1, 0, 0, 0, 1, 0};
    ASSERT_EQ(sfd_TimecodeToTime(nullptr, 7, &tc, 0, &count, &unit), 0);
    EXPECT_EQ(unit, 5994);
    EXPECT_EQ(count, 215784 * 100);
    struct Trip {
        int32_t index;
        SfdTimecode tc;
    } trips[] = {
        {4, {0, 1, 0, 2, 1, 0}}, {4, {0, 9, 59, 29, 1, 0}},  {4, {0, 10, 0, 0, 1, 0}}, {4, {2, 31, 7, 12, 1, 0}},
        {7, {0, 1, 0, 4, 1, 0}}, {7, {0, 19, 59, 59, 1, 0}}, {7, {1, 0, 0, 0, 1, 0}},  {7, {3, 11, 0, 4, 1, 0}},
        {5, {1, 2, 3, 4, 0, 0}}, {3, {0, 0, 59, 24, 0, 0}},
    };
    for (const Trip& t : trips) {
        ASSERT_EQ(sfd_TimecodeToTime(nullptr, t.index, &t.tc, 0, &count, &unit), 0);
        SfdTimecode back{};
        ASSERT_EQ(sfd_TimeToTimecode(nullptr, t.index, t.tc.drop, count, unit, 0, &back), 0);
        EXPECT_EQ(back.hours, t.tc.hours);
        EXPECT_EQ(back.minutes, t.tc.minutes);
        EXPECT_EQ(back.seconds, t.tc.seconds);
        EXPECT_EQ(back.pictures, t.tc.pictures) << t.index << " " << t.tc.minutes << ":" << t.tc.seconds;
    }
}

// Runs a picture sequence ("I", "P", "B"; "|" starts a GOP, "]" a closed GOP) and
// spells the decisions: "." decoded, else the reason's first letter.
std::string Pictures(SFD sfd, const std::string& script, int32_t time = 0) {
    std::string out;
    SfdPicInfo pic{};
    for (char ch : script) {
        if (ch == '|' || ch == ']') {
            pic.gop_start = 1;
            pic.gop_closed = ch == ']' ? 1 : 0;
            continue;
        }
        pic.type = ch == 'I' ? 1 : ch == 'P' ? 2 : 3;
        pic.time = time;
        pic.unit = 60000;
        time += 2002;
        const char* reason = nullptr;
        const int32_t skip = sfd_isSkip(sfd, &pic, &reason);
        out += skip == 0 ? '.' : reason != nullptr ? reason[0] : '?';
        pic.gop_start = pic.gop_closed = 0;
    }
    return out;
}

TEST_F(SfdTimeTest, SkipRules) {
    h_->cond[47] = 1;
    EXPECT_EQ(Pictures(h_, "IBBP"), "cccc");
    h_->cond[47] = 0;
    h_->cond[4] = 0;
    EXPECT_EQ(Pictures(h_, "IBBPBB"), ".pp.pp");
    h_->cond[39] = 1;
    EXPECT_EQ(Pictures(h_, "IBBPBB"), "......");
    h_->cond[39] = 0;
    h_->cond[4] = 1;

    // A skipped I: P and B are defect until the next decoded I, and the B pictures
    // right after it too.
    h_->cond[2] = 0;
    EXPECT_EQ(Pictures(h_, "I"), "p");
    h_->cond[2] = 1;
    EXPECT_EQ(Pictures(h_, "PBB|IBBPBB"), "ddd.dd...");
    // A closed GOP starts clean.
    h_->cond[2] = 0;
    EXPECT_EQ(Pictures(h_, "I"), "p");
    h_->cond[2] = 1;
    EXPECT_EQ(Pictures(h_, "PB]IBB"), "dd...");
}

int32_t LateB(void*, int32_t type, int32_t, int32_t) { return type == 3 ? 1 : 0; }

TEST_F(SfdTimeTest, LateSkips) {
    // Ten seconds on the clock, pictures from 0: all late.
    PlayAt(600000);
    h_->time.mark_set = 1;
    struct Case {
        int32_t run;  // condition 38
        const char* want;
    } cases[] = {{1, "l.l.l."}, {2, "ll.ll."}};
    for (const Case& c : cases) {
        h_->cond[38] = c.run;
        h_->time.late_run = 0;
        EXPECT_EQ(Pictures(h_, "BBBBBB"), c.want) << c.run;
    }
    // Pictures in the future are not late.
    h_->time.late_run = 0;
    EXPECT_EQ(Pictures(h_, "BB", 1200000), "..");
    // The caller's callback decides instead.
    SFD_SetSkipFn(h_, LateB, nullptr);
    EXPECT_EQ(Pictures(h_, "IBP", 1200000), ".l.");
    SfdHandle closed{};
    EXPECT_EQ(SFD_SetSkipFn(&closed, LateB, nullptr), static_cast<int32_t>(0xFF000124));
}

}  // namespace
