// The hall machine's thump rumbles the pad of a player within 120 units of the
// machine's point (0, 150, 0), on the thump's frames only; a player further
// away (still within the thump's 250) hears it without the rumble. The rumble
// is read on a virtual SDL game controller.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include "port/app_shell.h"
#include "port/pad.h"
#include "port/qtx_controller.h"
#include "port/qtx_input.h"
#include "src/kernel/game_flow.h"
#include "src/land/land.h"
#include "src/kernel/memory.h"
#include "src/player/player.h"
#include "src/sound/sound.h"
#include "src/stg25/stg25.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "support/sdl_test_input.h"
#include "tests/support/player_slots.h"
#include "tests/support/rumble_pad.h"

namespace {

using sdltest::RecordRumble;
using sdltest::RumbleLog;

class Stg25RumbleTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        InitSound();
        SoundEffectTables[0] = Stage25SeTable();
        ASSERT_NO_FATAL_FAILURE(sdltest::AttachRumblePad(&rumble_, &index_));
        DemoMode = 0;
        TwoPlayerMode = 0;
        savedStage_ = CurrentStage;
        CurrentStage = 25;
        SoundPauseFlag = 0;
        slots_.Take(true, false);
        PlayerObjectWorks[0] = &object_;
        savedFrame_ = StageFrameCounter;
        savedMask_ = LandVisibilityMask[0];
        LandVisibilityMask[0] = 0x1000;
        task_ = CreateTask(1, &EmptyFunction, "BgExec");
        ASSERT_NE(task_, nullptr);
    }
    void TearDown() override {
        sdltest::DetachRumblePad(index_);
        StopAllSoundEffects();
        SoundEffectTables[0] = nullptr;
        ExitSound();
        FreeAllTasks();
        SweepDeferredFree(1);
        slots_.Restore();
        StageFrameCounter = savedFrame_;
        LandVisibilityMask[0] = savedMask_;
        CurrentStage = savedStage_;
    }
    // The rumble requests reaching the pad over one frame of the exec.
    int RumblesAt(uint32_t frame) {
        StopAllVibration();
        const int before = rumble_.calls;
        StageFrameCounter = frame;
        Stage25BgExec(task_);
        return rumble_.calls - before;
    }

    RumbleLog rumble_;
    int index_ = -1;
    sampletest::PlayerSlotsAside slots_;
    ObjectWork object_{};
    Task* task_ = nullptr;
    uint32_t savedFrame_ = 0, savedMask_ = 0;
    int16_t savedStage_ = 0;
};

TEST_F(Stg25RumbleTest, TheThumpRumblesOnlyWithinOneHundredTwentyUnits) {
    object_.pos = {0, 150, 119};
    EXPECT_EQ(RumblesAt(20), 1);
    EXPECT_NE(rumble_.low, 0);
    EXPECT_EQ(RumblesAt(50), 1);
    EXPECT_EQ(RumblesAt(21), 0);
    EXPECT_EQ(RumblesAt(0), 0);
    object_.pos = {0, 150, 121};
    EXPECT_EQ(RumblesAt(20), 0);
    EXPECT_EQ(RumblesAt(50), 0);
    // Near, but the screen does not show the hall.
    object_.pos = {0, 150, 10};
    LandVisibilityMask[0] = 0x800;
    EXPECT_EQ(RumblesAt(20), 0);
}

}  // namespace
