// Stage clear, the result pose, start positions and restart points: where the
// players stand when a stage starts or restarts, what a touched checkpoint
// remembers, what a cleared stage does and how the players pose for the result.
#pragma once
#include <cstdint>

#include "port/vx_math.h"

struct RestartPoint {
    int16_t stage;       // 0 after clearing
    int16_t checkpoint;  // -1: no point stored
    uint8_t time[3];     // minutes, seconds, frames of the stage timer
    uint8_t pad;
    float position[3];
    int32_t angles[3];
    int32_t gravityAngles[2];
    int32_t gravityKind;
};
static_assert(sizeof(RestartPoint) == 44, "RestartPoint is 44 bytes");
extern RestartPoint RestartPoints[2];

extern uint8_t WinnerCharacter;
// The two-player win counters (0-999): a match won adds one to its winner's.
// The save record keeps them (src/frontend/save_data.h).
extern int16_t MatchWins[2];

void ClearRestartPoint(int32_t player);
void SetRestartPoint(const VxVector* position, const VxAngle3* angles, int32_t player, int32_t checkpoint);
void RestoreFromRestartPoint(VxAngle3* angles, int32_t player, VxVector* position);

// 1 when the player has a task (outputs from its kind's start table, zero when
// the stage has no row), 0 when not.
int32_t GetStageStartPosition(int32_t player, VxVector* position, int32_t* yaw);
void PlacePlayerAtStart(int32_t player);
// PlacePlayerAtStart with the restart's keep-counters switch on for its
// duration: the stage timer and the rings stay as they are (the final boss's
// player manager places its players so). The switch is put back as it was.
void PlacePlayerAtStartKeepCounters(int32_t player);
// The player at its two-player start: its kind's row of the two-player start
// table, else its start position.
void PlacePlayerAt2PStart(int32_t player);
void PlacePlayersForStage();

void StageClear(int32_t player);
void GoalRingReached(int32_t player);
void StartResultPose(int32_t unused, int32_t winner);

// The result pose's voice line for the winner: `character` the winner's exact
// character, `firstWin` its round wins are exactly 1, `other` the other player's
// character, the two players' rings.
int32_t ResultPoseVoice(bool twoPlayers, int32_t character, int32_t stage, bool firstWin, int32_t other,
                        int32_t winnerRings, int32_t otherRings, int32_t voiceLanguage);

// The ring mission of a play frame: 100 rings in mission 1 clear the stage.
void CheckRingMission();

void ResetStageClearState();
