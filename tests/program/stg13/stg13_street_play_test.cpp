// Stage 13 of the sample tree played in-process from its demo ("demo13.bin")
// through the game's frame step: the hero runs through the music switch,
// which starts the second theme once, and a frame shot off-screen shows the
// street props of the sample (the fence and the lamp) in their colour.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "src/camera/camera.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/kernel/mode.h"
#include "src/player/player.h"
#include "src/sound/sound.h"
#include "src/kernel/stage_session.h"
#include "src/kernel/task.h"
#include "tests/support/render_fixture.h"
#include "tests/support/sample_scene.h"
#include "tests/support/stage_frame.h"
#include "tools/fixture/sample_stage13_street.h"

namespace {

class Stg13StreetPlayTest : public sampletest::SampleTreeScene {};

bool Stg13StreetPlayOnScreen(int x, int y) { return x >= 0 && x < 640 && y >= 0 && y < 480; }

// The props' yellow, allowing for some of the stage's violet fog; none of the
// stage's own colours (grey road, brown walls, violet fog) passes.
bool Yellow(int r, int g, int b) { return r > 150 && g > 130 && g > b + 70; }

bool AnyYellowNear(const std::vector<uint8_t>& frame, int x, int y, int radius) {
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx) {
            if (!Stg13StreetPlayOnScreen(x + dx, y + dy)) continue;
            const uint32_t c = rendertest::PixelAt(frame, 640, uint32_t(x + dx), uint32_t(y + dy));
            if (Yellow(int((c >> 16) & 0xFF), int((c >> 8) & 0xFF), int(c & 0xFF))) return true;
        }
    return false;
}

TEST_F(Stg13StreetPlayTest, TheHeroRunsThroughTheSwitchAndThePropsStandInTheirColour) {
    ASSERT_TRUE(StartStageDemo("stg13", 13, 0));
    const float before = fixture::kStage13SwitchX - fixture::kStage13SwitchRadius - 20.0f;
    const float after = fixture::kStage13SwitchX + 20.0f;
    int stopsBefore = -1;
    bool crossed = false;
    for (int step = 0; step < 600 && !crossed; ++step) {
        stagetest::StageFrame();
        const ObjectWork* hero = PlayerObjectWorks[0];
        ASSERT_NE(hero, nullptr);
        if (hero->pos.x < before) {
            stopsBefore = SoundCallCount("StopBgm");
            EXPECT_NE(CurrentBgmName(), fixture::kStage13ThemeTwo);
        }
        crossed = hero->pos.x > after;
    }
    ASSERT_TRUE(crossed) << "the demo takes the hero past the switch";
    ASSERT_GE(stopsBefore, 0);
    EXPECT_EQ(SoundCallCount("StopBgm"), stopsBefore + 1);
    EXPECT_EQ(CurrentBgmName(), fixture::kStage13ThemeTwo);

    const VxVector eye{350.0f, 660.0f, 90.0f};
    const VxVector look{0.0f, -660.0f, -105.0f};
    const int32_t cameras = CameraCountInUse;
    CameraCountInUse = 0;
    const std::vector<uint8_t> picture = ShootFromTestCamera(eye, look);
    CameraCountInUse = cameras;
    sampletest::DumpPicturesWhenAsked("KORVALE_STG13_STREET_PICTURE", {&picture});
    struct Seen {
        const char* what;
        VxVector at;
        bool yellow;
    } const points[] = {
        {"fence top", {fixture::kStage13FenceX, 30.0f, fixture::kStage13FenceZ}, true},
        {"lamp top", {fixture::kStage13LampX, 50.0f, fixture::kStage13LampZ}, true},
        {"road", {400.0f, 0.0f, 0.0f}, false},
    };
    for (const Seen& s : points) {
        int x = 0, y = 0;
        ProjectWorldPoint(eye, look, s.at, &x, &y);
        SCOPED_TRACE(std::string(s.what) + " at " + std::to_string(x) + "," + std::to_string(y));
        EXPECT_TRUE(Stg13StreetPlayOnScreen(x, y));
        EXPECT_EQ(AnyYellowNear(picture, x, y, s.yellow ? 3 : 0), s.yellow);
    }

    FreeCurrentMode();
    FreeAllTasks();
    SweepDeferredFree(1);
    DemoMode = 0;
}

}  // namespace
