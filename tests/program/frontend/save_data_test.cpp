// The main save data: the file a save makes, new-game defaults, loading with its
// checks and skip flags, stage results, emblems and unlock notices.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/platform_client.h"
#include "platform/win_debug.h"
#include "port/app_shell.h"
#include "port/byte_order.h"
#include "port/qtx_file.h"
#include "port/qtx_platform.h"
#include "src/frontend/card.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/kernel/mode.h"
#include "src/frontend/save_data.h"
#include "src/player/score.h"
#include "src/kernel/sequence.h"
#include "src/kernel/task.h"
#include "support/host_file.h"
#include "support/resource_tree.h"
#include "tools/fixture/save_writer.h"

namespace {

namespace fs = std::filesystem;
using testtree::ResourceTree;
using SaveDataBytes = std::vector<uint8_t>;

SaveDataBytes SaveDataSlurp(const std::string& hostPath) { return testtree::ReadHostFile(hostPath); }

using byte_order::ReadLe16;
using byte_order::ReadLe32;

// Offset of the minutes of place p of mission m in a 196-byte record at base.
size_t Minutes(size_t base, int m, int p) { return base + 16 + 36 * m + 12 * p + 8; }
size_t StageBase(int record) { return 56 + 196 * record; }

std::string g_debug;
void CaptureDebug(const char* text, void*) { g_debug += text; }

class SaveDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        win::SetDebugOutputSink(CaptureDebug, nullptr);
        InstallAllocatorTable();
        FreeAllTasks();
        ResetCardState();
        ResetSequenceState();
        ResetSaveDataState();
        std::memset(StoryFlags, 0, sizeof StoryFlags);
        std::memset(StoryStateBlock, 0, sizeof StoryStateBlock);
        GameMainState = MainStateFrontEnd;
        TextLanguage = 1;
        ActiveSaveSlot = 0;
        CurrentStage = 3;
        MissionNumber = 0;
        PlayerCharacter[0] = 0;
        fs::create_directories(tree.Root() + "/resource/gd_PC");
    }
    void TearDown() override {
        win::SetDebugOutputSink(nullptr, nullptr);
        FreeAllTasks();
        ResetCardState();
        ResetSequenceState();
        ResetSaveDataState();
        SweepDeferredFree(1);
    }
    std::string SaveHost(int n = 1) const {
        char name[64];
        std::snprintf(name, sizeof name, "/resource/gd_PC/SAVEDATA/QELVINX__S%02d", n);
        return tree.Root() + name;
    }
    ResourceTree tree;
};

TEST_F(SaveDataTest, ANewGameSavedWithoutASaveFolderMakesTheWholeFile) {
    GlobalFrameCounter = 777;
    InitSaveData();
    ASSERT_EQ(SaveGameProgress(), 1);
    const SaveDataBytes file = SaveDataSlurp(SaveHost());
    ASSERT_EQ(file.size(), 24576u);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 32), "KORVALE" + std::string(25, ' '));
    EXPECT_EQ(std::string(file.begin() + 32, file.begin() + 39), "EMBLEM:");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.data()) + 39), "  0 Emblem");
    for (size_t i = 39 + 11; i < 64; ++i) EXPECT_EQ(file[i], ' ') << i;
    for (size_t i = 64; i < 10304; ++i) ASSERT_EQ(file[i], 0) << i;
    for (size_t i = 23780; i < 24576; ++i) ASSERT_EQ(file[i], 0) << i;
    const uint8_t* record = file.data() + 10304;
    uint32_t sum = 0;
    for (size_t i = 4; i < 13476; ++i) sum += record[i];
    EXPECT_EQ(ReadLe32(record), sum);
    EXPECT_EQ(ReadLe32(record + 4), 777u);  // the game stamp
    EXPECT_EQ(ReadLe32(record + 52), 1u);   // one save
    for (int r : {0, 13, 61}) {
        for (int m = 0; m < 5; ++m) {
            for (int p = 0; p < 3; ++p) EXPECT_EQ(record[Minutes(StageBase(r), m, p)], 30 + 10 * p);
        }
    }
    for (int b = 0; b < 3; ++b) {
        EXPECT_EQ(record[12248 + 196 * b + 24], 60);
        EXPECT_EQ(record[12248 + 196 * b + 36], 70);
        EXPECT_EQ(record[12248 + 196 * b + 48], 80);
    }
    for (int k = 0; k < 3; ++k) {
        for (int p = 0; p < 3; ++p) EXPECT_EQ(record[12208 + 13 * k + 4 * p], 30 + 10 * p);
    }
    EXPECT_EQ(ReadLe16(record + 28), 4);
    EXPECT_EQ(ReadLe16(record + 30), 4);
    // The new game's event-seen bits reach the record's copy of the story block.
    EXPECT_EQ(record[12855 + 40 + 27 / 8] >> (27 % 8) & 1, 1);
    EXPECT_EQ(record[12855 + 40 + 148 / 8] >> (148 % 8) & 1, 1);
}

TEST_F(SaveDataTest, TheCommentCountsEmblemsInTheSingularAndPlural) {
    struct Case {
        uint8_t emblems;
        const char* text;
    };
    const Case cases[] = {{0, "  0 Emblem"}, {1, "  1 Emblem"}, {2, "  2 Emblems"}, {180, "180 Emblems"}};
    std::vector<uint8_t> record(13476, 0), image(24608, 0xCC);
    for (const Case& c : cases) {
        record[14] = c.emblems;
        BuildSaveFileImage(record.data(), image.data());
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(image.data()) + 39), c.text);
        const size_t end = 39 + std::strlen(c.text);
        EXPECT_EQ(image[end], 0);
        for (size_t i = end + 1; i < 64; ++i) EXPECT_EQ(image[i], ' ');
    }
}

TEST_F(SaveDataTest, TheJapaneseCommentFollowsTextLanguageZero) {
    TextLanguage = 0;
    std::vector<uint8_t> record(13476, 0), image(24608, 0);
    record[14] = 7;
    BuildSaveFileImage(record.data(), image.data());
    const uint8_t title[] = {0x82, 0x6A, 0x82, 0x6E, 0x82, 0x71, 0x82, 0x75, 0x82, 0x60, 0x82, 0x6B, 0x82, 0x64};
    EXPECT_EQ(std::memcmp(image.data(), title, sizeof title), 0);
    for (int i = 14; i < 32; i += 2) {
        EXPECT_EQ(image[i], 0x81);
        EXPECT_EQ(image[i + 1], 0x40);
    }
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(image.data()) + 48), "  7\x96\x87");
}

TEST_F(SaveDataTest, PackedFlagsAndFieldsComeBackAndSkipFlagsHoldTheirParts) {
    SaveRecordFixture fx;
    fx.SetStoryFlag(0);
    fx.SetStoryFlag(609);
    fx.Set8(12855 + 30, 9);  // story position in the stored story block
    fx.Set16(28, 7);         // lives
    fx.Set32(48, 1234);      // ring bank
    fx.Set32(52, 5);         // save count
    fx.Set8(14, 33);         // emblem count
    ASSERT_TRUE(WriteSaveFile(SaveHost(), fx, SaveFileVariant::Valid));
    struct Case {
        uint8_t skip;
        bool counters, story, flags;
    };
    const Case cases[] = {
        {0, true, true, true}, {1, false, true, true}, {2, true, false, true}, {4, true, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.skip));
        StoryFlags[0] = StoryFlags[609] = 0;
        StoryStateBlock[30] = 0;
        LiveCounters.lives[0] = 2;
        RingBank = 0;
        ASSERT_EQ(LoadGameProgress(c.skip), 1);
        EXPECT_EQ(StoryFlags[0], c.flags ? 1 : 0);
        EXPECT_EQ(StoryFlags[609], c.flags ? 1 : 0);
        EXPECT_EQ(StoryFlags[1], 0);
        EXPECT_EQ(StoryStateBlock[30], c.story ? 9 : 0);
        EXPECT_EQ(LiveCounters.lives[0], c.counters ? 7 : 2);
        EXPECT_EQ(RingBank, c.counters ? 1234u : 0u);
        EXPECT_EQ(ShownEmblemCount, 33);
        EXPECT_EQ(SavedEmblemCount(), 33);
    }
    EXPECT_EQ(SaveCount, 5u);
}

TEST_F(SaveDataTest, StoryFlagsPackIntoBits) {
    StoryFlags[0] = 7;
    StoryFlags[609] = 1;
    StoreProgressToSaveData();
    EXPECT_EQ(SaveGameData[13367], 0x01);
    EXPECT_EQ(SaveGameData[13443], 0x02);
    for (size_t i = 13368; i < 13443; ++i) EXPECT_EQ(SaveGameData[i], 0) << i;
    StoryFlags[0] = StoryFlags[609] = 0;
    RestoreProgressFromBackup();
    EXPECT_EQ(StoryFlags[0], 1);
    EXPECT_EQ(StoryFlags[609], 1);
}

TEST_F(SaveDataTest, ADamagedOrShortSaveIsRefusedAndTheLiveRecordStays) {
    SaveRecordFixture fx;
    fx.Set32(52, 99);
    struct Case {
        const char* name;
        SaveFileVariant variant;
        int changedByte;  // file byte changed after packing, -1 none
        int32_t result;
        int8_t status;
    };
    const Case cases[] = {
        {"checksum", SaveFileVariant::BadChecksum, -1, 2, 0},
        {"byte 4 of the record", SaveFileVariant::Valid, 10304 + 4, 2, 0},
        {"truncated", SaveFileVariant::Truncated, -1, 0, static_cast<int8_t>(0xFE)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SaveDataBytes file = PackSaveFile(fx, c.variant);
        if (c.changedByte >= 0) ++file[c.changedByte];
        fs::create_directories(fs::path(SaveHost()).parent_path());
        std::ofstream(SaveHost(), std::ios::binary).write(reinterpret_cast<const char*>(file.data()), file.size());
        QTX_FlushPathCache();
        std::memset(SaveGameData, 0x5A, kSaveGameDataSize);
        SaveCount = 3;
        SaveStatus = 0;
        g_debug.clear();
        EXPECT_EQ(LoadGameProgress(0), c.result);
        EXPECT_EQ(SaveStatus, c.status);
        EXPECT_EQ(g_debug.find("QELVINX__S01") != std::string::npos, c.result == 2) << g_debug;
        for (size_t i = 0; i < kSaveGameDataSize; ++i) ASSERT_EQ(SaveGameData[i], 0x5A) << i;
        EXPECT_EQ(SaveCount, 3u);
    }
    fs::remove(SaveHost());
    QTX_FlushPathCache();
    EXPECT_EQ(LoadGameProgress(0), 0);  // missing
}

TEST_F(SaveDataTest, AnOversizedSaveLoadsItsFirstPart) {
    SaveRecordFixture fx;
    fx.Set32(52, 41);
    ASSERT_TRUE(WriteSaveFile(SaveHost(), fx, SaveFileVariant::Oversized));
    EXPECT_EQ(LoadGameProgress(0), 1);
    EXPECT_EQ(SaveCount, 41u);
}

TEST_F(SaveDataTest, SlotsOutsideTheCardAreRefusedAndNoSlotWritesNothing) {
    uint8_t destination[16];
    std::memset(destination, 0x33, sizeof destination);
    for (int32_t slot : {2, -1}) EXPECT_EQ(CardReadSave(slot, CurrentSavePath(), destination), -1);
    EXPECT_EQ(destination[0], 0x33);
    InitSaveData();
    ActiveSaveSlot = -1;
    EXPECT_EQ(SaveGameProgress(), 1);
    EXPECT_EQ(SaveGameLight(0), 1);
    EXPECT_EQ(SaveGameAtUpgrade(), 1);
    EXPECT_FALSE(fs::exists(tree.Root() + "/resource/gd_PC/SAVEDATA"));
    EXPECT_EQ(QueuedSaveCount(), 0u);
}

TEST_F(SaveDataTest, ANewGameStartsAtTheChosenSaveNumber) {
    SetSaveFileNumber(7);
    EXPECT_STREQ(CurrentSavePath(), "./resource/gd_PC/SAVEDATA/QELVINX__S07");
    InitSaveData();
    ASSERT_EQ(SaveGameProgress(), 1);
    EXPECT_TRUE(fs::exists(SaveHost(7)));
    EXPECT_FALSE(fs::exists(SaveHost(1)));
}

// ---- Stage results ----------------------------------------------------------

TEST_F(SaveDataTest, ScoresRingsAndTimesKeepThreeIndependentPlaces) {
    InitSaveData();
    CurrentStage = 10;
    const size_t base = StageBase(10);
    auto score = [&](int p) { return static_cast<int32_t>(ReadLe32(SaveGameData + base + 16 + 12 * p + 4)); };
    LiveCounters.rings[0] = 0;
    LiveCounters.minutes = 59;  // slower than every place
    for (int32_t s : {500, 300, 400}) RecordStageResult(s);
    EXPECT_EQ(score(0), 500);
    EXPECT_EQ(score(1), 400);
    EXPECT_EQ(score(2), 300);
    RecordStageResult(400);  // equal to second: does not displace it
    EXPECT_EQ(score(1), 400);
    EXPECT_EQ(score(2), 400);
    RecordStageResult(400);  // equal to second and third: nothing changes
    EXPECT_EQ(score(0), 500);
    EXPECT_EQ(score(2), 400);
}

TEST_F(SaveDataTest, TheTimeTakesHundredthsFromTheFramePartRoundedUp) {
    struct Case {
        uint8_t frames, hundredths;
    };
    const Case cases[] = {{30, 50}, {59, 99}, {0, 0}, {1, 2}};
    for (const Case& c : cases) {
        InitSaveData();
        LiveCounters.minutes = 1;
        LiveCounters.seconds = 2;
        LiveCounters.frames = c.frames;
        ASSERT_EQ(RecordStageResult(0), 1);
        const uint8_t* first = SaveGameData + Minutes(StageBase(3), 0, 0);
        EXPECT_EQ(first[0], 1);
        EXPECT_EQ(first[1], 2);
        EXPECT_EQ(first[2], c.hundredths) << int(c.frames);
        EXPECT_EQ(first[12], 30);  // the old first place moved down
    }
}

TEST_F(SaveDataTest, StagesMapToTheirRecords) {
    struct Case {
        int16_t stage;
        int8_t character;
        int record;  // -1 none
    };
    const Case cases[] = {{33, 0, 34}, {36, 4, 34}, {38, 0, 34}, {12, 0, 12}, {70, 5, 61},
                          {70, 0, 60}, {70, 1, 60}, {60, 0, -1}, {90, 0, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stage);
        InitSaveData();
        CurrentStage = c.stage;
        PlayerCharacter[0] = c.character;
        MissionNumber = 2;
        MissionRank = 3;
        const SaveDataBytes before(SaveGameData, SaveGameData + kSaveGameDataSize);
        EXPECT_EQ(RecordStageResult(10), c.record >= 0 ? 1 : 0);
        if (c.record < 0) {
            EXPECT_EQ(SaveDataBytes(SaveGameData, SaveGameData + kSaveGameDataSize), before);
            continue;
        }
        EXPECT_EQ(SaveGameData[StageBase(c.record) + 2], 4);
        EXPECT_EQ(ReadLe32(SaveGameData + StageBase(c.record) + 16 + 72 + 4), 10u);
        EXPECT_EQ(SaveGameData[17], c.stage);
    }
}

TEST_F(SaveDataTest, PlayCountingCountsTheMissionOfTheStage) {
    InitSaveData();
    CountStagePlay(3, 1, 0);
    CountStagePlay(3, 1, 0);
    CountStagePlay(70, 0, 5);
    CountStagePlay(90, 0, 0);
    EXPECT_EQ(ReadLe16(SaveGameData + StageBase(3) + 6 + 2), 2);
    EXPECT_EQ(ReadLe16(SaveGameData + StageBase(61) + 6), 1);
    EXPECT_EQ(ReadLe16(SaveGameData + StageBase(60) + 6), 0);
}

// ---- Emblems, notices and achievements ------------------------------------------

const int kCounted[31] = {13, 10, 3,  28, 22, 30, 9,  17, 23, 24, 16, 5,  7,  25, 32, 14,
                          4,  6,  40, 11, 21, 27, 12, 43, 18, 26, 8,  44, 34, 60, 61};

void SetGradeBytes(int count) {
    for (int i = 0; i < count; ++i) SaveGameData[StageBase(kCounted[i / 5]) + i % 5] = 1;
}

TEST_F(SaveDataTest, NinetyEmblemsReportTheAchievementAndEightyNineDoNot) {
    pclient::ClientSettings settings;
    settings.unlockFile = tree.Root() + "/achievements.txt";
    ASSERT_TRUE(pclient::Init(settings));
    PlatformAccountNumber = pclient::AccountNumber();
    for (int emblems : {89, 90}) {
        SCOPED_TRACE(emblems);
        InitSaveData();
        SetGradeBytes(emblems);
        UnlockNoticeList = {};
        ActiveSaveSlot = -1;
        SaveGameProgress();
        EXPECT_EQ(SavedEmblemCount(), emblems);
        QTXWAchievement::GetInstance()->Update();
        bool achieved = true;
        ASSERT_TRUE(pclient::GetAchievement("achievement11", &achieved));
        EXPECT_EQ(achieved, emblems >= 90);
    }
    pclient::Shutdown();
    PlatformAccountNumber = 0;
}

TEST_F(SaveDataTest, AllEmblemsGiveNoticeEighteenOnceAndOpenStageThirtyOne) {
    InitSaveData();
    for (int r : kCounted) std::memset(SaveGameData + StageBase(r), 5, 5);
    std::memset(SaveGameData + 12836, 1, 5);
    std::memset(SaveGameData + 12849, 1, 4);
    for (int k = 0; k < 3; ++k) SaveGameData[12208 + 13 * k + 12] = 1;
    std::memset(SaveGameData + 13453, 1, 13);
    std::memset(StoryStateBlock + 90, 1, 8);  // the story-group notices were given before
    UpdateEmblemsAndUnlocks();
    EXPECT_EQ(SavedEmblemCount(), 180);
    EXPECT_EQ(UnlockNoticeList.pending, 1);
    EXPECT_EQ(UnlockNoticeList.notice[0], 18);
    EXPECT_EQ(SaveGameData[StageBase(31)], 1);
    // The emblem-award mode shows the notice; the next pass gives it no more.
    UnlockNoticeList = {};
    UpdateEmblemsAndUnlocks();
    EXPECT_EQ(UnlockNoticeList.pending, 0);
    EXPECT_EQ(UnlockNoticeList.notice[0], 0);
}

TEST_F(SaveDataTest, APendingNoticeFreezesTheEmblemCount) {
    InitSaveData();
    SetGradeBytes(6);
    UnlockNoticeList.pending = 1;
    UpdateEmblemsAndUnlocks();
    EXPECT_EQ(SavedEmblemCount(), 0);
    UnlockNoticeList.pending = 0;
    UpdateEmblemsAndUnlocks();
    EXPECT_EQ(SavedEmblemCount(), 6);
}

TEST_F(SaveDataTest, StoryProgressAdvancesPastTheSavedPosition) {
    InitSaveData();
    ActiveSaveSlot = -1;
    StoryStateBlock[32] = 2;
    StoryStateBlock[30] = 4;
    SaveGameProgress();
    EXPECT_EQ(SaveGameData[12], 5);
    StoryStateBlock[30] = 2;  // behind the stored progress: kept
    SaveGameProgress();
    EXPECT_EQ(SaveGameData[12], 5);
}

TEST_F(SaveDataTest, LightSavesMarkVersusStagesAndUpgradeSavesCopyOnlyTheStoryStart) {
    InitSaveData();
    ActiveSaveSlot = -1;
    TwoPlayerMode = 1;
    struct Case {
        int16_t stage;
        size_t byte;
        uint8_t bit;
    };
    const Case cases[] = {{30, 13466, 0x01}, {40, 13466, 0x10}, {59, 13467, 0x01},
                          {44, 13467, 0x10}, {55, 13468, 0x01}, {56, 13468, 0x10}};
    for (const Case& c : cases) {
        CurrentStage = c.stage;
        SaveGameLight(0);
        EXPECT_NE(SaveGameData[c.byte] & c.bit, 0) << c.stage;
    }
    EXPECT_EQ(SaveGameData[13466], 0x11);
    EXPECT_EQ(SaveGameData[13467], 0x11);
    EXPECT_EQ(SaveGameData[13468], 0x11);
    TwoPlayerMode = 0;
    CurrentStage = 31;
    SaveGameLight(0);
    EXPECT_EQ(SaveGameData[13469], 0);

    ActiveSaveSlot = 0;
    SaveCount = 6;
    std::memset(StoryStateBlock, 0x77, 40);
    StoryFlags[5] = 1;  // not repacked by the upgrade save
    ASSERT_EQ(SaveGameAtUpgrade(), 1);
    for (size_t i = 0; i < 29; ++i) EXPECT_EQ(SaveGameData[12855 + i], 0x77) << i;
    EXPECT_EQ(SaveGameData[12855 + 29], 0);
    EXPECT_EQ(SaveGameData[13367], 0);
    EXPECT_EQ(ReadLe32(SaveGameData + 52), 7u);
    EXPECT_EQ(QueuedSaveCount(), 1u);  // always through the waiting write
}

// Save files are the same in both flavours of the build: the checked-in save,
// written by the 32-bit flavour from the progress set up below, loads here with
// the same contents, and this flavour writes it again byte for byte. The file
// is made by running this test of the 32-bit flavour with
// KORVALE_WRITE_SAVE_FIXTURE naming where to write it.
const char* const kSaveOfThe32BitFlavour = KORVALE_SOURCE_DIR "/tests/data/save_written_by_i386.bin";

TEST_F(SaveDataTest, TheSaveOfThe32BitFlavourLoadsWithItsContentsAndIsWrittenAgainByteForByte) {
    // A game in progress: a stamp, banked rings, win counters, lives, a save
    // count and a few story flags.
    GlobalFrameCounter = 0x00C0FFEEu;
    InitSaveData();
    RingBank = 1234567;
    MatchWins[0] = 17;
    MatchWins[1] = 999;
    LiveCounters.lives[0] = 7;
    LiveCounters.lives[1] = 2;
    SaveCount = 41;
    StoryFlags[3] = 0x5A;
    StoryFlags[100] = 0x81;
    ASSERT_EQ(SaveGameProgress(), 1);
    const SaveDataBytes written = SaveDataSlurp(SaveHost());
    ASSERT_EQ(written.size(), 24576u);

    if (const char* out = std::getenv("KORVALE_WRITE_SAVE_FIXTURE")) {
        std::ofstream(out, std::ios::binary).write(reinterpret_cast<const char*>(written.data()), written.size());
        GTEST_SKIP() << "wrote the fixture save to " << out;
    }

    const SaveDataBytes fixture = SaveDataSlurp(kSaveOfThe32BitFlavour);
    ASSERT_EQ(fixture.size(), 24576u) << kSaveOfThe32BitFlavour;
    EXPECT_TRUE(written == fixture) << "this flavour writes other bytes for the same progress";

    // The fixture loads into a fresh game with the progress it holds.
    ResetSaveDataState();
    RingBank = 0;
    MatchWins[0] = MatchWins[1] = 0;
    SaveCount = 0;
    std::memset(SaveGameData, 0, kSaveGameDataSize);
    std::ofstream(SaveHost(), std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(fixture.data()), fixture.size());
    QTX_FlushPathCache();
    ASSERT_EQ(LoadGameProgress(0), 1);
    EXPECT_EQ(std::memcmp(SaveGameData, fixture.data() + 10304, kSaveGameDataSize), 0);
    EXPECT_EQ(RingBank, 1234567u);
    EXPECT_EQ(MatchWins[0], 17);
    EXPECT_EQ(MatchWins[1], 999);
    EXPECT_EQ(ReadLe32(SaveGameData + 4), 0x00C0FFEEu);  // the game stamp
    EXPECT_EQ(ReadLe32(SaveGameData + 52), SaveCount);
    EXPECT_EQ(SaveCount, 42u);  // the save counted itself
}

}  // namespace
