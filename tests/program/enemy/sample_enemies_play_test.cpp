// Stage 0's robots played headless over the sample tree with a loaded
// character: they bob, the gunner fires volleys at the player standing in its
// watched area, the bomber drops its bombs, and the chaser that the player
// walks into is destroyed for 100 points, its placement never coming back.
#include <gtest/gtest.h>

#include <algorithm>
#include <ios>
#include <vector>

#include "src/land/c_colli.h"
#include "src/enemy/e_dosk.h"
#include "src/enemy/enemy_bomb.h"
#include "src/enemy/enemy_bullet.h"
#include "src/kernel/game_flow.h"
#include "src/land/land.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/mode.h"
#include "src/player/player.h"
#include "src/player/playerload.h"
#include "src/player/score.h"
#include "src/object/set.h"
#include "src/kernel/task.h"
#include "tests/support/sample_scene.h"
#include "tools/fixture/sample_enemies.h"
#include "tools/fixture/sample_stage0.h"
#include "tools/fixture/sample_stage0_road.h"

namespace {

int g_bullets = 0;
int g_bombs = 0;
std::vector<VxVector> g_bombAt;

class SampleEnemiesPlayTest : public sampletest::SampleTreeScene {
protected:
    void TearDown() override {
        ResetDoskCalls();
        SampleTreeScene::TearDown();
    }
    static Task* SlotTask(int placement) {
        const SetObjectSlot& s =
            SetObjectSlots[fixture::kStage0PlacementCount + fixture::kStage0RoadPlacementCount + placement];
        return (s.flags & kSetSlotLoaded) != 0 ? s.task : nullptr;
    }
    static const SetObjectSlot& Slot(int placement) {
        return SetObjectSlots[fixture::kStage0PlacementCount + fixture::kStage0RoadPlacementCount + placement];
    }
    static void RunStep() {
        ExecAllTaskLevels();
        CollisionPass();
        UpdateLandPolygonCache();
        CurrentMode->exec();
        SweepDeferredFree(0);
        ++GlobalFrameCounter;
    }
};

TEST_F(SampleEnemiesPlayTest, TheRobotsBobFireDropBombsAndAChaserDiesForGood) {
    g_bullets = g_bombs = 0;
    g_bombAt.clear();
    DoskCalls.fireBullet = [](Task* parent, const VxVector* v, uint8_t landCheck, const VxVector* p) {
        ++g_bullets;
        FireEnemyBullet(parent, v, landCheck, p);
    };
    DoskCalls.createBomb = [](Task* parent, const VxVector* p, int32_t kind, int32_t variant) -> Task* {
        ++g_bombs;
        g_bombAt.push_back(*p);
        return CreateEnemyBomb(parent, p, kind, variant);
    };
    ASSERT_TRUE(LoadModeByName("stg00", 0));
    CurrentStage = 0;
    TwoPlayerMode = 0;
    CurrentMode->init();
    InitPlayerCommon();
    ASSERT_NE(LoadTestCharacter(0, 0, "VantuExec"), nullptr);
    const fixture::DoskPlacement& gunner = fixture::kStage0Dosks[1];
    // In the gunner's watched area (its home), 30 from it.
    const VxVector stand{gunner.x, 0.0f, gunner.z + 30.0f};
    PlayerObjectWorks[0]->pos = stand;
    float low = 1e9f, high = -1e9f;
    for (int step = 0; step < 200; ++step) {
        PlayerObjectWorks[0]->pos.x = stand.x;
        PlayerObjectWorks[0]->pos.z = stand.z;
        RunStep();
        if (Task* plain = SlotTask(0)) {
            low = std::min(low, plain->objectWork->pos.y);
            high = std::max(high, plain->objectWork->pos.y);
        }
    }
    // The plain robot bobs 4 up and down about its placement's height.
    const fixture::DoskPlacement& plain = fixture::kStage0Dosks[0];
    EXPECT_LT(low, plain.y - 3.0f);
    EXPECT_GT(high, plain.y + 3.0f);
    // At least one volley of three (the first after 60 frames and more).
    EXPECT_GE(g_bullets, 3);
    // The bomber: a bomb every 91 frames, below it.
    EXPECT_EQ(g_bombs, 2);
    const fixture::DoskPlacement& bomber = fixture::kStage0Dosks[2];
    for (const VxVector& b : g_bombAt) EXPECT_LT(b.y, bomber.y - 3.0f);

    // The player walks into the chaser: it is destroyed by the touch.
    Task* chaser = SlotTask(fixture::kStage0DoskChaser);
    ASSERT_NE(chaser, nullptr) << std::hex << Slot(fixture::kStage0DoskChaser).flags;
    const int32_t score = LiveCounters.score;
    int steps = 0;
    while ((Slot(fixture::kStage0DoskChaser).flags & kSetSlotActive) != 0 && steps < 60) {
        if (Task* c = SlotTask(fixture::kStage0DoskChaser)) {
            PlayerObjectWorks[0]->pos = c->objectWork->pos;
            PlayerObjectWorks[0]->pos.y -= 4.0f;
        }
        RunStep();
        ++steps;
    }
    EXPECT_LT(steps, 60);
    EXPECT_EQ(LiveCounters.score - score, 100);
    EXPECT_EQ(Slot(fixture::kStage0DoskChaser).flags & (kSetSlotActive | kSetSlotLoaded), 0);
    // It never comes back, however near the player stays.
    for (int i = 0; i < 20; ++i) RunStep();
    EXPECT_EQ(SlotTask(fixture::kStage0DoskChaser), nullptr);
    FreeCurrentMode();
    FreeAllTasks();
    SweepDeferredFree(1);
}

}  // namespace
