// The ghost boss arena's stage module: the row "boss_murk" selects "MURKANE
// "; stage 63 of the sample tree runs 600 frames with player 0 kept within 260
// of (200, 0) (exactly 260 left alone, 261 put back on the same ray, height
// kept); the 20-row sound table; the six stage lights; the music only stored
// while a mini event is pending; the hooks filled only when empty and emptied
// only while still ours; without the land table the fight runs without land,
// without the set files without placements; the boss's sand timer (key 0,
// 1380 frames, held) in the arena's registry; the free undoes the init.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "port/qtx_datadll.h"
#include "port/render/frame_end.h"
#include "src/boss/murkane/bogy.h"
#include "src/boss/murkane/murkane.h"
#include "src/frontend/story.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/mode.h"
#include "src/kernel/stage_session.h"
#include "src/kernel/task.h"
#include "src/land/land.h"
#include "src/object/ef_particles.h"
#include "src/object/objects.h"
#include "src/object/set.h"
#include "src/object/stage_lights.h"
#include "src/player/player.h"
#include "src/sound/adx.h"
#include "src/sound/sound.h"
#include "tests/support/boss_music_check.h"
#include "tests/support/first_stage_module_scene.h"
#include "tests/support/level_tasks.h"
#include "tests/support/stage_frame.h"
#include "tools/fixture/sample_stage63.h"

namespace murkane_arena_test {

void OtherDamageHook() {}
void OtherDirtHook() {}

class MurkaneArenaTest : public stagetest::FirstStageModuleScene {
protected:
    void TearDown() override {
        MiniEventPending = 0;
        StoryNumber = 0;
        FirstStageModuleScene::TearDown();
    }
    bool Start() {
        WriteMessageSystemTables();
        return StartStageAsSession(63, &BogyStageMode);
    }
    static float RingDistance(const VxVector& p) { return std::hypot(p.x - 200.0f, p.z); }
};

TEST_F(MurkaneArenaTest, TheRowSelectsTheArenasDescriptor) {
    const ModeTableRow* row = FindModeRow("boss_murk");
    ASSERT_NE(row, nullptr);
    CurrentMode = nullptr;
    row->prolog();
    ASSERT_EQ(CurrentMode, &BogyStageMode);
    EXPECT_EQ(std::string(CurrentMode->name, 8), "MURKANE ");
    EXPECT_EQ(CurrentMode->kind, ModeKindPlay);
    EXPECT_EQ(CurrentMode->init, &InitBogyStage);
    EXPECT_EQ(CurrentMode->free, &FreeBogyStage);
    EXPECT_EQ(CurrentMode->exec, &SetupBogyStageExec);
    CurrentMode = nullptr;
}

TEST_F(MurkaneArenaTest, SixHundredFramesKeepPlayer0InsideTheRing) {
    ASSERT_TRUE(Start());
    ObjectWork* p = PlayerObjectWorks[0];
    ASSERT_NE(p, nullptr);
    {
        stagetest::UndrawnFrames undrawn;
        for (int frame = 0; frame < 600; ++frame) {
            // Every 50 frames the player is put well outside the ring.
            if (frame % 50 == 25) p->pos = {200.0f + 400.0f, p->pos.y, 30.0f};
            stagetest::StageFrames(1);
            ASSERT_NE(PlayerObjectWorks[0], nullptr) << frame;
            EXPECT_LE(RingDistance(PlayerObjectWorks[0]->pos), 260.0f + 1e-3f) << frame;
        }
    }
    // The mode task runs the clamp; the boss and the two doors are there.
    ASSERT_NE(StageModeTask, nullptr);
    EXPECT_EQ(StageModeTask->exec, &BogyStageExec);
    EXPECT_EQ(stagetest::Tasks(2, "BossBogyExec").size(), 1u);
    int doors = 0;
    if (Task* first = TaskLevelHeads[2]) {
        Task* t = first;
        do {
            if (t->exec == &DoorExec) ++doors;
            t = t->next;
        } while (t != nullptr && t != first);
    }
    EXPECT_EQ(doors, 2);
    EndStage();
}

TEST_F(MurkaneArenaTest, TheClampLeaves260AloneAndPuts261BackOnTheSameRay) {
    ASSERT_TRUE(Start());
    stagetest::StageFrames(1);
    ASSERT_NE(StageModeTask, nullptr);
    ASSERT_EQ(StageModeTask->exec, &BogyStageExec);
    ObjectWork* p = PlayerObjectWorks[0];
    ASSERT_NE(p, nullptr);
    struct Case {
        VxVector in, out;
    } const cases[] = {
        // Exactly 260 east and north: untouched.
        {{460.0f, -40.0f, 0.0f}, {460.0f, -40.0f, 0.0f}},
        {{200.0f, 12.0f, -260.0f}, {200.0f, 12.0f, -260.0f}},
        // 261 along an axis: back to 260, height kept.
        {{461.0f, 7.5f, 0.0f}, {460.0f, 7.5f, 0.0f}},
        {{200.0f, -40.0f, 261.0f}, {200.0f, -40.0f, 260.0f}},
        // (300, 400) from the centre, 500 out: (156, 208) from it.
        {{500.0f, 90.0f, 400.0f}, {356.0f, 90.0f, 208.0f}},
        // Inside: untouched.
        {{250.0f, -40.0f, 100.0f}, {250.0f, -40.0f, 100.0f}},
    };
    for (const Case& c : cases) {
        p->pos = c.in;
        StageModeTask->exec(StageModeTask);
        EXPECT_NEAR(p->pos.x, c.out.x, 1e-3f) << c.in.x << " " << c.in.z;
        EXPECT_EQ(p->pos.y, c.out.y);
        EXPECT_NEAR(p->pos.z, c.out.z, 1e-3f) << c.in.x << " " << c.in.z;
    }
    EndStage();
}

TEST_F(MurkaneArenaTest, TheSoundTableHasTwentyRowsOfSlot5) {
    // Rows 0-19 play cues 0, 1, 2, 14, 16, 15, 17, 18, 19, 3 ... 13; row 7
    // priority 2, row 8 priority 1; rows 10-19 range 1000.
    const int16_t cues[20] = {0, 1, 2, 14, 16, 15, 17, 18, 19, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
    const SeTable* t = BogySeTable();
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->count, 20u);
    for (int i = 0; i < 20; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(t->rows[i].slot, 5);
        EXPECT_EQ(t->rows[i].cue, cues[i]);
        EXPECT_EQ(t->rows[i].priority, i == 7 ? 2 : i == 8 ? 1 : 0);
        EXPECT_EQ(t->rows[i].range, i >= 10 ? 1000 : 0);
    }
    // The stage's bank comes with it.
    ASSERT_TRUE(Start());
    EXPECT_EQ(SoundCallCount("bank se_ac_kbb.mlt"), 1);
    EXPECT_EQ(SoundEffectTables[0], t);
    EndStage();
}

TEST_F(MurkaneArenaTest, TheSixLightsAndLight2AtPointSixAtTheStart) {
    ASSERT_TRUE(Start());
    stagetest::StageFrames(1);
    struct Want {
        int slot;
        float diffuse, ambient, r, g, b;
    } const want[] = {
        {0, 0.2f, 1.0f, 1.0f, 1.0f, 1.0f}, {1, 0.2f, 1.0f, 1.0f, 1.0f, 1.0f}, {3, 0.5f, 1.0f, 1.0f, 1.0f, 1.0f},
        {9, 0.5f, 1.0f, 1.0f, 1.0f, 1.0f}, {4, 1.0f, 0.0f, 1.0f, 0.5f, 0.5f}, {2, 0.6f, 1.0f, 1.0f, 1.0f, 1.0f},
    };
    for (const Want& w : want) {
        SCOPED_TRACE(w.slot);
        const StageLight& l = StageLights[w.slot];
        EXPECT_EQ(l.dir[0], 0.0f);
        EXPECT_FLOAT_EQ(l.dir[1], 0.707f);
        EXPECT_FLOAT_EQ(l.dir[2], 0.707f);
        EXPECT_FLOAT_EQ(l.diffuse, w.diffuse);
        EXPECT_FLOAT_EQ(l.ambient, w.ambient);
        EXPECT_FLOAT_EQ(l.rgb[0], w.r);
        EXPECT_FLOAT_EQ(l.rgb[1], w.g);
        EXPECT_FLOAT_EQ(l.rgb[2], w.b);
    }
    EXPECT_EQ(StageLightIndexes.defaultIndex, 2);
    EXPECT_EQ(StageLightIndexes.objectIndex, 2);
    // The clear colour: the average of 0xBBBBFF, 0xFF3333FF and 0x3333FF.
    EXPECT_EQ(BackColor, 0x6060FFu);
    EndStage();
    EXPECT_EQ(BackColor, 0u);
}

TEST_F(MurkaneArenaTest, WithAMiniEventPendingTheMusicIsOnlyStored) {
    bossmusic::ExpectTrackOnlyStoredWithAMiniEvent(InitBogyStage, FreeBogyStage, "boss_02a.adx");
}

TEST_F(MurkaneArenaTest, HooksAreFilledOnlyWhenEmptyAndEmptiedOnlyWhileStillOurs) {
    const auto other = reinterpret_cast<CommonObjectHook>(&OtherDamageHook);
    const auto otherDirt = reinterpret_cast<CommonObjectHook>(&OtherDirtHook);
    const auto soil = reinterpret_cast<CommonObjectHook>(&SpawnSoilChunk);
    // Empty: filled, then emptied.
    InitBogyStage();
    EXPECT_EQ(CommonObjectHooks[kHookRingLoss], CommonObjectHookDefaults[kHookRingLoss]);
    EXPECT_NE(CommonObjectHooks[kHookRingLoss], nullptr);
    EXPECT_EQ(CommonObjectHooks[kHookSparkle], soil);
    FreeBogyStage();
    EXPECT_EQ(CommonObjectHooks[kHookRingLoss], nullptr);
    EXPECT_EQ(CommonObjectHooks[kHookSparkle], nullptr);
    // Replaced while the arena ran: the free leaves the newcomers.
    InitBogyStage();
    CommonObjectHooks[kHookRingLoss] = other;
    CommonObjectHooks[kHookSparkle] = otherDirt;
    FreeBogyStage();
    EXPECT_EQ(CommonObjectHooks[kHookRingLoss], other);
    EXPECT_EQ(CommonObjectHooks[kHookSparkle], otherDirt);
    // Filled before: neither init nor free touches them.
    InitBogyStage();
    EXPECT_EQ(CommonObjectHooks[kHookRingLoss], other);
    EXPECT_EQ(CommonObjectHooks[kHookSparkle], otherDirt);
    FreeBogyStage();
    EXPECT_EQ(CommonObjectHooks[kHookRingLoss], other);
    EXPECT_EQ(CommonObjectHooks[kHookSparkle], otherDirt);
    FreeAllTasks();
    SweepDeferredFree(1);
}

TEST_F(MurkaneArenaTest, WithoutTheLandTableTheFightRunsWithoutLand) {
    ASSERT_NO_FATAL_FAILURE(RewriteDataModuleWith(
        [](fixture::PeDataModuleBuilder& b, const std::string& dir, std::string* error,
           const fixture::Stage63Leave& leave) { return fixture::WriteSampleStage63(b, dir, error, leave); },
        fixture::Stage63Leave{.land = true}));
    ASSERT_EQ(QTX_GetDataDllSymbol("objLandTableBossMurkane"), nullptr);
    stagetest::DebugLines.clear();
    ASSERT_TRUE(Start());
    EXPECT_EQ(CurrentLandTable, nullptr);
    EXPECT_EQ(stagetest::Said("boss_murk: no objLandTableBossMurkane: the fight runs without land\n"), 1);
    {
        stagetest::UndrawnFrames undrawn;
        for (int frame = 0; frame < 120; ++frame) stagetest::StageFrames(1);
    }
    ASSERT_NE(StageModeTask, nullptr);
    EXPECT_EQ(StageModeTask->exec, &BogyStageExec);
    EndStage();
}

TEST_F(MurkaneArenaTest, WithoutTheSetFilesTheArenaRunsWithoutPlacements) {
    for (const char* name : kBogySetFiles) tree_->Remove(std::string("resource/gd_PC/") + name);
    stagetest::DebugLines.clear();
    ASSERT_TRUE(Start());
    EXPECT_EQ(BogySetData(), nullptr);
    EXPECT_EQ(stagetest::Said("boss_murk: no set files: the arena has no placements\n"), 1);
    {
        stagetest::UndrawnFrames undrawn;
        stagetest::StageFrames(60);
    }
    EXPECT_EQ(stagetest::Tasks(2, "DOOR").size(), 0u);
    EXPECT_EQ(stagetest::Tasks(2, "BossBogyExec").size(), 1u);
    EndStage();
    EXPECT_EQ(BogySetData(), nullptr);
}

TEST_F(MurkaneArenaTest, TheBossesSandTimerIsKey0Of1380FramesAndHeld) {
    ASSERT_TRUE(Start());
    {
        stagetest::UndrawnFrames undrawn;
        stagetest::StageFrames(30);
    }
    Task* boss = GetBossBogyTask();
    ASSERT_NE(boss, nullptr);
    BogyWork* w = GetBogyWork(boss);
    ASSERT_NE(w, nullptr);
    Task* timer = FindBogySandglass(0);
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(w->sandTimer, timer);
    EXPECT_EQ(SandglassKey(timer), 0);
    EXPECT_EQ(SandglassRunTime(timer), 1380.0f);
    EXPECT_EQ(timer->objectWork->action, kSandglassHeld);
    EXPECT_EQ(BogySandglasses.count, 1);
    EndStage();
}

TEST_F(MurkaneArenaTest, TheFreeUndoesTheInit) {
    ASSERT_TRUE(Start());
    stagetest::StageFrames(1);
    EXPECT_NE(BogySetData(), nullptr);
    EXPECT_NE(BogyEffectTexlist(), nullptr);
    EXPECT_NE(CurrentLandTable, nullptr);
    EndStage();
    EXPECT_EQ(BogySetData(), nullptr);
    EXPECT_EQ(BogyEffectTexlist(), nullptr);
    EXPECT_EQ(BogyObjectTexlist(), nullptr);
    EXPECT_EQ(LandManagerTask, nullptr);
    EXPECT_EQ(BogySandglasses.slots, nullptr);
}

}  // namespace murkane_arena_test
