// The creature select menu driven frame by frame with menu presses: the one-,
// two- and four-player inputs, the tabs behind the garden flags, the race
// slots they fill, the result the caller polls, the link copies, and the
// windows' live models (the grid's rebuild over two frames, the entry ports,
// the parameter window). Also the creature list's eligibility rules.
#include "src/pomu/menu/pomu_select.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

#include "src/kernel/game_flow.h"
#include "src/kernel/sequence.h"
#include "src/kernel/task.h"
#include "src/player/player.h"
#include "src/player/player_input.h"
#include "src/pomu/al_creature.h"
#include "src/pomu/al_garden_save.h"
#include "src/pomu/al_race_pomu_list.h"
#include "src/pomu/al_world.h"
#include "src/pomu/menu/pomu_select_windows.h"
#include "src/pomu/pomu_mode.h"
#include "src/pomu/pomu_standins.h"
#include "src/pomu/pomu_work.h"
#include "src/pomu/stg_entrance/activity_area.h"
#include "src/pomu/stg_race/race_master.h"
#include "tests/support/object_kernel_hooks.h"

namespace {

constexpr uint32_t kUp = 0x10, kDown = 0x20, kLeft = 0x40, kRight = 0x80, kConfirm = 0x4, kBack = 0x2;
constexpr uint32_t kPageA = 0x20000, kPageB = 0x10000;

PomuData& SelSlot(int buffer, int n) { return AL_GardenBuffer(buffer)->slots[n].data; }

void SelPut(int buffer, int n, uint8_t kind, uint8_t garden, uint8_t home = 0xFF) {
    PomuData& d = SelSlot(buffer, n);
    d.kind = kind;
    d.garden = garden;
    d.birthMark = home;
    d.genes.applied = 1;  // a creature brought to life keeps its kind when copied
    d.name[0] = uint8_t(40 + n);
}

class PomuSelectTest : public ::testing::Test {
protected:
    void SetUp() override {
        hooks_.Install();
        ResetPlayerInput();
        DemoMode = 0;
        TwoPlayerMode = 0;
        AL_GardenSelector = 0;
        OtherGardenAvailable = 0;
        std::memset(AL_GardenBuffer(0), 0, kGardenSaveSize);
        std::memset(AL_GardenBuffer(1), 0, kGardenSaveSize);
        ResetGardenStandIns();
        ALW_ClearAll();
        AL_CurrentArea = AL_NextArea = kAreaKarate;
        RaceMode = 0;
        std::memset(RaceSlotData, 0, sizeof RaceSlotData);
        PlayerObjectWorks[0] = &player_;
        SequenceControllerFlag = 1;
        // Five eligible creatures in the neutral garden's tab.
        for (int i = 0; i < 5; ++i) SelPut(0, i, uint8_t(2 + 3 * i), 1);
    }
    void TearDown() override {
        FreeAllTasks();
        ALW_ClearAll();
        AL_HandheldTransferSlots = nullptr;
        PlayerObjectWorks[0] = nullptr;
        AL_CurrentArea = AL_NextArea = kAreaNone;
        std::memset(RaceSlotData, 0, sizeof RaceSlotData);
        ResetPlayerInput();
        hooks_.Restore();
    }
    // One frame: the players' presses, the manager (level 2) and the windows
    // (level 3); the menu state seen after it is appended when it changed.
    void Frame(uint32_t p0 = 0, uint32_t p1 = 0, uint32_t p2 = 0, uint32_t p3 = 0) {
        MenuPressed[0] = p0;
        MenuPressed[1] = p1;
        MenuPressed[2] = p2;
        MenuPressed[3] = p3;
        ExecTaskLevel(2);
        ExecTaskLevel(3);
        ExecTaskLevel(4);
        std::memset(MenuPressed, 0, sizeof MenuPressed);
        if (states_.empty() || states_.back() != PomuSelectState) states_.push_back(PomuSelectState);
    }
    // Opens the menu and runs until it takes input with its windows idle.
    void Open(int32_t type) {
        AL_OpenPomuSelectMenu(type);
        states_.assign(1, PomuSelectState);
        ASSERT_NE(PomuSelectMenu, nullptr);
        auto idle = [] {
            const PomuSelectWindowWork* w = PomuSelectWindowOf(PomuSelectWindowTask);
            return PomuSelectState == kPomuSelectTakingInput && w != nullptr && w->state == kSelectWindowIdle;
        };
        for (int i = 0; i < 120 && !idle(); ++i) Frame();
        Frame();  // the first idle frame builds the grid
        ASSERT_EQ(PomuSelectState, kPomuSelectTakingInput);
    }
    // Runs frames until the menu has ended (at most 200).
    void RunOut() {
        for (int i = 0; i < 200 && PomuSelectMenu != nullptr; ++i) Frame();
        EXPECT_EQ(PomuSelectMenu, nullptr);
    }
    // Creature tasks left in the level rings.
    static int CreatureTasks() {
        int n = 0;
        for (Task* head : TaskLevelHeads) {
            if (head == nullptr) continue;
            Task* t = head;
            do {
                n += t->exec == POMU ? 1 : 0;
                t = t->next;
            } while (t != nullptr && t != head);
        }
        return n;
    }
    int LiveModels() const {
        const PomuSelectWindowWork* w = PomuSelectWindowOf(PomuSelectWindowTask);
        int n = 0;
        for (Task* t : w->pomu) n += t != nullptr ? 1 : 0;
        return n;
    }
    ObjectWork player_{};
    sampletest::ObjectKernelHooks hooks_;
    std::vector<int32_t> states_;
};

TEST_F(PomuSelectTest, OnePlayerChoosesACellOrCancelsOnTheButtonRow) {
    struct Case {
        const char* name;
        std::vector<uint32_t> presses;
        int32_t result;  // 4 chosen, 3 cancelled, 1 still choosing
        int chosenSlot;  // the cell's garden slot, -1 none
        int32_t row, column;
    };
    const Case cases[] = {
        {"right, confirm", {kRight, kConfirm}, kPomuSelectChosen, 1, 0, 1},
        {"down, confirm", {kDown, kConfirm}, kPomuSelectChosen, 4, 1, 0},
        {"clamped at the top left", {kLeft, kUp, kConfirm}, kPomuSelectChosen, 0, 0, 0},
        {"clamped at the right", {kRight, kRight, kRight, kRight, kConfirm}, kPomuSelectChosen, 3, 0, 3},
        {"an empty cell", {kDown, kRight, kRight, kConfirm}, kPomuSelectTakingInput, -1, 1, 2},
        {"down from row 1 to the button row", {kDown, kDown, kConfirm}, kPomuSelectCancelled, -1, 2, 3},
        {"back", {kBack}, kPomuSelectCancelled, -1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::memset(RaceSlotData, 0, sizeof RaceSlotData);
        Open(kPomuSelectKarate);
        for (uint32_t p : c.presses) Frame(p);
        EXPECT_EQ(PomuSelectMenu->row, c.row);
        EXPECT_EQ(PomuSelectMenu->column, c.column);
        EXPECT_EQ(RaceSlotData[0], c.chosenSlot < 0 ? nullptr : &SelSlot(0, c.chosenSlot));
        if (c.result == kPomuSelectTakingInput) {
            for (int i = 0; i < 10; ++i) Frame();
            EXPECT_EQ(PomuSelectState, kPomuSelectTakingInput);
            FreeAllTasks();
            ASSERT_EQ(PomuSelectMenu, nullptr);
            continue;
        }
        RunOut();
        EXPECT_EQ(PomuSelectState, c.result);
        EXPECT_EQ(states_, (std::vector<int32_t>{0, 1, 2, c.result}));
        EXPECT_EQ(PomuSelectWindowTask, nullptr);
        EXPECT_EQ(PomuParamWindowTask, nullptr);
        EXPECT_EQ(CreatureTasks(), 0);  // the windows took their models with them
    }
}

TEST_F(PomuSelectTest, OnePlayerInputSkipsAFrameWhoseInputReadyByteWasCleared) {
    Open(kPomuSelectRace);
    PlayerInputReady[0] = 0;
    Frame(kRight);
    EXPECT_EQ(PomuSelectMenu->column, 0);
    EXPECT_EQ(PlayerInputReady[0], 1);  // the idle select window sets it again
    Frame(kRight);
    EXPECT_EQ(PomuSelectMenu->column, 1);
}

TEST_F(PomuSelectTest, TheRightPageShowsTheOtherGardenOnlyWhileItIsAvailable) {
    SelPut(1, 0, 9, 1);
    SelPut(1, 1, 12, 2);
    AL_GardenBuffer(1)->flags = 0;
    AL_GetCurrentGarden()->flags = 0x10;  // the tabs follow the current garden's flags
    struct Case {
        int32_t available;
        const PomuData* column4;
    };
    const Case cases[] = {{0, nullptr}, {1, &SelSlot(1, 0)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.available);
        OtherGardenAvailable = c.available;
        Open(kPomuSelectTwoKarate);
        for (int i = 0; i < 4; ++i) Frame(kRight);
        ASSERT_EQ(PomuSelectMenu->column, 4);
        EXPECT_EQ(PomuSelectCellEntry(0, 4), c.column4);
        EXPECT_EQ(PomuSelectCellEntry(0, 0), &SelSlot(0, 0));
        // The page button switches the page under the cursor: the right one.
        Frame(kPageA);
        EXPECT_EQ(PomuSelectMenu->rightTab, 2);
        EXPECT_EQ(PomuSelectMenu->leftTab, 1);
        EXPECT_EQ(PomuSelectCellEntry(0, 4), c.available != 0 ? &SelSlot(1, 1) : nullptr);
        Frame(0, kConfirm);
        EXPECT_EQ(PomuSelectMenu->players[1].entry, c.available != 0 ? &SelSlot(1, 1) : nullptr);
        FreeAllTasks();
    }
    OtherGardenAvailable = 0;
}

TEST_F(PomuSelectTest, TabsOpenOnlyWithTheirGardenFlags) {
    struct Case {
        uint32_t flags;
        std::vector<uint32_t> presses;
        int32_t tab;
    };
    const Case cases[] = {
        {0x00, {kPageA}, 1},         {0x10, {kPageA}, 2},         {0x00, {kPageB}, 1},
        {0x40, {kPageB}, 3},         {0x50, {kPageA, kPageB}, 1}, {0x50, {kPageB, kPageA}, 1},
        {0x50, {kPageA, kPageA}, 2}, {0x50, {kPageB, kPageB}, 3}, {0x40, {kPageA, kPageB}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.flags << " " << c.presses.size() << " " << c.presses[0]);
        AL_GetCurrentGarden()->flags = c.flags;
        Open(kPomuSelectKarate);
        for (uint32_t p : c.presses) Frame(p);
        EXPECT_EQ(PomuSelectMenu->leftTab, c.tab);
        FreeAllTasks();
    }
    // A creature of the hero garden is chosen from tab 2.
    SelPut(0, 9, 5, 2);
    AL_GetCurrentGarden()->flags = 0x10;
    Open(kPomuSelectKarate);
    Frame(kPageA);
    Frame(kConfirm);
    EXPECT_EQ(RaceSlotData[0], &SelSlot(0, 9));
}

TEST_F(PomuSelectTest, ATabChangeFreesTheModelsOnOneFrameAndMakesTheNewOnesOnTheNext) {
    SelPut(0, 10, 5, 2);
    SelPut(0, 11, 8, 2, 0x01);  // away: not listed
    SelPut(0, 12, 6, 2);
    AL_GetCurrentGarden()->flags = 0x10;
    Open(kPomuSelectKarate);
    ASSERT_EQ(LiveModels(), 5);
    const PomuSelectWindowWork* w = PomuSelectWindowOf(PomuSelectWindowTask);
    for (int cell = 0; cell < 5; ++cell) {
        SCOPED_TRACE(cell);
        PomuWork* work = PomuWorkOf(w->pomu[cell]);
        ASSERT_NE(work, nullptr);
        // A copy of the cell's record, its collision, movement, activity and shade off.
        EXPECT_NE(work->data, &SelSlot(0, cell));
        EXPECT_EQ(work->data->kind, SelSlot(0, cell).kind);
        EXPECT_EQ(work->flags & (0x8u | 0x2u | 0x10u | 0x80000u), 0u);
        EXPECT_EQ(w->pomu[cell]->objectWork->ang.y, -910);
    }
    Frame(kPageA);
    EXPECT_EQ(LiveModels(), 0);
    EXPECT_EQ(PomuSelectMenu->leftTabChanged, 1);
    Frame();
    EXPECT_EQ(LiveModels(), 2);
    EXPECT_EQ(PomuWorkOf(w->pomu[0])->data->kind, 5);
    EXPECT_EQ(PomuWorkOf(w->pomu[1])->data->kind, 6);
    EXPECT_EQ(PomuSelectMenu->leftTabChanged, 0);
    Frame();
    EXPECT_EQ(LiveModels(), 2);
}

TEST_F(PomuSelectTest, TheParameterWindowShowsTheCellUnderTheCursorAndNothingOnTheButtons) {
    Open(kPomuSelectKarate);
    const PomuParamWindowWork* w = PomuParamWindowOf(PomuParamWindowTask);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->data, &SelSlot(0, 0));
    ASSERT_NE(w->pomu, nullptr);
    EXPECT_EQ(w->pomu->objectWork->ang.y, -1820);
    Frame(kRight);
    Frame();
    EXPECT_EQ(w->data, &SelSlot(0, 1));
    Frame(kDown);
    Frame(kDown);
    Frame();
    EXPECT_EQ(PomuSelectMenu->row, 2);
    EXPECT_EQ(w->data, nullptr);
    EXPECT_EQ(w->pomu, nullptr);
}

TEST_F(PomuSelectTest, TwoPlayersEachTakeADifferentCreature) {
    Open(kPomuSelectTwoKarate);
    EXPECT_EQ(SequenceControllerFlag, 0);
    const EntryPortWork* port0 = EntryPortOf(EntryPortTasks[0]);
    ASSERT_NE(port0, nullptr);
    EXPECT_EQ(port0->pomu, nullptr);  // nothing until the player chooses
    Frame(kRight);                    // the shared cursor to cell 1
    Frame(kConfirm);
    EXPECT_EQ(PomuSelectMenu->players[0].entry, &SelSlot(0, 1));
    Frame();
    ASSERT_NE(port0->pomu, nullptr);
    EXPECT_EQ(PomuWorkOf(port0->pomu)->data->kind, SelSlot(0, 1).kind);
    // The other player's creature is refused, back clears an entry.
    Frame(0, kConfirm);
    EXPECT_EQ(PomuSelectMenu->players[1].entry, nullptr);
    Frame(kBack);
    EXPECT_EQ(PomuSelectMenu->players[0].entry, nullptr);
    Frame();
    EXPECT_EQ(port0->pomu, nullptr);
    // Player 1 takes cell 1, player 0 cell 2: both have chosen.
    Frame(0, kConfirm);
    EXPECT_EQ(PomuSelectMenu->players[1].entry, &SelSlot(0, 1));
    Frame(kRight);
    Frame(kConfirm);
    EXPECT_EQ(RaceSlotData[0], &SelSlot(0, 2));
    EXPECT_EQ(RaceSlotData[1], &SelSlot(0, 1));
    RunOut();
    EXPECT_EQ(PomuSelectState, kPomuSelectChosen);
    EXPECT_EQ(SequenceControllerFlag, 1);
}

TEST_F(PomuSelectTest, TwoPlayerBackWalksToTheButtonAndCancels) {
    RaceSlotData[3] = &SelSlot(0, 3);
    Open(kPomuSelectTwoKarate);
    Frame(kDown);
    Frame(0, kBack);  // no entry: to the button's cell
    EXPECT_EQ(PomuSelectMenu->row, 2);
    EXPECT_EQ(PomuSelectMenu->column, 1);
    Frame(kBack);  // on the button: cancel
    RunOut();
    EXPECT_EQ(PomuSelectState, kPomuSelectCancelled);
    for (PomuData* d : RaceSlotData) EXPECT_EQ(d, nullptr);
}

TEST_F(PomuSelectTest, FourPlayersStartWithTwoEntriesIntoSlotsTwoToFive) {
    PomuData dummy{};
    for (PomuData*& d : RaceSlotData) d = &dummy;
    Open(kPomuSelectFourRace);
    Frame(kConfirm);  // player 0: cell 0
    EXPECT_EQ(PomuChoiceCount, 1);
    Frame(0, 0, kConfirm);  // player 2: cell 0 is held
    EXPECT_EQ(PomuSelectMenu->players[2].entry, nullptr);
    Frame(kDown);
    Frame(kDown);  // from the left page: the button row's column 3
    EXPECT_EQ(PomuSelectMenu->row, 2);
    EXPECT_EQ(PomuSelectMenu->column, 3);
    Frame(0, kRight);
    EXPECT_EQ(PomuSelectMenu->column, 4);
    Frame(kConfirm);  // one entry: no start
    EXPECT_EQ(PomuSelectState, kPomuSelectTakingInput);
    EXPECT_EQ(PomuSelectMenu->row, 2);
    Frame(0, kUp);
    Frame(0, kLeft);
    Frame(0, kLeft);
    Frame(0, kLeft);
    Frame(0, kUp);  // cell 1
    Frame(0, 0, kConfirm);
    EXPECT_EQ(PomuSelectMenu->players[2].entry, &SelSlot(0, 1));
    EXPECT_EQ(PomuChoiceCount, 2);
    Frame(0, 0, kDown);
    Frame(0, 0, kDown);
    Frame(0, 0, 0, kRight);
    Frame(0, 0, 0, kConfirm);  // player 3 starts
    const PomuData* want[8] = {nullptr, nullptr, &SelSlot(0, 0), nullptr, &SelSlot(0, 1), nullptr, nullptr, nullptr};
    for (int s = 0; s < 8; ++s) EXPECT_EQ(RaceSlotData[s], want[s]) << s;
    RunOut();
    EXPECT_EQ(PomuSelectState, kPomuSelectChosen);
}

TEST_F(PomuSelectTest, FourPlayersCancel) {
    struct Case {
        const char* name;
        std::vector<uint32_t> presses;  // player 1's
    };
    const Case cases[] = {
        {"back with no entry held", {kBack}},
        {"confirm on the button row's column 3", {kDown, kDown, kConfirm}},
        {"back after the entry was cleared", {kConfirm, kBack, kBack}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PomuData dummy{};
        for (PomuData*& d : RaceSlotData) d = &dummy;
        Open(kPomuSelectFourRace);
        for (uint32_t p : c.presses) Frame(0, p);
        RunOut();
        EXPECT_EQ(PomuSelectState, kPomuSelectCancelled);
        for (PomuData* d : RaceSlotData) EXPECT_EQ(d, nullptr);
    }
}

TEST_F(PomuSelectTest, ALinkedCreatureBecomesItsPlayersEntryUntilTheSlotEmpties) {
    static AL_HandheldTransferSlot slots[4];
    std::memset(slots, 0, sizeof slots);
    AL_HandheldTransferSlots = slots;
    std::memset(PomuSelectLinkCopies, 0xAA, sizeof PomuSelectLinkCopies);
    Open(kPomuSelectTwoKarate);
    // A slot whose creature reads 0xFF first holds nothing.
    slots[1].present = 1;
    slots[1].creature.valid = 0xFF;
    Frame();
    EXPECT_EQ(PomuSelectMenu->players[1].entry, nullptr);
    slots[1].creature.valid = 0;
    slots[1].creature.kind = 7;
    slots[1].creature.genes.applied = 1;
    slots[1].creature.name[0] = 33;
    std::memset(slots[1].rest, 0x55, sizeof slots[1].rest);
    Frame();
    const auto* copy = reinterpret_cast<PomuData*>(PomuSelectLinkCopies[1]);
    ASSERT_EQ(PomuSelectMenu->players[1].entry, copy);
    EXPECT_EQ(std::memcmp(copy, &slots[1].creature, sizeof(PomuData)), 0);
    for (size_t i = sizeof(PomuData); i < kPomuLinkCopySize; ++i) ASSERT_EQ(PomuSelectLinkCopies[1][i], 0) << i;
    Frame();
    ASSERT_NE(EntryPortOf(EntryPortTasks[1])->pomu, nullptr);
    EXPECT_EQ(PomuWorkOf(EntryPortOf(EntryPortTasks[1])->pomu)->data->kind, 7);
    slots[1].present = 0;
    Frame();
    EXPECT_EQ(PomuSelectMenu->players[1].entry, nullptr);
    Frame();
    EXPECT_EQ(EntryPortOf(EntryPortTasks[1])->pomu, nullptr);
    // A slot emptied after the player chose another creature keeps the choice.
    slots[0].present = 1;
    Frame();
    ASSERT_EQ(PomuSelectMenu->players[0].entry, reinterpret_cast<PomuData*>(PomuSelectLinkCopies[0]));
    Frame(kRight);
    Frame(kConfirm);
    EXPECT_EQ(PomuSelectMenu->players[0].entry, &SelSlot(0, 1));
    slots[0].present = 0;
    Frame();
    EXPECT_EQ(PomuSelectMenu->players[0].entry, &SelSlot(0, 1));
}

TEST(RacePomuListTest, EachKindListsItsEligibleCreatures) {
    std::memset(AL_GardenBuffer(0), 0, kGardenSaveSize);
    std::memset(AL_GardenBuffer(1), 0, kGardenSaveSize);
    // Kinds 2 to 25 at home, eight to a garden; an egg and an away creature
    // in the second buffer.
    for (int k = 2; k <= 25; ++k) SelPut(0, k - 2, uint8_t(k), uint8_t(1 + (k - 2) / 8));
    SelPut(1, 0, 1, 1);
    SelPut(1, 1, 5, 1, 0x02);
    std::set<int> all;
    for (int k = 2; k <= 25; ++k) all.insert(k);
    std::set<int> notThird = all, notSecond = all;
    for (int k = 7; k <= 25; k += 3) notThird.erase(k);
    for (int k = 6; k <= 24; k += 3) notSecond.erase(k);
    std::set<int> withEggs = all;
    withEggs.insert(1);
    struct Case {
        int32_t kind;
        std::set<int> first, second;
    };
    const Case cases[] = {
        {0, all, {}},
        {1, notThird, {}},
        {2, notSecond, {}},
        {3, all, {1, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        AL_BuildRacePomuList(c.kind);
        std::set<int> got[2];
        for (int b = 0; b < 2; ++b)
            for (int g = 1; g <= 3; ++g)
                for (int place = 0; place < 8; ++place) {
                    const PomuData* d = AL_RacePomuListEntry(b, g, place);
                    if (d == nullptr) continue;
                    EXPECT_EQ(d->garden, g);
                    got[b].insert(d->kind);
                }
        EXPECT_EQ(got[0], c.first);
        EXPECT_EQ(got[1], c.second);
    }
    // Places keep slot order; outside the list is empty.
    AL_BuildRacePomuList(0);
    EXPECT_EQ(AL_RacePomuListEntry(0, 1, 0), &SelSlot(0, 0));
    EXPECT_EQ(AL_RacePomuListEntry(0, 1, 7), &SelSlot(0, 7));
    EXPECT_EQ(AL_RacePomuListEntry(0, 2, 0), &SelSlot(0, 8));
    EXPECT_EQ(AL_RacePomuListEntry(0, 4, 0), nullptr);
    EXPECT_EQ(AL_RacePomuListEntry(2, 1, 0), nullptr);
    EXPECT_EQ(AL_RacePomuListEntry(0, 1, 8), nullptr);
    std::memset(AL_GardenBuffer(0), 0, kGardenSaveSize);
    std::memset(AL_GardenBuffer(1), 0, kGardenSaveSize);
}

}  // namespace
