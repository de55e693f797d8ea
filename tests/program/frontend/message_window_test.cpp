// Message windows: one window at a time through the handle slot, timed and
// lasting windows, the card and save windows' sequence states, and a window
// drawn off-screen.
#include "src/frontend/message_window.h"

#include <gtest/gtest.h>

#include "src/kernel/game_flow.h"
#include "src/object/objects.h"
#include "src/kernel/sequence.h"
#include "src/sound/sound.h"
#include "src/kernel/task.h"
#include "src/kernel/text_surface.h"
#include "tests/support/play_session.h"
#include "tests/support/screen_scene.h"

namespace {

class MessageWindows : public ::testing::Test {
protected:
    void SetUp() override {
        testplay::ResetPlaySession();
        StartMessageSystem();
        slotsAtStart = FontSlotsInUse();
    }
    void TearDown() override {
        StopMessageSystem();
        FreeAllTasks();
        EXPECT_EQ(FontSlotsInUse(), slotsAtStart);
        testplay::ResetPlaySession();
    }
    static void Step(int n) {
        for (int i = 0; i < n; ++i) ExecTaskLevel(0);
    }
    int32_t slotsAtStart = 0;
};

TEST_F(MessageWindows, ASecondWindowClosesTheFirstAndClearsItsSlot) {
    Task* first = nullptr;
    Task* second = nullptr;
    ASSERT_NE(OpenMessageWindowEx(5, "first", 0, 1, &first, 0), nullptr);
    EXPECT_EQ(CurrentMessageWindow, first);
    ASSERT_NE(OpenMessageWindowEx(0, "second", 0, 1, &second, 0), nullptr);
    EXPECT_EQ(first, nullptr);
    EXPECT_EQ(CurrentMessageWindow, second);
    EXPECT_EQ(OpenMessageWindowCount(), 1);
}

TEST_F(MessageWindows, ZeroFramesStayOpenAndTimedWindowsCloseWithTheirSlot) {
    Task* lasting = nullptr;
    OpenMessageWindowEx(0, "stays", 0, 1, &lasting, 0);
    Step(1000);
    EXPECT_NE(lasting, nullptr);
    EXPECT_EQ(CurrentMessageWindow, lasting);

    Task* timed = nullptr;
    OpenMessageWindowEx(1, "timed", 600, 1, &timed, 1);
    ASSERT_NE(timed, nullptr);
    EXPECT_STREQ(timed->name, "EfMsgWnd0Exec_LevelUpDai");
    Step(599);
    EXPECT_NE(timed, nullptr);
    Step(1);
    EXPECT_EQ(timed, nullptr);
    EXPECT_EQ(CurrentMessageWindow, nullptr);
    Step(2);
    EXPECT_EQ(OpenMessageWindowCount(), 0);
}

// The opener a stage init puts into stage hook slot 0, called through the hook
// as the stages call it, opens a timed window of the type it is given.
TEST_F(MessageWindows, TheStageHookOpenerOpensATimedWindow) {
    StageHooks[0] = reinterpret_cast<StageHook>(&OpenMessageWindowHook);
    using Opener = Task* (*)(int32_t, const char*, int32_t, int32_t);
    Task* window = reinterpret_cast<Opener>(StageHooks[0])(2, "hint", 300, 1);
    StageHooks[0] = nullptr;
    ASSERT_NE(window, nullptr);
    ASSERT_NE(MessageWindowOf(window), nullptr);
    EXPECT_EQ(MessageWindowOf(window)->type, 2);
    EXPECT_EQ(OpenMessageWindowCount(), 1);
    Step(301);
    EXPECT_EQ(OpenMessageWindowCount(), 0);
}

TEST_F(MessageWindows, StoppedSystemOpensNothing) {
    StopMessageSystem();
    Task* slot = nullptr;
    EXPECT_EQ(OpenMessageWindow(2, "x", 300, 1), nullptr);
    EXPECT_EQ(OpenMessageWindowEx(0, "x", 0, 1, &slot, 0), nullptr);
    EXPECT_EQ(slot, nullptr);
}

TEST_F(MessageWindows, CardWindowsSetTheSequenceStates) {
    struct Open {
        int8_t level;
        int16_t state;
    } const opens[] = {{0, 25}, {4, 25}, {5, 26}};
    for (const Open& o : opens) {
        CardWarningLevel = o.level;
        OpenCardWarningWindow();
        EXPECT_EQ(SequenceState, o.state) << int(o.level);
        EXPECT_EQ(CardWarningActive, 1);
    }
    OpenSaveErrorWindow();
    EXPECT_EQ(SequenceState, 22);
    OpenCardDuringSaveWindow();
    EXPECT_EQ(SequenceState, 24);
    EXPECT_EQ(OpenMessageWindowCount(), 1);  // one card window at a time

    struct Close {
        uint8_t owner;
        int16_t state;
        uint8_t ownerAfter;
    } const closes[] = {{1, 17, 1}, {2, 17, 2}, {0, 16, 0}, {3, 16, 0}};
    for (const Close& c : closes) {
        OpenCardWarningWindow();
        PauseOwner = c.owner;
        MessageSoundPause = 1;
        CloseCardWindow();
        EXPECT_EQ(SequenceState, c.state) << int(c.owner);
        EXPECT_EQ(PauseOwner, c.ownerAfter);
        EXPECT_EQ(MessageSoundPause, 0);
        EXPECT_EQ(OpenMessageWindowCount(), 0);
    }
    CardWarningLevel = 0;
    CardWarningActive = 0;
    PauseOwner = 0;
}

class MessageWindowDraw : public screentest::ScreenScene {};

TEST_F(MessageWindowDraw, AWindowDrawsItsBoxAndTextCentred) {
    testplay::ResetPlaySession();
    StartMessageSystem();
    Task* w = OpenMessageWindow(0, "MESSAGE", 0, 1);
    ASSERT_NE(w, nullptr);
    DrawMessageWindow();
    const auto frame = Frame();
    // Box (0xC0203060 over black) just above the text at y 360, centred on x 320.
    EXPECT_TRUE(screentest::NearColor(Pixel(frame, 320, 355) | 0xFF000000u, 0xFF182448u, 6))
        << std::hex << Pixel(frame, 320, 355);
    int white = 0, leftMost = 640, rightMost = 0;
    for (int y = 360; y < 380; ++y)
        for (int x = 0; x < 640; ++x)
            if (screentest::NearColor(Pixel(frame, x, y) | 0xFF000000u, 0xFFFFFFFFu, 10)) {
                ++white;
                leftMost = std::min(leftMost, x);
                rightMost = std::max(rightMost, x);
            }
    EXPECT_GT(white, 20);
    EXPECT_NEAR((leftMost + rightMost) / 2, 320, 4);
    // Nothing far from the window.
    EXPECT_EQ(Pixel(frame, 320, 100) & 0x00FFFFFFu, 0u);
    StopMessageSystem();
    FreeAllTasks();
    testplay::ResetPlaySession();
}

}  // namespace
