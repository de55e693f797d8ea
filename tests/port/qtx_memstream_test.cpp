#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "port/qtx_memstream.h"
#include "support/resource_tree.h"

namespace {

std::vector<uint8_t> Iota(size_t n) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i * 7 + 1);
    return v;
}

void Append(QTXByteBuffer& buffer, const std::vector<uint8_t>& bytes) {
    ASSERT_TRUE(buffer.Reserve(static_cast<uint32_t>(bytes.size())));
    std::memcpy(buffer.GetWriteEnd(), bytes.data(), bytes.size());
    buffer.AdvanceWriteEnd(static_cast<uint32_t>(bytes.size()));
}

}  // namespace

TEST(ByteBuffer, ReserveSizesTheStorage) {
    struct Case {
        uint32_t used;
        uint32_t extra;
        uint32_t capacity;  // expected capacity afterwards
    };
    const Case cases[] = {
        {0, 10, 512},     // first block is at least 512 bytes
        {0, 600, 600},    // or exactly what is asked when larger
        {512, 1, 769},    // (512 + 1) * 1.5 = 769.5, truncated
        {512, 0, 512},    // room enough: unchanged
        {100, 412, 512},  // exactly fits
        {100, 413, 769},  // one more: grows to (100 + 413) * 1.5
    };
    for (const Case& c : cases) {
        QTXByteBuffer buffer;
        if (c.used != 0) Append(buffer, std::vector<uint8_t>(c.used, 0xAB));
        ASSERT_EQ(buffer.GetSize(), c.used);
        EXPECT_TRUE(buffer.Reserve(c.extra));
        EXPECT_EQ(buffer.GetCapacity(), c.capacity) << c.used << " + " << c.extra;
        EXPECT_EQ(buffer.GetSize(), c.used);
        for (uint32_t i = 0; i < c.used; ++i) ASSERT_EQ(buffer.GetBegin()[i], 0xAB);
    }
}

TEST(ByteBuffer, GrowingKeepsTheContentAndRestartsReading) {
    QTXByteBuffer buffer;
    const std::vector<uint8_t> first = Iota(512);
    Append(buffer, first);
    uint8_t head[10];
    uint32_t count = sizeof head;
    ASSERT_TRUE(buffer.Read(head, &count));
    ASSERT_EQ(buffer.GetReadable(), 502u);
    ASSERT_TRUE(buffer.Reserve(1));  // moves the storage
    EXPECT_EQ(buffer.GetReadCursor(), buffer.GetBegin());
    EXPECT_EQ(0, std::memcmp(buffer.GetBegin(), first.data(), first.size()));
    buffer.Init(0);
    EXPECT_EQ(buffer.GetBegin(), nullptr);
    EXPECT_EQ(buffer.GetCapacity(), 0u);
}

TEST(ByteBuffer, ReadCopiesWhatIsLeftAndReportsShortReads) {
    QTXByteBuffer buffer;
    Append(buffer, {1, 2, 3, 4, 5});
    uint8_t out[8] = {};
    uint32_t count = 0;
    EXPECT_FALSE(buffer.Read(out, &count));  // a count of 0 moves nothing
    EXPECT_EQ(buffer.GetReadable(), 5u);

    count = 8;
    EXPECT_FALSE(buffer.Read(out, &count));
    EXPECT_EQ(count, 5u);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 5), (std::vector<uint8_t>{1, 2, 3, 4, 5}));

    count = 1;
    EXPECT_FALSE(buffer.Read(out, &count));
    EXPECT_EQ(count, 0u);
}

TEST(ByteBuffer, AdvanceWriteEndStopsAtTheStorageEnd) {
    QTXByteBuffer buffer;
    ASSERT_TRUE(buffer.Reserve(10));
    buffer.AdvanceWriteEnd(100000);
    EXPECT_EQ(buffer.GetSize(), buffer.GetCapacity());
}

TEST(MemoryFile, LoadsAWholeFile) {
    testtree::ResourceTree tree;
    const std::vector<uint8_t> bytes = Iota(3000);
    tree.Write("Data/Blob.BIN", bytes);
    QTXMemoryFile file;
    ASSERT_TRUE(file.LoadFile("data\\blob.bin"));  // resolved case-insensitively
    ASSERT_EQ(file.GetSize(), bytes.size());
    EXPECT_EQ(std::vector<uint8_t>(file.GetData(), file.GetData() + file.GetSize()), bytes);
    EXPECT_EQ(file.GetPath(), "data\\blob.bin");
    file.FreeBuffer();
    EXPECT_EQ(file.GetSize(), 0u);
    EXPECT_EQ(file.GetData(), nullptr);
}

TEST(MemoryFile, ChunkedLoadReportsProgressAndCanBeCancelled) {
    testtree::ResourceTree tree;
    tree.Write("ten.bin", Iota(10));

    QTXMemoryFile chunked;
    std::vector<uint32_t> seen;
    chunked.SetChunkSize(3);
    chunked.SetProgress([&](const std::string& path, int op, uint32_t done, uint32_t total) {
        EXPECT_EQ(path, "ten.bin");
        EXPECT_EQ(op, 1);
        EXPECT_EQ(total, 10u);
        seen.push_back(done);
        return true;
    });
    ASSERT_TRUE(chunked.LoadFile("ten.bin"));
    EXPECT_EQ(seen, (std::vector<uint32_t>{0, 3, 6, 9}));
    EXPECT_EQ(std::vector<uint8_t>(chunked.GetData(), chunked.GetData() + 10), Iota(10));

    QTXMemoryFile cancelled;
    cancelled.SetProgress([](const std::string&, int, uint32_t, uint32_t) { return false; });
    EXPECT_FALSE(cancelled.LoadFile("ten.bin"));
    EXPECT_EQ(cancelled.GetSize(), 0u);
}

TEST(MemoryFile, MissingEmptyAndUnnamedFiles) {
    testtree::ResourceTree tree;
    tree.Write("empty.bin", {});
    QTXMemoryFile file;
    EXPECT_TRUE(file.LoadFile("empty.bin"));
    EXPECT_EQ(file.GetSize(), 0u);
    EXPECT_FALSE(file.LoadFile("missing.bin"));
    EXPECT_EQ(file.GetBuffer(), nullptr);  // the previous buffer went with the new load
    EXPECT_FALSE(file.LoadFile(""));
}

TEST(SwapElements, ReversesEachElement) {
    std::vector<uint8_t> bytes = {1, 2, 3, 4, 5, 6, 7, 8};
    QTX_SwapElements(bytes.data(), bytes.data(), 4, 2);
    EXPECT_EQ(bytes, (std::vector<uint8_t>{4, 3, 2, 1, 8, 7, 6, 5}));

    std::vector<uint8_t> same = {1, 2, 3};
    QTX_SwapElements(same.data(), same.data(), 1, 3);
    EXPECT_EQ(same, (std::vector<uint8_t>{1, 2, 3}));

    const std::vector<uint8_t> source = {1, 2, 3, 4, 5, 6};
    std::vector<uint8_t> destination(6, 0);
    QTX_SwapElements(source.data(), destination.data(), 2, 3);
    EXPECT_EQ(destination, (std::vector<uint8_t>{2, 1, 4, 3, 6, 5}));
    EXPECT_EQ(source, (std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));

    // Null pointers and non-positive sizes change nothing.
    std::vector<uint8_t> kept = {1, 2, 3, 4};
    QTX_SwapElements(nullptr, kept.data(), 4, 1);
    QTX_SwapElements(kept.data(), nullptr, 4, 1);
    QTX_SwapElements(kept.data(), kept.data(), 0, 1);
    QTX_SwapElements(kept.data(), kept.data(), 4, 0);
    QTX_SwapElements(kept.data(), kept.data(), -4, 1);
    EXPECT_EQ(kept, (std::vector<uint8_t>{1, 2, 3, 4}));
}
