// The enemy record: what every enemy (and every effect, breakable part or
// common object that behaves like one) keeps in its task's velocity-work slot,
// its allocation with defaults and its lookup, the group counts, the common
// destructor, and the table of outside routines the enemy code calls. The
// common objects (item boxes, collision boxes) use these directly, and the
// bounce of a player who jumps on one; the enemy kernel (src/enemy/enemy.h)
// builds damage, defeat and the texture holders on them.
//
// The velocity-work slot holds other things too (a player's velocity record,
// an object's own record, a model). Only `GetEnemyWork` reads the slot as an
// `EnemyWork`, and only when `AllocEnemyWork` put that record there.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_math.h"
#include "src/land/landcoll.h"
#include "src/kernel/task.h"

struct VxMotion;
struct VxObject;
struct VxTexlist;
struct VxChunkModel;

// ---- Motion controller record (its update is the motion controller's) ----

// One row of an enemy's motion table.
struct EnemyMotionEntry {
    VxMotion* motion;
    int16_t mode;  // play mode 3 to 10
    int8_t next;   // follow-up row
    float blendStep;
    float frameStep;
};

struct EnemyMotionControl {
    float frame;  // while blending: the blend ratio 0 to 1
    float blendStart;
    float speed;
    uint8_t mode;  // 0 fresh, 1 accepted, 2 blending, 3-10 play modes, 11+ frozen
    uint8_t events;
    int8_t current;
    int8_t requested;
    int8_t previous;
    int8_t next;
    int16_t heldFrames;
    const EnemyMotionEntry* table;
    VxObject* object;
    VxMotion* blendMotionA;
    VxMotion* blendMotionB;
    float blendFrameA;
    float blendFrameB;
};

// The probe point and the nearest surface in each of the six axis directions.
using SurfaceProbe = LandSurroundQuery;
using SurfaceHit = LandSurfaceHit;

// ---- The record ----

struct EnemyWork {
    VxVector velocity;
    VxVector acceleration;
    int32_t work0, work1;
    uint32_t work2;
    int32_t work3, work4;
    Task* heldObject;       // an attached object; released by the destructor
    uint8_t catcherPlayer;  // the player whose grab caught the enemy; 0xFF: none
    uint8_t groupId;        // 0xFF: none
    uint8_t counter;
    uint8_t subKind;
    int16_t timer;
    uint16_t flags;  // kEnemy* bits
    int16_t work5, work6;
    VxVector home;  // the placement position at allocation, the position at death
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
    SurfaceProbe probe;
    float squashSpeed;
    int32_t work8;
    int32_t turnStep;
    int32_t work9;
    int32_t targetAngle;
    int32_t sightAngle;
    float sightRange2;
    float nearRange2;
    EnemyMotionControl motion;
    // Added behind the shared fields: the player whose attack last hit the
    // enemy (0xFF: none), read by item boxes, dynamite and the walkers' lock-on.
    uint8_t attacker;
    uint8_t spare[3];
};
KORVALE_ASSERT_LAYOUT32(sizeof(EnemyMotionControl) == 44, "EnemyMotionControl is 44 bytes");
KORVALE_ASSERT_LAYOUT32(sizeof(SurfaceProbe) == 204, "the surface probe is a point and six 32-byte hits");
KORVALE_ASSERT_LAYOUT32(offsetof(EnemyWork, heldObject) == 44, "EnemyWork: held object after the work words");
KORVALE_ASSERT_LAYOUT32(offsetof(EnemyWork, home) == 60, "EnemyWork: home after the flag words");
KORVALE_ASSERT_LAYOUT32(offsetof(EnemyWork, probe) == 208, "EnemyWork: probe after the wall turn step");
KORVALE_ASSERT_LAYOUT32(offsetof(EnemyWork, motion) == 444, "EnemyWork: motion controller last of the shared fields");
KORVALE_ASSERT_LAYOUT32(sizeof(EnemyWork) == 492, "EnemyWork is 492 bytes");

// `EnemyWork::flags` bits.
constexpr uint16_t kEnemyEdgeGuard = 0x0001;
constexpr uint16_t kEnemyAlignToGround = 0x0002;
constexpr uint16_t kEnemyDeathBurst = 0x0004;
constexpr uint16_t kEnemyDropsAnimal = 0x0008;
constexpr uint16_t kEnemyDropsDrive = 0x0010;
constexpr uint16_t kEnemyGroupCounted = 0x0020;
constexpr uint16_t kEnemyHitCeiling = 0x0040;
constexpr uint16_t kEnemyOnGround = 0x0080;
constexpr uint16_t kEnemyTouchingWall = 0x0100;
constexpr uint16_t kEnemyAirborne = 0x0200;
constexpr uint16_t kEnemyCaught = 0x0400;
constexpr uint16_t kEnemyDestroyed = 0x0800;  // set by EnemyDefeated
constexpr uint16_t kEnemyHitByPlayer = 0x1000;
constexpr uint16_t kEnemyProbeAllSurfaces = 0x2000;
constexpr uint16_t kEnemyProbeOnSpecial = 0x4000;

// The live enemies of each group id (id 0xFF counted too), and the 16-bit
// flag mask that enemy code keeps beside it. One clear (the stage start)
// zeroes both.
extern uint8_t EnemyGroupCounts[256];
extern uint16_t EnemyGroupMask;
// The gunships' switch mask: bit n is set when a player touched a switch of
// bit n. Cleared with the group counts, so a bit left from an earlier play
// of the stage never starts a gunship whose switch has not loaded.
extern uint16_t ShoukoSwitchMask;
void ClearEnemyGroupCounts();

// Gives the group count back once (the record's kEnemyGroupCounted bit); a
// count already at 0 (the stage start cleared the table under a live enemy)
// stays 0.
void ReturnEnemyGroupCount(EnemyWork* enemy);

// ---- The record's life ----

// Allocates the record zeroed (source "enemy"), stores it in the task's
// velocity-work slot (which must be empty) and fills the defaults, `home` from
// the ObjectWork position. Null on failure; the task's exec is then FreeTask.
EnemyWork* AllocEnemyWork(Task* task);
// The task's EnemyWork, or null when its velocity-work slot holds anything else.
EnemyWork* GetEnemyWork(const Task* task);

// The common destructor: releases the held object, gives the group count
// back once, stops the sounds owned by the ObjectWork, frees the record and
// clears the slot. Safe on a task without an EnemyWork.
void EnemyDestructor(Task* task);
// The robots' destructor: the common destructor, then the sounds owned by the
// task itself (a rotor or an engine held on the task) are stopped too.
void EnemyTaskSoundDestructor(Task* task);
// The sound-owner key of a task (the key `HoldSoundEffectOnTask` uses).
uint32_t EnemyTaskSoundOwner(const Task* task);
// The stage objects' form: the enemy destructor, then the aux-work slot set
// to none (item boxes and collision boxes keep stage data there, never a
// record of their own, so the kernel must not free it).
inline void EnemyCommonDestructor(Task* task) {
    EnemyDestructor(task);
    if (task != nullptr) task->auxWork = nullptr;
}

// Throws an airborne player back up after a hit; nothing for a number other
// than 0 or 1.
void BouncePlayerAfterHit(int32_t player);

// The sound-owner key of an ObjectWork.
uint32_t EnemySoundOwner(const ObjectWork* object);

// ---- Outside calls ----

// The routines of other subsystems that the kernel, the explosion and the
// sparks call, gathered in one table so that tests can record the calls in
// their order. `ResetEnemyCalls` puts back the real routines.
struct EnemyOutsideCalls {
    void (*registerHuntPiece)(int32_t kind, int32_t key, const VxVector* position);
    int32_t (*findHuntPiece)(int32_t kind, int32_t key, const VxVector* position);
    void (*collectHuntPiece)(int32_t kind, int32_t key, int32_t player, const VxVector* position);
    void (*countBlastKill)(ObjectWork* enemy);
    void (*releaseHeldObject)(Task** holder);
    void (*explosionParticle)(const VxVector* position, const VxVector* velocity, float size);
    uint8_t (*playSoundAt)(const VxVector* position, int32_t effect, uint32_t owner, int32_t priority,
                           int32_t volumeOffset);
    void (*stopOwnerSounds)(uint32_t owner);
    void (*gardenDrive)(const VxVector* point);
    void (*minimalAt)(float x, float y, float z);
    void (*setPlayerVelocity)(int32_t player, float x, float y, float z);
    void (*vibrate)(int32_t player, int32_t value, int32_t frames, int32_t strength);
    int32_t (*loadTexlist)(const char* name, VxTexlist* list);
    int32_t (*releaseTexlist)(VxTexlist* list);
    void (*darkSmokeRing)(const VxVector* centre, const VxVector* baseVelocity, float radius, float size,
                          int32_t count);
    // Drawing: one layer model with the current matrix, the constant material
    // colour, and a queued 3D line.
    void (*drawModel)(VxChunkModel* model);
    void (*materialColour)(float alpha, float red, float green, float blue);
    void (*drawLine)(const float* points, const uint32_t* colours, int32_t kind);
};
extern EnemyOutsideCalls EnemyCalls;
void ResetEnemyCalls();
