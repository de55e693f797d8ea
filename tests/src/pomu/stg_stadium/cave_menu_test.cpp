// The stadium's cave menu driven frame by frame: each row's confirm asks for
// its area with its sound, the cursor stops at the first and last rows with
// the cursor sound still played, cancel goes to the back row and then home,
// the widgets it makes at their places, one record for two creations, and a
// record that goes with its master.
#include "src/pomu/stg_stadium/cave_menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/kernel/game_flow.h"
#include "src/kernel/kernel_hooks.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/player/player_input.h"
#include "src/pomu/menu/menu_widgets.h"
#include "src/pomu/pomu_mode.h"
#include "src/pomu/pomu_standins.h"
#include "tests/support/object_kernel_hooks.h"

namespace {

constexpr uint32_t kCaveUp = 0x10, kCaveDown = 0x20, kCaveConfirm = 0x04, kCaveCancel = 0x02;

std::vector<int32_t> g_caveSounds;
uint32_t g_cavePlayerPressed = 0;
uint32_t CaveTestPadPressed(int32_t pad) { return pad == 0 ? g_cavePlayerPressed : 0; }

class CaveMenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        hooks_.Install();
        FreeAllTasks();
        DemoMode = 0;
        ResetGardenStandIns();
        g_caveSounds.clear();
        savedAreaEffect_ = AL_EffectPlayer;
        savedMenuEffect_ = CaveMenuEffectPlayer;
        AL_EffectPlayer = [](int32_t e) { g_caveSounds.push_back(e); };
        CaveMenuEffectPlayer = [](int32_t e) { g_caveSounds.push_back(e); };
        savedPressed_ = GameHooks.padPressed;
        GameHooks.padPressed = CaveTestPadPressed;
        g_cavePlayerPressed = 0;
        MenuPressed[0] = 0;
        AL_CurrentArea = AL_NextArea = kAreaStadium;
        AL_PreviousArea = kAreaLobby;
        AL_ModeTask = nullptr;
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        SetAllocationFailureAfter(-1);
        MenuPressed[0] = 0;
        g_cavePlayerPressed = 0;
        GameHooks.padPressed = savedPressed_;
        AL_EffectPlayer = savedAreaEffect_;
        CaveMenuEffectPlayer = savedMenuEffect_;
        AL_CurrentArea = AL_NextArea = AL_PreviousArea = kAreaNone;
        hooks_.Restore();
    }
    // The menu's frame with pad 0's menu presses and player 0's pressed buttons.
    void Frame(uint32_t menu, uint32_t player = 0) {
        MenuPressed[0] = menu;
        g_cavePlayerPressed = player;
        ASSERT_NE(CaveMenuRecord, nullptr);
        AL_CaveMenuMaster(CaveMenuRecord->task);
        MenuPressed[0] = 0;
        g_cavePlayerPressed = 0;
    }
    // A running menu with the cursor on `row`, the sounds heard so far forgotten.
    void MenuOn(int32_t row) {
        AL_CreateCaveMenuMaster();
        ASSERT_NE(CaveMenuRecord, nullptr);
        CaveMenuRecord->cursor = row;
        g_caveSounds.clear();
    }

    sampletest::ObjectKernelHooks hooks_;
    void (*savedAreaEffect_)(int32_t) = nullptr;
    void (*savedMenuEffect_)(int32_t) = nullptr;
    uint32_t (*savedPressed_)(int32_t) = nullptr;
};

TEST_F(CaveMenuTest, ConfirmAsksForTheRowsAreaWithItsSound) {
    struct Case {
        int32_t row;
        int32_t area;
        std::vector<int32_t> sounds;  // the area change's 0x1032 first, then the menu's
    };
    const Case cases[] = {
        {0, kAreaRaceEntrance, {0x1032, 0x100E}},
        {1, kAreaKarate, {0x1032, 0x100E}},
        {2, kAreaNeutralGarden, {0x1032, 0x8013}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        FreeAllTasks();
        AL_CurrentArea = AL_NextArea = kAreaStadium;
        MenuOn(c.row);
        Frame(kCaveConfirm);
        EXPECT_EQ(AL_NextArea, c.area);
        EXPECT_EQ(AL_PreviousArea, kAreaStadium);
        EXPECT_EQ(g_caveSounds, c.sounds);
        EXPECT_EQ(CaveMenuRecord->cursor, c.row);
    }
}

TEST_F(CaveMenuTest, TheCursorStopsAtTheEndsButTheCursorSoundPlays) {
    struct Case {
        int32_t from;
        uint32_t press;
        int32_t to;
    };
    const Case cases[] = {
        {0, kCaveUp, 0}, {0, kCaveDown, 1}, {1, kCaveDown, 2}, {2, kCaveDown, 2}, {2, kCaveUp, 1}, {1, kCaveUp, 0},
    };
    MenuOn(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + (c.press == kCaveUp ? " up" : " down"));
        CaveMenuRecord->cursor = c.from;
        g_caveSounds.clear();
        Frame(c.press);
        EXPECT_EQ(CaveMenuRecord->cursor, c.to);
        EXPECT_EQ(g_caveSounds, std::vector<int32_t>{0x8000});
        EXPECT_EQ(AL_NextArea, kAreaStadium);
    }
}

TEST_F(CaveMenuTest, CancelGoesToTheBackRowThenHome) {
    for (int32_t row : {0, 1}) {
        SCOPED_TRACE(row);
        FreeAllTasks();
        AL_CurrentArea = AL_NextArea = kAreaStadium;
        MenuOn(row);
        Frame(0, kCaveCancel);
        EXPECT_EQ(CaveMenuRecord->cursor, 2);
        EXPECT_EQ(g_caveSounds, std::vector<int32_t>{0x8000});
        EXPECT_EQ(AL_NextArea, kAreaStadium) << "the first cancel only moves the cursor";
        g_caveSounds.clear();
        Frame(0, kCaveCancel);
        EXPECT_EQ(AL_NextArea, kAreaNeutralGarden);
        EXPECT_EQ(g_caveSounds, (std::vector<int32_t>{0x1032, 0x8013}));
    }
}

TEST_F(CaveMenuTest, CancelIsPlayerZerosButtonNotAMenuPress) {
    MenuOn(0);
    Frame(kCaveCancel, 0);
    EXPECT_EQ(CaveMenuRecord->cursor, 0);
    EXPECT_TRUE(g_caveSounds.empty());
}

TEST_F(CaveMenuTest, TheBusyWordIsClearedAfterEveryStepThatRunsToItsEnd) {
    MenuOn(1);
    CaveMenuRecord->busy = 1;
    Frame(0);
    EXPECT_EQ(CaveMenuRecord->busy, 0);
    // A first cancel ends the step at once: the widgets' word is left.
    CaveMenuRecord->busy = 1;
    Frame(0, kCaveCancel);
    EXPECT_EQ(CaveMenuRecord->busy, 1);
}

TEST_F(CaveMenuTest, CreationMakesOneRecordAndTheFourWidgetsAtTheirPlaces) {
    AL_CreateCaveMenuMaster();
    ASSERT_NE(CaveMenuRecord, nullptr);
    CaveMenu* first = CaveMenuRecord;
    EXPECT_EQ(first->cursor, 0);
    ASSERT_NE(first->task, nullptr);
    EXPECT_STREQ(first->task->name, "AL_CaveMenuMaster");
    EXPECT_EQ(first->task->exec, AL_CaveMenuMaster);
    // The widgets follow the record: its busy word, its cursor.
    ASSERT_NE(CaveMenuController, nullptr);
    EXPECT_EQ(CaveMenuController->busy, &first->busy);
    EXPECT_EQ(CaveMenuController->cursor, &first->cursor);
    struct Widget {
        std::string name;
        float x, y;
        int32_t choice;  // -1: not looked at
    };
    const std::vector<Widget> expected = {{"BackButtonExecutor", 320.0f, 400.0f, 2},
                                          {"WelcomeExecutor", 320.0f, 56.0f, -1},
                                          {"CaveArrowExecutor", 320.0f, 128.0f, 0},
                                          {"CaveArrowExecutor", 320.0f, 184.0f, 1}};
    std::vector<Widget> made;
    if (Task* head = TaskLevelHeads[3]) {
        Task* t = head;
        do {
            if (const MenuWidgetWork* w = MenuWidgetOf(t)) made.push_back({t->name, w->x, w->y, w->choice});
            t = t->next;
        } while (t != nullptr && t != head);
    }
    ASSERT_EQ(made.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        bool found = false;
        for (const Widget& m : made)
            found = found || (m.name == expected[i].name && m.x == expected[i].x && m.y == expected[i].y &&
                              (expected[i].choice < 0 || m.choice == expected[i].choice));
        EXPECT_TRUE(found);
    }
    // A second creation keeps the record.
    AL_CreateCaveMenuMaster();
    EXPECT_EQ(CaveMenuRecord, first);
}

TEST_F(CaveMenuTest, TheRecordGoesWithItsMasterAndNothingRunsWithoutIt) {
    AL_CreateCaveMenuMaster();
    ASSERT_NE(CaveMenuRecord, nullptr);
    Task* master = CaveMenuRecord->task;
    FreeTask(master);
    SweepDeferredFree(1);
    EXPECT_EQ(CaveMenuRecord, nullptr);
    EXPECT_EQ(CaveMenuController, nullptr);
    MenuPressed[0] = kCaveConfirm;
    AL_CaveMenuMaster(nullptr);
    MenuPressed[0] = 0;
    EXPECT_EQ(AL_NextArea, kAreaStadium);
    EXPECT_TRUE(g_caveSounds.empty());
}

TEST_F(CaveMenuTest, WithoutMemoryForTheRecordNoMasterIsMade) {
    SetAllocationFailureAfter(0);
    AL_CreateCaveMenuMaster();
    SetAllocationFailureAfter(-1);
    EXPECT_EQ(CaveMenuRecord, nullptr);
    EXPECT_EQ(CaveMenuController, nullptr);
    EXPECT_EQ(TaskLevelHeads[2], nullptr);
}

}  // namespace
