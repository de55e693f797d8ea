// Leaving a stage a test has played: its session ended, its mode unloaded, the
// session reset, every task freed and demo mode left.
#pragma once
#include "src/game_flow.h"
#include "src/memory.h"
#include "src/mode.h"
#include "src/stage_session.h"
#include "src/task.h"

namespace stagetest {

inline void LeaveStage() {
    EndStageSession();
    UnloadStageMode();
    ResetStageSession();
    FreeAllTasks();
    SweepDeferredFree(1);
    DemoMode = 0;
}

}  // namespace stagetest
