// The common player services other modules call: the per-player tables, action
// requests, restart, the pose effects and the death-zone watcher. The player
// physics and the characters are not here yet; what exists keeps the tables and
// flags and the least behaviour the callers rely on.
#pragma once
#include <cstdint>

#include "port/vx_math.h"
#include "src/task.h"

constexpr int kPlayerSlotCount = 8;

// The player tasks and their records, by player number (object slots 0-7).
// Entry 1 of PlayerObjectWorks is set while a second player task exists.
extern Task* PlayerTasks[kPlayerSlotCount];
extern ObjectWork* PlayerObjectWorks[kPlayerSlotCount];
extern PlayerVelocityWork* PlayerVelocityWorks[kPlayerSlotCount];

// Pose effects. `PoseEffectActive` is set while a pose is shown (split screen
// then draws the first viewport only); cleared at stage start.
extern uint8_t PoseEffectActive;
// Published each frame by the two-player start show for the stage music cues:
// the phase (-1 outside play) and the frame count within it.
extern int32_t PoseEffect2PPhase;
extern int32_t PoseEffect2PFrame;

// Action numbers the callers use.
constexpr uint8_t kPlayerActionScriptedPose = 54;
constexpr uint8_t kPlayerActionLosingPose = 85;
constexpr uint8_t kPlayerActionRestartRequest = 36;

// Clears the per-player tables (session preparation).
void InitPlayerCommon();

// Sets the action byte of the player's ObjectWork directly.
void SetPlayerAction(ObjectWork* work, uint8_t action);
// Requests an action change: next action byte and the request flag 0x1000.
// `timer` is the length of the requested action (kept for the player code).
void RequestPlayerAction(int32_t player, uint8_t action, int32_t timer);
extern int32_t PlayerActionTimers[kPlayerSlotCount];

// When the player exists: clears its pending action request and the flags 0x3
// and 0x4000 of its ObjectWork. In one-player play a player that had lost
// control (0x4000) loses a life (the count stays within 0..99, mirrored into the HUD).
void ReadyPlayerForRestart(int32_t player);

// Overwrites one entry of the player's position history.
void SetPlayerHistoryPosition(int32_t player, const VxVector* position, int32_t framesBack);
extern VxVector PlayerHistoryLast[2];

// Drops an object the player carries.
void ReleasePlayerCarriedObject(int32_t player, ObjectWork* object);

// The first player slot (1-7) other than `player` whose ObjectWork kind is 1 or 3,
// or -1.
int32_t FindOtherPlayerOfKind(int32_t player);

// Starts the death-zone watcher over a stage's death-zone list for players 0 and 1.
void KillPlayerFallingDownStage(const void* deathZones);
extern const void* PlayerDeathZones;

// The pose effect: sets `PoseEffectActive` and `HideObjectsMode` to 1 while it
// runs; at its end clears `PoseEffectActive` and bit 0 of `HideObjectsMode`.
// The stand-in task runs `kPoseEffectFrames` steps.
constexpr int32_t kPoseEffectFrames = 120;
Task* StartPlayerPoseEffect();
void PoseEffectMan(Task* task);

// The two-player start show (`StartStageMode` creates it).
Task* StartTwoPlayerPoseEffect();
void PoseEffect2PStartMan(Task* task);
