// The capturing bullet: a slow shot that does not hurt. When it touches a
// player it closes around them as a capsule and holds them in the held
// action until they break free; the capsule then bursts into eight pieces.
// A shot that meets a wall, the floor or an object first fades out where it
// is. The firing enemy learns of a catch through its ObjectWork flag 0x400.
//
// A bullet is a child of the firing enemy's task or a free level-3 task
// "EnemyCapturingBulletExecutor"; its texture list "E_CAPTEX" is kept for the
// stage by a "ManTex" holder (the enemy texture holder of slot 12).
//
// ObjectWork use: the action byte the state, the next-action byte the caught
// player's number while holding, the 16-bit word after the flags the frames
// lived; scale x 1.0 in flight, the capsule's width while holding, the
// shrinking size while fading; scale y the fade value (0.0 to -1.0).
// EnemyWork: `velocity`, `work0` the capsule's wobble angle, `home` the
// launch position.
#pragma once
#include <cstdint>

#include "port/vx_math.h"
#include "src/enemy/enemy.h"
#include "src/kernel/task.h"

struct VxChunkModel;

// Bullet states (the ObjectWork action byte).
constexpr uint8_t kCaptureFlying = 0;
constexpr uint8_t kCaptureHolding = 1;
constexpr uint8_t kCaptureFading = 2;
constexpr uint8_t kCaptureFinished = 3;

// The firing enemy's ObjectWork flag set by a catch.
constexpr uint16_t kCaptureParentCaught = 0x0400;

// One burst piece: the record in a piece task's user-work slot (allocated
// with its own tag, freed with the task).
struct CapturePiece {
    VxVector position;
    VxVector velocity;
    float size;
    float fade;
};
static_assert(sizeof(CapturePiece) == 32, "CapturePiece is 32 bytes");

// Fires a capturing bullet from `position` with `velocity` (units per
// frame); `parent` is the firing enemy's task or null. Plays 0x4000 at the
// position. Nothing happens when no task or ObjectWork can be had.
void FireCapturingBullet(Task* parent, const VxVector* position, const VxVector* velocity);
// The bullet's collision, EnemyWork, scales, flight angles, surface
// parameters, destructor and display. A velocity without length gives
// angles 0.
void SetupCapturingBullet(Task* task, const VxVector* velocity);
// The eight burst pieces around `position`, spread 45 degrees apart in the
// frame turned by `angles`.
void CreateCapturePieces(const VxVector* position, const VxAngle3* angles);
// Loads "E_CAPTEX" and creates its holder when the holder is empty.
void LoadCapturingBulletTextures();
// The holder's destructor: releases "E_CAPTEX" and empties the holder.
void ReleaseCapturingBulletTextures(Task* task);

void EnemyCapturingBulletExecutor(Task* task);
void DisplayCapturingBullet(Task* task);
void EnemyCapturingBulletPiecesExecutor(Task* task);
void DisplayCapturePiece(Task* task);
// The piece task's destructor: frees its CapturePiece and clears the slot.
void CapturePieceDestructor(Task* task);

// The number of the player a bullet holds: the next-action byte while
// holding, checked (0 or 1 with records), else -1.
int32_t CapturedPlayer(const Task* bullet);

// The sound-owner key of the hold sound: the bullet's task (not its
// ObjectWork, whose sounds the common destructor stops), so that the last
// renewal runs out by itself two frames after the hold.
uint32_t CaptureSoundOwner(const Task* bullet);

// The timed hold sound, gathered so that tests can record it.
struct CaptureOutsideCalls {
    uint8_t (*soundTimedAt)(uint32_t owner, const VxVector* position, int32_t effect, int32_t priority,
                            int32_t volumeOffset, int32_t frames);
};
extern CaptureOutsideCalls CaptureCalls;
void ResetCaptureCalls();

extern EnemyTexHolder CaptureTexHolder;
// The built-in bullet, capsule and burst-shell models.
VxChunkModel* CaptureBulletModel();
VxChunkModel* CaptureCapsuleModel();
VxChunkModel* CaptureShellModel();
