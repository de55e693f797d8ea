// Stage 49 over the sample tree, in split screen: the "stg49" row selects it;
// its init runs the module frame's steps in order (the music right after the
// lights), starts the waters' manager, the debris and "FogExec", reads the
// stage fog record, installs the lagoon's 12 stage motions and sets the
// waters' stream; the stage runs 600 frames and stands down leaving the
// hooks, the motion slots, the fog's hold, the water hook and no block. A
// water manager freed under the stage is forgotten at once. "FogExec"'s display switches the fog for each viewport by
// the water height at its camera: under the water the stage's record is applied and the debris shown; above it, or
// outside every water area, the fog is held off and the debris hidden.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "port/vx_view.h"
#include "src/camera/camera.h"
#include "src/kernel/memory.h"
#include "src/kernel/mode.h"
#include "src/kernel/task.h"
#include "src/land/land.h"
#include "src/object/ef_fog.h"
#include "src/object/objects.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/player/playersub.h"
#include "src/sound/sound.h"
#include "src/stagecommon/object_list.h"
#include "src/stagecommon/stage_skeleton.h"
#include "src/stg49/stg49.h"
#include "tests/support/level_tasks.h"
#include "tests/support/sample_scene.h"
#include "tests/support/stage_frame.h"
#include "tools/fixture/sample_stage49.h"
#include "tools/fixture/sample_stage7.h"

namespace stg49_module_test {

// The lagoon's stage motions this stage installs: ids 117 to 122 and 182 to
// 187, 62 nodes each.
constexpr int kLagoonMotionIds[] = {117, 118, 119, 120, 121, 122, 182, 183, 184, 185, 186, 187};
constexpr int32_t kLagoonMotionNodes = 62;

class Stg49ModuleTest : public sampletest::SampleTreeScene {
protected:
    // The waters' manager run until it serves the water height (it waits a
    // few steps for player 0).
    static void RunWaterManager() {
        for (int i = 0; i < 6 && Stage49WaterTask() != nullptr && WaterHeightHook == nullptr; ++i)
            Stage49WaterTask()->exec(Stage49WaterTask());
    }
};

TEST_F(Stg49ModuleTest, TheModuleRunsOnTheWatersAndStandsDown) {
    const ModeTableRow* row = FindModeRow("stg49");
    ASSERT_NE(row, nullptr);
    CurrentMode = nullptr;
    row->prolog();
    ASSERT_EQ(CurrentMode, &Stage49Mode);
    EXPECT_EQ(std::string(Stage49Mode.name, 8), "STG49   ");
    CurrentMode = nullptr;

    CommonObjectHook before[kCommonObjectHookCount];
    for (int i = 0; i < kCommonObjectHookCount; ++i) before[i] = CommonObjectHooks[i];
    const int32_t lock = vxFogSettings.lock;
    StageStepLog().clear();
    ASSERT_TRUE(StartStageAsSession(49, &Stage49Mode, true));
    const std::vector<std::string> want = {"init 1",  "init 2",  "init 3",  "init 4",  "init 5",  "init 6",  "init 7",
                                           "init 17", "init 8",  "init 9",  "init 10", "init 11", "init 12", "init 13",
                                           "init 14", "init 15", "init 16", "init 18", "init 19"};
    EXPECT_EQ(StageStepLog(), want);
    EXPECT_EQ(stagetest::CountTasks(0, "FogExec"), 1);
    ASSERT_NE(StageFrameNow.backgroundTask, nullptr);
    EXPECT_EQ(StageFrameNow.backgroundTask->exec, FindObjectLoadFunction("BGEXEC@7")) << "the waters' drips";
    EXPECT_NE(StageFrameNow.backgroundTask->exec, &PlaceholderObjectExec);
    ASSERT_NE(Stage49WaterTask(), nullptr);
    RunWaterManager();
    EXPECT_NE(WaterHeightHook, nullptr);
    EXPECT_NE(Stage49DebrisTask, nullptr);
    EXPECT_TRUE(StageFrameNow.visibilityLoaded) << "WATER.BMP";
    EXPECT_EQ(CurrentBgmName(), fixture::kStage7Music);
    EXPECT_EQ(Stage49Fog()->farDistance, fixture::kStage49FogFar);
    for (int slot : {kHookRingLoss, kHookSparkle, kHookItemPanel, 3, 4, kHookWaterRipple, kHookWaterSurface})
        EXPECT_NE(CommonObjectHooks[slot], nullptr) << slot;
    // The lagoon's stage motions, 62 nodes each, in their slots.
    for (int id : kLagoonMotionIds) {
        ASSERT_NE(CharacterMotionAt(id), nullptr) << id;
        EXPECT_EQ(CharacterMotionTable[id].nodeCount, kLagoonMotionNodes) << id;
    }
    {
        stagetest::UndrawnFrames undrawn;
        stagetest::StageFrames(600);
    }
    EXPECT_NE(PlayerObjectWorks[0], nullptr);
    EXPECT_NE(PlayerObjectWorks[1], nullptr);
    StageStepLog().clear();
    UnloadStage();
    const std::vector<std::string> freeWant = {"free 1", "free 2", "free 3", "free 4", "free 5",
                                               "free 6", "free 7", "free 8", "free 9", "free 10"};
    EXPECT_EQ(StageStepLog(), freeWant);
    for (int id : kLagoonMotionIds) EXPECT_EQ(CharacterMotionAt(id), nullptr) << id;
    for (int i = 0; i < kCommonObjectHookCount; ++i) EXPECT_EQ(CommonObjectHooks[i], before[i]) << i;
    EXPECT_EQ(vxFogSettings.lock, lock) << "the fog's hold as it was found";
    EXPECT_EQ(Stage49WaterTask(), nullptr);
    EXPECT_EQ(Stage49DebrisTask, nullptr);
    EXPECT_EQ(WaterHeightHook, nullptr);
    EXPECT_EQ(FogTask, nullptr);
    EXPECT_EQ(GameBlocksHeld(), 0u);
}

// The water manager freed by another hand (a task list cleared under the
// stage) is no longer named by the stage, and the free does not free it
// again.
TEST_F(Stg49ModuleTest, AWaterManagerFreedUnderTheStageIsForgotten) {
    ASSERT_TRUE(StartStageAsSession(49, &Stage49Mode, true));
    Task* water = Stage49WaterTask();
    ASSERT_NE(water, nullptr);
    RunWaterManager();
    FreeTask(water);
    EXPECT_EQ(Stage49WaterTask(), nullptr);
    EXPECT_EQ(WaterHeightHook, nullptr);
    UnloadStage();
    EXPECT_EQ(Stage49WaterTask(), nullptr);
    EXPECT_EQ(GameBlocksHeld(), 0u);
}

// Each viewport by its own camera's eye: stage 7's highest water stands at
// 120 over the deck; no surface covers (2000, 2000).
TEST_F(Stg49ModuleTest, TheFogIsSwitchedForEachViewportByTheWaterHeightAtItsCamera) {
    ASSERT_TRUE(StartStageAsSession(49, &Stage49Mode, true));
    Task* fog = stagetest::FindTask(0, "FogExec");
    ASSERT_NE(fog, nullptr);
    ASSERT_NE(fog->objectWork, nullptr);
    ASSERT_NE(Stage49DebrisTask, nullptr);
    ASSERT_NE(Stage49DebrisTask->objectWork, nullptr);
    ASSERT_GE(CameraCountInUse, 2);
    RunWaterManager();
    ASSERT_NE(WaterHeightHook, nullptr);
    struct Case {
        VxVector eye;
        bool under;
    } const cases[] = {
        {{0.0f, 60.0f, 0.0f}, true},        {{0.0f, 119.9f, 10.0f}, true},
        {{0.0f, 120.0f, 10.0f}, false},     {{0.0f, fixture::kStage49DeckY + 60.0f, 0.0f}, false},
        {{2000.0f, 60.0f, 2000.0f}, false}, {{2000.0f, -500.0f, 2000.0f}, false},
    };
    for (int viewport = 0; viewport < 2; ++viewport) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message()
                         << "viewport " << viewport << " eye " << c.eye.x << ", " << c.eye.y << ", " << c.eye.z);
            // The other viewport's camera is far above the water.
            CameraStates[1 - viewport]->eye = {0.0f, 900.0f, 0.0f};
            CameraStates[viewport]->eye = c.eye;
            CurrentViewportIndex = viewport;
            vxFogSettings.end = 12345.0f;
            Stage49FogDisplay(fog);
            EXPECT_EQ(vxFogSettings.lock, c.under ? 0 : 1);
            EXPECT_EQ(Stage49DebrisTask->objectWork->action, c.under ? 0 : 1);
            EXPECT_EQ(fog->objectWork->nextAction, c.under ? 1 : 0);
            if (c.under) {
                EXPECT_EQ(vxFogSettings.enable, 1);
                EXPECT_EQ(vxFogSettings.end, fixture::kStage49FogFar);
                EXPECT_EQ(vxFogSettings.start, fixture::kStage49FogNear);
            } else {
                EXPECT_EQ(vxFogSettings.end, 12345.0f) << "held off with the stored settings";
            }
            // The other viewport sees its own camera above the water.
            CurrentViewportIndex = 1 - viewport;
            Stage49FogDisplay(fog);
            EXPECT_EQ(vxFogSettings.lock, 1);
        }
    }
    CurrentViewportIndex = 0;
    UnloadStage();
    EXPECT_EQ(vxFogSettings.lock, 0);
    EXPECT_EQ(GameBlocksHeld(), 0u);
}

// The two-player rows in lower case load the objects of their upper-case
// rows, nearer.
TEST_F(Stg49ModuleTest, TheLowerCaseTwoPlayerRowsLoadTheirUpperCaseObjects) {
    const ObjectList* list = Stage49ObjectList();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count, 111u);
    struct Case {
        int row, of;
        float range;
    } const cases[] = {{93, 28, 40000.0f},  {95, 21, 40000.0f},  {96, 23, 62500.0f}, {99, 7, 40000.0f},
                       {100, 37, 40000.0f}, {104, 64, 40000.0f}, {110, 71, 40000.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(list->rows[c.row].name);
        EXPECT_EQ(list->rows[c.row].load, list->rows[c.of].load) << list->rows[c.of].name;
        EXPECT_EQ(list->rows[c.row].rangeSquared, c.range);
        EXPECT_EQ(list->rows[c.row].flags & 0x1u, 0x1u);
    }
    EXPECT_EQ(list->rows[99].flags, 0x0031);
    EXPECT_NE(list->rows[52].load, &PlaceholderObjectExec) << "the waters' own MITOOL";
}

}  // namespace stg49_module_test
