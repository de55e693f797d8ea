// Pictures of stage 0 over the sample tree, drawn off-screen: its fog file
// fades the far pillar toward the fog colour and leaves the near boxes as
// they are; a messenger's top-down shade falls on the stage's floor through
// the land drawer's point lights; and the sample demo, played as the hero,
// shows the hero's near body and, on the road after the line of rings, the
// item boxes, the messenger's shade on the floor and the goal.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/stage_exit.h"
#include "port/qtx_datadll.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/land/c_colli.h"
#include "src/camera/camera.h"
#include "src/kernel/game_flow.h"
#include "src/land/land.h"
#include "src/land/land_ground.h"
#include "src/land/landcoll.h"
#include "src/kernel/memory.h"
#include "src/kernel/mode.h"
#include "src/object/ef_fog.h"
#include "src/object/o_msger.h"
#include "src/player/player.h"
#include "src/player/player_input.h"
#include "src/player/playerload.h"
#include "src/player/score.h"
#include "src/kernel/sequence.h"
#include "src/object/set.h"
#include "src/kernel/stage_session.h"
#include "src/stg00/stg00.h"
#include "src/kernel/task.h"
#include "tests/support/model_scene.h"
#include "tests/support/sample_scene.h"
#include "tests/support/resource_tree.h"
#include "tests/support/stage_frame.h"
#include "tools/fixture/sample_characters.h"
#include "tools/fixture/sample_stage0.h"
#include "tools/fixture/sample_stage0_road.h"
#include "tools/fixture/sample_tree.h"

namespace {

struct Rgb {
    int r, g, b;
};
Rgb Channels(uint32_t c) { return {int((c >> 16) & 0xFF), int((c >> 8) & 0xFF), int(c & 0xFF)}; }

class Stage0PictureTest : public sampletest::SampleTreeScene {
protected:
    void TearDown() override {
        MessengerModelOverride = nullptr;
        SampleTreeScene::TearDown();
    }

    static bool OnScreen(int px, int py) { return px >= 0 && px < 640 && py >= 0 && py < 480; }

    // Frames of the current mode with the task passes drawn, under `eye`.
    void RunDisplayedFrames(int frames, const VxVector& eye, const VxVector& look) {
        for (int frame = 0; frame < frames; ++frame) {
            ClearFrame();
            ExecAllTaskLevels();
            CurrentMode->exec();
            PlaceTestCamera(eye, look);
            DisplayAllTasks();
            SweepDeferredFree(0);
        }
    }
};

// The stage's fog file (linear from kStage0FogNear to kStage0FogFar in view
// depth, toward its grey): seen from in front of the boxes along -z, the
// yellow pillar's front face, 1,240 deep, shows its unfogged colour moved
// toward the grey by (far - depth) / (far - near) = 0.514; the red box's
// front, 650 deep, nearer than the fog's start, is as without fog.
TEST_F(Stage0PictureTest, TheFogFadesTheFarPillarTowardItsGreyAndLeavesTheNearBox) {
    ObjectWork player{};
    PlayerObjectWorks[0] = &player;
    ASSERT_TRUE(LoadModeByName("stg00", 0));
    CurrentMode->init();
    const VxVector eye{0.0f, 100.0f, 400.0f}, look{0.0f, 0.0f, -1.0f};
    RunDisplayedFrames(3, eye, look);
    const std::vector<uint8_t> fogged = Frame();
    // Without the stage's fog.
    ResetFog();
    RunDisplayedFrames(1, eye, look);
    const std::vector<uint8_t> clear = Frame();
    PlayerObjectWorks[0] = nullptr;

    const fixture::Stage0Box& red = fixture::kStage0Boxes[0];
    const fixture::Stage0Box& pillar = fixture::kStage0Boxes[3];
    const float pillarFront = pillar.z + pillar.half;
    const float depth = eye.z - pillarFront;
    ASSERT_GT(depth, fixture::kStage0FogNear);
    const float f = (fixture::kStage0FogFar - depth) / (fixture::kStage0FogFar - fixture::kStage0FogNear);
    const Rgb grey = Channels(fixture::kStage0FogColour);
    int px = 0, py = 0;
    // High on the pillar, above the red box's top as seen from the eye.
    ProjectWorldPoint(eye, look, {0.0f, 250.0f, pillarFront}, &px, &py);
    ASSERT_TRUE(OnScreen(px, py));
    const Rgb plain = Channels(Pixel(clear, px, py)), seen = Channels(Pixel(fogged, px, py));
    EXPECT_GT(plain.r, plain.b + 0x40) << "the pillar's own yellow";
    const int plainCh[3] = {plain.r, plain.g, plain.b}, seenCh[3] = {seen.r, seen.g, seen.b};
    const int greyCh[3] = {grey.r, grey.g, grey.b};
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        const float expected = float(greyCh[k]) + (float(plainCh[k]) - float(greyCh[k])) * f;
        EXPECT_NEAR(float(seenCh[k]), expected, 4.0f);
    }
    EXPECT_GT(std::abs(plain.b - seen.b), 0x20);  // the blue rose toward the grey

    ProjectWorldPoint(eye, look, {red.x, red.height / 2, red.z + red.half}, &px, &py);
    ASSERT_TRUE(OnScreen(px, py));
    ASSERT_LT(eye.z - (red.z + red.half), fixture::kStage0FogNear);
    EXPECT_TRUE(modeltest::Near(Pixel(fogged, px, py), Pixel(clear, px, py), 2))
        << std::hex << Pixel(fogged, px, py) << " " << Pixel(clear, px, py);
    const Rgb box = Channels(Pixel(fogged, px, py));
    EXPECT_GT(box.r, box.g + 0x40);
}

// A messenger hovering 20 over the floor registers its shade, its model drawn
// from above into its 32 x 32 target, as a point light projected straight
// down over the square 1 round its centre. The stage's floor, drawn by the
// land drawer, takes it: the floor there shows the model's pink added to the
// checker's grey (against the same picture with the floor entry refusing
// point lights), while the floor 3 to the side is the same either way.
TEST_F(Stage0PictureTest, AMessengersShadeFallsOnTheFloorBelowIt) {
    ObjectWork player{};
    PlayerObjectWorks[0] = &player;
    ASSERT_TRUE(LoadModeByName("stg00", 0));
    CurrentMode->init();
    const VxVector eye{60.0f, 30.0f, 150.0f}, look{0.0f, -1.0f, -1.0f};
    RunDisplayedFrames(2, eye, look);
    const VxVector at{60.0f, 20.0f, 120.0f};
    Task* m = CreateMessenger(2, nullptr, &at, 0, 0);
    ASSERT_NE(m, nullptr);
    ASSERT_NE(m->objectWork, nullptr);
    auto draw = [&]() {
        m->objectWork->pos = at;
        ClearFrame();
        PlaceTestCamera(eye, look);
        DisplayAllTasks();
        PlaceTestCamera(eye, look);
        return Frame();
    };
    const std::vector<uint8_t> shaded = draw();
    int px = 0, py = 0;
    ProjectWorldPoint(eye, look, {at.x, 0.0f, at.z}, &px, &py);
    ASSERT_TRUE(OnScreen(px, py));
    int sx = 0, sy = 0;
    ProjectWorldPoint(eye, look, {at.x + 3.0f, 0.0f, at.z}, &sx, &sy);
    ASSERT_TRUE(OnScreen(sx, sy));
    // The messenger's body (20 up) is drawn well above the spot on the screen.
    int bx = 0, by = 0;
    ProjectWorldPoint(eye, look, {at.x, at.y, at.z}, &bx, &by);
    ASSERT_LT(by, py - 40);
    // The floor entry refusing point lights: the same picture without the shade.
    LandEntry& floor = Stg00LandTable->entries[0];
    const uint32_t attributes = floor.attributes;
    floor.attributes |= kLandNoPointLights;
    const std::vector<uint8_t> unlit = draw();
    floor.attributes = attributes;
    auto sum = [](const Rgb& c) { return c.r + c.g + c.b; };
    // Under the messenger: the grey checker, brightened by the pink model.
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) {
            SCOPED_TRACE(std::to_string(dx) + "," + std::to_string(dy));
            const Rgb plain = Channels(Pixel(unlit, px + dx, py + dy));
            const Rgb lit = Channels(Pixel(shaded, px + dx, py + dy));
            EXPECT_LE(std::abs(plain.r - plain.g), 8) << "grey floor";
            EXPECT_GT(sum(lit), sum(plain) + 0x60);
            EXPECT_GE(lit.r, lit.g);
        }
    // Beside it the floor is the same either way.
    EXPECT_TRUE(modeltest::Near(Pixel(shaded, sx, sy), Pixel(unlit, sx, sy), 2))
        << std::hex << Pixel(shaded, sx, sy) << " " << Pixel(unlit, sx, sy);
    PlayerObjectWorks[0] = nullptr;
}

// One capture of the sample demo played as the hero: the step, the picture,
// the same picture with the floor refusing point lights, where the hero and
// the messenger were.
struct DemoShot {
    int step = -1;
    bool ownCamera = false;
    std::vector<uint8_t> picture, noLights;
    VxVector hero{}, messenger{};
    bool messengerThere = false;
};

// Where a shot is seen from: camera 0 (the game's), or a camera of the test's
// own placed over the road.
enum class ShotCamera { None, Game, Road };
const VxVector kRoadEye{60.0f, 70.0f, 120.0f}, kRoadLook{-60.0f, -70.0f, 200.0f};

class Stage0DemoPictureTest : public Stage0PictureTest {
protected:
    // Plays the demo as the hero for its whole length, the way the session
    // runs its steps, and draws after each step `want` picks a camera for.
    template <typename Want>
    std::vector<DemoShot> Play(Want want) {
        std::vector<DemoShot> shots;
        const bool loaded = StartStageDemo("stg00", 0, 0);
        EXPECT_TRUE(loaded);
        if (!loaded) return shots;
        const size_t steps = fixture::Stage0RoadDemo().size();
        const int messengerSlot = fixture::kStage0PlacementCount + fixture::kStage0RoadMessenger;
        for (size_t step = 0; step < steps; ++step) {
            stagetest::StageFrame();
            const ObjectWork* o = PlayerObjectWorks[0];
            if (o == nullptr) break;
            const ShotCamera camera = want(int(step), *o);
            if (camera == ShotCamera::None) continue;
            DemoShot shot;
            shot.step = int(step);
            shot.ownCamera = camera == ShotCamera::Road;
            shot.hero = o->pos;
            const SetObjectSlot& slot = SetObjectSlots[messengerSlot];
            if ((slot.flags & kSetSlotLoaded) != 0 && slot.task != nullptr && slot.task->objectWork != nullptr) {
                shot.messengerThere = true;
                shot.messenger = slot.task->objectWork->pos;
            }
            // The test's own camera: camera 0 is left out of the display.
            const int32_t cameras = CameraCountInUse;
            if (shot.ownCamera) CameraCountInUse = 0;
            auto draw = [&]() {
                ClearFrame();
                if (shot.ownCamera) PlaceTestCamera(kRoadEye, kRoadLook);
                DisplayAllTasks();
                return Frame();
            };
            shot.picture = draw();
            LandEntry& floor = Stg00LandTable->entries[0];
            const uint32_t attributes = floor.attributes;
            floor.attributes |= kLandNoPointLights;
            shot.noLights = draw();
            floor.attributes = attributes;
            CameraCountInUse = cameras;
            if (shot.ownCamera) PlaceTestCamera(kRoadEye, kRoadLook);
            shots.push_back(std::move(shot));
        }
        stagetest::LeaveStage();
        return shots;
    }
};

// Pixels of the hero's near body (cyan: green and blue alike, over red) and
// of its middle and far bodies (blue well over green, or green well over
// blue) in a picture.
struct BodyCount {
    int nearBody = 0, otherBodies = 0;
};
BodyCount CountBodies(const std::vector<uint8_t>& picture) {
    BodyCount n;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            const Rgb c = Channels(rendertest::PixelAt(picture, 640, uint32_t(x), uint32_t(y)));
            if (c.g < c.r + 0x40 || c.b < c.r + 0x40) continue;
            if (std::abs(c.g - c.b) < 0x20) ++n.nearBody;
            else if (std::abs(c.g - c.b) > 0x40) ++n.otherBodies;
        }
    return n;
}

// During the demo, seen through camera 0 on the first walk, in the roll and
// on the road after the light dash, the hero shows as its near body (cyan),
// never as its middle or far body. On the road, seen from above beside it,
// the same step shows both item boxes (orange), the goal's golden post, and
// the messenger's shade on the floor below it: the floor there brighter than
// in the same picture drawn without point lights, the floor beside it the
// same in both.
TEST_F(Stage0DemoPictureTest, TheDemoShowsTheNearHeroAndTheRoadsBoxesShadeAndGoal) {
    const int walk = fixture::kStage0DemoFirstWalk / 2;
    const int roll = fixture::kStage0DemoChargeStart + fixture::kStage0DemoChargeHeld + 10;
    int road = -1;
    const std::vector<DemoShot> shots = Play([&](int step, const ObjectWork& o) {
        if (step == walk || step == roll) return ShotCamera::Game;
        if (road < 0 && o.pos.z > fixture::kStage0LineNodes[2][2] + 15.0f && std::fabs(o.pos.x) < 2.0f) {
            road = step;
            return ShotCamera::Game;
        }
        if (road >= 0 && step == road + 1) return ShotCamera::Road;
        return ShotCamera::None;
    });
    ASSERT_EQ(shots.size(), 4u);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(shots[size_t(i)].step);
        const BodyCount n = CountBodies(shots[size_t(i)].picture);
        EXPECT_GT(n.nearBody, 200);
        EXPECT_EQ(n.otherBodies, 0);
    }

    const DemoShot& seen = shots[3];
    // Each box's side facing the camera, below its top (shells 13 high, half 5).
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const fixture::Stage0RoadPlacement& p = fixture::kStage0RoadPlacements[fixture::kStage0RoadItemBoxFirst + i];
        int px = 0, py = 0;
        ProjectWorldPoint(kRoadEye, kRoadLook, {p.x + 5.0f, 8.0f, p.z}, &px, &py);
        ASSERT_TRUE(OnScreen(px, py));
        const Rgb c = Channels(Pixel(seen.picture, px, py));
        EXPECT_TRUE(c.r > c.g + 0x30 && c.g > c.b + 0x20 && c.g * 100 < c.r * 65)
            << std::hex << Pixel(seen.picture, px, py);
    }
    // The goal's post, gold: red and green well over blue.
    {
        const fixture::Stage0RoadPlacement& g = fixture::kStage0RoadPlacements[fixture::kStage0RoadGoal];
        int px = 0, py = 0;
        ProjectWorldPoint(kRoadEye, kRoadLook, {g.x + 4.0f, g.y, g.z}, &px, &py);
        ASSERT_TRUE(OnScreen(px, py));
        const Rgb c = Channels(Pixel(seen.picture, px, py));
        EXPECT_TRUE(c.r > c.b + 0x60 && c.g > c.b + 0x40 && c.g * 100 > c.r * 70)
            << std::hex << Pixel(seen.picture, px, py);
    }
    // The shade: the floor under the messenger, and 4 beside it.
    {
        int px = 0, py = 0, sx = 0, sy = 0;
        ProjectWorldPoint(kRoadEye, kRoadLook, {seen.messenger.x, 0.0f, seen.messenger.z}, &px, &py);
        ProjectWorldPoint(kRoadEye, kRoadLook, {seen.messenger.x - 4.0f, 0.0f, seen.messenger.z}, &sx, &sy);
        ASSERT_TRUE(OnScreen(px, py) && OnScreen(sx, sy));
        const Rgb lit = Channels(Pixel(seen.picture, px, py)), plain = Channels(Pixel(seen.noLights, px, py));
        EXPECT_LE(std::abs(plain.r - plain.g), 8) << "the floor, not the messenger, at the spot";
        EXPECT_GT(lit.r + lit.g + lit.b, plain.r + plain.g + plain.b + 0x60)
            << std::hex << Pixel(seen.picture, px, py) << " " << Pixel(seen.noLights, px, py);
        EXPECT_TRUE(modeltest::Near(Pixel(seen.picture, sx, sy), Pixel(seen.noLights, sx, sy), 2));
    }
}

}  // namespace
