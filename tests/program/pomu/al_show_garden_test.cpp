// A dance in the sample tree's neutral garden, with the garden's tasks and
// collision pass running: the dancer's own dance floor keeps the dance going,
// and the dance ends on its own when the floor's lifetime runs out.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/player/player.h"
#include "src/pomu/al_behavior.h"
#include "src/pomu/al_creature.h"
#include "src/pomu/al_show.h"
#include "src/pomu/al_world.h"
#include "src/pomu/pomu.h"
#include "src/pomu/pomu_mode.h"
#include "src/pomu/pomu_standins.h"
#include "src/pomu/pomu_work.h"
#include "src/sound/sound.h"
#include "tests/support/sample_scene.h"

namespace {

void ShowGardenNoEffect(int32_t) {}

class ShowGardenTest : public sampletest::SampleTreeScene {
protected:
    void SetUp() override {
        SampleTreeScene::SetUp();
        if (HasFatalFailure()) return;
        std::memset(GardenSaveData, 0, sizeof GardenSaveData);
        ResetGardenStandIns();
        AL_CurrentArea = AL_NextArea = AL_PreviousArea = kAreaNone;
        AL_GardenLoaded = 1;
        AL_ModeTask = nullptr;
        AL_EffectPlayer = ShowGardenNoEffect;
        player_ = ObjectWork{};
        player_.pos = {200.0f, 0.0f, 200.0f};  // far from the dancer
        PlayerObjectWorks[0] = &player_;
        setenv("KORVALE_GARDEN_AREA", "1", 1);
        PomuMainConstructor();
        Task* task = CreateTaskWithWorks(kTaskWorkObject, 2, EmptyFunction, "pfo->exec.subprgmanager");
        ASSERT_NE(task, nullptr);
        for (int i = 0; i < 20 && task->objectWork->action != kModePlay; ++i) PomuMainExecTask(task);
        ASSERT_EQ(task->objectWork->action, kModePlay);
    }
    void TearDown() override {
        FreeObjectTasks();
        SweepDeferredFree(0);
        PomuMainDestructor();
        FreeAllTasks();
        PlayerObjectWorks[0] = nullptr;
        unsetenv("KORVALE_GARDEN_AREA");
        SampleTreeScene::TearDown();
    }
    static void Step(int frames) {
        for (int i = 0; i < frames; ++i) {
            for (int32_t level = 0; level <= 5; ++level) ExecTaskLevel(level);
            CollisionPass();
            UpdateLandPolygonCache();
            SweepDeferredFree(0);
        }
    }
    ObjectWork player_{};
    PomuData data_{};
};

TEST_F(ShowGardenTest, TheDancersOwnFloorKeepsTheDanceUntilItsLifetimeRunsOut) {
    data_ = PomuData{};
    data_.kind = kPomuKindChild;
    data_.genes.applied = 1;
    reinterpret_cast<uint8_t*>(&data_)[355] = 0x08;  // dance 3 only
    const VxVector at{-8.0f, 2.0f, -46.0f};
    Task* dancer = CreatePomu(&data_, 0, nullptr, &at, 0);
    ASSERT_NE(dancer, nullptr);
    LandViewCameras[0] = {{-8.0f, 10.0f, -46.0f}, {0, 0, 0}};
    Step(60);  // it lands and settles
    ASSERT_EQ(AL_StartDanceShow(dancer), 1);
    ASSERT_EQ(AL_CurrentBehavior(dancer), AL_BehaviorDance3);
    Task* floor = PomuWorkOf(dancer)->fieldTask;
    ASSERT_NE(floor, nullptr);
    const int lifetime = floor->objectWork->spare;
    ASSERT_GE(lifetime, 1800);
    ASSERT_LE(lifetime, 4200);
    // A second show of the kind is refused while the dancer stands in its
    // floor.
    Step(2);
    EXPECT_EQ(AL_StartDanceShow(dancer), 0);
    Step(lifetime - 12);
    EXPECT_EQ(AL_CurrentBehavior(dancer), AL_BehaviorDance3);
    Step(20);
    EXPECT_NE(AL_CurrentBehavior(dancer), AL_BehaviorDance3);
}

}  // namespace
