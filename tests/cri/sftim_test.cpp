// The audio clock adjuster over a scripted 48 kHz master and a 10 MHz help time,
// the timer set-up with the configuration key, and the time base's fall-backs.
#include <gtest/gtest.h>

#include "cri/sofdec/sfd.h"
#include "cri/sofdec/sftim.h"

namespace {

constexpr int64_t kMu = 48000;
constexpr int64_t kHu = 10'000'000;
constexpr int64_t Sec(double s) { return static_cast<int64_t>(s * kHu + 0.5); }

// Limit 1 of 16,683 us is 800 samples at 48 kHz, limit 2 of 200 ms 9,600.
SftimAdjuster Adjuster(int32_t history) {
    SftimAdjuster r;
    sftim_InitAdjuster(&r);
    sftim_SetAdjuster(&r, 1, history, 16683, 200000, 0, 0);
    return r;
}

TEST(SftimAdjustTest, FollowsTheAudioBetweenReportsAndCorrectsInSteps) {
    SftimAdjuster r = Adjuster(1);
    EXPECT_EQ(sftim_Adjust(&r, 0, kMu, 0, kHu), 0);
    EXPECT_EQ(sftim_Adjust(&r, 4800, kMu, Sec(0.1), kHu), 4800);   // the audio moved: based there
    EXPECT_EQ(sftim_Adjust(&r, 4800, kMu, Sec(0.11), kHu), 5280);  // 10 ms on the timer
    // Prediction 5,760; the master 1.6 limits ahead: k = 2, one whole limit added.
    EXPECT_EQ(sftim_Adjust(&r, 5760 + 1280, kMu, Sec(0.12), kHu), 5760 + 800);
    // Prediction 7,040; 1.1 limits ahead: k = 1, half a limit.
    EXPECT_EQ(sftim_Adjust(&r, 7040 + 880, kMu, Sec(0.13), kHu), 7040 + 400);
    // More than 200 ms off: taken over at once, history cleared.
    EXPECT_EQ(sftim_Adjust(&r, 7920 + 9601, kMu, Sec(0.14), kHu), 7920 + 9601);
    EXPECT_EQ(r.history_count, 0);
}

TEST(SftimAdjustTest, OutputNeverGoesBack) {
    SftimAdjuster r = Adjuster(10);
    sftim_Adjust(&r, 0, kMu, 0, kHu);
    sftim_Adjust(&r, 4800, kMu, Sec(0.1), kHu);
    // The audio stalls while the timer runs: differences -480 x j, averaged over 10.
    int64_t out = 0;
    for (int j = 1; j <= 5; ++j) out = sftim_Adjust(&r, 4800, kMu, Sec(0.1 + 0.01 * j), kHu);
    EXPECT_EQ(out, 4800 + 2400);
    // Same help time again: the average reaches -960, the base moves back by 400,
    // yet the output holds.
    EXPECT_EQ(sftim_Adjust(&r, 4800, kMu, Sec(0.15), kHu), 7200);
    EXPECT_EQ(r.movave_1st, -960);
    // A master below the largest seen counts as the largest.
    EXPECT_GE(sftim_Adjust(&r, 100, kMu, Sec(0.16), kHu), 7200);
}

TEST(SftimAdjustTest, SpeedWorksInADoubledUnit) {
    SftimAdjuster r = Adjuster(1);
    sftim_SetSpeed(&r, 2, 1);
    sftim_Adjust(&r, 0, kMu, 0, kHu);
    EXPECT_EQ(sftim_Adjust(&r, 4800, kMu, Sec(0.1), kHu), 4800);
    // 10 ms of timer are 960 counts of the doubled unit, answered over 48 kHz.
    EXPECT_EQ(sftim_Adjust(&r, 4800, kMu, Sec(0.11), kHu), 5760);
}

TEST(SftimAdjustTest, AfterTheAudioOnlyFrameStepsAndWithoutTimerPassThrough) {
    SftimAdjuster r = Adjuster(10);
    sftim_SetAudioValid(&r, 0);
    EXPECT_EQ(sftim_Adjust(&r, 0, kMu, 0, kHu), 0);
    EXPECT_EQ(sftim_Adjust(&r, 0, kMu, Sec(1.0), kHu), 0);  // the timer alone moves nothing
    sftim_StepFrame(&r, 1001, 30000);
    EXPECT_EQ(sftim_Adjust(&r, 0, kMu, Sec(2.0), kHu), 1601);  // 1001 / 30000 s at 48 kHz
    sftim_StepFrame(&r, 1001, 30000);
    EXPECT_EQ(sftim_Adjust(&r, 0, kMu, Sec(3.0), kHu), 3202);

    SftimAdjuster plain = Adjuster(10);
    EXPECT_EQ(sftim_Adjust(&plain, 12345, kMu, Sec(5.0), 1), 12345);
    sftim_SetAdjuster(&plain, 0, 0, 16683, 200000, 0, 0);
    EXPECT_EQ(plain.history_length, 10);  // 0 keeps the length
    EXPECT_EQ(sftim_Adjust(&plain, 777, kMu, Sec(6.0), kHu), 777);
}

uint64_t g_sftimTicks = 0;
uint64_t Ticks() { return g_sftimTicks; }

TEST(SftimTimerTest, ChannelKeyAndTimeBase) {
    int32_t value = 0;
    EXPECT_EQ(mwsfd_GetCfgValue("TMR_CH", &value), -1);  // no table installed
    sfd_SetTimerSource(Ticks, 1'000'000'000);
    const SfdInitParam param{nullptr, 59940};
    ASSERT_EQ(SFD_Init(&param), 0);

    sftim_TimerSetup(-1);
    EXPECT_EQ(sftim_IsTimerUsable(), 0);
    EXPECT_EQ(sftim_TimerNow(), 0);
    // No timer and no handle: the vertical-sync clock, 100 units of 1/5,994 s a sync.
    for (int i = 0; i < 3; ++i) sfd_CountVsync();
    EXPECT_EQ(sftim_GetTimeBase(nullptr), 300);
    EXPECT_EQ(sftim_GetTimeUnit(), 5994);
    sftim_TimerRelease();

    sftim_TimerSetup(0);
    EXPECT_EQ(sftim_IsTimerUsable(), 1);
    EXPECT_EQ(sftim_TimerFrequency(), 10'000'000);
    g_sftimTicks = 2'000'000'000;  // 2 s of a 1 GHz counter
    EXPECT_EQ(sftim_TimerNow(), 20'000'000);
    EXPECT_EQ(sftim_GetTimeBase(nullptr), 20'000'000);
    sftim_TimerRelease();

    // A key set to -1 switches the timer off whatever the caller asks.
    const MwsfdCfgEntry table[] = {{{'O', 'T', 'H', 'E', 'R'}, 5}, {{'T', 'M', 'R', '_', 'C', 'H'}, -1}};
    mwsfd_InstallCfgTable(table, 2);
    EXPECT_EQ(mwsfd_GetCfgValue("TMR_CH", &value), 0);
    EXPECT_EQ(value, -1);
    EXPECT_EQ(mwsfd_GetCfgValue("", &value), -3);
    EXPECT_EQ(mwsfd_GetCfgValue("TMR", &value), -3);
    sftim_TimerSetup(0);
    EXPECT_EQ(sftim_IsTimerUsable(), 0);
    sftim_TimerRelease();
    mwsfd_InstallCfgTable(nullptr, 0);
    SFD_Finish();
    sfd_SetTimerSource(nullptr, 0);
}

}  // namespace
