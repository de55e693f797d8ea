// The race camera over the sample tree's beginner course (kind 0, its camera
// file "PomuRaceCamBegSwm.bin"): the game cameras show the race's rows through
// their user layers, the opening hands over to the countdown after 866 frames
// (beat 62), row 0 then takes the file's four cells in order, each on a frame
// on which the player's racer has reached its trigger (chase and parallel
// around the waiting racer, the moving camera for its 120 steps, the fixed
// one), and at the results it frames the podium.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/crt.h"
#include "port/byte_order.h"
#include "src/camera/camera.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/land/landcoll.h"
#include "src/object/objects.h"
#include "src/player/player.h"
#include "src/pomu/al_garden_save.h"
#include "src/pomu/pomu_data.h"
#include "src/pomu/pomu_mode.h"
#include "src/pomu/pomu_standins.h"
#include "src/pomu/pomu_work.h"
#include "src/pomu/stg_race/race_camera.h"
#include "src/pomu/stg_race/race_master.h"
#include "src/kernel/memory.h"
#include "tests/support/garden_save_file.h"
#include "tests/support/sample_scene.h"

namespace {

constexpr size_t kRaceCamTestSlotBase = 2660;

void RaceCamTestNoEffect(int32_t) {}

// A frame on which row 0 took a cell.
struct RaceCamCellTaken {
    int frame;
    int cell;
    float progress;         // the player's racer's progress at the frame's end
    float progressTwoBack;  // two frames before (the manager may run before or after the racer)
    VxVector racer;
    VxVector eye, target;
};

class RaceCameraCourseTest : public sampletest::SampleTreeScene {
protected:
    void SetUp() override {
        SampleTreeScene::SetUp();
        if (HasFatalFailure()) return;
        setenv("KORVALE_GARDEN_AREA", "4", 1);
        setenv("KORVALE_RACE", "0,0,0", 1);
        AL_EffectPlayer = RaceCamTestNoEffect;
    }
    void TearDown() override {
        FreeObjectTasks();
        PomuMainDestructor();
        FreeAllTasks();
        PlayerObjectWorks[0] = nullptr;
        unsetenv("KORVALE_GARDEN_AREA");
        unsetenv("KORVALE_RACE");
        SampleTreeScene::TearDown();
    }
    ObjectWork player_{};
};

TEST_F(RaceCameraCourseTest, TheRowsFollowTheCourseFileFromTheOpeningToThePodium) {
    FreeObjectTasks();
    PomuMainDestructor();
    FreeAllTasks();
    CollisionResetAll();
    // One child of garden 1 at home in slot 0: the player's racer.
    std::memset(GardenSaveData, 0, sizeof GardenSaveData);
    uint8_t* s = GardenSaveData + kRaceCamTestSlotBase;
    s[128] = kPomuKindChild;
    s[129] = 1;
    s[132] = 0xFF;
    s[1080] = 1;
    byte_order::WriteLe16(s + 64, 300);
    byte_order::WriteLe16(s + 60, 900);
    crt::srand(7);
    gardenfile::ResetGardenMode();
    player_ = ObjectWork{};
    PlayerObjectWorks[0] = &player_;
    PomuMainConstructor();
    gardenfile::PlaceGardenRecord(GardenSaveData);
    ASSERT_NE(gardenfile::RunGardenModeToPlay(), nullptr);
    ASSERT_EQ(AL_CurrentArea, kAreaRace);

    int countdownAt = -1;
    int podiumFrom = -1;
    int podiumReachedAt = -1;
    bool layersShown = true;
    int lastCell = -1;
    float progressBack[2] = {0.0f, 0.0f};  // one and two frames back
    std::vector<RaceCamCellTaken> taken;
    VxVector eyeBeforeCell2{};
    for (int frame = 0; frame < 20000; ++frame) {
        for (int32_t level = 0; level <= 5; ++level) ExecTaskLevel(level);
        CollisionPass();
        UpdateLandPolygonCache();
        SweepDeferredFree(0);
        const int32_t state = ALR_RaceState();
        if (state == kRaceStateDone) break;
        if (RaceCameraTask == nullptr) continue;
        const RaceCameraRow& r0 = RaceCameraRows[0];
        for (int c = 0; c < kCameraCount; ++c) {
            const CameraBlock& b = CameraBlocks[c];
            if (b.modes[b.top].function != &ALR_CameraUserBlock) layersShown = false;
        }
        if (countdownAt < 0 && state == kRaceStateCountdown) countdownAt = frame;
        const PomuWork* w = PomuWorkOf(RacerTable[0].task);
        const float progress = w != nullptr ? w->courseProgress : 0.0f;
        if (r0.function == static_cast<RaceCameraFunction>(ALR_CameraFollowCells) && r0.cell != lastCell) {
            if (r0.cell == 2 && !taken.empty()) eyeBeforeCell2 = taken.back().eye;
            taken.push_back({frame, r0.cell, progress, progressBack[1], w != nullptr ? w->object.pos : VxVector{},
                             r0.block.eye, r0.block.target});
            lastCell = r0.cell;
        }
        if (r0.function == static_cast<RaceCameraFunction>(ALR_CameraFollowCells) && r0.cell == 1)
            taken.back().eye = r0.block.eye;  // the moving camera's latest place
        if (r0.function == static_cast<RaceCameraFunction>(ALR_CameraPodium)) {
            if (podiumFrom < 0) podiumFrom = frame;
            if (podiumReachedAt < 0 && r0.block.eye.x == -103.0f && r0.block.eye.y == -19.5f &&
                r0.block.eye.z == -550.0f)
                podiumReachedAt = frame;
        }
        progressBack[1] = progressBack[0];
        progressBack[0] = progress;
    }

    EXPECT_TRUE(layersShown);
    // The manager is made by the loader on frame 0 and runs from frame 1:
    // 1 + 341 + 62 + 436 + 25 frames of opening.
    EXPECT_NEAR(countdownAt, 866, 3);
    // The four cells in order, one a frame, each once its trigger was reached.
    const float triggers[4] = {0.0f, 8.0f, 15.0f, 22.0f};
    ASSERT_EQ(taken.size(), 4u);
    for (size_t i = 0; i < taken.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(taken[i].cell, int(i));
        EXPECT_GE(taken[i].progress, triggers[i]);
        if (i > 0) {
            EXPECT_GT(taken[i].frame, taken[i - 1].frame);
            // Taken as the trigger was reached.
            EXPECT_LT(taken[i].progressTwoBack, triggers[i]);
        }
    }
    // Cell 0 on the first frame of following (the opening's last phase hands
    // the rows over the frame after the countdown starts), the racers still on
    // the line: target the racer raised by 3, the camera (0, 6, 18) from it.
    EXPECT_EQ(taken[0].frame, countdownAt + 2);
    EXPECT_NEAR(taken[0].target.x, taken[0].racer.x, 1e-3f);
    EXPECT_NEAR(taken[0].target.y, taken[0].racer.y + 3.0f, 1e-3f);
    EXPECT_NEAR(taken[0].target.z, taken[0].racer.z, 1e-3f);
    EXPECT_NEAR(taken[0].eye.y, taken[0].racer.y + 9.0f, 1e-3f);
    EXPECT_NEAR(taken[0].eye.z, taken[0].racer.z + 18.0f, 1e-3f);
    // Cell 1: the moving camera from (300, -10, -260) by (-0.05, 0, -0.1) for
    // 120 frames (0x10078's low 16 bits), at (294, -10, -272) by cell 2.
    ASSERT_GT(taken[2].frame - taken[1].frame, 120);
    EXPECT_NEAR(taken[1].target.x, 285.0f, 1e-4f);
    EXPECT_NEAR(eyeBeforeCell2.x, 294.0f, 1e-2f);
    EXPECT_NEAR(eyeBeforeCell2.y, -10.0f, 1e-4f);
    EXPECT_NEAR(eyeBeforeCell2.z, -272.0f, 1e-2f);
    // Cell 2: the fixed camera.
    EXPECT_NEAR(taken[2].eye.x, 275.0f, 1e-4f);
    EXPECT_NEAR(taken[2].eye.y, -8.0f, 1e-4f);
    EXPECT_NEAR(taken[2].eye.z, -370.0f, 1e-4f);
    // The podium shot at its place within 501 frames.
    ASSERT_GE(podiumFrom, 0);
    ASSERT_GE(podiumReachedAt, 0);
    EXPECT_LE(podiumReachedAt - podiumFrom, 501);
}

}  // namespace
