// The in-game sequence controller: one play session from loading a stage's mode
// through the stage-name display, the fade-in, the play frames, the pause and
// the save-card windows, to the ends of play, the next stage or the menus.
// `GameSequenceStep` runs the current state's work once per frame.
#pragma once
#include <cstdint>

#include "src/kernel/game_flow.h"  // SequenceState, CurrentStage, PlayInterruptCode, DemoMode, ...

// Play-interrupt codes.
enum PlayInterruptCodes : int16_t {
    InterruptNone = 0,
    InterruptFinished = 1,
    InterruptMiss = 2,
    InterruptNextStage = 3,
    InterruptReload = 4,
    InterruptRestart = 5,
    InterruptStageNameDone = 6,
    InterruptContinue = 7,
    InterruptEndSession = 8,
};

extern int16_t NextStage;
extern int16_t PreviousStage;
extern int16_t RetryCount;
extern uint8_t BattleRule;  // two-player rule 1-4
extern uint8_t SplitScreen;
extern uint8_t PauseOwner;  // 0, 1/2 a player, 3 the system
extern int8_t SaveStatus;   // 0 idle, 1 writing, negative failed
extern int8_t CardWarningLevel;
extern int32_t ActiveSaveSlot;  // 0/1, -1 and -2 none
extern int16_t MessageTimer;
extern uint8_t StageIntroActive;
extern uint8_t StageTransitionActive;
extern uint8_t MiniEventActive;
// Play holds while a mini event plays (the duel controls stand still, some
// stages' light trails are not drawn). Raised with MiniEventActive when a mini
// event starts and dropped with it, through EndMiniEventPlay, wherever the
// event ends.
extern uint8_t PlayHoldFlag;
extern uint8_t StageEnded;
extern uint8_t ResultPoseActive;
extern uint8_t RoundWins[2];
extern int16_t RoundStages[3];
extern int8_t TitleCountdown;
extern uint8_t RandomStageOption[2];  // the players' random-stage options (rule 4)
// A flag of the controller that some prompts and menus clear while they live
// and set to 1 again when they end.
extern int32_t SequenceControllerFlag;

// 0 stay, 1 stage changed (mode unloaded), -1 back to the menus, -2 to the title.
int32_t GameSequenceStep();

// Opens the card-warning window over play or the pause (state 25).
void OpenCardWarning();

// A mini event's play state ends: MiniEventActive and the play hold drop
// together (the event's task ending, the sequence starting a stage, resets).
void EndMiniEventPlay();

// Transition helpers.
void ClearPlayInterrupt();
void ReloadPlayersForRetry();
void ResumeFromRestartPoint();
void GoToNextStage();
void ChooseNextStage();
void ReinitStageForRestart();

// The stage-name display before play and the pause are the front end's, called
// through src/kernel/frontend_hooks.h.

// Every variable of this module back to its start value (a new session in the
// same process, tests).
void ResetSequenceState();
