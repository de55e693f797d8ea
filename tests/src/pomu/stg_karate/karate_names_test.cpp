// The opponent name file: names by index with their lengths, read once and
// again; entries outside the file, offsets past its end, names without their
// zero and an offset that is a multiple of 0x10000; the zeroed padding up to
// a multiple of 32 and a missing file.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "src/kernel/memory.h"
#include "src/pomu/stg_karate/karate_main.h"
#include "tests/support/resource_tree.h"
#include "tools/fixture/sample_karate.h"

namespace {

class KarateNamesTest : public ::testing::Test {
protected:
    void TearDown() override {
        KarateFreeNameFile();
        SweepDeferredFree(1);
    }
    // Writes the bytes as the data file and loads it.
    uint8_t* Load(const std::vector<uint8_t>& bytes) {
        tree_.WriteData("MsgPomuKarateName_e.bin", bytes);
        return KarateLoadNameFile("MsgPomuKarateName_e.bin");
    }
    // The name of an index ("<none>" for none) and its length.
    static std::string Name(int32_t index, int32_t* length = nullptr) {
        int32_t n = -1;
        const char* name = KarateGetOpponentName(index, &n);
        if (length != nullptr) *length = n;
        return name != nullptr ? std::string(name) : std::string("<none>");
    }
    testtree::ResourceTree tree_;
};

TEST_F(KarateNamesTest, EveryIndexOfTheFileGivesItsNameAndLengthOnEveryRead) {
    const std::vector<std::string> names = fixture::SampleKarateNames('e');
    ASSERT_EQ(names.size(), 27u);
    ASSERT_NE(Load(fixture::KarateNameFileBytes(names)), nullptr);
    for (int pass = 0; pass < 2; ++pass) {
        for (int32_t i = 0; i < 27; ++i) {
            SCOPED_TRACE(i);
            int32_t length = 0;
            EXPECT_EQ(Name(i, &length), names[size_t(i)]);
            EXPECT_EQ(length, int32_t(names[size_t(i)].size()) + 1);
        }
    }
    // Entry 2 is the 9-character name: 10 with its zero.
    int32_t length = 0;
    EXPECT_EQ(Name(2, &length), "Stonefist");
    EXPECT_EQ(length, 10);
}

TEST_F(KarateNamesTest, FaultsGiveNoNameAndLeaveTheOtherEntries) {
    struct Case {
        const char* what;
        fixture::KarateNameFault fault;
        int32_t index;
        const char* want;  // null: no name
    };
    const Case cases[] = {
        // 3 entries in 36 bytes: index 9 would end at byte 40.
        {"an index past the file", fixture::KarateNameFault::TableCut, 9, nullptr},
        {"the last index of the file", fixture::KarateNameFault::TableCut, 26, nullptr},
        {"a negative index", fixture::KarateNameFault::TableCut, -1, nullptr},
        {"an entry of the cut table", fixture::KarateNameFault::TableCut, 2, "Stonefist"},
        {"an offset at the file's end", fixture::KarateNameFault::OffsetPastEnd, 4, nullptr},
        {"the entry before it", fixture::KarateNameFault::OffsetPastEnd, 3, "Efoe03"},
        // The zero of the padding after the file is no terminator of the name.
        {"a name without its zero", fixture::KarateNameFault::NoTerminator, 5, nullptr},
        {"the name before it", fixture::KarateNameFault::NoTerminator, 4, "Efoe04"},
        // Stored 00 01 00 00: the offset 65,536, not 256.
        {"an offset of 0x10000", fixture::KarateNameFault::Offset64K, 6, fixture::kKarateFarName},
        {"a plain entry of that file", fixture::KarateNameFault::Offset64K, 7, "Efoe07"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(Load(fixture::KarateNameFileWithFault(c.fault)), nullptr);
        for (int pass = 0; pass < 2; ++pass) {
            int32_t length = -1;
            EXPECT_EQ(Name(c.index, &length), c.want != nullptr ? c.want : "<none>");
            EXPECT_EQ(length, c.want != nullptr ? int32_t(std::strlen(c.want)) + 1 : 0);
        }
    }
}

TEST_F(KarateNamesTest, TheBufferIsTheFileRaisedToAMultipleOf32WithZeros) {
    std::vector<uint8_t> bytes = fixture::KarateNameFileWithFault(fixture::KarateNameFault::NoTerminator);
    // The file ends inside "Efoe05": its size is no multiple of 32.
    ASSERT_NE(bytes.size() % 32, 0u);
    ASSERT_NE(Load(bytes), nullptr);
    ASSERT_EQ(KarateNameFileSize, bytes.size());
    const size_t padded = (bytes.size() + 31) / 32 * 32;
    for (size_t i = bytes.size(); i < padded; ++i) EXPECT_EQ(KarateNameFile[i], 0) << i;
    // The names' bytes are the file's (the table is turned only as it is read).
    EXPECT_EQ(std::memcmp(KarateNameFile + 24, bytes.data() + 24, bytes.size() - 24), 0);
}

TEST_F(KarateNamesTest, AMissingFileOrNoFileLoadsNothing) {
    EXPECT_EQ(KarateLoadNameFile("MsgPomuKarateName_e.bin"), nullptr);
    EXPECT_EQ(KarateNameFile, nullptr);
    EXPECT_EQ(Name(2), "<none>");
    // A file loaded, then freed: no names again.
    ASSERT_NE(Load(fixture::KarateNameFileBytes(fixture::SampleKarateNames('e'))), nullptr);
    EXPECT_EQ(Name(3), "Efoe03");
    KarateFreeNameFile();
    EXPECT_EQ(KarateNameFile, nullptr);
    EXPECT_EQ(Name(3), "<none>");
}

}  // namespace
