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
