// Hint boxes, search boxes and the pause hints: the hint box's text or its
// placeholder and its wait for other windows; the search boxes' rest after a
// reading, the last hint, the missions without boxes; the pause hints' pages.
#include "src/object/o_hintbox.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "port/shell_state.h"
#include "src/land/c_colli.h"
#include "src/figure/brakkon/hunt_manager.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/frontend/message_window.h"
#include "src/object/stage_messages.h"
#include "src/player/player.h"
#include "src/player/player_input.h"
#include "src/kernel/sequence.h"
#include "src/object/set.h"
#include "src/kernel/task.h"
#include "src/kernel/text_surface.h"
#include "support/resource_tree.h"
#include "tools/fixture/stage_files_writer.h"

namespace {

// The measured width of a text as a window would show it.
int TextWidth(const char* text) {
    TextSurface* s = CreateTextSurface(text, TextLanguage, -1, -1);
    if (s == nullptr) return -1;
    const int w = s->textWidth;
    FreeTextSurface(s);
    return w;
}
int WindowTextWidth(Task* window) {
    const MessageWindow* m = MessageWindowOf(window);
    return m && m->surface ? m->surface->textWidth : -1;
}

class HintBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        CollisionResetAll();
        CurrentStage = 12;
        MissionNumber = 0;
        TwoPlayerMode = 0;
        SequenceState = 16;
        TextLanguage = 1;
        PlayerInputEnabled = 1;
        ResetSearchBoxState();
        for (int p = 0; p < kPlayerSlotCount; ++p) {
            PlayerTasks[p] = nullptr;
            PlayerObjectWorks[p] = nullptr;
            PlayerWorks[p] = nullptr;
        }
        player_ = CreateTaskWithWorks(kTaskWorkObject, kTaskLevelUnlinked, EmptyFunction, "FakePlayer");
        std::memset(static_cast<void*>(&work_), 0, sizeof work_);
        CollisionShape body{};
        body.form = kShapeSphere;
        body.a = 3.0f;
        CollisionInit(player_, &body, 1, 0);
        PlayerTasks[0] = player_;
        PlayerObjectWorks[0] = player_->objectWork;
        PlayerWorks[0] = &work_;
        EnablePlayerControl(0);
        savedTable_ = HintBoxMessageTable;
        savedCount_ = HintBoxMessageCount;
        StartMessageSystem();
    }
    void TearDown() override {
        StopMessageSystem();
        if (HintBoxMessageTable != savedTable_) FreeHintBoxMessages();
        HintBoxMessageTable = savedTable_;
        HintBoxMessageCount = savedCount_;
        FreeAllTasks();
        for (int p = 0; p < kPlayerSlotCount; ++p) {
            PlayerTasks[p] = nullptr;
            PlayerObjectWorks[p] = nullptr;
            PlayerWorks[p] = nullptr;
        }
        SweepDeferredFree(1);
        ResetSearchBoxState();
        MissionNumber = 0;
        SequenceState = 0;
        PauseOwner = 0;
        CurrentStage = 0;
        std::memset(MenuInput, 0, sizeof MenuInput);
    }
    static Task* Box(TaskCallback load, VxVector at, float scaleX = 0.0f) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, load, "BOX");
        t->objectWork->pos = at;
        t->objectWork->scale.x = scaleX;
        return t;
    }
    // Logic steps of the boxes and the search box manager.
    static void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            ExecTaskLevel(2);
            ExecTaskLevel(3);
            SweepDeferredFree(0);
        }
    }
    void Ask(VxVector at) {
        player_->objectWork->pos = at;
        work_.actionBytes[0] = kReadAction;
    }
    Task* player_ = nullptr;
    PlayerWork work_;
    MessageTable savedTable_ = nullptr;
    int32_t savedCount_ = -1;
};

TEST_F(HintBoxTest, HintBoxShowsItsTextOrThePlaceholderAndWaitsForOtherWindows) {
    // The stage's generated "bh" table: entry 1 is empty.
    const char* texts[3] = {"A", nullptr, "THE THIRD HINT OF THE BOX"};
    testtree::ResourceTree tree;
    tree.WriteData("bh0012e.prs",
                   fixture::MessageTableFile({std::string(texts[0]), std::nullopt, std::string(texts[2])}));
    HintBoxMessageTable = LoadLanguageFile("bh0012");
    ASSERT_NE(HintBoxMessageTable, nullptr);
    ASSERT_EQ(HintBoxMessageCount, 3);
    ASSERT_GT(TextWidth(texts[2]), TextWidth(texts[0]));
    ASSERT_NE(TextWidth(kHintBoxPlaceholder), TextWidth(texts[2]));
    struct Case {
        float scaleX;
        const char* want;
    } const cases[] = {
        {-2.7f, texts[2]},             // its absolute value, truncated
        {0.9f, texts[0]},              // entry 0
        {1.0f, kHintBoxPlaceholder},   // the empty entry
        {3.0f, kHintBoxPlaceholder},   // one past the table
        {-5.2f, kHintBoxPlaceholder},  // outside
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scaleX);
        Task* box = Box(HintBox, {0.0f, 0.0f, 0.0f}, c.scaleX);
        Step();  // the load
        Task* other = OpenMessageWindow(0, "OTHER", 0, TextLanguage);
        ASSERT_NE(other, nullptr);
        Ask({10.0f, 0.0f, 0.0f});
        Step(40);
        HintBoxWork* w = HintBoxWorkOf(box);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(box->objectWork->action, kBoxLifting);  // lifted, but another window is open
        EXPECT_EQ(w->window, nullptr);
        EXPECT_EQ(work_.actionBytes[0], 0);
        CloseMessageWindow(other);
        Step();
        ASSERT_NE(w->window, nullptr);
        EXPECT_EQ(box->objectWork->action, kBoxReading);
        EXPECT_EQ(MessageWindowOf(w->window)->frames, 180);
        EXPECT_EQ(MessageWindowOf(w->window)->type, 1);
        EXPECT_EQ(WindowTextWidth(w->window), TextWidth(c.want));
        EXPECT_EQ(PlayerControlEnabled[0], 0);
        // Closed: control back, a cool-down of 30 before the box may be read again.
        CloseMessageWindow(w->window);
        Step();
        EXPECT_EQ(PlayerControlEnabled[0], 1);
        EXPECT_EQ(box->objectWork->action, kBoxWaiting);
        EXPECT_EQ(box->objectWork->spare, 29);  // 30, then this frame's count
        FreeTask(box);
        SweepDeferredFree(0);
    }
}

TEST_F(HintBoxTest, ReadingOneSearchBoxRestsTheOthersFor301Frames) {
    StartTreasureHunt();
    ASSERT_NE(HuntManager, nullptr);
    ExecTaskLevel(1);
    Task* a = Box(SearchBox, {0.0f, 0.0f, 0.0f});
    Task* b = Box(SearchBox, {300.0f, 0.0f, 0.0f});
    Step(2);  // loads, then both offer
    ASSERT_EQ(a->objectWork->action, kBoxOffering);
    ASSERT_NE(PauseHintTask, nullptr);
    Ask({-10.0f, 0.0f, 0.0f});
    Step(25);
    HintBoxWork* wa = HintBoxWorkOf(a);
    HintBoxWork* wb = HintBoxWorkOf(b);
    ASSERT_NE(wa->window, nullptr);
    EXPECT_EQ(MessageWindowOf(wa->window)->frames, 120);
    EXPECT_EQ(WindowTextWidth(wa->window), TextWidth("NoText"));  // a manager without texts
    EXPECT_NE(PauseHintTexts[0], nullptr);
    // A rest started elsewhere while its window is open: a stays bright, b dims.
    StartSearchBoxRest();
    Step(10);
    EXPECT_EQ(wa->brightness, 1.0f);
    EXPECT_NEAR(wb->brightness, 0.4f, 1e-6);
    FreeTask(SearchBoxManager);
    Step(10);
    EXPECT_EQ(wb->brightness, 1.0f);
    // The window closes: the rest starts; a rises away and is gone for good.
    CloseMessageWindow(wa->window);
    Step();
    int resting = 1;  // the frame the rest started in
    while (IsSearchBoxResting() && resting < 1000) {
        ++resting;
        if (resting == 100) {
            EXPECT_NEAR(wb->brightness, 0.4f, 1e-6);
            Ask({290.0f, 0.0f, 0.0f});  // b cannot be read while resting
        }
        Step();
    }
    EXPECT_EQ(resting, 301);
    EXPECT_EQ(b->objectWork->action, kBoxOffering);
    EXPECT_EQ(wb->window, nullptr);
    int boxes = 0;  // a freed itself after its 60 frames of rising
    for (Task* t = TaskLevelHeads[2]; t; t = t->next == TaskLevelHeads[2] ? nullptr : t->next)
        boxes += t->exec == SearchBoxExec;
    EXPECT_EQ(boxes, 1);
    // Rested: b is read now.
    Step(25);
    EXPECT_NE(wb->window, nullptr);
}

TEST_F(HintBoxTest, AfterTheThirdHintTheOtherBoxesStayDimAndUnread) {
    StartTreasureHunt();
    ASSERT_NE(HuntManager, nullptr);
    ExecTaskLevel(1);
    HuntManager->hintLevel = 2;  // two hints read before
    Task* a = Box(SearchBox, {0.0f, 0.0f, 0.0f});
    Task* b = Box(SearchBox, {300.0f, 0.0f, 0.0f});
    Step(2);
    Ask({-10.0f, 0.0f, 0.0f});
    Step(25);
    HintBoxWork* wa = HintBoxWorkOf(a);
    ASSERT_NE(wa->window, nullptr);
    EXPECT_NE(PauseHintTexts[2], nullptr);  // the third slot
    EXPECT_EQ(SearchBoxLastHint, 1);
    CloseMessageWindow(wa->window);
    Step(400);
    EXPECT_EQ(SearchBoxManager, nullptr);
    EXPECT_NE(IsSearchBoxResting(), 0);
    HintBoxWork* wb = HintBoxWorkOf(b);
    EXPECT_NEAR(wb->brightness, 0.4f, 1e-6);
    Ask({290.0f, 0.0f, 0.0f});
    Step(40);
    EXPECT_EQ(wb->window, nullptr);
    EXPECT_EQ(b->objectWork->action, kBoxOffering);
}

TEST_F(HintBoxTest, InMissionsOneAndTwoSearchBoxesRemoveThemselvesAtLoad) {
    for (uint8_t mission : {0, 1, 2, 3}) {
        SCOPED_TRACE(int(mission));
        MissionNumber = mission;
        SetObjectSlot slot{};
        slot.flags = kSetSlotActive | kSetSlotLoaded;
        slot.unloadRangeSquared = 168100.0f;
        Task* box = Box(mission % 2 ? SearchBox : SearchBox2P, {0.0f, 0.0f, 0.0f});
        box->setEntry = &slot;
        slot.task = box;
        ExecTaskLevel(2);
        const bool removed = mission == 1 || mission == 2;
        EXPECT_EQ(slot.flags & (kSetSlotActive | kSetSlotLoaded), removed ? 0 : kSetSlotActive | kSetSlotLoaded);
        EXPECT_EQ(box->exec == SearchBoxExec, !removed);
        if (!removed) {
            box->setEntry = nullptr;
            FreeTask(box);
        }
        SweepDeferredFree(0);
    }
}

class PauseHintTest : public HintBoxTest {
protected:
    void SetUp() override {
        HintBoxTest::SetUp();
        StartTreasureHunt();
        ExecTaskLevel(1);
        ASSERT_NE(HuntManager, nullptr);
        HuntManager->hintLevel = 1;
        StartPauseHint();
        ASSERT_NE(PauseHintTask, nullptr);
        SequenceState = 17;
        PauseOwner = 1;
        CurrentViewportIndex = 0;
    }
    void Show(int frames = 1, uint32_t pressed = 0) {
        for (int i = 0; i < frames; ++i) {
            MenuInput[0].pressedWithDirections = i == 0 ? pressed : 0;
            MenuInput[0].heldWithDirections = i == 0 ? pressed : 0;
            PauseHintTask->display(PauseHintTask);
        }
    }
    static int Shown() { return WindowTextWidth(CurrentMessageWindow); }
};

TEST_F(PauseHintTest, OneTextIsShownOnceAndLeftUp) {
    PauseHintTexts[0] = "ONLY";
    Show();
    Task* window = CurrentMessageWindow;
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(MessageWindowOf(window)->frames, 0);
    EXPECT_EQ(MessageWindowOf(window)->type, 0);
    Show(400);
    EXPECT_EQ(CurrentMessageWindow, window);
    EXPECT_EQ(OpenMessageWindowCount(), 1);
    // Play resumes: the exec closes it.
    PauseHintTask->exec(PauseHintTask);
    EXPECT_EQ(OpenMessageWindowCount(), 0);
}

TEST_F(PauseHintTest, ThreeTextsRotateEvery180FramesAndPage) {
    const char* texts[3] = {"I", "SECOND PAGE", "THE THIRD PAGE OF HINTS"};
    for (int i = 0; i < 3; ++i) PauseHintTexts[i] = texts[i];
    const int w0 = TextWidth(texts[0]), w1 = TextWidth(texts[1]), w2 = TextWidth(texts[2]);
    ASSERT_LT(w0, w1);
    ASSERT_LT(w1, w2);
    Show();
    EXPECT_EQ(Shown(), w0);
    Show(179);
    EXPECT_EQ(Shown(), w0);
    Show();  // frame 180
    EXPECT_EQ(Shown(), w1);
    Show(180);
    EXPECT_EQ(Shown(), w2);
    Show(180);
    EXPECT_EQ(Shown(), w0);  // round again
    // Paging: 0x10000 forward, 0x20000 back; both held: nothing.
    Show(1, 0x10000u);
    Show();
    EXPECT_EQ(Shown(), w1);
    Show(1, 0x10000u);
    Show();
    EXPECT_EQ(Shown(), w2);
    Show(1, 0x20000u);
    Show();
    EXPECT_EQ(Shown(), w1);
    Show(1, 0x30000u);
    Show(5);
    EXPECT_EQ(Shown(), w1);
    // Without a hint read, or outside the pause, nothing is shown.
    CloseAllMessageWindows();
    HuntManager->hintLevel = 0;
    Show(200);
    EXPECT_EQ(OpenMessageWindowCount(), 0);
    HuntManager->hintLevel = 1;
    SequenceState = 16;
    Show(200);
    EXPECT_EQ(OpenMessageWindowCount(), 0);
}

TEST_F(PauseHintTest, PagingBackFromTheFirstPageWrapsTheUnsignedCounter) {
    const char* texts[3] = {"I", "SECOND PAGE", "THE THIRD PAGE OF HINTS"};
    for (int i = 0; i < 3; ++i) PauseHintTexts[i] = texts[i];
    Show();
    Show(1, 0x20000u);  // page 0 back: (0 - 1) x 180 as an unsigned 16-bit word
    EXPECT_EQ(PauseHintTask->objectWork->spare, uint16_t(65536 - 180));
    // 65356 is not a page start; the next one is 65520 = 364 x 180 (364 mod 3 = 1),
    // 164 frames on.
    Show(164);
    EXPECT_EQ(Shown(), TextWidth(texts[0]));
    Show();
    EXPECT_EQ(Shown(), TextWidth(texts[1]));
}

}  // namespace
