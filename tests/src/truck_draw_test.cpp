// The chasing truck drawn over the sample tree's stage-13 data: its model (a
// red box with a yellow lamp panel) seen from beside the road, and its shadow
// seen from above in its 64 x 64 target, given to the ground as a point light.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "port/render/render_device.h"
#include "port/vx_pointlight.h"
#include "port/vx_view.h"
#include "src/c_colli.h"
#include "src/memory.h"
#include "src/pathctrl.h"
#include "src/player.h"
#include "src/stg13/truck.h"
#include "src/task.h"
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
    // The port makes every render target 512 x 512; the target keeps the
    // truck's size of 64 for its projection.
    auto* target = w->shadow.texture;
    const int n = target->width;
    ASSERT_GT(n, 0);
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
#include "src/land.h"
#include "src/game_flow.h"
#include "src/mode.h"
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
