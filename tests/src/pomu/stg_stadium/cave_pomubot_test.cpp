// The cave's Pomubot: made at its place with its motion started on entry 0,
// the motion loops without end, the controller is freed once and a task
// without one frees nothing.
#include "src/pomu/stg_stadium/cave_pomubot.h"

#include <gtest/gtest.h>

#include "port/vx_motion.h"
#include "port/vx_motionctl.h"
#include "port/vx_object.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "tests/support/low_object.h"
#include "tests/support/object_kernel_hooks.h"

namespace {

class CavePomubotTest : public ::testing::Test {
protected:
    void SetUp() override {
        hooks_.Install();
        FreeAllTasks();
        SweepDeferredFree(1);
        // A still motion of ten frames; entry 0 wraps from 8 back to 0 at one
        // frame a step; entry 1 is never asked for.
        *motion_ = VxMotion{};
        motion_->frameCount = 10;
        table_[0] = MotionTableEntry{};
        table_[0].motion = motion_.get();
        table_[0].loopMode = kMotionLoopWrap;
        table_[0].next = -1;
        table_[0].start = 0.0f;
        table_[0].end = 8.0f;
        table_[0].speed = 1.0f;
        table_[1] = table_[0];
        table_[1].start = 5.0f;
        CavePomubotDataOverride[kCavePomubotModel] = node_.get();
        CavePomubotDataOverride[kCavePomubotMotions] = table_.data();
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        SetAllocationFailureAfter(-1);
        CavePomubotDataOverride[kCavePomubotModel] = nullptr;
        CavePomubotDataOverride[kCavePomubotMotions] = nullptr;
        hooks_.Restore();
    }
    static Task* TaskOf(const ObjectWork* o) {
        for (int level = 0; level < kTaskLevelCount; ++level) {
            Task* head = TaskLevelHeads[level];
            if (head == nullptr) continue;
            Task* t = head;
            do {
                if (t->objectWork == o) return t;
                t = t->next;
            } while (t != nullptr && t != head);
        }
        return nullptr;
    }

    sampletest::ObjectKernelHooks hooks_;
    // Records that data references point to lie below 4 GiB.
    lowtest::LowObject<VxMotion> motion_;
    lowtest::LowVector<MotionTableEntry> table_ = lowtest::LowVector<MotionTableEntry>(2);
    lowtest::LowObject<VxObject> node_;
};

TEST_F(CavePomubotTest, MadeAtItsPlaceWithEntryZeroStarted) {
    ObjectWork* o = AL_CreateCavePomubot(0.0f, 0.0f, 3.0f);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->pos.x, 0.0f);
    EXPECT_EQ(o->pos.y, 0.0f);
    EXPECT_EQ(o->pos.z, 3.0f);
    EXPECT_EQ(o->ang.y, 0);
    Task* task = TaskOf(o);
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(task, TaskLevelHeads[3]);
    EXPECT_STREQ(task->name, "CavePomubotExec");
    EXPECT_EQ(task->exec, CavePomubotExec);
    EXPECT_EQ(task->display, CavePomubotDisplay);
    EXPECT_EQ(task->destructor, CavePomubotDestructor);
    const auto* control = reinterpret_cast<const MotionControl*>(task->userWork);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->index, 0);
    EXPECT_EQ(control->motion, motion_.get());
    EXPECT_EQ(control->frame, 0.0f);
}

TEST_F(CavePomubotTest, TheMotionLoopsWithoutEnd) {
    ObjectWork* o = AL_CreateCavePomubot(0.0f, 0.0f, 3.0f);
    ASSERT_NE(o, nullptr);
    Task* task = TaskOf(o);
    ASSERT_NE(task, nullptr);
    const auto* control = reinterpret_cast<const MotionControl*>(task->userWork);
    // A started controller's first step plays no frame; then one frame a
    // step, back to 0 on reaching 8: after n steps the frame is (n - 1) mod 8,
    // and the end is seen on every eighth step after the first.
    for (int n = 1; n <= 2000; ++n) {
        task->exec(task);
        ASSERT_EQ(control->frame, float((n - 1) % 8)) << n;
        ASSERT_EQ(control->index, 0) << n;
        ASSERT_EQ(HasMotionControlLooped(control), n > 1 && (n - 1) % 8 == 0 ? 1 : 0) << n;
    }
}

TEST_F(CavePomubotTest, TheControllerIsFreedOnceAndATaskWithoutOneFreesNothing) {
    ObjectWork* o = AL_CreateCavePomubot(0.0f, 0.0f, 3.0f);
    ASSERT_NE(o, nullptr);
    Task* task = TaskOf(o);
    ASSERT_NE(task, nullptr);
    ASSERT_NE(task->userWork, nullptr);
    const size_t queued = GameBlocksQueued();
    CavePomubotDestructor(task);
    EXPECT_EQ(task->userWork, nullptr);
    EXPECT_EQ(GameBlocksQueued(), queued + 1);
    // Again, and as the task goes: nothing more is freed, nothing steps.
    CavePomubotDestructor(task);
    EXPECT_EQ(GameBlocksQueued(), queued + 1);
    CavePomubotExec(task);
    CavePomubotDisplay(task);
}

TEST_F(CavePomubotTest, WithoutMemoryForTheControllerNoFigureIsLeft) {
    ObjectWork* first = AL_CreateCavePomubot(0.0f, 0.0f, 3.0f);
    ASSERT_NE(first, nullptr);
    const size_t held = GameBlocksHeld();
    FreeTask(TaskOf(first));
    SweepDeferredFree(1);
    const size_t blocksOfOne = held - GameBlocksHeld();
    ASSERT_GE(blocksOfOne, 1u) << "at least the controller";
    // Every allocation but the last one the figure needs succeeds.
    SetAllocationFailureAfter(int32_t(blocksOfOne) - 1);
    EXPECT_EQ(AL_CreateCavePomubot(0.0f, 0.0f, 3.0f), nullptr);
    SetAllocationFailureAfter(-1);
    FreeAllTasks();
    SweepDeferredFree(1);
    EXPECT_EQ(GameBlocksHeld(), held - blocksOfOne);
    EXPECT_EQ(TaskLevelHeads[3], nullptr);
}

}  // namespace
