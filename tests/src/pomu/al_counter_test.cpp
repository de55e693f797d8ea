// The ring counter: digits split and joined, the rolling steps toward a new
// value (three frames each), the clamped ring total, the counting sound's
// channel at full level, and the frame and digits probed in off-screen frames.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "src/kernel/frontend_hooks.h"
#include "src/kernel/task.h"
#include "src/pomu/al_counter.h"
#include "src/sound/sound.h"
#include "tests/support/garden_menu_textures.h"
#include "tests/support/object_kernel_hooks.h"
#include "tests/support/screen_scene.h"
#include "tools/fixture/sample_garden_menus.h"

namespace {

uint32_t g_counterTestRings = 0;
uint32_t* CounterTestRings() { return &g_counterTestRings; }

// The menu effects' table: plain rows (static: a table's rows lie below 4 GiB).
SeEntry g_counterTestRows[8];
SeTable g_counterTestTable{8, g_counterTestRows};

// Runs the counter's task once a frame.
void CounterFrame() { ExecTaskLevel(2); }

class RingCounter : public ::testing::Test {
protected:
    void SetUp() override {
        hooks.Install();
        FreeAllTasks();
        saved = FrontEndCalls.ringBank;
        FrontEndCalls.ringBank = CounterTestRings;
        InitSound();
        for (SeEntry& e : g_counterTestRows) e = SeEntry{0, 10, 0, 0, 1, 0};
        savedTable = SoundEffectTables[8];
        SoundEffectTables[8] = &g_counterTestTable;
        SoundReady = 1;
        SoundOffFlag = 0;
        SoundPauseFlag = 0;
        ResetSoundCallRecord();
    }
    void TearDown() override {
        AL_FreeCounter();
        FreeAllTasks();
        StopAllSoundEffects();
        SoundEffectTables[8] = savedTable;
        ExitSound();
        FrontEndCalls.ringBank = saved;
        hooks.Restore();
    }
    // A started counter showing `from`, then asked for `to`.
    void StartCounter(int32_t from, int32_t to) {
        g_counterTestRings = uint32_t(from);
        ASSERT_NE(AL_CreateCounter(100.0f, 100.0f), nullptr);
        CounterFrame();
        ASSERT_EQ(AL_Counter.shown, from);
        AL_SetCounterValue(to);
    }
    // The shown values, one per step, and the frames between steps.
    std::vector<int32_t> Steps(std::vector<int>* gaps, int limit = 400) {
        std::vector<int32_t> shown;
        int last = 0;
        for (int frame = 1; frame <= limit && AL_Counter.shown != AL_Counter.target; ++frame) {
            const int32_t before = AL_Counter.shown;
            CounterFrame();
            if (AL_Counter.shown != before) {
                shown.push_back(AL_Counter.shown);
                if (gaps != nullptr && last != 0) gaps->push_back(frame - last);
                last = frame;
            }
        }
        return shown;
    }
    sampletest::ObjectKernelHooks hooks;
    const SeTable* savedTable = nullptr;
    uint32_t* (*saved)() = nullptr;
};

TEST(RingCounterDigits, SplitUnitsFirstWithBlankLeadingPlaces) {
    struct Case {
        int32_t value;
        int8_t digits[7];
    };
    for (const Case& c : {Case{0, {0, -1, -1, -1, -1, -1, -1}}, Case{7, {7, -1, -1, -1, -1, -1, -1}},
                          Case{10, {0, 1, -1, -1, -1, -1, -1}}, Case{1234567, {7, 6, 5, 4, 3, 2, 1}},
                          Case{9000000, {0, 0, 0, 0, 0, 0, 9}}}) {
        SCOPED_TRACE(c.value);
        int8_t out[7];
        AL_CounterSplitDigits(c.value, out);
        for (int e = 0; e < 7; ++e) EXPECT_EQ(out[e], c.digits[e]) << e;
        EXPECT_EQ(AL_CounterJoinDigits(c.digits), c.value);
    }
    // Joining skips blank places wherever they stand.
    const int8_t gaps[7] = {5, -1, 3, -1, -1, -1, -1};
    EXPECT_EQ(AL_CounterJoinDigits(gaps), 35);
}

TEST_F(RingCounter, StepsRollEveryPlaceOfTheSpanThreeFramesApart) {
    struct Case {
        int32_t from, to;
        std::vector<int32_t> first;  // the first steps
        size_t steps;
    };
    for (const Case& c :
         {Case{0, 5, {1, 2, 3, 4, 5}, 5}, Case{19, 25, {20, 21, 22}, 6}, Case{15, 30, {26, 27}, 5},
          Case{10, 5, {9, 8, 7, 6, 5}, 5}, Case{100, 0, {99}, 0}, Case{0, 1234, {1111, 1222, 1233, 1234}, 4},
          // A difference up to 11 turns only the units; from 0 to 100 the first step is 11.
          Case{0, 11, {1, 2, 3}, 11}, Case{0, 100, {11, 22}, 0}}) {
        SCOPED_TRACE(testing::Message() << c.from << " to " << c.to);
        StartCounter(c.from, c.to);
        std::vector<int> gaps;
        const std::vector<int32_t> shown = Steps(&gaps);
        ASSERT_GE(shown.size(), c.first.size());
        for (size_t i = 0; i < c.first.size(); ++i) EXPECT_EQ(shown[i], c.first[i]) << i;
        if (c.steps != 0) {
            EXPECT_EQ(shown.size(), c.steps);
        }
        EXPECT_EQ(shown.back(), c.to);
        for (int g : gaps) EXPECT_EQ(g, 3);
        // Never past the target on the way.
        for (int32_t v : shown) EXPECT_TRUE(c.to >= c.from ? v <= c.to : v >= c.to) << v;
        AL_FreeCounter();
        CounterFrame();
    }
}

TEST_F(RingCounter, TheValueIsClampedIntoTheRingTotal) {
    StartCounter(0, 12000000);
    EXPECT_EQ(g_counterTestRings, 9999999u);
    EXPECT_EQ(AL_Counter.target, 9999999);
    AL_SetCounterValue(-5);
    EXPECT_EQ(g_counterTestRings, 0u);
    EXPECT_EQ(AL_Counter.target, 0);
    AL_SetCounterValue(4321);
    EXPECT_EQ(g_counterTestRings, 4321u);
}

TEST_F(RingCounter, TheCountingSoundPlaysAtFullLevelForItsOwner) {
    StartCounter(0, 50);
    EXPECT_EQ(SoundCallCount("PlaySoundEffectTimed"), 1);
    int found = 0;
    for (const SoundChannel& c : SoundChannels) {
        if ((c.state & kChannelUsed) == 0 || c.effect != 0x8004) continue;
        ++found;
        EXPECT_EQ(c.owner, 0x616C7277u);
        EXPECT_EQ(c.priority, 1);
        EXPECT_EQ(c.life, 120);
        EXPECT_EQ(c.volumeOffset, 127);
        EXPECT_EQ(c.mode & 0x10, 0);
        EXPECT_EQ(c.mode & 0x20, 0x20);
        EXPECT_FLOAT_EQ(SoundChannelVolume(c), 1.0f);
    }
    EXPECT_EQ(found, 1);
    // A second value renews the same channel.
    AL_SetCounterValue(60);
    found = 0;
    for (const SoundChannel& c : SoundChannels)
        if ((c.state & kChannelUsed) != 0 && c.effect == 0x8004) ++found;
    EXPECT_EQ(found, 1);
}

TEST_F(RingCounter, OneCounterIsFreedAtItsNextStep) {
    Task* task = AL_CreateCounter(10.0f, 20.0f);
    ASSERT_NE(task, nullptr);
    EXPECT_STREQ(task->name, "FTaskExec");
    EXPECT_EQ(TaskLevelHeads[2], task);
    CounterFrame();
    EXPECT_EQ(task->display3, &AL_CounterDisplay);
    AL_FreeCounter();
    EXPECT_EQ(AL_CounterTask, nullptr);
    CounterFrame();
    EXPECT_EQ(TaskLevelHeads[2], nullptr);
}

class RingCounterDraw : public screentest::ScreenScene {
protected:
    void SetUp() override {
        ScreenScene::SetUp();
        textures = std::make_unique<menutest::MenuTextures>();
        hooks.Install();
        FreeAllTasks();
        saved = FrontEndCalls.ringBank;
        FrontEndCalls.ringBank = CounterTestRings;
    }
    void TearDown() override {
        AL_FreeCounter();
        FreeAllTasks();
        FrontEndCalls.ringBank = saved;
        hooks.Restore();
        textures.reset();
        ScreenScene::TearDown();
    }
    std::vector<uint8_t> Draw() {
        ClearFrame();
        AL_CounterDisplay(AL_CounterTask);
        return Frame();
    }
    uint32_t At(const std::vector<uint8_t>& frame, int x, int y) const { return Pixel(frame, x, y) | 0xFF000000u; }
    // Digit d's picture: glyph cells 15 to 22 of the first row for 0 to 7,
    // cells 0 and 1 of the second for 8 and 9.
    static uint32_t DigitColour(int d) { return fixture::MenuGlyphColour(d <= 7 ? 15 + d : 23 + d - 8); }
    sampletest::ObjectKernelHooks hooks;
    uint32_t* (*saved)() = nullptr;
    screentest::SolidTexlist tables{0xFFFFFFFFu, 9};
    std::unique_ptr<menutest::MenuTextures> textures;  // made once the device runs
};

TEST_F(RingCounterDraw, TheFrameAndSevenPlacesOfDigits) {
    g_counterTestRings = 1234567;
    ASSERT_NE(AL_CreateCounter(200.0f, 100.0f), nullptr);
    ExecTaskLevel(2);
    ExecTaskLevel(2);
    const std::vector<uint8_t> frame = Draw();
    // Place e from x + 152 - 20 e to x + 172 - 20 e, rows y + 9 to y + 31.
    const int digits[7] = {7, 6, 5, 4, 3, 2, 1};
    for (int e = 0; e < 7; ++e) {
        const int cx = 200 + 162 - 20 * e;
        EXPECT_TRUE(menutest::Near(At(frame, cx, 120), DigitColour(digits[e])))
            << e << std::hex << " " << At(frame, cx, 120);
        EXPECT_TRUE(menutest::Near(At(frame, cx - 8, 111), DigitColour(digits[e]))) << e;
    }
    // The frame's caps and middle above and beside the digits (rows y to y + 40).
    EXPECT_TRUE(menutest::Near(At(frame, 216, 120), fixture::MenuCounterFrameColour(0)))
        << std::hex << At(frame, 216, 120);
    EXPECT_TRUE(menutest::Near(At(frame, 300, 104), fixture::MenuCounterFrameColour(1)));
    EXPECT_TRUE(menutest::Near(At(frame, 380, 120), fixture::MenuCounterFrameColour(2)));
    EXPECT_EQ(Pixel(frame, 300, 143) & 0xFFFFFFu, 0u);
    EXPECT_EQ(Pixel(frame, 392, 120) & 0xFFFFFFu, 0u);
    // A value of 5 shows one digit; the places above it are the frame's middle.
    AL_SetCounterValue(5);
    AL_Counter.shown = 5;
    ExecTaskLevel(2);
    const std::vector<uint8_t> five = Draw();
    EXPECT_TRUE(menutest::Near(At(five, 362, 120), DigitColour(5)));
    EXPECT_TRUE(menutest::Near(At(five, 342, 120), fixture::MenuCounterFrameColour(1)))
        << std::hex << At(five, 342, 120);
}

TEST_F(RingCounterDraw, ARollingPlaceShowsTheOldDigitAboveTheNewOne) {
    g_counterTestRings = 0;
    ASSERT_NE(AL_CreateCounter(200.0f, 100.0f), nullptr);
    ExecTaskLevel(2);
    ExecTaskLevel(2);
    AL_SetCounterValue(5);
    ExecTaskLevel(2);  // 0 to 1: phase 1, t = 7
    ASSERT_EQ(AL_Counter.shown, 1);
    const std::vector<uint8_t> rolling = Draw();
    // The upper band y + 9 to y + 16 holds the 0, the lower y + 16 to y + 31 the 1.
    EXPECT_TRUE(menutest::Near(At(rolling, 362, 112), DigitColour(0))) << std::hex << At(rolling, 362, 112);
    EXPECT_TRUE(menutest::Near(At(rolling, 362, 125), DigitColour(1))) << std::hex << At(rolling, 362, 125);
    ExecTaskLevel(2);  // phase 2, t = 14
    const std::vector<uint8_t> later = Draw();
    EXPECT_TRUE(menutest::Near(At(later, 362, 120), DigitColour(0))) << std::hex << At(later, 362, 120);
    EXPECT_TRUE(menutest::Near(At(later, 362, 127), DigitColour(1)));
}

}  // namespace
