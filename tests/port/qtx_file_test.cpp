// Port file access: data folder, whole-file reads, the file object, save files.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/low_memory.h"
#include "port/qtx_file.h"
#include "support/resource_tree.h"

namespace {

using testtree::ResourceTree;
namespace fs = std::filesystem;
using QtxFileBytes = std::vector<uint8_t>;

QtxFileBytes TextBytes(const std::string& s) { return QtxFileBytes(s.begin(), s.end()); }

std::string QtxFileSlurp(const std::string& hostPath) {
    std::ifstream in(hostPath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every test starts and ends with the default data folder.
class FileTest : public ::testing::Test {
protected:
    void SetUp() override { QTX_ChangeDataDir(".."); }
    void TearDown() override { QTX_ChangeDataDir(".."); }
    ResourceTree tree;
};

TEST_F(FileTest, FiveByteFileSizeAndRead) {
    tree.WriteData("QTX/Five.bin", TextBytes("12345"));
    int32_t size = -7;
    EXPECT_EQ(QTX_GetFileSize("qtx\\five.bin", &size), 0);
    EXPECT_EQ(size, 8);  // rounded up to a multiple of 4
    EXPECT_EQ(QTX_GetFileSize("qtx\\five.bin", nullptr), 0);

    uint8_t buf[8];
    std::memset(buf, 0xCC, sizeof buf);
    int32_t count = -7;
    EXPECT_EQ(QTX_ReadFile("qtx\\five.bin", buf, 5, &count), 0);
    EXPECT_EQ(count, 5);
    EXPECT_EQ(std::memcmp(buf, "12345", 5), 0);
    EXPECT_EQ(buf[5], 0xCC);

    // A destination one byte too small is refused and left untouched.
    std::memset(buf, 0xCC, sizeof buf);
    count = -7;
    EXPECT_EQ(QTX_ReadFile("qtx\\five.bin", buf, 4, &count), -1);
    EXPECT_EQ(count, 0);
    for (uint8_t b : buf) EXPECT_EQ(b, 0xCC);
}

TEST_F(FileTest, MissingAndEmptyFiles) {
    tree.WriteData("empty.bin", {});
    int32_t size = -7;
    EXPECT_EQ(QTX_GetFileSize("missing.bin", &size), -1);
    EXPECT_EQ(size, -7);  // untouched
    EXPECT_EQ(QTX_GetFileSize("empty.bin", &size), 0);
    EXPECT_EQ(size, 0);

    uint8_t buf[4] = {};
    int32_t count = -7;
    EXPECT_EQ(QTX_ReadFile("missing.bin", buf, sizeof buf, &count), -1);
    EXPECT_EQ(count, 0);
    count = -7;
    EXPECT_EQ(QTX_ReadFile("empty.bin", buf, sizeof buf, &count), -1);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(QTX_ReadFile("missing.bin", buf, sizeof buf, nullptr), -1);
}

TEST_F(FileTest, DataFolderSwitchesAndSeparatorForms) {
    tree.WriteData("EVENT/ev0101.bin", TextBytes("event"));
    tree.WriteData("stg01.bin", TextBytes("stage"));
    EXPECT_STREQ(DataSubDir, "gd_PC/");

    EXPECT_EQ(QTX_ChangeDataDir("EVENT"), 0);
    EXPECT_STREQ(DataSubDir, "gd_PC/EVENT/");
    char buf[16] = {};
    int32_t count = 0;
    EXPECT_EQ(QTX_ReadFile("ev0101.bin", buf, sizeof buf, &count), 0);
    EXPECT_EQ(std::string(buf, static_cast<size_t>(count)), "event");
    EXPECT_EQ(QTX_ReadFile("stg01.bin", buf, sizeof buf, &count), -1);

    EXPECT_EQ(QTX_ChangeDataDir(".."), 0);
    EXPECT_STREQ(DataSubDir, "gd_PC/");
    // Forward slashes and doubled separators name the same file.
    const char* names[] = {"stg01.bin", "/stg01.bin", "\\\\stg01.bin", "EVENT//ev0101.bin", "event\\ev0101.bin"};
    for (const char* n : names) {
        SCOPED_TRACE(n);
        EXPECT_EQ(QTX_ReadFile(n, buf, sizeof buf, &count), 0);
        EXPECT_EQ(count, 5);
    }

    // A name too long for the folder buffer leaves the folder as it was.
    EXPECT_EQ(QTX_ChangeDataDir(std::string(80, 'x').c_str()), 0);
    EXPECT_STREQ(DataSubDir, "gd_PC/");
    // An empty folder string reads below "gd_PC/".
    DataSubDir[0] = 0;
    EXPECT_EQ(QTX_ReadFile("stg01.bin", buf, sizeof buf, &count), 0);
    EXPECT_EQ(QTX_GetFileSize("stg01.bin", &count), 0);
    QTX_ChangeDataDir("..");
}

TEST_F(FileTest, ReadJobRunsThroughTheInstalledRunner) {
    tree.WriteData("job.bin", TextBytes("job!"));
    static int runs;
    runs = 0;
    QTX_SetReadJobRunner([](void (*job)(void*), void* arg) {
        ++runs;
        std::thread worker(job, arg);
        worker.join();
    });
    char buf[8] = {};
    int32_t count = 0;
    EXPECT_EQ(QTX_ReadFile("job.bin", buf, sizeof buf, &count), 0);
    QTX_SetReadJobRunner(nullptr);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(std::string(buf, static_cast<size_t>(count)), "job!");
    EXPECT_EQ(QTX_ReadFile("job.bin", buf, sizeof buf, &count), 0);
    EXPECT_EQ(runs, 1);  // back to running in place
}

TEST(FileText, ToLowerIsBytewise) {
    EXPECT_EQ(QTX_ToLower("gd_PC\\QTX\\NowLoading.PAK"), "gd_pc\\qtx\\nowloading.pak");
    EXPECT_EQ(QTX_ToLower(std::string("A\xC4Z", 3)), std::string("a\xC4z", 3));
}

TEST_F(FileTest, FileObjectModes) {
    const std::string root = tree.Root();
    tree.Write("f/keep.bin", TextBytes("keep"));
    const struct {
        int mode;
        bool existing;
        bool opens;
        const char* contentAfter;  // null: file absent afterwards
    } cases[] = {
        {0, true, true, ""},                              // "wb+" truncates
        {0, false, true, ""},                             // "wb+" creates
        {1, true, true, "keep"},                          // "rb"
        {1, false, false, nullptr}, {2, true, true, ""},  // "wb"
        {3, true, true, "keep"},                          // "ab+" leaves an existing file intact
        {3, false, true, ""},                             // and creates a missing one
        {4, true, true, "keep"},                          // "rb+"
        {4, false, false, nullptr}, {5, true, false, "keep"}, {-1, true, false, "keep"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << (c.existing ? " existing" : " missing"));
        fs::remove(root + "/f/t.bin");
        if (c.existing) fs::copy_file(root + "/f/keep.bin", root + "/f/t.bin");
        {
            QTXFile f;
            EXPECT_EQ(f.Open("F\\t.bin", c.mode), c.opens);
            EXPECT_EQ(f.Path(), "F\\t.bin");
        }
        if (c.contentAfter) {
            EXPECT_EQ(QtxFileSlurp(root + "/f/t.bin"), c.contentAfter);
        } else {
            EXPECT_FALSE(fs::exists(root + "/f/t.bin"));
        }
    }
}

TEST_F(FileTest, FileObjectOperations) {
    const std::string root = tree.Root();
    QTXFile f;
    // Nothing open yet.
    char buf[16];
    EXPECT_FALSE(f.Read(buf, 4));
    EXPECT_FALSE(f.Write("x", 1));
    EXPECT_EQ(f.GetSize(), -1);
    EXPECT_TRUE(f.IsEof());
    EXPECT_FALSE(f.Rewind());
    EXPECT_FALSE(f.Close());

    EXPECT_FALSE(f.Open("dir//out.bin", QTX_MODE_WRITE_READ));  // no such folder
    fs::create_directory(root + "/dir");
    ASSERT_TRUE(f.Open("dir//out.bin", QTX_MODE_WRITE_READ));
    EXPECT_EQ(f.Path(), "dir\\out.bin");
    size_t n = 99;
    EXPECT_TRUE(f.Write("abcdefgh", 8, &n));
    EXPECT_EQ(n, 8u);
    EXPECT_EQ(f.GetSize(), 8);
    EXPECT_TRUE(f.Rewind());
    EXPECT_TRUE(f.Read(buf, 3, &n));
    EXPECT_EQ(n, 3u);
    EXPECT_EQ(f.GetSize(), 8);  // position kept
    EXPECT_TRUE(f.Read(buf + 3, 16, &n));
    EXPECT_EQ(n, 5u);
    EXPECT_EQ(std::string(buf, 8), "abcdefgh");
    EXPECT_TRUE(f.IsEof());

    // Opening again closes the first stream.
    EXPECT_TRUE(f.OpenExact((root + "/dir/out.bin").c_str(), QTX_MODE_READ));
    EXPECT_EQ(f.GetSize(), 8);
    EXPECT_FALSE(f.IsEof());
    EXPECT_TRUE(f.Close());
    EXPECT_FALSE(f.Close());
    EXPECT_TRUE(f.Delete());
    EXPECT_FALSE(fs::exists(root + "/dir/out.bin"));
    EXPECT_FALSE(f.Delete());
}

TEST_F(FileTest, ResourceFileLoadsIntoItsOwnBlock) {
    tree.WriteData("tex/Pack.bin", TextBytes("0123456789"));
    tree.WriteData("tex/small.bin", TextBytes("ab"));
    QTXResourceFile res;
    EXPECT_EQ(res.root, "./resource/");
    EXPECT_EQ(res.data, nullptr);
    EXPECT_FALSE(res.LoadAlloc("gd_PC/tex/none.bin"));
    ASSERT_TRUE(res.LoadAlloc("gd_pc\\TEX\\pack.bin"));
    EXPECT_EQ(res.size, 10);
    EXPECT_EQ(std::memcmp(res.data, "0123456789", 10), 0);
    // The image is used in place: a block below 4 GiB, where 32-bit data references reach.
    EXPECT_TRUE(IsLowBlock(res.data));
    const void* first = res.data;
    ASSERT_TRUE(res.LoadAlloc("gd_PC/tex/small.bin"));  // replaces the block
    EXPECT_EQ(res.size, 2);
    EXPECT_EQ(std::memcmp(res.data, "ab", 2), 0);
    EXPECT_TRUE(IsLowBlock(res.data));
    if (first != res.data) EXPECT_FALSE(IsLowBlock(first));  // the old block is released

    char small[4];
    EXPECT_FALSE(res.ReadInto(small, sizeof small, "gd_PC/tex/Pack.bin"));
    EXPECT_TRUE(res.ReadInto(small, sizeof small, "gd_PC/tex/small.bin"));
}

TEST_F(FileTest, SaveFilePrimitivesAndTheirCodes) {
    const std::string root = tree.Root();
    fs::create_directories(root + "/resource/gd_PC/SAVEDATA");
    const char* path = "./resource/gd_pc/savedata/TESTSAVE__S01";
    const std::string host = root + "/resource/gd_PC/SAVEDATA/TESTSAVE__S01";

    LastCardResult = 0;
    EXPECT_EQ(QTX_SaveFileExists(path), -4);
    EXPECT_EQ(LastCardResult, -4);
    EXPECT_EQ(QTX_WriteSaveFile(path, "savedata", 8), 0);
    EXPECT_EQ(LastCardResult, -4);  // write does not touch it
    EXPECT_EQ(QtxFileSlurp(host), "savedata");

    EXPECT_EQ(QTX_CreateSaveFile(path), 0);  // existing file kept
    EXPECT_EQ(LastCardResult, 0);
    EXPECT_EQ(QtxFileSlurp(host), "savedata");

    char buf[8] = {};
    EXPECT_EQ(QTX_ReadSaveFile(path, buf, 8), 0);
    EXPECT_EQ(std::string(buf, 8), "savedata");

    EXPECT_EQ(QTX_SaveFileExists(path), 0);
    EXPECT_EQ(QTX_DeleteSaveFile(path), 0);
    EXPECT_FALSE(fs::exists(host));
    EXPECT_EQ(QTX_DeleteSaveFile(path), -4);
    EXPECT_EQ(LastCardResult, -4);
    EXPECT_EQ(QTX_ReadSaveFile(path, buf, 8), -4);

    EXPECT_EQ(QTX_CreateSaveFile(path), 0);  // a missing file is created empty
    EXPECT_EQ(QtxFileSlurp(host), "");
    EXPECT_TRUE(QTX_FileExists(path));
    EXPECT_TRUE(QTX_DeleteFile(path));
    EXPECT_FALSE(QTX_FileExists(path));

    // A folder that does not exist cannot hold a save file.
    EXPECT_EQ(QTX_WriteSaveFile("./resource/gd_PC/NOFOLDER/x", "a", 1), -4);
    EXPECT_EQ(QTX_CreateSaveFile("./resource/gd_PC/NOFOLDER/x"), -4);
    EXPECT_EQ(LastCardResult, -4);
}

}  // namespace
