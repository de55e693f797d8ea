// The star field's task alone: a failed allocation at any point of its making
// leaves no task, no block and an empty global; a made field frees its star
// array and clears its global when freed, and a second creation gives the
// field that runs.
#include <gtest/gtest.h>

#include <cmath>

#include "src/boss/last2/last2_stars.h"
#include "src/camera/camera.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/land/land.h"

namespace last2_stars_test {

class Last2StarFieldTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        SetAllocationFailureAfter(-1);
        FreeAllTasks();
        SweepDeferredFree(1);
        LastBoss2StarFieldTask = nullptr;
        LandViewCameras[0] = {{0.0f, 0.0f, 0.0f}, {0, 0, 0}};
        held_ = GameBlocksHeld();
    }
    void TearDown() override {
        SetAllocationFailureAfter(-1);
        FreeAllTasks();
        SweepDeferredFree(1);
        LastBoss2StarFieldTask = nullptr;
    }
    size_t held_ = 0;
};

TEST_F(Last2StarFieldTest, AFailedAllocationLeavesNoFieldAndNoBlock) {
    int made = 0;
    for (int allowed = 0; allowed < 8; ++allowed) {
        SCOPED_TRACE(allowed);
        SetAllocationFailureAfter(allowed);
        Task* t = CreateLastBoss2StarField();
        SetAllocationFailureAfter(-1);
        if (t == nullptr) {
            EXPECT_EQ(LastBoss2StarFieldTask, nullptr);
            SweepDeferredFree(1);
            EXPECT_EQ(GameBlocksHeld(), held_);
            continue;
        }
        ++made;
        EXPECT_EQ(LastBoss2StarFieldTask, t);
        const StarFieldWork* w = BL2StarFieldWork(t);
        ASSERT_NE(w, nullptr);
        EXPECT_NE(w->stars, nullptr);
        EXPECT_EQ(w->count, kBL2StarCount);
        FreeTask(t);
        SweepDeferredFree(1);
        EXPECT_EQ(LastBoss2StarFieldTask, nullptr);
        EXPECT_EQ(GameBlocksHeld(), held_);
    }
    // Some limits let it be made, the lowest do not.
    EXPECT_GT(made, 0);
    EXPECT_LT(made, 8);
}

TEST_F(Last2StarFieldTest, ASecondCreationGivesTheRunningField) {
    Task* t = CreateLastBoss2StarField();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(CreateLastBoss2StarField(), t);
    // Centred 500 along -z from the view at the origin.
    EXPECT_EQ(t->objectWork->pos.x, 0.0f);
    EXPECT_EQ(t->objectWork->pos.z, -500.0f);
}

// The anchor lies 500 ahead of the view, along the look the camera's angles
// were taken from.
TEST_F(Last2StarFieldTest, TheAnchorLiesFiveHundredAlongTheViewsLook) {
    const VxVector looks[] = {{1.0f, 0.0f, 0.0f},  {-1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f},
                              {0.0f, 0.0f, -1.0f}, {0.0f, 0.5f, -1.0f}, {0.6f, -0.8f, 0.3f}};
    for (const VxVector& look : looks) {
        SCOPED_TRACE(look.x * 100 + look.y * 10 + look.z);
        int32_t ax = 0, ay = 0;
        VxVector v = look;
        CameraAnglesFromVector(&v, &ax, &ay);
        const VxVector eye = {30.0f, -20.0f, 10.0f};
        LandViewCameras[0] = {eye, {ax, ay, 0}};
        VxVector a{};
        GetViewAnchorPoint(&a, 0);
        const float n = std::sqrt(look.x * look.x + look.y * look.y + look.z * look.z);
        EXPECT_NEAR(a.x, eye.x + 500.0f * look.x / n, 0.5f);
        EXPECT_NEAR(a.y, eye.y + 500.0f * look.y / n, 0.5f);
        EXPECT_NEAR(a.z, eye.z + 500.0f * look.z / n, 0.5f);
    }
}

}  // namespace last2_stars_test
