// The entrance menu driven frame by frame with menu presses: the race modes
// the garden's race block opens and the exit row they leave, the way out from
// the exit row, the whole choice from the mode list through the creature and
// the course to the ride and the race area, the cursors of the course list,
// the challenge grid and the multi-player list, the ride's confirm window,
// one store of the garden, a manager that cannot be made, and the message
// bar's groups and texts.
#include "src/pomu/stg_entrance/entrance_menu.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/kernel/sequence.h"
#include "src/kernel/task.h"
#include "src/player/player.h"
#include "src/player/player_input.h"
#include "src/pomu/al_garden_save.h"
#include "src/pomu/al_message.h"
#include "src/pomu/al_world.h"
#include "src/pomu/menu/pomu_select.h"
#include "src/pomu/menu/pomu_select_windows.h"
#include "src/pomu/pomu_mode.h"
#include "src/pomu/pomu_standins.h"
#include "src/pomu/stg_entrance/entrance_windows.h"
#include "src/pomu/stg_karate/karate_main.h"
#include "src/pomu/stg_race/race_master.h"
#include "src/pomu/stg_race/race_record.h"
#include "tests/support/object_kernel_hooks.h"

namespace {

constexpr uint32_t kEntUp = 0x10, kEntDown = 0x20, kEntLeft = 0x40, kEntRight = 0x80, kEntConfirm = 0x4, kEntBack = 0x2;

// A message table of the test's own: big-endian offsets, the end marker, then
// text n "M<n>".
std::vector<uint8_t> EntMenuTestMessages(int count) {
    std::vector<uint8_t> file(size_t(count + 1) * 4);
    std::string texts;
    for (int n = 0; n < count; ++n) {
        const uint32_t at = uint32_t(file.size() + texts.size());
        file[size_t(n) * 4 + 0] = uint8_t(at >> 24);
        file[size_t(n) * 4 + 1] = uint8_t(at >> 16);
        file[size_t(n) * 4 + 2] = uint8_t(at >> 8);
        file[size_t(n) * 4 + 3] = uint8_t(at);
        texts += "M" + std::to_string(n);
        texts.push_back('\0');
    }
    std::memset(file.data() + size_t(count) * 4, 0xFF, 4);
    file.insert(file.end(), texts.begin(), texts.end());
    return file;
}

class EntranceMenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        hooks_.Install();
        ResetPlayerInput();
        DemoMode = 0;
        TwoPlayerMode = 0;
        GardenEntryKind = 0;
        PlayInterruptCode = 0;
        AL_GardenSelector = 0;
        OtherGardenAvailable = 0;
        std::memset(AL_GardenBuffer(0), 0, kGardenSaveSize);
        std::memset(AL_GardenBuffer(1), 0, kGardenSaveSize);
        ResetGardenStandIns();
        ALW_ClearAll();
        AL_CurrentArea = AL_NextArea = AL_PreviousArea = kAreaRaceEntrance;
        savedEffect_ = AL_EffectPlayer;
        AL_EffectPlayer = [](int32_t) {};
        RaceMode = 0;
        RaceGroup = 0;
        RaceCourseIndex = 0;
        std::memset(RaceSlotData, 0, sizeof RaceSlotData);
        PlayerObjectWorks[0] = &player_;
        SequenceControllerFlag = 1;
        // A new garden's race block: mode 0 open (and mode 5), groups open
        // with no course won, nothing entered.
        std::memset(&AL_RaceRecord, 0, sizeof AL_RaceRecord);
        RaceBlock& b = AL_RaceRecord.raceBlock;
        b.entrance[0] = 1;
        b.entrance[5] = 1;
        for (int g = 0; g < 13; ++g) b.entrance[6 + g] = 0xFF;
        // Three eligible creatures at home in the neutral garden.
        for (int i = 0; i < 3; ++i) {
            PomuData& d = AL_GardenBuffer(0)->slots[i].data;
            d.kind = uint8_t(2 + 3 * i);
            d.garden = 1;
            d.birthMark = 0xFF;
            d.genes.applied = 1;
            d.name[0] = uint8_t(40 + i);
        }
        messages_ = EntMenuTestMessages(84);
        AL_SetMessageTable(messages_.data(), messages_.size());
    }
    void TearDown() override {
        FreeAllTasks();
        SetAllocationFailureAfter(-1);
        AL_SetMessageTable(nullptr, 0);
        ALW_ClearAll();
        PlayerObjectWorks[0] = nullptr;
        AL_EffectPlayer = savedEffect_;
        AL_CurrentArea = AL_NextArea = AL_PreviousArea = kAreaNone;
        GardenEntryKind = 0;
        PlayInterruptCode = 0;
        std::memset(RaceSlotData, 0, sizeof RaceSlotData);
        ResetPlayerInput();
        hooks_.Restore();
    }
    // One frame: the presses of port 0 (and 1), the manager and its windows
    // (level 2 and their children), the select menu's windows (3) and the
    // creatures (4). The manager's state after it is appended when it changed.
    void Frame(uint32_t p0 = 0, uint32_t p1 = 0) {
        MenuPressed[0] = p0;
        MenuPressed[1] = p1;
        ExecTaskLevel(2);
        ExecTaskLevel(3);
        ExecTaskLevel(4);
        std::memset(MenuPressed, 0, sizeof MenuPressed);
        const int32_t s = AL_EntranceMenuState();
        if (states_.empty() || states_.back() != s) states_.push_back(s);
    }
    // Runs frames without presses until the manager is in the state (at most
    // `limit` frames).
    bool RunTo(int32_t state, int limit = 600) {
        for (int i = 0; i < limit && AL_EntranceMenuState() != state; ++i) Frame();
        return AL_EntranceMenuState() == state;
    }
    ObjectWork* Manager() const { return EntranceMenu != nullptr ? EntranceMenu->managerTask->objectWork : nullptr; }
    // The manager put straight into a state with the record's counts set.
    void Enter(uint8_t state) {
        ASSERT_NE(EntranceMenu, nullptr);
        Manager()->action = state;
    }
    ObjectWork player_{};
    sampletest::ObjectKernelHooks hooks_;
    void (*savedEffect_)(int32_t) = nullptr;
    std::vector<int32_t> states_;
    std::vector<uint8_t> messages_;
};

TEST_F(EntranceMenuTest, TheRaceBlockOpensModesAndTheEntryKindSetsTheRows) {
    struct Case {
        const char* what;
        int8_t progress[4];    // groups 0 to 3
        uint8_t modeState[6];  // before
        uint32_t flags;        // the garden's flag word
        uint8_t entryKind;
        uint8_t wantState[6];  // after
        int32_t exitRow;
        std::vector<int32_t> rowModes;  // rows 0 to the exit row
    };
    const Case cases[] = {
        {"a new garden: mode 0 alone", {0, 0, 0, 0}, {1, 0, 0, 0, 0, 1}, 0, 0, {1, 0, 0, 0, 0, 1}, 1, {0, 7}},
        {"every beginner course won: jewel and challenge",
         {2, 2, 2, 2},
         {1, 0, 0, 0, 0, 1},
         0,
         0,
         {1, 2, 2, 0, 0, 1},
         3,
         {0, 1, 2, 7}},
        {"one beginner group short", {2, 2, 2, 1}, {1, 0, 0, 0, 0, 1}, 0x30 | 0xC0, 0, {1, 0, 0, 0, 0, 1}, 1, {0, 7}},
        {"won, with a bit of 0x30 and one of 0xC0: dark and hero too",
         {2, 3, 2, 2},
         {1, 0, 0, 0, 0, 1},
         0x20 | 0x40,
         0,
         {1, 2, 2, 2, 2, 1},
         5,
         {0, 1, 2, 3, 4, 7}},
        {"won, a bit of 0x30 only", {2, 2, 2, 2}, {1, 0, 0, 0, 0, 1}, 0x10, 0, {1, 2, 2, 0, 0, 1}, 3, {0, 1, 2, 7}},
        {"entered modes keep their state", {2, 2, 2, 2}, {3, 3, 0, 0, 0, 1}, 0, 3, {3, 3, 2, 0, 0, 1}, 3, {0, 1, 2, 7}},
        {"a locked mode between open ones is left out",
         {0, 0, 0, 0},
         {1, 0, 3, 0, 0, 1},
         0,
         0,
         {1, 0, 3, 0, 0, 1},
         2,
         {0, 2, 7}},
        {"from the two-player menu: mode 5 alone",
         {0, 0, 0, 0},
         {1, 0, 0, 0, 0, 1},
         0,
         1,
         {1, 0, 0, 0, 0, 1},
         1,
         {5, 7}},
        {"another entry kind: the exit row alone", {0, 0, 0, 0}, {1, 0, 0, 0, 0, 1}, 0, 2, {1, 0, 0, 0, 0, 1}, 0, {7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RaceBlock& b = AL_RaceRecord.raceBlock;
        for (int g = 0; g < 4; ++g) b.progress[g] = c.progress[g];
        std::memcpy(b.entrance, c.modeState, 6);
        AL_GetCurrentGarden()->flags = c.flags;
        GardenEntryKind = c.entryKind;
        AL_CreateEntranceMenu();
        ASSERT_NE(EntranceMenu, nullptr);
        EXPECT_EQ(std::vector<uint8_t>(b.entrance, b.entrance + 6), std::vector<uint8_t>(c.wantState, c.wantState + 6));
        EXPECT_EQ(EntranceMenu->exitRow, c.exitRow);
        EXPECT_EQ(EntranceMenu->one, 1);
        std::vector<int32_t> modes;
        for (int32_t row = 0; row <= EntranceMenu->exitRow; ++row) modes.push_back(AL_EntranceModeOfRow(row));
        EXPECT_EQ(modes, c.rowModes);
        // A second creation while one lives does nothing.
        EntranceMenuRecord* first = EntranceMenu;
        AL_CreateEntranceMenu();
        EXPECT_EQ(EntranceMenu, first);
        FreeAllTasks();
        EXPECT_EQ(EntranceMenu, nullptr);
    }
}

TEST_F(EntranceMenuTest, TheExitRowLeavesForTheGardenOrEndsTheGardenMode) {
    struct Case {
        const char* what;
        uint8_t entryKind;
        std::vector<uint32_t> presses;  // in the mode list
        int32_t nextArea;
        int16_t interrupt;
    };
    const Case cases[] = {
        {"up from row 0 reaches the exit row, confirm", 0, {kEntUp, kEntConfirm}, kAreaNeutralGarden, InterruptReload},
        {"down from row 0, confirm", 0, {kEntDown, kEntConfirm}, kAreaNeutralGarden, InterruptReload},
        {"back puts the cursor on the exit row, back again leaves",
         0,
         {kEntBack, kEntBack},
         kAreaNeutralGarden,
         InterruptReload},
        {"from the two-player menu: code 1, no area change", 1, {kEntUp, kEntConfirm}, kAreaRaceEntrance, 1},
        {"up and down again, back once: still in the list", 0, {kEntUp, kEntDown, kEntBack}, kAreaRaceEntrance, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GardenEntryKind = c.entryKind;
        AL_CurrentArea = AL_NextArea = AL_PreviousArea = kAreaRaceEntrance;
        PlayInterruptCode = 0;
        AL_CreateEntranceMenu();
        states_.assign(1, AL_EntranceMenuState());
        ASSERT_TRUE(RunTo(kEntMenuModeList));
        EXPECT_EQ(states_, (std::vector<int32_t>{0, 1, 2, 3}));
        for (uint32_t p : c.presses) Frame(p);
        Frame();
        EXPECT_EQ(AL_NextArea, c.nextArea);
        EXPECT_EQ(PlayInterruptCode, c.interrupt);
        const bool left = c.nextArea != kAreaRaceEntrance || c.interrupt == 1;
        EXPECT_EQ(EntranceMenu == nullptr, left) << "leaving frees the manager with its windows";
        FreeAllTasks();
    }
}

TEST_F(EntranceMenuTest, TheHighlightedModeRowExplainsItselfOnTheBar) {
    // Modes 0 and 2 open: rows 0 (mode 0), 1 (mode 2), the exit row 2.
    AL_RaceRecord.raceBlock.entrance[2] = 2;
    struct Step {
        uint32_t press;
        std::vector<int32_t> groups;  // the bar's groups' first messages
    };
    struct Case {
        const char* what;
        uint8_t entryKind;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"the mode rows and the exit row",
         0,
         {{0, {20, 19}}, {kEntDown, {22, 19}}, {kEntDown, {26, 19}}, {kEntDown, {20, 19}}}},
        {"from the two-player menu: the mode-5 row and the exit row", 1, {{0, {25, 19}}, {kEntDown, {19}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GardenEntryKind = c.entryKind;
        AL_CreateEntranceMenu();
        ASSERT_TRUE(RunTo(kEntMenuModeList));
        for (const Step& s : c.steps) {
            SCOPED_TRACE(s.press);
            Frame(s.press);
            const EntranceMessageBarWork* bar = EntranceMessageBar();
            ASSERT_NE(bar, nullptr);
            std::vector<int32_t> groups;
            for (int g = 0; g < bar->groupCount; ++g) groups.push_back(bar->groups[g].first);
            EXPECT_EQ(groups, s.groups);
        }
        FreeAllTasks();
    }
}

TEST_F(EntranceMenuTest, TheWholeChoiceRidesUpAndStartsTheRaceAreaOnce) {
    AL_CreateEntranceMenu();
    states_.assign(1, AL_EntranceMenuState());
    ASSERT_TRUE(RunTo(kEntMenuModeList));
    ASSERT_EQ(EntranceMenu->exitRow, 1);
    Frame(kEntConfirm);  // beginner
    ASSERT_TRUE(RunTo(kEntMenuPomuChoosing));
    EXPECT_EQ(RaceMode, kRaceModeBeginner);
    EXPECT_EQ(EntranceMenu->level, kEntranceLevelPomu);
    ASSERT_NE(PomuSelectMenu, nullptr);
    EXPECT_EQ(PomuSelectMenu->type, kPomuSelectRace);
    for (int i = 0;
         i < 200 && !(PomuSelectState == kPomuSelectTakingInput && PomuSelectWindowOf(PomuSelectWindowTask) &&
                      PomuSelectWindowOf(PomuSelectWindowTask)->state == kSelectWindowIdle);
         ++i)
        Frame();
    Frame();
    Frame(kEntConfirm);  // the first creature
    ASSERT_TRUE(RunTo(kEntMenuCourseList));
    EXPECT_EQ(RaceSlotData[0], &AL_GardenBuffer(0)->slots[0].data);
    EXPECT_EQ(EntranceMenu->level, kEntranceLevelCourse);
    EXPECT_EQ(EntranceMenu->courseColumns, 3);
    EXPECT_EQ(EntranceMenu->backRow, EntranceMenu->courseRows);
    ASSERT_GT(EntranceMenu->backRow, 0) << "the beginner list has its group rows";
    EXPECT_EQ(RaceGroup, 0);
    EXPECT_EQ(RaceCourseIndex, 0);
    Frame(kEntConfirm);  // group 0, course 0
    ASSERT_TRUE(RunTo(kEntMenuRide));
    EXPECT_EQ(EntranceMenu->transition, kEntranceRequestRaceStart);
    EXPECT_EQ(AL_RaceRecord.raceBlock.entrance[0], 3) << "the mode was entered";
    EXPECT_EQ(int8_t(AL_RaceRecord.raceBlock.entrance[6]), 0) << "group 0's highest course entered raised to 0";
    EXPECT_EQ(MenuBackPromptHidden, 1);
    const std::vector<int32_t> want = {0, 1, 2, 3, 4, 5, 12, 13, 15, 16, 18, 20, 21, 22};
    EXPECT_EQ(states_, want);
    // The garden's seal broken before the ride: the store seals it again.
    GardenRecord* g = AL_GetCurrentGarden();
    g->trailer[0] ^= 0x5A;
    ASSERT_EQ(AL_CheckGarden(g), 0);
    // Confirm on frames 1 to 31 of the ride does nothing.
    for (int frame = 1; frame <= 31; ++frame) {
        Frame(kEntConfirm);
        ASSERT_EQ(AL_NextArea, kAreaRaceEntrance) << "frame " << frame;
        ASSERT_EQ(AL_EntranceMenuState(), kEntMenuRide);
    }
    EXPECT_EQ(AL_CheckGarden(g), 0) << "not stored yet";
    Frame(kEntConfirm);  // the 32nd
    EXPECT_EQ(AL_NextArea, kAreaRace);
    EXPECT_EQ(AL_PreviousArea, kAreaRaceEntrance);
    EXPECT_EQ(PlayInterruptCode, 4);
    EXPECT_NE(AL_CheckGarden(g), 0) << "stored and sealed";
    // Stored once: a later confirm or the gate's timer store nothing again.
    g->trailer[0] ^= 0x5A;
    Frame(kEntConfirm);
    AL_EntranceStartRaceArea();
    EXPECT_EQ(AL_CheckGarden(g), 0);
}

TEST_F(EntranceMenuTest, TheCourseListPullsTheColumnBackToProgressPlusOne) {
    RaceBlock& b = AL_RaceRecord.raceBlock;
    b.progress[0] = 1;   // courses 0 to 2 of group 0
    b.progress[1] = 0;   // 0 and 1
    b.progress[2] = -1;  // course 0
    b.progress[4] = 3;
    b.progress[5] = 0;
    struct Step {
        uint32_t press;
        int32_t row, column;
        int8_t group, course;
    };
    struct Case {
        const char* what;
        int8_t mode;
        int32_t columns, rows;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"beginner",
         0,
         3,
         3,
         {{kEntRight, 0, 1, 0, 1},
          {kEntRight, 0, 2, 0, 2},
          {kEntRight, 0, 2, 0, 2},  // at most 3 columns
          {kEntDown, 1, 1, 1, 1},   // progress 0: back to column 1
          {kEntDown, 2, 0, 2, 0},   // not open: column 0
          {kEntDown, 3, 0, 2, 0},   // the back row keeps the selection
          {kEntDown, 0, 0, 0, 0},   // wraps to row 0
          {kEntUp, 3, 0, 0, 0},     // and back up to the back row
          {kEntLeft, 3, 0, 0, 0}}},
        {"jewel: groups from 4",
         1,
         5,
         2,
         {{kEntRight, 0, 1, 4, 1},
          {kEntRight, 0, 2, 4, 2},
          {kEntRight, 0, 3, 4, 3},
          {kEntRight, 0, 4, 4, 4},
          {kEntRight, 0, 4, 4, 4},
          {kEntDown, 1, 1, 5, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RaceMode = c.mode;
        AL_CreateEntranceMenu();
        Enter(kEntMenuCourseList);
        EntranceMenu->courseColumns = c.columns;
        EntranceMenu->courseRows = c.rows;
        EntranceMenu->backRow = c.rows;
        RaceGroup = int8_t(c.mode == 1 ? 4 : 0);
        for (const Step& s : c.steps) {
            SCOPED_TRACE(s.press);
            Frame(s.press);
            EXPECT_EQ(EntranceMenu->row, s.row);
            EXPECT_EQ(EntranceMenu->column, s.column);
            EXPECT_EQ(RaceGroup, s.group);
            EXPECT_EQ(RaceCourseIndex, s.course);
        }
        // Confirm on the back row asks to go back and raises nothing.
        EntranceMenu->row = EntranceMenu->backRow;
        const std::vector<uint8_t> before(b.entrance + 6, b.entrance + 19);
        Frame(kEntConfirm);
        EXPECT_EQ(EntranceMenu->transition, kEntranceRequestBack);
        EXPECT_EQ(std::vector<uint8_t>(b.entrance + 6, b.entrance + 19), before);
        EXPECT_EQ(AL_EntranceMenuState(), kEntMenuCourseChosen);
        FreeAllTasks();
    }
}

TEST_F(EntranceMenuTest, TheChallengeGridReachesTheBoxesUpToProgressPlusOne) {
    struct Step {
        uint32_t press;
        int32_t row, column;
    };
    struct Case {
        const char* what;
        int8_t mode;
        int8_t progress;  // of the mode's group
        int32_t gridRows;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        // n = 2: boxes 0 to 2, row 0 columns 0 to 2.
        {"challenge, progress 1",
         2,
         1,
         2,
         {{kEntRight, 0, 1}, {kEntRight, 0, 2}, {kEntRight, 0, 2}, {kEntDown, 0, 2}, {kEntUp, 0, 2}}},
        // n = 5: row 0 full, row 1 columns 0 and 1.
        {"challenge, progress 4",
         2,
         4,
         2,
         {{kEntRight, 0, 1},
          {kEntRight, 0, 2},
          {kEntDown, 0, 2},
          {kEntLeft, 0, 1},
          {kEntDown, 1, 1},
          {kEntRight, 1, 1},
          {kEntDown, 0, 1}}},
        // n = 8: rows 0 and 1 full, row 2 column 0, three grid rows.
        {"challenge, progress 7: twelve boxes",
         2,
         7,
         3,
         {{kEntDown, 1, 0},
          {kEntDown, 2, 0},
          {kEntRight, 2, 0},
          {kEntDown, 0, 0},
          {kEntRight, 0, 1},
          {kEntDown, 1, 1},
          {kEntDown, 1, 1}}},
        {"dark, progress -1: box 0 alone", 3, -1, 1, {{kEntRight, 0, 0}, {kEntDown, 0, 0}, {kEntLeft, 0, 0}}},
        {"hero, progress 3: the row's four boxes",
         4,
         3,
         1,
         {{kEntRight, 0, 1}, {kEntRight, 0, 2}, {kEntRight, 0, 3}, {kEntRight, 0, 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int32_t group = c.mode == 2 ? 10 : c.mode == 3 ? 11 : 12;
        AL_RaceRecord.raceBlock.progress[group] = c.progress;
        RaceMode = c.mode;
        AL_CreateEntranceMenu();
        // The course page's state sets the grid rows from the progress.
        Enter(kEntMenuCourseOpen);
        Frame();
        EXPECT_EQ(EntranceMenu->backRow, c.gridRows);
        EXPECT_EQ(RaceGroup, group);
        Enter(kEntMenuChallengeGrid);
        for (const Step& s : c.steps) {
            SCOPED_TRACE(s.press);
            Frame(s.press);
            EXPECT_EQ(EntranceMenu->row, s.row);
            EXPECT_EQ(EntranceMenu->column, s.column);
            EXPECT_EQ(RaceCourseIndex, s.row * 4 + s.column);
            EXPECT_EQ(RaceGroup, group);
        }
        // Confirm raises the group's highest course entered to the box.
        const int8_t box = RaceCourseIndex;
        Frame(kEntConfirm);
        EXPECT_EQ(EntranceMenu->transition, kEntranceRequestForward);
        EXPECT_EQ(int8_t(AL_RaceRecord.raceBlock.entrance[6 + group]), box);
        AL_RaceRecord.raceBlock.entrance[6 + group] = 0xFF;
        FreeAllTasks();
    }
}

TEST_F(EntranceMenuTest, TheMultiPlayerListMovesInItsColumnsEvenWhenEmpty) {
    struct Step {
        uint32_t p0, p1;
        int32_t row, column;
        int8_t group;
    };
    struct Case {
        const char* what;
        int32_t left, right;
        uint8_t twoPlayer;
        std::vector<Step> steps;
        int32_t confirmRequest;  // after the steps
    };
    const Case cases[] = {
        {"four on the left, two on the right",
         4,
         2,
         0,
         {{kEntDown, 0, 1, 0, 1},
          {kEntDown, 0, 2, 0, 2},
          {kEntDown, 0, 3, 0, 3},
          {kEntDown, 0, 3, 0, 3},   // the column's last row
          {kEntRight, 0, 3, 1, 7},  // row 3 is outside the right column
          {kEntUp, 0, 1, 1, 5},     // beyond the last row: first to it
          {kEntUp, 0, 0, 1, 4},
          {kEntUp, 0, 0, 1, 4},
          {kEntLeft, 0, 0, 0, 0}},
         kEntranceRequestForward},
        {"both empty: sounds only, confirm goes back",
         0,
         0,
         0,
         {{kEntDown, 0, 0, 0, 0}, {kEntRight, 0, 0, 0, 0}, {kEntLeft, 0, 0, 1, 4}},
         kEntranceRequestBack},
        {"an empty left column sends left to the right",
         0,
         3,
         0,
         {{kEntLeft, 0, 0, 1, 4}, {kEntDown, 0, 1, 1, 5}},
         kEntranceRequestForward},
        {"the second player drives it in two-player play",
         4,
         0,
         1,
         {{0, kEntDown, 1, 0, 1}, {0, kEntDown, 2, 0, 2}},
         kEntranceRequestForward},
        {"the second player is ignored otherwise", 4, 0, 0, {{0, kEntDown, 0, 0, 0}}, kEntranceRequestForward},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RaceMode = kRaceModeMulti;
        TwoPlayerMode = c.twoPlayer;
        AL_CreateEntranceMenu();
        Enter(kEntMenuMultiList);
        EntranceMenu->leftCount = c.left;
        EntranceMenu->rightCount = c.right;
        EntranceMenu->backRow = c.left > c.right ? c.left : c.right;
        for (const Step& s : c.steps) {
            Frame(s.p0, s.p1);
            EXPECT_EQ(EntranceMenu->row, s.row);
            EXPECT_EQ(EntranceMenu->column, s.column);
            EXPECT_EQ(RaceGroup, s.group);
            EXPECT_EQ(RaceCourseIndex, 0);
        }
        Frame(kEntConfirm);
        EXPECT_EQ(EntranceMenu->transition, c.confirmRequest);
        EXPECT_EQ(AL_EntranceMenuState(), kEntMenuCourseChosen);
        Frame();
        EXPECT_EQ(AL_RaceRecord.raceBlock.entrance[5], 3) << "the mode was entered";
        TwoPlayerMode = 0;
        FreeAllTasks();
    }
}

TEST_F(EntranceMenuTest, AManagerThatCannotBeMadeLeavesNothingAndIsMadeLater) {
    // Frees reach the allocator after the deferred-free frames.
    auto sweep = [] {
        for (int i = 0; i <= kDeferredFreeFrames; ++i) SweepDeferredFree(0);
    };
    sweep();
    const size_t held = GameBlocksHeld();
    for (int32_t allowed = 0; allowed < 3; ++allowed) {
        SCOPED_TRACE(allowed);
        SetAllocationFailureAfter(allowed);
        AL_CreateEntranceMenu();
        SetAllocationFailureAfter(-1);
        if (EntranceMenu != nullptr) {
            // Enough allocations got through for the whole manager.
            EXPECT_EQ(EntranceMenu->managerTask->objectWork->action, kEntMenuOpen);
            FreeAllTasks();
            sweep();
            continue;
        }
        sweep();
        EXPECT_EQ(GameBlocksHeld(), held) << "nothing half-made is left";
        EXPECT_EQ(TaskLevelHeads[2], nullptr);
    }
    // Refused on one frame, made on the next.
    SetAllocationFailureAfter(0);
    AL_CreateEntranceMenu();
    EXPECT_EQ(EntranceMenu, nullptr);
    SetAllocationFailureAfter(-1);
    AL_CreateEntranceMenu();
    ASSERT_NE(EntranceMenu, nullptr);
    EXPECT_EQ(EntranceMenu->one, 1);
    EXPECT_EQ(EntranceMenu->exitRow, 1);
}

TEST_F(EntranceMenuTest, TheMessageBarJoinsAGroupAndFadesOldTextBeforeANewOne) {
    AL_CreateEntranceMenu();
    Frame();  // state 0: the bar and the backdrop
    EntranceMessageBarWork* bar = EntranceMessageBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(SequenceControllerFlag, 0);
    Enter(40);  // the manager idles: only the bar runs
    ShowMessageBar(53, 2);
    char text[64];
    EntranceMessageGroupText(0, text, sizeof text);
    EXPECT_STREQ(text, "M53  M54");
    QueueMessageBar(19);
    QueueMessageBar(20);
    QueueMessageBar(21);
    QueueMessageBar(22);  // a fifth group is refused
    EXPECT_EQ(bar->groupCount, 4);
    EntranceMessageGroupText(3, text, sizeof text);
    EXPECT_STREQ(text, "M21");
    // 150 frames of delay, then the bar fades in by 7 (37 frames to 255).
    for (int i = 0; i < 150; ++i) Frame();
    EXPECT_EQ(bar->state, kEntBarFadeIn);
    for (int i = 0; i < 37; ++i) Frame();
    EXPECT_EQ(bar->barAlpha, 255);
    Frame();  // idle: a group is set
    Frame();  // take
    EXPECT_EQ(bar->state, kEntBarScroll);
    EXPECT_EQ(bar->current, 0);
    EXPECT_EQ(bar->textAlpha, 255);
    ASSERT_NE(bar->text, nullptr);
    const int32_t made = EntranceMessageBarTextsMade;
    const float x = bar->x;
    for (int i = 0; i < 20; ++i) Frame();
    EXPECT_FLOAT_EQ(bar->x, x - 20 * 2.5f);
    EXPECT_EQ(EntranceMessageBarTextsMade, made) << "the text is made once, not every frame";
    // A new message: the old text fades by 20 a frame, then the new one
    // starts again at the right edge.
    ShowMessageBar(27);
    Frame();
    EXPECT_EQ(bar->state, kEntBarFadeText);
    std::vector<int16_t> alphas;
    while (bar->state == kEntBarFadeText && alphas.size() < 20) {
        Frame();
        alphas.push_back(bar->textAlpha);
    }
    EXPECT_EQ(alphas, (std::vector<int16_t>{235, 215, 195, 175, 155, 135, 115, 95, 75, 55, 35, 15, 0}));
    Frame();
    EXPECT_EQ(bar->state, kEntBarScroll);
    EXPECT_EQ(bar->current, 0);
    EXPECT_EQ(bar->textAlpha, 255);
    ASSERT_NE(bar->text, nullptr);
    EXPECT_EQ(EntranceMessageBarTextsMade, made + 1);
    // A negative message empties the bar.
    ShowMessageBar(-1);
    EXPECT_EQ(bar->current, -1);
    FreeAllTasks();
    EXPECT_EQ(SequenceControllerFlag, 1);
}

TEST_F(EntranceMenuTest, OneTitleWindowAndOneTitlePanelAtATime) {
    AL_CreateEntranceMenu();
    Task* manager = EntranceMenu->managerTask;
    Enter(40);
    Task* window = AL_CreateEntranceTitleWindow(manager);
    Task* panel = AL_CreateEntranceTitlePanel(manager, 20);
    ASSERT_NE(window, nullptr);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(AL_CreateEntranceTitleWindow(manager), nullptr);
    EXPECT_EQ(AL_CreateEntranceTitlePanel(manager, 30), nullptr);
    EXPECT_EQ(EntranceMenu->titleWindowTask, window);
    EXPECT_EQ(EntranceMenu->titlePanelTask, panel);
    // The panel slides in from -700 after its delay; both close on the race
    // start and end, clearing their fields.
    Frame();
    EXPECT_FLOAT_EQ(EntranceTitleOf(panel)->offset, -700.0f);
    for (int i = 0; i < 20; ++i) Frame();
    EXPECT_EQ(EntranceTitleOf(panel)->state, 2);
    Frame();
    EXPECT_FLOAT_EQ(EntranceTitleOf(panel)->offset, -700.0f * 0.95f + 2.0f);
    EntranceMenu->transition = kEntranceRequestRaceStart;
    for (int i = 0; i < 600 && (EntranceMenu->titleWindowTask != nullptr || EntranceMenu->titlePanelTask != nullptr);
         ++i)
        Frame();
    EXPECT_EQ(EntranceMenu->titleWindowTask, nullptr);
    EXPECT_EQ(EntranceMenu->titlePanelTask, nullptr);
    EXPECT_NE(AL_CreateEntranceTitleWindow(manager), nullptr) << "a new one once the old has gone";
}

TEST(EntranceTitles, TheTitleFollowsTheLevelAndTheMode) {
    struct Case {
        int32_t level, mode, picture, label;
    };
    const Case cases[] = {{0, 3, 0, 46},  {1, 0, 3, 47},  {2, 1, 6, 48}, {1, 2, 8, 53},
                          {2, 3, 11, 49}, {1, 4, 12, 50}, {2, 5, 14, 51}};
    for (const Case& c : cases) {
        int32_t picture = -1, label = -1;
        AL_EntranceTitleOf(c.level, c.mode, &picture, &label);
        EXPECT_EQ(picture, c.picture) << c.level << " " << c.mode;
        EXPECT_EQ(label, c.label) << c.level << " " << c.mode;
    }
}

TEST(EntranceTimes, HundredthsAreFramesTimes100Over60Truncated) {
    struct Case {
        int32_t m, s, f;
        const char* text;
    };
    const Case cases[] = {{0, 0, 0, "--:--:--"}, {1, 2, 59, "1:02:98"}, {0, 31, 1, "0:31:01"}, {2, 0, 30, "2:00:50"}};
    for (const Case& c : cases) {
        char out[16];
        AL_EntranceTimeText(c.m, c.s, c.f, out, sizeof out);
        EXPECT_STREQ(out, c.text);
    }
}

}  // namespace
