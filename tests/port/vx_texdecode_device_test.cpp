// Console textures decoded into device textures: every level reaches the
// device's texture, and refused data makes none. Expected texels come from
// hand-worked values or from the row-major arrays the fixture writer encoded.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "port/render/render_device.h"
#include "port/render/render_types.h"
#include "port/vx_texdecode.h"
#include "tests/port/texdecode_cases.h"
#include "tests/support/gl_leak_suppression.h"
#include "tests/support/render_fixture.h"
#include "tools/fixture/texture_writer.h"

namespace {

namespace rc = Ostrel::RenderCore;
using namespace texcases;

// One level of a texture read back as rows of `rowBytes` bytes.
std::vector<uint8_t> ReadLevel(rc::RenderTexture* t, int level, size_t rowBytes, int rows) {
    std::vector<uint8_t> out;
    rc::LockRecord lock;
    if (!t || !t->Lock(level, &lock, rc::kLockReadOnly)) return out;
    for (int y = 0; y < rows; ++y) {
        const uint8_t* row = static_cast<const uint8_t*>(lock.bits) + static_cast<size_t>(y) * lock.pitch;
        out.insert(out.end(), row, row + rowBytes);
    }
    t->Unlock();
    return out;
}

class TexDecodeDevice : public rendertest::RenderDeviceTest {
protected:
    void TearDown() override {
        delete info.desc.texture;
        info.desc.texture = nullptr;
        rendertest::RenderDeviceTest::TearDown();
    }
    // Reads the chunk's header and decodes it into `info`.
    void Decode(const std::vector<uint8_t>& chunk) {
        const bool pvr = std::memcmp(chunk.data(), "PVRT", 4) == 0;
        ASSERT_TRUE(pvr ? vxReadPvrHeader(&info, chunk.data(), chunk.size())
                        : vxReadGvrHeader(&info, chunk.data(), chunk.size()));
        const uint8_t* pixels = info.desc.pixels;
        entry = VxTexTableEntry{0, 0, -1, &info, 1, 0};
        if (pvr) vxDecodePvrTexture(&entry, pixels, info.desc.dataSize);
        else vxDecodeGvrTexture(&entry, pixels, info.desc.dataSize);
    }
    VxTexInfo info{};
    VxTexTableEntry entry{};
};

TEST_F(TexDecodeDevice, GvrTexturesReachTheDevice) {
    {
        std::vector<uint16_t> src(64);
        for (int i = 0; i < 64; ++i) src[i] = kRgb5a3[(i % 8 * 3 + i / 8) % 6];
        Decode(fixture::GvrChunk(5, false, 8, 8, fixture::GvrTileRgb5a3(src, 8, 8)));
        rc::RenderTexture* t = info.desc.texture;
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->format, rc::kFormatA8R8G8B8);
        EXPECT_EQ(t->width, 8);
        EXPECT_EQ(t->levels, 4);  // full chain: 8, 4, 2, 1
        EXPECT_EQ(info.desc.dataSize, 256u);
        std::vector<uint8_t> level = ReadLevel(t, 0, 32, 8);
        ASSERT_EQ(level.size(), 256u);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) EXPECT_EQ(U32At(level, y * 32 + x * 4), kArgb[(x * 3 + y) % 6]);
        delete t;
        info.desc.texture = nullptr;
    }
    {
        std::vector<uint8_t> src(128);
        for (int i = 0; i < 128; ++i) src[i] = static_cast<uint8_t>(i % 16);
        Decode(fixture::GvrChunk(8, true, 16, 8, fixture::GvrTileI4(src, 16, 8)));
        rc::RenderTexture* t = info.desc.texture;
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->format, rc::kFormatA8);
        EXPECT_EQ(info.desc.dataSize, 128u);
        EXPECT_EQ(info.desc.flags, kVxTexMipmapped | kVxTexPalettised);
        std::vector<uint8_t> level = ReadLevel(t, 0, 16, 8);
        for (int i = 0; i < 128; ++i) EXPECT_EQ(level[i], (i % 16) * 17);
        delete t;
        info.desc.texture = nullptr;
    }
    {
        std::vector<uint8_t> blocks(16 * 8);
        for (size_t i = 0; i < blocks.size(); ++i) blocks[i] = static_cast<uint8_t>(i * 13 + 5);
        Decode(fixture::GvrChunk(14, false, 16, 16, fixture::GvrTileCmpr(blocks, 16, 16)));
        rc::RenderTexture* t = info.desc.texture;
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->format, rc::kFormatDXT1);
        EXPECT_EQ(info.desc.dataSize, 128u);
        EXPECT_EQ(ReadLevel(t, 0, 32, 4), blocks);
    }
}

TEST_F(TexDecodeDevice, RefusedGvrDataMakesNoTexture) {
    struct Case {
        const char* what;
        std::vector<uint8_t> chunk;
    };
    const Case cases[] = {
        {"data format 3", fixture::GvrChunk(3, false, 4, 4, std::vector<uint8_t>(64))},
        {"one byte short", fixture::GvrChunk(5, false, 8, 8, std::vector<uint8_t>(127))},
        {"size word below 8", fixture::GvrChunk(5, false, 4, 4, std::vector<uint8_t>(32), 4)},
        {"zero width", fixture::GvrChunk(5, false, 0, 4, std::vector<uint8_t>(32))},
        {"header asks for 65535 x 65535", fixture::GvrChunk(14, false, 65535, 65535, std::vector<uint8_t>(64))},
    };
    for (const Case& c : cases) {
        Decode(c.chunk);
        EXPECT_EQ(info.desc.texture, nullptr) << c.what;
    }
}

TEST_F(TexDecodeDevice, PvrTexturesReachTheDevice) {
    // Twiddled ARGB1555, one level.
    std::vector<uint16_t> rows(64);
    for (int i = 0; i < 64; ++i) rows[i] = static_cast<uint16_t>(0x8000 | i * 97);
    Decode(fixture::PvrChunk(0, kPvrTwiddled, 8, 8, fixture::PvrTwiddle(Le16Bytes(rows), 8, 2)));
    rc::RenderTexture* t = info.desc.texture;
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->format, rc::kFormatA1R5G5B5);
    EXPECT_EQ(t->levels, 1);
    EXPECT_EQ(info.desc.dataSize, 128u);
    EXPECT_EQ(ReadLevel(t, 0, 16, 8), Le16Bytes(rows));
    delete t;
    info.desc.texture = nullptr;

    // 4-bit palettised: one index byte per texel.
    std::vector<uint8_t> values(64);
    for (int i = 0; i < 64; ++i) values[i] = static_cast<uint8_t>((i * 5) & 15);
    Decode(fixture::PvrChunk(1, kPvrPal4Data, 8, 8, fixture::PvrTwiddlePal4(values, 8)));
    t = info.desc.texture;
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->format, rc::kFormatA8);
    EXPECT_EQ(info.desc.formatCode, kPvrPal4);
    EXPECT_EQ(ReadLevel(t, 0, 8, 8), values);
    delete t;
    info.desc.texture = nullptr;

    // Vector-quantised RGB565.
    std::vector<std::array<uint16_t, 4>> book(256);
    for (int e = 0; e < 256; ++e)
        book[e] = {static_cast<uint16_t>(e), static_cast<uint16_t>(e << 8), static_cast<uint16_t>(e ^ 0x5555),
                   static_cast<uint16_t>(e * 3)};
    std::vector<uint8_t> blocks(16);
    for (int i = 0; i < 16; ++i) blocks[i] = static_cast<uint8_t>(255 - i * 9);
    std::vector<uint8_t> data = fixture::PvrCodebook(book, 2048);
    std::vector<uint8_t> idx = fixture::PvrVqIndices(blocks, 8);
    data.insert(data.end(), idx.begin(), idx.end());
    Decode(fixture::PvrChunk(1, kPvrVq, 8, 8, data));
    t = info.desc.texture;
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->format, rc::kFormatR5G6B5);
    std::vector<uint8_t> level = ReadLevel(t, 0, 16, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) EXPECT_EQ(U16At(level, y * 16 + x * 2), VqExpected(book, blocks, 8, x, y));
}

TEST_F(TexDecodeDevice, PvrMipChainFillsEveryLevel) {
    std::vector<uint8_t> data = {0xAB, 0xCD};  // padding
    std::vector<std::vector<uint8_t>> expected;
    for (int side = 1; side <= 8; side *= 2) {
        std::vector<uint16_t> level(side * side);
        for (int i = 0; i < side * side; ++i) level[i] = static_cast<uint16_t>(0x1000 * side + i);
        expected.insert(expected.begin(), Le16Bytes(level));
        std::vector<uint8_t> tw = fixture::PvrTwiddle(Le16Bytes(level), side, 2);
        data.insert(data.end(), tw.begin(), tw.end());
    }
    Decode(fixture::PvrChunk(2, kPvrTwiddledMip, 8, 8, data));
    rc::RenderTexture* t = info.desc.texture;
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->levels, 4);
    for (int k = 0; k < 4; ++k) {
        const int side = 8 >> k;
        EXPECT_EQ(ReadLevel(t, k, side * 2, side), expected[k]) << "level " << k;
    }
}

TEST_F(TexDecodeDevice, RefusedPvrDataMakesNoTexture) {
    std::vector<uint8_t> smallVq = fixture::PvrCodebook(std::vector<std::array<uint16_t, 4>>(16), 128);
    smallVq.resize(128 + 64, 3);
    smallVq[128 + 10] = 16;  // one index past the 16-entry codebook
    struct Case {
        const char* what;
        std::vector<uint8_t> chunk;
    };
    const Case cases[] = {
        {"twiddled one byte short", fixture::PvrChunk(0, kPvrTwiddled, 8, 8, std::vector<uint8_t>(127))},
        {"quantised without its indices", fixture::PvrChunk(0, kPvrVq, 8, 8, std::vector<uint8_t>(2048))},
        {"mip chain short", fixture::PvrChunk(0, kPvrTwiddledMip, 4, 4, std::vector<uint8_t>(43))},
        {"small codebook index out of range", fixture::PvrChunk(1, kPvrSmallVq, 16, 16, smallVq)},
        {"colour format YUV", fixture::PvrChunk(3, kPvrTwiddled, 8, 8, std::vector<uint8_t>(128))},
        {"stride form one byte short", fixture::PvrChunk(1, kPvrStride, 8, 8, std::vector<uint8_t>(127))},
        {"stride form asks for 65535 x 65535",
         fixture::PvrChunk(1, kPvrStride, 65535, 65535, std::vector<uint8_t>(128))},
    };
    for (const Case& c : cases) {
        Decode(c.chunk);
        EXPECT_EQ(info.desc.texture, nullptr) << c.what;
    }
    // A form without a converter still gets its (empty) texture.
    Decode(fixture::PvrChunk(1, kPvrStride, 8, 8, std::vector<uint8_t>(128)));
    ASSERT_NE(info.desc.texture, nullptr);
    EXPECT_EQ(info.desc.texture->width, 8);
}

}  // namespace
