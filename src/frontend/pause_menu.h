// The pause menu: START during play opens a panel of five or six items over the
// frozen frame, a second level "HELP & OPTIONS" of four, and yes/no boxes for
// restarting the stage and leaving the game. It runs as state 17 of the game
// sequence; its sub-screens are the sequence's states 35-47.
#pragma once
#include <cstdint>

#include "src/kernel/game_flow.h"  // PortInPlayFlag, PortInPlayRestoreMarker

extern int8_t PauseCursor;
extern uint8_t PauseItemCount;  // 6, 5 or 4
extern int32_t PauseMenuLevel;  // 1 main, 2 "HELP & OPTIONS"
extern int32_t RestartConfirmOpen;
extern int32_t QuitConfirmOpen;
extern int32_t ConfirmAnswer;  // 1 yes, 0 no
extern int16_t PauseInputDelay;
extern int8_t PauseMenuHidden;  // -1 hidden, 0 shown
// The port's in-play flag and its restore marker (PortInPlayFlag,
// PortInPlayRestoreMarker of src/kernel/game_flow.h): the flag is cleared at the
// first pause frame and put back on resume.

void OpenPauseMenu(int32_t player);
void PauseMenuStep();
void ResumeFromPause();
// One frame of a sequence state of the pause: 17 the menu (PauseMenuStep), 35-47
// the screens it opens (settings 35-37, leaderboards 38, credits 39-41, controls
// 42-44, how to play 45-47), each back to state 17 when it closes. Other states
// do nothing.
void PauseScreenStep(int16_t state);

// The item count for the current stage and lives (5 on the garden, 6 with a
// life left, else 5).
uint8_t PauseMainItemCount();
// The English item text of a row at the current level (for the panel).
const char* PauseItemText(int32_t row);
