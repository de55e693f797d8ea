// The save-file write and read: whole-or-nothing writes through a temporary file
// and a rename, reads that need every byte asked for.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "port/qtx_file.h"
#include "support/resource_tree.h"

namespace {

namespace fs = std::filesystem;
using testtree::ResourceTree;

constexpr const char* kPath = "./resource/gd_PC/SAVEDATA/QELVINX__S01";

std::string QtxSaveFileSlurp(const std::string& hostPath) {
    std::ifstream in(hostPath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> FolderNames(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    return names;
}

QTXSaveWriteStep g_failAt;
bool FailAtStep(QTXSaveWriteStep step) { return step == g_failAt; }
bool DieBeforeRename(QTXSaveWriteStep step) {
    if (step == QTXSaveWriteStep::Rename) raise(SIGKILL);
    return false;
}

class SaveFileTest : public ::testing::Test {
protected:
    void TearDown() override { QTX_SetSaveWriteProbe(nullptr); }
    std::string Folder() const { return tree.Root() + "/resource/gd_PC/SAVEDATA"; }
    ResourceTree tree;
};

TEST_F(SaveFileTest, WriteMakesTheSaveFolderAndReplacesTheOldFileWhole) {
    fs::create_directories(tree.Root() + "/resource/gd_PC");
    ASSERT_EQ(QTX_WriteSaveFile(kPath, "first save", 10), 0);
    EXPECT_EQ(QtxSaveFileSlurp(Folder() + "/QELVINX__S01"), "first save");
    ASSERT_EQ(QTX_WriteSaveFile("./resource/gd_pc/savedata/qelvinx__s01", "second", 6), 0);
    EXPECT_EQ(QtxSaveFileSlurp(Folder() + "/QELVINX__S01"), "second");  // the same file, whatever the case
    EXPECT_EQ(FolderNames(Folder()), std::vector<std::string>{"QELVINX__S01"});
}

TEST_F(SaveFileTest, AFailedStepKeepsTheOldSaveAndLeavesNoTemporaryFile) {
    fs::create_directories(Folder());
    ASSERT_EQ(QTX_WriteSaveFile(kPath, "old save", 8), 0);
    const QTXSaveWriteStep steps[] = {QTXSaveWriteStep::Open, QTXSaveWriteStep::Write, QTXSaveWriteStep::Flush,
                                      QTXSaveWriteStep::Close, QTXSaveWriteStep::Rename};
    for (QTXSaveWriteStep step : steps) {
        SCOPED_TRACE(static_cast<int>(step));
        g_failAt = step;
        QTX_SetSaveWriteProbe(FailAtStep);
        EXPECT_EQ(QTX_WriteSaveFile(kPath, "new save, longer", 16), -4);
        QTX_SetSaveWriteProbe(nullptr);
        EXPECT_EQ(QtxSaveFileSlurp(Folder() + "/QELVINX__S01"), "old save");
        EXPECT_EQ(FolderNames(Folder()), std::vector<std::string>{"QELVINX__S01"});
    }
}

TEST_F(SaveFileTest, AProcessKilledBeforeTheRenameLeavesTheOldSaveReadable) {
    fs::create_directories(Folder());
    std::vector<uint8_t> old(24576, 0x11);
    ASSERT_EQ(QTX_WriteSaveFile(kPath, old.data(), old.size()), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        QTX_SetSaveWriteProbe(DieBeforeRename);
        std::vector<uint8_t> fresh(24576, 0x22);
        QTX_WriteSaveFile(kPath, fresh.data(), fresh.size());
        _exit(0);  // not reached
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    std::vector<uint8_t> back(24576, 0);
    ASSERT_EQ(QTX_ReadSaveFile(kPath, back.data(), back.size()), 0);
    EXPECT_EQ(back, old);
}

// A write killed before its rename leaves its temporary file; the clean-up takes
// exactly the files of that name form (the stem and six letters or digits) and
// leaves the saves, other files and folders of the save folder alone.
TEST_F(SaveFileTest, StaleTemporaryFilesGoAndEverythingElseInTheFolderStays) {
    fs::create_directories(Folder());
    ASSERT_EQ(QTX_WriteSaveFile(kPath, "kept save", 9), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        QTX_SetSaveWriteProbe(DieBeforeRename);
        QTX_WriteSaveFile(kPath, "lost write", 10);
        _exit(0);  // not reached
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    std::vector<std::string> leftover;
    for (const std::string& name : FolderNames(Folder()))
        if (name != "QELVINX__S01") leftover.push_back(name);
    ASSERT_EQ(leftover.size(), 1u);  // the killed write's temporary file

    const char* const survivors[] = {"QELVINX__S02",          "notes.txt",
                                     ".korvale-write-abc12",  ".korvale-write-abc1234",
                                     "korvale-write-abc123",  ".korvale-write-abc123.bak",
                                     ".korvale-write-ab-123", ".KORVALE-WRITE-abc123",
                                     ".korvale-write-abc12 "};
    for (const char* name : survivors) std::ofstream(Folder() + "/" + name) << "user file";
    std::ofstream(Folder() + "/.korvale-write-Zz9Aa0") << "another leftover";
    fs::create_directories(Folder() + "/.korvale-write-dir123");  // a folder stays

    EXPECT_EQ(QTX_RemoveStaleSaveWrites("./resource/gd_pc/savedata"), 2);
    std::vector<std::string> names = FolderNames(Folder());
    std::sort(names.begin(), names.end());
    std::vector<std::string> expected(std::begin(survivors), std::end(survivors));
    expected.push_back("QELVINX__S01");
    expected.push_back(".korvale-write-dir123");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);
    EXPECT_EQ(QtxSaveFileSlurp(Folder() + "/QELVINX__S01"), "kept save");
    for (const char* name : survivors) EXPECT_EQ(QtxSaveFileSlurp(Folder() + "/" + name), "user file") << name;
    // Nothing left to remove; a missing folder is nothing to do.
    EXPECT_EQ(QTX_RemoveStaleSaveWrites("./resource/gd_PC/SAVEDATA"), 0);
    EXPECT_EQ(QTX_RemoveStaleSaveWrites("./resource/gd_PC/NOFOLDER"), 0);
}

TEST_F(SaveFileTest, ReadNeedsEveryByteAndTakesTheFirstOnesOfALongerFile) {
    fs::create_directories(Folder());
    ASSERT_EQ(QTX_WriteSaveFile(kPath, "0123456789", 10), 0);
    char buffer[12];
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(QTX_ReadSaveFile(kPath, buffer, 12), -4);  // two bytes short
    EXPECT_EQ(std::string(buffer, 12), std::string(12, '#'));
    EXPECT_EQ(QTX_ReadSaveFile(kPath, buffer, 4), 0);
    EXPECT_EQ(std::string(buffer, 4), "0123");
    EXPECT_EQ(std::string(buffer + 4, 8), std::string(8, '#'));
}

}  // namespace
