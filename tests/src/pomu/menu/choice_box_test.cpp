// The yes/no box takes pad 0's menu presses from the real pads, and during
// demo playback from the demo's frame of player 0 (its pressed mask and the
// stick's new direction presses) in their place. Its task lives while a use is
// held; opening sets entry 0; up and down move within the two rows (silently
// at the ends) and confirm closes it with the lit answer.
#include "src/pomu/menu/choice_box.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "src/kernel/file_ctl.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/task.h"
#include "src/player/player_input.h"
#include "src/player/score.h"
#include "tests/support/object_kernel_hooks.h"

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

// The box's uses, its opening and its answer, the sounds heard through its
// effect player.
std::vector<int32_t> g_choiceEffects;

class ChoiceBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        hooks_.Install();
        FreeAllTasks();
        ResetPlayerInput();
        DemoMode = 0;
        std::memset(ChoiceBoxes, 0, sizeof ChoiceBoxes);
        ChoiceBoxUsers = 0;
        ChoiceBoxTask = nullptr;
        savedEffect_ = ChoiceBoxEffectPlayer;
        g_choiceEffects.clear();
        ChoiceBoxEffectPlayer = [](int32_t effect) { g_choiceEffects.push_back(effect); };
    }
    void TearDown() override {
        ChoiceBoxEffectPlayer = savedEffect_;
        std::memset(ChoiceBoxes, 0, sizeof ChoiceBoxes);
        ChoiceBoxUsers = 0;
        ChoiceBoxTask = nullptr;
        FreeAllTasks();
        SweepDeferredFree(1);
        ResetPlayerInput();
        hooks_.Restore();
    }
    static bool OnLevel2(const Task* task) {
        Task* head = TaskLevelHeads[2];
        if (head == nullptr) return false;
        Task* t = head;
        do {
            if (t == task) return true;
            t = t->next;
        } while (t != nullptr && t != head);
        return false;
    }
    void (*savedEffect_)(int32_t) = nullptr;
    sampletest::ObjectKernelHooks hooks_;
};

TEST_F(ChoiceBoxTest, TheFirstUseMakesTheTaskAndTheLastOfTwoFreesIt) {
    ASSERT_TRUE(AL_ChoiceBoxAcquire());
    Task* task = ChoiceBoxTask;
    ASSERT_NE(task, nullptr);
    EXPECT_STREQ(task->name, "FExec");
    EXPECT_EQ(task->exec, &FExec);
    ASSERT_TRUE(AL_ChoiceBoxAcquire());
    EXPECT_EQ(ChoiceBoxTask, task) << "the second use shares the task";
    EXPECT_EQ(ChoiceBoxUsers, 2);
    ExecTaskLevel(2);
    EXPECT_EQ(task->display3, &FExecDisplay);
    AL_ChoiceBoxRelease();
    EXPECT_EQ(task->exec, &FExec) << "one user still holds it";
    ExecTaskLevel(2);
    EXPECT_TRUE(OnLevel2(task));
    AL_ChoiceBoxRelease();
    EXPECT_EQ(ChoiceBoxTask, nullptr);
    EXPECT_EQ(task->exec, &FreeTask);
    ExecTaskLevel(2);
    EXPECT_FALSE(OnLevel2(task));
    AL_ChoiceBoxRelease();  // one too many: nothing
    EXPECT_EQ(ChoiceBoxUsers, 0);
}

// An area's sweep frees the task while a user still holds it (before or
// after its first frame): the pointer goes with it and the next use makes a
// new task.
TEST_F(ChoiceBoxTest, ATaskFreedByOthersIsForgottenAndTheNextUseMakesANewOne) {
    for (const bool ran : {false, true}) {
        SCOPED_TRACE(ran);
        ASSERT_TRUE(AL_ChoiceBoxAcquire());
        ASSERT_NE(ChoiceBoxTask, nullptr);
        if (ran) ExecTaskLevel(2);
        FreeAllTasks();
        EXPECT_EQ(ChoiceBoxTask, nullptr);
        ASSERT_TRUE(AL_ChoiceBoxAcquire());
        ASSERT_NE(ChoiceBoxTask, nullptr);
        EXPECT_TRUE(OnLevel2(ChoiceBoxTask));
        AL_ChoiceBoxRelease();
        AL_ChoiceBoxRelease();
        ExecTaskLevel(2);
        EXPECT_EQ(ChoiceBoxUsers, 0);
    }
}

TEST_F(ChoiceBoxTest, OpeningSetsEntryZeroOpenShownTakingInputOnTheFirstRow) {
    ChoiceBoxes[0].answer = 1;
    ChoiceBoxes[1] = {1, 1, 1, 1, 5.0f, 6.0f, 7.0f};
    AL_OpenChoiceBox(80.0f, 240.0f, 120.0f);
    const ChoiceBox& b = ChoiceBoxes[0];
    EXPECT_EQ(b.open, 1);
    EXPECT_EQ(b.shown, 1);
    EXPECT_EQ(b.input, 1);
    EXPECT_EQ(b.answer, 0);
    EXPECT_EQ(b.x, 80.0f);
    EXPECT_EQ(b.y, 240.0f);
    EXPECT_EQ(b.width, 120.0f);
    EXPECT_EQ(ChoiceBoxes[1].x, 5.0f) << "only entry 0 is opened";
}

TEST_F(ChoiceBoxTest, UpAndDownMoveWithinTheTwoRowsAndConfirmClosesWithTheLitAnswer) {
    struct Case {
        int8_t answer;
        uint32_t pressed;
        int8_t after;
        uint8_t open;
        std::vector<int32_t> effects;
    };
    const Case cases[] = {
        {0, 0x10, 0, 1, {}},        // up on the first row: nothing, silently
        {1, 0x20, 1, 1, {}},        // down on the second row: the same
        {0, 0x20, 1, 1, {0x8000}},  // down
        {1, 0x10, 0, 1, {0x8000}},  // up
        {0, 0x04, 0, 0, {0x1007}},  // confirm in the frame it is pressed
        {1, 0x04, 1, 0, {0x1007}},
        {0, 0x24, 1, 0, {0x8000, 0x1007}},  // down and confirm in one frame: the row lit then
    };
    Task task{};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.answer) << " " << c.pressed);
        AL_OpenChoiceBox(80.0f, 240.0f, 120.0f);
        ChoiceBoxes[0].answer = c.answer;
        g_choiceEffects.clear();
        MenuPressed[0] = c.pressed;
        FExec(&task);
        EXPECT_EQ(ChoiceBoxes[0].answer, c.after);
        EXPECT_EQ(ChoiceBoxes[0].open, c.open);
        EXPECT_EQ(g_choiceEffects, c.effects);
    }
    // A closed box, and an open one not taking input, ignore the pad.
    for (uint8_t open : {uint8_t(0), uint8_t(1)}) {
        AL_OpenChoiceBox(80.0f, 240.0f, 120.0f);
        ChoiceBoxes[0].open = open;
        ChoiceBoxes[0].input = uint8_t(1 - open);
        g_choiceEffects.clear();
        MenuPressed[0] = 0x24;
        FExec(&task);
        EXPECT_EQ(ChoiceBoxes[0].answer, 0) << int(open);
        EXPECT_TRUE(g_choiceEffects.empty()) << int(open);
    }
}

}  // namespace
