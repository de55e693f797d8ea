// Game modes: the mode table, static and heap loads of a mode's data file, the
// garden's compressed module, freeing, and what a failed load leaves behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "port/qtx_file.h"
#include "src/kernel/frontend_hooks.h"
#include "src/kernel/kernel_hooks.h"
#include "src/kernel/memory.h"
#include "src/kernel/mode.h"
#include "src/kernel/stage_module.h"
#include "support/resource_tree.h"
#include "tools/fixture/mode_files.h"
#include "tools/fixture/prs_compress.h"

namespace {

std::string Name8(const ModeDescriptor* d) { return d ? std::string(d->name, 8) : std::string("<none>"); }

uintptr_t Addr(const void* p) { return reinterpret_cast<uintptr_t>(p); }
size_t RoundUp32(size_t v) { return (v + 31) / 32 * 32; }

class ModeTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        QTX_ChangeDataDir("..");
        CurrentMode = nullptr;
        CurrentModeRow = nullptr;
        ModeInHeap = 0;
        ModuleBase = ModuleWork = ModuleWorkEnd = nullptr;
        ModuleBlock = ModuleWorkBlock = nullptr;
    }
    void TearDown() override {
        if (ModeInHeap && ModuleBlock) FreeCurrentMode();
        SweepDeferredFree(1);
    }
    testtree::ResourceTree tree;
};

TEST(ModeTableRows, NamesAndOrder) {
    std::vector<std::string> expected = {"ADVERTISE",   "boss_brute",  "boss_flare", "boss_hound", "boss_murk",
                                         "boss_golem",  "boss_golemE", "boss_last1", "boss_last2", "cart",
                                         "pomu_karate", "pomu_race",   "POMUMAIN",   "EVENT",      "ENDING",
                                         "EMBLEMGET",   "MCWARN",      "OTHERPRINT", "TITLE",      "stg00"};
    for (int s = 3; s <= 59; ++s) {
        char n[8];
        std::snprintf(n, sizeof n, "stg%02d", s);
        expected.push_back(n);
    }
    ASSERT_EQ(expected.size(), size_t(ModeTableRowCount));
    for (int i = 0; i < ModeTableRowCount; ++i) {
        EXPECT_EQ(std::string(ModeTable[i].name), expected[size_t(i)]) << "row " << i;
        EXPECT_NE(ModeTable[i].prolog, nullptr) << expected[size_t(i)];
        EXPECT_NE(ModeTable[i].epilog, nullptr) << expected[size_t(i)];
    }
}

TEST_F(ModeTest, EachRowSelectsItsDescriptor) {
    struct Case {
        const char* row;
        const char* descriptor;
        int32_t kind;
    };
    const Case cases[] = {
        {"ADVERTISE", "ADVERTIZ", 3},   {"boss_brute", "TUNDREL ", 0}, {"boss_flare", "BOSS0   ", 0},
        {"boss_hound", "QUORRAV ", 0},  {"boss_murk", "MURKANE ", 0},  {"boss_golem", "GOLEM   ", 0},
        {"boss_golemE", "GOLEME  ", 0}, {"boss_last1", "LASTBS1 ", 0}, {"boss_last2", "LASTBS2 ", 0},
        {"cart", "CART    ", 0},        {"ENDING", "ENDING  ", 4},     {"EMBLEMGET", "EMBLEM_G", 5},
        {"MCWARN", "MCWARN  ", 1},      {"OTHERPRINT", "OTHERPRI", 4}, {"TITLE", "TITLE   ", 1},
        {"stg00", "STG00   ", 0},       {"stg31", "STG31   ", 0},      {"stg35", "STG35   ", 0},
        {"stg20", "STG20   ", 0},       {"stg59", "STG25   ", 0},
    };
    for (const Case& c : cases) {
        tree.WriteData(std::string(c.row) + "D.REL", fixture::ModeDataFile(0x100));
        ASSERT_TRUE(LoadModeByName(c.row, 0)) << c.row;
        EXPECT_EQ(Name8(CurrentMode), c.descriptor) << c.row;
        EXPECT_EQ(CurrentMode->kind, c.kind) << c.row;
        ASSERT_NE(CurrentModeRow, nullptr);
        EXPECT_STREQ(CurrentModeRow->name, c.row);
        FreeCurrentMode();
        EXPECT_EQ(CurrentModeRow, nullptr);
    }
    // "stg59" has a descriptor of its own even though it bears stage 25's name.
    tree.WriteData("stg25D.REL", fixture::ModeDataFile(0x100));
    ASSERT_TRUE(LoadModeByName("stg25", 0));
    ModeDescriptor* stage25 = CurrentMode;
    ASSERT_TRUE(LoadModeByName("stg59", 0));
    EXPECT_NE(CurrentMode, stage25);
}

// The stage list: every listed stage replaces a stage row of the mode table,
// once; a listed stage's name finds the list's row, whose prolog selects the
// stage's own mode in place of the table's stand-in; other names still find
// the table's rows.
TEST(StageList, ListedStagesReplaceTheirStandInRows) {
    ASSERT_GT(StageListCount, 0);
    std::vector<std::string> seen;
    for (int i = 0; i < StageListCount; ++i) {
        const ModeTableRow& listed = StageList[i]->mode;
        ASSERT_NE(listed.name, nullptr);
        const std::string name = listed.name;
        EXPECT_EQ(name.rfind("stg", 0), 0u) << name;
        EXPECT_EQ(std::count(seen.begin(), seen.end(), name), 0) << name << " is listed twice";
        seen.push_back(name);
        EXPECT_NE(listed.epilog, nullptr) << name;

        const ModeTableRow* standIn = nullptr;
        for (const ModeTableRow& row : ModeTable)
            if (name == row.name) standIn = &row;
        ASSERT_NE(standIn, nullptr) << name << " has no row in the mode table";
        EXPECT_EQ(FindModeRow(name.c_str()), &listed) << name;
        EXPECT_EQ(FindStageModule(name.c_str()), StageList[i]) << name;

        CurrentMode = nullptr;
        standIn->prolog();
        const ModeDescriptor* standInMode = CurrentMode;
        ASSERT_NE(standInMode, nullptr) << name;
        // The stage's own prolog either selects its mode or, where the stage
        // cannot be built without its data (none is loaded here), refuses by
        // clearing the row; the stand-in always selects the stand-in.
        CurrentMode = nullptr;
        CurrentModeRow = &listed;
        listed.prolog();
        if (CurrentModeRow == nullptr) {
            EXPECT_EQ(CurrentMode, nullptr) << name << ": a refusal selects nothing";
        } else {
            ASSERT_NE(CurrentMode, nullptr) << name;
            EXPECT_NE(CurrentMode, standInMode) << name << ": the list's row selects the stage's own mode";
            EXPECT_EQ(CurrentMode->kind, ModeKindPlay) << name;
        }
    }
    CurrentMode = nullptr;
    CurrentModeRow = nullptr;
    // Rows that no stage module replaces: the second final boss's.
    EXPECT_EQ(FindStageModule("boss_last2"), nullptr);
    const ModeTableRow* lastBoss = FindModeRow("boss_last2");
    ASSERT_NE(lastBoss, nullptr);
    EXPECT_TRUE(lastBoss >= ModeTable && lastBoss < ModeTable + ModeTableRowCount);
    EXPECT_EQ(FindModeRow("TITLE"), &ModeTable[18]);
    EXPECT_EQ(FindModeRow("STG13"), nullptr) << "names are case-sensitive";
    EXPECT_EQ(FindModeRow("nothing"), nullptr);
}

// The stage-data lookups read the rows the listed modules give: each row is
// what its lookup finds for the row's stage, no stage has rows from two
// modules, and a stage whose module gives none (or that has no module) has
// none. The twin stage 59 and the walker stage 51 give theirs from the folders
// of stages 25 and 39.
TEST(StageList, StageDataLookupsFindTheRowsTheModulesGive) {
    std::vector<int> dataStages, pathStages, listStages;
    for (int i = 0; i < StageListCount; ++i) {
        const StageModule* module = StageList[i];
        if (const StageDataNames* row = module->dataNames) {
            EXPECT_EQ(FindStageDataNames(row->stage), row) << module->mode.name;
            dataStages.push_back(row->stage);
        }
        if (const StagePathNames* row = module->paths) {
            EXPECT_EQ(FindStagePathNames(row->stage), row) << module->mode.name;
            pathStages.push_back(row->stage);
        }
        if (const StageObjectList* row = module->objectList) {
            EXPECT_EQ(StageObjectListName(row->stage), row->name) << module->mode.name;
            listStages.push_back(row->stage);
        }
    }
    for (std::vector<int>* stages : {&dataStages, &pathStages, &listStages}) {
        std::sort(stages->begin(), stages->end());
        EXPECT_EQ(std::adjacent_find(stages->begin(), stages->end()), stages->end()) << "a stage with two rows";
    }

    const StageModule* twin = FindStageModule("stg59");
    ASSERT_NE(twin, nullptr);
    ASSERT_NE(FindStageDataNames(59), nullptr);
    EXPECT_EQ(FindStageDataNames(59), twin->dataNames);
    EXPECT_STREQ(FindStageDataNames(59)->deathZones, "korvaleDeathZones0059");
    ASSERT_NE(FindStageDataNames(51), nullptr);
    EXPECT_STREQ(FindStageDataNames(51)->music, "stg51");
    EXPECT_STREQ(StageObjectListName(0), "korvaleObjectList0000");
    const StagePathNames* paths = FindStagePathNames(34);
    ASSERT_NE(paths, nullptr);
    EXPECT_STREQ(paths->list, "korvalePaths0034");
    EXPECT_EQ(paths->controls[1], PathControl::Rail);
    EXPECT_EQ(paths->controls[2], PathControl::Trigger);
    EXPECT_EQ(paths->controls[6], PathControl::None);
    EXPECT_EQ(FindStageDataNames(1), nullptr);  // no stage module plays stage 1
    EXPECT_EQ(FindStagePathNames(24), nullptr);
    EXPECT_EQ(StageObjectListName(13), nullptr);
}

TEST_F(ModeTest, StaticLoadReadsTheRelFileIntoTheModuleBuffer) {
    std::vector<uint8_t> file = fixture::ModeDataFile(0x4000, 0x41);
    tree.WriteData("stg19D.REL", file);
    ASSERT_TRUE(LoadModeByName("stg19", 0));
    EXPECT_EQ(Name8(CurrentMode), "STG19   ");
    EXPECT_EQ(ModeInHeap, 0);
    EXPECT_EQ(ModuleBase, ModuleBuffer());
    EXPECT_EQ(Addr(ModuleBuffer()) % 32, 0u);
    EXPECT_EQ(0, std::memcmp(ModuleBase, file.data(), file.size()));
    EXPECT_EQ(ModuleWork, ModuleBuffer() + 0x60);  // 0x41 rounded up to 32
    // A static load takes no heap block and its free releases none.
    size_t held = GameBlocksHeld();
    FreeCurrentMode();
    EXPECT_EQ(GameBlocksHeld(), held);
    EXPECT_EQ(ModuleBase, ModuleBuffer());
    EXPECT_EQ(Name8(CurrentMode), "STG19   ") << "the freed mode stays current until the next selection";
}

TEST_F(ModeTest, PomumainThroughTheTableReadsItsOwnFileName) {
    tree.WriteData("POMUMAIN.REL", fixture::ModeDataFile(0x10));
    ASSERT_TRUE(LoadModeByName("POMUMAIN", 0));
    EXPECT_EQ(Name8(CurrentMode), "ALMAIN  ");
    tree.Remove("resource/gd_PC/POMUMAIN.REL");
    tree.WriteData("POMUMAIND.REL", fixture::ModeDataFile(0x10));
    EXPECT_FALSE(LoadModeByName("POMUMAIN", 0));
}

TEST_F(ModeTest, EventLoadsIntoTwoHeapBlocksAndFreeReleasesBoth) {
    std::vector<uint8_t> file = fixture::ModeDataFile(0x1234, 0x50);
    tree.WriteData("EVENTD.REL", file);
    size_t held = GameBlocksHeld();
    ASSERT_TRUE(LoadModeByName("EVENT", 1));
    EXPECT_EQ(Name8(CurrentMode), "EVENT   ");
    EXPECT_EQ(CurrentMode->kind, 2);
    EXPECT_EQ(ModeInHeap, 1);
    EXPECT_EQ(GameBlocksHeld(), held + 2);
    ASSERT_NE(ModuleBlock, nullptr);
    ASSERT_NE(ModuleWorkBlock, nullptr);
    auto* moduleTag = static_cast<uint8_t*>(ModuleBlock) - 4;
    auto* workTag = static_cast<uint8_t*>(ModuleWorkBlock) - 4;
    EXPECT_TRUE(IsLiveGameBlock(moduleTag));
    EXPECT_TRUE(IsLiveGameBlock(workTag));
    // Both areas start at the first 32-byte boundary inside their blocks.
    EXPECT_EQ(Addr(ModuleBase) % 32, 0u);
    EXPECT_EQ(Addr(ModuleWork) % 32, 0u);
    EXPECT_GE(Addr(ModuleBase), Addr(ModuleBlock));
    EXPECT_LT(Addr(ModuleBase), Addr(ModuleBlock) + 32);
    EXPECT_GE(Addr(ModuleWork), Addr(ModuleWorkBlock));
    EXPECT_LT(Addr(ModuleWork), Addr(ModuleWorkBlock) + 32);
    // The work size word is converted to host order; the rest stays as read.
    uint32_t workSize;
    std::memcpy(&workSize, ModuleBase + 0x20, 4);
    EXPECT_EQ(workSize, 0x1234u);
    EXPECT_EQ(0, std::memcmp(ModuleBase, file.data(), 0x20));
    EXPECT_EQ(0, std::memcmp(ModuleBase + 0x24, file.data() + 0x24, file.size() - 0x24));
    // The work area is usable to its last byte.
    std::memset(ModuleWork, 0x5A, 0x1234);

    FreeCurrentMode();
    EXPECT_FALSE(IsLiveGameBlock(moduleTag));
    EXPECT_FALSE(IsLiveGameBlock(workTag));
    EXPECT_EQ(ModuleBase, nullptr);
    EXPECT_EQ(ModuleWork, nullptr);
    EXPECT_EQ(CurrentModeRow, nullptr);
}

TEST_F(ModeTest, FailedLoadsLeaveThePreviousSelection) {
    tree.WriteData("stg19D.REL", fixture::ModeDataFile(0x100, 0x80));
    ASSERT_TRUE(LoadModeByName("stg19", 0));
    ModeDescriptor* before = CurrentMode;
    const ModeTableRow* rowBefore = CurrentModeRow;
    uint8_t* baseBefore = ModuleBase;
    uint8_t* workBefore = ModuleWork;
    size_t held = GameBlocksHeld();

    struct Case {
        const char* what;
        const char* mode;
        int32_t intoHeap;
        std::vector<uint8_t> file;   // written as EVENTD.REL when not empty
        int32_t allocationsAllowed;  // -1: no failure
    };
    const std::vector<Case> cases = {
        {"missing stage file", "stg12", 0, {}, -1},
        {"no row for stage 01", "stg01", 0, {}, -1},
        {"no row for stage 02", "stg02", 0, {}, -1},
        {"missing event file", "EVENT", 1, {}, -1},
        {"event file without a work size", "EVENT", 1, std::vector<uint8_t>(0x20, 1), -1},
        {"work size beyond any heap", "EVENT", 1, fixture::ModeDataFile(0xFFFFFFF0u), -1},
        {"module block not allocated", "EVENT", 1, fixture::ModeDataFile(0x100), 0},
        {"work block not allocated", "EVENT", 1, fixture::ModeDataFile(0x100), 1},
    };
    for (const Case& c : cases) {
        tree.Remove("resource/gd_PC/EVENTD.REL");
        if (!c.file.empty()) tree.WriteData("EVENTD.REL", c.file);
        tree.WriteData("stg01D.REL", fixture::ModeDataFile(0x100));
        if (c.allocationsAllowed >= 0) SetAllocationFailureAfter(c.allocationsAllowed);
        EXPECT_FALSE(LoadModeByName(c.mode, c.intoHeap)) << c.what;
        SetAllocationFailureAfter(-1);
        EXPECT_EQ(CurrentMode, before) << c.what;
        EXPECT_EQ(CurrentModeRow, rowBefore) << c.what;
        EXPECT_EQ(ModuleBase, baseBefore) << c.what;
        EXPECT_EQ(ModuleWork, workBefore) << c.what;
        EXPECT_EQ(ModeInHeap, 0) << c.what;
        SweepDeferredFree(1);
        EXPECT_EQ(GameBlocksHeld(), held) << c.what << ": no block left behind";
    }
}

// The golem boss's rows and the event row select modes of the folders above
// the kernel through its hooks. With the hooks the rows select those modes;
// without them the golem rows select their stand-ins (the same names, other
// descriptors) and the event row selects nothing.
TEST_F(ModeTest, RowsOfModesAboveTheKernelGoThroughItsHooks) {
    const KernelHooks saved = GameHooks;
    struct Restore {
        const KernelHooks& hooks;
        ~Restore() { GameHooks = hooks; }
    } restore{saved};
    tree.WriteData("boss_golemD.REL", fixture::ModeDataFile(0x100));
    tree.WriteData("boss_golemED.REL", fixture::ModeDataFile(0x100));
    for (const char* row : {"boss_golem", "boss_golemE"}) {
        GameHooks = saved;
        ASSERT_TRUE(LoadModeByName(row, 0)) << row;
        const ModeDescriptor* hooked = CurrentMode;
        const std::string name = Name8(hooked);

        GameHooks.selectBossGolem = nullptr;
        GameHooks.selectBossGoleme = nullptr;
        CurrentMode = nullptr;
        ASSERT_TRUE(LoadModeByName(row, 0)) << row;
        EXPECT_NE(CurrentMode, hooked) << row;
        EXPECT_EQ(Name8(CurrentMode), name) << row;
        EXPECT_EQ(CurrentMode->kind, 0) << row;
    }

    tree.WriteData("EVENTD.REL", fixture::ModeDataFile(0x100));
    GameHooks = saved;
    ASSERT_TRUE(LoadModeByName("EVENT", 1));
    EXPECT_EQ(Name8(CurrentMode), "EVENT   ");
    CurrentMode = nullptr;  // its init never ran, so its free is not called
    FreeCurrentMode();
    GameHooks.selectEventMode = nullptr;
    CurrentMode = nullptr;
    EXPECT_FALSE(LoadModeByName("EVENT", 1));
    EXPECT_EQ(CurrentMode, nullptr);
    EXPECT_EQ(CurrentModeRow, nullptr);
    FreeCurrentMode();  // the blocks the refused load read into
}

// The attract, title and garden rows reach the front end and the garden through
// the hooks too: each row's prolog calls its own slot (every other slot is
// empty) and the garden rows' epilogs theirs when the mode is freed. With its
// slot empty a prolog selects nothing (the load is refused) and an epilog does
// nothing.
TEST_F(ModeTest, AttractTitleAndGardenRowsGoThroughTheHooks) {
    const KernelHooks savedGame = GameHooks;
    const FrontEndHooks savedFrontEnd = FrontEndCalls;
    struct Restore {
        const KernelHooks& game;
        const FrontEndHooks& frontEnd;
        ~Restore() {
            GameHooks = game;
            FrontEndCalls = frontEnd;
        }
    } restore{savedGame, savedFrontEnd};
    static int prologs = 0;
    static int epilogs = 0;
    static ModeDescriptor probe = {{'P', 'R', 'O', 'B', 'E', ' ', ' ', ' '}, 0, nullptr, nullptr, nullptr};
    void (*const recordProlog)() = [] {
        ++prologs;
        SetCurrentMode(&probe);
    };
    void (*const recordEpilog)() = [] { ++epilogs; };
    void (** const prologSlots[])() = {&FrontEndCalls.selectAdvertise, &FrontEndCalls.selectTitle,
                                       &GameHooks.gardenKarateProlog, &GameHooks.gardenRaceProlog,
                                       &GameHooks.gardenMainProlog};
    void (** const epilogSlots[])() = {&GameHooks.gardenKarateEpilog, &GameHooks.gardenRaceEpilog,
                                       &GameHooks.gardenMainEpilog};
    const struct {
        const char* row;
        const char* file;
        void (**prolog)();
        void (**epilog)();  // null: the row's epilog is the shared empty one
    } cases[] = {
        {"ADVERTISE", "ADVERTISED.REL", &FrontEndCalls.selectAdvertise, nullptr},
        {"TITLE", "TITLED.REL", &FrontEndCalls.selectTitle, nullptr},
        {"pomu_karate", "pomu_karateD.REL", &GameHooks.gardenKarateProlog, &GameHooks.gardenKarateEpilog},
        {"pomu_race", "pomu_raceD.REL", &GameHooks.gardenRaceProlog, &GameHooks.gardenRaceEpilog},
        {"POMUMAIN", "POMUMAIN.REL", &GameHooks.gardenMainProlog, &GameHooks.gardenMainEpilog},
    };
    for (const auto& c : cases) {
        tree.WriteData(c.file, fixture::ModeDataFile(0x100));
        for (auto slot : prologSlots) *slot = nullptr;
        for (auto slot : epilogSlots) *slot = nullptr;
        *c.prolog = recordProlog;
        if (c.epilog != nullptr) *c.epilog = recordEpilog;
        prologs = epilogs = 0;
        CurrentMode = nullptr;
        ASSERT_TRUE(LoadModeByName(c.row, 0)) << c.row;
        EXPECT_EQ(prologs, 1) << c.row;
        EXPECT_EQ(CurrentMode, &probe) << c.row;
        ASSERT_NE(CurrentModeRow, nullptr) << c.row;
        EXPECT_STREQ(CurrentModeRow->name, c.row);
        FreeCurrentMode();
        EXPECT_EQ(epilogs, c.epilog != nullptr ? 1 : 0) << c.row;
        EXPECT_EQ(CurrentModeRow, nullptr) << c.row;

        // Empty slots: nothing is selected, nothing is called.
        *c.prolog = nullptr;
        if (c.epilog != nullptr) *c.epilog = nullptr;
        static ModeDescriptor before = {{'B', 'E', 'F', 'O', 'R', 'E', ' ', ' '}, 0, nullptr, nullptr, nullptr};
        CurrentMode = &before;
        EXPECT_FALSE(LoadModeByName(c.row, 0)) << c.row;
        EXPECT_EQ(CurrentMode, &before) << c.row;
        EXPECT_EQ(CurrentModeRow, nullptr) << c.row;
        const ModeTableRow* row = FindModeRow(c.row);
        ASSERT_NE(row, nullptr) << c.row;
        row->epilog();
        EXPECT_EQ(prologs, 1) << c.row;
        EXPECT_EQ(epilogs, c.epilog != nullptr ? 1 : 0) << c.row;
    }
}

TEST_F(ModeTest, FreeCallsTheModesFreeAndTheRowsEpilog) {
    static int frees = 0;
    frees = 0;
    static ModeDescriptor probe = {{'P', 'R', 'O', 'B', 'E', ' ', ' ', ' '}, 0, nullptr, [] { ++frees; }, nullptr};
    tree.WriteData("stg19D.REL", fixture::ModeDataFile(0x100));
    ASSERT_TRUE(LoadModeByName("stg19", 0));
    SetCurrentMode(&probe);
    FreeCurrentMode();
    EXPECT_EQ(frees, 1);
    EXPECT_EQ(CurrentModeRow, nullptr);
    EXPECT_EQ(CurrentMode, &probe);
}

TEST_F(ModeTest, GardenModuleIsExpandedIntoTheModuleBuffer) {
    std::vector<uint8_t> module = fixture::GardenModuleImage(0x3001, 5000);
    tree.WriteData("POMUMAIN.prs", PrsCompress(module));
    ModeInHeap = 0;
    ASSERT_TRUE(LoadGardenMode());
    EXPECT_EQ(ModuleBase, ModuleBuffer());
    EXPECT_EQ(0, std::memcmp(ModuleBase, module.data(), module.size()));
    EXPECT_EQ(ModuleWork, ModuleBuffer() + RoundUp32(5000));
    EXPECT_EQ(ModuleWorkEnd, ModuleWork + RoundUp32(0x3001));
    EXPECT_EQ(Name8(CurrentMode), "ALMAIN  ");
    ASSERT_NE(CurrentModeRow, nullptr);
    EXPECT_STREQ(CurrentModeRow->name, "POMUMAIN");
    EXPECT_EQ(ModeInHeap, 0);
}

TEST_F(ModeTest, FailedGardenLoadSelectsNothing) {
    tree.WriteData("stg19D.REL", fixture::ModeDataFile(0x100));
    ASSERT_TRUE(LoadModeByName("stg19", 0));
    ModeDescriptor* before = CurrentMode;
    uint8_t* workBefore = ModuleWork;
    std::vector<uint8_t> cut = PrsCompress(fixture::GardenModuleImage(0x100, 3000));
    cut.resize(cut.size() - 2);
    struct Case {
        const char* what;
        std::vector<uint8_t> file;  // none: no file
    };
    const std::vector<Case> cases = {
        {"missing file", {}},
        {"cut image", cut},
        {"module shorter than its header", PrsCompress(std::vector<uint8_t>(0x20, 7))},
        {"work area past the buffer", PrsCompress(fixture::GardenModuleImage(uint32_t(ModuleBufferSize), 4000))},
        {"work size wraps", PrsCompress(fixture::GardenModuleImage(0xFFFFFFF0u, 4000))},
    };
    for (const Case& c : cases) {
        tree.Remove("resource/gd_PC/POMUMAIN.prs");
        if (!c.file.empty()) tree.WriteData("POMUMAIN.prs", c.file);
        EXPECT_FALSE(LoadGardenMode()) << c.what;
        EXPECT_EQ(CurrentMode, before) << c.what;
        EXPECT_EQ(ModuleWork, workBefore) << c.what;
        EXPECT_STREQ(CurrentModeRow->name, "stg19") << c.what;
    }
}

TEST(StoryProgress, ClearZeroFillsBothTables) {
    std::memset(StoryFlags, 1, sizeof StoryFlags);
    std::memset(StoryStateBlock, 2, sizeof StoryStateBlock);
    ClearStoryProgress();
    EXPECT_EQ(sizeof StoryFlags, 610u);
    EXPECT_EQ(sizeof StoryStateBlock, 512u);
    for (uint8_t b : StoryFlags) ASSERT_EQ(b, 0);
    for (uint8_t b : StoryStateBlock) ASSERT_EQ(b, 0);
}

}  // namespace
