// The enemy record kept in a task's velocity-work slot. The enemy kernel is
// not built yet: this keeps the record's layout and defaults, its allocation
// and its release, so that common objects (the collision boxes, breakable
// parts) can carry one.
//
// The velocity-work slot holds other things too (a player's velocity record,
// an object's own record, a model). Only `GetEnemyWork` reads the slot as an
// `EnemyWork`, and only when `AllocEnemyWork` put that record there.
#pragma once
#include <cstdint>

#include "port/vx_math.h"
#include "src/task.h"

struct EnemyWork {
    VxVector velocity;
    VxVector acceleration;
    int32_t work0, work1;
    uint32_t work2;
    int32_t work3, work4;
    Task* heldObject;       // an attached object (the lock marker); released by the destructor
    uint8_t catcherPlayer;  // 0xFF: none
    uint8_t groupId;        // 0xFF: none
    uint8_t counter;
    uint8_t subKind;
    int16_t timer;
    uint16_t flags;  // kEnemy* bits
    int16_t work5, work6;
    VxVector home;  // the placement position at allocation
    VxVector target;
    VxVector homeOffset;
    VxVector previousPosition;
    VxVector work7;
    float float0, float1, float2;
    VxVector groundNormal;
    float float3;
    VxVector scale;
    VxVector probeOffset;
    float ceilingClearance, wallRadius, groundOffset, groundSnap;
    float wallBounce, groundBounce, groundFriction, float7;
    int32_t wallTurnStep;
    // The surface probe and the motion controller, laid out by the enemy
    // kernel; kept zeroed here.
    uint8_t probe[256];
    float squashSpeed;
    int32_t work8, turnStep, work9, targetAngle, sightAngle;
    float sightRange2, nearRange2;
    uint8_t motion[32];
};
#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(EnemyWork) == 528, "EnemyWork is 528 bytes");
#endif

constexpr uint16_t kEnemyGroupCounted = 0x0020;
constexpr uint16_t kEnemyHitCeiling = 0x0040;
constexpr uint16_t kEnemyOnGround = 0x0080;
constexpr uint16_t kEnemyTouchingWall = 0x0100;
constexpr uint16_t kEnemyAirborne = 0x0200;
constexpr uint16_t kEnemyDestroyed = 0x0800;
constexpr uint16_t kEnemyHitByPlayer = 0x1000;

// Allocates and defaults an EnemyWork into the task's velocity-work slot
// (which must be empty). Null on failure; the task's exec is then FreeTask.
EnemyWork* AllocEnemyWork(Task* task);
// The task's EnemyWork, or null when its velocity-work slot holds anything else.
EnemyWork* GetEnemyWork(const Task* task);
// Releases what the record holds and frees it, clearing the slot.
void EnemyCommonDestructor(Task* task);
