// The walker stage modules: the music timed to the two-player start show, and
// init and free around the land-entry sort queue without leaking a game block.
#include <gtest/gtest.h>

#include <string>

#include "src/kernel/vx_sortqueue.h"
#include "src/kernel/game_flow.h"
#include "src/land/land.h"
#include "src/kernel/memory.h"
#include "src/object/objects.h"
#include "src/kernel/particlecore.h"
#include "src/player/player.h"
#include "src/player/player_miss.h"
#include "src/sound/sound.h"
#include "src/stg39/stg_walker.h"
#include "src/kernel/task.h"
#include "tests/support/land_scene.h"
#include "tools/fixture/sample_walker.h"

namespace {

class WalkerStageTest : public landtest::LandTestBase {
protected:
    void TearDown() override {
        PlayerObjectWorks[0] = PlayerObjectWorks[1] = nullptr;
        SequenceState = 0;
        PoseEffect2PPhase = -1;
        PoseEffect2PFrame = 0;
        WalkerStage = 0;
        LandTestBase::TearDown();
    }
    ObjectWork players[2] = {};
};

TEST_F(WalkerStageTest, MusicFollowsTheStartShow) {
    PlayerObjectWorks[0] = &players[0];
    PlayerObjectWorks[1] = &players[1];
    struct Case {
        int stage;
        int16_t sequence;
        uint8_t action0, action1;
        int32_t phase, frame;
        int request, stop;  // calls expected
    } const cases[] = {
        {51, 16, 54, 54, 1, 29, 1, 0},   // the battle track starts
        {51, 16, 54, 54, 1, 10, 0, 1},   // before it: silent
        {51, 16, 54, 54, 0, 100, 0, 1},  // another phase: silent
        {51, 16, 54, 54, 1, 40, 0, 0},   // after it: nothing
        {39, 16, 54, 54, 0, 74, 1, 0},  {39, 16, 54, 54, 0, 20, 0, 1}, {39, 16, 54, 54, -1, 0, 0, 1},
        {39, 16, 54, 54, 0, 90, 0, 0},  {39, 16, 54, 54, 1, 5, 0, 0},  {39, 15, 54, 54, 0, 74, 0, 0},  // not in play
        {39, 16, 54, 1, 0, 74, 0, 0},  // one player not posing
    };
    for (const Case& c : cases) {
        WalkerStage = c.stage;
        SequenceState = c.sequence;
        players[0].action = c.action0;
        players[1].action = c.action1;
        PoseEffect2PPhase = c.phase;
        PoseEffect2PFrame = c.frame;
        ResetSoundCallRecord();
        BgmStart(nullptr);
        EXPECT_EQ(SoundCallCount("RequestBgm"), c.request) << c.stage << " " << c.phase << " " << c.frame;
        EXPECT_EQ(SoundCallCount("FadeInBgm"), c.request) << c.stage << " " << c.phase << " " << c.frame;
        EXPECT_EQ(SoundCallCount("StopBgm"), c.stop) << c.stage << " " << c.phase << " " << c.frame;
        if (c.request) EXPECT_EQ(CurrentBgmName(), c.stage == 51 ? "stg51" : "stg39");
    }
}

TEST_F(WalkerStageTest, InitAndFreeAroundTheSortQueue) {
    fixture::LandTableSpec land;
    land.models = {landtest::FlatQuad(-50, 50, -50, 50, 0), landtest::FlatQuad(100, 200, -50, 50, 0)};
    for (int i = 0; i < 2; ++i) {
        fixture::LandEntrySpec e;
        e.centre = {i == 0 ? 0.0f : 150.0f, 0, 0};
        e.radius = 80.0f;
        e.attributes = 0x80000001u;
        // The sorted entry's drawn model would be a mesh model; the writer makes
        // collision models, so that entry carries none.
        e.node.model = i == 0 ? -1 : i;
        land.entries.push_back(e);
    }
    land.visibleCount = 1;  // the first entry is drawn by the sort queue's task
    fixture::PeDataModuleBuilder b;
    const fixture::LandTableOffsets o = fixture::WriteLandTable(b, land);
    b.Export("objLandTable0039", o.table);
    tree_.Write("resource/gd_PC/DLL/Win32/Data_DLL.dll", b.Build());
    ASSERT_EQ(LoadDataModule(), 1);
    FreeAllTasks();
    SweepDeferredFree(1);
    const size_t held = GameBlocksHeld();

    Stg39Prolog();
    ASSERT_EQ(CurrentMode, &Stg39Mode);
    CurrentMode->init();
    ASSERT_NE(EpTask, nullptr);
    EXPECT_EQ(SortQueueCapacity, 128);
    EXPECT_EQ(SortedLandHeader.entryCount, 1);
    EXPECT_EQ(ManagedLandHeader.entryCount, 1);
    EXPECT_EQ(ManagedLandHeader.entries, WalkerLandTable->entries + 1);
    ASSERT_NE(LandDrawRecords, nullptr);
    EXPECT_EQ(LandDrawRecords[0].radius, 80.0f);
    EXPECT_EQ(LandPointLightMode, 1);
    EXPECT_EQ(CurrentLandTable, &ManagedLandHeader);  // the land manager takes the rest
    ASSERT_NE(WalkerBgmTask, nullptr);
    ASSERT_NE(WalkerBgTask, nullptr);
    EXPECT_EQ(WalkerBgTask->objectWork, WalkerBgmTask->objectWork);
    EXPECT_NE(ParticleCoreTaskPtr, nullptr);
    EXPECT_NE(FogTask, nullptr);
    for (int frame = 0; frame < 120; ++frame) {
        ExecAllTaskLevels();
        CurrentMode->exec();
        SweepDeferredFree(0);
    }
    CurrentMode->free();
    EXPECT_EQ(EpTask, nullptr);
    EXPECT_EQ(SortQueueCapacity, 0);
    EXPECT_EQ(WalkerBgmTask, nullptr);
    EXPECT_EQ(WalkerBgTask, nullptr);
    EXPECT_EQ(FogTask, nullptr);
    FreeAllTasks();
    SweepDeferredFree(1);
    EXPECT_EQ(GameBlocksHeld(), held);

    Stg51Prolog();
    CurrentMode->init();  // no "objLandTable0051": the land manager runs without a table
    EXPECT_EQ(EpTask, nullptr);
    EXPECT_NE(LandManagerTask, nullptr);
    EXPECT_EQ(StageMessageCount, -1);  // the tree has no message files: nothing is kept
    EXPECT_EQ(HintBoxMessageCount, -1);
    CurrentMode->free();
    FreeAllTasks();
    SweepDeferredFree(1);
    EXPECT_EQ(GameBlocksHeld(), held);
}

// The sample tree's stage 39 death-zone list reaches the watcher: a zone far
// below the floor and a display-only marker; stage 51 has none and runs
// without a zone.
TEST_F(WalkerStageTest, StageDataDeathZonesReachTheWatcher) {
    fixture::PeDataModuleBuilder b;
    fixture::WriteSampleWalkerStages(b);
    tree_.Write("resource/gd_PC/DLL/Win32/Data_DLL.dll", b.Build());
    ASSERT_EQ(LoadDataModule(), 1);
    FreeAllTasks();
    SweepDeferredFree(1);
    const size_t held = GameBlocksHeld();
    Stg39Prolog();
    CurrentMode->init();
    ASSERT_NE(CurrentDeathZoneTask, nullptr);
    const DeathZoneEntry* list = CurrentDeathZoneList;
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list[0].flags, fixture::kWalkerZoneFlags);
    EXPECT_EQ(list[1].flags, fixture::kWalkerMarkerFlags);
    ASSERT_NE(list[1].model, nullptr);
    EXPECT_EQ(list[2].model, nullptr);
    // The zone catches a player 10 below its surface, not one on the floor.
    LandFloorQuery q{};
    q.point = {0.0f, fixture::kWalkerZoneHeight - 10.0f, 0.0f};
    ProbeObjectFloorAndCeiling(&q, list[0].model);
    EXPECT_EQ(q.ceiling.found, 1);
    EXPECT_FLOAT_EQ(q.ceiling.value, fixture::kWalkerZoneHeight);
    q = {};
    q.point = {0.0f, 0.0f, 0.0f};
    ProbeObjectFloorAndCeiling(&q, list[0].model);
    EXPECT_EQ(q.ceiling.found, 0);
    CurrentMode->free();
    FreeAllTasks();
    EXPECT_EQ(CurrentDeathZoneTask, nullptr);
    EXPECT_EQ(CurrentDeathZoneList, nullptr);

    Stg51Prolog();
    CurrentMode->init();
    ASSERT_NE(CurrentDeathZoneTask, nullptr);
    EXPECT_EQ(CurrentDeathZoneList, nullptr);
    CurrentMode->free();
    FreeAllTasks();
    SweepDeferredFree(1);
    EXPECT_EQ(GameBlocksHeld(), held);
}

// A list whose entry points outside the module image is taken without it.
TEST_F(WalkerStageTest, BadDeathZoneEntriesAreSkipped) {
    fixture::PeDataModuleBuilder b;
    fixture::LandTableSpec land;
    land.models = {landtest::FlatQuad(-50, 50, -50, 50, -100)};
    land.entries = {landtest::Entry({0, -100, 0}, 80, kLandSolid, 0)};
    const fixture::LandTableOffsets o = fixture::WriteLandTable(b, land);
    const uint32_t list = b.AddWords({0xFF, 0x7FFFFFF0u, 0xFF, 0, 0, 0});
    b.SetPointer(list + 12, o.entryNodes[0]);
    b.Export("korvaleDeathZones0039", list);
    tree_.Write("resource/gd_PC/DLL/Win32/Data_DLL.dll", b.Build());
    ASSERT_EQ(LoadDataModule(), 1);
    const DeathZoneEntry* taken = TakeDeathZoneList(QTX_GetDataDllSymbol("korvaleDeathZones0039"));
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(taken[0].flags, 0xFFu);
    EXPECT_NE(taken[0].model, nullptr);
    EXPECT_EQ(taken[1].model, nullptr);
    EXPECT_EQ(TakeDeathZoneList(nullptr), nullptr);
}

}  // namespace
