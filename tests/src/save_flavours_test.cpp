// Save files are the same in both flavours of the build: the checked-in save,
// written by the 32-bit flavour from the progress set up below, loads here with
// the same contents, and this flavour writes it again byte for byte.
//
// The file is made by running this test of the 32-bit flavour with
// KORVALE_WRITE_SAVE_FIXTURE naming where to write it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "port/app_shell.h"
#include "port/qtx_path.h"
#include "src/card.h"
#include "src/game_flow.h"
#include "src/main_gc.h"
#include "src/memory.h"
#include "src/mode.h"
#include "src/save_data.h"
#include "src/score.h"
#include "src/sequence.h"
#include "src/task.h"
#include "support/host_file.h"
#include "support/resource_tree.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

const char* const kFixture = KORVALE_SOURCE_DIR "/tests/data/save_written_by_i386.bin";

uint32_t Le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

class SaveFlavoursTest : public ::testing::Test {
protected:
    void SetUp() override {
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
        fs::create_directories(tree.Root() + "/resource/gd_PC/SAVEDATA");
    }
    void TearDown() override {
        FreeAllTasks();
        ResetCardState();
        ResetSequenceState();
        ResetSaveDataState();
        SweepDeferredFree(1);
    }
    std::string SaveHost() const { return tree.Root() + "/resource/gd_PC/SAVEDATA/QELVINX__S01"; }

    // A game in progress: a stamp, banked rings, win counters, lives, a save
    // count and a few story flags.
    static void SetProgress() {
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
    }

    testtree::ResourceTree tree;
};

TEST_F(SaveFlavoursTest, TheSaveOfThe32BitFlavourLoadsWithItsContentsAndIsWrittenAgainByteForByte) {
    SetProgress();
    ASSERT_EQ(SaveGameProgress(), 1);
    const Bytes written = testtree::ReadHostFile(SaveHost());
    ASSERT_EQ(written.size(), 24576u);

    if (const char* out = std::getenv("KORVALE_WRITE_SAVE_FIXTURE")) {
        std::ofstream(out, std::ios::binary).write(reinterpret_cast<const char*>(written.data()), written.size());
        GTEST_SKIP() << "wrote the fixture save to " << out;
    }

    const Bytes fixture = testtree::ReadHostFile(kFixture);
    ASSERT_EQ(fixture.size(), 24576u) << kFixture;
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
    EXPECT_EQ(Le32(SaveGameData + 4), 0x00C0FFEEu);  // the game stamp
    EXPECT_EQ(Le32(SaveGameData + 52), SaveCount);
    EXPECT_EQ(SaveCount, 42u);  // the save counted itself
}

}  // namespace
