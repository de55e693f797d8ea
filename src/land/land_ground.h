// Ground services objects and characters call with a point or a small sphere:
// the floor below a point, the floor and ceiling (and water surface) around a
// character, the nearest surfaces in the six axis directions, a one-call sphere
// move against the land, and the three gravity steps of simple objects built on
// it. Each query narrows the land to a near list first, then runs the polygon
// tests of src/land/landcoll.h entry by entry.
#pragma once
#include <cstdint>

#include "port/vx_math.h"
#include "src/land/landcoll.h"
#include "src/kernel/task.h"

// A character's floor and ceiling record.
struct GroundProbe {
    int32_t floorAngleX, floorAngleZ;
    uint32_t aboveAttributes;  // the ceiling or a water surface
    uint32_t floorAttributes;
    float aboveHeight;
    float floorHeight;
    uint32_t previousAboveAttributes;
    uint32_t previousFloorAttributes;
    uint32_t userWord;  // not touched by the probe
};
static_assert(sizeof(GroundProbe) == 36, "GroundProbe is nine words");

// The motion of a moving land object in the current step, kept by its owner in
// the auxiliary work (first record: player 0, second: player 1).
struct LandCarryRecord {
    uintptr_t callback;
    VxAngle3 angleChange;
    VxVector positionChange;
};
static_assert(sizeof(LandCarryRecord) * 2 <= sizeof(TaskAuxWork), "two carry records fit the auxiliary work");
// The carry callback a moving land object may keep in the first word of a
// carry record: called for the player standing on it, it may move the body.
struct PlayerWork;
using LandCarryCallback = void (*)(int32_t player, PlayerWork* work, ObjectWork* object, LandCarryRecord* record);
inline void SetLandCarryCallback(LandCarryRecord* record, LandCarryCallback callback) {
    record->callback = reinterpret_cast<uintptr_t>(callback);
}
inline LandCarryRecord* LandCarryOf(Task* owner, int player = 0) {
    return (owner && owner->auxWork) ? reinterpret_cast<LandCarryRecord*>(owner->auxWork) + player : nullptr;
}

constexpr float kNoFloor = -1000000.0f;

float GetFloorBelow(float x, float y, float z, VxAngle3* out);
void ProbeFloorAndCeilingAt(const VxVector* point, GroundProbe* probe);
int FindSurroundingSurfaces(LandSurroundQuery* query);
int FindSurroundingSurfacesAll(LandSurroundQuery* query);
// Bit 1: a floor was touched; bit 2: a wall or ceiling; 0: nothing (nothing changed).
int ProbeLandCollision(VxVector* position, VxVector* velocity, VxAngle3* angles, float radius);

// A sphere moved from `start` to `end`: entries with any of `ignoredAttributes`
// (and water) take no part. On contact the corrected end is the sphere set
// back onto the most deeply met surface and slid along it, and `normal` that
// surface's unit normal facing the sphere; without one the end is kept and the
// normal is straight up.
struct LandSphereProbe {
    VxVector start;
    VxVector end;
    uint32_t ignoredAttributes;
    float radius;
    VxVector corrected;
    VxVector normal;
};
// 1 on contact with the land or a dynamic object, else 0 (also for a radius of
// 0 or less).
int ProbeLandSphere(LandSphereProbe* probe);
// The tilt angles (x, then z, as object angles turn) that turn the up vector
// onto the normal (any length; a zero normal gives 0, 0).
void NormalToAngles(const VxVector* normal, int32_t* angleX, int32_t* angleZ);
// A quad's bounding sphere (PointInQuad's first test).
struct LandQuadBounds {
    VxVector centre;
    float radius;
};
// 1 when the point lies inside the quad (corners in order around it) or on its
// edge: first within the bounding sphere (null: the sphere round the corners'
// mean), then inside in the plane of the two axes the quad's normal least
// points along. A degenerate quad (no normal) holds no point.
int PointInQuad(const LandQuadBounds* bounds, const VxVector quad[4], const VxVector* point);

// The object steps. The task's velocity work holds the velocity (3 floats) and
// the acceleration of this step (3 floats).
struct ObjectStepMotion {
    VxVector velocity;
    VxVector acceleration;
};
void RollObjectStep(Task* task);
void SlideObjectStep(Task* task);
void DropObjectStep(Task* task);
void TransformByObjectAngles(const ObjectWork* work, VxVector* vector);

// ObjectWork flags the steps read and write.
constexpr uint16_t kObjectOnGround = 0x0001;
constexpr uint16_t kObjectStayOnGround = 0x0002;
constexpr uint16_t kObjectHeld = 0x8000;
