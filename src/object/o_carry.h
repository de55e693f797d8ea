// Physics of carriable and rolling objects: one record (`ObjectMoveWork`) in
// the task's aux-work slot with a per-frame update applying gravity, damping,
// rolling and a simple collision against the ground geometry; the registry of
// stacked objects that drop when the object under them breaks; the table of
// objects that press switches like a player; and the carrier query.
//
// The object keeps its velocity in the first three floats of its velocity
// work and its pose in its ObjectWork; ObjectWork flag 0x8000 means a
// character holds it.
#pragma once
#include <cstdint>

#include "port/vx_math.h"
#include "src/land/landcoll.h"
#include "src/kernel/task.h"

struct VxTexlist;
struct VxMeshModel;

// ObjectMoveWork::flags.
constexpr uint32_t kCarryEdgeStop = 1u << 0;
constexpr uint32_t kCarryRoll = 1u << 1;
constexpr uint32_t kCarryAlignSlope = 1u << 2;
constexpr uint32_t kCarryWallByMagnitude = 1u << 3;
constexpr uint32_t kCarryMayRest = 1u << 4;
constexpr uint32_t kCarryCeiling = 1u << 5;
constexpr uint32_t kCarryLanded = 1u << 6;
constexpr uint32_t kCarryWall = 1u << 7;
constexpr uint32_t kCarryEdgeStopped = 1u << 8;
constexpr uint32_t kCarryDefault = 1u << 10;
constexpr uint32_t kCarryAllSurfaces = 1u << 13;
constexpr uint32_t kCarryAnyFound = 1u << 14;
constexpr uint32_t kCarryNoGravity = 1u << 15;
constexpr uint32_t kCarryUnderWater = 1u << 16;
constexpr uint32_t kCarryMoveInFreeze = 1u << 31;

constexpr uint16_t kObjectFlagHeld = 0x8000;

struct ObjectMoveWork {
    VxMatrix orientation;      // accumulated rolling orientation
    VxMatrix roll;             // this frame's rolling rotation
    uint32_t flags;            // kCarry*; 0x500 at allocation
    VxVector probeOffset;      // (0, 5, 0)
    float top;                 // 15: the top above the probe point
    float wallRadius;          // 10
    float bottom;              // -5: the bottom's offset from the probe point
    float edgeDrop;            // 50: the deepest drop the edge stop accepts
    float wallRestitution;     // 0.8
    float floorRestitution;    // 0.7
    float floorFriction;       // 0.7
    float unused;              // 0.1
    int32_t wallTurn;          // 1024
    VxVector previous;         // position after the last ground step
    VxVector floorNormal;      // (0, 1, 0) unless it landed this frame
    LandSurroundQuery around;  // the probe point and the surfaces found round it
    VxVector turnedProbe;
    uint16_t flagsCopy;  // ObjectWork flags of the last update; bit 15: no collision or collision flag 0x10
};

// A zeroed record with the defaults at the position, or null.
ObjectMoveWork* AllocObjectMoveWork(const VxVector* position);
// Contact kind 10 (carriable) when the task has a velocity work, then a new
// record in the aux-work slot (freeing one it held). Returns the record or null.
ObjectMoveWork* AttachObjectMoveWork(Task* task);
void FreeObjectMoveWork(Task* task);
ObjectMoveWork* GetObjectMoveWork(const Task* task);
// One frame of the object's physics; called by the object's exec.
void UpdateObjectMoveWork(Task* task);
// The ground step alone: probe, ceiling, floor with the edge stop, walls.
void ObjectGroundStep(ObjectMoveWork* work, VxVector* position, VxVector* velocity, VxAngle3* angles);

// 0 or 1 for the player whose carried object is the task, else -1.
int32_t GetPlayerCarrying(const Task* task);

// Stacked objects: 256 entries. Registering lowers the object by 20 for each
// drop its slot's saved byte records; returns 0 when the registry is full.
constexpr int kStackedObjectCapacity = 256;
int32_t RegisterStackedObject(Task* task);
void UnregisterStackedObject(Task* task);
// Every registered object above the point (y more than 11 higher, within 8
// horizontally) gains a pending drop of 20 (scale Y) and a saved drop.
void DropStackedObjectsAbove(const VxVector* point);
void ResetStackedObjects();

// The common pickable object. Flags: bit 2 range check, bit 3 the inner
// cylinder collides (class mask 0x77), bit 4 rolls, bit 5 bouncy floor (0.6,
// else 0.3), bit 6 presses no switches. The texture list goes into the task's
// first spare word, the mesh model into its user-work slot, the value into
// word 12 of its velocity work. Returns 0 when out of range (flag bit 2).
int32_t SetupPickableObject(Task* task, VxTexlist* texlist, VxMeshModel* model, int32_t value, uint32_t flags);
void PickableObjectExec(Task* task);
void PickableObjectDisplay(Task* task);
void ReleasePickableObject(Task* task);
int32_t PickableObjectValue(const Task* task);

// The common exec of carriable objects. The range test first (the placement's
// unload range, 168,100 without one; nothing more once out of range). While a
// player holds it (flag 0x8000), it takes the carrier's angles (x, 0x4000 - y,
// z); the first lift of a placement (its saved byte 0, then 1) with a contents
// byte of n in its high and k in its low four bits frees an animal (selector
// k mod 3, 3 above the object) with chance n x 0.1 + 0.05 when n > 0. Then one
// frame of its physics (UpdateObjectMoveWork). Its loader keeps the contents
// byte in the ObjectWork's timer byte.
void CarriableObjectExec(Task* task);
// The chance of that animal for a contents byte: 0 without contents.
double CarriableAnimalChance(uint8_t contents);

// Switch pressers: 16 positions that switches treat like a standing player.
constexpr int kSwitchPresserCapacity = 16;
extern const VxVector* SwitchPressers[kSwitchPresserCapacity];
int32_t AddSwitchPresser(const VxVector* position);
void RemoveSwitchPresser(const VxVector* position);
