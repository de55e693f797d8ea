// The menu widgets driven frame by frame through their controllers: how long
// each grows, which ones light up under the cursor, a close request in the
// middle of opening, the menu bars' opening and closing order, a confirmed
// bar, and widgets left without a controller.
#include "src/pomu/menu/menu_widgets.h"

#include <gtest/gtest.h>

#include <functional>

#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "tests/support/object_kernel_hooks.h"

namespace {

struct WidgetMenu {
    int32_t busy = 0, closeRequest = 0, cursor = 0, subState = 0;
    MenuController controller{&busy, &closeRequest, &cursor, &subState};
};

class MenuWidgetsTest : public ::testing::Test {
protected:
    void SetUp() override {
        hooks_.Install();
        FreeAllTasks();
        CaveMenuController = &cave_.controller;
        OdekakeMenuController = &odekake_.controller;
    }
    void TearDown() override {
        CaveMenuController = nullptr;
        OdekakeMenuController = nullptr;
        FreeAllTasks();
        SweepDeferredFree(1);
        hooks_.Restore();
    }
    // One frame of the widgets as their menus run them: busy cleared first.
    void Frame() {
        cave_.busy = odekake_.busy = 0;
        ExecTaskLevel(3);
    }
    // The task that holds a widget's work, or null once it is gone.
    static Task* TaskOf(const MenuWidgetWork* w) {
        Task* head = TaskLevelHeads[3];
        if (head == nullptr) return nullptr;
        Task* t = head;
        do {
            if (reinterpret_cast<const void*>(t->objectWork) == w) return t;
            t = t->next;
        } while (t != nullptr && t != head);
        return nullptr;
    }
    // Frames until the widget's state is `state` (at most `limit`).
    int RunUntil(const MenuWidgetWork* w, uint8_t state, int limit = 400) {
        int n = 0;
        while (w->state != state && n < limit) {
            Frame();
            ++n;
        }
        return n;
    }
    WidgetMenu cave_, odekake_;
    sampletest::ObjectKernelHooks hooks_;
};

TEST_F(MenuWidgetsTest, EachCaveWidgetGrowsForItsOwnNumberOfFramesAfterTwentyOneOfWaiting) {
    // Back button 16 a frame past 112: 8 frames; arrow one piece a frame to
    // 13: 13 frames; welcome bar 32 a frame past 432: 14 frames.
    struct Case {
        const char* name;
        std::function<MenuWidgetWork*()> make;
        int growFrames;
        float width;
        int length;
    };
    const Case cases[] = {
        {"back button", [] { return BackButtonExecutor(320.0f, 400.0f); }, 8, 112.0f, 0},
        {"arrow", [] { return CaveArrowExecutor(320.0f, 128.0f, 0); }, 13, 0.0f, 13},
        {"welcome", [] { return WelcomeExecutor(320.0f, 56.0f); }, 14, 432.0f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreeAllTasks();
        MenuWidgetWork* w = c.make();
        ASSERT_NE(w, nullptr);
        // The wait: the counter must exceed the delay of 20.
        EXPECT_EQ(RunUntil(w, kWidgetGrow), 21);
        EXPECT_EQ(RunUntil(w, kWidgetFadeIn), c.growFrames);
        EXPECT_EQ(w->width, c.width);
        EXPECT_EQ(int(w->length), c.length);
        EXPECT_EQ(w->alpha, 0.0f);
        EXPECT_EQ(cave_.busy, 1);
        RunUntil(w, kWidgetIdle);
        EXPECT_EQ(w->alpha, 1.0f);
        Frame();
        EXPECT_EQ(cave_.busy, 0) << "a settled widget is not busy";
    }
}

TEST_F(MenuWidgetsTest, TheBackButtonAndArrowsLightExactlyWhileTheCursorIsTheirIndexTheWelcomeBarNever) {
    MenuWidgetWork* back = BackButtonExecutor(320.0f, 400.0f);
    MenuWidgetWork* welcome = WelcomeExecutor(320.0f, 56.0f);
    MenuWidgetWork* arrow0 = CaveArrowExecutor(320.0f, 128.0f, 0);
    MenuWidgetWork* arrow1 = CaveArrowExecutor(320.0f, 184.0f, 1);
    ASSERT_TRUE(back && welcome && arrow0 && arrow1);
    cave_.cursor = 7;  // on none of them while they open
    for (int i = 0; i < 80; ++i) Frame();
    struct Case {
        int32_t cursor;
        bool back, arrow0, arrow1;
    };
    const Case cases[] = {{2, true, false, false},
                          {0, false, true, false},
                          {1, false, false, true},
                          {2, true, false, false},
                          {5, false, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cursor);
        cave_.cursor = c.cursor;
        Frame();
        EXPECT_EQ(back->state, c.back ? kWidgetLit : kWidgetIdle);
        EXPECT_EQ(arrow0->state, c.arrow0 ? kWidgetLit : kWidgetIdle);
        EXPECT_EQ(arrow1->state, c.arrow1 ? kWidgetLit : kWidgetIdle);
        EXPECT_EQ(welcome->state, kWidgetIdle);
        EXPECT_EQ(cave_.busy, 0);
    }
    // The back button's pulse rises 0.05 a frame while lit and falls when not.
    cave_.cursor = 2;
    for (int i = 0; i < 30; ++i) Frame();
    EXPECT_EQ(back->pulse, 1.0f);
    cave_.cursor = 0;
    for (int i = 0; i < 30; ++i) Frame();
    EXPECT_EQ(back->pulse, 0.0f);
}

TEST_F(MenuWidgetsTest, ACloseWhileOpeningClosesFromTheWidthAndAlphaReached) {
    // The close is seen after the frame's own step: in state 1 after the 4th
    // step the width is 64, in state 2 after the 6th the alpha is 0.3. Then 30
    // frames of waiting; alpha falls 0.08 a frame, the width 20 a frame.
    struct Case {
        uint8_t state;
        int steps;  // steps of the state before the request
        float width, alpha;
        int fadeFrames, shrinkFrames;
    };
    const Case cases[] = {
        {kWidgetGrow, 3, 64.0f, 0.0f, 1, 4},     // 64 44 24 4 -16
        {kWidgetFadeIn, 5, 112.0f, 0.3f, 4, 6},  // 0.3 0.22 0.14 0.06 -0.02; 112 ... 12 -8
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.state));
        FreeAllTasks();
        cave_.closeRequest = 0;
        MenuWidgetWork* w = BackButtonExecutor(320.0f, 400.0f);
        ASSERT_NE(w, nullptr);
        RunUntil(w, c.state);
        for (int i = 0; i < c.steps; ++i) Frame();
        ASSERT_EQ(w->state, c.state);
        cave_.closeRequest = 1;
        Frame();
        ASSERT_EQ(w->state, kWidgetCloseWait);
        EXPECT_EQ(w->width, c.width);
        EXPECT_NEAR(w->alpha, c.alpha, 1e-5f);
        EXPECT_EQ(RunUntil(w, kWidgetFadeOut), 31);
        EXPECT_EQ(RunUntil(w, kWidgetShrink), c.fadeFrames);
        EXPECT_EQ(RunUntil(w, kWidgetFree), c.shrinkFrames);
        EXPECT_EQ(w->width, 0.0f);
        Task* task = TaskOf(w);
        ASSERT_NE(task, nullptr);
        Frame();  // state 9: the exec becomes FreeTask
        EXPECT_EQ(task->exec, &FreeTask);
        Frame();
        EXPECT_EQ(TaskOf(w), nullptr);
        EXPECT_EQ(cave_.busy, 0);
    }
}

TEST_F(MenuWidgetsTest, MenuBarsOpenInTheOrderOfTheirDelaysAndTheLaterOneClosesFirst) {
    const int32_t available[2] = {1, 1};
    MenuWidgetWork* first = MainMenuBarExecutor(0, 320.0f, 38, 209.0f, &available[0]);
    MenuWidgetWork* second = MainMenuBarExecutor(1, 320.0f, 46, 265.0f, &available[1]);
    ASSERT_TRUE(first && second);
    int opened[2] = {0, 0}, closed[2] = {0, 0};
    int frame = 0;
    odekake_.cursor = 5;
    for (; frame < 120; ++frame) {
        Frame();
        if (opened[0] == 0 && first->state == kWidgetGrow) opened[0] = frame + 1;
        if (opened[1] == 0 && second->state == kWidgetGrow) opened[1] = frame + 1;
    }
    // The counter exceeds the delay on frame delay + 1.
    EXPECT_EQ(opened[0], 39);
    EXPECT_EQ(opened[1], 47);
    ASSERT_EQ(first->state, kWidgetIdle);
    ASSERT_EQ(second->state, kWidgetIdle);
    EXPECT_EQ(first->width, 184.0f);
    odekake_.closeRequest = 1;
    const int request = frame + 1;
    for (; frame < 400 && (closed[0] == 0 || closed[1] == 0); ++frame) {
        Frame();
        // Busy from the request's own frame on, so the menu waits for them.
        if (closed[1] == 0) EXPECT_EQ(odekake_.busy, 1) << frame;
        if (closed[0] == 0 && first->state == kWidgetFadeOut) closed[0] = frame + 1;
        if (closed[1] == 0 && second->state == kWidgetFadeOut) closed[1] = frame + 1;
    }
    // Waits of 80 - 38 and 80 - 46 frames past the request's frame.
    EXPECT_EQ(closed[0] - request, 43);
    EXPECT_EQ(closed[1] - request, 35);
}

TEST_F(MenuWidgetsTest, TheBarUnderTheCursorIsChosenWhenTheMenuConfirmsTheOtherIsNot) {
    const int32_t available[2] = {0, 1};
    MenuWidgetWork* bars[2] = {MainMenuBarExecutor(0, 320.0f, 38, 209.0f, &available[0]),
                               MainMenuBarExecutor(1, 320.0f, 46, 265.0f, &available[1])};
    ASSERT_TRUE(bars[0] && bars[1]);
    odekake_.cursor = 1;
    for (int i = 0; i < 120; ++i) Frame();
    EXPECT_EQ(bars[0]->state, kWidgetIdle);
    EXPECT_EQ(bars[1]->state, kWidgetLit);
    EXPECT_EQ(odekake_.busy, 0);
    odekake_.subState = 4;
    Frame();
    EXPECT_EQ(bars[1]->state, kWidgetChosen);
    EXPECT_EQ(bars[1]->selected, 1);
    EXPECT_EQ(bars[0]->selected, 0);
    EXPECT_EQ(odekake_.busy, 1) << "a chosen bar keeps the menu waiting";
    odekake_.subState = 5;
    odekake_.cursor = 0;
    for (int i = 0; i < 5; ++i) Frame();
    EXPECT_EQ(bars[1]->state, kWidgetChosen) << "it stays chosen";
}

TEST_F(MenuWidgetsTest, AWidgetWithoutItsControllerFreesItselfOnItsNextExec) {
    struct Case {
        const char* name;
        std::function<MenuWidgetWork*()> make;
        bool cave;
    };
    const int32_t available = 1;
    const Case cases[] = {
        {"welcome", [] { return WelcomeExecutor(320.0f, 56.0f); }, true},
        {"back button", [] { return BackButtonExecutor(320.0f, 400.0f); }, true},
        {"arrow", [] { return CaveArrowExecutor(320.0f, 128.0f, 1); }, true},
        {"title", [] { return LargeTitleBarExecutor(650.0f, 0, 66.0f); }, false},
        {"menu bar", [&] { return MainMenuBarExecutor(0, 320.0f, 38, 209.0f, &available); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreeAllTasks();
        CaveMenuController = &cave_.controller;
        OdekakeMenuController = &odekake_.controller;
        MenuWidgetWork* w = c.make();
        ASSERT_NE(w, nullptr);
        for (int i = 0; i < 30; ++i) Frame();  // opening
        Task* task = TaskOf(w);
        ASSERT_NE(task, nullptr);
        EXPECT_NE(task->exec, &FreeTask);
        (c.cave ? CaveMenuController : OdekakeMenuController) = nullptr;
        Frame();
        EXPECT_EQ(task->exec, &FreeTask);
        EXPECT_EQ(cave_.busy + odekake_.busy, 0) << "a widget without a controller writes nothing";
        Frame();
        EXPECT_EQ(TaskOf(w), nullptr);
    }
}

TEST_F(MenuWidgetsTest, TheTitleBarSlidesInToBelowEightyEightGrowsAndFadesThenLeavesPastSixHundredFifty) {
    MenuWidgetWork* w = LargeTitleBarExecutor(650.0f, 0, 66.0f);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(RunUntil(w, 1), 1);
    // x += (88 - x) 0.1 - 2 from 650 until below 88, in single precision.
    float x = 650.0f;
    int slide = 0;
    while (!(x < 88.0f)) {
        x += (88.0f - x) * 0.1f - 2.0f;
        ++slide;
    }
    EXPECT_EQ(RunUntil(w, 2), slide);
    EXPECT_EQ(w->x, x);
    RunUntil(w, 4);
    EXPECT_EQ(w->width, 1.0f);
    EXPECT_EQ(w->alpha, 1.0f);
    Frame();
    EXPECT_EQ(odekake_.busy, 0);
    odekake_.closeRequest = 1;
    Frame();
    EXPECT_EQ(w->state, 7);
    EXPECT_EQ(odekake_.busy, 1);
    RunUntil(w, 10);
    EXPECT_EQ(w->alpha, 0.0f);
    EXPECT_EQ(w->width, 0.0f);
    // x += 3 - (88 - x) 0.08 until past 650.
    float out = w->x;
    int leave = 0;
    while (!(out > 650.0f)) {
        out += 3.0f - (88.0f - out) * 0.08f;
        ++leave;
    }
    EXPECT_EQ(RunUntil(w, 11), leave);
    Task* task = TaskOf(w);
    Frame();
    EXPECT_EQ(task->exec, &FreeTask);
}

}  // namespace
