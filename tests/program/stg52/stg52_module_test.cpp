// Stage 52 over the sample tree, in split screen: the "stg52" row selects it;
// its init runs the module frame's steps in order (the music right after the
// lights), loads the two-player visibility picture, sets the streets'
// stream, installs the streets' stage motions ("header_stg13"), starts the
// fog task with "stg52_fog.bin" and keeps the fog on, and leaves the
// land-ready flag as it found it; the stage runs 600 frames and stands down
// leaving the hooks, the motion slot, the music rule and no block. Its
// "BgmStart" fades in "btl_ce.adx" at the countdown's phase 1, step 35,
// stops the music at (1, 34) and in phase 0, and does nothing at (1, 36);
// "LIGHT SW" and "TREESHADOWS" only keep to their range while the streets'
// objects load theirs. The sky is drawn above each viewport's camera.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "port/vx_view.h"
#include "src/camera/camera.h"
#include "src/kernel/fade.h"
#include "src/kernel/game_flow.h"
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
#include "src/stagecommon/stage_execs.h"
#include "src/stagecommon/stage_skeleton.h"
#include "src/stg52/stg52.h"
#include "tests/support/level_tasks.h"
#include "tests/support/sample_scene.h"
#include "tests/support/stage_frame.h"
#include "tools/fixture/sample_stage13.h"
#include "tools/fixture/sample_stage52.h"

namespace stg52_module_test {

class Stg52ModuleTest : public sampletest::SampleTreeScene {};

TEST_F(Stg52ModuleTest, TheModuleRunsOnTheStreetsAndStandsDown) {
    const ModeTableRow* row = FindModeRow("stg52");
    ASSERT_NE(row, nullptr);
    CurrentMode = nullptr;
    row->prolog();
    ASSERT_EQ(CurrentMode, &Stage52Mode);
    EXPECT_EQ(std::string(Stage52Mode.name, 8), "STG52   ");
    CurrentMode = nullptr;

    CommonObjectHook before[kCommonObjectHookCount];
    for (int i = 0; i < kCommonObjectHookCount; ++i) before[i] = CommonObjectHooks[i];
    LandReady = 0;
    StageStepLog().clear();
    ASSERT_TRUE(StartStageAsSession(52, &Stage52Mode, true));
    const std::vector<std::string> want = {"init 1",  "init 2",  "init 3",  "init 4",  "init 5",  "init 6",  "init 7",
                                           "init 17", "init 8",  "init 9",  "init 10", "init 11", "init 12", "init 13",
                                           "init 14", "init 15", "init 16", "init 18", "init 19"};
    EXPECT_EQ(StageStepLog(), want);
    EXPECT_EQ(stagetest::CountTasks(0, "BgmStart"), 1);
    EXPECT_EQ(stagecommon::BattleStreamName, std::string("btl_ce.adx"));
    EXPECT_TRUE(StageFrameNow.visibilityLoaded) << "the two-player picture";
    EXPECT_EQ(CurrentBgmName(), fixture::kStage13Music);
    ASSERT_NE(CharacterMotionTable[fixture::kStage13MotionId].motion, nullptr) << "the streets' stage motion";
    EXPECT_NE(FogTask, nullptr);
    EXPECT_EQ(vxFogSettings.enable, 1);
    ASSERT_NE(FogControl.a, nullptr);
    EXPECT_EQ(FogControl.a->farDistance, fixture::kStage52FogFar);
    EXPECT_EQ(LandReady, 0);
    {
        stagetest::UndrawnFrames undrawn;
        stagetest::StageFrames(600);
    }
    EXPECT_NE(PlayerObjectWorks[0], nullptr);
    EXPECT_NE(PlayerObjectWorks[1], nullptr);
    // The picture's one colour gives its mask where both players stand; past
    // its cells the caller's own mask stands.
    ASSERT_TRUE(LandVisibilityMapLoaded());
    for (int p = 0; p < 2; ++p) {
        const VxVector& at = PlayerObjectWorks[p]->pos;
        EXPECT_EQ(LandVisibilityAt(0xABCDu, at.x, at.z), fixture::kStage52PictureMask) << p;
    }
    EXPECT_EQ(LandVisibilityAt(0xABCDu, 1200.0f, 0.0f), 0xABCDu);
    EXPECT_EQ(LandVisibilityAt(0xABCDu, 0.0f, -1200.0f), 0xABCDu);
    StageStepLog().clear();
    UnloadStage();
    const std::vector<std::string> freeWant = {"free 1", "free 2", "free 3", "free 4", "free 5",
                                               "free 6", "free 7", "free 8", "free 9", "free 10"};
    EXPECT_EQ(StageStepLog(), freeWant);
    for (int i = 0; i < kCommonObjectHookCount; ++i) EXPECT_EQ(CommonObjectHooks[i], before[i]) << i;
    EXPECT_EQ(CharacterMotionTable[fixture::kStage13MotionId].motion, nullptr);
    EXPECT_EQ(stagecommon::BattleStreamName, nullptr);
    EXPECT_EQ(stagecommon::BattleMusicPhase, stagecommon::kBattleMusicPhase);
    EXPECT_EQ(stagecommon::BattleMusicStep, stagecommon::kBattleMusicStep);
    EXPECT_EQ(FogTask, nullptr);
    EXPECT_EQ(GameBlocksHeld(), 0u);
}

// The battle music while both players hold the start pose in sequence
// state 16, by the countdown's phase and step.
TEST_F(Stg52ModuleTest, TheBattleMusicStartsAtPhase1Step35) {
    ASSERT_TRUE(StartStageAsSession(52, &Stage52Mode, true));
    Task* music = stagetest::FindTask(0, "BgmStart");
    ASSERT_NE(music, nullptr);
    ASSERT_NE(PlayerObjectWorks[0], nullptr);
    ASSERT_NE(PlayerObjectWorks[1], nullptr);
    const int16_t savedState = SequenceState;
    SequenceState = 16;
    struct Case {
        int32_t phase, step;
        std::vector<std::string> calls;
    };
    const std::vector<Case> cases = {
        {1, 35, {"FadeInBgm", "RequestBgm"}},
        {1, 34, {"StopBgm"}},
        {1, 0, {"StopBgm"}},
        {0, 60, {"StopBgm"}},
        {-1, 35, {"StopBgm"}},
        {1, 36, {}},
        {2, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.phase << ", " << c.step);
        for (int p = 0; p < 2; ++p) PlayerObjectWorks[p]->action = kPlayerActionScriptedPose;
        PoseEffect2PPhase = c.phase;
        PoseEffect2PFrame = c.step;
        ResetSoundCallRecord();
        music->exec(music);
        std::vector<std::string> calls;
        for (const std::string& call : SoundCallSequence())
            if (call == "FadeInBgm" || call == "RequestBgm" || call == "StopBgm") calls.push_back(call);
        EXPECT_EQ(calls, c.calls);
        if (c.calls.size() == 2) EXPECT_EQ(CurrentBgmName(), "btl_ce.adx");
    }
    SequenceState = savedState;
    UnloadStage();
    EXPECT_EQ(GameBlocksHeld(), 0u);
}

// The list's inert rows only keep to their range; the streets' rows load the
// streets' objects through their lookup names.
TEST_F(Stg52ModuleTest, TheInertRowsKeepToTheirRangeAndTheStreetsRowsLoadTheirObjects) {
    const ObjectList* list = Stage52ObjectList();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count, 102u);
    EXPECT_STREQ(list->rows[58].name, "LIGHT SW");
    EXPECT_EQ(list->rows[58].load, &PlaceholderObjectExec);
    EXPECT_STREQ(list->rows[69].name, "TREESHADOWS");
    EXPECT_EQ(list->rows[69].load, &PlaceholderObjectExec);
    for (int r : {59, 60, 61, 64, 66, 70, 77, 81, 92, 98, 101}) {
        SCOPED_TRACE(list->rows[r].name);
        EXPECT_NE(list->rows[r].load, &PlaceholderObjectExec);
        EXPECT_EQ(list->rows[r].level, 2);
    }
    // Rows of one object share its load: "CARMAN", "CARMAN_NEAR"; "SIGNS", "SIGNS_F".
    EXPECT_EQ(list->rows[60].load, list->rows[96].load);
    EXPECT_EQ(list->rows[72].load, list->rows[73].load);
    EXPECT_EQ(list->rows[60].rangeSquared, 14440000.0f);
    EXPECT_EQ(list->rows[96].rangeSquared, 90000.0f);
    EXPECT_EQ(list->rows[37].rangeSquared, 1000000.0f);
}

// The sky's square 400 above the camera shows its colour straight above the eye.
TEST_F(Stg52ModuleTest, TheSkyIsDrawnAboveTheViewportsCamera) {
    ASSERT_TRUE(StartStageAsSession(52, &Stage52Mode, true));
    const VxVector eye{0.0f, 30.0f, 0.0f}, look{0.0f, 1.0f, 0.02f};
    const int32_t cameras = CameraCountInUse;
    CameraCountInUse = 0;
    FadeColour = 0;
    vxFogSettings.enable = 0;
    vxApplyFog();
    const std::vector<uint8_t> frame = ShootFromTestCamera(eye, look, 0xFF000000u);
    CameraCountInUse = cameras;
    const uint32_t c = PixelOfWorldPoint(frame, eye, look, {0.0f, 430.0f, 8.0f});
    const int r = int((c >> 16) & 0xFF), g = int((c >> 8) & 0xFF), b = int(c & 0xFF);
    EXPECT_GT(b, r + 60) << std::hex << c;
    EXPECT_GT(g, r + 40) << std::hex << c;
    UnloadStage();
    EXPECT_EQ(GameBlocksHeld(), 0u);
}

}  // namespace stg52_module_test
