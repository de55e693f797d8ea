// Key animation of model texture coordinates without bones (scrolling, keyed
// coordinates, stepped texture patterns) and the angle and distance helpers
// object code uses to turn matrices and directions into 16-bit angles.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_chunk.h"
#include "port/vx_math.h"

// Mode bits of KeyAnimation::mode.
constexpr uint32_t kKeyAnimPingPong = 0x1;
constexpr uint32_t kKeyAnimScroll = 0x2;
constexpr uint32_t kKeyAnimWholeKeys = 0x4;

// One model's animation. Key table (16-bit words): group count, key count,
// then per group the word index of its first strip vertex entry (vertex
// index, u, v) in the model's polygon data, its vertex count n and key count
// x n (u, v) pairs, key by key. Pattern table: entry count, then per entry a
// word index in the polygon data, a base value and a length.
struct KeyAnimation {
    uint32_t mode;
    uint32_t period;               // frames per cycle; scroll mode: u step << 16 | v step
    uint32_t divisor;              // time units per frame
    Ref32<const float> durations;  // key count - 1 interval lengths, or null (all equal)
    Ref32<const int16_t> keys;
    Ref32<const int16_t> secondKeys;  // only its key count is read, when keys is null
    Ref32<const int16_t> patterns;
};
static_assert(sizeof(KeyAnimation) == 28, "KeyAnimation is seven 32-bit words");

// Applies the animation at frame time / divisor and marks the model changed.
void EvalKeyAnimation(VxChunkModel* model, uint32_t time, const KeyAnimation* animation);
// Every animated vertex's (u, v) = its first key + the offsets (16-bit wrap).
void OffsetModelUV(const KeyAnimation* animation, VxChunkModel* model, int32_t u, int32_t v);

// Angles of a matrix's rotation part in three orders (and of the stack top).
void MatrixToAnglesZXY(const VxMatrix* m, int32_t* x, int32_t* y, int32_t* z);
void TopMatrixToAnglesZXY(int32_t* x, int32_t* y, int32_t* z);
void MatrixToAnglesYXZ(const VxMatrix* m, int32_t* x, int32_t* y, int32_t* z);
void TopMatrixToAnglesYXZ(int32_t* x, int32_t* y, int32_t* z);
void MatrixToAnglesYZX(const VxMatrix* m, int32_t* x, int32_t* y, int32_t* z);
// Pitch and yaw of a direction; the angle pair of a direction about z and y.
void VectorToAnglesXY(int32_t* xAngle, float x, float y, float z, int32_t* yAngle);
void VectorToAnglesZY(int32_t* a, float x, float y, float z, int32_t* b);

// b + (a - b as signed 16 bits) x wa / (wa + wb), truncated; not wrapped.
int32_t AngleLerpWeighted(int32_t a, int32_t b, int32_t wa, int32_t wb);
// Squared distance from the point to the segment start .. start + direction.
float PointSegmentDistanceSq(const VxLine* segment, const VxVector* point);
// Signed distance from the plane (normal of any length); the foot when asked.
float PointPlaneSignedDistance(const VxPlane* plane, const VxVector* point, VxVector* foot);
