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
