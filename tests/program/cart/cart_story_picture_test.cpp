// The sample tree's story course drawn in process: the story demo played as
// the session plays "demo:stg70", then off-screen frames from behind the kart
// in its intro. The first check gate (variant 0: texture 69 on its frame)
// stands across the road ahead, the first car drives ahead of the kart in its
// model's colour, the distant view rings the horizon; once knocked, the car
// flies translucent (its colour blended with what lies behind it) and is
// gone after its 100 frames. The HUD's clock and time-limit digits change
// with the clock and the limit, and the backdrop lies far below the road. The
// pursued vehicle of each course, drawn where the test puts it, shows in its
// model's colour.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "port/vx_math.h"
#include "src/camera/camera.h"
#include "src/cart/kart.h"
#include "src/cart/kart_mode.h"
#include "src/cart/kart_race.h"
#include "src/cart/kart_story.h"
#include "src/cart/kart_traffic.h"
#include "src/kernel/fade.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "tests/support/level_tasks.h"
#include "tests/support/sample_scene.h"
#include "tests/support/stage_frame.h"
#include "tools/fixture/sample_kart.h"
#include "tools/fixture/sample_kart_hud.h"
#include "tools/fixture/sample_kart_story.h"

namespace {

int Near(uint32_t pixel, uint32_t argb) {
    int d = 0;
    for (int shift : {0, 8, 16}) d += std::abs(int((pixel >> shift) & 0xFF) - int((argb >> shift) & 0xFF));
    return d;
}

// Pixels of a BGRA 640 x 480 frame within `tolerance` (summed over the three
// channels) of the colour, in the rows [y0, y1).
int CountColour(const std::vector<uint8_t>& frame, uint32_t argb, int tolerance, int y0 = 0, int y1 = 480) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = 0; x < 640; ++x) {
            const size_t at = (size_t(y) * 640 + size_t(x)) * 4;
            const uint32_t p = uint32_t(frame[at + 2]) << 16 | uint32_t(frame[at + 1]) << 8 | frame[at];
            if (Near(p, argb) <= tolerance) ++n;
        }
    return n;
}

Task* FirstCar() {
    for (Task* t : stagetest::Tasks(2, "jamaExecuter")) {
        const ObstacleCar* c = ObstacleCarOf(t);
        if (c != nullptr && c->startNode == kKartTrafficFirstNode) return t;
    }
    return nullptr;
}

class CartStoryPictureTest : public sampletest::SampleTreeScene {};

TEST_F(CartStoryPictureTest, TheGateTheTrafficAndTheVehicleShowInTheirColours) {
    ASSERT_TRUE(StartStageDemo("cart", 70, 0));
    {
        stagetest::UndrawnFrames undrawn;
        stagetest::StageFrames(10);
    }
    ASSERT_NE(KartMode.karts[0], nullptr);
    Task* car = FirstCar();
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(stagetest::CountTasks(2, "jamaExecuter"), 30);
    const int32_t cameras = CameraCountInUse;
    CameraCountInUse = 0;
    FadeColour = 0;
    const VxVector kart = KartMode.karts[0]->objectWork->pos;
    const VxVector eye{30.0f, 40.0f, kart.z + 60.0f};
    const VxVector look{0.0f, -0.05f, -1.0f};
    const std::vector<uint8_t> frame = ShootFromTestCamera(eye, look);
    // The car: its model's colour round its projected centre.
    const VxVector carAt = car->objectWork->pos;
    const uint32_t carColour = fixture::kSampleKartCarColours[ObstacleCarOf(car)->model];
    EXPECT_LT(Near(PixelOfWorldPoint(frame, eye, look, {carAt.x, carAt.y + 6.0f, carAt.z}), carColour), 40)
        << std::hex << PixelOfWorldPoint(frame, eye, look, {carAt.x, carAt.y + 6.0f, carAt.z});
    // The first gate: its posts and bar in texture 69's colour.
    const float* g = fixture::kSampleKartStoryGates[0];
    EXPECT_LT(
        Near(PixelOfWorldPoint(frame, eye, look, {g[0], g[1] + 130.0f, g[2]}), fixture::SampleCourseTextureColour(69)),
        40);
    EXPECT_GE(CountColour(frame, fixture::SampleCourseTextureColour(69), 30), 200);
    EXPECT_EQ(CountColour(frame, fixture::SampleCourseTextureColour(73), 10), 0) << "variant 0 shows 69, not 73";
    // The HUD over it: the time limit's and the clock's digits change the
    // band at the top when the limit (67 seconds) and the clock change, and
    // the distant view's green lies behind them.
    EXPECT_GE(CountColour(frame, fixture::kSampleKartDistantColour, 20, 0, 100), 640 * 20);
    const int32_t limit = KartRace.timeLimit;
    int8_t clock[3];
    std::memcpy(clock, KartRace.clock, 3);
    KartRace.timeLimit = 600;
    const std::vector<uint8_t> lowLimit = ShootFromTestCamera(eye, look);
    KartRace.timeLimit = limit;
    const int8_t later[3] = {1, 23, 45};
    std::memcpy(KartRace.clock, later, 3);
    const std::vector<uint8_t> laterClock = ShootFromTestCamera(eye, look);
    std::memcpy(KartRace.clock, clock, 3);
    auto changedAtTop = [&](const std::vector<uint8_t>& other) {
        int n = 0;
        for (size_t i = 0; i < size_t(640 * 120 * 4); i += 4)
            if (frame[i] != other[i] || frame[i + 1] != other[i + 1] || frame[i + 2] != other[i + 2]) ++n;
        return n;
    };
    EXPECT_GE(changedAtTop(lowLimit), 20) << "the limit's digits";
    EXPECT_GE(changedAtTop(laterClock), 20) << "the clock's digits";
    // The backdrop far below the road, seen looking down past the road's edge.
    const VxVector over{1500.0f, 40.0f, kart.z};
    const VxVector down{0.0f, -1.0f, 0.001f};
    const std::vector<uint8_t> below = ShootFromTestCamera(over, down);
    int backdrop = 0;
    for (uint32_t c : fixture::kSampleKartBackdropRowColours) backdrop += CountColour(below, c, 60);
    EXPECT_GE(backdrop, 1000);
    sampletest::DumpPicturesWhenAsked("KORVALE_CART_STORY_PICTURE", {&frame, &lowLimit, &below});

    // Knocked: the car flies translucent over the cleared (black) frame: seen
    // through its near face, its far face blended first, its colour C shows
    // as C a + (1 - a) C a; gone after its flight.
    {
        stagetest::UndrawnFrames undrawn;
        for (int f = 0; f < 60 && car->objectWork->action == kCarDriving; ++f) stagetest::StageFrame();
    }
    ASSERT_EQ(car->objectWork->action, kCarFlying);
    {
        stagetest::UndrawnFrames undrawn;
        stagetest::StageFrames(50);
    }
    ASSERT_EQ(car->objectWork->action, kCarFlying);
    const ObstacleCar* flying = ObstacleCarOf(car);
    ASSERT_LT(flying->alpha, 0.6f);
    ASSERT_GT(flying->alpha, 0.3f);
    const VxVector flyAt = car->objectWork->pos;
    const VxVector side{flyAt.x + 200.0f, flyAt.y, flyAt.z};
    const VxVector toward{-1.0f, 0.0f, 0.0f};
    const std::vector<uint8_t> blended = ShootFromTestCamera(side, toward, 0xFF000000u);
    const uint32_t seen = PixelOfWorldPoint(blended, side, toward, {flyAt.x, flyAt.y + 6.0f, flyAt.z});
    int scaled = 0;
    for (int shift : {0, 8, 16}) {
        const float a = flying->alpha;
        const int want = int(float((carColour >> shift) & 0xFF) * (a + (1.0f - a) * a));
        scaled += std::abs(int((seen >> shift) & 0xFF) - want);
    }
    EXPECT_LT(scaled, 30) << std::hex << seen << " alpha " << flying->alpha;
    EXPECT_GT(Near(seen, carColour), 100) << "not drawn opaque";
    {
        stagetest::UndrawnFrames undrawn;
        stagetest::StageFrames(60);
    }
    EXPECT_EQ(FirstCar(), nullptr) << "a knocked car never comes back";
    EXPECT_EQ(stagetest::CountTasks(2, "jamaExecuter"), 29);

    // The pursued vehicle drawn where the test puts it.
    Task* vehicle = CreatePursuedVehicle(KartMode.karts[0]);
    ASSERT_NE(vehicle, nullptr);
    vehicle->exec = EmptyFunction;
    vehicle->objectWork->pos = {5000.0f, 0.0f, fixture::kSampleKartStoryRunZ};
    const VxVector behind{4900.0f, 20.0f, fixture::kSampleKartStoryRunZ};
    const VxVector ahead{1.0f, 0.0f, 0.0f};
    const std::vector<uint8_t> chase = ShootFromTestCamera(behind, ahead, 0xFF808080u);
    EXPECT_LT(Near(PixelOfWorldPoint(chase, behind, ahead, {5000.0f, 12.0f, fixture::kSampleKartStoryRunZ}),
                   fixture::kSampleKartLimoColour),
              30);
    // The second course's vehicle: its own model (white), drawn through its
    // motion.
    KartMode.courseType = 1;
    const std::vector<uint8_t> second = ShootFromTestCamera(behind, ahead, 0xFF808080u);
    KartMode.courseType = 0;
    EXPECT_LT(Near(PixelOfWorldPoint(second, behind, ahead, {5000.0f, 12.0f, fixture::kSampleKartStoryRunZ}),
                   fixture::kSampleKartZephranColour),
              30);
    CameraCountInUse = cameras;
    UnloadStage();
}

// The missions' traffic as the race set-up spawns it: none in mission 3, 60
// cars in mission 4 (from the "_hd" set), 30 otherwise.
TEST_F(CartStoryPictureTest, TheMissionsChooseTheTraffic) {
    struct Case {
        uint8_t mission;
        int cars;
    } const cases[] = {{0, 30}, {3, 0}, {4, 60}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.mission));
        MissionNumber = c.mission;
        ASSERT_TRUE(StartStageDemo("cart", 70, 0));
        ASSERT_EQ(MissionNumber, c.mission);
        {
            stagetest::UndrawnFrames undrawn;
            stagetest::StageFrames(3);
        }
        EXPECT_EQ(stagetest::CountTasks(2, "jamaExecuter"), c.cars);
        UnloadStage();
        MissionNumber = 0;
    }
}

}  // namespace
