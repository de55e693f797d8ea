// The lobby's kindergarten gate over the sample tree, seen in an off-screen
// frame from in front of it: its own block, the two posts of its further
// trees beside it and the mat drawn 9 in front of it, and the chunk
// renderer's highlight flags cleared once the gate has been drawn.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "port/vx_angle.h"
#include "port/vx_object.h"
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
#include "tools/fixture/sample_garden_lobby.h"

namespace {

class LobbyGateKinDrawTest : public sampletest::GardenLobbyScene {
protected:
    // The gate's local point (x, y, z) in the world: turned by its y angle
    // about its place.
    static VxVector GatePoint(float x, float y, float z) {
        const AL_LobbyGateRow& row = AL_LobbyGates[kLobbyGateKinder];
        const float s = vxSin(row.angleY), c = vxCos(row.angleY);
        return {row.position.x + x * c + z * s, row.position.y + y, row.position.z - x * s + z * c};
    }
    // The pixels of the gate's local points seen from 40 out along the
    // diagonal in front of it, 15 up.
    std::vector<uint32_t> GatePixels(const std::vector<VxVector>& locals) {
        const VxVector gate = AL_LobbyGates[kLobbyGateKinder].position;
        const VxVector eye{gate.x + 40.0f, 15.0f, gate.z + 40.0f};
        const VxVector look{-40.0f, -10.0f, -40.0f};
        const std::vector<uint8_t> picture = ShootLobby(eye, look);
        std::vector<uint32_t> out;
        for (const VxVector& l : locals) out.push_back(PixelOfWorldPoint(picture, eye, look, GatePoint(l.x, l.y, l.z)));
        return out;
    }
};

// The gate's block (240, 150, 30), its posts (200, 110, 20) and its mat
// (250, 220, 120), lit by the stage light, which scales a colour but keeps
// its proportions: green to red 0.625, 0.55 and 0.88, blue to red 0.125, 0.1
// and 0.48.
bool GateKinHasRatios(const sampletest::LobbyRgb& c, float green, float blue) {
    if (c.r < 40) return false;
    const float g = float(c.g) / float(c.r), b = float(c.b) / float(c.r);
    return g > green - 0.035f && g < green + 0.035f && b > blue - 0.06f && b < blue + 0.06f;
}
bool GateKinIsBlock(const sampletest::LobbyRgb& c) { return GateKinHasRatios(c, 0.625f, 0.125f); }
bool GateKinIsPost(const sampletest::LobbyRgb& c) { return GateKinHasRatios(c, 0.55f, 0.1f); }
bool GateKinIsMat(const sampletest::LobbyRgb& c) { return GateKinHasRatios(c, 0.88f, 0.48f); }

TEST_F(LobbyGateKinDrawTest, TheGateItsPostsAndItsMatAreDrawnAndTheHighlightFlagsCleared) {
    ASSERT_NO_FATAL_FAILURE(EnterLobby(kLobbyKinderOpen));
    const float x = fixture::kSampleLobbyKinderPostX;
    const std::vector<uint32_t> pixels = GatePixels(
        {{0.0f, 15.0f, 5.0f}, {x, 12.0f, 1.0f}, {-x, 12.0f, 1.0f}, {0.0f, 0.11f, 9.0f}, {0.0f, 0.11f, 12.0f}});
    EXPECT_TRUE(GateKinIsBlock(sampletest::LobbyChannels(pixels[0]))) << std::hex << pixels[0];
    EXPECT_TRUE(GateKinIsPost(sampletest::LobbyChannels(pixels[1]))) << std::hex << pixels[1];
    EXPECT_TRUE(GateKinIsPost(sampletest::LobbyChannels(pixels[2]))) << std::hex << pixels[2];
    EXPECT_TRUE(GateKinIsMat(sampletest::LobbyChannels(pixels[3]))) << std::hex << pixels[3];
    EXPECT_TRUE(GateKinIsMat(sampletest::LobbyChannels(pixels[4]))) << std::hex << pixels[4];
    // The highlight flags were set for the gate only.
    EXPECT_EQ(VxDrawFlags & 0x2400u, 0u);
}

}  // namespace
