// The HUD's hook table (src/kernel/hud_hooks.h), filled with the front end's
// HUD, its windows and the card and save windows.
#include "src/game_tables.h"
#include "src/frontend/hud.h"
#include "src/frontend/hud_windows.h"
#include "src/frontend/message_window.h"
#include "src/kernel/hud_hooks.h"

namespace {

const HudHooks kHudCalls = {
    LoadHudDigits,
    ReleaseHudDigits,
    ReleaseHudTexts,
    LoadLivesIcon,
    ReleaseLivesIcons,
    DrawHudNumber,
    DisplayScoreHud,
    LoadPressStartCaption,
    DrawPressStartCaption,
    LoadTwoPlayerCaption,
    ReleaseTwoPlayerCaption,
    DrawTwoPlayerCaption,
    ReleaseCaptions,
    ShowTechniqueScore,
    CreateActionWindow,
    OpenSaveErrorWindow,
    OpenCardDuringSaveWindow,
    OpenCardWarningWindow,
    CloseCardWindow,
    &HudMargin,
};

}  // namespace

void InstallHudCalls() { HudCalls = kHudCalls; }
