// Small animals seen in off-screen frames: the kind's model drawn 1.0 below
// the animal's point (1.2 while carried), and a used animal that vanishes only
// after 200 frames off the screen, never while it is seen.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "src/camera/camera.h"
#include "src/kernel/task.h"
#include "src/player/player.h"
#include "src/pomu/al_animal.h"
#include "src/pomu/al_garden_save.h"
#include "src/pomu/al_util.h"
#include "src/pomu/al_world.h"
#include "src/pomu/pomu_mode.h"
#include "tests/support/colour_chunk_square.h"
#include "tests/support/sample_scene.h"

namespace {

class AnimalDrawTest : public sampletest::SampleTreeScene {
protected:
    void SetUp() override {
        SampleTreeScene::SetUp();
        if (HasFatalFailure()) return;
        player_ = ObjectWork{};
        PlayerObjectWorks[0] = &player_;
        AL_CurrentArea = AL_NextArea = kAreaNeutralGarden;
        ALW_ClearAll();
        for (const void*& o : AL_AnimalModelOverride) o = nullptr;
    }
    void TearDown() override {
        for (const void*& o : AL_AnimalModelOverride) o = nullptr;
        FreeAllTasks();
        SweepDeferredFree(0);
        ALW_ClearAll();
        PlayerObjectWorks[0] = nullptr;
        AL_CurrentArea = AL_NextArea = AL_PreviousArea = kAreaNone;
        SampleTreeScene::TearDown();
    }
    ObjectWork player_{};
};

uint32_t AnimalChannel(uint32_t argb, int shift) { return (argb >> shift) & 0xFF; }
bool AnimalRed(uint32_t argb) { return AnimalChannel(argb, 16) > 100 && AnimalChannel(argb, 8) < 80; }

TEST_F(AnimalDrawTest, TheKindsModelHangsOneBelowItsPointAndLowerWhileCarried) {
    modeltest::ColourChunkSquare red(1.0f, 0xFF2020u);
    AL_AnimalModelOverride[6] = &red.node;
    const VxVector eye = {0.0f, 0.0f, 10.0f}, look = {0.0f, 0.0f, -1.0f};
    struct Row {
        bool carried;
        float bottom;  // the square's lower edge: -1 - 1.0, carried -1 - 1.2
    };
    for (const Row& row : {Row{false, -2.0f}, Row{true, -2.2f}}) {
        SCOPED_TRACE(row.carried);
        const VxVector at = {0.0f, 0.0f, 0.0f};
        Task* animal = AL_CreateMinimal(6, &at, 0, nullptr, nullptr);
        ASSERT_NE(animal, nullptr);
        if (row.carried) animal->objectWork->flags |= kAlCarried;
        const std::vector<uint8_t> frame = ShootFromTestCamera(eye, look);
        EXPECT_TRUE(AnimalRed(PixelOfWorldPoint(frame, eye, look, {0.0f, row.bottom + 0.05f, 0.0f})));
        EXPECT_FALSE(AnimalRed(PixelOfWorldPoint(frame, eye, look, {0.0f, row.bottom - 0.05f, 0.0f})));
        EXPECT_FALSE(AnimalRed(PixelOfWorldPoint(frame, eye, look, {0.0f, row.bottom + 2.05f, 0.0f})));
        FreeTask(animal);
        SweepDeferredFree(0);
    }
}

TEST_F(AnimalDrawTest, AUsedAnimalVanishesOnlyAfterTwoHundredFramesOffTheScreen) {
    const VxVector at = {0.0f, 0.0f, 50.0f};
    Task* animal = AL_CreateMinimal(2, &at, 0, nullptr, nullptr);
    ASSERT_NE(animal, nullptr);
    AL_AnimalWork* w = AL_AnimalWorkOf(animal);
    ASSERT_NE(w, nullptr);
    // The game camera looks down -z: from z 62 the animal is straight ahead,
    // from z 0 it lies 50 behind.
    CameraState camera{};
    CameraState* saved = CameraStates[0];
    const int32_t savedCurrent = CameraCurrent;
    CameraStates[0] = &camera;
    CameraCurrent = 0;
    camera.look = {0.0f, 0.0f, -1.0f};
    auto place = [&camera](bool seen) {
        camera.eye = {0.0f, 1.0f, seen ? 62.0f : 0.0f};
        PlaceTestCamera(camera.eye, camera.look);
    };
    // Not used yet: off the screen for long, it stays.
    place(false);
    for (int i = 0; i < 400; ++i) AL_MinimalDisplay(animal);
    EXPECT_EQ(w->object.action, kAnimalRoam);
    w->used = 1;
    // Seen every other frame for 1,000 frames: never gone.
    for (int i = 0; i < 1000; ++i) {
        place(i % 2 == 0);
        AL_MinimalDisplay(animal);
    }
    EXPECT_EQ(w->object.action, kAnimalRoam);
    // Seen once, then 199 frames away: still there; the 200th ends it.
    place(true);
    AL_MinimalDisplay(animal);
    EXPECT_EQ(w->timeout, 200);
    place(false);
    for (int i = 0; i < 199; ++i) AL_MinimalDisplay(animal);
    EXPECT_EQ(w->object.action, kAnimalRoam);
    AL_MinimalDisplay(animal);
    EXPECT_EQ(w->object.action, kAnimalVanish);
    animal->exec(animal);
    EXPECT_EQ(animal->exec, FreeTask);
    CameraStates[0] = saved;
    CameraCurrent = savedCurrent;
}

}  // namespace
