// A creature's ground step on generated land: dropped above the floor it
// falls under its own gravity and comes to stand on the floor through its
// MoveWork probes; the gardens' water levels replace the probe's, elsewhere
// the water surface the probe found stands.
#include <gtest/gtest.h>

#include <cmath>

#include "src/player/move_work.h"
#include "src/player/player.h"
#include "src/pomu/al_creature.h"
#include "src/pomu/al_world.h"
#include "src/pomu/pomu_mode.h"
#include "src/pomu/pomu_work.h"
#include "support/land_scene.h"

namespace {

using namespace landtest;

class CreatureGroundLandTest : public LandTestBase {
protected:
    void SetUp() override {
        LandTestBase::SetUp();
        ALW_ClearAll();
        player_ = ObjectWork{};
        PlayerObjectWorks[0] = &player_;
        ALW_GardenRunning = 1;
    }
    void TearDown() override {
        FreeAllTasks();
        ALW_ClearAll();
        ALW_GardenRunning = 0;
        PlayerObjectWorks[0] = nullptr;
        AL_CurrentArea = AL_NextArea = kAreaNone;
        LandTestBase::TearDown();
    }
    // A creature at the point whose behaviour queue is off, so that only its
    // fall and its ground step move it.
    Task* Drop(int32_t area, const VxVector& at) {
        AL_CurrentArea = AL_NextArea = area;
        Task* t = CreatePomu(nullptr, 0, nullptr, &at, 0);
        if (t != nullptr) PomuWorkOf(t)->flags &= ~0x10u;
        return t;
    }
    ObjectWork player_{};
};

TEST_F(CreatureGroundLandTest, ADroppedCreatureFallsAndStandsOnTheFloor) {
    ASSERT_NE(StartScene(GroundScene()), nullptr);
    Task* t = Drop(kAreaNeutralGarden, {10.0f, 6.0f, -5.0f});
    ASSERT_NE(t, nullptr);
    const MoveWork* m = GetMoveWork(t);
    float lowest = 100.0f;
    bool landed = false;
    for (int frame = 0; frame < 240; ++frame) {
        t->exec(t);
        lowest = std::fmin(lowest, t->objectWork->pos.y);
        landed = landed || (m->flags & kMoveOnGround) != 0;
    }
    EXPECT_TRUE(landed);
    // Never through the floor at y 0, and at the end standing on it.
    EXPECT_GT(lowest, -0.05f);
    EXPECT_NEAR(t->objectWork->pos.y, 0.0f, 0.05f);
    EXPECT_NE(m->flags & kMoveOnGround, 0);
    EXPECT_NEAR(t->objectWork->pos.x, 10.0f, 0.01f);
    EXPECT_NEAR(t->objectWork->pos.z, -5.0f, 0.01f);
    EXPECT_EQ(m->waterHeight, -2.0f);
}

TEST_F(CreatureGroundLandTest, WaterLevelOfTheGardensOrOfTheProbe) {
    ASSERT_NE(StartScene(GroundScene()), nullptr);
    struct Case {
        int32_t area;
        float level;  // the scene's water lies at y 20 over x 400 to 500
    } cases[] = {{kAreaNeutralGarden, -2.0f},
                 {kAreaHeroGarden, -1.5f},
                 {kAreaDarkGarden, -1.0f},
                 {kAreaKindergarten, 20.0f},
                 {kAreaLobby, 20.0f}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.area);
        Task* t = Drop(k.area, {450.0f, 21.0f, 0.0f});
        ASSERT_NE(t, nullptr);
        t->exec(t);
        EXPECT_FLOAT_EQ(GetMoveWork(t)->waterHeight, k.level);
        FreeTask(t);
    }
}

}  // namespace
