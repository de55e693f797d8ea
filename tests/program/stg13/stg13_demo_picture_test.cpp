// Stage 13 of the sample tree played in-process from the stage's own demo
// ("demo13.bin") through the game's frame step: once the hero rides the board
// past its start trigger, a frame shot off-screen from high behind him shows
// the road, the hero on his board, the poster beside the board stretch and
// the truck that chased him (by then a wreck behind him).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/stage_exit.h"
#include "src/camera/camera.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/player/player.h"
#include "src/kernel/stage_session.h"
#include "src/stg13/board.h"
#include "src/stg13/truck.h"
#include "src/kernel/task.h"
#include "tests/support/render_fixture.h"
#include "tests/support/sample_scene.h"
#include "tests/support/stage_frame.h"
#include "tools/fixture/sample_characters.h"
#include "tools/fixture/sample_stage13.h"
#include "tools/fixture/sample_stage13_board.h"
#include "tools/fixture/sample_stage13_poster.h"

namespace {

class Stg13DemoPictureTest : public sampletest::SampleTreeScene {};

bool Stg13DemoPictureOnScreen(int x, int y) { return x >= 0 && x < 640 && y >= 0 && y < 480; }

// The sample's solid colours, allowing for some of the stage's violet fog
// (which raises red and blue alike): the hero's cyan, the board's orange, the
// poster's blue (texture 3, 40, 80, 220), the truck's red cab and trailer,
// and the road's grey (red and blue alike, green at most a little under them,
// nothing bright).
bool Stg13DemoPictureCyan(int r, int g, int b) { return g > 120 && b > 120 && g > r + 70; }
bool Stg13DemoPictureOrange(int r, int g, int b) { return r > 150 && r > b + 80 && g > 60 && g < r - 40; }
bool PosterBlue(int r, int g, int b) { return b > 150 && b > r + 60 && b > g + 60; }
bool Stg13DemoPictureRed(int r, int g, int b) { return r > 150 && r > g + 90 && r > b + 60; }
bool RoadGrey(int r, int g, int b) { return std::abs(r - b) < 25 && g > 50 && g <= r + 5 && r - g < 70 && r < 200; }

// Whether a pixel within `radius` of (x, y) has the colour.
bool Stg13DemoPictureAnyNear(const std::vector<uint8_t>& frame, int x, int y, int radius, bool (*is)(int, int, int)) {
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx) {
            if (!Stg13DemoPictureOnScreen(x + dx, y + dy)) continue;
            const uint32_t c = rendertest::PixelAt(frame, 640, uint32_t(x + dx), uint32_t(y + dy));
            if (is(int((c >> 16) & 0xFF), int((c >> 8) & 0xFF), int(c & 0xFF))) return true;
        }
    return false;
}

// The step limit: the demo's whole length.
constexpr int kSteps = fixture::kStage13DemoFrames;

TEST_F(Stg13DemoPictureTest, AFrameOnTheBoardShowsTheRoadTheRiderAPosterAndTheTruck) {
    ASSERT_TRUE(StartStageDemo("stg13", 13, 0));
    bool shot = false;
    for (int step = 0; step < kSteps && !shot; ++step) {
        stagetest::StageFrame();
        const ObjectWork* hero = PlayerObjectWorks[0];
        ASSERT_NE(hero, nullptr) << step;
        const bool riding = hero->action >= kBoardRideActionFirst && hero->action <= kBoardRideActionLast;
        if (!riding || hero->pos.x < fixture::kStage13BoardStartX) continue;
        shot = true;
        SCOPED_TRACE("step " + std::to_string(step));
        const Task* truckTask = CurrentTruck;
        ASSERT_NE(truckTask, nullptr) << "the truck was never woken, or is gone";
        ASSERT_NE(truckTask->objectWork, nullptr);
        const VxVector at = hero->pos;
        const VxVector truck = truckTask->objectWork->pos;
        EXPECT_LT(truck.x, at.x) << "the truck is behind the hero";

        // From high behind him, over the truck, looking ahead and down across
        // the road toward the poster's side.
        const VxVector eye{at.x - 550.0f, 500.0f, -60.0f};
        const VxVector look{600.0f, -460.0f, 90.0f};
        const int32_t cameras = CameraCountInUse;
        CameraCountInUse = 0;
        const std::vector<uint8_t> picture = ShootFromTestCamera(eye, look);
        CameraCountInUse = cameras;
        sampletest::DumpPicturesWhenAsked("KORVALE_STG13_DEMO_PICTURE", {&picture});
        auto seen = [&](const char* what, const VxVector& p, int radius, bool (*is)(int, int, int)) {
            int x = 0, y = 0;
            ProjectWorldPoint(eye, look, p, &x, &y);
            SCOPED_TRACE(std::string(what) + " at " + std::to_string(x) + "," + std::to_string(y));
            ASSERT_TRUE(Stg13DemoPictureOnScreen(x, y));
            EXPECT_TRUE(Stg13DemoPictureAnyNear(picture, x, y, radius, is))
                << std::hex << rendertest::PixelAt(picture, 640, uint32_t(x), uint32_t(y));
        };
        // The hero's top (his box is 16 high), his board's tail behind his
        // feet (its nose hides under his body seen from behind), the poster's middle, the truck's roof over its
        // reference point (its bodies are 120 high), and bare road across from him.
        seen("hero", {at.x, at.y + fixture::kVantuBoxHeight, at.z}, 2, &Stg13DemoPictureCyan);
        seen("board",
             {at.x - fixture::kStage13BoardHalfLength + 4.0f, at.y + 2.0f * fixture::kStage13BoardHalfHeight, at.z}, 2,
             &Stg13DemoPictureOrange);
        seen("poster", {fixture::kStage13BoardPosterX, fixture::kStage13BoardPosterY, fixture::kStage13BoardPosterZ}, 1,
             &PosterBlue);
        seen("truck", {truck.x, truck.y + 120.0f, truck.z}, 4, &Stg13DemoPictureRed);
        seen("road", {at.x + 120.0f, 0.0f, -20.0f}, 0, &RoadGrey);
        // Where nothing stands, the road is not red, blue or cyan: the probes
        // tell the colours apart.
        int x = 0, y = 0;
        ProjectWorldPoint(eye, look, {at.x + 120.0f, 0.0f, -20.0f}, &x, &y);
        EXPECT_FALSE(Stg13DemoPictureAnyNear(picture, x, y, 0, &Stg13DemoPictureRed));
        EXPECT_FALSE(Stg13DemoPictureAnyNear(picture, x, y, 0, &PosterBlue));
        EXPECT_FALSE(Stg13DemoPictureAnyNear(picture, x, y, 0, &Stg13DemoPictureCyan));
    }
    EXPECT_TRUE(shot) << "the hero never rides the board past its start trigger";
    stagetest::LeaveStage();
}

}  // namespace
