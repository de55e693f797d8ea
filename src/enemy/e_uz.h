// E UZ, the walking and flying gun robot: crouched waiters that rise, step and
// fire (types 0, 2, 4), flyers that patrol on jets and attack from above (1,
// 3), a shield bearer that throws attackers back (5), ambushes that hide and
// drop in (6, 7, 8 become 0, 2, 4 after landing) and an unarmed stander (9)
// that stays gone once removed, even after a restart.
//
// Debug output (asked for by the sample demo's test; owner, please keep or
// amend and tell the sample helper): "E UZ: alert" once when a crouched robot
// rises at a player.
//
// Placement: scale x the type (cut toward zero; others 0); scale y the shot
// speed (then 2.0); scale z the territory radius - 60, its fraction x 1000
// the watched area's distance ahead; x angle low byte the shots per burst or
// the laser length; z angle low 16 bits the pause (at least 60 for types 0,
// 1, 4, 6, 8; type 9 0x7FFF); y angle the heading (low byte the group id).
//
// ObjectWork use: action byte the state, next-action byte the type, byte 3
// (`character`) the shots of the current burst, the kind byte 8 while the
// shield is up, the 16-bit word after the flags (`spare`) the timer. Flags
// 0x1000 outside the territory, 0x2000 a player in sight, 0x800 a child laser
// charging, 0x400 a capture shot caught a player.
#pragma once
#include <cstdint>

#include "port/vx_object.h"
#include "src/enemy/enemy.h"
#include "src/kernel/task.h"

struct VxChunkModel;

// States (the ObjectWork action byte).
constexpr uint8_t kUzLoad = 0;
constexpr uint8_t kUzWaiting = 1;
constexpr uint8_t kUzGround = 2;
constexpr uint8_t kUzPatrol = 3;
constexpr uint8_t kUzIdle = 4;
constexpr uint8_t kUzAirAttack = 5;
constexpr uint8_t kUzHidden = 6;
constexpr uint8_t kUzDropping = 7;
constexpr uint8_t kUzRecovering = 8;
constexpr uint8_t kUzUnarmed = 9;
constexpr uint8_t kUzDefeated = 10;
constexpr uint8_t kUzLeaving = 11;

constexpr uint8_t kUzShieldKind = 8;
// The placement-slot flag of a removed type-9 robot (kept through restarts).
constexpr uint16_t kUzSlotRemoved = 0x20;

// The load function (and exec) of the rows "E UZ", "E UZ_F", "E UZ_N".
void EnemyUzExec(Task* task);
void DisplayEnemyUz(Task* task);
// The destructor of the "E_UZTEX" holder.
void ReleaseEnemyUzTextures(Task* task);
// The model-node hook of the display: the head node's eye point into `work7`.
void EnemyUzEyeHook(VxObject* node);

// The type of a placement's x scale: its whole part when 0 to 9, else 0.
int32_t UzTypeOfScale(float scaleX);

// ---- Built-in bodies ----

// Models A (gunners, ambushes, unarmed), B (shield), C (laser).
enum UzModel : int32_t { kUzModelA = 0, kUzModelB = 1, kUzModelC = 2 };
int32_t UzModelOfType(int32_t type);
VxObject* UzModelTree(int32_t model);
VxObject* UzHeadNode(int32_t model);
// The null-terminated debris pieces of a model.
VxChunkModel* const* UzDebrisPieces(int32_t model);
const EnemyMotionEntry* UzMotionTable();
// The torso colours of models A, B, C as built (pictures test them).
extern const uint8_t kUzBodyColours[3][3];

extern EnemyTexHolder UzTexHolder;  // "E_UZTEX"
