// Movement work of objects that walk, fall, bounce and slide on the stage
// geometry without the player physics: a velocity, an acceleration, gravity,
// a target point and six land probes, kept in the task's velocity work slot.
#pragma once
#include <cstdint>

#include "port/vx_math.h"
#include "src/land/landcoll.h"
#include "src/kernel/task.h"

// MoveWork::flags.
constexpr uint16_t kMoveBounce = 0x0004;      // the next landing reflects about a steep floor
constexpr uint16_t kMoveRestRule = 0x0008;    // the resting rule runs
constexpr uint16_t kMoveResting = 0x0010;     // at rest: nothing moves, no land check
constexpr uint16_t kMoveOnGround = 0x0400;    // landed this frame
constexpr uint16_t kMoveTouchWall = 0x0800;   // pushed out of a wall this frame
constexpr uint16_t kMoveWater = 0x2000;       // the last probe found a water surface
constexpr uint16_t kMoveFacingWall = 0x4000;  // facing the wall it touched

// Surface slots, in the order of LandSurroundDir.
enum MoveSurfaceSlot { kMoveWallMinusX = 0, kMoveWallPlusX, kMoveFloor, kMoveCeiling, kMoveWallMinusZ, kMoveWallPlusZ };

// Owner words are zero at creation and left to the owner.
struct MoveWork {
    VxVector velocity;
    VxVector acceleration;
    uint32_t owner0;
    int32_t targetYaw;
    int32_t rememberedAngle;  // while held: the heading relative to the holder's
    int32_t angleGoal;        // while held: where the remembered angle turns to
    int32_t turnStep;         // 256
    uint32_t owner2[5];
    uint16_t flags;
    uint16_t ownerFlags;  // cleared by MoveCheckLand
    uint32_t owner3;
    float gravity;
    uint32_t owner4[2];
    VxVector target;
    uint32_t owner5[12];
    VxPlane facedWall;
    uint32_t owner6;
    float probeHeight;  // 3.0
    uint32_t owner7;
    float ownerValueA;     // 3.0
    float wallRadius;      // 2.2
    float footOffset;      // -3.0
    float ownerValueB;     // 40.0
    float wallBounce;      // 0.8
    float floorBounce;     // 0.9
    float ownerValueC;     // 0.2
    float groundFriction;  // 0.8
    uint32_t owner8[2];
    float waterHeight;  // -2,000,000 when none
    VxVector probePoint;
    LandSurfaceHit surfaces[6];
    LandSurfaceHit templates[6];
};
static_assert(sizeof(LandSurfaceHit) == 32, "LandSurfaceHit is 32 bytes");
static_assert(sizeof(MoveWork) == 620, "MoveWork keeps its 32-bit layout");

// Allocates the zeroed record with its defaults into the velocity work slot
// (freeing what the slot held); null when memory is short.
MoveWork* CreateMoveWork(Task* task);
// The task's MoveWork, or null.
MoveWork* GetMoveWork(const Task* task);
void MoveSetGravity(Task* task, float value);
void MoveIntegrate(Task* task);
float MoveDistanceToTarget(const Task* task);
// Turns angle y toward the target by at most the step; returns what is left.
int32_t MoveTurnToTarget(Task* task, int32_t maximumStep);
int32_t MoveAngleToPlayer(const Task* task, int32_t player);
int32_t MoveTurnToPlayer0(Task* task);
int32_t MoveTurnToPlayer(Task* task, int32_t player, int32_t maximumStep);
void MoveQueryLand(Task* task);
void MoveLandOnGround(Task* task);
void MoveWallCollision(Task* task);
void MoveCheckLand(Task* task);

// out = to + distance x unit(from - to); to when the points coincide.
void PointAtDistanceToward(const VxVector* from, VxVector* out, const VxVector* to, float distance);
