// The garden's lobby over the sample tree, entered through the garden mode
// with the flags a test writes, and shot from a test camera: for tests that
// look at what the lobby draws.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "src/camera/camera.h"
#include "src/kernel/fade.h"
#include "src/kernel/task.h"
#include "src/land/land.h"
#include "src/player/player.h"
#include "src/pomu/garden_lobby.h"
#include "src/pomu/pomu_mode.h"
#include "src/pomu/pomu_standins.h"
#include "tests/support/sample_scene.h"

namespace sampletest {

// A frame pixel's red, green and blue.
struct LobbyRgb {
    int r, g, b;
};
inline LobbyRgb LobbyChannels(uint32_t c) { return {int((c >> 16) & 0xFF), int((c >> 8) & 0xFF), int(c & 0xFF)}; }

class GardenLobbyScene : public SampleTreeScene {
protected:
    void SetUp() override {
        SampleTreeScene::SetUp();
        if (HasFatalFailure()) return;
        setenv("KORVALE_GARDEN_AREA", "7", 1);
        std::memset(GardenSaveData, 0, sizeof GardenSaveData);
        ResetGardenStandIns();
        AL_CurrentArea = AL_NextArea = AL_PreviousArea = kAreaNone;
        AL_ModeTask = nullptr;
        AL_EffectPlayer = [](int32_t) {};
        player_ = ObjectWork{};
        PlayerObjectWorks[0] = &player_;
        PomuMainConstructor();
        // The garden counts as loaded: the mode goes straight to the area
        // with the flags the test wrote.
        AL_GardenLoaded = 1;
    }
    void TearDown() override {
        FreeObjectTasks();
        PomuMainDestructor();
        FreeAllTasks();
        PlayerObjectWorks[0] = nullptr;
        unsetenv("KORVALE_GARDEN_AREA");
        SampleTreeScene::TearDown();
    }
    // Writes the garden's flag word, runs the mode into the lobby and five
    // frames of every level. Call through ASSERT_NO_FATAL_FAILURE.
    void EnterLobby(uint32_t flags) {
        for (int i = 0; i < 4; ++i) GardenSaveData[kGardenFlagWordOffset + i] = uint8_t(flags >> (8 * i));
        Task* task = CreateTaskWithWorks(kTaskWorkObject, 2, EmptyFunction, "pfo->exec.subprgmanager");
        ASSERT_NE(task, nullptr);
        for (int i = 0; i < 20 && task->objectWork->action != kModePlay; ++i) PomuMainExecTask(task);
        ASSERT_EQ(task->objectWork->action, kModePlay);
        ASSERT_EQ(AL_CurrentArea, kAreaLobby);
        for (int i = 0; i < 5; ++i) {
            for (int32_t level = 0; level <= 5; ++level) ExecTaskLevel(level);
            UpdateLandPolygonCache();
            SweepDeferredFree(0);
        }
    }
    // The frame seen from `eye` along `look` by the test camera alone, without
    // the fade (dumped when KORVALE_GARDEN_PICTURE names a place).
    std::vector<uint8_t> ShootLobby(const VxVector& eye, const VxVector& look) {
        const int32_t cameras = CameraCountInUse;
        CameraCountInUse = 0;
        FadeColour = 0;
        const std::vector<uint8_t> picture = ShootFromTestCamera(eye, look);
        DumpPicturesWhenAsked("KORVALE_GARDEN_PICTURE", {&picture});
        CameraCountInUse = cameras;
        return picture;
    }
    ObjectWork player_{};
};

}  // namespace sampletest
