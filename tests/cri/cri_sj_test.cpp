// The engine's stream joints: the unified joint, the ring joint and the mediator
// that presents a joint through the stream library's interface.
#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <vector>

#include "cri/base/cri_heap.h"
#include "cri/base/cri_sj.h"
#include "cri/base/cri_sj_mediator.h"
#include "support/cri_report_capture.h"

namespace {

struct JointTest : ::testing::Test {
    void SetUp() override {
        criHeap_Initialize();
        heap = criHeap_Create(arena.data(), static_cast<int32_t>(arena.size()));
    }
    void TearDown() override { criHeap_Finalize(); }
    alignas(8) std::vector<uint8_t> arena = std::vector<uint8_t>(256 * 1024);
    CriHeap heap = nullptr;
};

TEST_F(JointTest, RingGivesTheWholeRingAfterResetAndRunsIntoTheExtraArea) {
    CriSjRbf* rbf = criSjRbf_CreateOnHeapDefault(heap, 1024, 64, 16);
    ASSERT_NE(rbf, nullptr);
    CriSj* sj = &rbf->base;
    EXPECT_STREQ(sj->className, "CriSjRbf");
    uint8_t* buffer = rbf->ring.buffer;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(buffer) % 16, 0u);

    CriSjChunk c;
    criSj_GetChunk(sj, 0, 2000, &c);
    EXPECT_EQ(c.data, buffer);
    EXPECT_EQ(c.size, 1024u);
    // Put back all but 1,000 bytes of data, consume them: W = R = 1,000.
    criSj_CommitData(sj, &c, 1000);
    EXPECT_EQ(criSj_GetNumData(sj, 1), 1000);
    EXPECT_EQ(criSj_GetNumData(sj, 0), 24);
    CriSjChunk d;
    criSj_GetAllData(sj, &d);
    criSj_ReleaseData(sj, &d, 1000);
    EXPECT_EQ(criSj_GetNumData(sj, 0), 1024);

    // At W = 1,000 a free chunk may run 64 bytes past the ring end: at most 88.
    criSj_GetAllFree(sj, &c);
    EXPECT_EQ(c.data, buffer + 1000);
    ASSERT_EQ(c.size, 88u);
    for (uint32_t i = 0; i < c.size; ++i) c.data[i] = static_cast<uint8_t>(i + 1);
    criSj_CommitData(sj, &c, 88);
    // The 64 bytes written past the ring end appear at the ring start.
    for (uint32_t i = 0; i < 64; ++i) ASSERT_EQ(buffer[i], static_cast<uint8_t>(24 + i + 1)) << i;
    EXPECT_EQ(criSj_GetNumData(sj, 2), 0);
    criSj_Destroy(sj);
}

TEST_F(JointTest, RingUngetsOnlyTheLastChunkTaken) {
    CriSjRbf* rbf = criSjRbf_CreateOnHeapDefault(heap, 1024, 64, 8);
    CriSj* sj = &rbf->base;
    CriSjChunk first, second;
    criSj_GetChunk(sj, 0, 100, &first);
    criSj_GetChunk(sj, 0, 100, &second);
    EXPECT_EQ(criSj_GetNumData(sj, 0), 824);
    criSj_UngetChunk(sj, 0, &first);  // not the last one taken
    EXPECT_EQ(criSj_GetNumData(sj, 0), 824);
    CriSjChunk next;
    criSj_GetChunk(sj, 0, 10, &next);
    EXPECT_EQ(next.data, second.data + 100);
    criSj_UngetChunk(sj, 0, &next);
    criSj_UngetChunk(sj, 0, &second);
    EXPECT_EQ(criSj_GetNumData(sj, 0), 924);
    criSj_GetChunk(sj, 0, 10, &next);
    EXPECT_EQ(next.data, second.data);
    criSj_Destroy(sj);
}

TEST_F(JointTest, UnifiedJointInUnitModeKeepsChunksWhole) {
    CriSjUni* uni = criSjUni_CreateOnHeapDefault(heap, 0, 4);
    ASSERT_NE(uni, nullptr);
    CriSj* sj = &uni->base;
    EXPECT_EQ(criSjUni_GetNumFreeNodes(uni), 4);
    uint8_t bytes[300];
    CriSjChunk a{bytes, 100}, b{bytes + 100, 100};
    criSj_PutChunk(sj, 1, &a);
    criSj_PutChunk(sj, 1, &b);  // adjacent, but units do not join
    EXPECT_EQ(criSjUni_GetNumFreeNodes(uni), 2);
    EXPECT_EQ(criSj_GetNumData(sj, 1), 200);
    CriSjChunk c;
    criSj_GetChunk(sj, 1, 50, &c);  // smaller than the first chunk: nothing
    EXPECT_EQ(c.data, nullptr);
    EXPECT_EQ(c.size, 0u);
    EXPECT_EQ(criSj_GetNumData(sj, 1), 200);
    criSj_GetChunk(sj, 1, 150, &c);
    EXPECT_EQ(c.data, bytes);
    EXPECT_EQ(c.size, 100u);
    criSj_Reset(sj);
    EXPECT_EQ(criSjUni_GetNumFreeNodes(uni), 4);
    EXPECT_EQ(criSj_GetNumData(sj, 1), 0);
    criSj_Destroy(sj);
}

TEST_F(JointTest, UnifiedJointInStreamModeSplitsAndJoins) {
    CriSjUni* uni = criSjUni_CreateOnHeapDefault(heap, 1, 4);
    CriSj* sj = &uni->base;
    uint8_t bytes[300];
    CriSjChunk a{bytes, 100}, b{bytes + 100, 100};
    criSj_PutChunk(sj, 1, &a);
    criSj_PutChunk(sj, 1, &b);
    EXPECT_EQ(criSjUni_GetNumFreeNodes(uni), 3);  // one chunk of 200
    CriSjChunk head;
    criSj_GetChunk(sj, 1, 30, &head);
    EXPECT_EQ(head.data, bytes);
    EXPECT_EQ(head.size, 30u);
    criSj_UngetChunk(sj, 1, &head);  // restores the one chunk
    EXPECT_EQ(criSjUni_GetNumFreeNodes(uni), 3);
    CriSjChunk all;
    criSj_GetAllData(sj, &all);
    EXPECT_EQ(all.data, bytes);
    EXPECT_EQ(all.size, 200u);
    criSj_Destroy(sj);
}

TEST_F(JointTest, UnifiedJointReportsAndCountsAChunkDroppedForLackOfNodes) {
    CriSjUni* uni = criSjUni_CreateOnHeapDefault(heap, 0, 2);
    CriSj* sj = &uni->base;
    uint8_t bytes[30];
    CriReportCapture capture;
    for (int i = 0; i < 3; ++i) {
        CriSjChunk c{bytes + 10 * i, 10};
        criSj_PutChunk(sj, 1, &c);
    }
    EXPECT_EQ(criSj_GetNumData(sj, 1), 20);
    EXPECT_EQ(uni->droppedChunks, 1u);
    EXPECT_EQ(capture.reports.size(), 1u);
    criSj_Destroy(sj);
}

TEST_F(JointTest, CreationWithoutRoomIsReported) {
    CriReportCapture capture;
    alignas(8) uint8_t small[256];
    CriHeap tiny = criHeap_CreateUnlocked(small, sizeof small);
    EXPECT_EQ(criSjRbf_CreateOnHeapDefault(tiny, 1024, 64, 8), nullptr);
    EXPECT_TRUE(capture.Has("E09021703B:Failed to allocate memory."));
    EXPECT_EQ(criSjUni_CreateOnHeapDefault(tiny, 1, 100), nullptr);
    EXPECT_TRUE(capture.Has("E09021217B:Failed to allocate memory."));
}

TEST_F(JointTest, MediatorPresentsAJointThroughTheStreamInterface) {
    CriSjRbf* rbf = criSjRbf_CreateOnHeapDefault(heap, 256, 0, 8);
    CriSj* sj = &rbf->base;
    alignas(8) uint8_t work[kSjMediatorWorkSize];
    SjMediator* m = criSjMediator_Create(work, sizeof work);
    ASSERT_NE(m, nullptr);
    SJ stream = &m->base;
    const uint8_t identifier[16] = {0x36, 0x76, 0x01, 0x47, 0x1C, 0x6D, 0xDE, 0x4E,
                                    0xA2, 0x5C, 0xB3, 0xE8, 0x66, 0xB1, 0x3C, 0x0D};
    EXPECT_EQ(std::memcmp(SJ_GetIdentifier(stream), identifier, 16), 0);
    int32_t length = -1;
    EXPECT_EQ(SJ_TestChunk(stream, 1, 10, &length), 0);  // nothing wrapped yet
    EXPECT_EQ(length, 0);
    criSjMediator_SetSj(m, sj);

    CriSjChunk c;
    criSj_GetChunk(sj, 0, 40, &c);
    std::iota(c.data, c.data + 40, uint8_t{1});
    criSj_CommitData(sj, &c, 40);
    // Asking for more than is there: 0, the present length, the joint unchanged.
    EXPECT_EQ(SJ_TestChunk(stream, 1, 100, &length), 0);
    EXPECT_EQ(length, 40);
    EXPECT_EQ(criSj_GetNumData(sj, 1), 40);
    EXPECT_EQ(criSj_GetNumData(sj, 0), 216);
    EXPECT_EQ(SJ_TestChunk(stream, 1, 40, &length), 1);
    EXPECT_EQ(SJ_GetNumData(stream, 1), 40);

    SjChunk chunk;
    SJ_GetChunk(stream, 1, 16, &chunk);
    ASSERT_EQ(chunk.length, 16);
    EXPECT_EQ(chunk.data[0], 1);
    SJ_PutChunk(stream, 0, &chunk);
    EXPECT_EQ(criSj_GetNumData(sj, 1), 24);
    EXPECT_EQ(criSj_GetNumData(sj, 0), 232);

    CriReportCapture capture;
    EXPECT_EQ(criSjMediator_Create(work, kSjMediatorWorkSize - 1), nullptr);
    EXPECT_TRUE(capture.Has("E2008010702:Insufficient work area."));
    EXPECT_EQ(criSjMediator_Create(nullptr, 64), nullptr);
    EXPECT_TRUE(capture.Has("E2008010701:Null pointer is passed."));
    criSj_Destroy(sj);
}

}  // namespace
