// The file system: LLDECOMP3 images of the fixture builder decoded in place and
// hostile ones refused, the handle pools, CPK archives bound and looked up (by
// path, "*" row, "ID=" number and id, through sorted and unsorted TOCs, ID tables
// and the group tables), hostile archives refused, the loader's requests run on
// unthreaded servers, and cue sheets read from a bound archive.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cri/audio/au_cue_sheet.h"
#include "cri/base/cri_heap.h"
#include "cri/fs/cri_fs.h"
#include "cri/fs/cri_fs_binder.h"
#include "cri/fs/cri_fs_loader.h"
#include "cri/fs/cri_fs_lldecomp3.h"
#include "support/cri_report_capture.h"
#include "tools/fixture/cpk_writer.h"
#include "tools/fixture/csb_writer.h"
#include "tools/fixture/utf_writer.h"

namespace {

namespace fsys = std::filesystem;
using fixture::CpkMember;
using fixture::CpkOptions;

// Bytes with runs, repeats at every distance class and some noise, so the
// compressor emits literals, short and long matches and overlapping ones.
std::vector<uint8_t> CriFsPatterned(size_t size, uint32_t seed) {
    std::vector<uint8_t> out;
    uint32_t x = seed;
    while (out.size() < size) {
        x = x * 1103515245u + 12345u;
        const uint32_t kind = (x >> 16) % 4;
        if (kind == 0 || out.size() < 16) {
            out.push_back(static_cast<uint8_t>(x >> 24));
        } else if (kind == 1) {
            out.insert(out.end(), 40 + (x >> 8) % 300, static_cast<uint8_t>(x >> 3));
        } else {
            const size_t distance = std::min<size_t>(out.size(), 3 + (x >> 9) % 6000);
            const size_t length = 3 + (x >> 5) % 90;
            for (size_t i = 0; i < length; ++i) out.push_back(out[out.size() - distance]);
        }
    }
    out.resize(size);
    return out;
}

// Decodes in place: the image at the front of a buffer of the decoded size.
std::vector<uint8_t> CriFsDecodeInPlace(const std::vector<uint8_t>& image, size_t decodedSize, int64_t* result) {
    std::vector<uint8_t> buffer(std::max(decodedSize, image.size()));
    std::memcpy(buffer.data(), image.data(), image.size());
    CriLlDecomp3Handle handle{};
    *result = criLlDecomp3_Decode(&handle, buffer.data(), static_cast<int64_t>(image.size()), buffer.data(),
                                  static_cast<int64_t>(decodedSize));
    buffer.resize(decodedSize);
    return buffer;
}

std::vector<uint8_t> CriFsFirst256(uint8_t base) {
    std::vector<uint8_t> v(256);
    for (int i = 0; i < 256; ++i) v[i] = static_cast<uint8_t>(base + i);
    return v;
}

fixture::Lld3Token Lit(uint8_t v) { return {false, v, 0, 0}; }
fixture::Lld3Token Match(uint32_t distance, uint32_t length) { return {true, 0, distance, length}; }

TEST(CriFsLlDecomp3, BuilderImagesDecodeInPlace) {
    for (const size_t size : {300u, 5000u, 70000u, 400000u}) {
        const std::vector<uint8_t> data = CriFsPatterned(size, static_cast<uint32_t>(size));
        const std::vector<uint8_t> image = fixture::Lld3Compress(data);
        ASSERT_LT(image.size(), data.size()) << size;
        ASSERT_TRUE(fixture::Lld3FitsInPlace(image)) << size;
        int64_t decoded = 0;
        EXPECT_EQ(criLlDecomp3_GetDecodedSize(image.data(), static_cast<int64_t>(image.size()), &decoded),
                  static_cast<int64_t>(size));
        int64_t result = 0;
        const std::vector<uint8_t> out = CriFsDecodeInPlace(image, size, &result);
        EXPECT_EQ(result, static_cast<int64_t>(size));
        EXPECT_TRUE(out == data) << size;
    }
}

TEST(CriFsLlDecomp3, ShortMatchesRepeatTheirPattern) {
    // Decoding runs from the end: 'c', 'b', 'a' land at the last three places, then
    // distance 3 and length 9 repeat them three more times.
    const std::vector<uint8_t> image =
        fixture::Lld3Image({Lit('c'), Lit('b'), Lit('a'), Match(3, 9)}, CriFsFirst256(7), 12);
    int64_t result = 0;
    const std::vector<uint8_t> out = CriFsDecodeInPlace(image, 268, &result);
    ASSERT_EQ(result, 268);
    EXPECT_TRUE(std::equal(out.begin(), out.begin() + 256, CriFsFirst256(7).begin()));
    EXPECT_EQ(std::string(out.begin() + 256, out.end()), "abcabcabcabc");
}

TEST(CriFsLlDecomp3, SizesAndRefusals) {
    const std::vector<uint8_t> good = fixture::Lld3Image({Lit(1), Lit(2), Lit(3)}, CriFsFirst256(0), 3);
    int64_t size = 0;
    EXPECT_EQ(criLlDecomp3_GetDecodedSize(good.data(), 11, &size), -1);
    EXPECT_EQ(size, -1);
    EXPECT_EQ(criLlDecomp3_GetDecodedSize(good.data(), 12, &size), 259);
    std::vector<uint8_t> negative = good;
    negative[11] = 0x80;
    EXPECT_EQ(criLlDecomp3_GetDecodedSize(negative.data(), static_cast<int64_t>(negative.size()), &size), -1);

    struct Case {
        const char* what;
        std::vector<uint8_t> image;
        size_t destination;
    };
    const std::vector<Case> cases = {
        // D = 0: nothing produced counts as failure.
        {"D of 0", fixture::Lld3Image({}, CriFsFirst256(0), 0), 256},
        {"image under 268 bytes", std::vector<uint8_t>(good.begin(), good.begin() + 267), 259},
        {"destination under D + 256", good, 258},
        // Declares 40 bytes but holds three literals: the stream runs out.
        {"stream runs out", fixture::Lld3Image({Lit(1), Lit(2), Lit(3)}, CriFsFirst256(0), 40), 296},
        // A match longer than the room left before the destination's start.
        {"match past the start", fixture::Lld3Image({Lit(1), Lit(2), Lit(3), Match(3, 9)}, CriFsFirst256(0), 8), 264},
        // A match copying from above the decoded end.
        {"match above the end", fixture::Lld3Image({Match(3, 3)}, CriFsFirst256(0), 3), 259},
        {"far match above the end", fixture::Lld3Image({Lit(1), Lit(2), Lit(3), Match(8194, 3)}, CriFsFirst256(0), 6),
         262},
    };
    for (const Case& c : cases) {
        // Exactly the image's bytes, separate from the destination: any read
        // before or past them is the sanitizer's.
        std::vector<uint8_t> source(c.image);
        std::vector<uint8_t> destination(c.destination);
        CriLlDecomp3Handle handle{};
        EXPECT_EQ(criLlDecomp3_Decode(&handle, source.data(), static_cast<int64_t>(source.size()), destination.data(),
                                      static_cast<int64_t>(destination.size())),
                  0)
            << c.what;
    }
}

TEST(CriFsLlDecomp3, InPlaceTokensBelowTheReadPositionFail) {
    // Literals only: the stream is longer than what it produces, so decoding in
    // place would overwrite bytes not yet read.
    std::vector<fixture::Lld3Token> tokens;
    for (int i = 0; i < 4000; ++i) tokens.push_back(Lit(static_cast<uint8_t>(i * 7)));
    const std::vector<uint8_t> image = fixture::Lld3Image(tokens, CriFsFirst256(3), 4000);
    EXPECT_FALSE(fixture::Lld3FitsInPlace(image));
    int64_t result = -1;
    const std::vector<uint8_t> after = CriFsDecodeInPlace(image, 4256, &result);
    EXPECT_EQ(result, 0);
    // Refused before its first write: the input is intact.
    EXPECT_TRUE(std::equal(after.begin(), after.end(), image.begin()));
    // The same image decodes into a separate buffer.
    std::vector<uint8_t> out(4256);
    CriLlDecomp3Handle handle{};
    ASSERT_EQ(criLlDecomp3_Decode(&handle, image.data(), static_cast<int64_t>(image.size()), out.data(), 4256), 4256);
    EXPECT_EQ(out[4255], 0);  // the first literal is the last byte
    EXPECT_EQ(out[256], static_cast<uint8_t>(3999 * 7));
}

TEST(CriFsHandleMgr, FullPoolsAndDoubleFrees) {
    CriReportCapture capture;
    struct Record {
        uint32_t a, b;
    };
    Record records[2];
    uint8_t inUse[2];
    CriHandleMgr pool;
    ASSERT_TRUE(criHandleMgr_Create(&pool, records, inUse, sizeof(Record), 2));
    Record* first = static_cast<Record*>(criHandleMgr_Alloc(&pool));
    first->a = 77;
    Record* second = static_cast<Record*>(criHandleMgr_Alloc(&pool));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(criHandleMgr_Alloc(&pool), nullptr);
    EXPECT_EQ(pool.used, 2);
    EXPECT_EQ(pool.peak, 2);
    criHandleMgr_Free(&pool, first);
    EXPECT_EQ(pool.used, 1);
    EXPECT_TRUE(capture.reports.empty());
    criHandleMgr_Free(&pool, first);
    EXPECT_TRUE(capture.Has("E2008081920:Handle has been freed twice."));
    EXPECT_EQ(pool.used, 1);
    Record* again = static_cast<Record*>(criHandleMgr_Alloc(&pool));
    EXPECT_EQ(again, first);
    EXPECT_EQ(again->a, 0u);  // zeroed
    EXPECT_EQ(pool.peak, 2);
    criHandleMgr_Destroy(&pool);
}

TEST(CriFsLibrary, CrcsMatchTheArchiveWriters) {
    const std::vector<uint8_t> data = CriFsPatterned(5000, 17);
    for (const size_t n : {size_t{0}, size_t{1}, size_t{7}, size_t{8}, size_t{9}, size_t{63}, size_t{5000}}) {
        const std::vector<uint8_t> part(data.begin(), data.begin() + static_cast<long>(n));
        EXPECT_EQ(criFsLoader_Crc(part.data(), static_cast<int64_t>(n)), fixture::CpkCrc(part)) << n;
    }
    // The empty load: h = 0 becomes 1, stored as its complement.
    EXPECT_EQ(criFsLoader_Crc(nullptr, 0), 0xFFFFFFFEu);
}

TEST(CriFsLibrary, LoadersNeedTheLibrary) {
    CriReportCapture capture;
    CriFsLoaderHn loader = nullptr;
    EXPECT_EQ(criFsLoader_Create(&loader), -1);
    EXPECT_EQ(loader, nullptr);
    EXPECT_TRUE(capture.Has("E2008102820:criFsLoader_Create has been called before the library initialization."));
    CriFsBinderHn binder = nullptr;
    EXPECT_EQ(criFsBinder_Create(&binder), -1);
    EXPECT_TRUE(capture.Has("W2008121610:The binder module is not initialized."));
}

// The library in unthreaded mode, a scratch folder and the reports.
class CriFsArchiveTest : public ::testing::Test {
protected:
    void SetUp() override {
        static int serial = 0;
        dir_ = fsys::temp_directory_path() /
               ("korvale_cri_fs_" + std::to_string(getpid()) + "_" + std::to_string(serial++));
        fsys::create_directories(dir_);
        CriFsConfiguration c;
        c.threadMode = 0;
        ASSERT_EQ(criFs_InitializeLibrary(&c), 0);
        ASSERT_EQ(criFsBinder_Create(&root_), 0);
    }
    void TearDown() override {
        criFs_FinalizeLibrary();
        std::error_code ec;
        fsys::remove_all(dir_, ec);
    }
    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
        const fsys::path path = dir_ / name;
        fsys::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path.string();
    }
    CriFsBinderHn Bind(const std::vector<uint8_t>& archive, const char* name = "test.cpk") {
        CriFsBinderHn cpk = nullptr;
        return criFsBinder_BindCpk(root_, Write(name, archive).c_str(), &cpk) == 0 ? cpk : nullptr;
    }
    // Runs the servers until the load ends; the status.
    int32_t Finish(CriFsLoaderHn loader) {
        int32_t status = 1;
        for (int i = 0; i < 100000 && status == 1; ++i) {
            criFs_ExecuteMain();
            criFsLoader_GetStatus(loader, &status);
        }
        return status;
    }
    CriReportCapture capture_;
    fsys::path dir_;
    CriFsBinderHn root_ = nullptr;
};

// Thirteen members, one of them DIR/FILE.BIN with id 16; ids interleave sizes
// below and above the small-file limit.
std::vector<CpkMember> CriFsMembers() {
    std::vector<CpkMember> members;
    for (int i = 0; i < 12; ++i) {
        CpkMember m;
        m.dir = i % 3 == 0 ? "" : (i % 3 == 1 ? "DATA" : "DATA/SUB");
        m.name = "M" + std::to_string(i) + ".BIN";
        m.bytes = CriFsPatterned(static_cast<size_t>(100 + i * 3000), static_cast<uint32_t>(i + 1));
        m.id = static_cast<uint32_t>(2 * i + 1);
        m.userString = "u" + std::to_string(i);
        members.push_back(m);
    }
    CpkMember f;
    f.dir = "DIR";
    f.name = "FILE.BIN";
    f.bytes = CriFsPatterned(9000, 99);
    f.id = 16;
    f.extractSizeZero = true;
    members.push_back(f);
    return members;
}

TEST_F(CriFsArchiveTest, LookupsByPathRowAndId) {
    const std::vector<CpkMember> members = CriFsMembers();
    struct Layout {
        const char* what;
        bool sorted;
        uint16_t revision;
        bool idTables, idMapping;
        uint32_t alignment;
    };
    const Layout layouts[] = {{"sorted, revision 8, ID tables", true, 8, true, false, 2048},
                              {"unsorted, revision 7, ID tables", false, 7, true, false, 32},
                              {"sorted, id map", true, 8, false, true, 1},
                              {"unsorted, no ID tables", false, 8, false, false, 4096}};
    for (const Layout& l : layouts) {
        SCOPED_TRACE(l.what);
        CpkOptions o;
        o.sorted = l.sorted;
        o.revision = l.revision;
        o.idTables = l.idTables;
        o.idMapping = l.idMapping;
        o.alignment = l.alignment;
        o.largeFrom = 20000;
        const fixture::CpkArchive archive = fixture::BuildCpk(members, o);
        CriFsBinderHn cpk = Bind(archive.bytes, l.what[0] == 's' ? "a.cpk" : "b.cpk");
        ASSERT_NE(cpk, nullptr);
        EXPECT_EQ(criFsBinder_GetNumFiles(cpk), 13);
        CriFsBinderFileInfo info;
        int32_t found = 0;
        // Lower case and forward slashes find the upper-case row.
        ASSERT_EQ(criFsBinder_Find(root_, "dir/file.bin", &info, &found), 0);
        ASSERT_EQ(found, 1);
        EXPECT_EQ(info.offset, static_cast<int64_t>(archive.placed[12].offset));
        EXPECT_EQ(info.readSize, 9000);
        EXPECT_EQ(info.extractSize, 9000);  // ExtractSize 0: uncompressed
        EXPECT_EQ(info.crc, fixture::CpkCrc(members[12].bytes));
        EXPECT_EQ(info.binderId, criFsBinder_GetId(cpk));
        ASSERT_EQ(criFsBinder_Find(root_, "\\data\\sub/m5.bin", &info, &found), 0);
        ASSERT_EQ(found, 1);
        EXPECT_EQ(info.offset, static_cast<int64_t>(archive.placed[5].offset));
        EXPECT_STREQ(info.userString, "u5");
        for (const char* missing : {"data", "data/", "m5.bin", "dir/file.bi", "dir/file.binx", "dirx/file.bin"}) {
            criFsBinder_Find(root_, missing, &info, &found);
            EXPECT_EQ(found, 0) << missing;
        }
        // "*" and nine digits: a TOC row.
        ASSERT_EQ(criFsBinder_Find(root_, "*000000012", &info, &found), 0);
        ASSERT_EQ(found, 1);
        size_t which = 0;
        while (archive.placed[which].tocRow != 12) ++which;
        EXPECT_EQ(info.offset, static_cast<int64_t>(archive.placed[which].offset));
        criFsBinder_Find(root_, "*000000013", &info, &found);
        EXPECT_EQ(found, 0);
        // "ID=" numbers and ids, through the ID tables only.
        const bool byId = l.idTables || l.idMapping;
        for (const char* path : {"ID=0x10", "ID=16", "ID=020", "x/ID=16"}) {
            criFsBinder_Find(root_, path, &info, &found);
            EXPECT_EQ(found, byId ? 1 : 0) << path;
            if (found != 0) {
                EXPECT_EQ(info.offset, static_cast<int64_t>(archive.placed[12].offset)) << path;
            }
        }
        criFsBinder_Find(root_, "ID=0x100000010", &info, &found);  // beyond 32 bits
        EXPECT_EQ(found, 0);
        for (size_t i = 0; i < members.size(); ++i) {
            criFsBinder_FindById(root_, static_cast<int32_t>(members[i].id), &info, &found);
            ASSERT_EQ(found, byId ? 1 : 0) << i;
            if (!found) continue;
            EXPECT_EQ(info.offset, static_cast<int64_t>(archive.placed[i].offset)) << i;
            EXPECT_EQ(info.readSize, archive.placed[i].storedSize) << i;
        }
        criFsBinder_FindById(root_, 2, &info, &found);
        EXPECT_EQ(found, 0);
        // The smallest id sits at the base offset.
        if (l.idTables) {
            criFsBinder_FindById(root_, 1, &info, &found);
            EXPECT_EQ(info.offset, static_cast<int64_t>(archive.contentOffset));
        }
        ASSERT_EQ(criFsBinder_Destroy(cpk), 0);
    }
}

TEST_F(CriFsArchiveTest, HostileArchivesAreRefused) {
    const std::vector<CpkMember> members = CriFsMembers();
    const size_t size = fixture::BuildCpk(members).bytes.size();
    auto withHeader = [&](const char* key, uint64_t value, bool idTables = false) {
        CpkOptions o;
        o.idTables = idTables;
        o.headerOverrides[key] = value;
        return fixture::BuildCpk(members, o).bytes;
    };
    // A sorted TOC of 65,537 rows and an ID table of 65,536.
    fixture::UtfTableBuilder big("CpkTocInfo");
    big.AddColumn("FileName", fixture::UtfType::kString, fixture::UtfText("A"), {});
    big.AddColumn("FileSize", fixture::UtfType::kUint8, std::nullopt,
                  std::vector<fixture::UtfValue>(65537, fixture::UtfInt(1)));
    CpkOptions bigToc;
    bigToc.tocImage = big.Build(65537);
    fixture::UtfTableBuilder ids("CpkItocL");
    ids.AddColumn("ID", fixture::UtfType::kUint16, std::nullopt,
                  std::vector<fixture::UtfValue>(65536, fixture::UtfInt(1)));
    CpkOptions bigIds;
    bigIds.idTables = true;
    bigIds.smallIdImage = ids.Build(65536);
    std::vector<uint8_t> truncated = fixture::BuildCpk(members).bytes;
    truncated.resize(truncated.size() - 9);
    std::vector<uint8_t> notUtf = fixture::BuildCpk(members).bytes;
    notUtf[0] = 'X';
    std::vector<uint8_t> hugeHeader = fixture::BuildCpk(members).bytes;
    hugeHeader[4] = 0x7F;
    const std::vector<std::pair<const char*, std::vector<uint8_t>>> cases = {
        {"TOC past the end", withHeader("TocOffset", size)},
        {"TOC size past the end", withHeader("TocSize", size)},
        {"TOC offset wrapping", withHeader("TocOffset", ~uint64_t{0} - 4)},
        {"ID table past the end", withHeader("ItocSize", 0xFFFFFFFFull, true)},
        {"group table inside the header", withHeader("GtocSize", 40)},
        {"alignment 0", withHeader("Align", 0)},
        {"alignment 3", withHeader("Align", 3)},
        {"alignment 131072", withHeader("Align", 131072)},
        {"sorted TOC of 65,537 rows", fixture::BuildCpk({}, bigToc).bytes},
        {"ID table of 65,536 rows", fixture::BuildCpk({}, bigIds).bytes},
        {"truncated", truncated},
        {"not a table", notUtf},
        {"header larger than the file", hugeHeader},
        {"empty", {}},
    };
    for (const auto& [what, bytes] : cases) {
        CriFsBinderHn cpk = nullptr;
        EXPECT_NE(criFsBinder_BindCpk(root_, Write("hostile.cpk", bytes).c_str(), &cpk), 0) << what;
        EXPECT_EQ(cpk, nullptr) << what;
    }
    // Unsorted, the large TOC binds: only halving needs 16-bit rows.
    bigToc.sorted = false;
    EXPECT_NE(Bind(fixture::BuildCpk({}, bigToc).bytes), nullptr);
    // Nothing was left open.
    EXPECT_EQ(criFs_GetFilePool()->used, 1);
}

TEST(CriFsPaths, ComparisonsOrderAndStopAtTheEnds) {
    // Exact-size copies: a read past either string's end is the sanitizer's.
    auto compare = [](const std::string& path, const std::string& dir, const std::string& name) {
        std::vector<char> p(path.begin(), path.end()), d(dir.begin(), dir.end()), n(name.begin(), name.end());
        p.push_back('\0');
        d.push_back('\0');
        n.push_back('\0');
        return criFsBinder_ComparePath(p.data(), d.data(), n.data());
    };
    EXPECT_EQ(compare("dir/file.bin", "DIR", "FILE.BIN"), 0);
    EXPECT_EQ(compare("/dir\\file.bin", "/DIR", "FILE.BIN"), 0);
    EXPECT_EQ(compare("file.bin", "", "FILE.BIN"), 0);
    EXPECT_NE(compare("dir", "DIR", "FILE.BIN"), 0);  // ends with the directory
    EXPECT_LT(compare("dia/x", "DIR", "X"), 0);
    EXPECT_GT(compare("diz/x", "DIR", "X"), 0);
    EXPECT_GT(compare("dirx/x", "DIR", "X"), 0);    // goes on where DirName ends
    EXPECT_LT(compare("di\xE9/x", "DIR", "X"), 0);  // a top-bit byte orders below ASCII
    EXPECT_LT(compare("dir/fil", "DIR", "FILE"), 0);
    EXPECT_GT(compare("dir/files", "DIR", "FILE"), 0);
    // (1 x 'a') + (2 x '\\') + (3 x 'b'), "/" counted as "\\".
    EXPECT_EQ(criFsBinder_PathHash("a/b"), 97u + 2 * 92u + 3 * 98u);
    EXPECT_EQ(criFsBinder_PathHash("a\\b"), 97u + 2 * 92u + 3 * 98u);
    // Signed bytes: 0xE9 counts as -23.
    EXPECT_EQ(criFsBinder_PathHash("\xE9"), static_cast<uint32_t>(-23));
}

TEST_F(CriFsArchiveTest, GroupsNestResolveAndStopOnCycles) {
    std::vector<CpkMember> members;
    for (int i = 0; i < 4; ++i) {
        CpkMember m;
        m.dir = "G";
        m.name = "F" + std::to_string(i);
        m.bytes = CriFsPatterned(static_cast<size_t>(1000 + 500 * i), static_cast<uint32_t>(40 + i));
        m.id = static_cast<uint32_t>(i);
        m.compress = i == 3;
        members.push_back(m);
    }
    CpkOptions o;
    o.sorted = false;
    o.alignment = 1;
    // root -> (member 0: child groups A, B); B -> (member 1: child group C);
    // C holds files 0, 1, 2 (attribute "al" on 0 and 2) and 3.
    o.groups = {{"ROOT", -1, 0}, {"A", 2, -1}, {"B", -1, 1}, {"C", -1, 2}};
    o.attributes = {{"al", 16}, {"other", 0}};
    o.memberRows = {{0, -1, 1, -1}, {0, -1, 3, -1}, {0, 3, -1, 0}, {1, 4, -1, -1}, {2, 5, -1, 0}, {3, -1, -1, -1}};
    const fixture::CpkArchive archive = fixture::BuildCpk(members, o);
    ASSERT_TRUE(archive.placed[3].compressed);
    CriFsBinderHn cpk = Bind(archive.bytes);
    ASSERT_NE(cpk, nullptr);
    CriFsGroupFileInfo records[8];
    int32_t count = 0;
    ASSERT_EQ(criFsGroupLoader_Enumerate(cpk, "b/c", "al", kCriFsGroupBufferMode, nullptr, -1, records, 8, &count), 0);
    ASSERT_EQ(count, 4);
    // Buffer mode: at the attribute's alignment (16), one after another.
    EXPECT_EQ(records[0].place, 0);
    EXPECT_EQ(records[1].place, 1008);  // 1000 rounded up
    EXPECT_EQ(records[2].place, 1008 + 1504);
    EXPECT_EQ(records[3].place, 1008 + 1504 + 2000);
    EXPECT_EQ(records[3].extractSize, 2500u);
    // Archive mode: adjacent uncompressed members are read together.
    ASSERT_EQ(criFsGroupLoader_Enumerate(cpk, "B/C", nullptr, kCriFsGroupArchiveMode, nullptr, -1, records, 8, &count),
              0);
    ASSERT_EQ(count, 4);
    EXPECT_EQ(records[0].place, static_cast<int64_t>(archive.placed[0].offset));
    EXPECT_NE(records[0].tocRow & 0x80000000u, 0u);
    EXPECT_NE(records[1].tocRow & 0x80000000u, 0u);
    EXPECT_EQ(records[2].tocRow & 0x80000000u, 0u);  // the next one is compressed
    EXPECT_EQ(records[2].tocRow & 0x3FFFFFFF, 2u);
    // By path or id.
    ASSERT_EQ(criFsGroupLoader_Enumerate(cpk, "B/C", nullptr, kCriFsGroupArchiveMode, "g/f2", -1, records, 8, &count),
              0);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(records[0].id, 2);
    ASSERT_EQ(criFsGroupLoader_Enumerate(cpk, "B/C", nullptr, kCriFsGroupArchiveMode, nullptr, 1, records, 8, &count),
              0);
    ASSERT_EQ(count, 1);
    EXPECT_STREQ(records[0].fileName, "F1");
    EXPECT_NE(criFsGroupLoader_Enumerate(cpk, "B/X", nullptr, 0, nullptr, -1, records, 8, &count), 0);
    EXPECT_NE(criFsGroupLoader_Enumerate(cpk, "BB", nullptr, 0, nullptr, -1, records, 8, &count), 0);
    EXPECT_NE(criFsGroupLoader_Enumerate(cpk, "B/C", "none", 0, nullptr, -1, records, 8, &count), 0);
    criFsBinder_Destroy(cpk);

    // Cycles in every link: the walks stop after the tables' rows.
    o.groups = {{"ROOT", 0, 0}, {"A", 1, 1}};
    o.memberRows = {{0, 0, 1, -1}, {0, 1, -1, -1}};
    cpk = Bind(fixture::BuildCpk(members, o).bytes, "cycle.cpk");
    ASSERT_NE(cpk, nullptr);
    EXPECT_NE(criFsGroupLoader_Enumerate(cpk, "Z", nullptr, 0, nullptr, -1, records, 8, &count), 0);
    ASSERT_EQ(criFsGroupLoader_Enumerate(cpk, "A", nullptr, 0, nullptr, -1, records, 8, &count), 0);
    EXPECT_EQ(count, 2);  // member 1 twice, then the walk's bound
    // Links past the tables.
    o.groups = {{"ROOT", 7, 9}};
    o.memberRows = {{77, 5, 6, -1}};
    cpk = Bind(fixture::BuildCpk(members, o).bytes, "links.cpk");
    ASSERT_NE(cpk, nullptr);
    EXPECT_EQ(criFsGroupLoader_Enumerate(cpk, "", nullptr, 0, nullptr, -1, records, 8, &count), 0);
    EXPECT_EQ(count, 0);
}

TEST_F(CriFsArchiveTest, LoadsCompressedMembersWithTheirCrc) {
    std::vector<CpkMember> members = CriFsMembers();
    members[4].compress = true;
    members[7].compress = true;
    CpkOptions o;
    o.idTables = true;
    const fixture::CpkArchive archive = fixture::BuildCpk(members, o);
    ASSERT_TRUE(archive.placed[4].compressed);
    ASSERT_TRUE(archive.placed[7].compressed);
    ASSERT_NE(Bind(archive.bytes), nullptr);
    CriFsLoaderHn loader = nullptr;
    ASSERT_EQ(criFsLoader_Create(&loader), 0);
    for (const size_t i : {size_t{4}, size_t{7}, size_t{12}}) {
        std::vector<uint8_t> buffer(members[i].bytes.size());
        const std::string path = (members[i].dir.empty() ? "" : members[i].dir + "/") + members[i].name;
        ASSERT_EQ(criFsLoader_Load(loader, root_, path.c_str(), 0, static_cast<int64_t>(buffer.size()), buffer.data(),
                                   static_cast<int64_t>(buffer.size())),
                  0);
        EXPECT_EQ(Finish(loader), kCriFsLoaderStatusComplete) << i;
        int64_t loaded = 0;
        criFsLoader_GetLoadedSize(loader, &loaded);
        EXPECT_EQ(loaded, static_cast<int64_t>(buffer.size()));
        EXPECT_TRUE(buffer == members[i].bytes) << i;
        // By id, into a larger buffer.
        std::vector<uint8_t> wide(buffer.size() + 100, 0xEE);
        ASSERT_EQ(
            criFsLoader_LoadById(loader, root_, static_cast<int32_t>(members[i].id), 0,
                                 static_cast<int64_t>(wide.size()), wide.data(), static_cast<int64_t>(wide.size())),
            0);
        EXPECT_EQ(Finish(loader), kCriFsLoaderStatusComplete) << i;
        EXPECT_TRUE(std::equal(members[i].bytes.begin(), members[i].bytes.end(), wide.begin())) << i;
    }
    // A part of an uncompressed member, from an offset.
    std::vector<uint8_t> part(500);
    ASSERT_EQ(criFsLoader_Load(loader, root_, "dir/file.bin", 1000, 500, part.data(), 500), 0);
    EXPECT_EQ(Finish(loader), kCriFsLoaderStatusComplete);
    EXPECT_TRUE(std::equal(part.begin(), part.end(), members[12].bytes.begin() + 1000));
    // Compressed members load whole, from 0, into room for all of it.
    std::vector<uint8_t> buffer(members[4].bytes.size());
    const int64_t whole = static_cast<int64_t>(buffer.size());
    const std::string path4 = members[4].dir + "/" + members[4].name;
    EXPECT_EQ(criFsLoader_Load(loader, root_, path4.c_str(), 0, whole - 1, buffer.data(), whole), -1);
    EXPECT_TRUE(capture_.Has("E2008090510:Can not load a part of compressed data. Load whole of data at a time."));
    EXPECT_EQ(criFsLoader_Load(loader, root_, path4.c_str(), 8, whole, buffer.data(), whole), -1);
    EXPECT_TRUE(capture_.Has("E2008082703:Can not load compressed data from nonzero offset."));
    EXPECT_EQ(criFsLoader_Load(loader, root_, path4.c_str(), 0, whole, buffer.data(), whole - 1), -1);
    EXPECT_TRUE(capture_.Has("E2008090511:Buffer size is insufficient to decompress data."));
    int32_t status = 0;
    criFsLoader_GetStatus(loader, &status);
    EXPECT_EQ(status, kCriFsLoaderStatusError);
    EXPECT_EQ(criFsLoader_Destroy(loader), 0);
}

TEST_F(CriFsArchiveTest, SizesCrcsStopsAndClosing) {
    std::vector<CpkMember> members = CriFsMembers();
    members[2].wrongCrc = true;
    CpkMember empty;
    empty.name = "EMPTY.BIN";
    empty.id = 90;
    members.push_back(empty);
    ASSERT_NE(Bind(fixture::BuildCpk(members).bytes), nullptr);
    CriFsLoaderHn loader = nullptr;
    ASSERT_EQ(criFsLoader_Create(&loader), 0);
    std::vector<uint8_t> buffer(20000);
    // 2 GB at a time is refused; one byte less is taken (and clamped to the file).
    EXPECT_EQ(criFsLoader_Load(loader, root_, "dir/file.bin", 0, 0x80000000ll, buffer.data(), 20000), -2);
    EXPECT_TRUE(capture_.Has("E2009051110:Can not load over 2GB size at a time."));
    EXPECT_EQ(criFsLoader_Load(loader, root_, "dir/file.bin", 0, 0x7FFFFFFFll, buffer.data(), 20000), 0);
    EXPECT_EQ(Finish(loader), kCriFsLoaderStatusComplete);
    int64_t loaded = 0;
    criFsLoader_GetLoadedSize(loader, &loaded);
    EXPECT_EQ(loaded, 9000);
    // An offset past the end reads nothing; the load completes.
    EXPECT_EQ(criFsLoader_Load(loader, root_, "dir/file.bin", 9500, 100, buffer.data(), 100), 0);
    EXPECT_EQ(Finish(loader), kCriFsLoaderStatusComplete);
    criFsLoader_GetLoadedSize(loader, &loaded);
    EXPECT_EQ(loaded, 0);
    // The CRC of an empty load; an empty member has none to check.
    EXPECT_EQ(criFsLoader_Crc(nullptr, 0), 0xFFFFFFFEu);
    EXPECT_EQ(criFsLoader_Load(loader, root_, "empty.bin", 0, 100, buffer.data(), 100), 0);
    EXPECT_EQ(Finish(loader), kCriFsLoaderStatusComplete);
    // A wrong CRC fails the load.
    const std::string bad = members[2].dir + "/" + members[2].name;
    EXPECT_EQ(criFsLoader_Load(loader, root_, bad.c_str(), 0, 20000, buffer.data(), 20000), 0);
    EXPECT_EQ(Finish(loader), kCriFsLoaderStatusError);
    EXPECT_TRUE(capture_.Has("W2009040601:CRC check failure."));
    int32_t kind = 0;
    criFsLoader_GetError(loader, &kind, nullptr);
    EXPECT_EQ(kind, kCriFsLoaderErrorCrc);
    // With the check off, the same bytes load.
    criFsLoader_SetCrcCheck(loader, false);
    EXPECT_EQ(criFsLoader_Load(loader, root_, bad.c_str(), 0, 20000, buffer.data(), 20000), 0);
    EXPECT_EQ(Finish(loader), kCriFsLoaderStatusComplete);
    criFsLoader_SetCrcCheck(loader, true);

    // A stop reads 0 though the request runs on.
    const std::vector<uint8_t> big = CriFsPatterned(1536 * 1024, 5);
    const std::string plain = Write("plain/big.bin", big);
    std::vector<uint8_t> target(big.size());
    ASSERT_EQ(criFsLoader_Load(loader, nullptr, plain.c_str(), 0, static_cast<int64_t>(big.size()), target.data(),
                               static_cast<int64_t>(target.size())),
              0);
    criFs_ExecuteMain();  // open
    criFs_ExecuteMain();  // the first megabyte
    int32_t status = 0;
    criFsLoader_GetStatus(loader, &status);
    EXPECT_EQ(status, kCriFsLoaderStatusLoading);
    EXPECT_EQ(criFsLoader_Stop(loader), 0);
    EXPECT_EQ(Finish(loader), kCriFsLoaderStatusStop);
    criFs_ExecuteMain();
    criFsLoader_GetStatus(loader, &status);
    EXPECT_EQ(status, kCriFsLoaderStatusStop);
    EXPECT_EQ(criFs_GetFilePool()->used, 1);  // the archive's only

    // A size-0 load on a file kept open closes it and completes at once.
    criFsLoader_SetCloseFile(loader, false);
    ASSERT_EQ(criFsLoader_Load(loader, nullptr, plain.c_str(), 0, 4096, target.data(), 4096), 0);
    EXPECT_EQ(Finish(loader), kCriFsLoaderStatusComplete);
    EXPECT_EQ(criFs_GetFilePool()->used, 2);
    EXPECT_TRUE(std::equal(target.begin(), target.begin() + 4096, big.begin()));
    criFsLoader_SetCloseFile(loader, true);
    EXPECT_EQ(criFsLoader_LoadCurrent(loader, 0, 0, nullptr, 0), 0);
    criFsLoader_GetStatus(loader, &status);
    EXPECT_EQ(status, kCriFsLoaderStatusComplete);
    EXPECT_EQ(criFs_GetFilePool()->used, 1);

    // A missing plain file fails its open.
    EXPECT_EQ(criFsLoader_Load(loader, nullptr, (dir_ / "none.bin").c_str(), 0, 10, buffer.data(), 10), 0);
    EXPECT_EQ(Finish(loader), kCriFsLoaderStatusError);
    criFsLoader_GetError(loader, &kind, nullptr);
    EXPECT_EQ(kind, kCriFsLoaderErrorOpen);
    // A path the binder does not know is tried as a plain path, with a warning.
    EXPECT_EQ(criFsLoader_Load(loader, root_, plain.c_str(), 0, 10, buffer.data(), 10), 0);
    EXPECT_EQ(Finish(loader), kCriFsLoaderStatusComplete);
    EXPECT_TRUE(capture_.Has("W2008082701:Specified file was not found in the binder. (path = %s)"));
    EXPECT_EQ(criFsLoader_LoadById(loader, root_, 1234, 0, 10, buffer.data(), 10), -1);
    EXPECT_TRUE(capture_.Has("E2008082702:Specified file ID was not found in the binder. (ID = %d)"));
    EXPECT_EQ(criFsLoader_Destroy(loader), 0);
    EXPECT_EQ(criFs_GetFilePool()->used, 1);
}

TEST_F(CriFsArchiveTest, PoolsAndParameters) {
    CriFsLoaderHn loaders[17] = {};
    for (int i = 0; i < 16; ++i) ASSERT_EQ(criFsLoader_Create(&loaders[i]), 0);
    EXPECT_EQ(criFsLoader_Create(&loaders[16]), -1);
    EXPECT_TRUE(
        capture_.Has("E2008070931:Can not allocate loader handle. (Increase num_loaders of CriFsConfiguration.)"));
    for (int i = 0; i < 16; ++i) EXPECT_EQ(criFsLoader_Destroy(loaders[i]), 0);
    EXPECT_EQ(criFsLoader_Create(nullptr), -2);
    EXPECT_EQ(criFsLoader_Destroy(nullptr), -2);
    EXPECT_EQ(criFsLoader_Stop(nullptr), -2);
    int32_t status = 0;
    EXPECT_EQ(criFsLoader_GetStatus(nullptr, &status), -2);
    // Directory creation refuses paths longer than its buffer, writing nothing.
    const CriFsIo* io = criFs_GetDefaultIo();
    const std::string deep =
        (dir_ / std::string(200, 'd') / std::string(200, 'e') / std::string(200, 'g') / "f.bin").string();
    CriFsFileHn file = nullptr;
    EXPECT_EQ(io->open(deep.c_str(), kCriFsCreateAlways, kCriFsAccessWrite, &file), -1);
    EXPECT_TRUE(capture_.Has("W2007060101:Can not open file. (err = %d, path = %s)"));
    EXPECT_FALSE(fsys::exists(dir_ / std::string(200, 'd')));
    // A shorter one makes its directories; the written file reads back.
    const std::string made = (dir_ / "x" / "y" / "f.bin").string();
    ASSERT_EQ(io->open(made.c_str(), kCriFsCreateAlways, kCriFsAccessReadWrite, &file), 0);
    const char text[] = "written";
    EXPECT_EQ(io->write(file, 0, 7, text, 7), 0);
    int64_t size = 0;
    io->getFileSize(file, &size);
    EXPECT_EQ(size, 7);
    char back[8] = {};
    EXPECT_EQ(io->read(file, 2, 100, back, 5), 0);
    io->getReadSize(file, &size);
    EXPECT_EQ(size, 5);
    EXPECT_STREQ(back, "itten");
    EXPECT_EQ(io->close(file), 0);
    int32_t exists = 0;
    io->exists(made.c_str(), &exists);
    EXPECT_EQ(exists, 1);
    io->exists((dir_ / "x").c_str(), &exists);
    EXPECT_EQ(exists, 0);  // a directory is no file
}

TEST_F(CriFsArchiveTest, SecondaryArchiveTakesOverAFailedMember) {
    // The primary's copy of DIR/FILE.BIN is damaged: its CRC fails, the
    // secondary's bytes pass.
    const std::vector<CpkMember> members = CriFsMembers();
    const fixture::CpkArchive good = fixture::BuildCpk(members);
    fixture::CpkArchive damaged = good;
    damaged.bytes[good.placed[12].offset + 4000] ^= 0x40;
    CriFsBinderHn primary = Bind(damaged.bytes, "primary.cpk");
    CriFsBinderHn secondary = nullptr;
    ASSERT_EQ(criFsBinder_BindCpk(nullptr, Write("secondary.cpk", good.bytes).c_str(), &secondary), 0);
    ASSERT_EQ(criFsBinder_SetSecondary(primary, secondary), 0);
    CriFsLoaderHn loader = nullptr;
    ASSERT_EQ(criFsLoader_Create(&loader), 0);
    std::vector<uint8_t> buffer(9000);
    ASSERT_EQ(criFsLoader_Load(loader, root_, "DIR/FILE.BIN", 0, 9000, buffer.data(), 9000), 0);
    EXPECT_EQ(Finish(loader), kCriFsLoaderStatusComplete);
    EXPECT_TRUE(buffer == members[12].bytes);
    int32_t state = 0, reason = 0;
    criFsBinder_GetState(primary, &state, &reason);
    EXPECT_EQ(state, kCriFsBinderStateFailed);
    EXPECT_EQ(reason, 1);
    criFsLoader_Destroy(loader);
}

TEST_F(CriFsArchiveTest, CueSheetsLoadFromABoundArchive) {
    fixture::CsbSheet sheet;
    sheet.cues = {{"alpha", 10, "syn_a"}, {"beta", 20, "syn_b"}};
    sheet.synths = {fixture::CsbPrimitive("syn_a", "wave"), fixture::CsbPrimitive("syn_b", "wave")};
    sheet.elements = {{"wave", fixture::CsbPcmBlockTable(1, 8000, std::vector<int16_t>(64, 900), false), 5, 1, 0, 8000,
                       std::nullopt}};
    sheet.withAisacs = false;
    const std::vector<uint8_t> csb = fixture::BuildCsb(sheet);
    CpkMember m;
    m.dir = "SOUND";
    m.name = "SHEET.CSB";
    m.bytes = csb;
    m.compress = true;
    ASSERT_NE(Bind(fixture::BuildCpk({m}).bytes), nullptr);
    std::vector<uint8_t> arena(1 << 20);
    criHeap_Initialize();
    CriHeap heap = criHeap_Create(arena.data(), static_cast<int32_t>(arena.size()));
    int32_t err = 0;
    CriAuCueSheetLoc* fromFile = criAuCueSheet_Create(heap, &err);
    CriAuCueSheetLoc* fromMemory = criAuCueSheet_Create(heap, &err);
    ASSERT_NE(fromFile, nullptr);
    fromMemory->LoadFromMemory(csb.data(), static_cast<uint32_t>(csb.size()), &err);
    ASSERT_EQ(err, 0);
    fromFile->LoadFile(root_, "sound/sheet.csb", &err);
    ASSERT_EQ(err, 0);
    EXPECT_EQ(fromFile->GetLoadStatus(&err), CriAuCueSheetLoc::kStatusLoading);
    int32_t status = CriAuCueSheetLoc::kStatusLoading;
    for (int i = 0; i < 1000 && status == CriAuCueSheetLoc::kStatusLoading; ++i) {
        criFs_ExecuteMain();
        status = fromFile->GetLoadStatus(&err);
    }
    ASSERT_EQ(status, CriAuCueSheetLoc::kStatusComplete);
    EXPECT_EQ(fromFile->GetNumCues(&err), fromMemory->GetNumCues(&err));
    for (const char* cue : {"alpha", "beta"})
        EXPECT_EQ(fromFile->GetCueIdByName(cue, &err), fromMemory->GetCueIdByName(cue, &err)) << cue;
    EXPECT_STREQ(fromFile->GetSynthNameOfCue("beta", &err), "syn_b");
    // A name the archive does not hold, as a plain path, fails the size query.
    CriAuCueSheetLoc* missing = criAuCueSheet_Create(heap, &err);
    missing->LoadFile(root_, "sound/none.csb", &err);
    EXPECT_EQ(err, -1);
    EXPECT_EQ(missing->GetLoadStatus(&err), CriAuCueSheetLoc::kStatusError);
    missing->Destroy(&err);
    fromFile->Destroy(&err);
    fromMemory->Destroy(&err);
    EXPECT_EQ(criFs_GetFilePool()->used, 1);
}

}  // namespace
