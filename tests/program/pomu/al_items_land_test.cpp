// The garden items on generated land: a dropped fruit, seed or hat falls,
// lands on the floor and comes to rest once it has lain still for more than
// its frames (30, 30, 10); a drive never rests but hovers where its lift
// 0.21 / (h + 0.85) + (sin(phase) + 1) 0.0015 meets its weight 0.03, that is
// h between 0.21 / 0.03 - 0.85 = 6.15 and 0.21 / 0.027 - 0.85 = 6.93.
#include <gtest/gtest.h>

#include "src/player/move_work.h"
#include "src/player/player.h"
#include "src/pomu/al_garden_save.h"
#include "src/pomu/al_items.h"
#include "src/pomu/al_world.h"
#include "src/pomu/pomu_mode.h"
#include "support/land_scene.h"

namespace {

using namespace landtest;

class GardenItemsLandTest : public LandTestBase {
protected:
    void SetUp() override {
        LandTestBase::SetUp();
        ALW_ClearAll();
        AL_CurrentArea = AL_NextArea = kAreaNeutralGarden;
        player_ = ObjectWork{};
        PlayerObjectWorks[0] = &player_;
    }
    void TearDown() override {
        FreeAllTasks();
        ALW_ClearAll();
        PlayerObjectWorks[0] = nullptr;
        AL_CurrentArea = AL_NextArea = kAreaNone;
        LandTestBase::TearDown();
    }
    ObjectWork player_{};
};

TEST_F(GardenItemsLandTest, ADroppedItemLandsAndRestsAfterMoreThanItsStillFrames) {
    ASSERT_NE(StartScene(GroundScene()), nullptr);
    struct Row {
        const char* what;
        Task* (*make)(const VxVector*);
        int32_t still;  // frames it must have lain still before
        bool resets;    // a moving frame starts the count again (not for the hat)
    };
    const Row rows[] = {
        {"fruit", [](const VxVector* p) { return ALO_CreateFruit(2, p, 0, nullptr, nullptr); }, 30, true},
        {"seed", [](const VxVector* p) { return ALO_CreateSeed(1, p, nullptr, nullptr); }, 30, true},
        {"hat", [](const VxVector* p) { return ALO_CreateObakeHead(3, p, 0, nullptr, nullptr); }, 10, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const VxVector at = {10.0f, 4.0f, -5.0f};
        Task* t = row.make(&at);
        ASSERT_NE(t, nullptr);
        // Still frames seen in the free state: it counts them and rests on the
        // still frame after its count was already above the limit, so on the
        // (limit + 2)nd.
        int still = 0, frames = 0;
        while (t->objectWork->action != 1 && frames < 600) {
            t->exec(t);
            ++frames;
            const MoveWork* m = GetMoveWork(t);
            const bool lying = (t->objectWork->flags & 0x1) != 0 && m->velocity.x == 0.0f && m->velocity.z == 0.0f;
            if (t->objectWork->action == 2) still = lying ? still + 1 : (row.resets ? 0 : still);
        }
        ASSERT_EQ(t->objectWork->action, 1) << frames;
        EXPECT_EQ(still, row.still + 2);
        EXPECT_NEAR(t->objectWork->pos.y, 0.0f, 0.05f);
        // At rest it stays put.
        const VxVector rest = t->objectWork->pos;
        for (int i = 0; i < 30; ++i) t->exec(t);
        EXPECT_EQ(t->objectWork->action, 1);
        EXPECT_FLOAT_EQ(t->objectWork->pos.y, rest.y);
        FreeTask(t);
    }
}

TEST_F(GardenItemsLandTest, ADriveNeverRestsButHoversAboveTheFloor) {
    ASSERT_NE(StartScene(GroundScene()), nullptr);
    const VxVector at = {-10.0f, 2.0f, 10.0f};
    Task* d = ALO_CreateDrive(0, &at, nullptr, nullptr);
    ASSERT_NE(d, nullptr);
    float low = 1e9f, high = -1e9f;
    for (int f = 0; f < 900; ++f) {
        d->exec(d);
        ASSERT_EQ(d->objectWork->action, 1) << f;
        if (f >= 600) {
            low = std::min(low, d->objectWork->pos.y);
            high = std::max(high, d->objectWork->pos.y);
        }
    }
    EXPECT_GT(low, 6.15f - 0.3f);
    EXPECT_LT(high, 6.93f + 0.3f);
}

}  // namespace
