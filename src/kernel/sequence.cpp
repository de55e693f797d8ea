#include "src/kernel/sequence.h"

#include <cstdio>

#include "platform/crt.h"
#include "port/pad.h"
#include "port/qtx_asyn.h"
#include "port/render/frame_end.h"
#include "port/qtx_sound.h"
#include "port/shell_state.h"
#include "src/kernel/fade.h"
#include "src/kernel/frontend_hooks.h"
#include "src/kernel/hud_hooks.h"
#include "src/kernel/kernel_hooks.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/save_record.h"
#include "src/kernel/stage_hooks.h"
#include "src/kernel/stage_session.h"
#include "src/kernel/task.h"

int16_t NextStage = 0;
int16_t PreviousStage = 0;
int16_t RetryCount = 0;
uint8_t BattleRule = 0;
uint8_t SplitScreen = 0;
uint8_t PauseOwner = 0;
int8_t SaveStatus = 0;
int8_t CardWarningLevel = 0;
int32_t ActiveSaveSlot = -1;
int16_t MessageTimer = 0;
uint8_t StageIntroActive = 0;
uint8_t StageTransitionActive = 0;
uint8_t MiniEventActive = 0;
uint8_t PlayHoldFlag = 0;
uint8_t StageEnded = 0;
uint8_t ResultPoseActive = 0;
uint8_t RoundWins[2] = {};
int16_t RoundStages[3] = {-1, -1, -1};
int8_t TitleCountdown = 0;
uint8_t RandomStageOption[2] = {};
int32_t SequenceControllerFlag = 1;

namespace {

constexpr uint32_t kOpaqueBlack = 0xff000000u;
constexpr int32_t kMenuSoundOpen = 0x8002;
constexpr int32_t kGardenSound = 0x8012;

bool IsChainSection(int16_t stage) { return stage >= 35 && stage <= 38; }
bool IsChainOuter(int16_t stage) { return stage == 34 || stage == 35 || stage == 37 || stage == 38; }
int32_t ViewportCount() { return SplitScreen != 0 ? 2 : 1; }

// ---- The world's services (the kernel's hooks; an empty slot does nothing) ----
void SetPlayerInput(uint8_t on) {
    if (GameHooks.setPlayerInput != nullptr) GameHooks.setPlayerInput(on);
}
void StepMenuInput() {
    if (GameHooks.updateMenuInput != nullptr) GameHooks.updateMenuInput();
}
void PlayMenuSound(int32_t effect) {
    if (GameHooks.playSoundEffect != nullptr) GameHooks.playSoundEffect(effect);
}
void PauseGameSound() {
    if (GameHooks.pauseGameSound != nullptr) GameHooks.pauseGameSound();
}
// The players placed at the stage's start or restart point, and the cameras
// started for them.
void PlacePlayersAndCameras() {
    if (GameHooks.placePlayers != nullptr) GameHooks.placePlayers();
    if (GameHooks.startCamera != nullptr) GameHooks.startCamera(ViewportCount());
}
void LoadMinimals() {
    if (GameHooks.loadStageMinimals != nullptr) GameHooks.loadStageMinimals();
}
// Without the score's lives a miss never ends the session.
int32_t PlayerLives(int32_t player) { return GameHooks.playerLives != nullptr ? GameHooks.playerLives(player) : 1; }

// ---- Loading overlay --------------------------------------------------------------
// Loads started from these states hold the last frame with the now-loading
// overlay over it, instead of the black now-loading screen.
void EnableLoadingOverlay() { LoadingScreenMode = 0; }
void ClearLoadingProgress() {
    NowLoadingOverlayCounter = 0;
    NowLoadingFrame = 0;
}

bool g_gardenQuitCaptured = false;  // state 29 captured the screen in this entry

// ---- Message windows ------------------------------------------------------------
// Closing a card or save window: back to the pause when a player paused, else to
// play with the game sound resumed.
void CloseSequenceWindow() {
    if (HudCalls.closeCardWindow != nullptr) HudCalls.closeCardWindow();
}

// The card check: the card layer's status record of the watched slot (-1 for a
// slot outside 0-1); a fine card is then reset, and a reset that does not
// succeed (the card layer answers -1) reads as a card that is not ready.
int32_t CardCheck() {
    if (FrontEndCalls.cardSlotStatus == nullptr || FrontEndCalls.cardResetSlot == nullptr) return -1;
    int32_t status[5] = {};
    const int32_t result = FrontEndCalls.cardSlotStatus(status, ActiveSaveSlot);
    if (result != 0) return result;
    return FrontEndCalls.cardResetSlot(ActiveSaveSlot);
}

bool Pad0Confirms() {
    const uint32_t pressed = GameHooks.padPressed != nullptr ? GameHooks.padPressed(0) : 0;
    return (pressed & (pad_bits::kA | pad_bits::kB | pad_bits::kStart)) != 0;
}

// The windows of states 30-32 (closeState 1) sit over the stage-name display:
// only the message frame is drawn there.
void DisplayWindowFrame(int16_t closeState) {
    if (closeState >= 0) DisplayMessageFrameOnly();
    else DisplayGameFrameOnly();
}

void SaveErrorStep(int16_t closeState) {
    DisplayWindowFrame(closeState);
    if (MessageTimer > 0) {
        --MessageTimer;
        return;
    }
    if (CardWarningActive != 0) CardWarningActive = 0;
    else SaveStatus = 0;
    CardWarningLevel = 0;
    if (closeState >= 0) SequenceState = closeState;
    else CloseSequenceWindow();
}

void CardWarningStep(int16_t closeState) {
    DisplayWindowFrame(closeState);
    auto close = [&] {
        CardWarningActive = 0;
        CardWarningLevel = 0;
        if (closeState >= 0) SequenceState = closeState;
        else CloseSequenceWindow();
    };
    if (Pad0Confirms()) {
        close();
        ActiveSaveSlot = -2;
        return;
    }
    if (CardCheck() != 0) {
        CardWarningLevel = 5;  // no slot or a fault: the warning stays
        return;
    }
    close();
}

}  // namespace

void OpenCardWarning() {
    if (HudCalls.openCardWarningWindow != nullptr) HudCalls.openCardWarningWindow();
    PlayMenuSound(kMenuSoundOpen);
    if (PauseOwner == 0) PauseOwner = 3;
    PauseGameSound();
}

namespace {

void SaveWatch() {
    if (SaveStatus != 0) {
        if (CardWarningActive != 0 || CardWarningLevel >= 4) {
            if (HudCalls.openCardDuringSaveWindow != nullptr) HudCalls.openCardDuringSaveWindow();
        } else if (SaveStatus < 0) {
            if (HudCalls.openSaveErrorWindow != nullptr) HudCalls.openSaveErrorWindow();
        }
        return;
    }
    if (CardWarningActive != 0 || CardWarningLevel >= 4) OpenCardWarning();
}

void StoryStepRule() {
    if (PomuKeyTaken != 0) return;
    if (!IsChainSection(CurrentStage) && StoryNumber != 0) {
        ++StoryStep;
        MiniEventPending = 1;
    }
}

// Fade of states 8 and 11: white when the garden key was taken (and the result
// pose ran, or the stage is not a final-chain section), else black.
int FadeToNextStage() {
    if (PomuKeyTaken != 0 && (ResultPoseActive == 1 || !IsChainSection(CurrentStage)))
        return ScreenFadeToColour(255, 255, 255, 255);
    return ScreenFadeOut();
}

void PlayOutcome() {
    const bool overlay = CurrentStage != 90;  // not in the garden
    if (overlay) {
        EnableLoadingOverlay();
        ClearLoadingProgress();
        LoadingRedrawAllowed = 0;
    }
    const int32_t request = RunGameFrame();
    if (overlay) {
        LoadingRedrawAllowed = 1;
        ClearLoadingProgress();
    }
    const int16_t code = PlayInterruptCode;
    switch (code) {
        case InterruptEndSession:
            SequenceState = 14;
            ClearPlayInterrupt();
            return;
        case InterruptFinished:
            ChooseNextStage();
            ClearPlayInterrupt();
            StoryStepRule();
            return;
        case InterruptMiss:
            if (PlayerLives(0) <= 0) {
                SequenceState = 14;
                NextStage = 0;
            } else if (IsChainOuter(CurrentStage) && MissionNumber == 3) {
                NextStage = 36;
                FinalChainActive = 0;
                PomuKeyTaken = 0;
                SequenceState = 11;
            } else {
                SequenceState = 9;
            }
            ClearPlayInterrupt();
            return;
        case InterruptNextStage:
            SequenceState = 11;
            ClearPlayInterrupt();
            return;
        case InterruptContinue:
            if (CurrentStage == 34) {
                NextStage = 36;
                FinalChainActive = 1;
                SequenceState = 11;
            } else {
                SequenceState = 15;
            }
            ClearPlayInterrupt();
            return;
        case InterruptReload:
            SequenceState = 12;
            ClearPlayInterrupt();
            return;
        case InterruptRestart:
            if (IsChainOuter(CurrentStage)) {
                NextStage = 36;
                FinalChainActive = 0;
                PomuKeyTaken = 0;
                SequenceState = 11;
            } else {
                SequenceState = 13;
            }
            ClearPlayInterrupt();
            if (GameHooks.stopSoundEffects != nullptr) GameHooks.stopSoundEffects();
            return;
        default: break;
    }
    if (request != 0) {
        if (FrontEndCalls.openPauseMenu != nullptr) FrontEndCalls.openPauseMenu(request - 1);
        return;
    }
    if (DemoMode == 0) SaveWatch();
}

void FinalChainRule() {
    const int16_t stage = CurrentStage;
    if (ResultPoseActive != 1 && stage >= 34 && stage <= 38) {
        if (stage == 36 && FinalChainActive != 1) {
            if (GameHooks.resetChainCounters != nullptr) GameHooks.resetChainCounters();
            if (GameHooks.clearChainCounters != nullptr) GameHooks.clearChainCounters();
        } else if (GameHooks.restoreChainCounters != nullptr) {
            GameHooks.restoreChainCounters();
        }
        FinalChainActive = 1;
        SequenceState = 3;
        return;
    }
    SequenceState = 0;
}

bool EndsSessionAndUnloads(int16_t s) {
    return (s >= 5 && s <= 18) || (s >= 22 && s <= 27) || s == 29 || (s >= 35 && s <= 44) || (s >= 48 && s <= 50);
}

// The end of every state that did not return: a pending return to the title.
int32_t ReturnToTitleCheck(int16_t state) {
    if (GameHooks.pollReturnToTitle == nullptr || GameHooks.pollReturnToTitle() != 1) return 0;
    if (FrontEndCalls.endStageNameDisplay != nullptr) FrontEndCalls.endStageNameDisplay();
    ClearColour = 0;
    TwoPlayerMode = 0;
    if (EndsSessionAndUnloads(state)) {
        EndStageSession();
        UnloadStageMode();
    } else if (state >= 19 && state <= 21) {
        UnloadStageMode();
    }
    SequenceState = 33;
    PlayInterruptCode = 0;
    NextStage = 0;
    FinalChainActive = 0;
    PomuKeyTaken = 0;
    HideObjectsMode = 0;
    TitleCountdown = 10;
    if (StreamPlayerPlaying(kStreamSlotSecond)) StopStreamPlayer(kStreamSlotSecond);
    if (GameHooks.stopVoices != nullptr) GameHooks.stopVoices();
    return 0;
}

// A failed mode load: nothing of the mode runs and the session goes back to
// the title.
int32_t ModeLoadFailed() {
    SequenceState = 0;
    ResetGameFlowLatches();
    return -2;
}

}  // namespace

void ClearPlayInterrupt() {
    PlayInterruptCode = 0;
    StageTransitionActive = 1;
    SetPlayerInput(0);
    StageIntroActive = 1;
}

void ReloadPlayersForRetry() {
    EndStageSession();
    PlayInterruptCode = 0;
    // The players come back to the start: the stage's animation clock starts
    // again with them, as it does when they are first loaded, so the objects
    // on the clock show on a retry what they showed at the start.
    GlobalFrameCounter = 0;
    PlacePlayersAndCameras();
}

namespace {
void EnterAgainInPlace(bool keepCounters) {
    if (keepCounters) KeepCountersOnRestart = 1;
    EndStageSession();
    PlayInterruptCode = 0;
    PlacePlayersAndCameras();
    SequenceState = 7;
    ResetWorldGravity();
    ResetStageState();
    StageIntroActive = 1;
    PlacePlayersAndCameras();
    LoadMinimals();
    StartStageMode();
    if (!keepCounters) FadeColour = kOpaqueBlack;
    if (GameHooks.playStageMusic != nullptr) GameHooks.playStageMusic();
    KeepCountersOnRestart = 0;
}
}  // namespace

void ResumeFromRestartPoint() { EnterAgainInPlace(true); }

void GoToNextStage() {
    if (NextStage != CurrentStage) {
        EndStageSession();
        PlayInterruptCode = 0;
        SequenceState = 19;
        return;
    }
    EnterAgainInPlace(false);
}

void ReinitStageForRestart() {
    ResetStageState();
    StageIntroActive = 1;
    PlacePlayersAndCameras();
    LoadMinimals();
}

void ChooseNextStage() {
    if (TwoPlayerMode != 0) {
        PomuKeyTaken = 0;
        if (DemoMode != 0 || TwoPlayerMode == 2 || RoundWins[0] >= 2 || RoundWins[1] >= 2) {
            SequenceState = 14;
            return;
        }
        SequenceState = 11;
        static const int16_t kSpeedRows[4][3] = {{52, 54, 0}, {13, 57, 4}, {3, 6, 14}, {30, 40, 0}};
        static const int16_t kTreasureRows[4][3] = {{49, 50, 0}, {46, 26, 8}, {41, 5, 32}, {44, 59, 0}};
        int32_t count = 0;
        if (BattleRule == 1) count = 2;
        else if (BattleRule == 2 || BattleRule == 3) count = 3;
        else if (BattleRule == 4 && RandomStageOption[0] != 0 && RandomStageOption[1] != 0) count = 2;
        const int32_t character = PlayerCharacter[0];
        const int16_t* row = nullptr;
        if (count > 0 && BattleRule >= 1 && BattleRule <= 4) {
            if (character == 0 || character == 1) row = kSpeedRows[BattleRule - 1];
            else if (character == 4 || character == 5) row = kTreasureRows[BattleRule - 1];
        }
        if (row == nullptr) {
            NextStage = CurrentStage;  // no list: the same stage again
            return;
        }
        const int32_t index = RoundWins[0] + RoundWins[1] - 1;
        if (index >= 0 && index < 3) RoundStages[index] = CurrentStage;
        if (index == 0) {
            int16_t candidates[3];
            int32_t found = 0;
            for (int32_t i = 0; i < count; ++i)
                if (row[i] != RoundStages[0]) candidates[found++] = row[i];
            if (found == 0) {
                NextStage = CurrentStage;
                return;
            }
            int32_t pick = static_cast<int32_t>(static_cast<float>(crt::rand()) * (1.0f / 32768.0f) * found);
            if (pick >= found) pick = found - 1;
            NextStage = candidates[pick];
        } else if (index == 1) {
            NextStage = RoundStages[0];
            for (int32_t i = 0; i < count; ++i) {
                if (row[i] != RoundStages[0] && row[i] != RoundStages[1] && row[i] > 0) {
                    NextStage = row[i];
                    break;
                }
            }
        }
        return;
    }
    if (PomuKeyTaken != 0 && (!IsChainSection(CurrentStage) || ResultPoseActive == 1)) {
        NextStage = 90;
        SequenceState = 11;
        PlayMenuSound(kGardenSound);
        return;
    }
    SequenceState = 8;
    // A story enters stage 36 as a fresh game, which lowers the chain flag;
    // left so, its clear would change to a stale stage and the story, which
    // does not step on a chain section, would play 36 again. The chain
    // therefore starts with that clear (a section whose result pose ran
    // stays out of the chain, as in the stage change's rule).
    if (FinalChainActive == 0 && CurrentStage == 36 && StoryNumber != 0 && ResultPoseActive != 1) FinalChainActive = 1;
    if (FinalChainActive != 0) {
        switch (CurrentStage) {
            case 36: NextStage = 35; break;
            case 35: NextStage = 37; break;
            case 37: NextStage = 38; break;
            case 38: NextStage = 34; break;
            case 34: NextStage = 66; break;
            default: break;
        }
    }
}

int32_t GameSequenceStep() {
    const int16_t state = SequenceState;
    switch (state) {
        case 0:
            // Play counting: one more start of this stage's mission.
            if (TwoPlayerMode == 0 && (CurrentStage < 60 || CurrentStage == 70))
                CountStagePlay(CurrentStage, MissionNumber, PlayerCharacter[0]);
            SetPlayerInput(0);
            if (DemoMode != 0 || (TwoPlayerMode != 0 && BattleRule != 1)) {
                SequenceState = 3;
            } else {
                if (!LoadStageMode()) return ModeLoadFailed();
                if (FrontEndCalls.createStageNameDisplay != nullptr &&
                    FrontEndCalls.createStageNameDisplay() != nullptr) {
                    SequenceState = 1;
                    FadeColour = kOpaqueBlack;
                    DrawScreenFade();
                } else {
                    SequenceState = 2;
                }
            }
            EndMiniEventPlay();
            break;
        case 1:
            if (CurrentStage == 90 && CardWarningActive != 0) {
                SequenceState = 31;
                PlayMenuSound(kMenuSoundOpen);
                PauseGameSound();
                PauseOwner = 3;
                StepMenuInput();
                break;
            }
            StepMenuInput();
            ExecAllTaskLevels();
            DrawScreenFade();
            DisplayAllTasks();
            if (PlayInterruptCode == InterruptStageNameDone) {
                PlayInterruptCode = 0;
                SequenceState = 2;
            }
            break;
        case 2:
            InitStageMode();
            StartStageMode();
            FadeColour = kOpaqueBlack;
            StepMenuInput();
            ExecAllTaskLevels();
            SequenceState = 7;
            break;
        case 3:
            SetPlayerInput(0);
            FadeColour = kOpaqueBlack;
            if (!LoadStageMode()) return ModeLoadFailed();
            InitStageMode();
            StartStageMode();
            SequenceState = 7;
            break;
        case 5:
            SetPlayerInput(0);
            FadeColour = kOpaqueBlack;
            StartStageMode();
            SequenceState = 7;
            break;
        case 7: {
            if (FrontEndCalls.startPendingMiniEvent != nullptr) FrontEndCalls.startPendingMiniEvent();
            const int complete = ScreenFadeIn();
            RunGameFrame();  // a pause request is ignored here
            if (complete) {
                SequenceState = 16;
                StageTransitionActive = 0;
                SetPlayerInput(1);
                StageIntroActive = 0;
                FadeColour = 0;
            }
            break;
        }
        case 8:
            if (FadeToNextStage()) {
                EndStageSession();
                PlayInterruptCode = 0;
                SequenceState = 19;
            } else {
                RunGameFrame();
            }
            break;
        case 9:
            if (ScreenFadeOut()) {
                ++RetryCount;
                // The miss costs player 0 a life: readying the players for
                // the restart takes one from a player left without control.
                if (GameHooks.takePlayerControl != nullptr) GameHooks.takePlayerControl(0);
                ReloadPlayersForRetry();
                FadeColour = kOpaqueBlack;
                SequenceState = 5;
            } else {
                RunGameFrame();
            }
            break;
        case 10:
            if (ScreenFadeOut()) {
                EndStageSession();
                PlayInterruptCode = 0;
                SequenceState = 20;
            } else {
                RunGameFrame();
            }
            break;
        case 11:
            if (FadeToNextStage()) GoToNextStage();
            else RunGameFrame();
            break;
        case 12:
            EnableLoadingOverlay();
            if (ScreenFadeOut()) {
                ReloadPlayersForRetry();
                SequenceState = 5;
            } else {
                DisplayGameFrameOnly();
            }
            break;
        case 13:
            if (ScreenFadeOut()) {
                ++RetryCount;
                if (GameHooks.takePlayerControl != nullptr) GameHooks.takePlayerControl(0);
                ReloadPlayersForRetry();
                ResetWorldGravity();
                ReinitStageForRestart();
                StartStageMode();
                FadeColour = kOpaqueBlack;
                SequenceState = 7;
            } else {
                DisplayGameFrameOnly();
            }
            break;
        case 14:
            if (ScreenFadeOut()) {
                EndStageSession();
                PlayInterruptCode = 0;
                if (DemoMode == 2) {
                    char name[32];
                    std::snprintf(name, sizeof name, "demo%02d%s.bin", static_cast<int>(CurrentStage),
                                  TwoPlayerMode != 0 ? "_2p" : "");
                    if (GameHooks.writeDemoFile != nullptr) GameHooks.writeDemoFile(name);
                }
                SequenceState = 21;
            } else {
                RunGameFrame();
            }
            break;
        case 15:
            if (ScreenFadeToColour(255, 255, 255, 255)) ResumeFromRestartPoint();
            else RunGameFrame();
            break;
        case 16: PlayOutcome(); break;
        case 17:
            if (FrontEndCalls.pauseStep != nullptr) FrontEndCalls.pauseStep(state);
            break;
        case 18:
            DisplayGameFrameOnly();
            if (CardCheck() == 0) {
                CardWarningLevel = 0;
                CardWarningActive = 0;
                CloseSequenceWindow();
            }
            break;
        case 19:
            UnloadStageMode();
            PreviousStage = CurrentStage;
            CurrentStage = NextStage;
            FinalChainRule();
            return 1;
        case 20:
        case 21:
            UnloadStageMode();
            SequenceState = 0;
            return -1;
        case 22: SaveErrorStep(-1); break;
        case 23:
            DisplayGameFrameOnly();
            if (CardWarningActive != 0 || CardWarningLevel >= 4) SequenceState = 24;
            else if (SaveStatus < 0) SequenceState = 22;
            else if (SaveStatus == 0) CloseSequenceWindow();
            break;
        case 24:
            DisplayGameFrameOnly();
            if (CardCheck() != 0) {
                CardWarningActive = 0;
                CloseSequenceWindow();
            } else if (CardWarningLevel < 4) {
                CloseSequenceWindow();
            } else {
                CardWarningLevel = 0;
                SequenceState = 23;
            }
            break;
        case 25:
        case 26: CardWarningStep(-1); break;
        case 29:
            // The frame is drawn and captured once per entry with the overlay
            // off; loads after it hold that frame with the overlay.
            LoadingScreenMode = 1;
            if (StageHooks[9] != nullptr) StageHooks[9]();
            DisplayGameFrameOnly();
            if (!g_gardenQuitCaptured) {
                CaptureFrameRequest = 1;
                g_gardenQuitCaptured = true;
            }
            EnableLoadingOverlay();
            if (PlayInterruptCode == InterruptFinished) {
                g_gardenQuitCaptured = false;
                ChooseNextStage();
                EndStageSession();
                FadeColour = kOpaqueBlack;
                SequenceState = 21;
                StoryStepRule();
            }
            break;
        case 30: SaveErrorStep(1); break;
        case 31:
        case 32: CardWarningStep(1); break;
        case 33:
            if (TitleCountdown-- > 0) return 0;
            SequenceState = 0;
            ResetGameFlowLatches();
            return -2;
        // The screens the pause menu opens.
        case 35:
        case 36:
        case 37:
        case 38:
        case 39:
        case 40:
        case 41:
        case 42:
        case 43:
        case 44:
        case 45:
        case 46:
        case 47:
            if (FrontEndCalls.pauseStep != nullptr) FrontEndCalls.pauseStep(state);
            break;
        case 48:
        case 49:
        case 50: break;
        default:  // 4, 6, 27, 28, 34, negative and above 50
            SequenceState = 19;
            break;
    }
    return ReturnToTitleCheck(state);
}

void EndMiniEventPlay() {
    MiniEventActive = 0;
    PlayHoldFlag = 0;
}

void ResetSequenceState() {
    g_gardenQuitCaptured = false;
    NextStage = 0;
    PreviousStage = 0;
    RetryCount = 0;
    BattleRule = 0;
    SplitScreen = 0;
    PauseOwner = 0;
    SaveStatus = 0;
    CardWarningLevel = 0;
    ActiveSaveSlot = -1;
    MessageTimer = 0;
    StageIntroActive = 0;
    StageTransitionActive = 0;
    EndMiniEventPlay();
    StageEnded = 0;
    ResultPoseActive = 0;
    RoundWins[0] = RoundWins[1] = 0;
    RoundStages[0] = RoundStages[1] = RoundStages[2] = -1;
    TitleCountdown = 0;
    RandomStageOption[0] = RandomStageOption[1] = 0;
}
