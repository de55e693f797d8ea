// Leaving a stage a test has played: its session ended, its mode unloaded, the
// session reset, every task freed and demo mode left.
#pragma once
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/kernel/mode.h"
#include "src/kernel/stage_session.h"
#include "src/kernel/task.h"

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
