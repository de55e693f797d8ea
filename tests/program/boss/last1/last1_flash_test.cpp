// The defence flash's control, frame by frame: one flash at its first frame,
// a second contact refused until the control has ended (40 frames and its
// end), a spark on every third game frame while the timer is above 10 (ten in
// all), each 4 to 5 from the point lifted 2 along the direction; a flash
// started without a direction faces up; the work blocks all come back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "src/boss/last1/last1_flash.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "tests/support/level_tasks.h"
#include "tests/support/object_step_frame.h"

namespace last1_flash_test {

class Last1FlashTest : public ::testing::Test {
protected:
    void SetUp() override {
        frame_.Begin(0);
        BL1DefendMark = nullptr;
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        EXPECT_EQ(BL1DefendMark, nullptr);
        frame_.End();
    }
    // One game frame: every level's execs, then the frame counter.
    static void Frame() {
        ExecAllTaskLevels();
        SweepDeferredFree(0);
        ++GlobalFrameCounter;
    }
    // The sparks made during the last frame: those that have run at most once.
    static std::vector<Task*> FreshSparks() {
        std::vector<Task*> out;
        for (Task* t : stagetest::Tasks(3, "BL1DefendPikaExec"))
            if (t->objectWork != nullptr && t->objectWork->scale.z > 0.9f) out.push_back(t);
        return out;
    }
    sampletest::ObjectStepFrame frame_;
};

TEST_F(Last1FlashTest, ASecondContactWithinTheControlsFortyFramesShowsNoNewFlash) {
    const VxVector p = {10.0f, 20.0f, 30.0f}, d = {1.0f, 0.0f, 0.0f};
    Task* control = CreateBL1DefendCtl(&p, &d);
    ASSERT_NE(control, nullptr);
    // The flash comes with the control's first frame.
    Frame();
    ASSERT_NE(BL1DefendMark, nullptr);
    EXPECT_EQ(stagetest::CountTasks(3, "BL1DefendExec"), 1);
    // Frames 2 to 40 of the control, and the frame it ends on: refused.
    for (int f = 2; f <= 41; ++f) {
        SCOPED_TRACE(f);
        EXPECT_EQ(CreateBL1DefendCtl(&p, &d), nullptr);
        EXPECT_EQ(CreateBL1Defend(&p, &d, 0), nullptr);
        Frame();
        EXPECT_LE(stagetest::CountTasks(3, "BL1DefendExec"), 1);
        EXPECT_EQ(stagetest::CountTasks(3, "BL1DefendCtlExec"), 1);
    }
    // The control is gone with its mark: the next contact shows a flash.
    Frame();
    EXPECT_EQ(stagetest::CountTasks(3, "BL1DefendCtlExec"), 0);
    EXPECT_EQ(BL1DefendMark, nullptr);
    ASSERT_NE(CreateBL1DefendCtl(&p, &d), nullptr);
    Frame();
    EXPECT_NE(BL1DefendMark, nullptr);
}

TEST_F(Last1FlashTest, SparksComeEveryThirdFrameWhileTheTimerIsAboveTen) {
    const VxVector p = {0.0f, 50.0f, 0.0f}, d = {0.0f, 3.0f, 4.0f};
    // The control's first frame at game frame 1: its timer runs 40 down to
    // 11 on game frames 1 to 30; sparks on those divisible by 3.
    GlobalFrameCounter = 1;
    ASSERT_NE(CreateBL1DefendCtl(&p, &d), nullptr);
    int sparks = 0;
    for (int f = 1; f <= 45; ++f) {
        SCOPED_TRACE(f);
        Frame();
        const std::vector<Task*> fresh = FreshSparks();
        const bool want = f <= 30 && f % 3 == 0;
        ASSERT_EQ(fresh.size(), want ? 1u : 0u);
        if (!want) continue;
        ++sparks;
        // Q = P + 2 along the unit direction (0, 0.6, 0.8); the spark lies
        // 4 to 5 from Q, in the plane across the direction.
        const VxVector q = {0.0f, 50.0f + 1.2f, 1.6f};
        const VxVector s = fresh[0]->objectWork->pos;
        const float rx = s.x - q.x, ry = s.y - q.y, rz = s.z - q.z;
        const float r = std::sqrt(rx * rx + ry * ry + rz * rz);
        EXPECT_GE(r, 4.0f - 1e-3f);
        EXPECT_LT(r, 5.0f + 1e-3f);
        EXPECT_NEAR(rx * 0.0f + ry * 0.6f + rz * 0.8f, 0.0f, 1e-3f);
        // A spark starts at sprite 8, alpha 1 less one frame's fade, size 0.25 to 0.75.
        EXPECT_GE(fresh[0]->objectWork->scale.x, 0.25f);
        EXPECT_LT(fresh[0]->objectWork->scale.x, 0.75f);
    }
    EXPECT_EQ(sparks, 10);
}

TEST_F(Last1FlashTest, AFlashWithoutADirectionFacesUp) {
    const VxVector p = {0.0f, 0.0f, 0.0f};
    Task* control = CreateBL1DefendCtl(&p, nullptr);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->objectWork->scale.x, 0.0f);
    EXPECT_EQ(control->objectWork->scale.y, 1.0f);
    EXPECT_EQ(control->objectWork->scale.z, 0.0f);
    // Its sparks lie round the point lifted 2.0 straight up, level with it.
    GlobalFrameCounter = 3;
    Frame();
    const std::vector<Task*> fresh = FreshSparks();
    ASSERT_EQ(fresh.size(), 1u);
    EXPECT_NEAR(fresh[0]->objectWork->pos.y, 2.0f, 1e-3f);
    // A flash offset by flag 1 stands 2.0 back along the direction.
    FreeAllTasks();
    SweepDeferredFree(1);
    BL1DefendMark = nullptr;
    const VxVector d = {0.0f, 0.0f, 5.0f};
    Task* flash = CreateBL1Defend(&p, &d, 1);
    ASSERT_NE(flash, nullptr);
    EXPECT_NEAR(flash->objectWork->pos.z, -2.0f, 1e-5f);
    FreeAllTasks();
    SweepDeferredFree(1);
    BL1DefendMark = nullptr;
}

}  // namespace last1_flash_test
