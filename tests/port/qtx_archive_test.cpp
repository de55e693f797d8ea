#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "port/qtx_archive.h"
#include "support/resource_tree.h"

namespace {

std::vector<uint8_t> QtxArchiveReadHost(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Tag bytes as the encoding defines them, built by hand.
std::vector<uint8_t> Tag(uint8_t mark, const std::string& name, const uint8_t version[4]) {
    std::vector<uint8_t> tag = {mark};
    std::vector<uint8_t> field(32, 0);
    std::memcpy(field.data(), name.data(), std::min<size_t>(name.size(), 32));
    tag.insert(tag.end(), field.begin(), field.end());
    tag.insert(tag.end(), version, version + 4);
    return tag;
}

const uint8_t kZero[4] = {0, 0, 0, 0};

}  // namespace

TEST(Archive, TagCutsTheClassNameTo31Characters) {
    struct Case {
        std::string name;
        std::string written;  // characters before the NUL padding
    };
    const std::string n31(31, 'a');
    const std::string n32 = std::string(31, 'b') + "c";
    const Case cases[] = {{"pak", "pak"}, {n31, n31}, {n32, std::string(31, 'b')}, {"", ""}};
    for (const Case& c : cases) {
        std::vector<uint8_t> buffer(64, 0xEE);
        QTXArchiveMemoryWriter writer(buffer.data(), 64, c.name.c_str());
        ASSERT_FALSE(writer.Failed());
        ASSERT_EQ(writer.GetByteCount(), 37u);
        const std::vector<uint8_t> expected = Tag(1, c.written, kZero);
        EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + 37), expected) << c.name;
        EXPECT_EQ(buffer[37], 0xEE);  // nothing beyond the tag

        std::string read = "previous";
        QTXArchiveMemoryReader reader(buffer.data(), 37, read);
        EXPECT_EQ(read, c.written);
        EXPECT_FALSE(reader.IsSwapped());
        EXPECT_FALSE(reader.Failed());
    }
}

TEST(Archive, ClassNameWithoutTerminatorKeeps31Characters) {
    const std::vector<uint8_t> image = Tag(1, std::string(32, 'x'), kZero);
    std::string name;
    QTXArchiveMemoryReader reader(image.data(), static_cast<uint32_t>(image.size()), name);
    EXPECT_EQ(name, std::string(31, 'x'));
}

TEST(Archive, OtherByteOrderMarksReadReversedWords) {
    for (uint8_t mark : {0, 2, 0xFF}) {
        const uint8_t version[4] = {0, 0, 0, 7};
        std::vector<uint8_t> image = Tag(mark, "pak", version);
        const uint8_t tail[] = {0, 0, 0, 5, 'h', 'e', 'l', 'l', 'o', 0x12, 0x34, 0x56, 0x78};
        image.insert(image.end(), std::begin(tail), std::end(tail));
        std::string name;
        QTXArchiveMemoryReader reader(image.data(), static_cast<uint32_t>(image.size()), name);
        EXPECT_TRUE(reader.IsSwapped());
        EXPECT_EQ(reader.GetVersion(), 7u);
        std::string text;
        EXPECT_TRUE(reader.ReadString(text));
        EXPECT_EQ(text, "hello");
        EXPECT_EQ(reader.ReadU32(), 0x12345678u);
        EXPECT_FALSE(reader.Failed());
        EXPECT_EQ(reader.Remaining(), 0u);
    }
}

TEST(Archive, EmptyStringIsTheLengthWordAlone) {
    std::vector<uint8_t> buffer(41, 0xEE);
    QTXArchiveMemoryWriter writer(buffer.data(), 41, "s");
    writer.WriteString("");
    ASSERT_FALSE(writer.Failed());
    EXPECT_EQ(std::vector<uint8_t>(buffer.begin() + 37, buffer.end()), (std::vector<uint8_t>{0, 0, 0, 0}));
    std::string name;
    QTXArchiveMemoryReader reader(buffer.data(), 41, name);
    std::string text = "old";
    EXPECT_TRUE(reader.ReadString(text));
    EXPECT_EQ(text, "");
}

TEST(Archive, SizeCounterAddsWhatAWriterWrites) {
    QTXArchiveSizeCounter counter;
    EXPECT_EQ(counter.GetByteCount(), 37u);
    QTXPakEntry entry;
    entry.key = std::string(10, 'k');
    entry.name = std::string(7, 'n');
    counter.WritePakEntry(entry);
    EXPECT_EQ(counter.GetByteCount(), 37u + 33u);
    counter.WritePakEntry(entry);
    EXPECT_EQ(counter.GetByteCount(), 37u + 66u);

    QTXPakHeader header;
    header.entries = {entry, entry, entry};
    QTXArchiveSizeCounter headerCounter;
    headerCounter.WritePakHeader(header);
    // 37 tag + 5 header words + entry count + 3 entries of 33 bytes.
    EXPECT_EQ(headerCounter.GetByteCount(), 37u + 20u + 4u + 99u);
}

TEST(Archive, FileWriterAndFileReaderRoundTripAPakHeader) {
    testtree::ResourceTree tree;
    QTXPakHeader header;
    header.memberCount = 2;
    header.totalSize = 0x01020304;
    header.totalDataSize = 9;
    header.reserved1 = 0xAABBCCDD;
    header.reserved2 = 0;
    QTXPakEntry a;
    a.key = "dir\\a.bin";
    a.name = "a.bin";
    a.size = 4;
    a.dataSize = 4;
    QTXPakEntry b;
    b.key = "";
    b.name = "b";
    b.size = 5;
    b.dataSize = 5;
    header.entries = {a, b};
    {
        QTXArchiveFileWriter writer("Out\\head.bin", "hdr");  // "Out" does not exist yet
        EXPECT_TRUE(writer.Failed());
    }
    {
        QTXArchiveFileWriter writer("head.bin", "hdr");
        writer.WritePakHeader(header);
        EXPECT_EQ(writer.GetByteCount(), 37u + 24u + (16u + 9u + 5u) + (16u + 0u + 1u));
        EXPECT_TRUE(writer.Close());
    }
    const std::vector<uint8_t> bytes = QtxArchiveReadHost(tree.Root() + "/head.bin");
    ASSERT_EQ(bytes.size(), 37u + 24u + 30u + 17u);
    // Little-endian words at fixed offsets, independent of the reader.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 37, bytes.begin() + 45),
              (std::vector<uint8_t>{2, 0, 0, 0, 4, 3, 2, 1}));
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 57, bytes.begin() + 61), (std::vector<uint8_t>{2, 0, 0, 0}));

    std::string name;
    QTXArchiveFileReader reader("HEAD.BIN", name);
    EXPECT_TRUE(reader.Loaded());
    EXPECT_EQ(name, "hdr");
    QTXPakHeader back;
    ASSERT_TRUE(reader.ReadPakHeader(back));
    EXPECT_EQ(back.memberCount, 2u);
    EXPECT_EQ(back.totalSize, 0x01020304u);
    EXPECT_EQ(back.totalDataSize, 9u);
    EXPECT_EQ(back.reserved1, 0xAABBCCDDu);
    ASSERT_EQ(back.entries.size(), 2u);
    EXPECT_EQ(back.entries[0].key, "dir\\a.bin");
    EXPECT_EQ(back.entries[0].name, "a.bin");
    EXPECT_EQ(back.entries[1].key, "");
    EXPECT_EQ(back.entries[1].size, 5u);
    EXPECT_EQ(back.entries[1].data, nullptr);
    EXPECT_EQ(reader.Remaining(), 0u);
}

TEST(Archive, MissingFileReadsAsNothing) {
    testtree::ResourceTree tree;
    std::string name = "kept?";
    QTXArchiveFileReader reader("nothing.bin", name);
    EXPECT_FALSE(reader.Loaded());
    EXPECT_TRUE(reader.Failed());
    EXPECT_EQ(name, "");
    EXPECT_EQ(reader.GetVersion(), 0u);
    EXPECT_EQ(reader.ReadU32(), 0u);
    QTXPakHeader header;
    EXPECT_FALSE(reader.ReadPakHeader(header));
    EXPECT_TRUE(header.entries.empty());
}

TEST(Archive, ReadersRefuseLengthsAndCountsPastTheEnd) {
    // Tag, then one word that the tests read as a length or a count.
    struct Case {
        uint32_t word;
        size_t trailing;  // bytes after the word
        bool asCount;
    };
    const Case cases[] = {
        {0xFFFFFFFFu, 8, false},
        {9, 8, false},  // string longer than what is left
        {0xFFFFFFFFu, 64, true},
        {5, 64, true},  // 5 entries need at least 80 bytes
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> image = Tag(1, "t", kZero);
        if (c.asCount) image.insert(image.end(), 20, 0);  // five header words
        for (int i = 0; i < 4; ++i) image.push_back(static_cast<uint8_t>(c.word >> (8 * i)));
        image.insert(image.end(), c.trailing, 0);
        std::string name;
        QTXArchiveMemoryReader reader(image.data(), static_cast<uint32_t>(image.size()), name);
        if (c.asCount) {
            QTXPakHeader header;
            EXPECT_FALSE(reader.ReadPakHeader(header)) << c.word;
            EXPECT_TRUE(header.entries.empty());
        } else {
            std::string text = "x";
            EXPECT_FALSE(reader.ReadString(text)) << c.word;
            EXPECT_TRUE(text.empty());
        }
        EXPECT_TRUE(reader.Failed());
    }
}

TEST(Archive, ShortReadsCopyWhatIsThereAndFail) {
    std::vector<uint8_t> image = Tag(1, "t", kZero);
    image.push_back(0x11);
    image.push_back(0x22);
    std::string name;
    QTXArchiveMemoryReader reader(image.data(), static_cast<uint32_t>(image.size()), name);
    EXPECT_FALSE(reader.Failed());
    EXPECT_EQ(reader.ReadU32(), 0x2211u);
    EXPECT_TRUE(reader.Failed());
    EXPECT_EQ(reader.Remaining(), 0u);

    // A tag cut short: the reader is failed from the start.
    std::string cutName;
    QTXArchiveMemoryReader cut(image.data(), 20, cutName);
    EXPECT_TRUE(cut.Failed());
}

TEST(Archive, MemoryWriterStaysInsideItsBuffer) {
    std::vector<uint8_t> buffer(45, 0xEE);
    QTXArchiveMemoryWriter writer(buffer.data(), 40, "t");
    writer.WriteU32(0x01020304);  // 41 bytes: does not fit
    EXPECT_TRUE(writer.Failed());
    EXPECT_EQ(writer.GetByteCount(), 37u);
    for (size_t i = 37; i < buffer.size(); ++i) EXPECT_EQ(buffer[i], 0xEE) << i;
}
