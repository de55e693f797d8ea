// The yes/no box takes pad 0's menu presses from the real pads, and during
// demo playback from the demo's frame of player 0 (its pressed mask and the
// stick's new direction presses) in their place.
#include "src/pomu/menu/choice_box.h"

#include <gtest/gtest.h>

#include <cstring>

#include "src/kernel/file_ctl.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/task.h"
#include "src/player/player_input.h"
#include "src/player/score.h"

namespace {

class ChoiceBoxInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetPlayerInput();
        DemoMode = 0;
        StageLogicFrames = 40;
        std::memset(&DemoInputBuffer[0], 0, sizeof(DemoFrame) * 64);
        std::memset(ChoiceBoxes, 0, sizeof ChoiceBoxes);
        savedEffect_ = ChoiceBoxEffectPlayer;
        ChoiceBoxEffectPlayer = [](int32_t) {};
        // The exit gate takes control away while it asks.
        PlayerControlEnabled[0] = 0;
        AL_OpenChoiceBox(120.0f, 218.0f, 400.0f);
    }
    void TearDown() override {
        ChoiceBoxEffectPlayer = savedEffect_;
        DemoMode = 0;
        StageLogicFrames = 0;
        std::memset(&DemoInputBuffer[0], 0, sizeof(DemoFrame) * 64);
        std::memset(ChoiceBoxes, 0, sizeof ChoiceBoxes);
        ResetPlayerInput();
    }

    // One step of demo playback on the current frame, then the box's step;
    // the real pads say `padPressed` all along.
    void PlayStep(uint32_t demoPressed, int16_t stickY, uint32_t padPressed) {
        DemoFrame& frame = DemoInputBuffer[StageLogicFrames];
        frame.pressed[0] = demoPressed;
        frame.held[0] = demoPressed;
        frame.stickY[0] = stickY;
        DemoInputStep();
        MenuPressed[0] = padPressed;
        FExec(&task_);
        ++StageLogicFrames;
    }

    Task task_{};
    void (*savedEffect_)(int32_t) = nullptr;
};

TEST_F(ChoiceBoxInputTest, DuringPlaybackTheDemosPressesAnswerAndThePadsAreIgnored) {
    DemoMode = 1;
    // The pads confirm; the demo moves down onto the second row.
    PlayStep(0x20, 0, 0x04);
    EXPECT_EQ(ChoiceBoxes[0].open, 1);
    EXPECT_EQ(ChoiceBoxes[0].answer, 1);
    // The pads move up; the demo does nothing.
    PlayStep(0, 0, 0x10);
    EXPECT_EQ(ChoiceBoxes[0].open, 1);
    EXPECT_EQ(ChoiceBoxes[0].answer, 1);
    // The demo confirms: "no".
    PlayStep(0x04, 0, 0);
    EXPECT_EQ(ChoiceBoxes[0].open, 0);
    EXPECT_EQ(ChoiceBoxes[0].answer, 1);
}

TEST_F(ChoiceBoxInputTest, DuringPlaybackAStickPastThirtyNineIsOneNewDirectionPress) {
    DemoMode = 1;
    // Down 39 is not yet a direction; down 40 is.
    PlayStep(0, 39, 0);
    EXPECT_EQ(ChoiceBoxes[0].answer, 0);
    PlayStep(0, 40, 0);
    EXPECT_EQ(ChoiceBoxes[0].answer, 1);
    // The stick still down with the up button: only the up is new (a second
    // down would bring the row back to 1).
    PlayStep(0x10, 72, 0);
    EXPECT_EQ(ChoiceBoxes[0].answer, 0);
    // Let go, then up past -39: up at row 0 stays; down again is new.
    PlayStep(0, 0, 0);
    PlayStep(0, -40, 0);
    EXPECT_EQ(ChoiceBoxes[0].answer, 0);
    PlayStep(0, 72, 0);
    EXPECT_EQ(ChoiceBoxes[0].answer, 1);
    EXPECT_EQ(ChoiceBoxes[0].open, 1);
}

TEST_F(ChoiceBoxInputTest, OutsidePlaybackTheBoxReadsTheRealPads) {
    // Recording (2) and no demo (0) both leave the box to the pads: the
    // demo's frame says confirm, the pads say down, then confirm.
    for (uint8_t mode : {uint8_t(0), uint8_t(2)}) {
        SCOPED_TRACE(int(mode));
        DemoMode = mode;
        AL_OpenChoiceBox(120.0f, 218.0f, 400.0f);
        DemoInputBuffer[StageLogicFrames].pressed[0] = 0x04;
        MenuPressed[0] = 0x20;
        FExec(&task_);
        EXPECT_EQ(ChoiceBoxes[0].open, 1);
        EXPECT_EQ(ChoiceBoxes[0].answer, 1);
        EXPECT_EQ(DemoMenuPressed(0), 0u);
        MenuPressed[0] = 0x04;
        FExec(&task_);
        EXPECT_EQ(ChoiceBoxes[0].open, 0);
        EXPECT_EQ(ChoiceBoxes[0].answer, 1);
    }
}

TEST_F(ChoiceBoxInputTest, TheDemosPressesAreEachPlayersOwnAndEndWithTheDemo) {
    DemoMode = 1;
    DemoFrame& frame = DemoInputBuffer[StageLogicFrames];
    frame.pressed[0] = 0x04;
    frame.pressed[1] = 0x02;
    frame.stickX[1] = -72;
    DemoInputStep();
    EXPECT_EQ(DemoMenuPressed(0), 0x04u);
    EXPECT_EQ(DemoMenuPressed(1), 0x02u | 0x40u);  // B and a new left
    EXPECT_EQ(DemoMenuPressed(2), 0u);
    EXPECT_EQ(DemoMenuPressed(-1), 0u);
    // Past the demo's last frame nothing is pressed.
    StageLogicFrames = uint32_t(DemoFrameCount);
    DemoInputStep();
    EXPECT_EQ(DemoMenuPressed(0), 0u);
    EXPECT_EQ(DemoMenuPressed(1), 0u);
    DemoMode = 0;
    DemoBufferExhausted = 0;
}

}  // namespace
