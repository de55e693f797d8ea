// The result screen after a cleared stage, the stage-name display before play,
// and the boss-attack totals.
#pragma once
#include <cstdint>

struct Task;

// The result panel's frames before play ends with code 1.
constexpr int32_t kResultScreenFrames = 120;
// Stops the music, starts the result pose, stops the clock, ranks, records and
// saves the result, and shows the panel; play then ends with code 1. A second
// call while a panel is up does nothing.
void StartResultScreen(int32_t player);
// Frees the panel when one is still up: a session left before the panel ended
// it (a demo stops at its goal) takes its panel with it, so that no panel of
// an earlier play ends a later one.
void EndResultScreen();
// The mission's rank (MissionRank, 0-4) from the score.
void ComputeStageResult();
// The boss-attack total after the last boss of a story (stage 42 in stories 12
// and 13, 66 in story 14): shown as the result panel.
void StartTotalBossScore();

// The stage-name display's frames before it reports done (play-interrupt code 6).
constexpr int32_t kStageNameFrames = 90;
// Shows the stage's name and mission over the screen; the task, or null.
Task* CreateStageNameDisplay();
// Frees the display when one is still up (a session left early).
void EndStageNameDisplay();
