#include "support/play_session.h"

#include "src/memory.h"
#include "src/mode.h"
#include "src/sequence.h"
#include "src/stage_session.h"
#include "src/task.h"

namespace testplay {

void ResetPlaySession() {
    InstallAllocatorTable();
    if (CurrentModeRow != nullptr) FreeCurrentMode();
    FreeAllTasks();
    ResetStageSession();
    ResetSequenceState();
}

}  // namespace testplay
