// The stage session: preparing a play session, loading the stage's mode by stage
// number, initialising and starting it (the mode's exec runs as a level-2 task),
// one play frame (a fixed number of logic steps, then the display), the frame
// used while a player stops time, and ending and unloading the stage.
#pragma once
#include <cstdint>

extern int32_t LogicSteps;         // steps of the current frame (1 or 2)
extern int32_t LogicStepIndex;     // steps already run in the frame
extern uint8_t FiftyHertzCounter;  // 0-4
extern uint8_t FrameRateMode;      // 2: the 50 Hz catch-up rule
extern uint8_t TimeStopOwner;      // 0, or the player number + 1
// 1 while a miss or drowning holds the game: the pause request is refused.
// Cleared by `ArmStageStart`, so a retry can pause again.
extern uint8_t PauseLocked;
// Non-zero while an area keeps the pause menu shut (the garden's activity areas
// set it every frame); the start button then opens nothing.
extern uint8_t PauseForbidden;
extern uint8_t KeepCountersOnRestart;
extern int16_t TwoPlayerCaptionFrames;
extern int32_t DebugAllUpgrades;
extern int32_t DebugCompleteAll;
// Logic steps run since the stage (re)started (the session step counter).
extern uint32_t SessionLogicSteps;
// The task running the mode's exec ("pfo->exec.subprgmanager"), null when none.
extern struct Task* StageModeTask;

// Character numbers: 0 hero, 1 rival, 2 fox, 3 scientist, 4 digger, 5 bat,
// 6 fox walker, 7 scientist walker.
void SetPlayerCharacter(int32_t character);
int32_t GetPlayerCharacter(int32_t which);
void CreatePlayerCharacters();
// A stage the walkers play: the start rows of the walkers (character kinds 6
// and 7) hold it and the hero's (kind 0) leave it out.
bool IsWalkerStage(int16_t stage);
// The characters of a two-player demo of `stage`: on a walker stage the two
// walkers, player 0 the scientist's (7) unless `first` names the fox's (6),
// player 1 the other one; elsewhere the characters stay as they are.
void SetTwoPlayerDemoCharacters(int16_t stage, int32_t first);

int32_t PrepareGameSequence();
// Loads the stage's mode by CurrentStage. False when a mode was to be loaded and
// could not be: the caller must not run the mode's init or exec.
bool LoadStageMode();
void InitStageMode();
void ResetStageState();
void StartStageMode();
int32_t RunGameFrame();  // 0, or 1/2: pause requested by pad 0/1
void RunTimeStopFrame();
int32_t DisplayGameFrameOnly();
// The frame of the save and card windows shown over the stage-name display
// (sequence states 30-32): the input step, the device's render states sent
// again, and only the message window (drawn by the HUD services once they
// exist; until then nothing is drawn).
int32_t DisplayMessageFrameOnly();
void EndStageSession();
// True while EndStageSession frees the stage's object tasks: a destructor that
// would start the stage's music again (a ride ended mid-flight) leaves it to
// the next mode then.
bool StageSessionEnding();
void UnloadStageMode();
// True while a stage mode loaded by LoadStageMode is selected.
bool StageModeLoaded();

// A stage mode played by its name (the scripted front end's "mode:" command):
// while CurrentStage is `stage`, LoadStageMode loads the mode `name` through
// LoadModeByName in place of the one of the stage number, and leaves
// CurrentStage as it is. Any other stage loads by its number as always. A null
// or empty name, or one of 16 characters or more, clears it.
void SetNamedStageMode(const char* name, int16_t stage);
// The boss stage (60-67) whose mode has this name, or -1.
int16_t BossModeStage(const char* name);
// The name in force, "" when none.
const char* NamedStageMode();

// Every variable of this module back to its start value.
void ResetStageSession();
