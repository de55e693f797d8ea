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
#include "tests/support/garden_lobby_scene.h"
#include "tests/support/render_fixture.h"
#include "tests/support/sample_scene.h"

namespace {

class LobbyDrawTest : public sampletest::GardenLobbyScene {
protected:
    // The kindergarten gate's middle seen from 40 out along the diagonal.
    uint32_t GatePixel() {
        const VxVector gate = AL_LobbyGates[kLobbyGateKinder].position;
        const VxVector eye{gate.x + 40.0f, 15.0f, gate.z + 40.0f};
        const VxVector look{-40.0f, 0.0f, -40.0f};
        const std::vector<uint8_t> picture = ShootLobby(eye, look);
        return PixelOfWorldPoint(picture, eye, look, {gate.x, 15.0f, gate.z});
    }
};

// The sample's kindergarten gate is an orange block (240, 150, 30).
bool IsKinderGate(const sampletest::LobbyRgb& c) { return c.r > c.b + 80 && c.g > c.b + 40 && c.r > c.g; }

TEST_F(LobbyDrawTest, TheKindergartenGateStandsInVariantOne) {
    ASSERT_NO_FATAL_FAILURE(EnterLobby(kLobbyKinderOpen));
    ASSERT_NE(AL_CurrentModuleRow, nullptr);
    EXPECT_STREQ(AL_CurrentModuleRow->name, "PomuStgLobby00K");
    const uint32_t pixel = GatePixel();
    EXPECT_TRUE(IsKinderGate(sampletest::LobbyChannels(pixel))) << std::hex << pixel;
}

TEST_F(LobbyDrawTest, ANewGardensLobbyHasNoKindergartenGate) {
    ASSERT_NO_FATAL_FAILURE(EnterLobby(0));
    ASSERT_NE(AL_CurrentModuleRow, nullptr);
    EXPECT_STREQ(AL_CurrentModuleRow->name, "PomuStgLobby000");
    const uint32_t pixel = GatePixel();
    EXPECT_FALSE(IsKinderGate(sampletest::LobbyChannels(pixel))) << std::hex << pixel;
}

}  // namespace
