// A duel stage over the sample tree: the user and the stage's opponent as
// players 0 and 1, with what the duel stages' module tests share: a player's
// place and health, a pixel's channels, the loaded set's entry count, a frame
// shot with the stage's own cameras and fade set aside, and the check that
// two runs from one seed end alike.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/crt.h"
#include "port/vx_math.h"
#include "src/camera/camera.h"
#include "src/kernel/fade.h"
#include "src/object/objects.h"
#include "src/player/player.h"
#include "src/stagecommon/stage_skeleton.h"
#include "tests/support/sample_scene.h"
#include "tests/support/stage_frame.h"

namespace duelscene {

// A player's place and health at the end of a run.
struct Fighter {
    VxVector pos;
    float health;
};
inline Fighter FighterOf(int player) { return {PlayerObjectWorks[player]->pos, PlayerWorks[player]->health}; }

struct Rgb {
    int r, g, b;
};
inline Rgb Channels(uint32_t c) { return {int((c >> 16) & 0xFF), int((c >> 8) & 0xFF), int(c & 0xFF)}; }

// The entry count at the head of the set data the stage loaded (0 with none).
inline uint32_t SetEntries() {
    const void* data = StageFrameNow.setData;
    if (data == nullptr) return 0;
    uint32_t count = 0;
    std::memcpy(&count, data, sizeof count);
    return count;
}

class DuelStageScene : public sampletest::SampleTreeScene {
protected:
    // A frame from the test camera at `eye` along `look`, the stage's own
    // cameras left out and the fade clear for that frame.
    std::vector<uint8_t> Shoot(const VxVector& eye, const VxVector& look) {
        const int32_t cameras = CameraCountInUse;
        CameraCountInUse = 0;
        FadeColour = 0;
        std::vector<uint8_t> frame = ShootFromTestCamera(eye, look);
        CameraCountInUse = cameras;
        return frame;
    }
    // Two runs of 3,600 undrawn steps, each from the seed 0xDEAD0CAB with the
    // stage started by `start` for `user`, end with both players at the same
    // places and health.
    static void ExpectTwoRunsFromOneSeedEndAlike(bool (*start)(int8_t), int8_t user) {
        Fighter end[2][2];
        for (auto& run : end) {
            crt::srand(0xDEAD0CABu);
            ASSERT_TRUE(start(user));
            {
                stagetest::UndrawnFrames undrawn;
                stagetest::StageFrames(3600);
            }
            ASSERT_NE(PlayerObjectWorks[0], nullptr);
            ASSERT_NE(PlayerObjectWorks[1], nullptr);
            run[0] = FighterOf(0);
            run[1] = FighterOf(1);
            UnloadStage();
        }
        for (int p = 0; p < 2; ++p) {
            SCOPED_TRACE(p);
            EXPECT_EQ(end[0][p].pos.x, end[1][p].pos.x);
            EXPECT_EQ(end[0][p].pos.y, end[1][p].pos.y);
            EXPECT_EQ(end[0][p].pos.z, end[1][p].pos.z);
            EXPECT_EQ(end[0][p].health, end[1][p].health);
        }
    }
};

}  // namespace duelscene
