// Riding paths and aiming jumps: the requests that put a player on a path,
// the per-frame acceleration, integration and moves of the path actions, the
// automatic steering along a route, and the jump aim that bends a flight
// toward a target of the player's target list.
#pragma once
#include <cstdint>

#include "src/land/pathctrl.h"
#include "src/player/player.h"

// Request codes of the path actions.
constexpr uint8_t kPlayerRequestRunOnPath = 1;
constexpr uint8_t kPlayerRequestPathAutoRun = 17;
constexpr uint8_t kPlayerRequestRailGrind = 31;
constexpr uint8_t kPlayerRequestPathHang = 32;

// The least forward speed of a run along a path.
constexpr float kPathRunSpeed = 5.0f;

// ---- The path tasks (path_tasks.cpp): they watch players 0 and 1 and put a
// player on their path when it comes close.
int32_t IsPlayerNearPathPoint(int32_t player, const PathWork* work, float distance);
int32_t IsPlayerCloseToPath(int32_t player, const PathWork* work, float distance);

// Control routines (path task execs).
void RailPathInit(Task* task);
void RailPathInitInverted(Task* task);
void RailPathExec(Task* task);
void PathTriggerExec(Task* task);
void PathTriggerAction1Exec(Task* task);
void FlowPathExec(Task* task);
// Display of a path task.
void DrawPathRibbon(Task* task);

// Bit 0 when player 0 rides the path (ObjectWork flag 0x2000 and its path),
// bit 1 the same for player 1.
int32_t GetPlayersOnPath(const PathRecord* path);

// ---- Riding

void RunPlayerOnPath(int32_t player, const PathRecord* path);
void StartPlayerPathAutoRun(int32_t player, const PathRecord* path);
void StartPlayerRailGrind(int32_t player, const PathRecord* path, float distance);
void StartPlayerPathHang(int32_t player, const PathRecord* path, float distance);

void CalcPlayerPathAccel(ObjectWork* object, PlayerWork* work);
void IntegratePlayerSpeedStraight(ObjectWork* object, PlayerWork* work, PlayerVelocityWork* velocity);
void UpdatePlayerPathAutoRun(ObjectWork* object, PlayerVelocityWork* velocity, PlayerWork* work);
void MovePlayerAlongPath(PlayerWork* work, ObjectWork* object, PlayerVelocityWork* velocity);
void MovePlayerAlongPathAligned(PlayerWork* work, ObjectWork* object, PlayerVelocityWork* velocity);
void MovePlayerAlongPathFree(ObjectWork* object, PlayerVelocityWork* velocity, PlayerWork* work);
int32_t MovePlayerAlongPathClamped(PlayerWork* work, ObjectWork* object, const VxVector* worldVelocity);
int32_t TurnPlayerTowardTarget(ObjectWork* object, PlayerVelocityWork* velocity, PlayerWork* work);
