#include "src/frontend/pause_menu.h"

#include "port/qtx_sound.h"
#include "port/shell_state.h"
#include "src/sound/adx.h"
#include "src/kernel/fade.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/main_gc.h"
#include "src/frontend/advertise.h"
#include "src/frontend/menu_screens.h"
#include "src/object/objects.h"
#include "src/frontend/pause_panel.h"
#include "src/player/player_input.h"
#include "src/player/score.h"
#include "src/kernel/sequence.h"
#include "src/sound/sound.h"
#include "src/kernel/stage_session.h"

int8_t PauseCursor = 0;
uint8_t PauseItemCount = 0;
int32_t PauseMenuLevel = 1;
int32_t RestartConfirmOpen = 0;
int32_t QuitConfirmOpen = 0;
int32_t ConfirmAnswer = 0;
int16_t PauseInputDelay = 0;
int8_t PauseMenuHidden = 0;

namespace {

constexpr int32_t kCursorSound = 0x8000;
constexpr int32_t kChooseSound = 0x8002;
constexpr uint32_t kUp = 0x10, kDown = 0x20, kLeft = 0x40, kRight = 0x80, kDirections = 0xF0;
constexpr uint32_t kConfirm = 0xC;  // A or START
constexpr uint32_t kB = 0x2, kStart = 0x8, kXY = 0x600;
constexpr int16_t kGardenStage = 90;
constexpr const char* kLeaderboardSong = "advsng_1.adx";
constexpr const char* kCreditsSong = "advsng_1.adx";

uint32_t gSavedClearColour = 0;
bool gFirstFrameDone = false;
uint8_t gSavedInPlay = 1;

const char* const kMainItems[6] = {"RESUME GAME",  "RESTART",        "LEADERBOARDS",
                                   "ACHIEVEMENTS", "HELP & OPTIONS", "EXIT GAME"};
const char* const kHelpItems[4] = {"HOW TO PLAY", "CONTROLS", "SETTINGS", "CREDITS"};

void Sound(int32_t effect) { PlaySoundEffect(effect, 0, 0, 0); }

// Cursor input: pad 0 (and only for the pausing first player) when one player
// plays without a shared second pad, else pads 0 and 1.
uint32_t CursorPressed() {
    if (IsSinglePadSession() == 1) return PauseOwner == 1 ? MenuInput[0].pressedWithDirections : 0;
    return MenuInput[0].pressedWithDirections | MenuInput[1].pressedWithDirections;
}

// Box answers: pad 0, and pad 1 too in two-player play or with a shared pad.
uint32_t ConfirmPressed() {
    uint32_t pressed = MenuInput[0].pressedWithDirections;
    if (TwoPlayerMode != 0 || SecondPadSharesMenus != 0) pressed |= MenuInput[1].pressedWithDirections;
    return pressed;
}

void StopStreams() {
    ClearAdxQueue();
    StopBgm();
    StopAllVoices();
}

void QuitAnswered() {
    if (CurrentStage == kGardenStage) {
        using MayLeave = int32_t (*)();
        using Command = void (*)(int32_t);
        const bool mayLeave = StageHooks[6] == nullptr || reinterpret_cast<MayLeave>(StageHooks[6])() == 4;
        if (!mayLeave) {
            SequenceState = 29;
        } else {
            DisarmFrontEndScript();
            if (StageHooks[8] != nullptr) reinterpret_cast<Command>(StageHooks[8])(5);
            ClearPlayInterrupt();
            SequenceState = 12;
            PortInPlayRestoreMarker = 1;
        }
    } else {
        // The user leaves the game: a front-end script that started it must not
        // start it (or clear it, or play its effect) again.
        DisarmFrontEndScript();
        EndStageSession();
        FadeColour = 0xFF000000u;
        ClearColour = 0xFF000000u;
        PreviousStage = CurrentStage;
        CurrentStage = 0;
        NextStage = 0;
        SequenceState = 21;
    }
    StopStreams();
}

void RestartAnswered() {
    switch (CurrentStage) {
        case 16:
        case 41:
            ClearColour = 0xFF000000u;
            SequenceState = 13;
            break;
        case 34:
        case 35:
        case 37:
        case 38:
            NextStage = 36;
            FinalChainActive = 0;
            PomuKeyTaken = 0;
            SequenceState = 11;
            break;
        default: SequenceState = 13; break;
    }
    ClearPlayInterrupt();
    StopStreams();
    PortInPlayFlag = gSavedInPlay;
    PortInPlayRestoreMarker = 1;
}

// A or START on an item of the current level.
void ChooseItem() {
    Sound(kChooseSound);
    if (PauseMenuLevel == 2) {
        static const int16_t kStates[4] = {45, 42, 35, 39};
        SequenceState = kStates[PauseCursor & 3];
        return;
    }
    // Map a five-item row onto the six-item rows (no RESTART).
    const int32_t item = PauseItemCount == 6 ? PauseCursor : (PauseCursor == 0 ? 0 : PauseCursor + 1);
    switch (item) {
        case 0: ResumeFromPause(); break;
        case 1:
            RestartConfirmOpen = 1;
            ConfirmAnswer = 0;
            break;
        case 2:
            // The leaderboards: their error message when the service cannot be
            // used, else their screen with its music.
            if (LeaderboardUnavailable()) {
                ShowLeaderboardError();
            } else {
                if (CreateStreamPlayer(kLeaderboardSong, kStreamSlotSecond)) PlayStreamPlayer(kStreamSlotSecond);
                SequenceState = 38;
            }
            break;
        case 3:
            // The achievements page, behind the same check.
            if (LeaderboardUnavailable()) ShowLeaderboardError();
            else ShowAchievementsOverlay(0);
            break;
        case 4:
            PauseMenuLevel = 2;
            PauseItemCount = 4;
            PauseCursor = 0;
            break;
        case 5:
            QuitConfirmOpen = 1;
            ConfirmAnswer = 0;
            break;
        default: break;
    }
}

}  // namespace

uint8_t PauseMainItemCount() {
    if (CurrentStage == kGardenStage) return 5;
    const bool lives = LiveCounters.lives[0] > 0 && (TwoPlayerMode == 0 || LiveCounters.lives[1] > 0);
    return lives ? 6 : 5;
}

const char* PauseItemText(int32_t row) {
    if (row < 0 || row >= PauseItemCount) return "";
    if (PauseMenuLevel == 2) return kHelpItems[row];
    return kMainItems[PauseItemCount == 6 ? row : (row == 0 ? 0 : row + 1)];
}

void OpenPauseMenu(int32_t player) {
    Sound(kChooseSound);
    gSavedClearColour = ClearColour;
    ClearColour = 0xFF000000u;
    SequenceState = 17;
    PauseCursor = 0;
    PauseMenuLevel = 1;
    RestartConfirmOpen = QuitConfirmOpen = 0;
    ConfirmAnswer = 0;
    PauseAllSound();
    StopAllVibration();
    PauseOwner = uint8_t(player + 1);
    PauseItemCount = PauseMainItemCount();
    PauseInputDelay = (MenuInput[0].heldWithDirections & kDirections) != 0 ? 1 : 0;
    PauseMenuHidden = 0;
    gFirstFrameDone = false;
}

void ResumeFromPause() {
    Sound(kChooseSound);
    SequenceState = 16;
    PortInPlayFlag = gSavedInPlay;
    ClearColour = gSavedClearColour;
    PauseMenuLevel = 1;
    PauseOwner = 0;
    PortInPlayRestoreMarker = 1;
    ResumeGameSound();
}

void PauseMenuStep() {
    if (!gFirstFrameDone) {
        gSavedInPlay = PortInPlayFlag;
        PortInPlayFlag = 0;
        gFirstFrameDone = true;
    }
    DisplayGameFrameOnly();  // also reads the pads and the menu input
    PauseMenuHidden = (MenuInput[0].heldWithDirections & kXY) == kXY ? -1 : 0;

    uint32_t cursor = CursorPressed();
    if (PauseInputDelay != 0) {
        if ((MenuInput[0].heldWithDirections & kDirections) == 0 || ++PauseInputDelay > 240) PauseInputDelay = 0;
        cursor &= ~kDirections;
    }
    const bool box = QuitConfirmOpen != 0 || RestartConfirmOpen != 0;
    if (!box) {
        if (cursor & kUp) {
            Sound(kCursorSound);
            PauseCursor = int8_t(PauseCursor - 1 < 0 ? PauseItemCount - 1 : PauseCursor - 1);
        } else if (cursor & kDown) {
            Sound(kCursorSound);
            PauseCursor = int8_t(PauseCursor + 1 >= PauseItemCount ? 0 : PauseCursor + 1);
        }
    } else if ((cursor & kLeft) && ConfirmAnswer != 1) {
        ConfirmAnswer = 1;
        Sound(kCursorSound);
    } else if ((cursor & kRight) && ConfirmAnswer != 0) {
        ConfirmAnswer = 0;
        Sound(kCursorSound);
    }

    if (PauseMenuHidden == 0) DrawPausePanel();

    if (CardWarningActive != 0 || CardWarningLevel >= 4) {
        OpenCardWarning();
        return;
    }
    const uint32_t confirm = ConfirmPressed();
    if (QuitConfirmOpen != 0) {
        if (confirm & kConfirm) {
            QuitConfirmOpen = 0;
            if (ConfirmAnswer == 1) QuitAnswered();
        } else if (confirm & kB) {
            QuitConfirmOpen = 0;
        }
        return;
    }
    if (RestartConfirmOpen != 0) {
        if (confirm & kConfirm) {
            RestartConfirmOpen = 0;
            if (ConfirmAnswer == 1) RestartAnswered();
        } else if (confirm & kB) {
            RestartConfirmOpen = 0;
        }
        return;
    }
    const uint32_t pressed = CursorPressed();
    if (pressed & kStart) {
        ResumeFromPause();
        return;
    }
    if (pressed & 0x4) {
        ChooseItem();
        return;
    }
    if ((pressed & kB) && PauseMenuLevel == 2) {
        Sound(kChooseSound);
        PauseMenuLevel = 1;
        PauseItemCount = PauseMainItemCount();
    }
}

void PauseScreenStep(int16_t state) {
    switch (state) {
        case 17: PauseMenuStep(); break;
        case 35: OpenOptionsScreen(); break;
        case 36:
            StepOptionsScreen();
            DrawOptionsScreen();
            break;
        case 37:
            CloseOptionsScreen();
            SequenceState = 17;
            break;
        case 38:
            DrawLeaderboardScreen();
            if (StepLeaderboardScreen(0) != 0) {
                StopStreamPlayer(kStreamSlotSecond);
                ReleaseStreamPlayer(kStreamSlotSecond);
                SequenceState = 17;
            }
            break;
        case 39:
            OpenCreditsRoll();
            if (CreateStreamPlayer(kCreditsSong, kStreamSlotSecond)) PlayStreamPlayer(kStreamSlotSecond);
            SequenceState = 40;
            break;
        case 40:
            DrawCreditsRoll();
            if (StepCreditsRoll() != 0) SequenceState = 41;
            break;
        case 41:
            CloseCreditsRoll();
            StopStreamPlayer(kStreamSlotSecond);
            ReleaseStreamPlayer(kStreamSlotSecond);
            SequenceState = 17;
            break;
        case 42:
            LoadControlMap(TextLanguage);
            LoadTitleMenuTextures(TextLanguage);
            StartMenuEffect();
            SequenceState = 43;
            break;
        case 43:
            UpdatePlayerInput();
            StepControlMap();
            if (ControlMapDone()) SequenceState = 44;
            break;
        case 44:
            FreeControlMap();
            SequenceState = 17;
            break;
        case 45:
            OpenHowToPlay();
            SequenceState = 46;
            break;
        case 46:
            UpdatePlayerInput();
            StepHowToPlay();
            DrawHowToPlay();
            if (HowToPlayDone()) SequenceState = 47;
            break;
        case 47:
            CloseHowToPlay();
            SequenceState = 17;
            break;
        default: break;
    }
}
