// Stream joints: ring, memory and unified joints through the twelve-slot interface.
#include "cri/adx/sj.h"

#include <gtest/gtest.h>

#include "support/cri_reports.h"

#include <cstring>
#include <numeric>
#include <string>
#include <vector>

namespace {

class SjTest : public ::testing::Test {
protected:
    CriReports reports_;
    void SetUp() override {
        SJ_Init();
        SJRBF_Init();
        SJMEM_Init();
        SJUNI_Init();
    }
    void TearDown() override {
        SJUNI_Finish();
        SJMEM_Finish();
        SJRBF_Finish();
        SJ_Finish();
    }
};

TEST_F(SjTest, RingGivesTheWholeRingAfterResetAndRunsIntoTheExtraArea) {
    std::vector<uint8_t> buffer(1024 + 64, 0);
    SJ sj = SJRBF_Create(buffer.data(), 1024, 64);
    ASSERT_NE(sj, nullptr);
    SjChunk ck;
    SJ_GetChunk(sj, kSjLineFree, 2000, &ck);
    EXPECT_EQ(ck.length, 1024);
    EXPECT_EQ(ck.data, buffer.data());
    // Write 1000 bytes, release them, so that W = R = 1000.
    SjChunk head, tail;
    SJ_SplitChunk(&ck, 1000, &head, &tail);
    SJ_UngetChunk(sj, kSjLineFree, &tail);
    SJ_PutChunk(sj, kSjLineData, &head);
    SJ_GetChunk(sj, kSjLineData, kSjAll, &ck);
    EXPECT_EQ(ck.length, 1000);
    SJ_PutChunk(sj, kSjLineFree, &ck);
    // At W = 1000 a chunk runs 64 bytes past the ring's end: 24 + 64 = 88.
    SJ_GetChunk(sj, kSjLineFree, kSjAll, &ck);
    ASSERT_EQ(ck.length, 88);
    EXPECT_EQ(ck.data, buffer.data() + 1000);
    for (int i = 0; i < 88; ++i) ck.data[i] = static_cast<uint8_t>(i + 1);
    SJ_PutChunk(sj, kSjLineData, &ck);
    // The 64 bytes written past the end now also stand at the ring's start.
    for (int i = 0; i < 64; ++i) EXPECT_EQ(buffer[i], i + 25) << i;
    EXPECT_EQ(SJ_GetNumData(sj, kSjLineData), 88);
    EXPECT_EQ(SJ_GetNumData(sj, 2), 0);
    SJ_Destroy(sj);
}

TEST_F(SjTest, RingUngetOfAnOlderChunkChangesNothing) {
    std::vector<uint8_t> buffer(256 + 16);
    SJ sj = SJRBF_Create(buffer.data(), 256, 16);
    SjChunk first, second;
    SJ_GetChunk(sj, kSjLineFree, 100, &first);
    SJ_GetChunk(sj, kSjLineFree, 50, &second);
    EXPECT_EQ(SJ_GetNumData(sj, kSjLineFree), 106);
    SJ_UngetChunk(sj, kSjLineFree, &first);  // not the last taken
    EXPECT_EQ(SJ_GetNumData(sj, kSjLineFree), 106);
    SJ_UngetChunk(sj, kSjLineFree, &second);
    EXPECT_EQ(SJ_GetNumData(sj, kSjLineFree), 156);
    SjChunk again;
    SJ_GetChunk(sj, kSjLineFree, 10, &again);
    EXPECT_EQ(again.data, second.data);
    SJ_Destroy(sj);
}

TEST_F(SjTest, RingCarriesAByteStreamUnchangedAcrossManyWraps) {
    constexpr int kSize = 300, kExtra = 40;
    std::vector<uint8_t> buffer(kSize + kExtra);
    SJ sj = SJRBF_Create(buffer.data(), kSize, kExtra);
    std::vector<uint8_t> in(20000), out;
    for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<uint8_t>((i * 7919u) >> 3);
    size_t written = 0;
    unsigned step = 1;
    while (out.size() < in.size()) {
        step = step * 1103515245u + 12345u;
        SjChunk ck;
        SJ_GetChunk(sj, kSjLineFree, 1 + (step >> 16) % 97, &ck);
        int32_t n = std::min<int32_t>(ck.length, static_cast<int32_t>(in.size() - written));
        std::memcpy(ck.data, in.data() + written, n);
        written += n;
        SjChunk head, tail;
        SJ_SplitChunk(&ck, n, &head, &tail);
        SJ_PutChunk(sj, kSjLineData, &head);
        SJ_UngetChunk(sj, kSjLineFree, &tail);
        SJ_GetChunk(sj, kSjLineData, 1 + (step >> 8) % 83, &ck);
        out.insert(out.end(), ck.data, ck.data + ck.length);
        SJ_PutChunk(sj, kSjLineFree, &ck);
    }
    EXPECT_EQ(out, in);
    // Line 0, index 1 counts what the consumer gave back.
    EXPECT_EQ(SJRBF_GetLineValue(sj, 0, 1), static_cast<int32_t>(in.size()));
    EXPECT_EQ(SJRBF_GetLineValue(sj, 1, 1), static_cast<int32_t>(in.size()));
    SJ_Destroy(sj);
}

TEST_F(SjTest, RingHandlesRunOutAfter768) {
    static uint8_t buffer[64];
    std::vector<SJ> joints;
    for (int i = 0; i < 768; ++i) {
        SJ sj = SJRBF_Create(buffer, 32, 32);
        ASSERT_NE(sj, nullptr) << i;
        joints.push_back(sj);
    }
    EXPECT_EQ(SJRBF_Create(buffer, 32, 32), nullptr);
    SJ_Destroy(joints[5]);
    EXPECT_NE(SJRBF_Create(buffer, 32, 32), nullptr);
}

TEST_F(SjTest, MemoryJointHoldsTheBlockOnTheDataLine) {
    uint8_t block[100];
    std::iota(block, block + 100, 0);
    SJ sj = SJMEM_Create(block, 100);
    ASSERT_NE(sj, nullptr);
    EXPECT_EQ(SJMEM_GetBufSize(sj), 100);
    EXPECT_EQ(SJ_GetNumData(sj, kSjLineData), 100);
    EXPECT_EQ(SJ_GetNumData(sj, kSjLineFree), 0);
    SjChunk ck;
    SJ_GetChunk(sj, kSjLineData, 30, &ck);
    EXPECT_EQ(ck.data, block);
    EXPECT_EQ(ck.length, 30);
    int32_t length = -1;
    EXPECT_EQ(SJ_TestChunk(sj, kSjLineData, 200, &length), 0);
    EXPECT_EQ(length, 70);
    EXPECT_EQ(SJ_TestChunk(sj, kSjLineData, 70, &length), 1);
    EXPECT_EQ(SJ_GetNumData(sj, kSjLineData), 70);
    SJ_UngetChunk(sj, kSjLineData, &ck);
    EXPECT_EQ(SJ_GetNumData(sj, kSjLineData), 100);
    SJ_Destroy(sj);
    EXPECT_EQ(SJMEM_GetBufSize(sj), 0);
    EXPECT_FALSE(reports_.texts.empty());
}

TEST_F(SjTest, UnifiedJointJoinsAdjacentChunksInStreamMode) {
    alignas(8) uint8_t work[kSjUniWorkSize];
    uint8_t data[64];
    SJ sj = SJUNI_Create(1, work, sizeof work);
    ASSERT_NE(sj, nullptr);
    int32_t nodes = SJUNI_GetNumFreeNodes(sj);
    SjChunk a{data, 20}, b{data + 20, 30};
    SJ_PutChunk(sj, kSjLineData, &a);
    SJ_PutChunk(sj, kSjLineData, &b);
    EXPECT_EQ(SJUNI_GetNumFreeNodes(sj), nodes - 1);
    SjChunk ck;
    SJ_GetChunk(sj, kSjLineData, 10, &ck);
    EXPECT_EQ(ck.data, data);
    EXPECT_EQ(ck.length, 10);
    SJ_UngetChunk(sj, kSjLineData, &ck);
    EXPECT_EQ(SJUNI_GetNumFreeNodes(sj), nodes - 1);
    SJ_GetChunk(sj, kSjLineData, kSjAll, &ck);
    EXPECT_EQ(ck.data, data);
    EXPECT_EQ(ck.length, 50);
    EXPECT_EQ(SJUNI_GetNumFreeNodes(sj), nodes);
}

TEST_F(SjTest, UnifiedJointKeepsUnitsWholeAndCountsDroppedChunks) {
    alignas(8) uint8_t work[kSjUniWorkSize];
    uint8_t data[512];
    SJ sj = SJUNI_Create(0, work, sizeof work);
    ASSERT_NE(sj, nullptr);
    SjChunk a{data, 20};
    SJ_PutChunk(sj, kSjLineData, &a);
    SjChunk ck;
    SJ_GetChunk(sj, kSjLineData, 10, &ck);  // smaller than the unit: nothing
    EXPECT_EQ(ck.length, 0);
    EXPECT_EQ(SJ_GetNumData(sj, kSjLineData), 20);
    int32_t nodes = SJUNI_GetNumFreeNodes(sj);
    for (int32_t i = 0; i < nodes + 2; ++i) {
        SjChunk c{data + 2 * i, 1};
        SJ_PutChunk(sj, 2, &c);
    }
    EXPECT_EQ(SJUNI_GetNumDropped(sj), 2);
    EXPECT_EQ(SJ_GetNumData(sj, 2), nodes);
    SJ_Reset(sj);
    EXPECT_EQ(SJUNI_GetNumFreeNodes(sj), nodes + 1);
    EXPECT_EQ(SJ_GetNumData(sj, kSjLineData), 0);
}

TEST_F(SjTest, SplitChunk) {
    uint8_t data[10];
    struct Case {
        int32_t n, head, tail;
    } cases[] = {{0, 0, 10}, {4, 4, 6}, {10, 10, 0}, {25, 10, 0}, {-3, 0, 10}};
    for (const Case& c : cases) {
        SjChunk ck{data, 10}, head, tail;
        SJ_SplitChunk(&ck, c.n, &head, &tail);
        EXPECT_EQ(head.length, c.head) << c.n;
        EXPECT_EQ(tail.length, c.tail) << c.n;
        EXPECT_EQ(tail.data, c.tail ? data + c.head : nullptr) << c.n;
    }
}

std::vector<uint8_t> SjTag(const char* name, const std::string& data, const char* size_text = nullptr) {
    std::vector<uint8_t> out(16, 0);
    std::memcpy(out.data(), name, std::min<size_t>(std::strlen(name), 8));
    char digits[9];
    std::snprintf(digits, sizeof digits, "%08X", static_cast<unsigned>(data.size()));
    std::memcpy(out.data() + 8, size_text ? size_text : digits, 8);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

TEST_F(SjTest, SearchTagWalksHeadersAndStops) {
    std::vector<uint8_t> all;
    for (auto part : {SjTag("CRIHEAD", "abc"), SjTag("SFDINFO", "hello"), SjTag("STOP", ""), SjTag("LATER", "zz")})
        all.insert(all.end(), part.begin(), part.end());
    SjChunk chunk{all.data(), static_cast<int32_t>(all.size())}, out;
    uint8_t* found = SJ_SearchTag(&chunk, "SFDINFO", nullptr, &out);
    EXPECT_EQ(found, all.data() + 19);
    EXPECT_EQ(out.data, all.data() + 35);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out.data), out.length), "hello");
    EXPECT_EQ(SJ_SearchTag(&chunk, "LATER", "STOP", &out), nullptr);
    EXPECT_EQ(out.data, nullptr);
    EXPECT_EQ(out.length, 0);
    EXPECT_NE(SJ_SearchTag(&chunk, "LATER", nullptr, &out), nullptr);
    EXPECT_EQ(SJ_SearchTag(&chunk, "MISSING", nullptr, &out), nullptr);
}

TEST_F(SjTest, SearchTagClampsASizeBeyondTheChunk) {
    std::vector<uint8_t> all = SjTag("BIG", "12345", "7FFFFFF0");
    SjChunk chunk{all.data(), static_cast<int32_t>(all.size())}, out;
    ASSERT_EQ(SJ_SearchTag(&chunk, "BIG", nullptr, &out), all.data());
    EXPECT_EQ(out.length, 5);
    // A later tag cannot be reached past the clamped data, and nothing is read beyond it.
    EXPECT_EQ(SJ_SearchTag(&chunk, "OTHER", nullptr, &out), nullptr);
}

TEST(SjModule, LockBeforeStartReportsAndNullLocksReport) {
    CriReports reports;
    SJ_Lock();
    SJ_Unlock();
    ASSERT_EQ(reports.texts.size(), 2u);
    EXPECT_EQ(reports.texts[0].rfind("E2006022403 : The function has been executed before initialization", 0), 0u);
    EXPECT_EQ(reports.texts[1].rfind("E2006022404 : ", 0), 0u);
    reports.texts.clear();
    EXPECT_LT(CRICRS_Enter(nullptr), 0);
    EXPECT_LT(CRICRS_Leave(nullptr), 0);
    CRICRS_Destroy(nullptr);
    ASSERT_EQ(reports.texts.size(), 3u);
    for (const std::string& text : reports.texts) {
        EXPECT_TRUE(text.ends_with(" : NULL pointer is passed.")) << text;
    }
    alignas(8) uint8_t work[kCriCrsWorkSize];
    EXPECT_EQ(CRICRS_Create(work, kCriCrsWorkSize - 1), nullptr);
    CRICRS lock = CRICRS_Create(work, kCriCrsWorkSize);
    ASSERT_NE(lock, nullptr);
    EXPECT_EQ(CRICRS_Enter(lock), 0);
    EXPECT_EQ(CRICRS_Enter(lock), 0);  // the owning thread may enter again
    EXPECT_EQ(CRICRS_Leave(lock), 0);
    EXPECT_EQ(CRICRS_Leave(lock), 0);
    CRICRS_Destroy(lock);
}

}  // namespace
