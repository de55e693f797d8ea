// The calls through which the rest of the game finds, launches and steers the
// players (keyed by player number 0-7), the body-frame vector conversions the
// common physics uses, the step that turns the world velocity back into the
// local speed after every move and the clear of the live-enemy counts.
//
// Headings: the Y angle handed to SetPlayerAngles, LaunchPlayerUp,
// KnockPlayerBack and KnockPlayerBackHard is a heading; the ObjectWork Y angle
// and the target angle receive 0x4000 - heading.
#pragma once
#include <cstdint>

#include "src/player/player.h"

// ---- Vector conversions (in place) ----
void VectorToObjectLocal(VxVector* vector, const ObjectWork* object);
void VectorToObjectWorld(VxVector* vector, const ObjectWork* object);
void VectorToSurfaceLocal(VxVector* vector, const VxVector* up, int32_t angleY);
void VectorToSurfaceWorld(VxVector* vector, const VxVector* up, int32_t angleY);
// Angles X = asin(v.z), Z = -atan2(v.x, v.y) of an up vector, in angle units.
void UpVectorAngles(const VxVector& up, int32_t* angleX, int32_t* angleZ);

// After the move: world velocity to local speed, the slope factor.
void UpdatePlayerSpeedFromVelocity(ObjectWork* object, PlayerVelocityWork* velocity, PlayerWork* work);

// ---- Requests and launches ----
constexpr uint8_t kPlayerRequestRestart = 36;
void LaunchPlayer(int32_t player, float x, float y, float z);
void LaunchPlayerUp(int32_t player, const VxAngle3* angles, float upSpeed, int16_t noControlFrames);
void LaunchPlayerAlong(int32_t player, const VxVector* direction, float speed);
void KnockPlayerBack(const VxVector* localSpeed, const VxAngle3* angles, int32_t player, int16_t noControlFrames);
void KnockPlayerBackHard(const VxVector* localSpeed, const VxAngle3* angles, int32_t player);
void LaunchPlayerFacingAway(int32_t player, float x, float y, float z);
void HandObjectToPlayer(int32_t player, void* object);
// Request 8 with the velocity work's extra push, unless a restart is pending
// or the stage is cleared.
void PushPlayerToAction8(int32_t player, float x, float y, float z);

// ---- Velocity, push, position, angles ----
void SetPlayerVelocity(int32_t player, float x, float y, float z);
void SetPlayerSpeed(int32_t player, float x, float y, float z);
void SetPlayerPush(int32_t player, float x, float y, float z);
void SetPlayerPushPerGravity(int32_t player, float x, float y, float z);
void SetPlayerPosition(int32_t player, float x, float y, float z);
void SetPlayerAngles(int32_t player, int32_t x, int32_t heading, int32_t z);
void SetPlayerAnglesToVector(int32_t player, float x, float y, float z);

// ---- Queries ----
int32_t IsPlayerNearPoint(const VxVector* point, float radius);
int32_t GetNearestPlayer(const VxVector* point);
int32_t GetPlayerCharacterId(int32_t player);
int32_t GetPlayerCharacterOfTask(const Task* task);
int32_t CountPlayers();
int32_t IsPlayerStandingOnTask(int32_t player, const Task* task);
// Whether the hitting task's touch counts as a player attack on the object.
int32_t IsObjectHitByPlayerAttack(Task* object, Task* hitter);
// The player task whose touch on the object counts as an attack: the first
// player among the object's hits when IsObjectHitByPlayerAttack says so; null
// when the object was not hit, not by a player, or not by an attack.
Task* AttackingPlayerHitTask(Task* object);
// Whether the player owning the task's collision is attacking (or invincible).
int32_t IsTaskInPlayerAttack(const Task* task);
// Whether the task's next player hit comes from a hero-family spin.
int32_t IsTaskHitBySpinAttack(Task* task);

// ---- Task control, follow target, swap models ----
// Moves player 0's exec and display functions aside (the destructor stays);
// the task, or null without player 0.
Task* SuspendPlayer0Task();
void ResumePlayer0Task();
// With a target: follow mode 1, the offset (or zero) and the frames (-1 for
// ever). A null target changes nothing.
void SetPlayerFollowTarget(PlayerWork* work, Task* target, const VxVector* offset, int32_t frames);
// Hides (shows) the hand and accessory sub-models an event draws itself.
void HidePlayerSwapModels(int32_t player);
void ShowPlayerSwapModels(int32_t player);

// The event attachment a scene hands a player (PlayerWork::eventAttachment):
// up to four models, each drawn with its shape motion, else its motion, else
// as it stands.
struct VxMotion;
struct VxShapeMotion;
struct PlayerAttachModel {
    VxObject* tree;
    VxMotion* motion;
    VxShapeMotion* shape;
};
struct PlayerEventAttachment {
    PlayerAttachModel models[4];
};
// The frame the attachments are drawn at: the running mini event's (0 in a
// game without mini events).
float MiniEventAttachFrame();
// Draws the attachment at the mini event's frame (the bat draws only the
// first two), then shows the swap models again.
void DrawPlayerAttachModels(int32_t player);

// ---- Events ----
// Makes sure a player with the character exists (loaded into the first empty
// slot when none) and puts it under event control.
void PlacePlayerCharacterForEvent(int32_t character, void* attachment);
void ReleaseEventPlayerCharacter(int32_t character);

// ---- Enemies ----
// The live-enemy counts by id are the enemy kernel's `EnemyGroupCounts` (with
// its flag mask, src/enemy/enemy.h); this clears both.
void ClearEnemyIdCounts();
