// The first final boss arena over the sample tree: the row "boss_last1"
// selects "LASTBS1 "; 600 frames keep player 0 on the ring; the ring measures
// (x, 6, z), so a player at (400, 10, 0) comes back to x = 345 x 400 /
// sqrt(400^2 + 36), height kept, and one inside stays; a glider beyond the
// ring at the gap is lost once, never in action 57 nor while the boss is in
// state 12; slot 202 takes the glide motion only when empty and gives it back
// only while it holds it; the music is only stored while a mini event is
// pending; the 48-row object list with "ENESPARK" (its own loader) at row
// 46; the lights.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "port/vx_motion.h"
#include "src/boss/last1/last1.h"
#include "src/boss/last1/last1_body.h"
#include "src/boss/last1/last1_data.h"
#include "src/boss/last1/last1_roe.h"
#include "src/frontend/story.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/mode.h"
#include "src/kernel/stage_session.h"
#include "src/kernel/task.h"
#include "src/object/set.h"
#include "src/object/stage_lights.h"
#include "src/player/player.h"
#include "src/player/player_input.h"
#include "src/player/playersub.h"
#include "src/sound/adx.h"
#include "src/sound/sound.h"
#include "src/stagecommon/object_list.h"
#include "tests/support/boss_music_check.h"
#include "tests/support/first_stage_module_scene.h"
#include "tests/support/level_tasks.h"
#include "tests/support/stage_frame.h"

namespace last1_arena_test {

class Last1ArenaTest : public stagetest::FirstStageModuleScene {
protected:
    void TearDown() override {
        MiniEventPending = 0;
        StoryNumber = 0;
        FirstStageModuleScene::TearDown();
    }
    bool Start() {
        WriteMessageSystemTables();
        return StartStageAsSession(65, &LastBoss1Mode);
    }
    static float RingMeasure(const VxVector& p) { return std::sqrt(p.x * p.x + 36.0f + p.z * p.z); }
    static int Misses() { return stagetest::CountTasks(0, "GamePlayerMissed"); }
    // Player 0 gliding (motion 202) at `at`, not in action 57.
    static void Glide(const VxVector& at, uint8_t action = 1) {
        PlayerObjectWorks[0]->pos = at;
        PlayerObjectWorks[0]->action = action;
        PlayerWorks[0]->motion.current = int16_t(kBL1GlideMotionSlot);
    }
};

TEST_F(Last1ArenaTest, TheRowSelectsTheArenasDescriptor) {
    const ModeTableRow* row = FindModeRow("boss_last1");
    ASSERT_NE(row, nullptr);
    CurrentMode = nullptr;
    row->prolog();
    ASSERT_EQ(CurrentMode, &LastBoss1Mode);
    EXPECT_EQ(std::string(CurrentMode->name, 8), "LASTBS1 ");
    EXPECT_EQ(CurrentMode->kind, ModeKindPlay);
    EXPECT_EQ(CurrentMode->init, &LastBoss1StageInit);
    EXPECT_EQ(CurrentMode->free, &LastBoss1StageFree);
    EXPECT_EQ(CurrentMode->exec, &LastBoss1StageSetup);
    CurrentMode = nullptr;
}

TEST_F(Last1ArenaTest, SixHundredFramesKeepPlayer0OnTheRing) {
    ASSERT_TRUE(Start());
    ObjectWork* p = PlayerObjectWorks[0];
    ASSERT_NE(p, nullptr);
    {
        stagetest::UndrawnFrames undrawn;
        for (int frame = 0; frame < 600; ++frame) {
            // Every 50 frames the player is put well outside the ring.
            if (frame % 50 == 25) p->pos = {420.0f, p->pos.y, -90.0f};
            stagetest::StageFrames(1);
            ASSERT_NE(PlayerObjectWorks[0], nullptr) << frame;
            // The clamp runs before the player's own step of the frame,
            // which may carry it a hair farther.
            EXPECT_LE(RingMeasure(PlayerObjectWorks[0]->pos), 345.0f + 0.25f) << frame;
        }
    }
    ASSERT_NE(StageModeTask, nullptr);
    EXPECT_EQ(StageModeTask->exec, &LastBoss1StageExec);
    EXPECT_EQ(StageModeTask->display, &LastBoss1StageDisplay);
    EndStage();
}

TEST_F(Last1ArenaTest, ThePulledBackPlayerStandsInsideTheRingAtTheSameHeight) {
    ASSERT_TRUE(Start());
    stagetest::StageFrames(1);
    ASSERT_NE(StageModeTask, nullptr);
    ObjectWork* p = PlayerObjectWorks[0];
    ASSERT_NE(p, nullptr);
    // Beyond 345 (measured with 6 as the height): back along the ray to
    // 345 x |xz| / sqrt(|xz|^2 + 36); else untouched.
    auto back = [](float c, float xz) { return c * 345.0f / std::sqrt(xz * xz + 36.0f); };
    struct Case {
        VxVector in, out;
    } const cases[] = {
        {{400.0f, 10.0f, 0.0f}, {back(400.0f, 400.0f), 10.0f, 0.0f}},
        {{0.0f, -2.5f, -500.0f}, {0.0f, -2.5f, back(-500.0f, 500.0f)}},
        {{300.0f, 40.0f, 400.0f}, {back(300.0f, 500.0f), 40.0f, back(400.0f, 500.0f)}},
        // 344.95 out: the measure is 345.002; pulled in a little.
        {{344.95f, 3.0f, 0.0f}, {back(344.95f, 344.95f), 3.0f, 0.0f}},
        // Inside: untouched.
        {{344.0f, 3.0f, 0.0f}, {344.0f, 3.0f, 0.0f}},
        {{100.0f, 10.0f, 50.0f}, {100.0f, 10.0f, 50.0f}},
    };
    EXPECT_NEAR(back(400.0f, 400.0f), 344.9612f, 1e-3f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in.x);
        p->pos = c.in;
        PlayerWorks[0]->motion.current = 0;
        StageModeTask->exec(StageModeTask);
        EXPECT_NEAR(p->pos.x, c.out.x, 2e-3f);
        EXPECT_EQ(p->pos.y, c.out.y);
        EXPECT_NEAR(p->pos.z, c.out.z, 2e-3f);
    }
    EXPECT_EQ(Misses(), 0);
    EndStage();
}

TEST_F(Last1ArenaTest, AGliderBeyondTheRingAtTheGapIsLostOnce) {
    ASSERT_TRUE(Start());
    stagetest::StageFrames(1);
    ASSERT_NE(StageModeTask, nullptr);
    ASSERT_NE(PlayerWorks[0], nullptr);
    // Gliding out beyond the ring away from the gap, or at the gap still
    // inside the ring: neither pulled back nor lost.
    for (const VxVector at : {VxVector{360.0f, 20.0f, 0.0f}, VxVector{0.0f, 0.0f, 340.0f}}) {
        Glide(at);
        StageModeTask->exec(StageModeTask);
        EXPECT_EQ(PlayerObjectWorks[0]->pos.x, at.x);
        EXPECT_EQ(PlayerObjectWorks[0]->pos.z, at.z);
    }
    EXPECT_EQ(Misses(), 0);
    // In action 57: not lost.
    Glide({10.0f, 5.0f, 370.0f}, 57);
    StageModeTask->exec(StageModeTask);
    EXPECT_EQ(Misses(), 0);
    // Beyond the ring within 50 of (0, 0, 345): lost, and control is off.
    Glide({10.0f, 5.0f, 370.0f});
    PlayerControlEnabled[0] = 1;
    StageModeTask->exec(StageModeTask);
    EXPECT_EQ(Misses(), 1);
    EXPECT_EQ(PlayerControlEnabled[0], 0);
    // The player takes the loss on its next frame; the frames after it
    // lose it no more.
    {
        stagetest::UndrawnFrames undrawn;
        for (int f = 0; f < 10; ++f) {
            stagetest::StageFrames(1);
            PlayerWorks[0]->motion.current = int16_t(kBL1GlideMotionSlot);
            PlayerObjectWorks[0]->pos = {10.0f, 5.0f, 370.0f};
            StageModeTask->exec(StageModeTask);
        }
    }
    EXPECT_EQ(Misses(), 1);
    EndStage();
}

TEST_F(Last1ArenaTest, NoGliderIsLostWhileTheBossIsInItsDefeatState) {
    ASSERT_TRUE(Start());
    stagetest::StageFrames(1);
    ASSERT_NE(StageModeTask, nullptr);
    ASSERT_NE(LastBoss1Task, nullptr);
    const uint8_t was = LastBoss1Task->objectWork->action;
    LastBoss1Task->objectWork->action = kBL1DefeatState;
    Glide({0.0f, 0.0f, 380.0f});
    StageModeTask->exec(StageModeTask);
    EXPECT_EQ(Misses(), 0);
    LastBoss1Task->objectWork->action = was;
    Glide({0.0f, 0.0f, 380.0f});
    StageModeTask->exec(StageModeTask);
    EXPECT_EQ(Misses(), 1);
    EndStage();
}

TEST_F(Last1ArenaTest, Slot202TakesTheGlideMotionOnlyWhenEmptyAndGivesItBackOnlyWhileItHoldsIt) {
    CharacterMotionEntry& slot = CharacterMotionTable[kBL1GlideMotionSlot];
    const CharacterMotionEntry saved = slot;
    static VxMotion other = {};
    ObjectWork hero{};
    ObjectWork* savedHero = PlayerObjectWorks[0];
    PlayerObjectWorks[0] = &hero;
    auto init = [] { LastBoss1StageInit(); };
    auto free = [] {
        LastBoss1StageFree();
        FreeAllTasks();
        SweepDeferredFree(1);
    };
    // Empty: filled with the stage's 62-node motion, emptied by the free.
    slot = {slot.id, 0, nullptr};
    init();
    ASSERT_NE(slot.motion, nullptr);
    EXPECT_EQ(slot.nodeCount, kBL1GlideMotionNodes);
    const VxMotion* ours = slot.motion;
    free();
    EXPECT_EQ(slot.motion, nullptr);
    EXPECT_EQ(slot.nodeCount, 0);
    // Held by another before: kept through the init and the free.
    slot = {slot.id, 30, &other};
    init();
    EXPECT_EQ(slot.motion, &other);
    EXPECT_EQ(slot.nodeCount, 30);
    free();
    EXPECT_EQ(slot.motion, &other);
    EXPECT_EQ(slot.nodeCount, 30);
    // Ours replaced while the stage ran: the free leaves the newcomer.
    slot = {slot.id, 0, nullptr};
    init();
    EXPECT_EQ(slot.motion, ours);
    slot.motion = &other;
    slot.nodeCount = 30;
    free();
    EXPECT_EQ(slot.motion, &other);
    EXPECT_EQ(slot.nodeCount, 30);
    slot = saved;
    PlayerObjectWorks[0] = savedHero;
}

TEST_F(Last1ArenaTest, WithAMiniEventPendingTheMusicIsOnlyStored) {
    bossmusic::ExpectTrackOnlyStoredWithAMiniEvent(LastBoss1StageInit, LastBoss1StageFree, "boss_06.adx");
}

TEST_F(Last1ArenaTest, TheObjectListTheLightsAndTheBank) {
    const ObjectList* list = Last1ObjectList();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count, 48u);
    EXPECT_STREQ(list->rows[kBL1SparkRow].name, "ENESPARK");
    EXPECT_EQ(list->rows[kBL1SparkRow].load, &LoadBL1Spark);
    EXPECT_STREQ(list->rows[6].name, "RING");
    EXPECT_STREQ(list->rows[43].name, "EFFOBJ0");
    for (int r : {44, 45, 47}) EXPECT_EQ(list->rows[r].load, &PlaceholderObjectExec) << r;
    // The sample tree's light file fills slots 0-11 after the arena's own;
    // the players' (default) light and the objects' are 2.
    ASSERT_TRUE(Start());
    stagetest::StageFrames(1);
    EXPECT_EQ(StageLightIndexes.objectIndex, 2);
    EXPECT_EQ(StageLightIndexes.defaultIndex, 2);
    EXPECT_EQ(SoundCallCount("bank se_ac_lb1.mlt"), 1);
    // Row n of the effect table plays cue n of slot 5.
    const SeTable* t = Last1SeTable();
    ASSERT_NE(t, nullptr);
    for (int n : {0, 4, 5, 9, 13, 60}) {
        EXPECT_EQ(t->rows[n].slot, 5) << n;
        EXPECT_EQ(t->rows[n].cue, n) << n;
    }
    // The set files placed the rings and the spark.
    EXPECT_NE(Last1SetData(), nullptr);
    EndStage();
}

}  // namespace last1_arena_test
