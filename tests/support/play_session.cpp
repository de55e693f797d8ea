#include "support/play_session.h"

#include "port/pad.h"
#include "port/qtx_controller.h"
#include "port/qtx_input.h"
#include "src/frontend/advertise.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/main_gc.h"
#include "src/player/player_input.h"
#include "support/game_dir.h"
#include "src/kernel/memory.h"
#include "src/kernel/mode.h"
#include "src/player/player.h"
#include "src/kernel/sequence.h"
#include "src/kernel/stage_session.h"
#include "src/kernel/task.h"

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

void StartAtFrontEndEntry(const FrontEndScript& script) {
    EnterSampleGameDir();
    InstallAllocatorTable();
    if (CurrentModeRow != nullptr) FreeCurrentMode();
    FreeAllTasks();
    ResetMainStateForStart();
    PlayerInputWay[0] = PlayerInputWay[1] = 0;
    QTXControllerManager::DestroyInstance();
    QTXControllerManager::GetInstance()->input->Start(nullptr, nullptr);
    LinkPadStates();
    SetFrontEndScript(script);
    SaveDataClearPending = 0;
    LogoScreenAllowed = 0;
    DemoMode = 0;
    TwoPlayerMode = 0;
    GameMainState = MainStateFrontEndEntry;
}

}  // namespace testplay
