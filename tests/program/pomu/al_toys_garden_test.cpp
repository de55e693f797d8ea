// The ball, box and horse in the sample tree's gardens: each garden makes the
// toys its save owns; the ball falls onto the garden's ground and rolls there,
// turning its orientation by its speed, and keeps it while it lies still;
// leaving the garden leaves no ball pointer behind.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "src/land/land_ground.h"
#include "port/byte_order.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/player/move_work.h"
#include "src/player/player.h"
#include "src/pomu/al_toy/al_ball.h"
#include "src/pomu/al_toy/al_box.h"
#include "src/pomu/al_toy/al_horse.h"
#include "src/pomu/al_world.h"
#include "src/pomu/garden_areas.h"
#include "src/pomu/pomu.h"
#include "src/pomu/pomu_mode.h"
#include "src/pomu/pomu_standins.h"
#include "src/sound/sound.h"
#include "tests/support/sample_scene.h"

namespace {

void ToysNoEffect(int32_t) {}

class ToysGardenTest : public sampletest::SampleTreeScene {
protected:
    void SetUp() override {
        SampleTreeScene::SetUp();
        if (HasFatalFailure()) return;
        // Tests before may leave registrations of freed tasks in the class
        // lists; these frames run the collision pass.
        CollisionResetAll();
        std::memset(GardenSaveData, 0, sizeof GardenSaveData);
        ResetGardenStandIns();
        AL_CurrentArea = AL_NextArea = AL_PreviousArea = kAreaNone;
        AL_GardenLoaded = 1;
        AL_ModeTask = nullptr;
        AL_EffectPlayer = ToysNoEffect;
        player_ = ObjectWork{};
        PlayerObjectWorks[0] = &player_;
    }
    void TearDown() override {
        FreeObjectTasks();
        SweepDeferredFree(0);
        PomuMainDestructor();
        FreeAllTasks();
        CollisionResetAll();
        PlayerObjectWorks[0] = nullptr;
        unsetenv("KORVALE_GARDEN_AREA");
        SampleTreeScene::TearDown();
    }
    void StartMode(const char* area) {
        setenv("KORVALE_GARDEN_AREA", area, 1);
        PomuMainConstructor();
        Task* task = CreateTaskWithWorks(kTaskWorkObject, 2, EmptyFunction, "pfo->exec.subprgmanager");
        ASSERT_NE(task, nullptr);
        for (int i = 0; i < 20 && task->objectWork->action != kModePlay; ++i) PomuMainExecTask(task);
        ASSERT_EQ(task->objectWork->action, kModePlay);
    }
    static void Step(int frames) {
        for (int i = 0; i < frames; ++i) {
            for (int32_t level = 0; level <= 5; ++level) ExecTaskLevel(level);
            CollisionPass();
            UpdateLandPolygonCache();
            SweepDeferredFree(0);
        }
    }
    // The toy registry entries of a kind.
    static int ToysOfKind(int32_t kind) {
        int n = 0;
        for (int i = 0; i < ALW_Capacity(kAlwToy); ++i) {
            ALW_Entry* e = ALW_EntryAt(kAlwToy, i);
            if (e != nullptr && e->task != nullptr && e->kind == kind) ++n;
        }
        return n;
    }
    ObjectWork player_{};
};

struct ToysGardenCase {
    const char* area;
    uint32_t bits;
    int balls, boxes, horses;
};
const ToysGardenCase kToysGardenCases[] = {
    {"1", 0x7F, 1, 1, 0},  // the neutral garden: ball 0x08, TV, box
    {"1", 0x37, 0, 1, 0},  // its ball bit clear
    {"2", 0x7F, 1, 0, 1},  // the hero garden: ball 0x10, horse
    {"2", 0x2F, 0, 0, 0},  // neither the hero ball nor the horse
};

class ToysGardenMakeTest : public ToysGardenTest, public ::testing::WithParamInterface<ToysGardenCase> {};

TEST_P(ToysGardenMakeTest, EachGardenMakesTheToysItsSaveOwns) {
    const ToysGardenCase& c = GetParam();
    byte_order::WriteLe32(GardenSaveData + 16, c.bits);
    StartMode(c.area);
    Step(2);
    EXPECT_EQ(ToysOfKind(kBallRegistryKind), c.balls);
    EXPECT_EQ(ToysOfKind(kBoxRegistryKind), c.boxes);
    EXPECT_EQ(ToysOfKind(kHorseRegistryKind), c.horses);
    EXPECT_EQ(ALO_BallTask != nullptr, c.balls == 1);
    EXPECT_EQ(ALO_BoxTask != nullptr, c.boxes == 1);
    // Leaving the garden frees its toys: no pointer is left behind.
    FreeObjectTasks();
    SweepDeferredFree(0);
    EXPECT_EQ(ALO_BallTask, nullptr);
    EXPECT_EQ(ALO_BallInWater, 0);
    EXPECT_EQ(ALO_BallRollingFast, 0);
    EXPECT_EQ(ALO_BoxTask, nullptr);
    EXPECT_EQ(ALW_Count(kAlwToy), 0);
}
INSTANTIATE_TEST_SUITE_P(Gardens, ToysGardenMakeTest, ::testing::ValuesIn(kToysGardenCases));

TEST_F(ToysGardenTest, TheBallRollsOnTheGroundByItsSpeedAndKeepsItsOrientationLyingStill) {
    byte_order::WriteLe32(GardenSaveData + 16, 0x08);
    StartMode("1");
    // The land's near lists follow a viewer over the ball's place.
    LandViewCameras[0] = {{-8.0f, 10.0f, -46.0f}, {0, 0, 0}};
    Step(120);  // it falls from its place and comes to rest on the ground
    Task* ball = ALO_BallTask;
    ASSERT_NE(ball, nullptr);
    ASSERT_NE(ball->objectWork->flags & kObjectOnGround, 0);
    MoveWork* m = GetMoveWork(ball);
    AlBallRoll* roll = AL_BallRollOf(ball);
    ASSERT_TRUE(m != nullptr && roll != nullptr);
    // Lying still: no roll, the orientation as it was.
    m->velocity = {0.0f, 0.0f, 0.0f};
    const VxMatrix before = roll->orientation;
    Step(1);
    EXPECT_EQ(roll->rollAngle, 0);
    EXPECT_EQ(std::memcmp(&before, &roll->orientation, sizeof before), 0);
    // Rolling along x: the angle its horizontal speed turns a ball of radius
    // 1.5 (speed / 1.5 radians), about the axis across its motion.
    m->velocity = {0.3f, 0.0f, 0.0f};
    Step(1);
    ASSERT_NE(ball->objectWork->flags & kObjectOnGround, 0);
    const float h = std::sqrt(m->velocity.x * m->velocity.x + m->velocity.z * m->velocity.z);
    EXPECT_GT(h, 0.25f);
    EXPECT_NEAR(float(roll->rollAngle), h / 1.5f * 65536.0f / 6.2831853f, 2.0f);
    EXPECT_NEAR(roll->rollAxis.z, 1.0f, 0.05f);
    EXPECT_NE(std::memcmp(&before, &roll->orientation, sizeof before), 0);
    // The ground slows it by 1 % a frame until it lies still again.
    const float vx = m->velocity.x;
    Step(1);
    EXPECT_LT(m->velocity.x, vx);
}

}  // namespace
