// The chasing truck drawn over the sample tree's stage-13 data: its model (a
// red box with a yellow lamp panel) seen from beside the road, and its shadow
// seen from above in its 64 x 64 target, given to the ground as a point light.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "port/render/render_device.h"
#include "port/vx_pointlight.h"
#include "port/vx_view.h"
#include "src/land/c_colli.h"
#include "src/kernel/memory.h"
#include "src/land/pathctrl.h"
#include "src/player/player.h"
#include "src/stg13/truck.h"
#include "src/kernel/task.h"
#include "tests/support/sample_scene.h"
#include "tools/fixture/sample_stage13_truck.h"

namespace {

class TruckDrawTest : public sampletest::SampleTreeScene {
protected:
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        Stg13ForgetTruckData();
        PlayerObjectWorks[0] = nullptr;
        PlayerTasks[0] = nullptr;
        SampleTreeScene::TearDown();
    }
    // The truck woken at the route's start by player 0 standing there.
    Task* WokenTruck() {
        Stg13TakeTruckData();
        if (TruckRoute == nullptr || TruckModelData.tree == nullptr) return nullptr;
        const VxVector start = static_cast<const VxVector*>(TruckRoute->points)[1];
        Task* player = CreateTaskWithWorks(kTaskWorkObject, 1, &EmptyFunction, "player");
        static const CollisionShape body = {0, kShapeSphere, 0x70, 0, 0, {0, 0, 0}, 5, 0, 0, 0, 0, 0};
        CollisionInit(player, &body, 1, 0);
        player->objectWork->pos = start;
        PlayerObjectWorks[0] = player->objectWork;
        PlayerTasks[0] = player;
        Task* truck = CreateTaskWithWorks(kTaskWorkObject, 2, &ObjectTruck, "TRUCK");
        truck->objectWork->pos = start;
        truck->objectWork->scale = {fixture::kStage13TruckCruise, 500.0f, 0.0f};
        ObjectTruck(truck);
        return TruckWorkOf(truck) != nullptr ? truck : nullptr;
    }
};

TEST_F(TruckDrawTest, TheTruckIsDrawnInItsColours) {
    Task* truck = WokenTruck();
    ASSERT_NE(truck, nullptr);
    const VxVector p = truck->objectWork->pos;
    // The body runs from 40 ahead of the reference point to 400 behind it,
    // along the route (+x); its middle 180 behind, 60 up (the drawn height adds 5).
    const VxVector middle = {p.x - 180.0f, p.y + 65.0f, p.z};
    const VxVector eye = {middle.x, middle.y + 200.0f, middle.z + 900.0f};
    const VxVector look = {0.0f, -200.0f, -900.0f};
    PlaceTestCamera(eye, look);
    ClearFrame();
    truck->display(truck);
    const std::vector<uint8_t> frame = Frame();
    int px = 0, py = 0;
    ProjectWorldPoint(eye, look, middle, &px, &py);
    const uint32_t c = Pixel(frame, px, py);
    const int r = int(c >> 16 & 0xFF), g = int(c >> 8 & 0xFF), b = int(c & 0xFF);
    EXPECT_GT(r, g + 60) << std::hex << c;
    EXPECT_GT(r, b + 60) << std::hex << c;
    // Far ahead of the truck the frame stays clear.
    ProjectWorldPoint(eye, look, {p.x + 400.0f, p.y + 60.0f, p.z}, &px, &py);
    EXPECT_EQ(Pixel(frame, px, py) & 0xFFFFFFu, 0u);
}

TEST_F(TruckDrawTest, ItsShadowIsSeenFromAboveInA64By64Target) {
    Task* truck = WokenTruck();
    ASSERT_NE(truck, nullptr);
    TruckWork* w = TruckWorkOf(truck);
    ASSERT_NE(w->shadow.texture, nullptr);
    EXPECT_EQ(w->shadow.size, 64u);
    ResetPointLights();
    truck->preDisplay(truck);
    ASSERT_EQ(PointLightCount, 1);
    EXPECT_EQ(PointLights[0].flags, 2u);
    EXPECT_EQ(PointLights[0].range, 250.0f);
    // The target is the 64 x 64 the truck asks for.
    auto* target = w->shadow.texture;
    ASSERT_EQ(target->width, 64);
    ASSERT_EQ(target->height, 64);
    const int n = target->width;
    Ostrel::RenderCore::LockRecord r;
    ASSERT_TRUE(target->Lock(0, &r, Ostrel::RenderCore::kLockReadOnly));
    uint32_t corner = 0;
    std::memcpy(&corner, target->TexelAddress(r, 0, 0), 4);
    // The body covers a band through the middle of the target; the corners stay clear.
    int covered = 0, middleCovered = 0;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            uint32_t v = 0;
            std::memcpy(&v, target->TexelAddress(r, x, y), 4);
            if (v != corner) {
                ++covered;
                if (x >= n / 4 && x < 3 * n / 4 && y >= n / 4 && y < 3 * n / 4) ++middleCovered;
            }
        }
    target->Unlock();
    EXPECT_GT(covered, 0);
    EXPECT_GT(middleCovered, 0);
    EXPECT_LT(covered, n * n);
}

}  // namespace

#include "port/vx_view.h"
#include "src/land/land.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/mode.h"
#include "src/stg13/stg13.h"

namespace {

// Stage 13 of the sample tree played with player 0 (a stand-in body, not drawn)
// running along the road from the truck's placement: an off-screen picture from
// beside the road shows the red truck behind him and nothing of it ahead.
TEST_F(TruckDrawTest, AnOffScreenFrameShowsTheTruckBehindTheRunner) {
    Task* player = CreateTaskWithWorks(kTaskWorkObject, 1, &EmptyFunction, "player");
    static const CollisionShape body = {0, kShapeSphere, 0x70, 0, 0, {0, 0, 0}, 5, 0, 0, 0, 0, 0};
    CollisionInit(player, &body, 1, 0);
    // From within the wake radius of the truck's placement (beside the start).
    player->objectWork->pos = {fixture::kStage13TruckX, 0.0f,
                               fixture::kStage13TruckWakeZ - 0.8f * fixture::kStage13TruckRadius};
    PlayerObjectWorks[0] = player->objectWork;
    PlayerTasks[0] = player;
    CurrentStage = 13;
    ASSERT_TRUE(LoadModeByName("stg13", 0));
    ASSERT_EQ(CurrentMode, &Stg13Mode);
    CurrentMode->init();
    // The stand-in runner keeps no position history: the truck reads his
    // current position.
    VxVector* const history = PlayerPositionHistory;
    PlayerPositionHistory = nullptr;
    // From high beside the road, over its near wall (120 high at z 150).
    VxVector eye{}, look{0.0f, -735.0f, -900.0f};
    std::vector<uint8_t> picture;
    for (int frame = 0; frame < 90; ++frame) {
        player->objectWork->pos.x += 6.0f;
        const VxVector p = player->objectWork->pos;
        eye = {p.x - 150.0f, 800.0f, p.z + 900.0f};
        PlaceTestCamera(eye, look);
        ClearFrame();
        ExecAllTaskLevels();
        CurrentMode->exec();
        DisplayAllTasks();
        SweepDeferredFree(0);
    }
    picture = Frame();
    PlayerPositionHistory = history;
    ASSERT_NE(CurrentTruck, nullptr) << "the truck woke";
    const VxVector hero = player->objectWork->pos;
    const VxVector truck = CurrentTruck->objectWork->pos;
    EXPECT_LT(truck.x, hero.x) << truck.x << " " << hero.x;
    // Red over the truck's body (its middle 180 behind its reference point, 60 up).
    auto red = [&](const VxVector& at) {
        int px = 0, py = 0;
        ProjectWorldPoint(eye, look, at, &px, &py);
        if (px < 0 || px >= 640 || py < 0 || py >= 480) return false;
        const uint32_t c = Pixel(picture, px, py);
        const int r = int(c >> 16 & 0xFF), g = int(c >> 8 & 0xFF), b = int(c & 0xFF);
        return r > g + 60 && r > b + 60;
    };
    // Drawn at its height above the route (it may be leaping the crest).
    const float lift = TruckWorkOf(CurrentTruck)->height;
    EXPECT_TRUE(red({truck.x - 80.0f, truck.y + lift + 65.0f, truck.z})) << truck.x << " " << lift << " " << hero.x;
    // Well ahead of the runner, at the truck's height: no red.
    EXPECT_FALSE(red({hero.x + 250.0f, hero.y + 65.0f, hero.z})) << truck.x << " " << hero.x;
    CurrentMode->free();
    PlayerObjectWorks[0] = nullptr;
    PlayerTasks[0] = nullptr;
}

}  // namespace

#include "port/vx_texlist.h"
#include "src/kernel/main_gc.h"
#include "src/object/common_textures.h"

namespace {

// The truck's parts drawn node by node: the sample tree's truck has a red cab
// (z +40 to -100 of its frame), an orange trailer on its hitch (-100 to
// -400), both 120 high, and a blue wheel plate, 40 tall and 8 long, on each
// axle. It drives along +x, so its frame's z runs along world x; its drawn
// height is its position's + 5.
class TruckPartsTest : public TruckDrawTest {
protected:
    static bool Red(uint32_t c) {
        const int r = int(c >> 16 & 0xFF), g = int(c >> 8 & 0xFF), b = int(c & 0xFF);
        return r > g + 60 && r > b + 60;
    }
    static bool Blue(uint32_t c) {
        const int r = int(c >> 16 & 0xFF), g = int(c >> 8 & 0xFF), b = int(c & 0xFF);
        return b > r + 60 && b > g + 60;
    }
    // The frame of the truck alone from its side (world +z), level with the point.
    std::vector<uint8_t> SideFrame(Task* truck, const VxVector& centre) {
        eye_ = {centre.x, centre.y, centre.z + 700.0f};
        look_ = {0.0f, 0.0f, -700.0f};
        PlaceTestCamera(eye_, look_);
        ClearFrame();
        truck->display(truck);
        return Frame();
    }
    uint32_t At(const std::vector<uint8_t>& frame, const VxVector& p) {
        int px = 0, py = 0;
        ProjectWorldPoint(eye_, look_, p, &px, &py);
        EXPECT_TRUE(px >= 0 && px < 640 && py >= 0 && py < 480) << p.x << " " << p.y;
        return Pixel(frame, px, py);
    }
    // A point of the truck's frame in the world, `side` from its middle line
    // toward the side camera (the bodies' sides are 60 out, the wheel plates' 70).
    static VxVector Along(const Task* truck, float z, float y, float side = 0.0f) {
        const VxVector p = truck->objectWork->pos;
        return {p.x + z, p.y + 5.0f + y, p.z + side};
    }
    VxVector eye_{}, look_{};
};

// Each axle's wheels turn about X by the wheel spin: the tall plate stands
// above and below its axle at spin 0 and lies ahead and behind it a quarter
// turn on.
TEST_F(TruckPartsTest, TheWheelsTurnAboutTheirAxlesByTheWheelSpin) {
    Task* truck = WokenTruck();
    ASSERT_NE(truck, nullptr);
    // The cab's axle 60 behind the reference point, the trailer's 250 behind
    // the hitch at -100; both 20 up.
    const float axles[2] = {-60.0f, -350.0f};
    struct Case {
        uint16_t spin;
        bool above, ahead;
    };
    const Case cases[] = {{0, true, false}, {0x4000, false, true}, {0x8000, true, false}, {0xC000, false, true}};
    for (const Case& c : cases) {
        truck->objectWork->spare = c.spin;
        const std::vector<uint8_t> frame = SideFrame(truck, Along(truck, -200.0f, 60.0f));
        for (float z : axles) {
            EXPECT_EQ(Blue(At(frame, Along(truck, z, 20.0f + 15.0f, 70.0f))), c.above) << c.spin << " axle " << z;
            EXPECT_EQ(Blue(At(frame, Along(truck, z + 15.0f, 20.0f, 70.0f))), c.ahead) << c.spin << " axle " << z;
        }
    }
}

// The bounce lifts both bodies, the cab's sway the cab alone, the trailer's
// sway the trailer alone; the wheels stay on their axles.
TEST_F(TruckPartsTest, BounceAndSwayLiftTheBodiesAndNotTheWheels) {
    Task* truck = WokenTruck();
    ASSERT_NE(truck, nullptr);
    TruckWork* w = TruckWorkOf(truck);
    struct Case {
        float bounce, cabSway, trailerSway;
        bool cabLifted, trailerLifted;
    };
    const Case cases[] = {
        {0, 0, 0, false, false}, {20, 0, 0, true, true}, {0, 20, 0, true, false}, {0, 0, 20, false, true}};
    for (const Case& c : cases) {
        w->bounce = c.bounce;
        w->cabSway.y = c.cabSway;
        w->trailerSway.y = c.trailerSway;
        const std::vector<uint8_t> frame = SideFrame(truck, Along(truck, -200.0f, 60.0f));
        // 10 above each body's top (120) and 10 above its bottom (0).
        EXPECT_EQ(Red(At(frame, Along(truck, -30.0f, 130.0f, 60.0f))), c.cabLifted) << c.bounce << " " << c.cabSway;
        EXPECT_EQ(Red(At(frame, Along(truck, -30.0f, 10.0f, 60.0f))), !c.cabLifted) << c.bounce << " " << c.cabSway;
        EXPECT_EQ(Red(At(frame, Along(truck, -200.0f, 130.0f, 60.0f))), c.trailerLifted)
            << c.bounce << " " << c.trailerSway;
        EXPECT_EQ(Red(At(frame, Along(truck, -200.0f, 10.0f, 60.0f))), !c.trailerLifted)
            << c.bounce << " " << c.trailerSway;
        // The wheel plates stay where the axles are.
        EXPECT_TRUE(Blue(At(frame, Along(truck, -60.0f, 20.0f + 15.0f, 70.0f))));
        EXPECT_TRUE(Blue(At(frame, Along(truck, -350.0f, 20.0f + 15.0f, 70.0f))));
    }
}

// The trailer turns about its hitch by its yaw relative to the cab: seen from
// above, 250 behind the hitch it lies on the cab's line at yaw 0 and 45
// degrees off to one side or the other at +-45 degrees; the cab stays.
TEST_F(TruckPartsTest, TheTrailerTurnsAboutItsHitch) {
    Task* truck = WokenTruck();
    ASSERT_NE(truck, nullptr);
    TruckWork* w = TruckWorkOf(truck);
    const VxVector p = truck->objectWork->pos;
    const float hitch = p.x - 100.0f, top = p.y + 5.0f + 120.0f;
    const float r = 250.0f * std::sqrt(0.5f);
    const VxVector straight = {hitch - 250.0f, top, p.z};
    const VxVector sideA = {hitch - r, top, p.z + r}, sideB = {hitch - r, top, p.z - r};
    const VxVector cab = {p.x - 30.0f, top, p.z};
    eye_ = {p.x - 200.0f, p.y + 1600.0f, p.z + 200.0f};
    look_ = {0.0f, -1600.0f, -200.0f};
    struct Case {
        int32_t yaw;
        bool straight, a, b;
    };
    const Case cases[] = {{0, true, false, false}, {0x2000, false, true, false}, {-0x2000, false, false, true}};
    bool aSide = false, bSide = false;
    for (const Case& c : cases) {
        w->trailer.y = c.yaw;
        PlaceTestCamera(eye_, look_);
        ClearFrame();
        truck->display(truck);
        const std::vector<uint8_t> frame = Frame();
        EXPECT_EQ(Red(At(frame, straight)), c.straight) << c.yaw;
        EXPECT_TRUE(Red(At(frame, cab))) << c.yaw;
        if (c.yaw == 0) {
            EXPECT_FALSE(Red(At(frame, sideA)));
            EXPECT_FALSE(Red(At(frame, sideB)));
        } else {
            // One side for one turn, the other side for the other (which is
            // which is the turn's sense).
            const bool a = Red(At(frame, sideA)), b = Red(At(frame, sideB));
            EXPECT_NE(a, b) << c.yaw;
            (c.yaw > 0 ? aSide : bSide) = a;
        }
    }
    EXPECT_NE(aSide, bSide) << "the two turns go to different sides";
}

// Without its model the truck draws as a plain grey box of its size.
TEST_F(TruckPartsTest, WithoutItsModelTheTruckIsAPlainBox) {
    Task* truck = WokenTruck();
    ASSERT_NE(truck, nullptr);
    TruckModelData.tree = nullptr;
    const std::vector<uint8_t> frame = SideFrame(truck, Along(truck, -180.0f, 60.0f));
    for (float z : {-20.0f, -180.0f, -380.0f}) {
        const uint32_t c = At(frame, Along(truck, z, 60.0f, 60.0f));
        const int r = int(c >> 16 & 0xFF), g = int(c >> 8 & 0xFF), b = int(c & 0xFF);
        EXPECT_GT(r, 60) << std::hex << c;
        EXPECT_LT(std::abs(r - g), 16) << std::hex << c;
        EXPECT_LT(std::abs(g - b), 16) << std::hex << c;
    }
    // Nothing ahead of its front (40) or above its top (120).
    EXPECT_EQ(At(frame, Along(truck, 100.0f, 60.0f, 60.0f)) & 0xFFFFFFu, 0u);
    EXPECT_EQ(At(frame, Along(truck, -180.0f, 150.0f, 60.0f)) & 0xFFFFFFu, 0u);
    // The box casts the shadow: seen from above in the 64 x 64 target (300
    // each way from the truck's position), it covers the target's middle
    // behind the centre and leaves the corners.
    truck->preDisplay(truck);
    auto* target = TruckWorkOf(truck)->shadow.texture;
    ASSERT_NE(target, nullptr);
    Ostrel::RenderCore::LockRecord r;
    ASSERT_TRUE(target->Lock(0, &r, Ostrel::RenderCore::kLockReadOnly));
    auto texel = [&](int x, int y) {
        uint32_t v = 0;
        std::memcpy(&v, target->TexelAddress(r, x, y), 4);
        return v;
    };
    const uint32_t corner = texel(0, 0);
    int covered = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) covered += texel(x, y) != corner ? 1 : 0;
    target->Unlock();
    // 120 x 440 of the 600 x 600 square: about 14.7% of the 4,096 texels.
    EXPECT_GT(covered, 4096 * 10 / 100);
    EXPECT_LT(covered, 4096 * 20 / 100);
}

// The lights' pass: a glow of the common glow picture (the gold "ring01" of
// the sample tree) at each head lamp, added onto what is there, with the fog
// off while it draws and on again after; nothing once crashed or on the
// second screen.
class TruckLightsTest : public TruckPartsTest {
protected:
    void SetUp() override {
        TruckPartsTest::SetUp();
        savedFog_ = vxFogSettings;
        ASSERT_EQ(LoadCommonEffectTextures(), 1);
    }
    void TearDown() override {
        ReleaseCommonEffectTextures();
        CurrentViewportIndex = 0;
        vxFogSettings = savedFog_;
        vxApplyFog();
        TruckPartsTest::TearDown();
    }
    // From 600 ahead of the truck, looking back at its front.
    void FrontCamera(const Task* truck) {
        const VxVector p = truck->objectWork->pos;
        eye_ = {p.x + 600.0f, p.y + 65.0f, p.z};
        look_ = {-600.0f, 0.0f, 0.0f};
        PlaceTestCamera(eye_, look_);
    }
    // The head lamps: (+-40, 60, 60) of the truck's frame.
    std::vector<VxVector> HeadLamps(const Task* truck) {
        const VxVector p = truck->objectWork->pos;
        return {{p.x + 60.0f, p.y + 65.0f, p.z + 40.0f}, {p.x + 60.0f, p.y + 65.0f, p.z - 40.0f}};
    }
    VxFogSettings savedFog_{};
};

TEST_F(TruckLightsTest, EachHeadLampGlowsOverTheCab) {
    Task* truck = WokenTruck();
    ASSERT_NE(truck, nullptr);
    ASSERT_NE(TruckLightPoints, nullptr);
    FrontCamera(truck);
    ClearFrame();
    truck->display(truck);
    const std::vector<uint8_t> before = Frame();
    truck->display3(truck);
    const std::vector<uint8_t> after = Frame();
    for (const VxVector& lamp : HeadLamps(truck)) {
        const uint32_t a = At(before, lamp), b = At(after, lamp);
        // Added: no channel darker, green (the cab has little) much brighter.
        for (int shift : {0, 8, 16})
            EXPECT_GE(int(b >> shift & 0xFF), int(a >> shift & 0xFF)) << std::hex << a << " " << b;
        EXPECT_GT(int(b >> 8 & 0xFF), int(a >> 8 & 0xFF) + 60) << std::hex << a << " " << b;
    }
    // Between the lamps, over the cab, beyond the glows' reach: unchanged.
    const VxVector p = truck->objectWork->pos;
    EXPECT_EQ(At(after, {p.x + 60.0f, p.y + 65.0f, p.z}), At(before, {p.x + 60.0f, p.y + 65.0f, p.z}));
}

TEST_F(TruckLightsTest, NoLightsOnceCrashedOrOnTheSecondScreen) {
    Task* truck = WokenTruck();
    ASSERT_NE(truck, nullptr);
    FrontCamera(truck);
    struct Case {
        uint8_t action;
        int32_t viewport;
        bool drawn;
    };
    const Case cases[] = {{kTruckDriving, 0, true}, {kTruckCrashed, 0, false}, {kTruckDriving, 1, false}};
    for (const Case& c : cases) {
        truck->objectWork->action = c.action;
        CurrentViewportIndex = c.viewport;
        ClearFrame();
        truck->display(truck);
        const std::vector<uint8_t> before = Frame();
        truck->display3(truck);
        const std::vector<uint8_t> after = Frame();
        EXPECT_EQ(before != after, c.drawn) << int(c.action) << " " << c.viewport;
    }
}

// Under thick fog the glow keeps the picture's gold (glows are never fogged),
// and the body drawn after the lights is fogged again.
TEST_F(TruckLightsTest, TheFogIsBackOnAfterTheLights) {
    Task* truck = WokenTruck();
    ASSERT_NE(truck, nullptr);
    FrontCamera(truck);
    // Thick blue fog from the eye on.
    vxFogSettings.mode = 1;
    vxFogSettings.start = 0.0f;
    vxFogSettings.end = 0.5f;
    vxFogSettings.color = 0xFFFF0000u;  // R in the low byte: blue
    vxFogSettings.enable = 1;
    vxFogSettings.lock = 0;
    vxApplyFog();
    ClearFrame();
    truck->display3(truck);
    const std::vector<uint8_t> lights = Frame();
    EXPECT_EQ(vxFogSettings.enable, 1);
    truck->display(truck);
    const std::vector<uint8_t> fogged = Frame();
    const VxVector lamp = HeadLamps(truck)[0];
    // The glow in its own gold.
    const uint32_t g = At(lights, lamp);
    EXPECT_GT(int(g >> 16 & 0xFF), int(g & 0xFF) + 60) << std::hex << g;
    EXPECT_EQ(vxFogSettings.enable, 1);
    // The body drawn after it is all fog.
    const VxVector p = truck->objectWork->pos;
    const uint32_t body = At(fogged, {p.x + 40.0f, p.y + 100.0f, p.z});
    EXPECT_TRUE(Blue(body)) << std::hex << body;
}

// The light trails too draw with the fog off: all six lights put at one
// point 60 ahead of the cab, the truck moved along +x between passes seen
// from its side leaves a ribbon behind the point, light over black, not the
// fog's blue.
TEST_F(TruckLightsTest, TheLightTrailsDrawWithTheFogOff) {
    Task* truck = WokenTruck();
    ASSERT_NE(truck, nullptr);
    static const VxVector kOnePoint[kTruckLightCount] = {{0, 60, 60}, {0, 60, 60}, {0, 60, 60},
                                                         {0, 60, 60}, {0, 60, 60}, {0, 60, 60}};
    TruckLightPoints = kOnePoint;
    const VxVector start = truck->objectWork->pos;
    eye_ = {start.x + 100.0f, start.y + 65.0f, start.z + 700.0f};
    look_ = {0.0f, 0.0f, -700.0f};
    vxFogSettings.mode = 1;
    vxFogSettings.start = 0.0f;
    vxFogSettings.end = 0.5f;
    vxFogSettings.color = 0xFFFF0000u;
    vxFogSettings.enable = 1;
    vxFogSettings.lock = 0;
    vxApplyFog();
    PlaceTestCamera(eye_, look_);
    // Three frames 40 apart: the ribbon runs from the newest point back to
    // the middle of the two recorded before it (20 to 140 ahead of the start).
    for (int k = 0; k < 3; ++k) {
        GlobalFrameCounter += 1;
        ClearFrame();
        truck->display3(truck);
        truck->objectWork->pos.x += 40.0f;
    }
    const std::vector<uint8_t> frame = Frame();
    // 30 behind the newest point: beyond its glow (about 17 across at this
    // depth), on the ribbon.
    const uint32_t c = At(frame, {start.x + 60.0f + 80.0f - 30.0f, start.y + 65.0f, start.z});
    // Fogged it would be blue (no red); the six ribbons add up to white.
    EXPECT_GT(int(c >> 16 & 0xFF), 150) << std::hex << c;
    EXPECT_GT(int(c >> 8 & 0xFF), 100) << std::hex << c;
}

}  // namespace

#include "src/kernel/mode.h"

namespace {

// The truck's lamp panel (in front of the cab, 44 ahead of its reference point,
// 45 up as drawn) seen head-on from ahead of the truck, over the sample stage
// with its textures loaded: the panel shows the lit list's texture (the lamp
// colour) exactly while the blink value PeriodicFadeValue(20, 50, 8) is above
// one half, and the unlit list's (dark brown) otherwise; once the truck has
// crashed, always the unlit one. The blink value, worked out by hand from the
// frame counter d = frame mod 50: 1 - d / 8 for d < 8, (d - 20) / 8 for
// 20 < d < 28, 1 from 28; above one half for d in 0-3 and 25-49.
TEST_F(TruckDrawTest, TheLampsShowTheLitListExactlyWhileTheBlinkIsAboveOneHalf) {
    CurrentStage = 13;
    ASSERT_TRUE(LoadModeByName("stg13", 0));
    ASSERT_EQ(CurrentMode, &Stg13Mode);
    CurrentMode->init();
    Task* truck = WokenTruck();
    ASSERT_NE(truck, nullptr);
    const VxVector p = truck->objectWork->pos;
    const VxVector panel{p.x + 44.0f, p.y + 45.0f, p.z};
    const VxVector eye{p.x + 300.0f, p.y + 45.0f, p.z};
    const VxVector look{-1.0f, 0.0f, 0.0f};
    const uint32_t lit = 0xFF000000u | uint32_t(fixture::kStage13TruckLampColour[0]) << 16 |
                         uint32_t(fixture::kStage13TruckLampColour[1]) << 8 | fixture::kStage13TruckLampColour[2];
    const uint32_t unlit = fixture::kStage13TruckLampUnlitArgb;
    const bool fog = vxFogSettings.enable != 0;
    vxFogSettings.enable = 0;
    struct Case {
        uint32_t frame;
        bool crashed;
        bool lit;
    };
    const Case cases[] = {
        {0, false, true},    {3, false, true},   {4, false, false}, {12, false, false},
        {20, false, false},  {24, false, false}, {25, false, true}, {27, false, true},
        {40, false, true},   {49, false, true},  {50, false, true}, {54, false, false},
        {1025, false, true}, {0, true, false},   {30, true, false}, {49, true, false},
    };
    const uint32_t frames = GlobalFrameCounter;
    int px = 0, py = 0;
    ProjectWorldPoint(eye, look, panel, &px, &py);
    for (const Case& c : cases) {
        SCOPED_TRACE("frame " + std::to_string(c.frame) + (c.crashed ? " crashed" : ""));
        GlobalFrameCounter = c.frame;
        truck->objectWork->action = c.crashed ? kTruckCrashed : kTruckDriving;
        PlaceTestCamera(eye, look);
        ClearFrame();
        truck->display(truck);
        const std::vector<uint8_t> frame = Frame();
        // The panel's middle and two points toward its ends (it is 100 across, 16 tall).
        for (const int dx : {-30, 0, 30}) {
            const uint32_t at = Pixel(frame, px + dx, py);
            EXPECT_TRUE(modeltest::Near(at, c.lit ? lit : unlit, 2)) << dx << std::hex << " " << at;
        }
        // Above the panel: the cab's red, whatever the lamps show.
        const uint32_t cab = Pixel(frame, px, py - 40);
        EXPECT_GT(int(cab >> 16 & 0xFF), int(cab >> 8 & 0xFF) + 60) << std::hex << cab;
    }
    GlobalFrameCounter = frames;
    vxFogSettings.enable = fog;
    truck->objectWork->action = kTruckDriving;
    CurrentMode->free();
}

}  // namespace
