// The guard robots' machine-gun pieces: the gun turret that turns one node of
// the robot's model toward a target within speed and angle limits, the gun
// cursor that stands on the ground where the machine gun hits, the
// machine-gun fire with its tracers, sparks and muzzle flashes, and the smoke
// ring the robots puff around a point.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_math.h"
#include "src/kernel/task.h"
#include "src/boss/sentinark/sentinark_data.h"
#include "src/land/c_colli.h"

struct VxObject;

// Shared by the parts: `v` turned about the y axis by `yaw` ((0, 0, 1) turns
// to (sin yaw, 0, cos yaw)).
VxVector GroboTurnY(const VxVector& v, int32_t yaw);
// atan2(y, x) in angle units, truncated through the one float-to-int conversion.
int32_t GroboAtan2(float y, float x);
// Draws the part's model tree at the current matrix; without the model (said
// once by the finds) a plain box of those half sizes and colour. False when
// the plain box was drawn.
bool DrawGroboPart(SentinarkData item, const VxVector& plainHalf, uint32_t plainColour);
// Player 0's position (null without player 0).
VxVector* GroboPlayerPosition();
// A child object task of `parent` with a zeroed record of `size` bytes in its
// velocity-work slot (`destructor` frees it; the allocation is tagged
// `source`, `line`) and a one-shape collision of class `collisionClass` kept
// off the near list; null, the task left to free itself, when any of it fails.
Task* CreateGroboVelocityChild(Task* parent, TaskCallback exec, TaskCallback destructor, uint32_t size,
                               const char* source, int32_t line, const CollisionShape* shape, int32_t collisionClass);

// A gun turret: a plain record owned by the robot's extra work (zeroed at
// creation; the robot frees it with FreeGroboGun in its destructor).
struct GroboGun {
    VxAngle3 current;  // the angles last written to the node: x roll, y yaw, z pitch
    VxAngle3 rest;     // the node's angles at creation
    VxAngle3 speed;    // largest change per frame of each angle
    VxAngle3 maximum;  // upper angle limits
    VxAngle3 minimum;  // lower angle limits
    VxVector* muzzle;  // world position of the gun (written by the robot's display)
    VxObject* node;    // the model node the gun drives
};
KORVALE_ASSERT_LAYOUT32(sizeof(GroboGun) == 15 * 4 + 2 * 4, "GroboGun is 15 words and two pointers");

// Speed, maximum and minimum, in that order (x, y, z each).
struct GroboGunLimits {
    int32_t values[9];
};
extern const GroboGunLimits kGroboGunLimitsA;  // {0, 256, 256, 0, 5120, 6144, 0, -5120, -3072}
extern const GroboGunLimits kGroboGunLimitsB;  // {0, 128, 128, 0, 5120, 12288, 0, -5120, -3072}

// Null for a null node, a null muzzle is allowed (AimGroboGun then does nothing).
GroboGun* CreateGroboGun(VxObject* node, VxVector* muzzle);
// Frees a turret (null is allowed).
void FreeGroboGun(GroboGun* gun);
void SetGroboGunLimits(const GroboGunLimits* limits, GroboGun* gun);
// Turns the turret toward `target` by at most its speeds, within its limits.
void AimGroboGun(const VxVector* target, GroboGun* gun, Task* robot, float range);
// Brings the turret back toward its rest angles; 1 when all current angles are 0.
int32_t ReturnGroboGun(GroboGun* gun);
void SetGroboGunAngles(const VxAngle3* angles, GroboGun* gun);
void ResetGroboGun(GroboGun* gun);

// The block given to CreateGroboCursor.
struct GroboCursorParams {
    float range;
    int32_t turnStep;
    int32_t limits[6];  // x max (unread), yaw max, pitch max, x min (unread), yaw min, pitch min
    VxVector* firingPoint;
};

// In the cursor task's velocity-work slot (zeroed; freed with the task).
struct GroboCursorWork {
    int32_t limits[6];
    int32_t turnStep;
    float range;
    VxVector* playerPosition;
    VxVector* robotPosition;
    VxVector* firingPoint;
    VxAngle3* robotAngles;
};
KORVALE_ASSERT_LAYOUT32(sizeof(GroboCursorWork) == 48, "GroboCursorWork is 12 words");

constexpr uint8_t kGroboCursorAhead = 0;     // action byte: stays ahead of the robot
constexpr uint8_t kGroboCursorTracking = 1;  // action byte: tracks player 0
constexpr float kGroboCursorHeight = 1.0f;
constexpr float kGroboLineOfFire = 10.0f;
extern const CollisionShape kGroboCursorShape;

// The cursor's work (null without one).
GroboCursorWork* GroboCursorOf(Task* cursor);
// A child of the robot (null robot, null params or no memory: null).
Task* CreateGroboCursor(const GroboCursorParams* params, Task* robot);
void GroboCursorExec(Task* cursor);
void DisplayGroboCursor(Task* cursor);
// Whether `player` is hurt by the line of fire from `firingPoint` to the
// cursor's ground point `cursor` (the cursor's height taken as 0).
bool GroboCursorOnLine(const VxVector& player, const VxVector& cursor, const VxVector& firingPoint);
// The cursor's placement for this frame (mode and offsets of its ObjectWork).
void PlaceGroboCursor(Task* cursor);

// The static block that follows the bullet model.
struct GroboBulletParams {
    uint8_t drawMode;  // 0 line, 1 sprites, 2 model
    uint8_t period;
    uint8_t pad[2];
    float stepFactor;
    float tailFactor;
    float barrelDrop;
    float barrelSide;
    int32_t spinStep;
    int32_t spinPerFrame;
    float barrelLength;
};
extern const GroboBulletParams kGroboBulletParams;

struct GroboGunFireParams {
    uint8_t unused;
    VxVector* firingPoint;
    VxVector* impactPoint;
    VxVector* robotVelocity;
};
// A child of the cursor; freeing the cursor frees it. Null on failure.
Task* CreateGroboGunFire(const GroboGunFireParams* fire, Task* cursor);
void GroboGunFireTaskExec(Task* task);
// The tracer (a child of `parent`), the impact mark (a child of the cursor)
// and the muzzle flash (a level-3 task); null on failure.
Task* CreateGroboBullet(Task* parent, VxVector* start, VxVector* end, int32_t spin);
Task* CreateGroboImpact(Task* cursor, const VxVector* position);
// The plain colours of the impact marks' three looks (ages 0-1, 2, 3-4)
// where their models are missing; the sample tree's models take them too.
inline constexpr uint32_t kGroboImpactColours[3] = {0xFFFFFF00u, 0xFFFF0000u, 0xFF0000FFu};
Task* CreateGroboMuzzleFlash(VxVector* followed, const VxVector* direction, const VxVector* offset);
// The head and tail of a tracer after `frame` frames (the start and end as
// shifted by the barrel offsets); false once the head is below height 0.
bool GroboBulletSegment(const VxVector& start, const VxVector& end, int32_t frame, VxVector* head, VxVector* tail);

// The block SpawnSmokeRing reads.
struct SmokeRingParams {
    int8_t count;  // 4, 6, 8 or 16
    float radius;
    float size;
    VxVector velocity;
};
// Smoke puffs (SpawnSmokePuff) on a ring of `count` around `centre`, from a
// random start angle; each puff's velocity is the turned params velocity
// times the size.
void SpawnSmokeRing(const SmokeRingParams* params, const VxVector* centre);
// The angle step between the puffs of a ring of `count`: 0x4000, 0x2AAA,
// 0x2000 or 0x1000 for 4, 6, 8 or 16; another positive count steps by
// 65,536 / count; 0 for none.
int32_t GroboSmokeRingStep(int32_t count);
