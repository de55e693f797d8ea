// The game file layer: whole-file loads, PRS loads bounded by the scratch area,
// the stage camera files with their archive checks and loose-file fallback,
// and the demo input files, each big-endian word converted exactly once.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "port/qtx_file.h"
#include "src/camera/camera.h"
#include "src/kernel/file_ctl.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/player/player.h"
#include "support/resource_tree.h"
#include "tools/fixture/mode_files.h"
#include "tools/fixture/prs_compress.h"
#include "tools/fixture/sample_data.h"

namespace {

using fixture::CameraLineRecord;
using fixture::CameraSetRecord;

uint32_t TagOf(const void* data) {
    uint32_t tag;
    std::memcpy(&tag, static_cast<const uint8_t*>(data) - 4, 4);
    return tag;
}

class FileCtlTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        QTX_ChangeDataDir("..");
        CurrentStage = 13;
        DemoMode = 0;
        TwoPlayerMode = 0;
        PlayerCharacter[0] = 2;
        PlayerCharacter[1] = 5;
        PlayerObjectWorks[1] = nullptr;
    }
    void TearDown() override {
        PlayerObjectWorks[1] = nullptr;
        SweepDeferredFree(1);
    }
    testtree::ResourceTree tree;
};

// ---- whole-file and PRS loads -------------------------------------------------

TEST_F(FileCtlTest, LoadFileAllocCopiesTheFileIntoATaggedBlock) {
    std::vector<uint8_t> bytes = MakeTextLikeData(10);
    tree.WriteData("note.bin", bytes);
    void* block = LoadFileAlloc("note.bin");
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(TagOf(block), 0x12345678u);
    EXPECT_EQ(0, std::memcmp(block, bytes.data(), bytes.size()));
    FreeFileAlloc(block);
    EXPECT_EQ(TagOf(block), 0x89ABCDEFu);  // still readable until the sweeps
    EXPECT_EQ(LoadFileAlloc("missing.bin"), nullptr);
}

TEST_F(FileCtlTest, ReadFileToBufferRefusesAFileLargerThanTheBuffer) {
    tree.WriteData("eight.bin", std::vector<uint8_t>(8, 0x5A));
    uint8_t buf[16];
    std::memset(buf, 0xEE, sizeof buf);
    int32_t size = -7;
    EXPECT_EQ(ReadFileToBuffer("eight.bin", &size, buf, 7), -1);
    EXPECT_EQ(buf[0], 0xEE);
    EXPECT_EQ(ReadFileToBuffer("eight.bin", &size, buf, 8), 0);
    EXPECT_EQ(size, 8);
    EXPECT_EQ(buf[7], 0x5A);
}

TEST_F(FileCtlTest, LoadPrsFileAllocExpandsThroughTheTopOfTheScratchArea) {
    struct Case {
        const char* what;
        std::vector<uint8_t> data;
    };
    const std::vector<Case> cases = {
        {"ten bytes", MakeTextLikeData(10)},
        {"text", MakeTextLikeData(300000)},
        {"model", MakeModelLikeData(200000)},
        {"random", MakeRandomData(50000)},
    };
    for (const Case& c : cases) {
        tree.WriteData("data.prs", PrsCompress(c.data));
        void* block = LoadPrsFileAlloc("data.prs");
        ASSERT_NE(block, nullptr) << c.what;
        EXPECT_EQ(TagOf(block), 0x12345678u) << c.what;
        EXPECT_EQ(0, std::memcmp(block, c.data.data(), c.data.size())) << c.what;
        FreeFileAlloc(block);
    }
}

TEST_F(FileCtlTest, CompressedImageIsPlacedAtTheScratchEndRoundedTo2048) {
    // A 3,000-byte image (a short stream and bytes after its end marker) is
    // read to the scratch end minus 4,096.
    std::vector<uint8_t> image = PrsCompress(MakeTextLikeData(64));
    ASSERT_LT(image.size(), 3000u);
    for (size_t i = image.size(); i < 3000; ++i) image.push_back(uint8_t(i));
    tree.WriteData("placed.prs", image);
    void* block = LoadPrsFileAlloc("placed.prs");
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(0, std::memcmp(FileScratchArea + FileScratchSize - 4096, image.data(), image.size()));
    FreeFileAlloc(block);
}

TEST_F(FileCtlTest, PrsLoadsRefuseWhatDoesNotFit) {
    // Over 2 MB of compressed bytes would start before the scratch area.
    tree.WriteData("huge.prs", MakeRandomData(FileScratchSize + 4));
    EXPECT_EQ(LoadPrsFileAlloc("huge.prs"), nullptr);
    // Expands to more than the scratch area holds.
    tree.WriteData("wide.prs", PrsCompress(std::vector<uint8_t>(FileScratchSize + 100, 0x11)));
    EXPECT_EQ(LoadPrsFileAlloc("wide.prs"), nullptr);
    // Cut short: the end marker is missing.
    std::vector<uint8_t> cut = PrsCompress(MakeTextLikeData(5000));
    cut.resize(cut.size() / 2);
    tree.WriteData("cut.prs", cut);
    EXPECT_EQ(LoadPrsFileAlloc("cut.prs"), nullptr);
    EXPECT_EQ(LoadPrsFileAlloc("missing.prs"), nullptr);
}

TEST_F(FileCtlTest, LoadPrsFileToHonoursTheDestinationCapacity) {
    std::vector<uint8_t> data = MakeTextLikeData(100);
    tree.WriteData("small.prs", PrsCompress(data));
    std::vector<uint8_t> dst(100, 0xEE);
    EXPECT_EQ(LoadPrsFileTo("small.prs", dst.data(), dst.size()), 100);
    EXPECT_EQ(dst, data);
    std::vector<uint8_t> narrow(64, 0xEE);
    EXPECT_EQ(LoadPrsFileTo("small.prs", narrow.data(), narrow.size()), -1);
    std::vector<uint8_t> untouched(16, 0xEE);
    EXPECT_EQ(LoadPrsFileTo("missing.prs", untouched.data(), untouched.size()), -1);
    EXPECT_EQ(untouched, std::vector<uint8_t>(16, 0xEE));
}

TEST_F(FileCtlTest, LoadPrsFileToGivesTheExpandedSizeAndReadsThroughTheGivenStaging) {
    const std::vector<uint8_t> data = MakeTextLikeData(777);
    const std::vector<uint8_t> image = PrsCompress(data);
    tree.WriteData("text.prs", image);
    // A staging area of the caller's: the compressed bytes land there, the
    // scratch area is not touched.
    std::memset(FileScratchArea, 0xC3, 64);
    std::vector<uint8_t> staging(image.size(), 0);
    std::vector<uint8_t> dst(1000, 0xEE);
    int32_t read = -5;
    EXPECT_EQ(LoadPrsFileTo("text.prs", dst.data(), dst.size(), staging.data(), staging.size(), &read), 777);
    EXPECT_EQ(read, int32_t(image.size()));
    EXPECT_EQ(staging, image);
    EXPECT_EQ(0, std::memcmp(dst.data(), data.data(), data.size()));
    EXPECT_EQ(FileScratchArea[0], 0xC3);
    // A staging area one byte short cannot hold the file: nothing is read.
    std::vector<uint8_t> shortStaging(image.size() - 1, 0);
    EXPECT_EQ(LoadPrsFileTo("text.prs", dst.data(), dst.size(), shortStaging.data(), shortStaging.size(), &read), -1);
    EXPECT_EQ(read, 0);
    // Read but too wide for the destination: the read count tells the two apart.
    EXPECT_EQ(LoadPrsFileTo("text.prs", dst.data(), 776, staging.data(), staging.size(), &read), -1);
    EXPECT_EQ(read, int32_t(image.size()));
    // Staged at the top of its own destination: expanded in place.
    std::vector<uint8_t> area(4096, 0);
    uint8_t* top = area.data() + area.size() - image.size();
    EXPECT_EQ(LoadPrsFileTo("text.prs", area.data(), area.size(), top, image.size()), 777);
    EXPECT_EQ(0, std::memcmp(area.data(), data.data(), data.size()));
}

// ---- camera files --------------------------------------------------------------

// A record whose kind, adjust, layer and shape lie within the camera's tables;
// the other words are a pattern.
CameraSetRecord SetRecord(uint32_t seed, uint32_t kind = 5, uint32_t layer = 0) {
    CameraSetRecord r;
    for (uint32_t w = 0; w < 38; ++w) r[w] = seed * 0x01010101u + w * 0x00020003u + 0x10000000u;
    r[0] = kind;
    r[1] = seed % 14;
    r[2] = layer;
    r[3] = 1 + seed % 3;
    return r;
}

CameraLineRecord LineRecord(uint32_t seed) {
    CameraLineRecord r;
    for (uint32_t w = 0; w < 8; ++w) r.words[w] = 0xA0000000u + seed * 0x100u + w;
    for (uint32_t h = 0; h < 7; ++h) r.halves[h] = uint16_t(0xB000 + seed * 0x10 + h);
    r.tail = {uint8_t(0xC0 + seed), uint8_t(0xD0 + seed)};
    return r;
}

uint32_t WordAt(const uint8_t* base, size_t at) {
    uint32_t v;
    std::memcpy(&v, base + at, 4);
    return v;
}
uint16_t HalfAt(const uint8_t* base, size_t at) {
    uint16_t v;
    std::memcpy(&v, base + at, 2);
    return v;
}

// The region holds exactly these records in host order, then zeros.
void ExpectSetRegion(const uint8_t* region, size_t size, const std::vector<CameraSetRecord>& records,
                     const std::string& what) {
    for (size_t r = 0; r < records.size(); ++r)
        for (size_t w = 0; w < 38; ++w)
            ASSERT_EQ(WordAt(region, r * 152 + 4 * w), records[r][w]) << what << " record " << r << " word " << w;
    for (size_t at = records.size() * 152; at < size; ++at) ASSERT_EQ(region[at], 0) << what << " at " << at;
}

// Lines: all but the file's last record converted; the last one is left as
// the file has it; bytes 46-47 untouched.
void ExpectLines(const uint8_t* buf, const std::vector<CameraLineRecord>& records, const std::string& what) {
    std::vector<uint8_t> file = fixture::CameraLineFile(records);
    for (size_t r = 0; r + 1 < records.size(); ++r) {
        const uint8_t* rec = buf + r * 48;
        for (size_t w = 0; w < 8; ++w) ASSERT_EQ(WordAt(rec, 4 * w), records[r].words[w]) << what << " " << r;
        for (size_t h = 0; h < 7; ++h) ASSERT_EQ(HalfAt(rec, 32 + 2 * h), records[r].halves[h]) << what << " " << r;
        ASSERT_EQ(rec[46], records[r].tail[0]) << what;
        ASSERT_EQ(rec[47], records[r].tail[1]) << what;
    }
    if (!records.empty()) {
        size_t last = (records.size() - 1) * 48;
        EXPECT_EQ(0, std::memcmp(buf + last, file.data() + last, 48)) << what << ": last record unchanged";
    }
}

std::string CharacterFile(int character, const char* demo = "") {
    return std::string("camset0013") + CameraFileSuffixes[character] + demo + ".bin";
}

TEST_F(FileCtlTest, ArchiveFillsTheStageSetAndBothLineBuffers) {
    std::vector<CameraSetRecord> stage = {SetRecord(1), SetRecord(2)};
    std::vector<CameraLineRecord> lines = {LineRecord(1), LineRecord(2), LineRecord(3)};
    std::vector<CameraSetRecord> character = {SetRecord(7)};
    tree.WriteData("stg13cam.prs",
                   PrsCompress(fixture::CameraArchive({fixture::CameraSetFile(stage), fixture::CameraLineFile(lines),
                                                       fixture::CameraSetFile({SetRecord(9)}),
                                                       fixture::CameraLineFile({LineRecord(9), LineRecord(9)})})));
    tree.WriteData(CharacterFile(2), fixture::CameraSetFile(character));
    // Leftovers of an earlier stage are cleared.
    std::memset(&CameraBuffers, 0x77, sizeof CameraBuffers);

    LoadStageCameraFiles();
    ExpectSetRegion(CameraBuffers.stageSet, StageCameraSetSize, stage, "stage set");
    ExpectLines(CameraBuffers.player1Lines, lines, "player 1 lines");
    ExpectLines(CameraBuffers.player2Lines, lines, "player 2 lines");
    ExpectSetRegion(CameraBuffers.player1Set, CharacterCameraSetSize, character, "player 1 set");
    ExpectSetRegion(CameraBuffers.player2Set, CharacterCameraSetSize, {}, "player 2 set (no second player)");
    int32_t count = 0;
    EXPECT_EQ(CameraAreaSegment(0, &count), reinterpret_cast<CameraAreaEntry*>(CameraBuffers.stageSet));
    EXPECT_EQ(count, 431);
    EXPECT_EQ(CameraAreaSegment(2, &count), reinterpret_cast<CameraAreaEntry*>(CameraBuffers.player2Set));
    EXPECT_EQ(count, 107);

    // A second load converts everything once again from fresh data.
    LoadStageCameraFiles();
    ExpectSetRegion(CameraBuffers.stageSet, StageCameraSetSize, stage, "stage set, second load");
    ExpectLines(CameraBuffers.player1Lines, lines, "player 1 lines, second load");
}

TEST_F(FileCtlTest, DemoPlaybackTakesTheDemoChunksOnlyWhenThereAreMoreThanThree) {
    std::vector<CameraSetRecord> set0 = {SetRecord(1)}, set2 = {SetRecord(2), SetRecord(3)};
    std::vector<CameraLineRecord> lines1 = {LineRecord(1), LineRecord(2)};
    std::vector<CameraLineRecord> lines3 = {LineRecord(3), LineRecord(4), LineRecord(5)};
    struct Case {
        int chunks;
        uint8_t demoMode;
        bool usesDemoChunks;
    };
    for (Case c : {Case{4, 1, true}, Case{4, 3, true}, Case{3, 1, false}, Case{4, 0, false}}) {
        std::vector<std::vector<uint8_t>> chunks = {fixture::CameraSetFile(set0), fixture::CameraLineFile(lines1),
                                                    fixture::CameraSetFile(set2), fixture::CameraLineFile(lines3)};
        chunks.resize(size_t(c.chunks));
        tree.WriteData("stg13cam.prs", PrsCompress(fixture::CameraArchive(chunks)));
        DemoMode = c.demoMode;
        LoadStageCameraFiles();
        std::string what = std::to_string(c.chunks) + " chunks, demo mode " + std::to_string(c.demoMode);
        ExpectSetRegion(CameraBuffers.stageSet, StageCameraSetSize, c.usesDemoChunks ? set2 : set0, what);
        ExpectLines(CameraBuffers.player1Lines, c.usesDemoChunks ? lines3 : lines1, what);
    }
}

TEST_F(FileCtlTest, ArchiveWithAHeaderItsContentsDoNotMatchFallsBackToLooseFiles) {
    std::vector<CameraSetRecord> loose = {SetRecord(4)};
    std::vector<CameraLineRecord> looseLines = {LineRecord(6), LineRecord(7)};
    tree.WriteData("camset0013.bin", fixture::CameraSetFile(loose));
    tree.WriteData("camlin0013.bin", fixture::CameraLineFile(looseLines));
    std::vector<uint8_t> set = fixture::CameraSetFile({SetRecord(1)});
    std::vector<uint8_t> big(StageCameraSetSize + 152, 0);
    std::vector<uint8_t> bigLines(CameraLineBufferSize + 48, 0);
    struct Case {
        const char* what;
        std::vector<uint8_t> archive;  // before compression
    };
    const std::vector<Case> cases = {
        {"eight chunks", fixture::CameraArchiveRaw(8, {152, 0, 0, 0, 0, 0, 0}, std::vector<uint8_t>(8 * 152))},
        {"count word 0xFFFFFFFF", fixture::CameraArchiveRaw(0xFFFFFFFFu, {152}, set)},
        {"sizes past the end", fixture::CameraArchiveRaw(2, {152, 4800}, set)},
        {"size word wraps the sum", fixture::CameraArchiveRaw(3, {152, 0xFFFFFFF0u, 0x20}, set)},
        {"stage set larger than its buffer", fixture::CameraArchive({big})},
        {"lines larger than their buffer", fixture::CameraArchive({set, bigLines})},
        {"shorter than its header", std::vector<uint8_t>(20, 0)},
    };
    for (const Case& c : cases) {
        tree.WriteData("stg13cam.prs", PrsCompress(c.archive));
        LoadStageCameraFiles();
        ExpectSetRegion(CameraBuffers.stageSet, StageCameraSetSize, loose, c.what);
        ExpectLines(CameraBuffers.player1Lines, looseLines, c.what);
    }
    // An image that does not expand is unreadable too.
    std::vector<uint8_t> cut = PrsCompress(fixture::CameraArchive({set}));
    cut.resize(cut.size() - 3);
    tree.WriteData("stg13cam.prs", cut);
    LoadStageCameraFiles();
    ExpectSetRegion(CameraBuffers.stageSet, StageCameraSetSize, loose, "cut image");
}

TEST_F(FileCtlTest, LooseFilesCarryTheDemoSuffixAndTheSecondPlayersCopies) {
    std::vector<CameraSetRecord> stage = {SetRecord(1), SetRecord(2)};
    std::vector<CameraSetRecord> p1 = {SetRecord(3)}, p2 = {SetRecord(4), SetRecord(5)};
    std::vector<CameraLineRecord> lines = {LineRecord(1), LineRecord(2), LineRecord(3)};
    tree.WriteData("camset0013D.bin", fixture::CameraSetFile(stage));
    tree.WriteData(CharacterFile(2, "D"), fixture::CameraSetFile(p1));
    tree.WriteData(CharacterFile(5, "D"), fixture::CameraSetFile(p2));
    tree.WriteData("camlin0013D.bin", fixture::CameraLineFile(lines));
    // Files without the demo suffix must not be taken in demo playback.
    tree.WriteData("camset0013.bin", fixture::CameraSetFile({SetRecord(9)}));

    ObjectWork second{};
    second.nextAction = 0;
    PlayerObjectWorks[1] = &second;
    DemoMode = 1;
    LoadStageCameraFiles();
    ExpectSetRegion(CameraBuffers.stageSet, StageCameraSetSize, stage, "stage set");
    ExpectSetRegion(CameraBuffers.player1Set, CharacterCameraSetSize, p1, "player 1 set");
    ExpectSetRegion(CameraBuffers.player2Set, CharacterCameraSetSize, p2, "player 2 set");
    ExpectLines(CameraBuffers.player1Lines, lines, "player 1 lines");
    ExpectLines(CameraBuffers.player2Lines, lines, "player 2 lines");

    // A next action of -1 means no second player.
    second.nextAction = 0xFF;
    LoadStageCameraFiles();
    ExpectSetRegion(CameraBuffers.player2Set, CharacterCameraSetSize, {}, "player 2 set without a player");
    ExpectSetRegion(CameraBuffers.player2Lines, CameraLineBufferSize, {}, "player 2 lines without a player");
}

TEST_F(FileCtlTest, LineFileOf480BytesConvertsNineRecords) {
    std::vector<CameraLineRecord> lines;
    for (uint32_t i = 0; i < 10; ++i) lines.push_back(LineRecord(i));
    tree.WriteData("camlin0013.bin", fixture::CameraLineFile(lines));
    LoadStageCameraFiles();
    ExpectLines(CameraBuffers.player1Lines, lines, "ten records");
}

TEST_F(FileCtlTest, OverlongLooseFilesLeaveTheirBuffersEmpty) {
    std::vector<CameraLineRecord> lines(CameraLineBufferSize / 48 + 3, LineRecord(1));
    tree.WriteData("camlin0013.bin", fixture::CameraLineFile(lines));
    tree.WriteData("camset0013.bin", std::vector<uint8_t>(StageCameraSetSize + 4, 0x33));
    LoadStageCameraFiles();
    ExpectSetRegion(CameraBuffers.stageSet, StageCameraSetSize, {}, "stage set");
    ExpectSetRegion(CameraBuffers.player1Lines, CameraLineBufferSize, {}, "lines");
}

// A collision volume added while the last stage ran is gone; the stage file's
// own volumes, whatever their layer, are kept; records naming a mode, adjust,
// layer or shape outside the camera's tables become unused slots.
TEST_F(FileCtlTest, TheLoadDropsRunTimeAreasAndRefusesRecordsOutsideTheTables) {
    std::memset(&CameraBuffers, 0, sizeof CameraBuffers);
    const CameraAreaEntry body{};
    ASSERT_NE(CameraAddCollisionArea(&body.shape), nullptr);
    std::vector<CameraSetRecord> stage = {SetRecord(1, 17, 1), SetRecord(2, 17, 0), SetRecord(3, 4, 1),
                                          SetRecord(4, 28), SetRecord(5, 3, 16)};
    stage.push_back(SetRecord(6, 3));
    stage.back()[1] = 14;  // adjust
    stage.push_back(SetRecord(7, 3));
    stage.back()[3] = 4;                         // shape
    stage.push_back(SetRecord(8, 0xFFFFFFFFu));  // kind -1
    tree.WriteData("camset0013.bin", fixture::CameraSetFile(stage));
    LoadStageCameraFiles();
    std::vector<CameraSetRecord> expected = stage;
    for (size_t r = 3; r < expected.size(); ++r) expected[r][0] = 0;
    ExpectSetRegion(CameraBuffers.stageSet, StageCameraSetSize, expected, "stage set");
}

// ---- demo input -------------------------------------------------------------------

std::vector<fixture::DemoFrameValues> DemoFrames(uint32_t seed, int count) {
    std::vector<fixture::DemoFrameValues> frames;
    for (int i = 0; i < count; ++i) {
        fixture::DemoFrameValues f{};
        for (int p = 0; p < 2; ++p) {
            f.held[p] = 0x01020304u * (seed + 1) + uint32_t(i * 16 + p);
            f.pressed[p] = 0x80000001u + seed + uint32_t(i + p);
            f.stickX[p] = int16_t(-1000 - i - p - int(seed));
            f.stickY[p] = int16_t(2000 + i + p);
            f.pushed[p] = uint8_t(0x10 + i + p);
            f.pad[p] = uint8_t(0xE0 + p);
            f.angle[p] = -0x1234 * (i + 1) + p;
            f.magnitude[p] = 0.25f * float(i + 1) + float(p);
        }
        frames.push_back(f);
    }
    return frames;
}

void ExpectDemo(const std::vector<fixture::DemoFrameValues>& frames, const std::string& what) {
    for (size_t i = 0; i < frames.size(); ++i) {
        const DemoFrame& got = DemoInputBuffer[i];
        const fixture::DemoFrameValues& want = frames[i];
        for (int p = 0; p < 2; ++p) {
            ASSERT_EQ(got.held[p], want.held[p]) << what << " frame " << i;
            ASSERT_EQ(got.pressed[p], want.pressed[p]) << what;
            ASSERT_EQ(got.stickX[p], want.stickX[p]) << what;
            ASSERT_EQ(got.stickY[p], want.stickY[p]) << what;
            ASSERT_EQ(got.pushed[p], want.pushed[p]) << what;
            ASSERT_EQ(got.pad[p], want.pad[p]) << what;
            ASSERT_EQ(got.analog[p].angle, want.angle[p]) << what;
            ASSERT_EQ(got.analog[p].magnitude, want.magnitude[p]) << what;
        }
    }
    const DemoFrame& after = DemoInputBuffer[frames.size()];
    EXPECT_EQ(after.held[0], 0u) << what << ": nothing after the file's frames";
}

TEST_F(FileCtlTest, DemoFilesAreChosenByStageAndPlayerCount) {
    CurrentStage = 5;
    auto one = DemoFrames(1, 3), two = DemoFrames(2, 4), packed = DemoFrames(3, 5);
    struct Case {
        const char* what;
        uint8_t twoPlayer;
        std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
        const std::vector<fixture::DemoFrameValues>* expected;
    };
    const std::vector<Case> cases = {
        {"one player", 0, {{"demo05.bin", fixture::DemoFile(one)}, {"demo05_2p.bin", fixture::DemoFile(two)}}, &one},
        {"two players", 1, {{"demo05.bin", fixture::DemoFile(one)}, {"demo05_2p.bin", fixture::DemoFile(two)}}, &two},
        {"compressed", 0, {{"demo05.prs", PrsCompress(fixture::DemoFile(packed))}}, &packed},
        {"compressed, two players",
         1,
         {{"demo05.prs", PrsCompress(fixture::DemoFile(one))},
          {"demo05_2p.prs", PrsCompress(fixture::DemoFile(packed))}},
         &packed},
    };
    for (const Case& c : cases) {
        for (const char* n : {"demo05.bin", "demo05_2p.bin", "demo05.prs", "demo05_2p.prs"})
            tree.Remove(std::string("resource/gd_PC/") + n);
        for (const auto& [name, bytes] : c.files) tree.WriteData(name, bytes);
        DemoMode = 1;
        TwoPlayerMode = c.twoPlayer;
        ASSERT_TRUE(LoadDemoInput()) << c.what;
        EXPECT_EQ(DemoInputPresent, 1) << c.what;
        ExpectDemo(*c.expected, c.what);
    }
}

TEST_F(FileCtlTest, WithoutADemoFileTheDemoIsAbsentAndTheOldOneIsNotSwappedAgain) {
    CurrentStage = 7;
    DemoMode = 1;
    tree.WriteData("demo07.bin", fixture::DemoFile(DemoFrames(1, 2)));
    ASSERT_TRUE(LoadDemoInput());
    tree.Remove("resource/gd_PC/demo07.bin");
    EXPECT_FALSE(LoadDemoInput());
    EXPECT_EQ(DemoInputPresent, 0);
    // The earlier frames neither replay nor come back byte-swapped.
    const uint8_t* raw = reinterpret_cast<const uint8_t*>(DemoInputBuffer);
    for (size_t i = 0; i < 2 * sizeof(DemoFrame); ++i) ASSERT_EQ(raw[i], 0) << i;
}

TEST_F(FileCtlTest, TheDemoFileSwitchReadsItsFileInPlaceOfTheStagesOwn) {
    CurrentStage = 5;
    DemoMode = 1;
    auto own = DemoFrames(1, 3), named = DemoFrames(2, 4);
    tree.WriteData("demo05.bin", fixture::DemoFile(own));
    tree.WriteData("cycle-1.bin", fixture::DemoFile(named));
    tree.WriteData("cycle.prs", PrsCompress(fixture::DemoFile(named)));
    struct Case {
        const char* value;
        bool loads;
        const std::vector<fixture::DemoFrameValues>* expected;
    };
    const std::string longest(31, 'a'), tooLong(32, 'a');
    const Case cases[] = {
        {"cycle-1.bin", true, &named},
        {"cycle.prs", true, &named},
        {"missing_1.bin", false, nullptr},  // named but absent: no demo
        // Refused names leave the stage's own demo.
        {"../demo05.bin", true, &own},
        {"a\\b.bin", true, &own},
        {"a b.bin", true, &own},
        {"..", true, &own},
        {tooLong.c_str(), true, &own},
        {"", true, &own},
    };
    for (const Case& c : cases) {
        setenv("KORVALE_DEMO_FILE", c.value, 1);
        DemoMode = 1;
        EXPECT_EQ(LoadDemoInput(), c.loads) << c.value;
        EXPECT_EQ(DemoInputPresent, c.loads ? 1 : 0) << c.value;
        if (c.expected != nullptr) ExpectDemo(*c.expected, c.value);
    }
    unsetenv("KORVALE_DEMO_FILE");
    EXPECT_TRUE(DemoFileNameAcceptable(longest.c_str()));
    EXPECT_FALSE(DemoFileNameAcceptable(tooLong.c_str()));
    EXPECT_EQ(DemoFileOverride(), nullptr);
}

TEST_F(FileCtlTest, DemoLoadRunsOnlyForActionStagesInPlayback) {
    tree.WriteData("demo05.bin", fixture::DemoFile(DemoFrames(1, 2)));
    tree.WriteData("demo60.bin", fixture::DemoFile(DemoFrames(1, 2)));
    struct Case {
        int16_t stage;
        uint8_t demoMode;
        bool loads;
        uint8_t demoModeAfter;
    };
    for (Case c : {Case{5, 1, true, 1}, Case{5, 3, false, 1}, Case{5, 0, false, 0}, Case{5, 2, false, 2},
                   Case{60, 1, false, 1}}) {
        std::memset(DemoInputBuffer, 0xAB, sizeof(DemoFrame));
        CurrentStage = c.stage;
        DemoMode = c.demoMode;
        EXPECT_EQ(LoadDemoInput(), c.loads) << c.stage << "/" << int(c.demoMode);
        EXPECT_EQ(DemoMode, c.demoModeAfter);
        if (!c.loads) {
            EXPECT_EQ(DemoInputBuffer[0].pad[0], 0xAB) << "buffer untouched";
        }
    }
}

TEST_F(FileCtlTest, BossStagesLoadTheirDemoOnlyWhenAsked) {
    tree.WriteData("demo64.bin", fixture::DemoFile(DemoFrames(1, 2)));
    tree.WriteData("demo68.bin", fixture::DemoFile(DemoFrames(1, 2)));
    struct Case {
        int16_t stage;
        bool bossStages;
        bool loads;
    };
    for (Case c : {Case{64, false, false}, Case{64, true, true}, Case{68, true, false}}) {
        CurrentStage = c.stage;
        DemoMode = 1;
        EXPECT_EQ(LoadDemoInput(c.bossStages), c.loads) << c.stage << "/" << c.bossStages;
    }
}

TEST(ReadErrorCode, KeepsOnlyTheFourReadErrorCodes) {
    struct Case {
        int32_t status;
        int8_t kept;
    };
    for (Case c : {Case{-33, -33}, Case{-29, -29}, Case{-23, -23}, Case{-20, -20}, Case{-21, 0}, Case{0, 0}, Case{5, 0},
                   Case{-1, 0}}) {
        ReadErrorCode = 99;
        SetReadErrorCode(123, c.status);
        EXPECT_EQ(ReadErrorCode, c.kept) << c.status;
    }
}

}  // namespace
