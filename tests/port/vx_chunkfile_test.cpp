// Chunk file loader: tags and kinds, POF0 pointer fix-ups, bounds of the image.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "port/vx_chunkfile.h"
#include "port/vx_swap.h"
#include "src/kernel/memory.h"
#include "tools/fixture/chunk_writer.h"

namespace {

class ChunkFile : public ::testing::Test {
protected:
    void SetUp() override { InstallAllocatorTable(); }
    void TearDown() override {
        for (void* p : loaded_) FreeTagged(p, "test", 0);
        while (vxSwapPassDepth() > 0) vxEndSwapPass();
    }
    uint8_t* Load(const std::vector<uint8_t>& file, uint32_t* cursor, uint32_t* kind) {
        void* p = vxLoadChunk(file.data(), uint32_t(file.size()), cursor, kind);
        if (p) loaded_.push_back(p);
        return static_cast<uint8_t*>(p);
    }
    std::vector<void*> loaded_;
};

uint32_t Word(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// Payload of `words` big-endian words with word i = value i.
std::vector<uint8_t> BigEndianWords(const std::vector<uint32_t>& words) {
    fixture::BinaryImage img(true);
    img.Alloc(uint32_t(words.size()) * 4);
    for (size_t i = 0; i < words.size(); ++i) img.Put32(uint32_t(i) * 4, words[i]);
    return img.bytes();
}

TEST_F(ChunkFile, TagsMapToKinds) {
    struct Case {
        const char* tag;
        uint32_t kind;
    };
    const Case cases[] = {
        {"VXCM", VxChunkTag("VXCM")}, {"GJCM", VxChunkTag("VXCM")}, {"VXBM", VxChunkTag("VXBM")},
        {"GJBM", VxChunkTag("VXBM")}, {"VXTL", VxChunkTag("VXTL")}, {"GJTL", VxChunkTag("VXTL")},
        {"VXCA", VxChunkTag("VXCA")}, {"VXIN", VxChunkTag("VXIN")}, {"VXLI", VxChunkTag("VXLI")},
        {"NMDM", VxChunkTag("NMDM")}, {"GMDM", VxChunkTag("NMDM")}, {"NSSM", VxChunkTag("NSSM")},
        {"GSSM", VxChunkTag("NSSM")}, {"GCAM", VxChunkTag("NCAM")}, {"GLIM", VxChunkTag("NLIM")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        const auto file = fixture::WriteChunk(c.tag, BigEndianWords({1, 2, 3}), {});
        uint32_t cursor = 0, kind = 0;
        EXPECT_NE(Load(file, &cursor, &kind), nullptr);
        EXPECT_EQ(kind, c.kind);
        EXPECT_EQ(cursor, file.size());
    }
    // Not accepted: the first format's camera and light motion tags, and strangers.
    for (const char* tag : {"NCAM", "NLIM", "ABCD"}) {
        SCOPED_TRACE(tag);
        const auto file = fixture::WriteChunk(tag, BigEndianWords({1, 2, 3}), {});
        uint32_t cursor = 0, kind = 0;
        EXPECT_EQ(Load(file, &cursor, &kind), nullptr);
        EXPECT_EQ(kind, VxChunkTag("****"));
        EXPECT_EQ(cursor, 8u);
    }
}

TEST_F(ChunkFile, PayloadFollowsTheGuardWord) {
    const auto file = fixture::WriteChunk("GJCM", BigEndianWords({0xA1B2C3D4, 5}), {});
    uint32_t cursor = 0, kind = 0;
    uint8_t* p = Load(file, &cursor, &kind);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(Word(p - 4), 0x12345678u);
    // Words not listed in the fix-up table stay big-endian.
    EXPECT_EQ(0, std::memcmp(p, file.data() + 8, 8));
}

TEST_F(ChunkFile, SingleByteEntriesRelocateWordsFourAndEight) {
    // Words: 0 raw, 1 offset 12, 2 null, 3 raw.
    const auto file =
        fixture::WriteChunkRawPof0("VXCM", BigEndianWords({0x01020304, 12, 0, 0x0A0B0C0D}), {0x41, 0x41, 0x00, 0x00});
    uint32_t cursor = 0, kind = 0;
    uint8_t* p = Load(file, &cursor, &kind);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(kind, VxChunkTag("VXCM"));
    EXPECT_EQ(Word(p + 4), uint32_t(reinterpret_cast<uintptr_t>(p)) + 12);
    EXPECT_EQ(Word(p + 8), 0u);  // a null stays null
    EXPECT_EQ(0, std::memcmp(p, file.data() + 8, 4));
    EXPECT_EQ(0, std::memcmp(p + 12, file.data() + 20, 4));
    EXPECT_EQ(cursor, file.size());
}

TEST_F(ChunkFile, LongerEntriesStepByTheirWordCounts) {
    struct Case {
        std::vector<uint8_t> entry;
        uint32_t offset;  // bytes from the payload start
    };
    const Case cases[] = {
        {{0x80, 0x05}, 20},
        {{0xC0, 0x00, 0x01, 0x00}, 1024},
        {{0x7F}, 63 * 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        std::vector<uint32_t> words(c.offset / 4 + 1, 0);
        words.back() = 8;
        const auto file = fixture::WriteChunkRawPof0("VXCM", BigEndianWords(words), c.entry);
        uint32_t cursor = 0, kind = 0;
        uint8_t* p = Load(file, &cursor, &kind);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(Word(p + c.offset), uint32_t(reinterpret_cast<uintptr_t>(p)) + 8);
    }
}

TEST_F(ChunkFile, WriterTablesRelocateEveryListedWord) {
    // Steps that need each entry length.
    const std::vector<uint32_t> pointers = {4, 8, 400, 400 + 0x4000 * 4 + 4, 400 + 0x4000 * 8};
    std::vector<uint32_t> words(pointers.back() / 4 + 1, 0);
    for (uint32_t at : pointers) words[at / 4] = at / 2;  // each points halfway back
    const auto file = fixture::WriteChunk("NSSM", BigEndianWords(words), pointers);
    uint32_t cursor = 0, kind = 0;
    uint8_t* p = Load(file, &cursor, &kind);
    ASSERT_NE(p, nullptr);
    for (uint32_t at : pointers) EXPECT_EQ(Word(p + at), uint32_t(reinterpret_cast<uintptr_t>(p)) + at / 2) << at;
    EXPECT_EQ(cursor, file.size());
}

TEST_F(ChunkFile, ZeroStepNamesTheFirstWordAndRepeatsFixNothingTwice) {
    // 40: word 0; 40 again: the same word; 41: word 1.
    const auto file = fixture::WriteChunkRawPof0("VXCM", BigEndianWords({8, 4, 0}), {0x40, 0x40, 0x41, 0x00});
    for (bool inPass : {false, true}) {
        SCOPED_TRACE(inPass);
        if (inPass) vxBeginSwapPass();
        uint32_t cursor = 0, kind = 0;
        uint8_t* p = Load(file, &cursor, &kind);
        ASSERT_NE(p, nullptr);
        const uint32_t base = uint32_t(reinterpret_cast<uintptr_t>(p));
        EXPECT_EQ(Word(p), base + 8);
        EXPECT_EQ(Word(p + 4), base + 4);
        if (inPass) vxEndSwapPass();
    }
}

TEST_F(ChunkFile, ChunkWithoutPof0IsReturnedUnrelocated) {
    auto file = fixture::WriteChunkNoPof0("VXTL", BigEndianWords({4, 0}), "VXCM");
    uint32_t cursor = 0, kind = 0;
    uint8_t* p = Load(file, &cursor, &kind);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(kind, VxChunkTag("VXTL"));
    EXPECT_EQ(0, std::memcmp(p, file.data() + 8, 8));
    EXPECT_EQ(cursor, 8u + 8u + 4u);  // 4 bytes past the next tag's start
}

TEST_F(ChunkFile, MotionChunkCountsOneWordSteps) {
    std::vector<uint32_t> words(8, 0);
    const auto file = fixture::WriteChunkRawPof0("GMDM", BigEndianWords(words), {0x41, 0x41, 0x42, 0x41});
    uint32_t cursor = 0, kind = 0;
    uint8_t* p = Load(file, &cursor, &kind);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(kind, VxChunkTag("NMDM"));
    EXPECT_EQ(p[11], 0x30);
    // Other kinds are left alone.
    const auto other = fixture::WriteChunkRawPof0("VXCM", BigEndianWords(words), {0x41, 0x41, 0x42, 0x41});
    cursor = 0;
    p = Load(other, &cursor, &kind);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p[11], 0x00);
}

TEST_F(ChunkFile, ListedWordsAreRecordedInTheSwapPass) {
    const auto file = fixture::WriteChunk("VXCM", BigEndianWords({0, 4}), {4});
    vxBeginSwapPass();
    uint32_t cursor = 0, kind = 0;
    uint8_t* p = Load(file, &cursor, &kind);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(vxWasSwapped(p + 4));
    EXPECT_FALSE(vxWasSwapped(p));
    vxEndSwapPass();
}

TEST_F(ChunkFile, ChunkRunningPastTheImageIsRefused) {
    auto file = fixture::WriteChunk("VXCM", BigEndianWords({1, 2, 3, 4}), {});
    // Size word larger than what follows.
    auto forged = file;
    forged[4] = 0xF0;
    uint32_t cursor = 0, kind = 0;
    EXPECT_EQ(Load(forged, &cursor, &kind), nullptr);
    EXPECT_EQ(kind, VxChunkTag("****"));
    EXPECT_EQ(cursor, 0u);
    // Image cut inside the payload, and inside the header.
    for (uint32_t length : {20u, 6u, 0u}) {
        SCOPED_TRACE(length);
        cursor = 0;
        EXPECT_EQ(vxLoadChunk(file.data(), length, &cursor, &kind), nullptr);
        EXPECT_EQ(cursor, 0u);
    }
    // A cursor beyond the image.
    cursor = uint32_t(file.size()) + 4;
    EXPECT_EQ(vxLoadChunk(file.data(), uint32_t(file.size()), &cursor, &kind), nullptr);
}

TEST_F(ChunkFile, FixupOutsideThePayloadIsSkipped) {
    // Payload of two words; the table names words 1, 2 and 3: only word 1 is inside.
    const std::vector<uint8_t> payload = BigEndianWords({0, 4});
    const auto file = fixture::WriteChunkRawPof0("VXCM", payload, {0x41, 0x41, 0x41, 0x00});
    uint32_t cursor = 0, kind = 0;
    uint8_t* p = Load(file, &cursor, &kind);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(Word(p + 4), uint32_t(reinterpret_cast<uintptr_t>(p)) + 4);
    EXPECT_EQ(cursor, file.size());
    // A fix-up table whose size runs past the image reads only what is there.
    auto cut = fixture::WriteChunkRawPof0("VXCM", payload, {0x41});
    cut[8 + 8 + 4] = 0xFF;  // POF0 size low byte
    cursor = 0;
    p = Load(cut, &cursor, &kind);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(Word(p + 4), uint32_t(reinterpret_cast<uintptr_t>(p)) + 4);
    EXPECT_EQ(cursor, cut.size());
}

TEST_F(ChunkFile, ChunksAreReadOneAfterAnother) {
    auto file = fixture::WriteChunk("GJCM", BigEndianWords({0, 0}), {});
    const auto second = fixture::WriteChunk("GMDM", BigEndianWords({0, 0, 0}), {});
    file.insert(file.end(), second.begin(), second.end());
    uint32_t cursor = 0, kind = 0;
    ASSERT_NE(Load(file, &cursor, &kind), nullptr);
    EXPECT_EQ(kind, VxChunkTag("VXCM"));
    ASSERT_NE(Load(file, &cursor, &kind), nullptr);
    EXPECT_EQ(kind, VxChunkTag("NMDM"));
    EXPECT_EQ(cursor, file.size());
}

}  // namespace
