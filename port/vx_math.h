// The graphics library's maths: 3x4 matrices, the matrix stack whose top is the
// current transformation, vectors, table sines and the 4x4 builders.
//
// Conventions every caller relies on:
// - VxMatrix is three rows of four floats; columns 0-2 are the linear part and
//   column 3 the translation. Points are column vectors: p' = M p.
// - Every composition routine multiplies on the right (M <- M x T), so T acts
//   first on whatever is drawn afterwards.
// - Angles are 16-bit turns (65,536 per turn) held in 32-bit integers; only the
//   low 16 bits count.
// - A null matrix argument marked "matrix or current" selects the top of the
//   stack.
// - 4x4 matrices are in the device's row-vector form ([r][c], row after row).
#pragma once
#include <cmath>
#include <cstdint>

struct VxMatrix {
    float m[3][4];
};
static_assert(sizeof(VxMatrix) == 48, "VxMatrix is 12 floats");

struct VxMatrix4x4 {
    float m[4][4];
};
static_assert(sizeof(VxMatrix4x4) == 64, "VxMatrix4x4 is 16 floats");

struct VxVector {
    float x, y, z;
};
static_assert(sizeof(VxVector) == 12, "VxVector is 3 floats");

// Three 16-bit angles, each held in a signed 32-bit integer.
struct VxAngle3 {
    int32_t x, y, z;
};
static_assert(sizeof(VxAngle3) == 12, "VxAngle3 is 3 ints");

struct VxQuaternion {
    float x, y, z, w;
};
static_assert(sizeof(VxQuaternion) == 16, "VxQuaternion is 4 floats");

// A point followed by a normal.
struct VxPlane {
    VxVector point;
    VxVector normal;
};
static_assert(sizeof(VxPlane) == 24, "VxPlane is 6 floats");

// A point followed by a direction.
struct VxLine {
    VxVector point;
    VxVector dir;
};
static_assert(sizeof(VxLine) == 24, "VxLine is 6 floats");

// The one matrix stack: 32 slots, base = slot 0, end = slot 31,
// base <= top <= end. The top is the current matrix.
constexpr int kVxMatrixStackSlots = 32;
struct VxMatrixStack {
    VxMatrix* base;
    VxMatrix* top;
    VxMatrix* end;
};

extern VxMatrixStack vxMatrixStack;

// p = 3.141592 rounded to single precision (not the full value of pi); the
// angle/radian factors built from it are with the other angle factors.
constexpr float kVxPi = 3.141592f;

// The quarter-wave sine table: 1,025 entries, 4,096 steps per turn.
constexpr int kVxSinTableSize = 1025;
extern const float* const vxSinTable;

// ---- Matrix stack ----
// Hands the stack a buffer of 32 slots (start-up allocates it through the
// memory manager). A null buffer goes back to the library's own buffer.
// Call vxResetMatrixStack afterwards.
void vxSetMatrixStackBuffer(VxMatrix* slots32);
void vxResetMatrixStack();
VxMatrix* vxCurrentMatrix();  // the top of the stack
int vxPushMatrix();
int vxPushMatrixCopy(const VxMatrix* matrix);
int vxPopMatrix();
int vxPopMatrices(int n);
int vxMatrixStackDepth();  // number of pushes above the base
VxMatrix* vxGetMatrix(VxMatrix* dest);
void vxCopyMatrix(VxMatrix* dest, const VxMatrix* src);
void vxIdentityMatrix(VxMatrix* matrix);  // matrix or current

// ---- Composition (M <- M x T) ----
VxMatrix* vxTranslate(VxMatrix* matrix, float x, float y, float z);
VxMatrix* vxTranslateTop(const VxVector* vector);
VxMatrix* vxTranslateMatrix(VxMatrix* matrix, float x, float y, float z);
VxMatrix* vxTranslateVector(const VxVector* vector, VxMatrix* matrix);
VxMatrix* vxRotateX(VxMatrix* matrix, int32_t angle);
VxMatrix* vxRotateY(VxMatrix* matrix, int32_t angle);
VxMatrix* vxRotateZ(VxMatrix* matrix, int32_t angle);
VxMatrix* vxRotateXTop(int32_t angle, VxMatrix* matrix);
VxMatrix* vxRotateYTop(int32_t angle, VxMatrix* matrix);
VxMatrix* vxRotateZTop(int32_t angle, VxMatrix* matrix);
void vxRotateZYX(int32_t zAngle, VxMatrix* matrix, int32_t yAngle, int32_t xAngle);
// Order flag 0: Z, then Y, then X; any other value: Y, then X, then Z.
void vxRotateAngle3(const VxAngle3* angles, int orderFlag);
void vxRotateAxis(VxMatrix* matrix, const VxVector* axis, int32_t angle);
void vxAxisRotationMatrix(const VxVector* axis, VxMatrix* matrix, float radians);
void vxRotateQuaternion(const VxVector* xyz, float w);
void vxScaleTop(float x, float y, float z);
void vxScaleTopVector(const VxVector* vector);
void vxScale(VxMatrix* matrix, float x, float y, float z);
// out = a x b; out may be a or b.
void vxMultiplyMatrix(const VxMatrix* a, VxMatrix* out, const VxMatrix* b);
void vxMultiplyMatrix2(const VxMatrix* a, VxMatrix* out, const VxMatrix* b);
// Determinant and cofactor inverse of a general 4x4 of 16 floats; false (inv
// unspecified) when the determinant is within 2^-23 of zero.
bool vxInvert4x4(const float a[16], float inv[16]);
int vxInvertMatrixTo(const VxMatrix* source, VxMatrix* dest);
void vxInvertMatrix(VxMatrix* matrix);
void vxTransposeRotation(VxMatrix* matrix);
void vxTransposeRotationTo(VxMatrix* dest, const VxMatrix* source);
void vxTranslationMatrix(VxMatrix* matrix, float x, float y, float z);
void vxRotationZMatrix(VxMatrix* matrix, int32_t angle);

// ---- Device 4x4 conversions ----
void vxMatrixTo4x4(const VxMatrix* in, VxMatrix4x4* out);
void vxMatrix4x4To3x4(const VxMatrix4x4* in, VxMatrix* out);
void vxTransposeMatrix4x4(const VxMatrix4x4* in, VxMatrix4x4* out);

// ---- Transforms ----
// flag 0: point (with translation); otherwise direction. in may equal out.
VxMatrix* vxMatrixTransform(VxMatrix* matrix, VxVector* out, const VxVector* in, int flag);
void vxTransformPoint(VxMatrix* matrix, VxVector* out, const VxVector* in);
void vxTransformPointTop(const VxVector* in, VxVector* out);
const VxVector* vxTransformVector(const VxVector* in, VxVector* out, const VxMatrix* matrix);
void vxTransformVectorTop(const VxVector* in, VxVector* out, VxMatrix* matrix);
void vxTransformPoints(int n, VxVector* dest, const VxVector* source);

// ---- Vectors and scalars ----
float vxNormalize(VxVector* vector);
void vxNormalizeTo(VxVector* dest, const VxVector* source);
float vxVectorLength(const VxVector* v);
float vxVectorLengthSquared(const VxVector* v);
float vxDotProduct(const VxVector* a, const VxVector* b);
// out = second x first; returns the length of out.
float vxCrossProduct(const VxVector* first, VxVector* out, const VxVector* second);
VxVector* vxAddVector(VxVector* a, const VxVector* b);
float vxDistance(const VxVector* a, const VxVector* b);
// out = in scaled to `length`; a copy of in when the length is 0 or in has no
// length (in and out may be the same vector).
void SetVectorLength(const VxVector* in, VxVector* out, float length);
// The length of to - from (no floor); `difference`, when not null, receives
// to - from.
float VectorDistance(const VxVector* from, const VxVector* to, VxVector* difference);
float vxPointPlaneDistance(const VxPlane* plane, VxVector* outFoot, const VxVector* point);
float vxPointLineDistance(const VxLine* line, VxVector* outNearest, const VxVector* point);
float vxPlanePlaneIntersection(VxLine* outLine, const VxPlane* a, const VxPlane* b);
float vxFraction(float x);
float vxTruncate(float x);
float vxRoundAwayFromZero(float x);
// The same sums by value, component by component in single precision (each
// the plain expression, inlined where the game uses it).
inline VxVector VecAdd(const VxVector& a, const VxVector& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline VxVector VecSub(const VxVector& a, const VxVector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline VxVector VecScale(const VxVector& a, float s) { return {a.x * s, a.y * s, a.z * s}; }
inline float VecDot(const VxVector& a, const VxVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// a x b, in the order the formula reads (vxCrossProduct takes its two the other way round).
inline VxVector VecCross(const VxVector& a, const VxVector& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float VecLength(const VxVector& a) { return std::sqrt(VecDot(a, a)); }
// The distance of two points (with no floor, unlike vxDistance).
inline float VecDistance(const VxVector& a, const VxVector& b) { return VecLength(VecSub(a, b)); }
// The distance of two points seen from above (x and z only).
inline float VecHorizontalDistance(const VxVector& a, const VxVector& b) {
    const float dx = a.x - b.x, dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

// ---- Angles ----
float vxSin(int32_t angle);
float vxCos(int32_t angle);

// ---- 4x4 builders (row-vector form) ----
void vxQuaternionMatrix4x4(VxMatrix4x4* out, const VxQuaternion* q);
void vxLookAtMatrix4x4(const VxVector* target, VxMatrix4x4* out, const VxVector* eye, const VxVector* up);
void vxLookAt(const VxVector* target, const VxVector* eye, const VxVector* up);
// Column-vector order (four rows of four).
void vxFrustumMatrix(VxMatrix4x4* out, float top, float bottom, float left, float right, float nearZ, float farZ);
void vxTextureFrustumMatrix(VxMatrix* out, float top, float bottom, float left, float right, float nearZ, float scaleS,
                            float scaleT, float offsetS, float offsetT);
