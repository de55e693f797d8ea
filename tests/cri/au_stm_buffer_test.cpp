// The streaming block pool: sharing by data rate, reads to the end, stealing from
// the richest stream, and blocks given back twice.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "cri/audio/au_stm_buffer.h"
#include "support/cri_report_capture.h"
#include "support/sr_graph_fixture.h"

namespace {

struct AuStmBufferTest : SrGraphTest {
    void TearDown() override {
        for (CriAuStmBuffer* s : streams) criAuStmBuffer_Destroy(s);
        criAuStmBufferPool_Destroy(pool);
        SrGraphTest::TearDown();
    }
    void MakePool(int32_t blocks, int32_t size = 2048) {
        pool = criAuStmBufferPool_Create(heap, blocks, size, 0.5f, 1.0f);
        ASSERT_NE(pool, nullptr);
    }
    // Streams made in reverse, so the pool's list (newest first) holds them in `rates` order.
    void MakeStreams(const std::vector<float>& rates) {
        streams.assign(rates.size(), nullptr);
        for (size_t i = rates.size(); i-- > 0;) streams[i] = criAuStmBuffer_Create(pool);
        for (size_t i = 0; i < rates.size(); ++i) criAuStmBuffer_SetRate(streams[i], rates[i]);
    }
    CriAuStmBufferPool* pool = nullptr;
    std::vector<CriAuStmBuffer*> streams;
};

TEST_F(AuStmBufferTest, BlocksAreSharedByDataRate) {
    MakePool(10);
    MakeStreams({128000, 64000, 64000});
    EXPECT_EQ(streams[0]->share, 5);
    EXPECT_EQ(streams[1]->share, 3);
    EXPECT_EQ(streams[2]->share, 2);
    // Threshold of a share of 3: (1 block + half a block) at 8,000 bytes a second.
    EXPECT_FLOAT_EQ(streams[1]->threshold, (2048 + 1024) / 8000.0f);
    EXPECT_FLOAT_EQ(streams[2]->threshold, 1024 / 8000.0f);
}

TEST_F(AuStmBufferTest, TooFewBlocksWarnOfUnderrun) {
    MakePool(2);
    CriReportCapture capture;
    MakeStreams({64000, 64000, 64000});
    EXPECT_EQ(streams[0]->share, 1);
    EXPECT_EQ(streams[1]->share, 1);
    EXPECT_EQ(streams[2]->share, 0);
    EXPECT_EQ(capture.reports.back(), "W2007020613:Buffer underrun. (Increase streaming buffer size.)");
}

TEST_F(AuStmBufferTest, ReadsStopAtTheEndAndTheBlockGoesBack) {
    MakePool(4, 64);
    MakeStreams({8000});
    CriAuStmBuffer* s = streams[0];
    ASSERT_EQ(criAuStmBuffer_SetSource(s, nullptr, 1000, 100), 1);
    CriAuStmBlock* a = criAuStmBuffer_RequestRead(s);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->position, 1000);
    EXPECT_EQ(a->length, 64u);
    criAuStmBuffer_PutReqReadBlock(s, a);
    CriAuStmBlock* b = criAuStmBuffer_RequestRead(s);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->position, 1064);
    EXPECT_EQ(b->length, 36u);
    criAuStmBuffer_PutReqReadBlock(s, b);
    EXPECT_EQ(criAuStmBufferPool_CountFree(pool), 2);
    EXPECT_EQ(criAuStmBuffer_RequestRead(s), nullptr);
    EXPECT_EQ(criAuStmBufferPool_CountFree(pool), 2);
    criAuStmBuffer_CompleteRequests(s);
    EXPECT_TRUE(criAuStmBuffer_IsReadComplete(s));
    EXPECT_FLOAT_EQ(criAuStmBuffer_GetBufferedTime(s), 100 * 8 / 8000.0f);
    EXPECT_EQ(criAuStmBuffer_GetConsumeBlock(s), a);
    EXPECT_EQ(s->position, 1064);
}

TEST_F(AuStmBufferTest, AFullPoolTakesFromTheRichestStream) {
    MakePool(3, 100);
    MakeStreams({8000, 0});
    // The inactive stream holds data: its time counts 2^31 s, so it gives first.
    CriAuStmBuffer* idle = streams[1];
    criAuStmBuffer_SetSource(idle, nullptr, 0, 1000);
    CriAuStmBlock* held[2];
    for (CriAuStmBlock*& h : held) {
        h = criAuStmBuffer_RequestRead(idle);
        criAuStmBuffer_PutReqReadBlock(idle, h);
    }
    criAuStmBuffer_CompleteRequests(idle);
    EXPECT_EQ(criAuStmBuffer_GetBufferedTime(idle), 2147483648.0f);
    CriAuStmBuffer* s = streams[0];
    criAuStmBuffer_SetSource(s, nullptr, 0, 1000);
    ASSERT_NE(criAuStmBuffer_RequestRead(s), nullptr);  // the last free block
    EXPECT_EQ(criAuStmBuffer_RequestRead(s), held[1]);  // taken from the idle stream's tail
    EXPECT_EQ(criAuStmBuffer_GetFilledBytes(idle), 100);
    idle->hold = 1;
    EXPECT_EQ(criAuStmBuffer_RequestRead(s), nullptr);
    criAuStmBufferPool_ReturnBlock(pool, held[1]);
}

TEST_F(AuStmBufferTest, ABlockGivenBackTwiceIsReportedAndListedOnce) {
    MakePool(3, 64);
    CriAuStmBlock* b = criAuStmBufferPool_GetBlock(pool, nullptr);
    CriReportCapture capture;
    criAuStmBufferPool_ReturnBlock(pool, b);
    EXPECT_TRUE(capture.reports.empty());
    criAuStmBufferPool_ReturnBlock(pool, b);
    EXPECT_EQ(capture.reports, std::vector<std::string>{"E2007020606:Some kind of error."});
    std::set<CriAuStmBlock*> taken;
    while (CriAuStmBlock* t = criAuStmBufferPool_GetBlock(pool, nullptr)) ASSERT_TRUE(taken.insert(t).second);
    EXPECT_EQ(taken.size(), 3u);
    for (CriAuStmBlock* t : taken) criAuStmBufferPool_PutBlock(pool, t);
    // A damaged guard is reported; the block still goes back.
    CriAuStmBlock* d = criAuStmBufferPool_GetBlock(pool, nullptr);
    d->data[-32] = 0;
    criAuStmBufferPool_PutBlock(pool, d);
    EXPECT_EQ(capture.reports.back(), "E2007020607:Some kind of error.");
    EXPECT_EQ(criAuStmBufferPool_CountFree(pool), 3);
}

TEST_F(AuStmBufferTest, UrgencyFollowsTheMinimumAndTheThreshold) {
    MakePool(4, 1000);
    MakeStreams({8000});  // share 4: threshold (2 x 1,000 + 500) / 1,000 = 2.5 s
    CriAuStmBuffer* s = streams[0];
    criAuStmBuffer_SetSource(s, nullptr, 0, 100000);
    criAuStmBuffer_UpdateUrgency(s);
    EXPECT_EQ(s->urgent, 1u);  // 0 s < max(1.0, 0.5 x 1)
    for (int i = 0; i < 2; ++i) criAuStmBuffer_PutReqReadBlock(s, criAuStmBuffer_RequestRead(s));
    criAuStmBuffer_CompleteRequests(s);
    criAuStmBuffer_UpdateUrgency(s);
    EXPECT_EQ(s->urgent, 1u);  // 2 s, not above 2.5
    criAuStmBuffer_PutReqReadBlock(s, criAuStmBuffer_RequestRead(s));
    criAuStmBuffer_CompleteRequests(s);
    criAuStmBuffer_UpdateUrgency(s);
    EXPECT_EQ(s->urgent, 0u);
}

}  // namespace
