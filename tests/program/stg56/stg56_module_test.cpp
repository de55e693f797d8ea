// Stage 56 over the sample tree, in split screen: the "stg56" row selects it;
// its init runs the module frame's steps in order on stage 29's ring (the
// music right after the lights; no stage motions, no player restore), sets
// and plays "BOSS_03.ADX", starts the fog task with stage 29's file and
// keeps the fog on, fills hooks 0, 2 and the bomb-fire glow (10) only where
// empty, leaves the land-ready flag as it found it; the stage runs 600
// frames and stands down leaving the hooks, the fog and no block. Its sky's
// dome is drawn above each viewport's camera: by pixels, the dome's blue
// straight above the eye.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "port/vx_view.h"
#include "src/camera/camera.h"
#include "src/kernel/fade.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/kernel/mode.h"
#include "src/kernel/task.h"
#include "src/land/land.h"
#include "src/object/ef_fog.h"
#include "src/object/objects.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/sound/sound.h"
#include "src/stagecommon/stage_skeleton.h"
#include "src/stg56/stg56.h"
#include "tests/support/level_tasks.h"
#include "tests/support/sample_scene.h"
#include "tests/support/stage_frame.h"
#include "tools/fixture/sample_stage29.h"
#include "tools/fixture/sample_stage56.h"

namespace stg56_module_test {

void OtherGlowHook() {}

class Stg56ModuleTest : public sampletest::SampleTreeScene {};

TEST_F(Stg56ModuleTest, TheModuleRunsOnTheRingWithItsMusicAndFogAndStandsDown) {
    const ModeTableRow* row = FindModeRow("stg56");
    ASSERT_NE(row, nullptr);
    CurrentMode = nullptr;
    row->prolog();
    ASSERT_EQ(CurrentMode, &Stage56Mode);
    EXPECT_EQ(std::string(Stage56Mode.name, 8), "STG56   ");
    CurrentMode = nullptr;

    // A glow hook of another part in slot 10 stays.
    const auto other = reinterpret_cast<CommonObjectHook>(&OtherGlowHook);
    CommonObjectHooks[10] = other;
    CommonObjectHook before[kCommonObjectHookCount];
    for (int i = 0; i < kCommonObjectHookCount; ++i) before[i] = CommonObjectHooks[i];
    LandReady = 0;

    StageStepLog().clear();
    ASSERT_TRUE(StartStageAsSession(56, &Stage56Mode, true));
    const std::vector<std::string> want = {"init 1",  "init 2",  "init 3",  "init 4",  "init 5",  "init 6",
                                           "init 7",  "init 17", "init 8",  "init 9",  "init 10", "init 12",
                                           "init 13", "init 14", "init 15", "init 16", "init 18", "init 19"};
    EXPECT_EQ(StageStepLog(), want);
    EXPECT_NE(LandManagerTask, nullptr) << "stage 29's land";
    EXPECT_NE(SetObjectTask, nullptr);
    EXPECT_NE(ObjLightManagerTask, nullptr);
    EXPECT_EQ(LandReady, 0) << "the land-ready flag is not set";
    // The music: set and played at the init (no mini event pends).
    EXPECT_EQ(CurrentBgmName(), "BOSS_03.ADX");
    EXPECT_GE(SoundCallCount("SetBgm"), 1);
    EXPECT_GE(SoundCallCount("PlayBgm"), 1);
    // The fog task with stage 29's file, the fog on.
    EXPECT_NE(FogTask, nullptr);
    EXPECT_EQ(vxFogSettings.enable, 1);
    EXPECT_EQ(CommonObjectHooks[10], other);
    EXPECT_NE(CommonObjectHooks[kHookRingLoss], nullptr);
    EXPECT_NE(CommonObjectHooks[kHookItemPanel], nullptr);
    {
        stagetest::UndrawnFrames undrawn;
        stagetest::StageFrames(600);
    }
    EXPECT_NE(PlayerObjectWorks[0], nullptr);
    EXPECT_NE(PlayerObjectWorks[1], nullptr);
    // The fog manager's record: stage 29's file.
    ASSERT_NE(FogControl.a, nullptr);
    EXPECT_EQ(FogControl.a->farDistance, fixture::kStage29FogFar);
    EXPECT_EQ(FogControl.a->colour & 0xFFFFFFu, fixture::kStage29FogColour);
    StageStepLog().clear();
    UnloadStage();
    const std::vector<std::string> freeWant = {"free 1", "free 2", "free 3", "free 4",
                                               "free 5", "free 6", "free 7", "free 8"};
    EXPECT_EQ(StageStepLog(), freeWant);
    for (int i = 0; i < kCommonObjectHookCount; ++i) EXPECT_EQ(CommonObjectHooks[i], before[i]) << i;
    EXPECT_EQ(FogTask, nullptr);
    EXPECT_EQ(LandManagerTask, nullptr);
    EXPECT_EQ(GameBlocksHeld(), 0u);
    CommonObjectHooks[10] = nullptr;
}

// Straight above the eye the dome (3700 up, scaled 1.6 across) shows its
// blue; the ground far below does not reach there.
TEST_F(Stg56ModuleTest, TheDomeIsDrawnAboveTheViewportsCamera) {
    ASSERT_TRUE(StartStageAsSession(56, &Stage56Mode, true));
    const VxVector eye{15.0f, 20.0f, -90.0f}, look{0.0f, 1.0f, 0.02f};
    const int32_t cameras = CameraCountInUse;
    CameraCountInUse = 0;
    FadeColour = 0;
    vxFogSettings.enable = 0;
    vxApplyFog();
    const std::vector<uint8_t> frame = ShootFromTestCamera(eye, look, 0xFF000000u);
    CameraCountInUse = cameras;
    const VxVector above{eye.x, eye.y + 3700.0f, eye.z + 74.0f};
    const uint32_t c = PixelOfWorldPoint(frame, eye, look, above);
    const int r = int((c >> 16) & 0xFF), g = int((c >> 8) & 0xFF), b = int(c & 0xFF);
    EXPECT_GT(b, 60) << std::hex << c;
    EXPECT_GT(b, r + 30) << std::hex << c;
    EXPECT_GT(b, g + 20) << std::hex << c;
    UnloadStage();
    EXPECT_EQ(GameBlocksHeld(), 0u);
}

// The two sky layers turn with the frame counter T (layer 1 by T + 0x3000
// about X and 2 T about Y, layer 2 by 2 T + 0x3000 and 4 T), as 16-bit
// angles: past 2^30 and 2^31, where 2 T and 4 T no longer fit a signed
// word, the sky is the one of T mod 65,536; an eighth of a turn later it is
// not. Seen from high above the ring, looking down through the layers.
TEST_F(Stg56ModuleTest, TheSkyLayersTurnWithTheCounterAcrossItsWrap) {
    ASSERT_TRUE(StartStageAsSession(56, &Stage56Mode, true));
    const VxVector eye{15.0f, 5000.0f, -90.0f}, look{0.0f, -1.0f, 0.02f};
    const int32_t cameras = CameraCountInUse;
    const uint32_t counter = GlobalFrameCounter;
    CameraCountInUse = 0;
    FadeColour = 0;
    vxFogSettings.enable = 0;
    vxApplyFog();
    auto shoot = [&](uint32_t t) {
        GlobalFrameCounter = t;
        return ShootFromTestCamera(eye, look, 0xFF000000u);
    };
    const std::vector<uint8_t> early = shoot(100u);
    const std::vector<uint8_t> past30 = shoot(0x40000000u + 100u);
    const std::vector<uint8_t> past31 = shoot(0x80000000u + 100u);
    const std::vector<uint8_t> later = shoot(100u + 0x2000u);
    GlobalFrameCounter = counter;
    CameraCountInUse = cameras;
    EXPECT_TRUE(early == past30);
    EXPECT_TRUE(early == past31);
    EXPECT_FALSE(early == later);
    UnloadStage();
    EXPECT_EQ(GameBlocksHeld(), 0u);
}

}  // namespace stg56_module_test
