// The test stage module: selection, init from a data module's land table,
// 600 frames of the task passes, and a free that leaves no game block behind.
#include <gtest/gtest.h>

#include <string>

#include "port/vx_object.h"
#include "src/land/land.h"
#include "src/kernel/memory.h"
#include "src/kernel/mode.h"
#include "src/object/o_trail.h"
#include "src/object/objects.h"
#include "src/object/o_levelupdai.h"
#include "src/stagecommon/gravity_cylinder.h"
#include "src/stagecommon/object_list.h"
#include "src/kernel/particlecore.h"
#include "src/player/player.h"
#include "src/player/score.h"
#include "src/object/set.h"
#include "src/kernel/stage_data.h"
#include "src/stg00/stg00.h"
#include "src/kernel/task.h"
#include "tests/support/land_scene.h"
#include "tools/fixture/sample_enemies.h"
#include "tools/fixture/sample_stage0.h"
#include "tools/fixture/sample_stage0_cylinder.h"
#include "tools/fixture/sample_stage0_flyers.h"
#include "tools/fixture/sample_stage0_ghosts.h"
#include "tools/fixture/sample_stage0_gimmicks.h"
#include "tools/fixture/sample_stage0_robots.h"
#include "tools/fixture/sample_stage0_objects.h"
#include "tools/fixture/sample_stage0_road.h"

namespace {

class Stg00Test : public landtest::LandTestBase {};

TEST_F(Stg00Test, InitRunsSixHundredFramesAndFreeLeavesNoGameBlock) {
    // A one-entry land in the data module under the stage's table name.
    fixture::LandTableSpec land;
    land.models = {landtest::FlatQuad(-50, 50, -50, 50, 0)};
    fixture::LandEntrySpec entry;
    entry.centre = {0, 0, 0};
    entry.radius = 80.0f;
    entry.attributes = 0x80000001u;  // drawn and solid
    entry.node.model = 0;
    land.entries = {entry};
    fixture::PeDataModuleBuilder b;
    const fixture::LandTableOffsets o = fixture::WriteLandTable(b, land);
    b.Export("objLandTable0000", o.table);
    tree_.Write("resource/gd_PC/DLL/Win32/Data_DLL.dll", b.Build());
    ASSERT_EQ(LoadDataModule(), 1);

    FreeAllTasks();
    SweepDeferredFree(1);
    const size_t held = GameBlocksHeld();

    Stg00Prolog();
    ASSERT_EQ(CurrentMode, &Stg00Mode);
    EXPECT_EQ(std::string(CurrentMode->name, 8), "STG00   ");
    EXPECT_EQ(CurrentMode->kind, ModeKindPlay);
    StageHooks[5] = reinterpret_cast<StageHook>(&EmptyFunction);
    CurrentMode->init();
    EXPECT_EQ(Stg00LandTable, QTX_GetDataDllSymbol("objLandTable0000"));
    ASSERT_NE(Stg00LandTable, nullptr);
    EXPECT_EQ(CurrentLandTable, Stg00LandTable);
    ASSERT_NE(ParticleCoreTaskPtr, nullptr);
    EXPECT_NE(StageHooks[0], nullptr);
    // Slots 1-3 (the trail hooks) belong to the objects; slots 4-13 are cleared,
    // also the one set before the init.
    for (int i = 4; i < kStageHookCount; ++i) EXPECT_EQ(StageHooks[i], nullptr) << i;
    EXPECT_EQ(StageHooks[1], reinterpret_cast<StageHook>(&AllocTrail));
    EXPECT_EQ(StageHooks[2], reinterpret_cast<StageHook>(&DrawTrail));
    EXPECT_EQ(StageHooks[3], reinterpret_cast<StageHook>(&FreeTrail));

    for (int frame = 0; frame < 600; ++frame) {
        ExecAllTaskLevels();
        CurrentMode->exec();
        SweepDeferredFree(0);
    }
    EXPECT_NE(ParticlePool, nullptr);  // the particle loader ran

    CurrentMode->free();
    EXPECT_EQ(ParticleCoreTaskPtr, nullptr);
    EXPECT_EQ(LandManagerTask, nullptr);
    EXPECT_EQ(StageHooks[0], nullptr);
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(StageHooks[i], nullptr) << i;
    FreeAllTasks();
    SweepDeferredFree(1);
    EXPECT_EQ(GameBlocksHeld(), held);
}

TEST_F(Stg00Test, WithoutADataModuleTheLandManagerRunsWithNoTable) {
    Stg00Prolog();
    CurrentMode->init();
    EXPECT_EQ(Stg00LandTable, nullptr);
    EXPECT_NE(LandManagerTask, nullptr);
    EXPECT_NE(ParticleCoreTaskPtr, nullptr);
    for (int frame = 0; frame < 10; ++frame) ExecAllTaskLevels();
    CurrentMode->free();
    EXPECT_EQ(LandManagerTask, nullptr);
}

}  // namespace

namespace {

// The sample tree's stage 0: its set files and object list spawn the
// placements within 400 of the player at the start (slot flags 0x8001) and
// leave the others waiting (0x8000); the ring total is the set's.
TEST_F(Stg00Test, SampleSetPlacementsSpawnNearTheStart) {
    fixture::PeDataModuleBuilder b;
    ASSERT_TRUE(fixture::WriteSampleStage0(b, tree_.Root() + "/resource/gd_PC"));
    tree_.Write("resource/gd_PC/DLL/Win32/Data_DLL.dll", b.Build());
    ASSERT_EQ(LoadDataModule(), 1);
    FreeAllTasks();
    SweepDeferredFree(1);
    const size_t held = GameBlocksHeld();
    CarriedRingTotal = 0;
    ObjectWork player{};
    PlayerObjectWorks[0] = &player;  // at the origin, where stage 0 starts

    Stg00Prolog();
    CurrentMode->init();
    ASSERT_NE(Stg00ObjectList, nullptr);
    // The sample's own rows, then range-only rows up to the gravity
    // cylinder's row 57 and that row.
    const size_t ownRows = 2u + fixture::Stage0RoadRows().size() + fixture::Stage0EnemyRows().size() +
                           fixture::Stage0ObjectLineRows().size() + fixture::Stage0GimmickRows().size() +
                           fixture::Stage0RobotRows().size() + fixture::Stage0FlyerRows().size() +
                           fixture::Stage0GhostRows().size();
    ASSERT_LT(ownRows, size_t(fixture::kStage0GCylRow));
    ASSERT_EQ(Stg00ObjectList->count, fixture::kStage0GCylRow + 1u);
    EXPECT_STREQ(Stg00ObjectList->rows[fixture::kStage0GCylRow].name, "G CYL");
    EXPECT_EQ(Stg00ObjectList->rows[fixture::kStage0GCylRow].workFlags, 2);
    EXPECT_EQ(Stg00ObjectList->rows[fixture::kStage0GCylRow].flags, 1);
    EXPECT_FLOAT_EQ(Stg00ObjectList->rows[fixture::kStage0GCylRow].rangeSquared, 3000.0f * 3000.0f);
    EXPECT_EQ(Stg00ObjectList->rows[fixture::kStage0GCylRow].load, &LoadObjectGCyl);
    EXPECT_STREQ(Stg00ObjectList->rows[0].name, "RING");
    // The rings and the pedestal, then the road to the goal, the robots, the
    // line of launchers and the corner of gimmicks.
    const int lineFirst =
        fixture::kStage0PlacementCount + fixture::kStage0RoadPlacementCount + fixture::kStage0DoskCount;
    const int cornerFirst = lineFirst + fixture::kStage0ObjectPlacementCount;
    ASSERT_EQ(SetObjectSlotsInUse, cornerFirst + fixture::kStage0GimmickPlacementCount +
                                       fixture::Stage0RobotPlacementCount() + fixture::Stage0FlyerPlacementCount() +
                                       fixture::Stage0GhostPlacementCount() +
                                       int(fixture::Stage0CylinderSetEntries().size()));
    EXPECT_EQ(StageRingTotal, fixture::kStage0SetRings);
    EXPECT_EQ(HudStageRingTotal, fixture::kStage0SetRings);
    ExecAllTaskLevels();
    for (int i = 0; i < fixture::kStage0PlacementCount; ++i) {
        const fixture::Stage0Placement& p = fixture::kStage0Placements[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(SetObjectSlots[i].flags, p.nearStart ? 0x8001 : 0x8000);
        if (!p.nearStart) continue;
        ASSERT_NE(SetObjectSlots[i].task, nullptr);
        EXPECT_EQ(SetObjectSlots[i].task->objectWork->pos.z, p.z);
        EXPECT_STREQ(SetObjectSlots[i].task->name, p.row == 0 ? "RING" : "LEVELUPDAI");
    }
    // The line lies beyond the start's spawn range: all of it waits.
    for (int i = 0; i < fixture::kStage0ObjectPlacementCount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(SetObjectSlots[lineFirst + i].flags, 0x8000);
    }
    // So does the corner of pedestal gimmicks, launchers and hazards.
    for (int i = 0; i < fixture::kStage0GimmickPlacementCount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(SetObjectSlots[cornerFirst + i].flags, 0x8000);
    }
    PlayerObjectWorks[0] = nullptr;
    CurrentMode->free();
    EXPECT_EQ(SetObjectTask, nullptr);
    EXPECT_EQ(Stg00ObjectList, nullptr);
    FreeAllTasks();
    SweepDeferredFree(1);
    EXPECT_EQ(GameBlocksHeld(), held);
}

// The upgrade pedestals' item models come from the stage data under the row's
// name; the sample tree holds the shoes of rows 1 and 3.
TEST_F(Stg00Test, PedestalTakesItsRowsItemModelFromTheStageData) {
    fixture::PeDataModuleBuilder b;
    ASSERT_TRUE(fixture::WriteSampleStage0(b, tree_.Root() + "/resource/gd_PC"));
    tree_.Write("resource/gd_PC/DLL/Win32/Data_DLL.dll", b.Build());
    ASSERT_EQ(LoadDataModule(), 1);
    struct Case {
        int32_t row;
        bool found;
    } const cases[] = {{1, true}, {3, true}, {2, false}, {-1, false}, {28, false}};
    for (const Case& c : cases) {
        VxObject* item = FindUpgradeItemModel(c.row);
        EXPECT_EQ(item != nullptr, c.found) << c.row;
        if (item) EXPECT_NE(item->model, nullptr) << c.row;
    }
    FreeAllTasks();
    SweepDeferredFree(1);
    UpgradeTable[3].model = nullptr;
    ObjectWork player{};
    PlayerObjectWorks[0] = &player;
    Stg00Prolog();
    CurrentMode->init();
    ExecAllTaskLevels();  // the pedestal (row 3) spawns and loads
    EXPECT_NE(UpgradeTable[3].model, nullptr);
    EXPECT_EQ(UpgradeTable[3].model, FindUpgradeItemModel(3));
    PlayerObjectWorks[0] = nullptr;
    CurrentMode->free();
    FreeAllTasks();
    SweepDeferredFree(1);
    UpgradeTable[3].model = nullptr;
}

}  // namespace
