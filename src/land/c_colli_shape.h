// Inside the collision pass: one shape of each of two records, and the shape
// tests the pass chooses between them by their forms. Not for object code.
#pragma once
#include <cstdint>

#include "port/vx_math.h"
#include "src/land/c_colli.h"

namespace collision {

// One side of a shape pair.
struct ShapeSide {
    CollisionRecord* record;
    Task* task;
    ObjectWork* object;
    CollisionShape* shape;
    int32_t index;    // the shape's index in its record
    VxVector centre;  // world centre
};

// Fills the side for shape `index` of the record.
void MakeSide(CollisionRecord* record, int32_t index, ShapeSide* side);

// Runs the test the forms of A's and B's shapes choose (none for most pairs).
void TestShapePair(ShapeSide& a, ShapeSide& b);

// The player body (A) against another body, a cylinder with the players' push
// bit, a box, a wall or a slope box; false for the other forms.
bool TestPlayerBody(ShapeSide& body, ShapeSide& other);

// The pass's common operations, used by the shape tests.
void RecordHit(ShapeSide& x, ShapeSide& y);      // both orders
void DamageTest(ShapeSide& x, ShapeSide& y);     // both orders
bool MayPush(ShapeSide& x, const ShapeSide& y);  // x pushed because of y
void PushIntoPlayer(ShapeSide& x, const VxVector& move);
void ConfirmResting(ShapeSide& upper, ShapeSide& lower);
bool Class0RestsOnClass45(const ShapeSide& x);
VxVector HorizontalDirection(float dx, float dz);
// Post-multiplies the rotations of three angles, zero angles skipped: about Z,
// X, then Y; with the other order about Y, Z, then X.
void RotateByAngles(VxMatrix* m, const VxAngle3& a, bool otherOrder);
// The unit axis of a tilted cylinder or capsule in the world.
VxVector TiltedAxis(const ShapeSide& t);

// The vector arithmetic the shape tests share.
inline VxVector Sub(const VxVector& a, const VxVector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline float Dot(const VxVector& a, const VxVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline float LengthSquared(const VxVector& v) { return v.x * v.x + v.y * v.y + v.z * v.z; }

}  // namespace collision
