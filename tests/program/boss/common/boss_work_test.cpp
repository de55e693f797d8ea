// The common boss record: its slots, its extra area, its freeing, the target
// point, and creation when memory runs short (record, caption).
#include <gtest/gtest.h>

#include <cstdint>

#include "port/vx_motionctl.h"
#include "port/vx_texlist.h"
#include "src/boss/common/boss_common.h"
#include "src/kernel/memory.h"
#include "src/player/move_work.h"
#include "src/kernel/task.h"
#include "tests/support/low_object.h"

namespace {

bool AllZero(const void* data, size_t size) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i) {
        if (bytes[i] != 0) return false;
    }
    return true;
}

class BossWorkTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        baseline_ = GameBlocksHeld();
        boss_ = CreateTask(2, EmptyFunction, "boss");
        ASSERT_NE(boss_, nullptr);
        boss_->destructor = FreeBossWork;  // as every boss's destructor does
    }
    void TearDown() override {
        SetAllocationFailureAfter(-1);
        FreeAllTasks();
        SweepDeferredFree(1);
        EXPECT_EQ(GameBlocksHeld(), baseline_) << "nothing left behind";
    }
    size_t baseline_ = 0;
    Task* boss_ = nullptr;
};

TEST_F(BossWorkTest, TheRecordWithMovementFillsTheUserAndVelocitySlots) {
    BossWork* work = CreateBossWorkWithMove(boss_);
    ASSERT_NE(work, nullptr);
    EXPECT_EQ(reinterpret_cast<void*>(boss_->userWork), work);
    ASSERT_NE(work->move, nullptr);
    EXPECT_EQ(reinterpret_cast<void*>(boss_->velocityWork), work->move);
    ASSERT_NE(work->motion, nullptr);
    EXPECT_TRUE(AllZero(work->motion, sizeof(MotionControl)));
    EXPECT_EQ(work->extra, nullptr);
    EXPECT_EQ(work->gauge, nullptr);
    EXPECT_EQ(work->health, 0.0f);

    void* extra = AllocBossExtraWork(work, 196);
    ASSERT_NE(extra, nullptr);
    EXPECT_EQ(work->extra, extra);
    EXPECT_TRUE(AllZero(extra, 196));
    EXPECT_EQ(AllocBossExtraWork(nullptr, 28), nullptr);

    FreeBossWork(boss_);
    EXPECT_EQ(work->extra, nullptr);
    EXPECT_EQ(work->motion, nullptr);
    EXPECT_EQ(work->move, nullptr);
    EXPECT_EQ(boss_->velocityWork, nullptr);
    EXPECT_EQ(reinterpret_cast<void*>(boss_->userWork), work) << "the record goes with the task";
}

TEST_F(BossWorkTest, WithoutMovementTheVelocitySlotStaysEmpty) {
    BossWork* work = CreateBossWork(boss_, 0);
    ASSERT_NE(work, nullptr);
    EXPECT_EQ(work->move, nullptr);
    EXPECT_EQ(boss_->velocityWork, nullptr);
    EXPECT_NE(work->motion, nullptr);
    FreeBossWork(boss_);
    FreeBossWork(nullptr);
}

TEST_F(BossWorkTest, ARecordThatCannotBeCompletedLeavesNothing) {
    // Allocations in order: the record, the movement work, the motion area.
    for (int allowed = 0; allowed < 3; ++allowed) {
        SetAllocationFailureAfter(allowed);
        EXPECT_EQ(CreateBossWorkWithMove(boss_), nullptr) << allowed;
        SetAllocationFailureAfter(-1);
        EXPECT_EQ(boss_->userWork, nullptr) << allowed;
        EXPECT_EQ(boss_->velocityWork, nullptr) << allowed;
    }
    FreeTask(boss_);
}

TEST_F(BossWorkTest, TheTargetPointIsThePositionPlusTheOffset) {
    BossWork* work = CreateBossWork(boss_, 0);
    ASSERT_NE(work, nullptr);
    SetBossTargetPoint(work, VxVector{10.0f, -20.0f, 30.5f}, VxVector{0.0f, 40.0f, -0.5f});
    EXPECT_EQ(work->target.x, 10.0f);
    EXPECT_EQ(work->target.y, 20.0f);
    EXPECT_EQ(work->target.z, 30.0f);
    SetBossTargetPoint(nullptr, VxVector{1, 1, 1}, VxVector{1, 1, 1});
}

TEST_F(BossWorkTest, TheGaugeReadsTheMaximumOnceFromTheHealthField) {
    BossWork* work = CreateBossWork(boss_, 0);
    ASSERT_NE(work, nullptr);
    work->health = 4.0f;
    work->gauge = CreateBossPowerGauge(boss_, &work->health);
    ASSERT_NE(work->gauge, nullptr);
    work->health = 2.0f;
    for (int i = 0; i < 41 + 160; ++i) ExecTaskLevel(2);
    EXPECT_EQ(BossPowerGaugeState(work->gauge), 2) << "the fill goes to the maximum of 4.0";
    ExecTaskLevel(2);
    EXPECT_NEAR(BossPowerGaugeLength(work->gauge), 127.6f, 0.01f) << "then follows the health";
}

TEST_F(BossWorkTest, ACaptionThatCannotBeCompletedLeavesNothing) {
    // What the descriptor's 32-bit references point to lies below 4 GiB.
    lowtest::LowVector<BossTitleGlyph> glyphs{{700, 20, 30, 5, 32, 32}, {1, 20, 30, 5, 32, 32}, {2, 20, 30, 5, 32, 32}};
    lowtest::LowVector<BossTitleGlyph> sub{{710, 16, 16, 1, 16, 16}, {1, 16, 16, 1, 16, 16}};
    lowtest::LowObject<VxTexlist> list(VxTexlist{nullptr, 0});
    const BossTitleDescriptor descriptor{glyphs.data(), 3,          12,     20,     sub.data(), 2,       1,
                                         360,           list.get(), 320.0f, 240.0f, 1.5f,       0x22FF22};
    FreeTask(boss_);
    SweepDeferredFree(1);
    const size_t before = GameBlocksHeld();
    // Task and work, the record, the second strip's copy and child, the main copy.
    for (int allowed = 0; allowed < 7; ++allowed) {
        SetAllocationFailureAfter(allowed);
        Task* caption = CreateBossTitle(nullptr, &descriptor);
        SetAllocationFailureAfter(-1);
        if (caption != nullptr) {
            EXPECT_GE(allowed, 6) << "made with only " << allowed << " allocations";
            FreeTask(caption);
        }
        EXPECT_EQ(BossTitleTask, nullptr);
        EXPECT_EQ(BossTitleTexlist, nullptr);
        SweepDeferredFree(1);
        EXPECT_EQ(GameBlocksHeld(), before) << allowed;
    }
    Task* caption = CreateBossTitle(nullptr, &descriptor);
    ASSERT_NE(caption, nullptr);
    const BossTitleDescriptor* record = BossTitleRecord();
    ASSERT_NE(record, nullptr);
    EXPECT_NE(record->glyphs.get(), glyphs.data()) << "a copy";
    EXPECT_EQ(record->glyphs[1].texture, 701u);
    EXPECT_EQ(record->glyphs[2].texture, 701u);
    EXPECT_EQ(record->glyphs[0].delay, 20);
    EXPECT_EQ(record->subGlyphs[1].texture, 711u);
    EXPECT_EQ(record->subGlyphs[1].delay, 1) << "no override on the second strip";
    EXPECT_EQ(record->scale, 1.0f);
    // Centred with one trailing space: 3 x (20 + 12) = 96 wide, from 272; the
    // first glyph (30 high) stands on 240.
    EXPECT_EQ(caption->objectWork->pos.x, 272.0f);
    EXPECT_EQ(caption->objectWork->pos.y, 210.0f);
    EXPECT_EQ(caption->objectWork->spare, 360);
}

}  // namespace
