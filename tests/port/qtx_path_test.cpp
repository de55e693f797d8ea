// Path resolution on a case-sensitive host, and the directory and path utilities.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "port/qtx_dir.h"
#include "port/qtx_path.h"
#include "support/resource_tree.h"

namespace {

using testtree::ResourceTree;
namespace fs = std::filesystem;

std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

std::string ReadAll(FILE* f) {
    std::string s;
    char buf[256];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
    return s;
}

TEST(PathResolve, GamePathsOpenTheMixedCaseTree) {
    ResourceTree tree;
    tree.Write("resource/gd_PC/QTX/NowLoading.pak", Bytes("loading"));
    tree.Write("gd_PC/QTX/NowLoading.pak", Bytes("top"));
    tree.Write("resource/gd_PC/Sub/Deep/File.BIN", Bytes("deep"));
    const std::string root = tree.Root();

    const struct {
        std::string game;
        std::string host;  // below the tree root
    } cases[] = {
        {"gd_pc\\qtx\\nowloading.pak", "gd_PC/QTX/NowLoading.pak"},
        {"./resource/gd_pc\\qtx\\nowloading.pak", "resource/gd_PC/QTX/NowLoading.pak"},
        {".\\RESOURCE\\GD_PC\\QTX\\NOWLOADING.PAK", "resource/gd_PC/QTX/NowLoading.pak"},
        {"resource//gd_pc\\\\sub/./deep\\file.bin", "resource/gd_PC/Sub/Deep/File.BIN"},
        {"resource/gd_PC/QTX/NowLoading.pak", "resource/gd_PC/QTX/NowLoading.pak"},
        // Below the first missing entry the spelling is kept as given.
        {"resource\\GD_PC\\None\\New.bin", "resource/gd_PC/None/New.bin"},
        {"resource\\gd_pc\\qtx\\New.bin", "resource/gd_PC/QTX/New.bin"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.game);
        EXPECT_EQ(QTX_ResolvePath(c.game.c_str()), root + "/" + c.host);
    }

    FILE* f = QTX_OpenResolved("gd_pc\\qtx\\nowloading.pak", "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(ReadAll(f), "top");
    std::fclose(f);

    // An absolute path keeps its own start and is matched the same way.
    std::string upper = root + "/RESOURCE/GD_PC/SUB/DEEP/FILE.bin";
    EXPECT_EQ(QTX_ResolvePath(upper.c_str()), root + "/resource/gd_PC/Sub/Deep/File.BIN");

    EXPECT_EQ(QTX_ResolvePath(""), "");
    EXPECT_EQ(QTX_ResolvePath(static_cast<const char*>(nullptr)), "");
    EXPECT_EQ(QTX_OpenResolved("resource/gd_PC/missing.bin", "rb"), nullptr);
    EXPECT_EQ(QTX_OpenResolved("gd_PC/QTX/NowLoading.pak", ""), nullptr);
}

TEST(PathResolve, ExactNameWinsOverOtherCase) {
    ResourceTree tree;
    tree.Write("dir/a.txt", Bytes("lower"));
    tree.Write("dir/A.txt", Bytes("upper"));
    const std::string root = tree.Root();
    EXPECT_EQ(QTX_ResolvePath("dir/a.txt"), root + "/dir/a.txt");
    EXPECT_EQ(QTX_ResolvePath("dir/A.txt"), root + "/dir/A.txt");
    // Neither spelling matches exactly: the name that sorts first byte-wise.
    EXPECT_EQ(QTX_ResolvePath("DIR/a.TXT"), root + "/dir/A.txt");
}

std::vector<std::pair<std::string, std::string>> gOpened;
void RecordOpen(const char* hostPath, const char* mode) { gOpened.emplace_back(hostPath, mode); }

TEST(PathResolve, TheOpenObserverHearsOfEachFileOpenedAndNoOther) {
    ResourceTree tree;
    tree.Write("Data/Stage.BIN", Bytes("s"));
    const std::string root = tree.Root();
    gOpened.clear();
    QTX_SetOpenObserver(&RecordOpen);
    FILE* f = QTX_OpenResolved("data\\stage.bin", "rb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    EXPECT_EQ(QTX_OpenResolved("data/missing.bin", "rb"), nullptr);  // not opened: not told
    f = QTX_OpenResolved("DATA/out.bin", "wb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    QTX_SetOpenObserver(nullptr);
    f = QTX_OpenResolved("data/stage.bin", "rb");  // no observer: nobody told
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    const std::vector<std::pair<std::string, std::string>> expected = {{root + "/Data/Stage.BIN", "rb"},
                                                                       {root + "/Data/out.bin", "wb"}};
    EXPECT_EQ(gOpened, expected);
}

TEST(PathResolve, CachedListingsFollowChangesOnDisk) {
    ResourceTree tree;
    tree.Write("Save/Old.dat", Bytes("x"));
    const std::string root = tree.Root();
    EXPECT_EQ(QTX_ResolvePath("save/old.dat"), root + "/Save/Old.dat");
    EXPECT_EQ(QTX_ResolvePath("save/new.dat"), root + "/Save/new.dat");

    // Created and renamed behind the cache's back (no flush).
    FILE* f = std::fopen((root + "/Save/NEW.dat").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    fs::rename(root + "/Save/Old.dat", root + "/Save/OLD.DAT");
    EXPECT_EQ(QTX_ResolvePath("save/new.dat"), root + "/Save/NEW.dat");
    EXPECT_EQ(QTX_ResolvePath("save/old.dat"), root + "/Save/OLD.DAT");

    // A file written through a game path lands in the existing folder.
    f = QTX_OpenResolved("SAVE\\written.bin", "wb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    EXPECT_TRUE(fs::exists(root + "/Save/written.bin"));
}

TEST(PathResolve, ConcurrentCallersAgree) {
    ResourceTree tree;
    tree.Write("resource/gd_PC/QTX/NowLoading.pak", Bytes("x"));
    const std::string want = tree.Root() + "/resource/gd_PC/QTX/NowLoading.pak";
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 300; ++i) {
                if (i % 50 == 0) QTX_FlushPathCache();
                if (QTX_ResolvePath("./resource/gd_pc/qtx/nowloading.pak") != want) ++wrong;
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST(PathUtil, NormalisationCollapsesSeparators) {
    const struct {
        std::string in;
        char sep;
        std::string out;
    } cases[] = {
        {"./resource/gd_PC//prs\\x.pak", 0, ".\\resource\\gd_PC\\prs\\x.pak"},
        {"a//b/\\c", '\\', "a\\b\\c"},
        {"//lead", 0, "\\lead"},
        {"trail/", 0, "trail\\"},
        {"C:\\x/..\\y.z", 0, "C:\\x\\..\\y.z"},
        {"a\\\\b", '/', "a/b"},
        {"", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        std::string out = "junk";
        QTX_ReplaceSeparators(c.in, out, c.sep);
        EXPECT_EQ(out, c.out);
        if (c.sep == 0) {
            EXPECT_EQ(QTX_NormalizePathString(c.in), c.out);
            std::vector<char> dst(c.in.size() + 1, 'Z');
            EXPECT_EQ(NormalizeFilePath(c.in.c_str(), dst.data()), dst.data());
            EXPECT_STREQ(dst.data(), c.out.c_str());
        }
    }
    // Only the first 4,095 characters are converted.
    std::string longPath(5000, 'a');
    EXPECT_EQ(QTX_NormalizePathString(longPath).size(), 4095u);
}

TEST(PathUtil, FileNameAndParent) {
    const struct {
        std::string path, name, parent;
    } cases[] = {
        {"a/b/c.txt", "c.txt", "a\\b\\"},
        {"a\\b\\c.txt", "c.txt", "a\\b\\"},
        {"a/b\\c.txt", "c.txt", "a\\b\\"},
        {"a\\b/c.txt", "c.txt", "a\\b\\"},
        {"c.txt", "c.txt", "\\"},
        {"dir/", "", "dir\\"},
        {"x//y", "y", "x\\"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(QTX_GetFileName(c.path), c.name);
        EXPECT_EQ(QTX_GetParentDirectory(c.path), c.parent);
    }
}

TEST(PathUtil, DirectoriesAreMadeOnTheWayToAFile) {
    ResourceTree tree;
    const std::string root = tree.Root();
    QTX_MakeDirectoriesForPath("out\\tex/file.png");
    EXPECT_TRUE(fs::is_directory(root + "/out/tex"));
    EXPECT_FALSE(fs::exists(root + "/out/tex/file.png"));

    EXPECT_FALSE(QTX_CreateDirectory(""));
    EXPECT_TRUE(QTX_CreateDirectory("Made"));
    EXPECT_FALSE(QTX_CreateDirectory("made"));  // exists already (other case)
    EXPECT_TRUE(fs::is_directory(root + "/Made"));
    QTX_MakeDirectoriesForPath("MADE\\inner\\x.bin");  // reuses the existing folder
    EXPECT_TRUE(fs::is_directory(root + "/Made/inner"));
    QTX_MakeDirectoriesForPath("plain.bin");  // nothing to create
}

TEST(PathUtil, AttributesInThePortBitLayout) {
    ResourceTree tree;
    const std::string root = tree.Root();
    tree.Write("data/.hidden.bin", Bytes("h"));
    tree.Write("data/plain.bin", Bytes("p"));
    tree.Write("data/locked.bin", Bytes("l"));
    chmod((root + "/data/.hidden.bin").c_str(), 0444);
    chmod((root + "/data/locked.bin").c_str(), 0444);

    const struct {
        const char* path;
        int bits;
    } cases[] = {
        {"DATA\\.HIDDEN.BIN", 0x04 | 0x10 | 0x01},  // hidden, read-only, archive
        {"data/plain.bin", 0x01},
        {"data/locked.bin", 0x10 | 0x01},
        {"Data", 0x02},
        {"data/missing.bin", -1},
        {"", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(QTX_GetFileAttributes(c.path), c.bits);
    }
}

class UtcZone : public ::testing::Test {
protected:
    void SetUp() override {
        const char* tz = std::getenv("TZ");
        hadTz_ = tz != nullptr;
        if (tz) oldTz_ = tz;
        setenv("TZ", "UTC0", 1);
        tzset();
    }
    void TearDown() override {
        if (hadTz_) {
            setenv("TZ", oldTz_.c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }
    bool hadTz_ = false;
    std::string oldTz_;
};

TEST_F(UtcZone, FileTimeBecomesSystemTimeOrder) {
    // 2020-02-29 12:34:56.789 UTC, a Saturday: 1582979696 s after 1970, plus the
    // 11644473600 s from 1601, in 100-ns units, plus 7890000 for the milliseconds.
    const uint64_t t = 132274532967890000ull;
    QTXFileTime ft{static_cast<uint32_t>(t), static_cast<uint32_t>(t >> 32)};
    QTXDateTime dt{};
    QTX_FileTimeToDateTime(&ft, &dt);
    EXPECT_EQ(dt.year, 2020);
    EXPECT_EQ(dt.month, 2);
    EXPECT_EQ(dt.dayOfWeek, 6);
    EXPECT_EQ(dt.day, 29);
    EXPECT_EQ(dt.hour, 12);
    EXPECT_EQ(dt.minute, 34);
    EXPECT_EQ(dt.second, 56);
    EXPECT_EQ(dt.millisecond, 789);
    QTX_FileTimeToDateTime(nullptr, &dt);  // no effect, no crash
    QTX_FileTimeToDateTime(&ft, nullptr);
}

TEST_F(UtcZone, ScanListsFilesAndSubdirectoriesWithTimes) {
    ResourceTree tree;
    const std::string root = tree.Root();
    tree.Write("scan/one.bin", Bytes("1"));
    tree.Write("scan/Two.BIN", Bytes("2"));
    tree.Write("scan/sub/three.bin", Bytes("3"));
    fs::create_directories(root + "/scan/empty");
    // Last write 2021-07-04 08:09:10 UTC (1625386150 s after 1970).
    struct timespec times[2] = {{1625386150, 0}, {1625386150, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, (root + "/scan/one.bin").c_str(), times, 0), 0);

    QTXDirScan scan;
    QTX_ScanDirectory("SCAN/", &scan);
    std::set<std::string> files;
    for (const auto& f : scan.files) files.insert(f.name);
    EXPECT_EQ(files, (std::set<std::string>{"one.bin", "Two.BIN"}));
    auto one =
        std::find_if(scan.files.begin(), scan.files.end(), [](const QTXFileRecord& r) { return r.name == "one.bin"; });
    ASSERT_NE(one, scan.files.end());
    EXPECT_EQ(one->written.year, 2021);
    EXPECT_EQ(one->written.month, 7);
    EXPECT_EQ(one->written.day, 4);
    EXPECT_EQ(one->written.dayOfWeek, 0);
    EXPECT_EQ(one->written.hour, 8);
    EXPECT_EQ(one->written.minute, 9);
    EXPECT_EQ(one->written.second, 10);
    EXPECT_EQ(one->accessed.year, 2021);

    ASSERT_EQ(scan.subdirectories.size(), 2u);
    std::set<std::string> subPaths;
    for (const auto* s : scan.subdirectories) {
        subPaths.insert(s->path);
        ASSERT_NE(s->scan, nullptr);
        if (s->path == "SCAN\\sub") {
            ASSERT_EQ(s->scan->files.size(), 1u);
            EXPECT_EQ(s->scan->files[0].name, "three.bin");
        } else {
            EXPECT_TRUE(s->scan->files.empty());
            EXPECT_TRUE(s->scan->subdirectories.empty());
        }
    }
    EXPECT_EQ(subPaths, (std::set<std::string>{"SCAN\\sub", "SCAN\\empty"}));

    QTXDirScan missing;
    QTX_ScanDirectory("no/such/dir", &missing);
    EXPECT_TRUE(missing.files.empty());
    EXPECT_TRUE(missing.subdirectories.empty());
}

}  // namespace
