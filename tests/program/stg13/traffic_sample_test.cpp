// Stage 13's traffic over the sample tree: the sample's manager fills its
// route with three cars that keep their spacing as they drive, seen in an
// off-screen picture (the cars' green along the route).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "src/kernel/game_flow.h"
#include "src/kernel/mode.h"
#include "src/player/player.h"
#include "src/stg13/stg13.h"
#include "src/kernel/task.h"
#include "src/kernel/task_display.h"
#include "tests/support/sample_scene.h"
#include "tools/fixture/sample_stage13_traffic.h"

namespace {

class TrafficSampleTest : public sampletest::SampleTreeScene {
protected:
    // The x of the middle of every run of green pixels along the route's line
    // (the cars' near sides at height 8).
    std::vector<float> CarCentres(const std::vector<uint8_t>& picture, const VxVector& eye, const VxVector& look) {
        std::vector<float> centres;
        float runStart = -1.0f, last = -1.0f;
        for (float x = fixture::kStage13TrafficStart - 100.0f; x <= fixture::kStage13TrafficEnd + 100.0f; x += 2.0f) {
            int px = 0, py = 0;
            ProjectWorldPoint(eye, look, {x, 8.0f, fixture::kStage13TrafficZ + 13.0f}, &px, &py);
            bool green = false;
            if (px >= 0 && px < 640 && py >= 0 && py < 480) {
                const uint32_t c = Pixel(picture, px, py);
                const int r = int((c >> 16) & 0xFF), g = int((c >> 8) & 0xFF), b = int(c & 0xFF);
                // The cars' green, under up to half of the stage's violet fog.
                green = g > r + 15 && g > b + 15;
            }
            if (green && runStart < 0.0f) runStart = x;
            if (!green && runStart >= 0.0f) {
                centres.push_back((runStart + last) / 2.0f);
                runStart = -1.0f;
            }
            if (green) last = x;
        }
        return centres;
    }
};

}  // namespace

TEST_F(TrafficSampleTest, TheSampleCarsKeepTheirSpacing) {
    ObjectWork player{};
    InitPlayerCommon();
    PlayerObjectWorks[0] = &player;  // at the start, in the managers' range
    CurrentStage = 13;
    ASSERT_TRUE(LoadModeByName("stg13", 0));
    ASSERT_EQ(CurrentMode, &Stg13Mode);
    CurrentMode->init();
    // In front of the route, less than 700 deep (cars deeper are not drawn),
    // high enough to see over the near wall.
    const float midX = 1340.0f;
    const VxVector eye{midX, 330.0f, 420.0f};
    const VxVector target{midX, 0.0f, fixture::kStage13TrafficZ};
    const VxVector d{target.x - eye.x, target.y - eye.y, target.z - eye.z};
    const float n = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    const VxVector look{d.x / n, d.y / n, d.z / n};
    std::vector<std::vector<float>> seen;
    for (int frame = 0; frame < 60; ++frame) {
        PlaceTestCamera(eye, look);
        ClearFrame();
        ExecAllTaskLevels();
        CurrentMode->exec();
        DisplayAllTasks();
        SweepDeferredFree(0);
        if (frame == 10 || frame == 59) seen.push_back(CarCentres(Frame(), eye, look));
    }
    PlayerObjectWorks[0] = nullptr;
    FreeCurrentMode();
    ASSERT_EQ(seen.size(), 2u);
    // s = length / (3 + 0.8); each car s behind the one ahead, up to 0.3 s of
    // random lead.
    const float s = (fixture::kStage13TrafficEnd - fixture::kStage13TrafficStart) / 3.8f;
    for (const std::vector<float>& centres : seen) {
        ASSERT_EQ(centres.size(), size_t(fixture::kStage13TrafficCars));
        for (size_t i = 1; i < centres.size(); ++i) {
            const float gap = centres[i] - centres[i - 1];
            EXPECT_GT(gap, 0.7f * s - 8.0f) << i;
            EXPECT_LT(gap, 1.3f * s + 8.0f) << i;
        }
    }
    // They drove on (49 frames at about 2 a frame) and kept their gaps.
    EXPECT_GT(seen[1][0], seen[0][0] + 60.0f);
    for (size_t i = 1; i < seen[0].size(); ++i)
        EXPECT_NEAR(seen[1][i] - seen[1][i - 1], seen[0][i] - seen[0][i - 1], 8.0f) << i;
}
