// Sound effects: the channel rules the game reads back.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/win_debug.h"
#include "port/qtx_datadll.h"
#include "src/player/score.h"
#include "src/sound/sound.h"
#include "support/game_dir.h"
#include "tools/fixture/sound_writer.h"

namespace {

// Stage table: 16 rows, row 5 with a range of 100; menu table: 4 rows.
const SeEntry kStageRows[16] = {
    {5, 10, 0, 0, 1, 0},  {5, 10, 0, 0, 2, 0},   {5, 10, 0, 0, 3, 0},  {5, 10, 0, 0, 4, 0},
    {5, 10, 0, 0, 5, 0},  {5, 10, 0, 0, 6, 100}, {5, 10, 0, 0, 7, 0},  {5, 10, 2, 0, 8, 0},
    {5, 10, 0, 0, 9, 0},  {5, 10, 0, 0, 10, 0},  {5, 10, 0, 0, 11, 0}, {5, 10, 0, 0, 12, 0},
    {5, 10, 0, 0, 13, 0}, {5, 10, 0, 0, 14, 0},  {5, 10, 0, 0, 15, 0}, {5, 10, 0, 0, 16, 0}};
const SeEntry kMenuRows[4] = {{0, 1, 0, 0, 1, 0}, {0, 1, 0, 0, 2, 0}, {0, 1, 0, 0, 3, 0}, {0, 1, 0, 0, 4, 0}};
const SeTable kStage{16, kStageRows};
const SeTable kMenu{4, kMenuRows};

class SoundEffectTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnterSampleGameDir();
        InitSound();
        SoundEffectTables[0] = &kStage;
        SoundEffectTables[8] = &kMenu;
        SoundListeners[0] = VxVector{0, 0, 0};
    }
    void TearDown() override {
        StopAllSoundEffects();
        SoundPauseFlag = 0;
        SoundEffectTables[0] = SoundEffectTables[8] = nullptr;
        ExitSound();
    }
    static void Frames(int n) {
        for (int i = 0; i < n; ++i) UpdateSound();
    }
};

TEST_F(SoundEffectTest, ARowPlaysAndMissingRowsOrTablesAreRefused) {
    struct Case {
        int32_t effect;
        bool plays;
    } cases[] = {{0x0003, true}, {0x000F, true}, {0x0010, false} /* past the rows */, {0x5003, false} /* no table */,
                 {0x8001, true}, {0x8004, false}};
    for (const Case& c : cases) {
        uint8_t channel = PlaySoundEffect(c.effect, 0, 0, 0);
        EXPECT_EQ(channel != kSoundRefused, c.plays) << std::hex << c.effect;
    }
    EXPECT_EQ(kSoundRefused, 255);
    EXPECT_EQ(BusySoundChannels(), 3);
}

// The common tables are stage data: installed, the sample tree's menu table
// (effects 0x8000 to 0x8002 on cues 1 to 3 of the common slot) plays its rows,
// and a table the data lacks is left as it was.
TEST_F(SoundEffectTest, TheCommonTablesComeFromTheStageData) {
    SoundEffectTables[8] = nullptr;
    ASSERT_EQ(LoadDataModule(), 1);
    EXPECT_EQ(PlaySoundEffect(0x8000, 0, 0, 0), kSoundRefused);
    ResetSoundCallRecord();
    InstallCommonSoundEffects();
    EXPECT_EQ(SoundCallCount((std::string("bank ") + fixture::kSampleCommonBank).c_str()), 1);
    ASSERT_NE(SoundEffectTables[8], nullptr);
    ASSERT_EQ(SoundEffectTables[8]->count, 3u);
    for (int16_t row = 0; row < 3; ++row) {
        EXPECT_EQ(SoundEffectTables[8]->rows[row].slot, fixture::kSampleCommonSlot) << row;
        EXPECT_EQ(SoundEffectTables[8]->rows[row].cue, row + 1) << row;
    }
    EXPECT_EQ(SoundEffectTables[1], nullptr);
    for (const int32_t effect : {0x8000, 0x8001, 0x8002})
        EXPECT_NE(PlaySoundEffect(effect, 0, 0, 0), kSoundRefused) << std::hex << effect;
    EXPECT_EQ(PlaySoundEffect(0x8003, 0, 0, 0), kSoundRefused);
}

// A common table lies in the data module it was read from: once that module
// is released (or another loaded) the table plays nothing, and installing the
// tables of the module loaded then brings them back.
TEST_F(SoundEffectTest, ACommonTableOfAReleasedDataModulePlaysNothing) {
    SoundEffectTables[8] = nullptr;
    ASSERT_EQ(LoadDataModule(), 1);
    InstallCommonSoundEffects();
    ASSERT_NE(PlaySoundEffect(0x8001, 0, 0, 0), kSoundRefused);
    StopAllSoundEffects();
    ReleaseDataModule();
    EXPECT_EQ(PlaySoundEffect(0x8001, 0, 0, 0), kSoundRefused);
    ASSERT_EQ(LoadDataModule(), 1);
    EXPECT_EQ(PlaySoundEffect(0x8001, 0, 0, 0), kSoundRefused) << "the table of the earlier load";
    InstallCommonSoundEffects();
    EXPECT_NE(PlaySoundEffect(0x8001, 0, 0, 0), kSoundRefused);
    // A stage's own table is not the data module's: it plays throughout.
    ReleaseDataModule();
    EXPECT_NE(PlaySoundEffect(0x0003, 0, 0, 0), kSoundRefused);
}

TEST_F(SoundEffectTest, WhilePausedOnlyTheMenuEffectsStart) {
    SoundPauseFlag = 1;
    struct Case {
        int32_t effect;
        bool plays;
    } cases[] = {{0x0003, false}, {0x7FFF, false}, {0x8000, true}, {0x8001, true}, {0x8002, true}, {0x8003, false}};
    for (const Case& c : cases)
        EXPECT_EQ(PlaySoundEffect(c.effect, 0, 0, 0) != kSoundRefused, c.plays) << std::hex << c.effect;
}

TEST_F(SoundEffectTest, TheFortyFourthEffectIsRefused) {
    for (int i = 0; i < kSoundChannels; ++i) ASSERT_NE(PlaySoundEffect(3, 0, 0, 0), kSoundRefused) << i;
    EXPECT_EQ(BusySoundChannels(), 43);
    EXPECT_EQ(PlaySoundEffect(3, 0, 0, 0), kSoundRefused);
    EXPECT_EQ(PlaySoundEffect(0x8000, 0, 0, 0), kSoundRefused);
}

TEST_F(SoundEffectTest, TimedEffectsKeepOneChannelAndEndTenFramesAfterTheLastCall) {
    uint8_t first = PlaySoundEffectTimed(4, 0x1000, 0, 0, 10);
    ASSERT_NE(first, kSoundRefused);
    for (int frame = 0; frame < 30; ++frame) {
        UpdateSound();
        EXPECT_EQ(PlaySoundEffectTimed(4, 0x1000, 0, 0, 10), first);
        EXPECT_EQ(BusySoundChannels(), 1);
    }
    Frames(9);
    EXPECT_EQ(BusySoundChannels(), 1);
    Frames(1);
    EXPECT_EQ(BusySoundChannels(), 0);
}

TEST_F(SoundEffectTest, OneShotsEndAfter120Frames) {
    ASSERT_NE(PlaySoundEffect(2, 0, 0, 0), kSoundRefused);
    Frames(119);
    EXPECT_EQ(BusySoundChannels(), 1);
    Frames(1);
    EXPECT_EQ(BusySoundChannels(), 0);
}

TEST_F(SoundEffectTest, OwnerAndIdRepeatsKeepOneChannelOwnerZeroDoesNot) {
    uint8_t a = PlaySoundEffect(6, 0x2000, 0, 0);
    EXPECT_EQ(PlaySoundEffect(6, 0x2000, 0, 0), a);
    EXPECT_EQ(BusySoundChannels(), 1);
    EXPECT_NE(PlaySoundEffect(7, 0x2000, 0, 0), a);  // another id of the same owner
    EXPECT_EQ(BusySoundChannels(), 2);
    uint8_t b = PlaySoundEffect(6, 0, 0, 0);
    uint8_t c = PlaySoundEffect(6, 0, 0, 0);
    EXPECT_NE(b, c);
    EXPECT_EQ(BusySoundChannels(), 4);
}

TEST_F(SoundEffectTest, StopsByOwnerByIdAndAll) {
    PlaySoundEffect(1, 0x10, 0, 0);
    PlaySoundEffect(2, 0x10, 0, 0);
    PlaySoundEffect(1, 0x20, 0, 0);
    PlaySoundEffect(3, 0x20, 0, 0);
    PlaySoundEffect(3, 0, 0, 0);
    StopSoundEffect(0x20, 3);
    EXPECT_EQ(BusySoundChannels(), 4);
    StopSoundEffectId(1);
    EXPECT_EQ(BusySoundChannels(), 2);
    StopOwnerSoundEffects(0x10);
    EXPECT_EQ(BusySoundChannels(), 1);
    StopAllSoundEffects();
    EXPECT_EQ(BusySoundChannels(), 0);
}

TEST_F(SoundEffectTest, PositionalEffectsBeyondTheRangeAreCulled) {
    struct Case {
        int32_t effect;
        float distance;
        bool plays;
    } cases[] = {{5, 99.0f, true}, {5, 101.0f, false}, {3, 599.0f, true}, {3, 601.0f, false}};
    SoundListeners[0] = VxVector{10, 20, 30};
    for (const Case& c : cases) {
        VxVector at{10, 20 + c.distance, 30};
        EXPECT_EQ(PlaySoundEffectAt(&at, c.effect, 0, 0, 0) != kSoundRefused, c.plays) << c.effect << " " << c.distance;
    }
}

TEST_F(SoundEffectTest, EffectsWaitWhileBanksLoad) {
    SoundReady = 0;
    EXPECT_EQ(PlaySoundEffect(3, 0, 0, 0), kSoundRefused);
    SoundReady = 1;
    LoadStageSoundBank(nullptr, &kStage);
    EXPECT_NE(PlaySoundEffect(3, 0, 0, 0), kSoundRefused);
}

TEST_F(SoundEffectTest, TheRingSoundPansByTheRingCountsParity) {
    static const SeEntry common[6] = {};
    static const SeTable table{6, common};
    SoundEffectTables[8] = &table;
    struct Case {
        int player;
        int32_t rings;
        int8_t pan;
    } cases[] = {{0, 10, -127}, {0, 11, 127}, {1, 3, 127}, {1, 4, -127}};
    for (const Case& c : cases) {
        LiveCounters.rings[c.player] = c.rings;
        uint8_t channel = PlayRingCollectSound(c.player);
        ASSERT_NE(channel, kSoundRefused);
        EXPECT_EQ(SoundChannels[channel].effect, 0x8005);
        EXPECT_EQ(SoundChannels[channel].pan, c.pan) << c.player << " " << c.rings;
        EXPECT_EQ(SoundChannels[channel].volumeOffset, 127);
    }
    LiveCounters.rings[0] = LiveCounters.rings[1] = 0;
}

TEST_F(SoundEffectTest, HeldAndRepeatedEffectsLastUntilStopped) {
    VxVector at{0, 0, 50};
    uint8_t held = HoldSoundEffectAt(0x30, &at, 2, 0);
    uint8_t repeated = RepeatSoundEffectAt(0x31, &at, 3, 0, 0, 30);
    ASSERT_NE(held, kSoundRefused);
    ASSERT_NE(repeated, kSoundRefused);
    Frames(500);
    EXPECT_EQ(BusySoundChannels(), 2);
    VxVector moved{0, 0, 80};
    SetSoundEffectPosition(&moved, 0x30, 2);
    EXPECT_EQ(SoundChannels[held].position.z, 80.0f);
    StopOwnerSoundEffects(0x30);
    StopSoundEffect(0x31, 3);
    EXPECT_EQ(BusySoundChannels(), 0);
}

std::vector<std::string> g_debug;
void CollectDebug(const char* text, void*) { g_debug.emplace_back(text); }

TEST_F(SoundEffectTest, BanksAreReadWholeAndAMissingOneIsSaidOnce) {
    std::filesystem::create_directories("resource/gd_PC/MPB");
    std::ofstream("resource/gd_PC/stg_test.mlt", std::ios::binary) << std::string(100, 'm');
    std::ofstream("resource/gd_PC/MPB/menu_test.mpb", std::ios::binary) << std::string(60, 'p');
    LoadMltSoundBank("stg_test.mlt");
    LoadSoundBank("menu_test.mpb");
    EXPECT_TRUE(SoundBankLoaded("stg_test.mlt"));
    EXPECT_TRUE(SoundBankLoaded("menu_test.mpb"));
    g_debug.clear();
    win::SetDebugOutputSink(CollectDebug, nullptr);
    LoadSoundBank("missing_test.mlt");
    LoadSoundBank("missing_test.mlt");
    win::SetDebugOutputSink(nullptr, nullptr);
    EXPECT_FALSE(SoundBankLoaded("missing_test.mlt"));
    int said = 0;
    for (const std::string& line : g_debug) said += line.find("missing_test.mlt") != std::string::npos ? 1 : 0;
    EXPECT_EQ(said, 1);
}

}  // namespace
