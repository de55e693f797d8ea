// The lobby over the sample tree: with the kindergarten open its gate stands
// on the ground of variant 1, seen in an off-screen frame; a new garden's
// lobby (variant 0) has none there.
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
#include "tests/support/render_fixture.h"
#include "tests/support/sample_scene.h"

namespace {

void LobbyDrawNoEffect(int32_t) {}

struct LobbyDrawRgb {
    int r, g, b;
};
LobbyDrawRgb LobbyDrawChannels(uint32_t c) { return {int((c >> 16) & 0xFF), int((c >> 8) & 0xFF), int(c & 0xFF)}; }

class LobbyDrawTest : public sampletest::SampleTreeScene {
protected:
    void SetUp() override {
        SampleTreeScene::SetUp();
        if (HasFatalFailure()) return;
        setenv("KORVALE_GARDEN_AREA", "7", 1);
        std::memset(GardenSaveData, 0, sizeof GardenSaveData);
        ResetGardenStandIns();
        AL_CurrentArea = AL_NextArea = AL_PreviousArea = kAreaNone;
        AL_ModeTask = nullptr;
        AL_EffectPlayer = LobbyDrawNoEffect;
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
    // The kindergarten gate's middle seen from 40 out along the diagonal.
    uint32_t GatePixel() {
        const VxVector gate = AL_LobbyGates[kLobbyGateKinder].position;
        const VxVector eye{gate.x + 40.0f, 15.0f, gate.z + 40.0f};
        const VxVector look{-40.0f, 0.0f, -40.0f};
        const int32_t cameras = CameraCountInUse;
        CameraCountInUse = 0;
        FadeColour = 0;
        const std::vector<uint8_t> picture = ShootFromTestCamera(eye, look);
        sampletest::DumpPicturesWhenAsked("KORVALE_GARDEN_PICTURE", {&picture});
        CameraCountInUse = cameras;
        return PixelOfWorldPoint(picture, eye, look, {gate.x, 15.0f, gate.z});
    }
    ObjectWork player_{};
};

// The sample's kindergarten gate is an orange block (240, 150, 30).
bool IsKinderGate(const LobbyDrawRgb& c) { return c.r > c.b + 80 && c.g > c.b + 40 && c.r > c.g; }

TEST_F(LobbyDrawTest, TheKindergartenGateStandsInVariantOne) {
    EnterLobby(kLobbyKinderOpen);
    ASSERT_NE(AL_CurrentModuleRow, nullptr);
    EXPECT_STREQ(AL_CurrentModuleRow->name, "PomuStgLobby00K");
    const uint32_t pixel = GatePixel();
    EXPECT_TRUE(IsKinderGate(LobbyDrawChannels(pixel))) << std::hex << pixel;
}

TEST_F(LobbyDrawTest, ANewGardensLobbyHasNoKindergartenGate) {
    EnterLobby(0);
    ASSERT_NE(AL_CurrentModuleRow, nullptr);
    EXPECT_STREQ(AL_CurrentModuleRow->name, "PomuStgLobby000");
    const uint32_t pixel = GatePixel();
    EXPECT_FALSE(IsKinderGate(LobbyDrawChannels(pixel))) << std::hex << pixel;
}

}  // namespace
