// The sample tree's first enemies as the user sees them: off-screen pictures
// of stage 0 with its E DOSK robots and of stage 5 with E GOLD (shown once a
// player comes near) and MOX THE CAT, each where its placement stands, in
// its body's colour over the land.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "src/enemy/e_dosk.h"
#include "src/enemy/e_gold.h"
#include "src/enemy/e_mox.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/mode.h"
#include "src/player/player.h"
#include "src/player/playerload.h"
#include "src/object/set.h"
#include "src/kernel/task.h"
#include "tests/support/model_scene.h"
#include "tests/support/sample_scene.h"
#include "tools/fixture/sample_enemies.h"
#include "tools/fixture/sample_stage0.h"
#include "tools/fixture/sample_stage0_road.h"
#include "tools/fixture/sample_stage5.h"

namespace {

struct Rgb {
    int r, g, b;
};
Rgb Channels(uint32_t c) { return {int((c >> 16) & 0xFF), int((c >> 8) & 0xFF), int(c & 0xFF)}; }

class SampleEnemiesPictureTest : public sampletest::SampleTreeScene {
protected:
    static bool OnScreen(int px, int py) { return px >= 0 && px < 640 && py >= 0 && py < 480; }

    void RunFrames(int frames, const VxVector& eye, const VxVector& look) {
        for (int frame = 0; frame < frames; ++frame) {
            ClearFrame();
            ExecAllTaskLevels();
            CurrentMode->exec();
            PlaceTestCamera(eye, look);
            DisplayAllTasks();
            SweepDeferredFree(0);
            ++GlobalFrameCounter;  // as the frame loop counts its steps
        }
    }
    // The live task of a set slot, or null.
    static Task* SlotTask(int slot) {
        const SetObjectSlot& s = SetObjectSlots[slot];
        return (s.flags & kSetSlotLoaded) != 0 ? s.task : nullptr;
    }
    // The pixel at the world point, and its colour.
    Rgb At(const std::vector<uint8_t>& picture, const VxVector& eye, const VxVector& look, const VxVector& p) {
        int px = 0, py = 0;
        ProjectWorldPoint(eye, look, p, &px, &py);
        EXPECT_TRUE(OnScreen(px, py));
        if (!OnScreen(px, py)) return {0, 0, 0};
        return Channels(Pixel(picture, px, py));
    }
};

// Stage 0 seen from beside the start along -z: the springboard's green, the
// charger's blue and the bomber's violet stand where each robot is, and the
// floor's grey shows where none is.
TEST_F(SampleEnemiesPictureTest, StageZeroShowsItsRobotsInTheirColours) {
    ObjectWork player{};
    InitPlayerCommon();
    PlayerObjectWorks[0] = &player;
    ASSERT_TRUE(LoadModeByName("stg00", 0));
    CurrentMode->init();
    const VxVector eye{290.0f, 45.0f, 350.0f}, look{0.0f, -0.15f, -1.0f};
    RunFrames(4, eye, look);
    const std::vector<uint8_t> picture = Frame();
    const int first = fixture::kStage0PlacementCount + fixture::kStage0RoadPlacementCount;
    struct Probe {
        int placement;
        int tree;
    };
    const Probe probes[] = {{4, kDoskTreeSpring}, {3, kDoskTreePlain}, {2, kDoskTreeBomber}};
    for (const Probe& probe : probes) {
        SCOPED_TRACE(probe.placement);
        Task* robot = SlotTask(first + probe.placement);
        ASSERT_NE(robot, nullptr);
        ASSERT_EQ(robot->exec, &EDoskExec);
        // The front face of the body's block, at its centre.
        const VxVector p = robot->objectWork->pos;
        const Rgb c = At(picture, eye, look, {p.x, p.y - 1.0f, p.z + 5.9f});
        const uint8_t* want = kDoskBodyColours[probe.tree];
        // The body's colour under the stage's light: its strongest channel stays strongest.
        const int wr = want[0], wg = want[1], wb = want[2];
        if (wg > wr && wg > wb) {
            EXPECT_GT(c.g, c.r + 40);
            EXPECT_GT(c.g, c.b + 40);
        } else {
            EXPECT_GT(c.b, c.g + 40);
            EXPECT_GT(c.b, c.r + 10);
        }
    }
    // The charger (period 120) in its charge: the glowing cage of its field
    // hides its blue body.
    Task* charger = SlotTask(first + 3);
    ASSERT_NE(charger, nullptr);
    int steps = 0;
    while (charger->objectWork->action != 5 && steps < 200) {
        RunFrames(1, eye, look);
        ++steps;
    }
    ASSERT_EQ(charger->objectWork->action, 5);
    RunFrames(1, eye, look);
    {
        const std::vector<uint8_t> charged = Frame();
        const VxVector p = charger->objectWork->pos;
        const Rgb c = At(charged, eye, look, {p.x, p.y - 1.0f, p.z + 5.9f});
        EXPECT_GT(c.r, c.b + 40) << "the field's yellow";
        EXPECT_GT(c.g, c.b + 40) << "the field's yellow";
    }
    // Beside the springboard, on the floor: the checker's grey.
    const VxVector spring = SlotTask(first + 4)->objectWork->pos;
    const Rgb floor = At(picture, eye, look, {spring.x - 30.0f, 0.0f, spring.z + 20.0f});
    EXPECT_LT(std::abs(floor.r - floor.g), 16);
    EXPECT_LT(std::abs(floor.g - floor.b), 16);
    PlayerObjectWorks[0] = nullptr;
}

// Stage 5 with a player near E GOLD: after about thirty frames it has shown
// itself in gold where its placement is; the cat stands in its orange.
TEST_F(SampleEnemiesPictureTest, StageFiveShowsEGoldOnceSeenAndTheCat) {
    ObjectWork player{};
    // Far from E GOLD at first (it stays hidden), within the cat's range.
    player.pos = {fixture::kStage5GoldAt[0], 15.0f, -200.0f};
    InitPlayerCommon();
    PlayerObjectWorks[0] = &player;
    CurrentStage = 5;
    ASSERT_TRUE(LoadModeByName("stg05", 0));
    CurrentMode->init();
    const VxVector eye{-50.0f, 30.0f, 180.0f}, look{0.0f, -0.15f, -1.0f};
    RunFrames(2, eye, look);
    const int first = fixture::kStage5PlacementCount;
    Task* gold = SlotTask(first);
    Task* cat = SlotTask(first + 1);
    ASSERT_NE(gold, nullptr);
    ASSERT_NE(cat, nullptr);
    EXPECT_EQ(gold->exec, &EGoldExec);
    EXPECT_EQ(cat->exec, &EMoxExec);
    // Hidden at first: the floor shows where it hangs.
    {
        const std::vector<uint8_t> picture = Frame();
        const VxVector g = gold->objectWork->pos;
        const Rgb c = At(picture, eye, look, {g.x, g.y, g.z + 5.9f});
        EXPECT_FALSE(c.r > c.b + 60 && c.g > c.b + 40) << "no gold while hidden";
    }
    EXPECT_EQ(gold->objectWork->action, kGoldHidden);
    // A player comes near: it shows itself in about thirty frames.
    player.pos = {fixture::kStage5GoldAt[0], 15.0f, fixture::kStage5GoldAt[2] - 35.0f};
    RunFrames(40, eye, look);
    ASSERT_EQ(gold->objectWork->action, kGoldVisible);
    const std::vector<uint8_t> picture = Frame();
    const VxVector g = gold->objectWork->pos;
    const Rgb c = At(picture, eye, look, {g.x, g.y, g.z + 5.9f});
    EXPECT_GT(c.r, c.b + 60) << "gold";
    EXPECT_GT(c.g, c.b + 40) << "gold";
    const VxVector m = cat->objectWork->pos;
    const Rgb k = At(picture, eye, look, {m.x, m.y + 5.0f, m.z + 8.0f});
    EXPECT_GT(k.r, k.g + 30) << "orange";
    EXPECT_GT(k.g, k.b + 30) << "orange";
    PlayerObjectWorks[0] = nullptr;
}

}  // namespace
