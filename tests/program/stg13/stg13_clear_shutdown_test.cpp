// Stage 13's demo played through the game's main flow ("demo:stg13" over the
// sample tree) to its clear; the flow goes on from the cleared stage to the
// emblem screen, and the program ends there: its shut-down leaves no game
// block, none of what the stage session kept past the stage's end either.
#include <gtest/gtest.h>

#include "port/qtx_datadll.h"
#include "src/frontend/advertise.h"
#include "src/kernel/fade.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/kernel/mode.h"
#include "src/player/player.h"
#include "src/player/playerload.h"
#include "src/frontend/save_data.h"
#include "src/kernel/sequence.h"
#include "src/kernel/stage_session.h"
#include "src/stagecommon/stage_skeleton.h"
#include "src/stg13/stg13.h"
#include "src/kernel/task.h"
#include "support/game_dir.h"
#include "tests/support/stage_frame.h"

namespace {

TEST(Stg13ClearShutdownTest, ShutDownAfterTheFlowMovesOnFromTheClearLeavesNoGameBlock) {
    EnterSampleGameDir();
    InstallAllocatorTable();
    // As at program start: no player histories yet (a scene run earlier in the
    // process keeps them, and the shut-down frees them with the game's own).
    FreePlayerCommon();
    SweepDeferredFree(1);
    const size_t before = GameBlocksHeld();
    GameInit();
    ASSERT_EQ(LoadDataModule(), 1);
    ASSERT_TRUE(stagetest::EnterFrontEndWithScript("demo:stg13"));

    // Played to the clear; the flow then frees the stage and goes on to the
    // emblem screen, whose start empties the task lists. The program ends a few
    // frames into it.
    bool played = false, cleared = false, left = false;
    int emblemFrames = 0;
    for (int frame = 0; frame < 3000 && emblemFrames < 5; ++frame) {
        RunFrame();
        const bool inPlay = GameMainState == MainStatePlay && CurrentMode == &Stg13Mode && StageFrameNow.built;
        if (inPlay) played = true;
        if (inPlay && StageEnded != 0) cleared = true;
        if (played && !inPlay) left = true;
        if (left && GameMainState == MainStateEmblem) ++emblemFrames;
    }
    ASSERT_TRUE(played);
    EXPECT_TRUE(cleared);
    ASSERT_EQ(emblemFrames, 5) << "the flow goes on to the emblem screen";

    GameShutdown();
    ClearFrontEndScript();
    SweepDeferredFree(1);
    EXPECT_EQ(GameBlocksHeld(), before);
    DemoMode = 0;
}

}  // namespace
