// Enemy debris and the caught-enemy ball. A destroyed enemy falls apart: each
// model of its piece list flies off spinning, bounces and flickers out, and a
// cloud of small scrap bits bursts from it. An enemy that a player's grab
// caught turns into a small ball in that player's hands instead, carried and
// thrown like any carriable object.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_math.h"
#include "src/enemy/enemy.h"
#include "src/land/land_ground.h"
#include "port/vx_chunk.h"
#include "port/vx_object.h"
#include "src/kernel/task.h"

struct VxTexlist;

// The work of one flying piece or scrap bit, in its task's user-work slot.
struct DebrisPiece {
    uint8_t state;  // 0 flying, 1 fading; 2 and 3 the same, made while frozen
    uint8_t phase;  // frame counter of the floor test
    int16_t timer;  // age while flying; the fade level 255 to 0 while fading
    int32_t spin[3];
    int32_t angles[3];
    VxVector pieceVelocity;
    VxVector piecePosition;
    VxTexlist* texlist;  // null for scrap bits
    VxChunkModel* model;
};
KORVALE_ASSERT_LAYOUT32(sizeof(DebrisPiece) == 60, "DebrisPiece is 60 bytes");

constexpr uint8_t kDebrisFlying = 0;
constexpr uint8_t kDebrisFading = 1;
constexpr uint8_t kDebrisFlyingFrozen = 2;
constexpr uint8_t kDebrisFadingFrozen = 3;

// The work of a ball, in its task's velocity-work slot: the rolling state of
// the object step first, then the ball's own fields.
struct EnemyBall {
    ObjectStepMotion roll;
    VxObject* ballModel;
    VxTexlist* ballTexlist;
    VxVector ballScale;
    VxVector ballOffset;
};
KORVALE_ASSERT_LAYOUT32(sizeof(EnemyBall) == 56, "EnemyBall is 56 bytes");

// The scale enemies give their ball on every axis.
constexpr float kEnemyBallScale = 0.15f;

// One piece per model of the null-terminated list (at the object's position
// and angles, with the texture list), then 16 scrap bits in two-player play,
// else 64.
void SpawnEnemyDebris(const ObjectWork* object, VxChunkModel* const* models, VxTexlist* texlist);
// `count` scrap bits at the position with the angles.
void SpawnEnemyScrap(int32_t count, const VxAngle3* angles, const VxVector* position);
// A level-3 task with the exec and a zeroed DebrisPiece; null when either
// could not be had (nothing is left behind).
Task* CreateDebrisTask(TaskCallback exec);
// The ball for player 0 or 1 (an existing one only; otherwise null) at its
// hold point, carrying the caught enemy's model tree; taken up by the player
// when it has no pick-up pending. `offset` may be null.
Task* CreateEnemyBall(int32_t player, VxObject* model, VxTexlist* texlist, const VxVector* scale,
                      const VxVector* offset);

void DebrisPieceExec(Task* task);
void DisplayDebrisPiece(Task* task);
void ScrapBitExec(Task* task);
void DisplayScrapBit(Task* task);
void EnemyBallExec(Task* task);
void DisplayEnemyBall(Task* task);

// The two small scrap models (0 and 1), built in code.
VxChunkModel* EnemyScrapModel(int32_t index);

// A box of one colour built in code (half sizes along x, y and z, centred on
// the origin), as a chunk model and a one-node tree: the scrap bits and the
// bombs are made of these.
struct EnemyBoxModel {
    uint32_t vwords[2 + 6 * 24 + 1];
    uint16_t pwords[4 + 3 + 5 * 6 + 1];
    VxChunkModel chunk;
    VxObject node;
};
void BuildEnemyBoxModel(EnemyBoxModel* model, float hx, float hy, float hz, uint32_t argb);

// Where a player holds what it carries (the first hand's point of its
// PlayerWork); the origin for a player that does not exist.
VxVector EnemyBallHoldPoint(int32_t player);

// The common end of an enemy's defeat, after the enemy entered its dying
// action: its debris (pieces and texture list), the score (`points`, doubled
// by a spin attack), the kernel's EnemyDefeated and, when the enemy was
// caught, the ball of `ballModel` for its catcher.
void EnemyDefeatRemains(Task* task, EnemyWork* enemy, VxChunkModel* const* pieces, VxTexlist* texlist, int32_t points,
                        VxObject* ballModel);
