// The front-end hook table (src/kernel/frontend_hooks.h), filled with the front
// end's modules.
#include "src/game_tables.h"
#include "src/frontend/advertise.h"
#include "src/frontend/card.h"
#include "src/frontend/emblem_get.h"
#include "src/frontend/hud_windows.h"
#include "src/frontend/mcwarn.h"
#include "src/frontend/other_print.h"
#include "src/frontend/pause_menu.h"
#include "src/frontend/pause_panel.h"
#include "src/frontend/read_error.h"
#include "src/frontend/result_screen.h"
#include "src/frontend/save_data.h"
#include "src/frontend/staff_roll.h"
#include "src/frontend/story.h"
#include "src/kernel/frontend_hooks.h"
#include "src/kernel/mode.h"
#include "src/kernel/task.h"

namespace {

void StepScript() {
    StepScriptedEffect();
    StepScriptedStageClear();
    StepScriptedEventSkip();
}

// The destructor of the indicator's task clears its pointer.
void FreeCardIndicator() {
    if (CardIndicatorTask != nullptr) FreeTask(CardIndicatorTask);
}

void SelectAdvertise() { SetCurrentMode(&AdvertiseMode); }
void SelectTitle() { SetCurrentMode(&TitleMode); }

void StartStaffRollAt(float speed) {
    StartStaffRoll();
    if (speed > 0.0f) RollSpeed = speed;
}

void FreeStaffRollTask() {
    if (StaffRollTask != nullptr) {
        FreeTask(StaffRollTask);
        StaffRollTask = nullptr;
    }
}

const FrontEndHooks kFrontEndCalls = {
    .installReadErrorHooks = InstallReadErrorHooks,
    .stepScript = StepScript,
    .stepStory = StepStorySequence,
    .freePauseResources = FreePauseMenuResources,
    .removeStaleSaveWrites = RemoveStaleSaveWrites,
    .flushQueuedSaves = FlushQueuedSaves,
    .selectEnding = EndingProlog,
    .selectEmblemGet = EmblemGetProlog,
    .selectCardWarning = MCWarnProlog,
    .selectOtherPrint = OtherPrintProlog,
    .selectAdvertise = SelectAdvertise,
    .selectTitle = SelectTitle,
    .buildPauseResources = BuildPauseMenuResources,
    .openPauseMenu = OpenPauseMenu,
    .pauseStep = PauseScreenStep,
    .createStageNameDisplay = CreateStageNameDisplay,
    .endStageNameDisplay = EndStageNameDisplay,
    .startResultScreen = StartResultScreen,
    .endResultScreen = EndResultScreen,
    .startPendingMiniEvent = StartPendingMiniEvent,
    .miniEventPending = IsMiniEventPending,
    .cardSlotStatus = CardGetSlotStatus,
    .cardResetSlot = CardResetSlot,
    .startCardIndicator = StartCardIndicator,
    .freeCardIndicator = FreeCardIndicator,
    .setCardIndicatorMode = CardIndicatorSetMode,
    .cardShutdown = CardShutdown,
    .saveGameProgress = SaveGameProgress,
    .saveAtUpgrade = SaveGameAtUpgrade,
    .saveGameLight = SaveGameLight,
    .updateEmblemsAndUnlocks = UpdateEmblemsAndUnlocks,
    .startEmblemGet = StartGetEmblem,
    .emblemGetTask = [] { return EmblemGetTask; },
    .ringBank = [] { return &RingBank; },
    .drawButtonGuide = DrawButtonGuide,
    .checkReadError = CheckReadError,
    .startStaffRoll = StartStaffRollAt,
    .freeStaffRollTask = FreeStaffRollTask,
};

}  // namespace

void InstallFrontEndCalls() { FrontEndCalls = kFrontEndCalls; }
