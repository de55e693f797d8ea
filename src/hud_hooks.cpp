// The HUD's hook table (src/kernel/hud_hooks.h), filled with the front end's
// HUD, its windows and the card and save windows.
#include "src/frontend/hud.h"
#include "src/frontend/hud_windows.h"
#include "src/frontend/message_window.h"
#include "src/kernel/hud_hooks.h"

HudHooks HudCalls = {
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
