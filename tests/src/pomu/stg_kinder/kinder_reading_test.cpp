// The reading room, driven frame by frame: the menu's descriptions and its
// way out to the corridor, the topic list's cursor, scroll and cancel, the
// back entry, the reader's pages (topic 20's end, an empty page left out, the
// waits), its buttons at the first and last topic and the cursor skipping
// the missing one, previous and next moving the list, a missing message file
// and the blocks given back when the room goes.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "port/pad.h"
#include "port/shell_state.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/player/player_input.h"
#include "src/pomu/al_font.h"
#include "src/pomu/al_msgwin.h"
#include "src/pomu/stg_kinder/kinder_master.h"
#include "src/pomu/stg_kinder/kinder_reading.h"
#include "src/pomu/stg_kinder/kinder_windows.h"
#include "src/sound/sound.h"
#include "tests/support/kinder_room_test.h"
#include "tests/support/kinder_window_text.h"
#include "tests/support/menu_effect_rows.h"
#include "tests/support/resource_tree.h"
#include "tools/fixture/sample_garden_text.h"
#include "tools/fixture/sample_kinder_reading.h"

namespace {

constexpr uint32_t kPrUp = 0x10, kPrDown = 0x20, kPrLeft = 0x40, kPrRight = 0x80;
constexpr uint32_t kPrConfirm = 0x04, kPrCancel = 0x02, kPrJump = 0x400;
constexpr int32_t kPrCursorSound = 0x8000, kPrConfirmSound = 0x1007, kPrBackSound = 0x100A;

// The characters a window shows or has queued to show after its last queued
// clear (its glyphs' codes, spaces left out): the fixture's texts carry their
// number as "<n>".
std::string PrWindowText(const AL_MsgWin* w) {
    std::string out;
    // What is shown before a clear goes.
    kindertest::KinderWindowTexts(
        w, [&out](const std::string& text) { out += text; }, [&out] { out.clear(); });
    return out;
}
bool PrShows(const AL_MsgWin* w, int n) {
    return PrWindowText(w).find("<" + std::to_string(n) + ">") != std::string::npos;
}

class KinderReadingRoom : public soundtest::KinderRoomDriver<KinderReadingContext, KinderReadingContextOf, kPrJump> {
protected:
    void SetUp() override {
        KinderRoomTest::SetUp();
        for (const char* folder : {"Message", "MessageK"})
            tree_.WriteData(std::string(folder) + "/MsgAlKinderPr_e.prs",
                            fixture::GardenMessageFile(fixture::KinderPrTexts(1)));
    }
    void Start() {
        room_ = CreateTaskWithWorks(kTaskWorkObject, 2, KinderReadingRoomExec, "KinderReadingTestRoom");
        ASSERT_NE(room_, nullptr);
    }
    // The menu open and past its first step.
    bool ToMenu() {
        return RunTo(kKinderReadingMenu) && RunUntil([&] { return C()->menuCursor >= 0; });
    }
    // The list open (from the menu's first row) and past its first step.
    bool ToList() {
        if (!ToMenu()) return false;
        Frame(kPrConfirm);
        return RunTo(kKinderReadingList) && RunUntil([&] { return C()->listCursor >= 0; });
    }
    // Through the reader's title and pages (action ends each page's wait)
    // until its buttons take input.
    bool ToButtons() {
        return RunUntil([&] { return C()->readerClosed == 0 && C()->readerStep == 3; }, 2000, kPrConfirm);
    }
    // The values of the reader's buttons.
    std::set<int> ReaderButtons() {
        std::set<int> values;
        Task* holder = C()->buttonHolder;
        if (holder == nullptr || holder->child == nullptr) return values;
        Task* t = holder->child;
        do {
            if (t->exec == KinderButtonExec && t->objectWork != nullptr) values.insert(t->objectWork->kind);
            t = t->next;
        } while (t != nullptr && t != holder->child);
        return values;
    }
    void ExpectList(int scroll, int cursor) {
        EXPECT_EQ(C()->listScroll, scroll);
        EXPECT_EQ(C()->listCursor, cursor);
    }
    // From the start to topic 20 chosen in the list: the list's end, then up
    // to scroll 20 on row 0, and action.
    void ChooseTopicTwenty() {
        Start();
        ASSERT_TRUE(ToList());
        Frame(kPrCancel);
        for (int i = 0; i < 7; ++i) Frame(kPrUp);
        ExpectList(20, 0);
        Frame(kPrConfirm);
    }
    testtree::ResourceTree tree_;
};

TEST(KinderReadingPages, EachTopicReadsUpToTheNextTitleAndTopicTwentyEndsBeforeNinety) {
    struct Case {
        int32_t topic, first, end;
    };
    const Case cases[] = {
        {0, 1, 4},    {1, 5, 8},      {6, 31, 36},    {19, 85, 87},
        {20, 88, 90}, {21, 141, 147}, {26, 174, 182}, {27, 0, 0},  // the back entry has no pages
        {-1, 0, 0},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.topic);
        int32_t first = -5, end = -5;
        KinderReadingPages(t.topic, &first, &end);
        EXPECT_EQ(first, t.first);
        EXPECT_EQ(end, t.end);
    }
    EXPECT_EQ(KinderReadingTitles[kKinderReadingBackEntry], 182);
}

TEST_F(KinderReadingRoom, TheMenuDescribesEachRowAndLeavingAsksForTheCorridorWithFour) {
    Start();
    ASSERT_TRUE(ToMenu());
    EXPECT_TRUE(PrShows(C()->window, 185));
    EXPECT_FALSE(PrShows(C()->window, 187));  // the greeting was cleared away
    Press(kPrDown);
    EXPECT_EQ(C()->menuCursor, 1);
    EXPECT_TRUE(PrShows(C()->window, 186));
    EXPECT_FALSE(PrShows(C()->window, 185));
    EXPECT_EQ(soundtest::EffectChannels(kPrCursorSound), 1);
    Press(kPrDown);  // no row below
    EXPECT_EQ(C()->menuCursor, 1);
    EXPECT_EQ(soundtest::EffectChannels(kPrCursorSound), 0);
    Press(kPrUp);
    EXPECT_EQ(C()->menuCursor, 0);
    EXPECT_TRUE(PrShows(C()->window, 185));
    // Cancel on row 0 moves to row 1; on row 1 it closes.
    Press(kPrCancel);
    EXPECT_EQ(C()->menuClosed, 0);
    EXPECT_EQ(C()->menuCursor, 1);
    EXPECT_TRUE(PrShows(C()->window, 186));
    EXPECT_EQ(soundtest::EffectChannels(kPrBackSound), 1);
    Press(kPrCancel);
    EXPECT_EQ(C()->menuClosed, 1);
    EXPECT_EQ(soundtest::EffectChannels(kPrBackSound), 1);
    ASSERT_TRUE(RunTo(kKinderReadingDone));
    EXPECT_TRUE(Saw(kKinderReadingLeave));
    EXPECT_FALSE(Saw(kKinderReadingList));
    EXPECT_EQ(KinderGlobals.requestedKind, kKinderRoomCorridor);
    EXPECT_EQ(KinderGlobals.requestedArgument, 4);
}

TEST_F(KinderReadingRoom, TheListScrollsAtItsEdgesAndCancelRunsToTheBackEntryWhichReturnsToTheMenu) {
    Start();
    ASSERT_TRUE(ToList());
    EXPECT_TRUE(PrShows(C()->window, 189));
    ExpectList(0, 0);
    struct Step {
        uint32_t pressed;
        int scroll, cursor;
        int cursorSounds;
    };
    const Step steps[] = {
        {kPrUp, 0, 0, 0},  // nothing above the first entry
        {kPrDown, 0, 1, 1},
        {kPrDown, 0, 2, 1},
        {kPrDown, 0, 3, 1},
        {kPrDown, 0, 4, 1},
        {kPrDown, 1, 4, 1},  // row 4: the list scrolls
        {kPrDown, 2, 4, 1},
        {kPrUp, 2, 3, 1},
        {kPrUp, 2, 2, 1},
        {kPrUp, 2, 1, 1},
        {kPrUp, 2, 0, 1},
        {kPrUp, 1, 0, 1},  // row 0: the list scrolls back
        // Cancel: to the list's end on row 4, then closed on the back entry.
        {kPrCancel, 23, 4, 0},
        {kPrUp, 23, 3, 1},
        {kPrUp, 23, 2, 1},
        {kPrCancel, 23, 4, 0},  // scrolled to the end: the cursor to row 4
        {kPrDown, 23, 4, 0},    // nothing below the back entry
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << "press " << s.pressed << " to " << s.scroll << "/" << s.cursor);
        Press(s.pressed);
        ExpectList(s.scroll, s.cursor);
        EXPECT_EQ(soundtest::EffectChannels(kPrCursorSound), s.cursorSounds);
        EXPECT_EQ(soundtest::EffectChannels(kPrBackSound), s.pressed == kPrCancel ? 1 : 0);
        EXPECT_EQ(C()->listClosed, 0);
    }
    EXPECT_EQ(KinderReadingEntry(C()), 27);
    Press(kPrCancel);
    EXPECT_EQ(C()->listClosed, 1);
    EXPECT_EQ(soundtest::EffectChannels(kPrBackSound), 1);
    ASSERT_TRUE(ToMenu());
    EXPECT_FALSE(Saw(kKinderReadingReader));
    EXPECT_TRUE(PrShows(C()->window, 185));
    // Confirm on the back entry returns to the menu too.
    Frame(kPrConfirm);
    ASSERT_TRUE(RunTo(kKinderReadingList));
    ASSERT_TRUE(RunUntil([&] { return C()->listCursor >= 0; }));
    ExpectList(23, 4);  // the list opens where it was left
    Press(kPrConfirm);
    EXPECT_EQ(soundtest::EffectChannels(kPrConfirmSound), 1);
    ASSERT_TRUE(RunTo(kKinderReadingMenu));
    EXPECT_FALSE(Saw(kKinderReadingReader));
}

TEST_F(KinderReadingRoom, TopicTwentyShowsPagesEightyEightAndEightyNineAfterAnActionPress) {
    ASSERT_NO_FATAL_FAILURE(ChooseTopicTwenty());
    ASSERT_TRUE(RunUntil([&] { return C()->pageWindow != nullptr; }, 200, 0));
    EXPECT_TRUE(PrShows(C()->titleWindow, 87));
    // The first page alone until action is pressed (other buttons leave the
    // wait as it is).
    ASSERT_TRUE(RunUntil(
        [&] { return PrShows(C()->pageWindow, 88) && C()->pageWindow->items[0].type == kAL_MsgItemWait; }, 200, 0));
    for (uint32_t other : {kPrRight, kPrLeft, kPrUp, kPrDown, 0x01u}) Frame(other);
    EXPECT_EQ(C()->pageWindow->lineCount, 1);
    EXPECT_EQ(C()->pageWindow->items[0].type, uint32_t(kAL_MsgItemWait));
    Frame(kPrConfirm);
    ASSERT_TRUE(RunUntil([&] { return C()->readerStep == 3; }, 200, 0));
    EXPECT_EQ(C()->pageWindow->lineCount, 2);
    EXPECT_TRUE(PrShows(C()->pageWindow, 88));
    EXPECT_TRUE(PrShows(C()->pageWindow, 89));
    EXPECT_FALSE(PrShows(C()->pageWindow, 90));
    EXPECT_FALSE(PrShows(C()->pageWindow, 87));
    EXPECT_EQ(C()->readerCursor, 2);
    EXPECT_EQ(ReaderButtons(), (std::set<int>{0, 1, 2}));
}

TEST_F(KinderReadingRoom, AnEmptyPageIsLeftOutWithItsWaitAndHoldingBackEndsAWait) {
    Start();
    ASSERT_TRUE(ToList());
    Frame(kPrDown);  // topic 1: pages 5, 6 (empty) and 7
    Frame(kPrConfirm);
    ASSERT_TRUE(RunUntil([&] { return C()->pageWindow != nullptr && PrShows(C()->pageWindow, 5); }, 200, 0));
    ASSERT_TRUE(RunUntil([&] { return C()->pageWindow->items[0].type == kAL_MsgItemWait; }, 200, 0));
    Frame(kPrCancel);  // held back ends the wait; one wait only: page 7 follows
    ASSERT_TRUE(RunUntil([&] { return C()->readerStep == 3; }, 200, 0));
    EXPECT_TRUE(PrShows(C()->pageWindow, 7));
    EXPECT_EQ(C()->pageWindow->lineCount, 2);
}

TEST_F(KinderReadingRoom, TheFirstAndLastTopicsLackABackOrNextButtonAndTheCursorSkipsIt) {
    struct Move {
        uint32_t pressed;
        int cursor;
        bool sound;
    };
    struct Case {
        const char* what;
        std::vector<uint32_t> toEntry;  // list presses from (0, 0)
        std::set<int> buttons;
        std::vector<Move> moves;
    };
    const Case cases[] = {
        {"topic 0", {}, {1, 2}, {{kPrLeft, 1, true}, {kPrLeft, 1, false}, {kPrRight, 2, true}, {kPrRight, 2, false}}},
        {"topic 26",
         {kPrCancel, kPrUp},
         {0, 2},
         {{kPrLeft, 0, true}, {kPrLeft, 0, false}, {kPrRight, 2, true}, {kPrRight, 2, false}}},
        {"topic 5",
         {kPrDown, kPrDown, kPrDown, kPrDown, kPrDown},
         {0, 1, 2},
         {{kPrLeft, 1, true}, {kPrLeft, 0, true}, {kPrLeft, 0, false}, {kPrRight, 1, true}, {kPrRight, 2, true}}},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.what);
        FreeAllTasks();
        states_.clear();
        KinderGlobals = KinderGlobalsRecord{};
        Start();
        ASSERT_TRUE(ToList());
        for (uint32_t p : t.toEntry) Frame(p);
        Frame(kPrConfirm);
        ASSERT_TRUE(ToButtons());
        EXPECT_EQ(ReaderButtons(), t.buttons);
        EXPECT_EQ(C()->readerCursor, 2);
        for (const Move& m : t.moves) {
            Press(m.pressed);
            EXPECT_EQ(C()->readerCursor, m.cursor);
            EXPECT_EQ(soundtest::EffectChannels(kPrCursorSound), m.sound ? 1 : 0);
        }
    }
}

TEST_F(KinderReadingRoom, NextAndPreviousMoveTheListAndTheReaderReturnsToIt) {
    ASSERT_NO_FATAL_FAILURE(ChooseTopicTwenty());
    ASSERT_TRUE(ToButtons());
    // Next from topic 20: the cursor moves down to row 1, topic 21.
    Press(kPrLeft);
    ASSERT_EQ(C()->readerCursor, 1);
    Press(kPrConfirm);
    EXPECT_EQ(soundtest::EffectChannels(kPrConfirmSound), 1);
    ExpectList(20, 1);
    ASSERT_TRUE(ToButtons());
    EXPECT_TRUE(PrShows(C()->titleWindow, 140));
    EXPECT_TRUE(PrShows(C()->pageWindow, 141));
    EXPECT_FALSE(PrShows(C()->pageWindow, 88));
    // Previous twice: row 0, then the list scrolls up to topic 19.
    for (int i = 0; i < 2; ++i) {
        Press(kPrLeft);
        Press(kPrLeft);
        ASSERT_EQ(C()->readerCursor, 0);
        Frame(kPrConfirm);
        ASSERT_TRUE(ToButtons());
    }
    ExpectList(19, 0);
    EXPECT_TRUE(PrShows(C()->titleWindow, 84));
    // Cancel off the exit button moves onto it; on it the reader closes.
    Press(kPrLeft);
    ASSERT_EQ(C()->readerCursor, 1);
    Press(kPrCancel);
    EXPECT_EQ(C()->readerCursor, 2);
    EXPECT_EQ(C()->readerClosed, 0);
    EXPECT_EQ(soundtest::EffectChannels(kPrBackSound), 1);
    Press(kPrCancel);
    EXPECT_EQ(C()->readerClosed, 1);
    EXPECT_EQ(C()->titleWindow, nullptr);
    EXPECT_EQ(C()->pageWindow, nullptr);
    ASSERT_TRUE(RunTo(kKinderReadingList));
    ASSERT_TRUE(RunUntil([&] { return C()->listCursor >= 0; }));
    ExpectList(19, 0);
    EXPECT_EQ(ReaderButtons(), std::set<int>{});
}

TEST_F(KinderReadingRoom, WithoutItsMessageFileTheRoomSendsThePlayerBack) {
    for (const char* folder : {"Message", "MessageK"})
        tree_.Remove(std::string("resource/gd_PC/") + folder + "/MsgAlKinderPr_e.prs");
    Start();
    ASSERT_TRUE(RunUntil([&] { return State() == kKinderReadingDone; }, 5));
    EXPECT_FALSE(Saw(kKinderReadingGreet));
    EXPECT_EQ(C()->window, nullptr);
    EXPECT_EQ(KinderGlobals.requestedKind, kKinderRoomCorridor);
    EXPECT_EQ(KinderGlobals.requestedArgument, 4);
}

TEST_F(KinderReadingRoom, FreeingTheRoomGivesBackEveryBlock) {
    SweepDeferredFree(1);
    const size_t before = GameBlocksHeld();
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        Start();
        ASSERT_TRUE(ToList());
        Frame(kPrConfirm);
        if (round > 0) {
            ASSERT_TRUE(RunUntil([&] { return C()->pageWindow != nullptr; }, 200, 0));
        }
        if (round > 1) {
            ASSERT_TRUE(ToButtons());
        }
        FreeAllTasks();
        SweepDeferredFree(1);
        EXPECT_EQ(GameBlocksHeld(), before);
    }
}

}  // namespace
