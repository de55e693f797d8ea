// The support routines every character's main exec calls around its own
// action state machine: ground contact first (standing on objects, aligning to
// gravity, the floor snap, the restart request), then the common checks (stop,
// fall, push a wall, grab a ledge, queue the actions touched objects offer),
// the setters that enter the common actions with their motions, and the
// damage check that decides what a hit does.
//
// All characters share one numbering of the common actions (the ObjectWork
// action byte, 0-58) and of their motions (rows of the character's motion
// table). The checks return 1 when they changed the action, else 0.
#pragma once
#include <cstdint>

#include "src/player/player.h"

// Common action numbers.
constexpr uint8_t kActionStand = 0;
constexpr uint8_t kActionRun = 1;
constexpr uint8_t kActionRotatedFall = 6;
constexpr uint8_t kActionFall = 10;
constexpr uint8_t kActionEdgeStop = 11;
constexpr uint8_t kActionPushWall = 14;
constexpr uint8_t kActionHurt = 15;
constexpr uint8_t kActionPlayMotion = 18;
constexpr uint8_t kActionLedgeHang = 39;
constexpr uint8_t kActionLedgeClimb = 40;
constexpr uint8_t kActionKnockedAway = 67;
constexpr uint8_t kActionMiss = 57;

// The stage's damage routine for a player taking a hit without a barrier
// (null: the default, `ScatterPlayerRings`: the player's rings fly out, or a
// player that had none misses unless it is a walker). Stages may install their own.
using PlayerDamageRoutine = void (*)(int32_t player);
extern PlayerDamageRoutine PlayerDamageHook;
void DefaultPlayerDamageHook(int32_t player);

// The stage's idle routine: asked by the standing stance of the bat whether
// to show its idle-in-darkness motion (216). Null: none.
using StageIdleRoutine = int32_t (*)(PlayerWork* work);
extern StageIdleRoutine StageIdleHook;

// 1 in versus play: the walkers take no gauge damage.
extern uint8_t VersusRuleByte;

// The immunity timer: the signed 16-bit word after the ObjectWork flags.
inline int16_t& PlayerImmunityTimer(ObjectWork* object) { return reinterpret_cast<int16_t&>(object->spare); }

// Action at 54 while the player's bit is in the time-stop owner byte.
bool IsPlayerPosing(const ObjectWork* object, const PlayerWork* work);

// Writes `action` into the request ring at (count & 7) and advances the count.
void PushActionRequest(PlayerWork* work, int32_t action);

// ---- Ground contact (first step of every main exec) ----
void UpdatePlayerGroundContact(Task* task, ObjectWork* object, PlayerVelocityWork* velocity, PlayerWork* work);

// ---- Damage ----
int32_t CheckPlayerDamage(ObjectWork* object, PlayerWork* work);
void ApplyWalkerDamage(ObjectWork* object, PlayerWork* work);

// ---- Ledges ----
int32_t CheckPlayerLedge(PlayerWork* work, ObjectWork* object);
int32_t CanPlayerGrabLedge(PlayerWork* work, ObjectWork* object, PlayerVelocityWork* velocity);
void StartPlayerLedgeHang(PlayerWork* work, PlayerVelocityWork* velocity, ObjectWork* object);
void MovePlayerOntoLedge(ObjectWork* object, PlayerWork* work);
int32_t CheckPlayerLedgeHangInput(PlayerWork* work, ObjectWork* object);

// ---- Standing and running motions ----
void SetPlayerStandAction(ObjectWork* object, PlayerWork* work, PlayerVelocityWork* velocity);
void SetPlayerStandMotion(ObjectWork* object, PlayerVelocityWork* velocity, PlayerWork* work);
void SetPlayerSlopeStandMotion(ObjectWork* object, PlayerWork* work);
void SetPlayerRunMotion(PlayerWork* work, ObjectWork* object);
void SetPlayerActionOnLanding(ObjectWork* object, PlayerWork* work);

// ---- Stopping and falling ----
int32_t CheckPlayerStop(ObjectWork* object, PlayerWork* work, PlayerVelocityWork* velocity);
int32_t CheckPlayerFall(ObjectWork* object, PlayerVelocityWork* velocity, PlayerWork* work);
void SetPlayerFallAction(PlayerWork* work, ObjectWork* object);

// ---- Walls ----
int32_t CheckPlayerPushWall(PlayerWork* work, int32_t stickDirection, ObjectWork* object);
void SetPlayerPushWallAction(PlayerWork* work, ObjectWork* object, PlayerVelocityWork* velocity);

// ---- Carrying ----
void StartPlayerCarryAction22(PlayerWork* work, ObjectWork* object);
int32_t EndPlayerCarryState(ObjectWork* object, PlayerWork* work, PlayerVelocityWork* velocity);
void PlaceCarriedObjectInFront(PlayerWork* work, ObjectWork* carried, ObjectWork* object);
void DropCarriedObjectAndStand(ObjectWork* object, PlayerWork* work, PlayerVelocityWork* velocity);
int32_t CountPlayerCarryCharge(PlayerWork* work, ObjectWork* object);
int32_t CountPlayerButtonHold(PlayerWork* work, ObjectWork* object);
int32_t UpdatePlayerHangIdle(PlayerVelocityWork* velocity, PlayerWork* work, ObjectWork* object);
// Walks up to the nearest kind-146 partner ahead, turning toward it.
int32_t ApproachObjectAhead(PlayerWork* work, ObjectWork* object, PlayerVelocityWork* velocity);

// ---- Offered actions and requests ----
int32_t PushPlayerUpgradeAction(PlayerWork* work);
int32_t QueuePlayerContactActions(PlayerWork* work, ObjectWork* object);
int32_t QueuePlayerCarryReleaseAction(ObjectWork* object, PlayerWork* work);

// ---- Other setters ----
void SetPlayerAction19(PlayerWork* work, ObjectWork* object);
void SetPlayerAction20(PlayerWork* work, VxVector* vector, ObjectWork* object);
void SetPlayerAction26(PlayerWork* work, ObjectWork* object);
void SetPlayerAction33(PlayerWork* work, ObjectWork* object);
void SetPlayerAction41(PlayerWork* work, ObjectWork* object);
void SetPlayerAction48(PlayerWork* work, ObjectWork* object);
void SetPlayerAction49(PlayerWork* work, ObjectWork* object);
// Action 42 (motion 72) with the character's delayed sound.
void SetPlayerAction42(PlayerWork* work, ObjectWork* object);
// The flute actions: 45 plays motion 82 alone, 46 follows it with 83.
void StartPlayerFluteAction45(PlayerWork* work, ObjectWork* object);
void StartPlayerFluteAction46(PlayerWork* work, ObjectWork* object);
// Action 43 (motion 78): the thrown Pomu.
void StartPlayerPomunadeAction(PlayerWork* work, ObjectWork* object);
