// The garden's confirm flows over its save file in a temporary game folder: the
// confirm-load (a new file, a loaded one, a damaged one kept aside, an empty
// one remade, one that does not read) and the confirm-save (message 54 held a
// second by the test clock, a failed garden write, a failed main save), the
// card-slot read used by the activity areas and the main save's hook.
//
// The warning texts are a message file of the test's own: message 54 is three
// glyphs, 58 five, 59 seven and 61 nine, so the window's queued texts tell
// which messages the flow put up.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/win_debug.h"
#include "platform/win_time.h"
#include "port/byte_order.h"
#include "port/pad.h"
#include "port/qtx_file.h"
#include "port/qtx_path.h"
#include "port/shell_state.h"
#include "src/kernel/frontend_hooks.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/kernel/sequence.h"
#include "src/kernel/task.h"
#include "src/player/player_input.h"
#include "src/pomu/al_card.h"
#include "src/pomu/al_confirm.h"
#include "src/pomu/al_font.h"
#include "src/pomu/al_garden_save.h"
#include "src/pomu/al_msgwin.h"
#include "src/pomu/al_warn.h"
#include "src/pomu/menu/al_warn_window.h"
#include "src/pomu/pomu_mode.h"
#include "src/pomu/pomu_standins.h"
#include "tests/support/garden_font_files.h"
#include "tests/support/object_kernel_hooks.h"
#include "tests/support/resource_tree.h"
#include "tests/support/screen_scene.h"
#include "tools/fixture/garden_save_writer.h"
#include "tools/fixture/sample_garden_files.h"
#include "tools/fixture/sample_garden_save.h"
#include "tools/fixture/sample_garden_text.h"

namespace al_confirm_test {

using Bytes = std::vector<uint8_t>;

constexpr const char* kFile = "resource/gd_PC/SAVEDATA/QELVINX__ALF";
constexpr const char* kBadFile = "resource/gd_PC/SAVEDATA/QELVINX__ALF.bad";
constexpr size_t kRecord = 12352;
constexpr size_t kRecordSize = 51820;
constexpr size_t kTrailer = 51812;
constexpr int64_t kMs = 1000000;  // nanoseconds

// Glyph counts of the test's warning texts.
constexpr int kSaving = 3, kWriteFailed = 5, kLoadFailed = 7, kStartsNew = 9;

std::string g_debug;
void CollectDebug(const char* text, void*) { g_debug += text; }

int32_t g_mainSaves = 0;
int32_t g_mainSaveResult = 1;
int32_t MainSave(int32_t viaTask) {
    ++g_mainSaves;
    EXPECT_EQ(viaTask, 0);  // written at once
    return g_mainSaveResult;
}

QTXSaveWriteStep g_faultStep = QTXSaveWriteStep::Write;
bool FaultWrites(QTXSaveWriteStep step) { return step == g_faultStep; }

Bytes ReadHost(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A record sealed as the game seals it: the stored checksum (bits 0-7, 8-15,
// 16-23, 24-31 at trailer bytes 5, 0, 7, 2) is that of the record with those
// bytes and byte 3 zero.
bool IsSealed(const uint8_t* record) {
    Bytes r(record, record + kRecordSize);
    const uint32_t stored = uint32_t(r[kTrailer + 5]) | uint32_t(r[kTrailer + 0]) << 8 |
                            uint32_t(r[kTrailer + 7]) << 16 | uint32_t(r[kTrailer + 2]) << 24;
    for (size_t at : {kTrailer + 0, kTrailer + 2, kTrailer + 3, kTrailer + 5, kTrailer + 7}) r[at] = 0;
    return fixture::GardenChecksum(r.data(), r.size()) == stored;
}

// A new garden's four eggs: slots 0-3 eggs (kind 1) of gardens 1, 1, 2, 3;
// slot 4 empty.
void ExpectFourEggs(const uint8_t* record) {
    const uint8_t gardens[4] = {1, 1, 2, 3};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(record[2660 + 2048 * i + 128], 1) << i;
        EXPECT_EQ(record[2660 + 2048 * i + 129], gardens[i]) << i;
    }
    EXPECT_EQ(record[2660 + 2048 * 4 + 128], 0);
}

class ConfirmFlowTest : public ::testing::Test {
protected:
    void SetUp() override {
        hooks_.Install();
        FreeAllTasks();
        QTX_ChangeDataDir("..");
        savedLanguage_ = TextLanguage;
        TextLanguage = 1;
        savedPad_ = PadStates[0];
        PadStates[0] = PadState{};
        PadStates[0].support = input_bits::kConnected;
        UpdateMenuInput();
        DemoMode = 0;
        std::vector<std::string> texts(62);
        texts[54] = std::string(kSaving, 'S');
        texts[58] = std::string(kWriteFailed, 'F');
        texts[59] = std::string(kLoadFailed, 'L');
        texts[61] = std::string(kStartsNew, 'N');
        for (const char* folder : {"Message/", "MessageK/"})
            for (char letter : std::string("jefsgi"))
                tree_.WriteData(std::string(folder) + "MsgAlWarn_" + letter + ".prs",
                                fixture::GardenMessageFile(texts));
        gardenfont::WriteSolidFont(tree_);
        AL_GardenSaveAllowed = 0;
        AL_GardenSelector = 0;
        AL_ExitTaskCount = 0;
        for (Task*& t : AL_ExitTasks) t = nullptr;
        SaveStatus = 0;
        savedMainSave_ = FrontEndCalls.saveGameLight;
        FrontEndCalls.saveGameLight = MainSave;
        g_mainSaves = 0;
        g_mainSaveResult = 1;
        g_debug.clear();
        win::SetDebugOutputSink(CollectDebug, nullptr);
        win::SetTestClock(100000 * kMs);
        QTX_SetSaveWriteProbe(nullptr);
        AL_CardClearSlots();
    }
    void TearDown() override {
        FreeAllTasks();
        QTX_SetSaveWriteProbe(nullptr);
        win::SetTestClock(-1);
        win::SetDebugOutputSink(nullptr, nullptr);
        FrontEndCalls.saveGameLight = savedMainSave_;
        TextLanguage = savedLanguage_;
        PadStates[0] = savedPad_;
        AL_CardExit();
        hooks_.Restore();
    }

    std::string Host(const char* relative) const { return tree_.Root() + "/" + relative; }
    bool Exists(const char* relative) const { return std::filesystem::exists(Host(relative)); }

    // The texts queued in warning window 0 (their glyph counts) and its waits.
    std::vector<int> QueuedTexts() const {
        std::vector<int> out;
        const AL_MsgWin* w = AL_MsgWarnRecords[0].open != 0 ? AL_MsgWarnRecords[0].window : nullptr;
        if (w == nullptr || w->items == nullptr) return out;
        for (int i = 0; i < w->itemCount; ++i)
            if (w->items[i].type == kAL_MsgItemText) out.push_back(w->items[i].text.text->text.count);
        return out;
    }
    int QueuedWaits() const {
        int n = 0;
        const AL_MsgWin* w = AL_MsgWarnRecords[0].open != 0 ? AL_MsgWarnRecords[0].window : nullptr;
        if (w == nullptr || w->items == nullptr) return 0;
        for (int i = 0; i < w->itemCount; ++i) n += w->items[i].type == kAL_MsgItemWait ? 1 : 0;
        return n;
    }

    // Runs the task passes for up to `frames` frames while the flow is busy.
    void Frames(const uint8_t& busy, int frames) {
        for (int i = 0; i < frames && busy != 0; ++i) ExecAllTaskLevels();
    }
    void PressAndFinish(const uint8_t& busy) {
        Frames(busy, 60);
        PadStates[0].pressed = 0x400;  // the action button
        UpdateMenuInput();
        ExecAllTaskLevels();
        PadStates[0].pressed = 0;
        UpdateMenuInput();
        Frames(busy, 60);
    }

    // The confirm-load's first frame: what it queued (a window that closed
    // again in that frame reads as nothing queued).
    void StartLoad() {
        AL_CreateConfirmLoad();  // its first frame runs at once
        texts_ = QueuedTexts();
        waits_ = QueuedWaits();
        window_[0] = AL_MsgWarnRecords[0].x;
        window_[1] = AL_MsgWarnRecords[0].y;
        window_[2] = AL_MsgWarnRecords[0].width;
        window_[3] = AL_MsgWarnRecords[0].height;
    }
    void StartSave() {
        ASSERT_NE(AL_CreateConfirmSave(), nullptr);
        ASSERT_EQ(AL_ConfirmSaveBusy, 1);
        AL_ConfirmSaveTask->exec(AL_ConfirmSaveTask);
        texts_ = QueuedTexts();
        waits_ = QueuedWaits();
    }

    uint8_t* Current() { return reinterpret_cast<uint8_t*>(AL_GetCurrentGarden()); }

    sampletest::ObjectKernelHooks hooks_;
    testtree::ResourceTree tree_;
    int8_t savedLanguage_ = 0;
    PadState savedPad_{};
    int32_t (*savedMainSave_)(int32_t) = nullptr;
    std::vector<int> texts_;
    int waits_ = 0;
    float window_[4] = {};
};

TEST_F(ConfirmFlowTest, WithoutAFileANewSealedGardenIsWrittenAndMessage54Shows) {
    ASSERT_NO_FATAL_FAILURE(StartLoad());
    EXPECT_EQ(texts_, std::vector<int>({kSaving}));
    EXPECT_EQ(waits_, 0);
    EXPECT_EQ(window_[0], 60.0f);
    EXPECT_EQ(window_[1], 120.0f);
    EXPECT_EQ(window_[2], 520.0f);
    EXPECT_EQ(window_[3], 204.0f);
    Frames(AL_ConfirmLoadBusy, 60);  // the message is read out, then the flow ends
    EXPECT_EQ(AL_ConfirmLoadBusy, 0);
    EXPECT_EQ(AL_GardenSaveAllowed, 1);
    EXPECT_EQ(SaveStatus, 0);
    EXPECT_STREQ(AL_GardenLoadResult, "missing");

    const Bytes file = ReadHost(Host(kFile));
    ASSERT_EQ(file.size(), 65536u);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 32), "KORVALE" + std::string(25, ' '));
    EXPECT_EQ(std::string(file.begin() + 32, file.begin() + 64), "POMU GARDEN DATA" + std::string(16, ' '));
    // The icon block: 64 x 48 pixels, a disc of radius 16 about (32, 24) on green.
    auto icon = [&](int x, int y) { return byte_order::ReadLe32(&file[64 + 4 * size_t(y * 64 + x)]); };
    EXPECT_EQ(icon(0, 0), 0xFF30A040u);
    EXPECT_EQ(icon(32, 24), 0xFFFFD040u);
    EXPECT_EQ(icon(48, 24), 0xFFFFD040u);  // on the rim
    EXPECT_EQ(icon(49, 24), 0xFF30A040u);
    EXPECT_EQ(icon(63, 47), 0xFF30A040u);
    EXPECT_TRUE(IsSealed(&file[kRecord]));
    ExpectFourEggs(&file[kRecord]);
    EXPECT_EQ(std::memcmp(&file[kRecord], Current(), kTrailer), 0);  // the garden that runs
    for (size_t i = 64172; i < 65536; ++i) ASSERT_EQ(file[i], 0) << i;
    EXPECT_NE(g_debug.find("garden warning: message 54\n"), std::string::npos) << g_debug;
}

TEST_F(ConfirmFlowTest, TheJapaneseHeaderIsWrittenOnlyForTextLanguageZero) {
    // Full-width letters are 0x82 0x1F + the ASCII code for A-Z (A = 0x8260),
    // the blank is the ideographic space 0x81 0x40.
    auto wide = [](const std::string& text) {
        Bytes out;
        for (char c : text) {
            if (c == ' ') out.insert(out.end(), {0x81, 0x40});
            else out.insert(out.end(), {0x82, uint8_t(0x60 + (c - 'A'))});
        }
        while (out.size() < 32) out.insert(out.end(), {0x81, 0x40});
        return out;
    };
    struct Case {
        int8_t language;
        Bytes line1, line2;
    };
    const std::string blanks32(32, ' ');
    Bytes plain1(blanks32.begin(), blanks32.end()), plain2 = plain1;
    std::memcpy(plain1.data(), "KORVALE", 7);
    std::memcpy(plain2.data(), "POMU GARDEN DATA", 16);
    const Case cases[] = {
        {0, wide("KORVALE"), wide("POMU GARDEN DATA")}, {1, plain1, plain2}, {2, plain1, plain2}, {5, plain1, plain2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.language));
        TextLanguage = c.language;
        Bytes image(65536, 0xEE);
        Bytes garden(kRecordSize, 0x5C);
        AL_BuildGardenFileImage(image.data(), garden.data());
        EXPECT_EQ(Bytes(image.begin(), image.begin() + 32), c.line1);
        EXPECT_EQ(Bytes(image.begin() + 32, image.begin() + 64), c.line2);
        EXPECT_EQ(Bytes(image.begin() + kRecord, image.begin() + kRecord + kRecordSize), garden);  // not sealed here
        EXPECT_EQ(image[65535], 0);
    }
}

TEST_F(ConfirmFlowTest, AnEditedFileIsReportedKeptAsideAndANewGardenIsSavedOnQuitting) {
    const Bytes edited = fixture::SampleGardenFileEdited();
    tree_.Write(kFile, edited);
    tree_.Write(kBadFile, Bytes(100, 0x11));  // an older damaged file goes
    ASSERT_NO_FATAL_FAILURE(StartLoad());
    EXPECT_EQ(texts_, std::vector<int>({kLoadFailed, kStartsNew}));
    EXPECT_EQ(waits_, 1);
    Frames(AL_ConfirmLoadBusy, 200);
    EXPECT_EQ(AL_ConfirmLoadBusy, 1);  // waits for the button
    PressAndFinish(AL_ConfirmLoadBusy);
    EXPECT_EQ(AL_ConfirmLoadBusy, 0);
    EXPECT_STREQ(AL_GardenLoadResult, "bad");
    EXPECT_NE(g_debug.find("load error : crc\n"), std::string::npos) << g_debug;
    EXPECT_NE(g_debug.find("QELVINX__ALF does not match its checksum"), std::string::npos) << g_debug;
    // The damaged bytes are kept as they were; nothing is in the file's place.
    EXPECT_EQ(ReadHost(Host(kBadFile)), edited);
    EXPECT_FALSE(Exists(kFile));
    // The garden is new, not the file's.
    ExpectFourEggs(Current());
    EXPECT_NE(std::memcmp(Current(), &edited[kRecord], 2660), 0);
    EXPECT_EQ(AL_GardenSaveAllowed, 1);
    // Quitting writes the new garden, sealed.
    ASSERT_NO_FATAL_FAILURE(StartSave());
    EXPECT_EQ(texts_, std::vector<int>({kSaving}));
    win::SetTestClock(200000 * kMs);
    Frames(AL_ConfirmSaveBusy, 60);
    EXPECT_EQ(AL_ConfirmSaveBusy, 0);
    const Bytes file = ReadHost(Host(kFile));
    ASSERT_EQ(file.size(), 65536u);
    EXPECT_TRUE(IsSealed(&file[kRecord]));
    ExpectFourEggs(&file[kRecord]);
    EXPECT_EQ(ReadHost(Host(kBadFile)), edited);
}

TEST_F(ConfirmFlowTest, FilesLoadByTheirRecordWhateverTheirLength) {
    const Bytes sealed = fixture::SampleGardenRecord().Sealed();
    struct Case {
        const char* what;
        Bytes file;
        const char* result;
    };
    const Case cases[] = {
        {"whole", fixture::SampleGardenFileWhole(), "loaded"},
        {"64,172 bytes", fixture::SampleGardenFileContent(), "loaded"},
        {"cut inside the record", fixture::SampleGardenFileShort(), "bad"},
        {"re-sealed out of range", fixture::OutOfRangeGardenFile(), "loaded"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FreeAllTasks();
        std::filesystem::remove(Host(kBadFile));
        tree_.Write(kFile, c.file);
        std::memset(Current(), 0x33, kRecordSize);
        ASSERT_NO_FATAL_FAILURE(StartLoad());
        PressAndFinish(AL_ConfirmLoadBusy);
        EXPECT_EQ(AL_ConfirmLoadBusy, 0);
        EXPECT_STREQ(AL_GardenLoadResult, c.result);
        EXPECT_EQ(AL_GardenSaveAllowed, 1);
        if (std::strcmp(c.result, "loaded") == 0) {
            EXPECT_TRUE(texts_.empty());
            // The record as read, its checksum bytes cleared by the check.
            EXPECT_EQ(std::memcmp(Current(), &c.file[kRecord], kTrailer), 0);
            EXPECT_EQ(ReadHost(Host(kFile)), c.file);  // nothing written
        } else {
            EXPECT_EQ(texts_, std::vector<int>({kLoadFailed, kStartsNew}));
            ExpectFourEggs(Current());
            EXPECT_EQ(ReadHost(Host(kBadFile)), c.file);
        }
    }
    EXPECT_EQ(std::memcmp(sealed.data(), fixture::SampleGardenFileWhole().data() + kRecord, kTrailer), 0);
}

TEST_F(ConfirmFlowTest, AnEmptyFileIsRemadeWithoutAWarning) {
    tree_.Write(kFile, fixture::EmptyGardenFile());
    ASSERT_NO_FATAL_FAILURE(StartLoad());
    EXPECT_EQ(texts_, std::vector<int>({kSaving}));  // as for a missing file
    EXPECT_EQ(waits_, 0);
    Frames(AL_ConfirmLoadBusy, 60);
    EXPECT_EQ(AL_ConfirmLoadBusy, 0);
    EXPECT_STREQ(AL_GardenLoadResult, "missing");
    EXPECT_EQ(AL_GardenSaveAllowed, 1);
    const Bytes file = ReadHost(Host(kFile));
    ASSERT_EQ(file.size(), 65536u);
    EXPECT_TRUE(IsSealed(&file[kRecord]));
    EXPECT_FALSE(Exists(kBadFile));
}

TEST_F(ConfirmFlowTest, AFileThatDoesNotReadIsReportedAndNothingIsWritten) {
    // A folder in the file's place opens but gives no bytes.
    std::filesystem::create_directories(Host(kFile));
    QTX_FlushPathCache();
    ASSERT_NO_FATAL_FAILURE(StartLoad());
    EXPECT_EQ(texts_, std::vector<int>({kLoadFailed, kStartsNew}));
    EXPECT_EQ(waits_, 1);
    PressAndFinish(AL_ConfirmLoadBusy);
    EXPECT_EQ(AL_ConfirmLoadBusy, 0);
    EXPECT_STREQ(AL_GardenLoadResult, "unreadable");
    EXPECT_EQ(AL_GardenSaveAllowed, 0);
    ExpectFourEggs(Current());
    EXPECT_TRUE(std::filesystem::is_directory(Host(kFile)));
    EXPECT_FALSE(Exists(kBadFile));
    // The save folder holds nothing else: no file and no temporary file.
    int entries = 0;
    for (const auto& e : std::filesystem::directory_iterator(Host("resource/gd_PC/SAVEDATA"))) {
        (void)e;
        ++entries;
    }
    EXPECT_EQ(entries, 1);
    // The main save's hook does not write it either.
    EXPECT_EQ(AL_CardWriteGarden(), 0);
}

TEST_F(ConfirmFlowTest, AFailedWriteShows58AndKeepsTheOldFile) {
    struct Case {
        const char* what;
        QTXSaveWriteStep step;
    };
    const Case cases[] = {
        {"write", QTXSaveWriteStep::Write}, {"flush", QTXSaveWriteStep::Flush}, {"rename", QTXSaveWriteStep::Rename}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FreeAllTasks();
        const Bytes old = fixture::SampleGardenFileWhole();
        tree_.Write(kFile, old);
        ASSERT_NO_FATAL_FAILURE(StartLoad());
        Frames(AL_ConfirmLoadBusy, 10);
        ASSERT_EQ(AL_ConfirmLoadBusy, 0);
        ASSERT_EQ(AL_GardenSaveAllowed, 1);
        g_faultStep = c.step;
        QTX_SetSaveWriteProbe(FaultWrites);
        ASSERT_NO_FATAL_FAILURE(StartSave());
        EXPECT_EQ(texts_, std::vector<int>({kWriteFailed}));
        EXPECT_EQ(waits_, 1);
        EXPECT_EQ(g_mainSaves, 0);
        Frames(AL_ConfirmSaveBusy, 100);
        EXPECT_EQ(AL_ConfirmSaveBusy, 1);  // until the button
        PressAndFinish(AL_ConfirmSaveBusy);
        EXPECT_EQ(AL_ConfirmSaveBusy, 0);
        EXPECT_EQ(SaveStatus, 0);
        QTX_SetSaveWriteProbe(nullptr);
        EXPECT_EQ(ReadHost(Host(kFile)), old);
        EXPECT_NE(g_debug.find("save error : save 0\n"), std::string::npos);
    }
    // A new garden's first write failing: 58, and the garden is not saved later.
    FreeAllTasks();
    std::filesystem::remove(Host(kFile));
    g_faultStep = QTXSaveWriteStep::Write;
    QTX_SetSaveWriteProbe(FaultWrites);
    ASSERT_NO_FATAL_FAILURE(StartLoad());
    EXPECT_EQ(texts_, std::vector<int>({kSaving, kWriteFailed}));
    PressAndFinish(AL_ConfirmLoadBusy);
    EXPECT_EQ(AL_ConfirmLoadBusy, 0);
    EXPECT_EQ(AL_GardenSaveAllowed, 0);
}

TEST_F(ConfirmFlowTest, TheConfirmSaveKeepsMessage54UpForASecondOfTheClock) {
    tree_.Write(kFile, fixture::SampleGardenFileWhole());
    ASSERT_NO_FATAL_FAILURE(StartLoad());
    Frames(AL_ConfirmLoadBusy, 10);
    ASSERT_EQ(AL_GardenSaveAllowed, 1);
    win::SetTestClock(500000 * kMs);
    ASSERT_NO_FATAL_FAILURE(StartSave());
    EXPECT_EQ(texts_, std::vector<int>({kSaving}));
    EXPECT_EQ(waits_, 0);
    EXPECT_EQ(g_mainSaves, 1);
    // It runs while the game quits.
    EXPECT_NE(std::find(AL_ExitTasks, AL_ExitTasks + AL_ExitTaskCount, AL_ConfirmSaveTask),
              AL_ExitTasks + AL_ExitTaskCount);
    const Bytes file = ReadHost(Host(kFile));
    ASSERT_EQ(file.size(), 65536u);
    EXPECT_TRUE(IsSealed(&file[kRecord]));
    Frames(AL_ConfirmSaveBusy, 100);  // the text is read out; the clock holds the window
    EXPECT_EQ(AL_ConfirmSaveBusy, 1);
    win::SetTestClock(500999 * kMs);
    Frames(AL_ConfirmSaveBusy, 5);
    EXPECT_EQ(AL_ConfirmSaveBusy, 1);
    win::SetTestClock(501000 * kMs);
    Frames(AL_ConfirmSaveBusy, 5);
    EXPECT_EQ(AL_ConfirmSaveBusy, 0);
    EXPECT_EQ(SaveStatus, 0);
    EXPECT_EQ(g_mainSaves, 1);
    for (int i = 0; i < AL_ExitTaskCount; ++i) EXPECT_NE(AL_ExitTasks[i], AL_ConfirmSaveTask);
    EXPECT_NE(g_debug.find("al_confirmsave:FDest()\n"), std::string::npos);
}

TEST_F(ConfirmFlowTest, AFailedMainSaveShows58AndWaits) {
    tree_.Write(kFile, fixture::SampleGardenFileWhole());
    ASSERT_NO_FATAL_FAILURE(StartLoad());
    Frames(AL_ConfirmLoadBusy, 10);
    g_mainSaveResult = 0;
    ASSERT_NO_FATAL_FAILURE(StartSave());
    EXPECT_EQ(g_mainSaves, 1);
    EXPECT_EQ(texts_, std::vector<int>({kSaving, kWriteFailed}));
    EXPECT_EQ(waits_, 1);
    EXPECT_EQ(SaveStatus, 0);
    win::SetTestClock(900000 * kMs);  // the second is long past
    Frames(AL_ConfirmSaveBusy, 200);
    EXPECT_EQ(AL_ConfirmSaveBusy, 1);
    PressAndFinish(AL_ConfirmSaveBusy);
    EXPECT_EQ(AL_ConfirmSaveBusy, 0);
    EXPECT_NE(g_debug.find("save error : save main save 1\n"), std::string::npos);
    // The garden itself was written.
    EXPECT_TRUE(IsSealed(&ReadHost(Host(kFile))[kRecord]));
}

TEST_F(ConfirmFlowTest, MountAndLoadTakesAnyRecordItReads) {
    const Bytes edited = fixture::SampleGardenFileEdited();
    tree_.Write(kFile, edited);
    std::memset(AL_GardenBuffer(1), 0x44, kRecordSize);
    EXPECT_EQ(AL_MountAndLoadGarden(1), 1);  // the checksum is the caller's to test
    EXPECT_EQ(std::memcmp(AL_GardenBuffer(1), &edited[kRecord], kRecordSize), 0);
    EXPECT_EQ(AL_CardSlots[1].mounted, 1);
    EXPECT_EQ(AL_CheckGardenCrc(reinterpret_cast<uint8_t*>(AL_GardenBuffer(1))), 0);
    std::filesystem::remove(Host(kFile));
    QTX_FlushPathCache();
    EXPECT_EQ(AL_MountAndLoadGarden(0), 0);
    EXPECT_EQ(AL_CardSlots[0].mounted, 0);
    EXPECT_EQ(AL_CardSlots[0].lastResult, -4);
    const uint8_t* zero = reinterpret_cast<const uint8_t*>(AL_GardenBuffer(0));
    for (size_t i = 0; i < kRecordSize; i += 997) ASSERT_EQ(zero[i], 0) << i;
    EXPECT_EQ(AL_MountAndLoadGarden(2), 0);
}

TEST_F(ConfirmFlowTest, TheMainSavesHookWritesOnlyWhileSavingIsAllowed) {
    AL_NewGarden();
    AL_GardenSaveAllowed = 0;
    EXPECT_EQ(AL_CardWriteGarden(), 0);
    EXPECT_FALSE(Exists(kFile));
    AL_GardenSaveAllowed = 1;
    AL_GardenSelector = 1;
    AL_NewGarden();  // the second buffer is current
    EXPECT_EQ(AL_CardWriteGarden(), 1);
    const Bytes file = ReadHost(Host(kFile));
    ASSERT_EQ(file.size(), 65536u);
    EXPECT_TRUE(IsSealed(&file[kRecord]));
    EXPECT_EQ(std::memcmp(&file[kRecord], AL_GardenBuffer(1), kRecordSize), 0);
    AL_GardenSelector = 0;
}

// Message 54 on screen: the confirm-load of a missing file with the sample
// tree's font (each glyph a solid block of its code's colour, as wide as the
// fixture says) and warning texts, drawn off-screen by the warning task's
// display. Its glyphs stand in the window's text area from (76, 136) on:
// the window at (60, 120) inset by 16.
class ConfirmFlowScreen : public screentest::ScreenScene {
protected:
    void SetUp() override {
        ScreenScene::SetUp();
        hooks_.Install();
        InstallAllocatorTable();
        FreeAllTasks();
        AL_ExitTaskCount = 0;
        for (Task*& t : AL_ExitTasks) t = nullptr;
        savedLanguage_ = TextLanguage;
        TextLanguage = 1;
        tree_ = std::make_unique<testtree::ResourceTree>();
        QTX_ChangeDataDir("..");
        tree_->WriteData(fixture::kGardenKanjiFontFile, fixture::GardenKanjiFontFile());
        tree_->WriteData(fixture::kGardenAsciiFontFile, fixture::GardenAsciiFontFile());
        tree_->WriteData(fixture::kGardenAsciiEFontFile, fixture::GardenAsciiEFontFile());
        texts_ = fixture::GardenWarnTexts(1, false);
        for (const char* folder : {"Message/", "MessageK/"})
            tree_->WriteData(std::string(folder) + "MsgAlWarn_e.prs", fixture::GardenMessageFile(texts_));
        AL_GardenSelector = 0;
        savedMainSave_ = FrontEndCalls.saveGameLight;
        FrontEndCalls.saveGameLight = nullptr;
    }
    void TearDown() override {
        FreeAllTasks();
        AL_ExitTaskCount = 0;
        FrontEndCalls.saveGameLight = savedMainSave_;
        TextLanguage = savedLanguage_;
        SweepDeferredFree(1);
        tree_.reset();
        hooks_.Restore();
        ScreenScene::TearDown();
    }
    std::unique_ptr<testtree::ResourceTree> tree_;
    std::vector<std::string> texts_;
    int8_t savedLanguage_ = 0;
    int32_t (*savedMainSave_)(int32_t) = nullptr;
    sampletest::ObjectKernelHooks hooks_;
};

TEST_F(ConfirmFlowScreen, Message54ShowsItsGlyphBlocksInTheWindowsTextArea) {
    AL_CreateConfirmLoad();
    ASSERT_EQ(AL_ConfirmLoadBusy, 1);
    // Frames while the window is up; the last one shows the whole text.
    std::vector<uint8_t> frame;
    float windowHeight = 0.0f;
    for (int i = 0; i < 120 && AL_MsgWarnRecords[0].open != 0; ++i) {
        ExecTaskLevel(kAL_MsgWarnTaskLevel);
        if (AL_MsgWarnRecords[0].open == 0) break;
        windowHeight = AL_MsgWarnRecords[0].height;
        ClearFrame();
        if (AL_MsgWarnTask != nullptr && AL_MsgWarnTask->display4 != nullptr) AL_MsgWarnTask->display4(AL_MsgWarnTask);
        frame = Frame();
    }
    ASSERT_FALSE(frame.empty());
    for (int i = 0; i < 10 && AL_ConfirmLoadBusy != 0; ++i) ExecTaskLevel(kAL_MsgWarnTaskLevel);
    EXPECT_EQ(AL_ConfirmLoadBusy, 0);
    // The glyphs by hand: each code above 32 at the pen (spacing 2), a space
    // adding 8, from (76, 136 + drop); the words that end well inside the text
    // area's 488 pixels stay on the first line.
    const std::string& text = texts_[54];
    ASSERT_FALSE(text.empty());
    struct Block {
        int x, w;
        uint32_t argb;
    };
    std::vector<Block> line, word;
    int pen = 0;
    bool space = false;
    for (size_t i = 0; i <= text.size(); ++i) {
        const unsigned char code = i < text.size() ? uint8_t(text[i]) : 32;
        if (code == 32) {
            if (!word.empty() && pen <= 440) line.insert(line.end(), word.begin(), word.end());
            word.clear();
            space = true;
            continue;
        }
        if (space && pen > 0) pen += 8;
        space = false;
        const int w = fixture::GardenFontGlyphWidth(code);
        word.push_back({76 + pen, w, fixture::GardenFontGlyphArgb(code)});
        pen += w + 2;
    }
    ASSERT_GT(line.size(), 3u);
    // The window's frame covers rows 480 - 120 - height to 480 - 120 (its y
    // measured upward) and the text lies inside it: as far below the frame's
    // top as 136 is below 120.
    const int drop = 480 - 120 - int(windowHeight) - 120;
    for (const Block& b : line) {
        for (const int y : {137 + drop, 148 + drop, 158 + drop}) {
            const int x = b.x + b.w / 2;
            EXPECT_TRUE(screentest::NearColor(Pixel(frame, x, y) | 0xFF000000u, b.argb, 6))
                << x << "," << y << std::hex << " " << Pixel(frame, x, y) << " " << b.argb;
        }
    }
    // The first block starts at x 76 and y 136 + drop: nothing of it left of or above that.
    const uint32_t first = fixture::GardenFontGlyphArgb(uint8_t(text[0]));
    EXPECT_TRUE(screentest::NearColor(Pixel(frame, 77, 137 + drop) | 0xFF000000u, first, 6));
    EXPECT_FALSE(screentest::NearColor(Pixel(frame, 74, 148 + drop) | 0xFF000000u, first, 6));
    EXPECT_FALSE(screentest::NearColor(Pixel(frame, 80, 134 + drop) | 0xFF000000u, first, 6));
}

}  // namespace al_confirm_test
