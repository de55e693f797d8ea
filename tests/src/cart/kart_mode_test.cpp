// The kart mode's init and free: the course and set file chosen by stage,
// character, mission and menu index; the story life; the bank by voice
// language; the land reach, lights and display switches during the mode and
// after its free; the set buffer's faults (capacity, count, missing file, no
// restart placement); and the karts' spawn.
#include "src/cart/kart_mode.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "port/byte_order.h"
#include "port/qtx_datadll.h"
#include "port/shell_state.h"
#include "src/cart/kart.h"
#include "src/frontend/advertise.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/hud_state.h"
#include "src/kernel/memory.h"
#include "src/kernel/sequence.h"
#include "src/kernel/task.h"
#include "src/land/land.h"
#include "src/object/set.h"
#include "src/object/stage_lights.h"
#include "src/player/playerload.h"
#include "src/player/score.h"
#include "src/sound/sound.h"
#include "tests/support/model_scene.h"
#include "tests/support/object_kernel_hooks.h"
#include "tests/support/resource_tree.h"
#include "tools/fixture/pe_writer.h"
#include "tools/fixture/sample_kart.h"
#include "tools/fixture/stage_files_writer.h"

namespace {

const char* const kModeSetFiles[7] = {"setCartFerrin.bin",     "setCartFerrin_hd.bin", "setCartVelisse.bin",
                                      "setCartVelisse_hd.bin", "setCartMini1.bin",     "setCartMini2.bin",
                                      "setCartMini3.bin"};

// A set file: a "RESTART_OBJ" (row 6) at x unless told otherwise, then
// `extra` plain dummies (row 0).
std::vector<uint8_t> ModeSetFile(float x, bool restart = true, int extra = 0, int64_t claimed = -1) {
    std::vector<fixture::SetEntrySpec> entries;
    entries.push_back({uint16_t(restart ? 6 : 0), {0, 0, 0}, {x, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f}});
    for (int i = 0; i < extra; ++i) entries.push_back({0, {0, 0, 0}, {0.0f, 0.0f, float(i)}, {1, 1, 1}});
    return fixture::SetFileBytes(entries, claimed);
}

int32_t ModeLevelTasks() {
    int32_t n = 0;
    for (Task* head : TaskLevelHeads)
        for (Task* t = head; t != nullptr; t = t->next == head ? nullptr : t->next) ++n;
    return n;
}

// The restart placement's x in the set manager's slots, or -1 without one.
float ModeRestartX() {
    for (int i = 0; i < SetObjectSlotsInUse; ++i)
        if (SetObjectSlots[i].entry != nullptr && (SetObjectSlots[i].entry->index & 0x7FFF) == kKartRestartRow)
            return SetObjectSlots[i].entry->posX;
    return -1.0f;
}

class KartModeTest : public modeltest::ModelScene {
protected:
    void SetUp() override {
        ModelScene::SetUp();
        if (HasFatalFailure()) return;
        InstallAllocatorTable();
        hooks_.Install();
        FreeAllTasks();
        SweepDeferredFree(1);
        LandInitBuffers();
        fixture::PeDataModuleBuilder module;
        fixture::ClearKartTextureEntries();
        fixture::WriteSampleKartTables(module);
        tree_.Write("resource/gd_PC/DLL/Win32/Data_DLL.dll", module.Build());
        ASSERT_EQ(LoadDataModule(), 1);
        for (int i = 0; i < 7; ++i) tree_.WriteData(kModeSetFiles[i], ModeSetFile(100.0f + float(i)));
        CurrentStage = 71;
        MissionNumber = 0;
        TwoPlayerMode = 0;
        PlayerCharacter[0] = 0;
        PlayerCharacter[1] = 0;
        KartRaceMenuSelection = 0;
        KartVariantBytes[0] = KartVariantBytes[1] = 0;
        VoiceLanguage = 0;
        PlayInterruptCode = 0;
        KartMemoryCourseInput = KartMemorySupply{};
        DisplaySwitches[0] = 1;
        DisplaySwitches[1] = 1;
        LandViewerReach = LandDefaultReach;
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        LandFreeBuffers();
        ReleaseDataModule();
        KartMode = KartModeGlobals{};
        KartMode.firstExec = 1;
        PlayInterruptCode = 0;
        CurrentStage = 0;
        hooks_.Restore();
        ModelScene::TearDown();
    }
    // Init, then the mode's free with the end of stage's task sweep.
    void InitAndFree() {
        InitKartMode();
        FreeKartMode();
        FreeAllTasks();
        SweepDeferredFree(1);
    }

    testtree::ResourceTree tree_;
    sampletest::ObjectKernelHooks hooks_;
};

// ---- The course and its set file

struct ModeChoiceCase {
    int16_t stage;
    int8_t character;
    uint8_t mission;
    uint8_t menu;
    int32_t courseType;
    int fileIndex;  // into kModeSetFiles
};

TEST_F(KartModeTest, TheStageCharacterMissionAndMenuChooseTheSetFile) {
    const ModeChoiceCase cases[] = {
        {70, 0, 0, 0, 0, 0},  // Ferrin
        {70, 1, 4, 0, 0, 1},  // Ferrin, mission byte 4: "_hd"
        {70, 5, 0, 0, 1, 2},  // player 0 as character 5: Velisse
        {70, 5, 4, 0, 1, 3},  // Velisse "_hd"
        {71, 0, 0, 0, 2, 4},  // race course 1
        {71, 5, 0, 1, 3, 5},  // race course 2 (the character does not matter)
        {71, 0, 4, 2, 4, 6},  // race course 3 (the mission byte does not matter)
    };
    for (const ModeChoiceCase& c : cases) {
        SCOPED_TRACE(std::string(kModeSetFiles[c.fileIndex]));
        CurrentStage = c.stage;
        PlayerCharacter[0] = c.character;
        MissionNumber = c.mission;
        KartRaceMenuSelection = c.menu;
        PlayInterruptCode = 0;
        InitKartMode();
        EXPECT_EQ(KartMode.courseType, c.courseType);
        EXPECT_EQ(KartMode.story, c.stage == 70 ? 1 : 0);
        EXPECT_FLOAT_EQ(ModeRestartX(), 100.0f + float(c.fileIndex));
        EXPECT_EQ(PlayInterruptCode, 0);
        FreeKartMode();
        FreeAllTasks();
        SweepDeferredFree(1);
    }
}

TEST_F(KartModeTest, AMenuIndexPastTheRaceCoursesIsTheMemoryCourse) {
    EXPECT_EQ(ChooseKartCourseType(71, 0, 3), 5);
    EXPECT_EQ(KartSetFileName(5, 0), nullptr);
    // Its set data comes from memory, bounded by the set buffer.
    const std::vector<uint8_t> set = ModeSetFile(321.0f, true, 2);
    KartMemoryCourseInput.setData = set.data();
    KartMemoryCourseInput.setSize = uint32_t(set.size());
    KartRaceMenuSelection = 3;
    InitKartMode();
    EXPECT_EQ(KartMode.courseType, 5);
    EXPECT_FLOAT_EQ(ModeRestartX(), 321.0f);
    EXPECT_EQ(SetObjectSlotsInUse, 3);
    EXPECT_EQ(PlayInterruptCode, 0);
    FreeKartMode();
}

// ---- The story life and the bank

TEST_F(KartModeTest, TheStoryStageAddsALifeUpTo99) {
    CurrentStage = 70;
    LiveCounters.lives[0] = 4;
    InitAndFree();
    EXPECT_EQ(LiveCounters.lives[0], 5);
    LiveCounters.lives[0] = 99;
    InitAndFree();
    EXPECT_EQ(LiveCounters.lives[0], 99);
    // A race adds none.
    CurrentStage = 71;
    LiveCounters.lives[0] = 4;
    InitAndFree();
    EXPECT_EQ(LiveCounters.lives[0], 4);
}

TEST_F(KartModeTest, TheVoiceLanguageChoosesTheBank) {
    ResetSoundCallRecord();
    VoiceLanguage = 1;
    InitAndFree();
    EXPECT_EQ(SoundCallCount("bank se_kart_e.mlt"), 1);
    EXPECT_EQ(SoundCallCount("bank se_kart.mlt"), 0);
    ResetSoundCallRecord();
    VoiceLanguage = 0;
    InitAndFree();
    EXPECT_EQ(SoundCallCount("bank se_kart.mlt"), 1);
    EXPECT_EQ(SoundCallCount("bank se_kart_e.mlt"), 0);
}

// ---- During the mode and after its free

TEST_F(KartModeTest, TheModeSetsReachLightsAndSwitchesAndItsFreePutsThemBack) {
    const size_t blocks = GameBlocksHeld();
    const int32_t tasks = ModeLevelTasks();
    InitKartMode();
    EXPECT_FLOAT_EQ(LandViewerReach, 1000000.0f);
    EXPECT_EQ(DisplaySwitches[0], 1);
    EXPECT_EQ(DisplaySwitches[1], 0);
    for (int slot : {0, 2, 3}) {
        SCOPED_TRACE(slot);
        EXPECT_FLOAT_EQ(StageLights[slot].ambient, 1.0f);
        EXPECT_FLOAT_EQ(StageLights[slot].diffuse, 0.4f);
        EXPECT_FLOAT_EQ(StageLights[slot].rgb[0], 1.0f);
        EXPECT_FLOAT_EQ(StageLights[slot].dir[1], -0.7071f);
        EXPECT_FLOAT_EQ(StageLights[slot].dir[2], 0.7071f);
    }
    EXPECT_FLOAT_EQ(StageLights[1].ambient, 0.5f);
    EXPECT_FLOAT_EQ(StageLights[1].diffuse, 0.2f);
    EXPECT_FLOAT_EQ(StageLights[1].rgb[2], 0.5f);
    EXPECT_EQ(StageLightIndexes.objectIndex, 2);
    EXPECT_GT(ModeLevelTasks(), tasks);
    FreeKartMode();
    EXPECT_FLOAT_EQ(LandViewerReach, 400.0f);
    EXPECT_EQ(DisplaySwitches[0], 1);
    EXPECT_EQ(DisplaySwitches[1], 1);
    EXPECT_EQ(KartMode.firstExec, 1);
    FreeAllTasks();
    SweepDeferredFree(1);
    EXPECT_EQ(ModeLevelTasks(), tasks);
    EXPECT_EQ(GameBlocksHeld(), blocks);
}

// ---- The set buffer's faults

TEST_F(KartModeTest, TheSetReadPassesTheBufferCapacityAndRefusesALargerFile) {
    // Exactly the buffer's 32,768 bytes: 1,023 entries after the header.
    std::vector<uint8_t> full = ModeSetFile(55.0f, true, 1022);
    ASSERT_EQ(full.size(), size_t(kKartSetBufferSize));
    tree_.WriteData("setCartMini1.bin", full);
    InitKartMode();
    EXPECT_EQ(PlayInterruptCode, 0);
    EXPECT_EQ(SetObjectSlotsInUse, 1023);
    EXPECT_FLOAT_EQ(ModeRestartX(), 55.0f);
    FreeKartMode();
    FreeAllTasks();
    // One byte more is refused whole: the play ends.
    full.push_back(0);
    tree_.WriteData("setCartMini1.bin", full);
    InitKartMode();
    EXPECT_EQ(PlayInterruptCode, InterruptFinished);
    EXPECT_EQ(SetObjectSlotsInUse, 0);
    FreeKartMode();
}

TEST_F(KartModeTest, ACountBeyondTheFileIsBoundedByWhatItHolds) {
    // The header claims 900 entries; the file holds 3 (and 20 stray bytes).
    std::vector<uint8_t> file = ModeSetFile(77.0f, true, 2, 900);
    file.insert(file.end(), 20, 0xEE);
    tree_.WriteData("setCartMini1.bin", file);
    InitKartMode();
    EXPECT_EQ(SetObjectSlotsInUse, 3);
    EXPECT_EQ(PlayInterruptCode, 0);
    FreeKartMode();
    // The count is read afresh on every read into the buffer (big-endian each time).
    std::vector<uint8_t> buffer(kKartSetBufferSize);
    tree_.WriteData("twice.bin", ModeSetFile(1.0f, true, 4));
    EXPECT_EQ(ReadKartSetFile("twice.bin", buffer.data(), buffer.size()), 5);
    EXPECT_EQ(ReadKartSetFile("twice.bin", buffer.data(), buffer.size()), 5);
    // Shorter than its header, or larger than the room: refused.
    EXPECT_EQ(TakeKartSetData(buffer.data(), 31, buffer.size()), -1);
    EXPECT_EQ(TakeKartSetData(buffer.data(), buffer.size() + 1, buffer.size()), -1);
}

TEST_F(KartModeTest, AMissingSetFileOrOneWithoutARestartEndsThePlay) {
    tree_.Remove("resource/gd_PC/setCartMini2.bin");
    KartRaceMenuSelection = 1;
    InitKartMode();
    EXPECT_EQ(PlayInterruptCode, InterruptFinished);
    FreeKartMode();
    FreeAllTasks();

    PlayInterruptCode = 0;
    tree_.WriteData("setCartMini3.bin", ModeSetFile(10.0f, false, 3));
    KartRaceMenuSelection = 2;
    InitKartMode();
    EXPECT_EQ(SetObjectSlotsInUse, 4);
    EXPECT_EQ(PlayInterruptCode, InterruptFinished);
    FreeKartMode();
    FreeAllTasks();

    // A memory course longer than the set buffer is refused too.
    PlayInterruptCode = 0;
    std::vector<uint8_t> big(kKartSetBufferSize + 32, 0);
    KartMemoryCourseInput.setData = big.data();
    KartMemoryCourseInput.setSize = uint32_t(big.size());
    KartRaceMenuSelection = 3;
    InitKartMode();
    EXPECT_EQ(PlayInterruptCode, InterruptFinished);
    FreeKartMode();
}

TEST_F(KartModeTest, OnlyPlainFileNamesComeFromOutsideData) {
    EXPECT_EQ(KartPlainFileName("kart.adx", 16), 1);
    EXPECT_EQ(KartPlainFileName("..\\kart.adx", 16), 0);
    EXPECT_EQ(KartPlainFileName("ADX/kart.adx", 16), 0);
    EXPECT_EQ(KartPlainFileName("c:kart.adx", 16), 0);
    EXPECT_EQ(KartPlainFileName("", 16), 0);
    // No NUL within the room.
    EXPECT_EQ(KartPlainFileName("kart.adx", 4), 0);
}

// ---- The karts' spawn

struct ModeSpawn {
    int32_t kind;
    float x, z;
};

void ExpectModeSpawns(const std::vector<ModeSpawn>& expected) {
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        const KartWork* kart = KartWorkOf(KartMode.karts[i]);
        ASSERT_NE(kart, nullptr);
        EXPECT_EQ(kart->spawn.kind, expected[i].kind);
        EXPECT_EQ(kart->spawn.slot, int32_t(i));
        EXPECT_FLOAT_EQ(kart->spawn.position.x, expected[i].x);
        EXPECT_FLOAT_EQ(kart->spawn.position.y, 6.0f);
        EXPECT_FLOAT_EQ(kart->spawn.position.z, expected[i].z);
    }
    for (size_t i = expected.size(); i < size_t(kKartSlots); ++i) EXPECT_EQ(KartMode.karts[i], nullptr);
}

TEST_F(KartModeTest, ARaceLinesUpSixKartsAndTheStoryOne) {
    KartMode = KartModeGlobals{};
    KartMode.courseType = 2;
    KartMode.playerCount = 1;
    PlayerCharacter[0] = 1;  // kind 6
    LoadKartRows();
    SpawnKarts(0);
    ExpectModeSpawns({{6, 30, -100}, {2, -50, -140}, {3, 30, -180}, {4, -50, -220}, {5, 30, -260}, {7, -50, -300}});
    EXPECT_EQ(KartMode.preStart, 1);
    EXPECT_EQ(KartWorkOf(KartMode.karts[0])->spawn.player, 1);
    EXPECT_EQ(KartWorkOf(KartMode.karts[1])->spawn.player, 0);
    FreeAllTasks();

    // Two players side by side at z -100; the rivals take the kinds left.
    KartMode.playerCount = 2;
    PlayerCharacter[0] = 0;  // kind 2
    PlayerCharacter[1] = 4;  // kind 3
    SpawnKarts(0);
    ExpectModeSpawns({{2, 30, -100}, {3, -50, -100}, {4, 30, -180}, {5, -50, -220}, {6, 30, -260}, {7, -50, -300}});
    EXPECT_EQ(KartWorkOf(KartMode.karts[1])->spawn.player, 1);
    FreeAllTasks();

    // The story course of type 1: one kart of kind 1, no pre-start.
    KartMode.playerCount = 1;
    KartMode.courseType = 1;
    SpawnKarts(1);
    ExpectModeSpawns({{1, 30, -100}});
    EXPECT_EQ(KartMode.preStart, 0);
}

}  // namespace
