// The byte readers and writers every raw-data reader shares: each width and
// signedness against bytes laid out by hand, and unaligned positions.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "port/byte_order.h"

namespace {

// Bytes 0x00..0x0F with the word of interest starting one byte in, so every
// read is unaligned.
struct Bytes {
    uint8_t b[16];
    Bytes() {
        for (int i = 0; i < 16; ++i) b[i] = static_cast<uint8_t>(0x80 + i * 0x11);
    }
};

TEST(ByteOrderTest, BigEndianReadsTakeTheFirstByteAsTheHighest) {
    const Bytes d;  // 80 91 A2 B3 C4 D5 E6 F7 08 19 ...
    EXPECT_EQ(byte_order::ReadBe16(d.b + 1), 0x91A2u);
    EXPECT_EQ(byte_order::ReadBe24(d.b + 1), 0x91A2B3u);
    EXPECT_EQ(byte_order::ReadBe32(d.b + 1), 0x91A2B3C4u);
    EXPECT_EQ(byte_order::ReadBe64(d.b + 1), 0x91A2B3C4D5E6F708ull);
    EXPECT_EQ(byte_order::ReadBeS16(d.b + 1), -0x6E5E);      // 0x91A2 - 0x10000
    EXPECT_EQ(byte_order::ReadBeS32(d.b + 1), -0x6E5D4C3C);  // 0x91A2B3C4 - 2^32
    EXPECT_EQ(byte_order::ReadBeS16(d.b + 8), 0x0819);       // positive stays positive
}

TEST(ByteOrderTest, LittleEndianReadsTakeTheFirstByteAsTheLowest) {
    const Bytes d;
    EXPECT_EQ(byte_order::ReadLe16(d.b + 1), 0xA291u);
    EXPECT_EQ(byte_order::ReadLe32(d.b + 1), 0xC4B3A291u);
    EXPECT_EQ(byte_order::ReadLeS16(d.b + 1), -0x5D6F);      // 0xA291 - 0x10000
    EXPECT_EQ(byte_order::ReadLeS32(d.b + 1), -0x3B4C5D6F);  // 0xC4B3A291 - 2^32
    EXPECT_EQ(byte_order::ReadLeS32(d.b + 8), 0x3B2A1908);
}

TEST(ByteOrderTest, FloatReadsGiveTheValueOfTheIeeeBits) {
    const uint8_t one[4] = {0x3F, 0x80, 0x00, 0x00};            // 1.0f big-endian
    const uint8_t minusTwo[4] = {0x00, 0x00, 0x00, 0xC0};       // -2.0f little-endian
    const uint8_t quarter[8] = {0x3F, 0xD0, 0, 0, 0, 0, 0, 0};  // 0.25 big-endian
    EXPECT_EQ(byte_order::ReadBeFloat(one), 1.0f);
    EXPECT_EQ(byte_order::ReadLeFloat(minusTwo), -2.0f);
    EXPECT_EQ(byte_order::ReadBeDouble(quarter), 0.25);
}

TEST(ByteOrderTest, WritesLayTheBytesOutAndTouchNothingAround) {
    uint8_t b[8];
    std::memset(b, 0xEE, sizeof b);
    byte_order::WriteBe32(b + 1, 0x01020304u);
    const uint8_t be[8] = {0xEE, 0x01, 0x02, 0x03, 0x04, 0xEE, 0xEE, 0xEE};
    EXPECT_EQ(std::memcmp(b, be, 8), 0);
    byte_order::WriteLe16(b + 5, 0xA1B2u);
    const uint8_t le[8] = {0xEE, 0x01, 0x02, 0x03, 0x04, 0xB2, 0xA1, 0xEE};
    EXPECT_EQ(std::memcmp(b, le, 8), 0);
    byte_order::WriteBe16(b, 0x1234u);
    byte_order::WriteLe32(b + 2, 0x55667788u);
    const uint8_t mixed[8] = {0x12, 0x34, 0x88, 0x77, 0x66, 0x55, 0xA1, 0xEE};
    EXPECT_EQ(std::memcmp(b, mixed, 8), 0);
}

}  // namespace
