#include "support/play_session.h"

#include "src/game_flow.h"
#include "src/memory.h"
#include "src/mode.h"
#include "src/player.h"
#include "src/sequence.h"
#include "src/stage_session.h"
#include "src/task.h"

namespace testplay {

void ResetPlaySession() {
    InstallAllocatorTable();
    if (CurrentModeRow != nullptr) FreeCurrentMode();
    FreeAllTasks();
    FreePlayerCommon();
    ResetStageSession();
    ResetSequenceState();
    CardWarningActive = 0;  // a warning a test left open would take the next pause
}

}  // namespace testplay
