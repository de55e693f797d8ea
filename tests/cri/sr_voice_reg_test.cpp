// Voice registers' buffers and the groups of voices that start together.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "cri/audio/sr_voice_reg.h"
#include "support/cri_report_capture.h"
#include "support/sr_graph_fixture.h"

namespace {

// A processing-side register with settable state and pending words.
struct FakeSlave : CriSrVoiceRegSyncMember {
    uint32_t SyncState() override { return state; }
    uint32_t SyncPending() override { return pending; }
    int32_t AttachSync(CriSrVocRegSync* s) override {
        if (refuse) return 0;
        attached.push_back(s);
        return 1;
    }
    void DetachSync(CriSrVocRegSync* s) override { detached.push_back(s); }
    uint32_t state = 0, pending = 0;
    bool refuse = false;
    std::vector<CriSrVocRegSync*> attached, detached;
};

using SrVoiceRegTest = SrGraphTest;

TEST_F(SrVoiceRegTest, BuffersAreRoundedAndAllocatedOncePerKind) {
    CriSrVoiceReg reg(heap, 0, true);
    ASSERT_EQ(reg.Init(), 1);
    CriReportCapture capture;
    ASSERT_EQ(reg.AllocBuffer(heap, 1, CriSrVoiceReg::kStatic), 1);
    EXPECT_EQ(reg.Control()->staticSize, 16u);
    void* first = reg.GetStaticBuffer();
    EXPECT_EQ(reg.AllocBuffer(heap, 64, CriSrVoiceReg::kStatic), 0);
    EXPECT_EQ(reg.GetStaticBuffer(), first);
    ASSERT_EQ(reg.AllocBuffer(heap, 100, CriSrVoiceReg::kDynamic), 1);
    EXPECT_EQ(reg.AllocBuffer(heap, 100, CriSrVoiceReg::kDynamic), 0);
    EXPECT_EQ(reg.AllocBuffer(heap, 100, 2), 0);
    EXPECT_EQ(capture.reports,
              (std::vector<std::string>{"E2009100700A:Some kind of error.", "E2009100701A:Some kind of error."}));
    reg.FreeBuffers();
    reg.Release();
}

TEST_F(SrVoiceRegTest, GrowingKeepsTheContentsAndAFailedGrowKeepsTheBuffer) {
    CriSrVoiceReg reg(heap, 0, true);
    ASSERT_EQ(reg.Init(), 1);
    CriReportCapture capture;
    EXPECT_EQ(reg.GrowDynamicBuffer(heap, 64), 0);
    EXPECT_TRUE(capture.Has("E2009100703A:Some kind of error."));
    ASSERT_EQ(reg.AllocBuffer(heap, 64, CriSrVoiceReg::kDynamic), 1);
    void* buffer = reg.GetDynamicBuffer();
    std::memset(buffer, 0x5A, 64);
    EXPECT_EQ(reg.GrowDynamicBuffer(heap, 32), 1);
    EXPECT_EQ(reg.GetDynamicBuffer(), buffer);
    EXPECT_EQ(reg.Control()->dynamicSize, 64u);
    // A heap with no room: the old buffer and size stay.
    alignas(8) static uint8_t tiny[512];
    CriHeap small = criHeap_Create(tiny, sizeof tiny);
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(reg.GrowDynamicBuffer(small, 4096), 0);
    EXPECT_EQ(reg.GetDynamicBuffer(), buffer);
    EXPECT_EQ(reg.Control()->dynamicBuffer, buffer);
    EXPECT_EQ(reg.Control()->dynamicSize, 64u);
    ASSERT_EQ(reg.GrowDynamicBuffer(heap, 200), 1);
    EXPECT_EQ(reg.Control()->dynamicSize, 208u);
    const auto* grown = static_cast<const uint8_t*>(reg.GetDynamicBuffer());
    for (int i = 0; i < 64; ++i) ASSERT_EQ(grown[i], 0x5A);
    reg.FreeBuffers();
    reg.Release();
}

TEST_F(SrVoiceRegTest, ASharingRegisterSeesTheOwnersBlocks) {
    CriSrVoiceReg master(heap, 3, true);
    ASSERT_EQ(master.Init(), 1);
    ASSERT_EQ(master.AllocBuffer(heap, 40, CriSrVoiceReg::kStatic), 1);
    CriSrVoiceRegShareInfo share;
    master.GetShareInfo(&share);
    CriSrVoiceReg slave(heap, 3, share);
    EXPECT_EQ(slave.Init(), 1);
    master.Parameters()->words[kCriSrVpPitch] = 1200;
    EXPECT_EQ(slave.Parameters()->words[kCriSrVpPitch], 1200u);
    EXPECT_EQ(slave.GetStaticBuffer(), master.GetStaticBuffer());
    slave.Release();  // not the owner: frees nothing
    master.FreeBuffers();
    master.Release();
}

TEST_F(SrVoiceRegTest, AGroupStartsOnceEveryOwnRegisterIsPrepared) {
    FakeSlave a, b;
    a.state = 3;
    b.state = 2;
    CriSrVocRegSync* sync = criSrVocRegSync_Create(heap, 7);
    ASSERT_NE(sync, nullptr);
    ASSERT_EQ(sync->AddRegister(&a), 1);
    ASSERT_EQ(sync->AddRegister(&b), 1);
    EXPECT_EQ(sync->CheckReady(), nullptr);  // not armed: nothing checked
    EXPECT_FALSE(sync->IsStarted());
    sync->Arm();
    EXPECT_EQ(sync->CheckReady(), &b);
    EXPECT_FALSE(sync->IsStarted());
    b.state = 3;
    EXPECT_EQ(sync->CheckReady(), nullptr);
    EXPECT_TRUE(sync->IsStarted());
    b.state = 2;
    EXPECT_EQ(sync->CheckReady(), nullptr);
    EXPECT_TRUE(sync->IsStarted());
    EXPECT_FALSE(sync->IsFinished());
    sync->RemoveRegister(&a);
    sync->RemoveRegister(&b);
    EXPECT_TRUE(sync->IsFinished());
    EXPECT_EQ(sync->References(), 1u);
    sync->Release();
}

TEST_F(SrVoiceRegTest, AGroupMadeFromAnotherJoinsItsRegisters) {
    FakeSlave a, b, c;
    CriSrVocRegSync* first = criSrVocRegSync_Create(heap, 1);
    for (FakeSlave* s : {&a, &b, &c}) first->AddRegister(s);
    CriSrVocRegSync* second = criSrVocRegSync_CreateFrom(heap, 2, first);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->References(), 4u);
    for (FakeSlave* s : {&a, &b, &c}) EXPECT_EQ(s->attached, std::vector<CriSrVocRegSync*>{second});
    // A joined register with a pending command holds the group back.
    second->Arm();
    b.pending = 1;
    EXPECT_EQ(second->CheckReady(), &b);
    // A join that fails undoes the others and gives no group.
    c.refuse = true;
    EXPECT_EQ(criSrVocRegSync_CreateFrom(heap, 3, first), nullptr);
    EXPECT_EQ(a.detached.size(), 1u);
    EXPECT_EQ(b.detached.size(), 1u);
}

}  // namespace
