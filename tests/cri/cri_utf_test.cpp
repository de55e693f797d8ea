// @UTF tables read back from the fixture builder's images, and hostile images
// refused at load.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "cri/base/cri_heap.h"
#include "cri/base/cri_utf.h"
#include "port/byte_order.h"
#include "support/cri_report_capture.h"
#include "tools/fixture/utf_writer.h"

namespace {

using fixture::UtfType;

struct UtfTest : ::testing::Test {
    void SetUp() override {
        criHeap_Initialize();
        heap = criHeap_Create(arena.data(), static_cast<int32_t>(arena.size()));
        ASSERT_NE(heap, nullptr);
        emptyUsage = heap->currentUsage;  // the control record (24 bytes with 4-byte pointers)
    }
    void TearDown() override { criHeap_Finalize(); }
    CriUtfRtv* Open(const std::vector<uint8_t>& image) {
        return criUtfRtv_CreateOnHeapFix(heap, image.data(), static_cast<uint32_t>(image.size()));
    }
    alignas(8) std::vector<uint8_t> arena = std::vector<uint8_t>(512 * 1024);
    CriHeap heap = nullptr;
    uint32_t emptyUsage = 0;
};

// Three rows, every type per row, plus constant-only, constant-and-row and empty columns.
fixture::UtfTableBuilder AllTypes() {
    fixture::UtfTableBuilder b("AllTypes");
    using fixture::UtfInt;
    b.AddColumn("u8", UtfType::kUint8, {}, {UtfInt(0), UtfInt(200), UtfInt(255)});
    b.AddColumn("s8", UtfType::kSint8, {}, {UtfInt(0xFF), UtfInt(5), UtfInt(0x80)});
    b.AddColumn("u16", UtfType::kUint16, {}, {UtfInt(1), UtfInt(0xBEEF), UtfInt(2)});
    b.AddColumn("s16", UtfType::kSint16, {}, {UtfInt(0xFFFE), UtfInt(3), UtfInt(4)});
    b.AddColumn("u32", UtfType::kUint32, {}, {UtfInt(7), UtfInt(0xDEADBEEF), UtfInt(9)});
    b.AddColumn("s32", UtfType::kSint32, {}, {UtfInt(0xFFFFFFFF), UtfInt(10), UtfInt(11)});
    b.AddColumn("u64", UtfType::kUint64, {}, {UtfInt(0x0123456789ABCDEFull), UtfInt(1), UtfInt(2)});
    b.AddColumn("s64", UtfType::kSint64, {}, {UtfInt(~0ull), UtfInt(3), UtfInt(4)});
    b.AddColumn("f32", UtfType::kFloat32, {}, {fixture::UtfReal(1.5), fixture::UtfReal(-2.25), fixture::UtfReal(0)});
    b.AddColumn("f64", UtfType::kFloat64, {}, {fixture::UtfReal(0.1), fixture::UtfReal(-3), fixture::UtfReal(1e300)});
    b.AddColumn("str", UtfType::kString, {},
                {fixture::UtfText("alpha"), fixture::UtfNull(), fixture::UtfText("gamma")});
    b.AddColumn("vl", UtfType::kVLData, {},
                {fixture::UtfData({1, 2, 3}), fixture::UtfData({}), fixture::UtfData({9, 8, 7, 6, 5})});
    b.AddColumn("constant", UtfType::kUint16, UtfInt(0x1234), {});
    b.AddColumn("cstr", UtfType::kString, fixture::UtfText("fixed"), {});
    b.AddColumn("both", UtfType::kUint32, UtfInt(77), {UtfInt(1), UtfInt(2), UtfInt(3)});
    b.AddColumn("empty", UtfType::kUint32, {}, {});
    return b;
}

TEST_F(UtfTest, EveryTypeReadsBack) {
    fixture::UtfTableBuilder b = AllTypes();
    const std::vector<uint8_t> image = b.Build(3);
    CriUtfRtv* t = Open(image);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(criUtfRtv_GetTableSize(t), image.size());
    EXPECT_EQ(criUtfRtv_GetNumColumns(t), 16u);
    EXPECT_EQ(criUtfRtv_GetNumRows(t), 3u);
    EXPECT_STREQ(t->tableName, "AllTypes");
    auto col = [&](const char* name) {
        int32_t c = criUtfRtv_FindColumn(t, name);
        EXPECT_GE(c, 0) << name;
        return static_cast<uint32_t>(c);
    };
    EXPECT_EQ(criUtfRtv_FindColumn(t, "missing"), -1);
    EXPECT_EQ(criUtfRtv_GetUint8(t, 1, col("u8")), 200);
    // Signed values are read at their width without sign extension.
    EXPECT_EQ(criUtfRtv_GetUint32(t, 0, col("s8")), 255u);
    EXPECT_EQ(criUtfRtv_GetUint16(t, 0, col("s16")), 0xFFFE);
    EXPECT_EQ(criUtfRtv_GetUint32(t, 1, col("u16")), 0xBEEFu);
    EXPECT_EQ(criUtfRtv_GetUint8(t, 1, col("u16")), 0xEF);
    EXPECT_EQ(criUtfRtv_GetUint32(t, 1, col("u32")), 0xDEADBEEFu);
    EXPECT_EQ(criUtfRtv_GetUint16(t, 1, col("u32")), 0xBEEF);
    EXPECT_EQ(criUtfRtv_GetUint32(t, 0, col("s32")), 0xFFFFFFFFu);
    EXPECT_EQ(criUtfRtv_GetUint32(t, 0, col("u64")), 0u);  // not an integer of types 0-5
    EXPECT_EQ(criUtfRtv_GetUint64(t, 0, col("u64")), 0x0123456789ABCDEFull);
    EXPECT_EQ(criUtfRtv_GetUint64(t, 0, col("s64")), ~0ull);
    EXPECT_EQ(criUtfRtv_GetFloat32(t, 1, col("f32")), -2.25f);
    EXPECT_STREQ(criUtfRtv_GetString(t, 0, col("str")), "alpha");
    EXPECT_EQ(criUtfRtv_GetString(t, 1, col("str")), nullptr);
    EXPECT_STREQ(criUtfRtv_GetString(t, 2, col("str")), "gamma");

    CriUtfRtvValue v;
    ASSERT_EQ(criUtfRtv_GetValue(t, 0, col("f64"), &v), 1);
    EXPECT_EQ(v.type, kCriUtfFloat64);
    EXPECT_EQ(v.f64, 0.1);
    criUtfRtv_GetValue(t, 2, col("f64"), &v);
    EXPECT_EQ(v.f64, 1e300);
    criUtfRtv_GetValue(t, 2, col("vl"), &v);
    EXPECT_EQ(v.type, kCriUtfVLData);
    ASSERT_EQ(v.vl.size, 5u);
    EXPECT_EQ(std::vector<uint8_t>(v.vl.data, v.vl.data + 5), (std::vector<uint8_t>{9, 8, 7, 6, 5}));
    criUtfRtv_GetValue(t, 0, col("vl"), &v);
    EXPECT_EQ(std::vector<uint8_t>(v.vl.data, v.vl.data + v.vl.size), (std::vector<uint8_t>{1, 2, 3}));

    // Constants: every row, and rows past the end of a column with both.
    EXPECT_EQ(criUtfRtv_GetUint16(t, 2, col("constant")), 0x1234);
    EXPECT_STREQ(criUtfRtv_GetString(t, 0, col("cstr")), "fixed");
    EXPECT_EQ(criUtfRtv_GetUint32(t, 1, col("both")), 2u);
    EXPECT_EQ(criUtfRtv_GetUint32(t, 3, col("both")), 77u);
    // Neither constant nor per-row: 0, type 255.
    EXPECT_EQ(criUtfRtv_GetUint32(t, 0, col("empty")), 0u);
    criUtfRtv_GetValue(t, 0, col("empty"), &v);
    EXPECT_EQ(v.type, kCriUtfNoType);
    criUtfRtv_Destroy(t);
}

TEST_F(UtfTest, StringLookupsWithAndWithoutAnIndex) {
    fixture::UtfTableBuilder b("Names");
    std::vector<fixture::UtfValue> names, ids;
    const char* words[] = {"pear", "apple", "fig", "kiwi", "date"};
    for (int i = 0; i < 5; ++i) {
        names.push_back(fixture::UtfText(words[i]));
        ids.push_back(fixture::UtfInt(static_cast<uint64_t>(100 + 10 * ((i * 3) % 5))));
    }
    b.AddColumn("name", UtfType::kString, {}, names);
    b.AddColumn("id", UtfType::kUint32, {}, ids);
    const std::vector<uint8_t> image = b.Build(5);
    CriUtfRtv* t = Open(image);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(criUtfRtv_FindRowByString(t, 0, "fig"), 2);
    EXPECT_EQ(criUtfRtv_FindRowByString(t, 0, "plum"), 5);  // the row count
    EXPECT_EQ(criUtfRtv_FindRowByString(t, 1, "fig"), -1);  // not a string column
    EXPECT_EQ(criUtfRtv_FindRowByUint32(t, 1, 130), 1);
    EXPECT_EQ(criUtfRtv_FindRowByUint32(t, 1, 5), 5);
    ASSERT_EQ(criUtfRtv_CreateIndex(t, 0, 0), 1);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(criUtfRtv_FindRowByString(t, 0, words[i]), i) << words[i];
    EXPECT_EQ(criUtfRtv_FindRowByString(t, 0, "plum"), -1);
    EXPECT_EQ(criUtfRtv_FindRowByString(t, 0, "aaa"), -1);
    // A numeric index lists rows from the largest value down.
    ASSERT_EQ(criUtfRtv_CreateIndex(t, 1, 1), 1);
    std::vector<uint32_t> order(t->indexes[1].rows, t->indexes[1].rows + 5);
    EXPECT_EQ(order, (std::vector<uint32_t>{3, 1, 4, 2, 0}));  // ids 140, 130, 120, 110, 100
    CriReportCapture capture;
    EXPECT_EQ(criUtfRtv_CreateIndex(t, 1, 0), 0);
    EXPECT_TRUE(capture.Has("E08012802:Not Empty Index Table"));
    EXPECT_EQ(criUtfRtv_CreateIndex(t, 4, 0), 0);
    EXPECT_TRUE(capture.Has("E08012801:Invalid table no"));
    criUtfRtv_DestroyIndex(t, 1);
    criUtfRtv_DestroyIndex(t, 1);
    EXPECT_TRUE(capture.Has("E08012805:Internal Error"));
    criUtfRtv_Destroy(t);
}

TEST_F(UtfTest, HostileImagesAreRefusedAtLoad) {
    fixture::UtfTableBuilder b("Hostile");
    b.AddColumn("name", UtfType::kString, {}, {fixture::UtfText("one"), fixture::UtfText("two")});
    b.AddColumn("blob", UtfType::kVLData, {}, {fixture::UtfData({1, 2}), fixture::UtfData({3})});
    const std::vector<uint8_t> good = b.Build(2);
    const auto layout = b.layout();
    CriUtfRtv* accepted = Open(good);
    ASSERT_NE(accepted, nullptr);
    criUtfRtv_Destroy(accepted);

    struct Case {
        const char* what;
        size_t at;
        uint32_t value;
        int bytes;
    };
    const Case cases[] = {
        {"table size past the image", 4, 0x7FFFFFF0u, 4},
        {"rows offset past the table", 10, 0xFFFF, 2},
        {"string pool past the table", 12, 0x10000000u, 4},
        {"data pool past the table", 16, 0xFFFFFFFFu, 4},
        {"table name past the pool", 20, 0x00FFFFFFu, 4},
        {"2^30 rows", 28, 0x40000000u, 4},
        {"row width times rows past the table", 26, 0xFFFF, 2},
        {"column count past the table", 24, 0x4000, 2},
        {"string offset past the pool", layout.rows, 0x00FFFFFFu, 4},
        {"data extent past the pool", layout.rows + 8, 0x7FFFFFFFu, 4},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> image = good;
        if (c.bytes == 4) byte_order::WriteBe32(image.data() + c.at, c.value);
        else byte_order::WriteBe16(image.data() + c.at, static_cast<uint16_t>(c.value));
        EXPECT_EQ(Open(image), nullptr) << c.what;
    }
    // A string pool whose last string has no end (the pool is the table's tail).
    fixture::UtfTableBuilder strings("S");
    strings.AddColumn("name", UtfType::kString, {}, {fixture::UtfText("one"), fixture::UtfText("last")});
    std::vector<uint8_t> cut = strings.Build(2);
    ASSERT_EQ(cut.back(), 0);
    CriUtfRtv* whole = Open(cut);
    ASSERT_NE(whole, nullptr);
    criUtfRtv_Destroy(whole);
    cut.pop_back();
    byte_order::WriteBe32(cut.data() + 4, static_cast<uint32_t>(cut.size() - 8));
    byte_order::WriteBe32(cut.data() + 16, static_cast<uint32_t>(cut.size() - 8));
    EXPECT_EQ(Open(cut), nullptr);
    // Wrong signature, short images.
    std::vector<uint8_t> sig = good;
    sig[0] = 'X';
    CriReportCapture capture;
    EXPECT_EQ(Open(sig), nullptr);
    EXPECT_TRUE(capture.Has("E06100301:Invalid IFF header (mismatched four_cc)."));
    for (size_t size : {size_t{0}, size_t{7}, size_t{25}, size_t{31}}) {
        EXPECT_EQ(criUtfRtv_CreateOnHeapFix(heap, good.data(), static_cast<uint32_t>(size)), nullptr) << size;
    }
    // Nothing leaked on the refusals: the heap's current usage is back to the start.
    EXPECT_EQ(heap->currentUsage, emptyUsage);
    if (sizeof(void*) == 4) {
        EXPECT_EQ(heap->currentUsage, 24u);
    }
}

// Rows of width 0 (every column constant) still take a byte each of the bytes
// after the rows offset: a count up to those bytes loads and reads the constants,
// one more is refused, and so are the counts that once made the readers' copies
// wrap or walk for minutes.
TEST_F(UtfTest, RowsOfConstantColumnsAreBoundedByTheTableBytes) {
    fixture::UtfTableBuilder b("Constants");
    b.AddColumn("name", UtfType::kString, fixture::UtfText("grp"), {});
    b.AddColumn("limit", UtfType::kUint32, fixture::UtfInt(9), {});
    const std::vector<uint8_t> probe = b.Build(1);
    const uint32_t tableSize = byte_order::ReadBe32(probe.data() + 4);
    const uint32_t rowsOffset = byte_order::ReadBe16(probe.data() + 10);
    ASSERT_EQ(byte_order::ReadBe16(probe.data() + 26), 0u);  // row width 0
    const uint32_t room = tableSize - rowsOffset;            // bytes a row may take
    ASSERT_GT(room, 8u);

    const std::vector<uint8_t> fullImage = b.Build(room);
    CriUtfRtv* full = Open(fullImage);
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(criUtfRtv_GetNumRows(full), room);
    EXPECT_STREQ(criUtfRtv_GetString(full, room - 1, 0), "grp");
    EXPECT_EQ(criUtfRtv_GetUint32(full, room - 1, 1), 9u);
    criUtfRtv_Destroy(full);

    CriReportCapture capture;
    for (uint32_t rows : {room + 1, 0x20000001u, 0x40000000u, 0x40000001u, 0xFFFFFFFFu}) {
        capture.reports.clear();
        const std::vector<uint8_t> image = b.Build(rows);
        CriUtfRtv* refused = Open(image);
        EXPECT_EQ(refused, nullptr) << rows;
        criUtfRtv_Destroy(refused);
        EXPECT_TRUE(capture.Has("E06100311:Size error.")) << rows;
    }
    EXPECT_EQ(heap->currentUsage, emptyUsage);
}

}  // namespace
