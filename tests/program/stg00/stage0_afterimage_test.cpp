// The hero's spin-ball afterimages in the sample demo of stage 0 (played as
// the hero, seen through camera 0): while he charges and rolls, the frames
// show the ball model in the colours of entries 0 and 1 (ball_a, ball_b) of
// his own effect list, the sample tree's "V_EFFTEX"; none shows in the
// first walk, before any spin.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "src/kernel/task.h"
#include "src/player/player.h"
#include "tests/support/model_scene.h"
#include "tests/support/sample_scene.h"
#include "tests/support/stage_exit.h"
#include "tests/support/stage_frame.h"
#include "tools/fixture/sample_hero_effects.h"
#include "tools/fixture/sample_stage0_road.h"

namespace {

class Stage0AfterimageTest : public sampletest::SampleTreeScene {
protected:
    // Pixels of a frame within 8 of either ball colour of the hero's list.
    int BallPixels(const std::vector<uint8_t>& frame) const {
        const uint32_t a = fixture::HeroEffectColourWord(fixture::HeroEffectFile::Hero, 0);
        const uint32_t b = fixture::HeroEffectColourWord(fixture::HeroEffectFile::Hero, 1);
        int n = 0;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) {
                const uint32_t c = Pixel(frame, x, y) & 0xFFFFFFu;
                if (modeltest::Near(c, a, 8) || modeltest::Near(c, b, 8)) ++n;
            }
        return n;
    }
};

TEST_F(Stage0AfterimageTest, TheHerosChargeAndRollShowHisListsBallColours) {
    ASSERT_TRUE(StartStageDemo("stg00", 0, 0));
    const int walk = fixture::kStage0DemoFirstWalk / 2;
    const int spinEnd = fixture::kStage0DemoChargeStart + fixture::kStage0DemoChargeHeld + 30;
    int walkPixels = -1, spinPixels = 0, spinFrames = 0;
    for (int step = 0; step <= spinEnd; ++step) {
        stagetest::StageFrame();
        const ObjectWork* o = PlayerObjectWorks[0];
        ASSERT_NE(o, nullptr);
        const bool spinning = step >= fixture::kStage0DemoChargeStart && (o->action == 3 || o->action == 4);
        if (step != walk && !spinning) continue;
        ClearFrame();
        DisplayAllTasks();
        const int n = BallPixels(Frame());
        if (step == walk) {
            walkPixels = n;
        } else {
            ++spinFrames;
            if (n > spinPixels) spinPixels = n;
        }
    }
    stagetest::LeaveStage();
    EXPECT_EQ(walkPixels, 0);
    EXPECT_GT(spinFrames, 10);
    EXPECT_GT(spinPixels, 300);
}

}  // namespace
