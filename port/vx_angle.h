// Small shared routines: 16-bit angle arithmetic (65,536 units per turn),
// vector and curve operations, listing an object tree, the save and restore of
// the drawing-control words, camera motions and a small text formatter.
#pragma once
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "platform/crt.h"
#include "port/vx_math.h"
#include "port/vx_object.h"

struct VxMotion;

// Radians to angle units: 65536 / 2 pi, and its single-precision form for the
// game's float sums (truncated toward zero after the multiplication).
constexpr double kRadiansToAngle = 10430.378350470453;
constexpr float kRadiansToAngleF = static_cast<float>(kRadiansToAngle);
static_assert(kRadiansToAngleF == 10430.378f, "the float factor is 10430.378");
// Radians to angle units in the game's float sum, truncated toward zero (NaN
// and out-of-range products take crt::FloatToInt's defined result).
inline int32_t AngleFromRadians(float radians) { return crt::FloatToInt(radians * kRadiansToAngleF); }
// The angle of the vector (x, y) (atan2 of y and x) in the same units, the
// product truncated by a plain conversion.
inline int32_t Atan2Angle(float y, float x) { return static_cast<int32_t>(std::atan2(y, x) * kRadiansToAngleF); }
// The same factor written to three decimals and kept in double precision:
// a quarter turn (pi / 2) converts to 16383, one unit short of 0x4000, and the
// conversions tuned with it keep that.
constexpr double kRadiansToAngle3Places = 10430.378;
// The factor written to two decimals, 10430.38, in single precision: two float
// steps above kRadiansToAngleF, used by the conversions tuned with it.
constexpr float kRadiansToAngle2PlacesF = 10430.38f;
static_assert(kRadiansToAngle2PlacesF != kRadiansToAngleF, "two float steps apart");
// The graphics library's own factor, a little above 65536 / 2 pi: its angle
// routines and the deformers multiply by this one.
constexpr double kAngleUnitsPerRadian = 10430.38043493439;
constexpr float kAngleUnitsPerRadianF = static_cast<float>(kAngleUnitsPerRadian);
static_assert(kAngleUnitsPerRadianF == 10430.3804f, "the float library factor is 10430.3804");
// The matrix and view routines' factors, built in double precision from pi
// taken as 3.141592 in single precision (kVxPi).
constexpr double kVxAngleToRadian = static_cast<double>(kVxPi) / 32768.0;
constexpr double kVxRadianToAngle = 32768.0 / static_cast<double>(kVxPi);
static_assert(static_cast<float>(kVxRadianToAngle) == kAngleUnitsPerRadianF, "the same factor in single precision");
// Angle units to radians, 2 pi / 65536 (pi scaled by a power of two, so
// multiplying by it rounds like (units x 2 x pi) / 65536).
constexpr double kAngleToRadians = 2.0 * 3.14159265358979323846 / 65536.0;
constexpr float kAngleToRadiansF = static_cast<float>(kAngleToRadians);
static_assert(kAngleToRadiansF == 2.0f * 3.14159265f / 65536.0f, "pi / 32768 in single precision");

// Degrees to angle units: 65536 / 360 = 182.0444..., and its nearest float
// (182.04445f). The shorter decimal forms below are each a few float steps
// lower; the conversions tuned with one of them keep it.
constexpr double kDegreesToAngle = 65536.0 / 360.0;
constexpr float kDegreesToAngleF = static_cast<float>(kDegreesToAngle);
static_assert(kDegreesToAngleF == 182.04445f && kDegreesToAngleF == 65536.0f / 360.0f, "the float degree factor");
constexpr float kDegreesToAngle5PlacesF = 182.04444f;
constexpr float kDegreesToAngle4PlacesF = 182.0444f;
constexpr float kDegreesToAngle3PlacesF = 182.044f;
constexpr float kDegreesToAngle2PlacesF = 182.04f;
static_assert(kDegreesToAngle5PlacesF < kDegreesToAngleF && kDegreesToAngle4PlacesF < kDegreesToAngle5PlacesF &&
                  kDegreesToAngle3PlacesF < kDegreesToAngle4PlacesF &&
                  kDegreesToAngle2PlacesF < kDegreesToAngle3PlacesF,
              "each shorter form is a distinct, lower float");
// Angle units to degrees, 360 / 65536 = 0.0054931640625 (exact in binary).
constexpr float kAngleToDegreesF = 360.0f / 65536.0f;
static_assert(kAngleToDegreesF == 0.0054931640625f, "the degree inverse is exact");
// Half a turn in angle units (0x8000) as a float factor: f x this is the
// angle of the fraction f of a half turn.
constexpr float kHalfTurnAngleF = 32768.0f;
// A random angle from lo to hi degrees (one crt::Rand01 draw), in angle units.
inline int32_t RandomDegreesAngle(float lo, float hi) {
    return crt::FloatToInt((lo + crt::Rand01() * (hi - lo)) * kDegreesToAngleF);
}

// ---- Angles ----
// d = (s16)(target - current); target when |d| <= step, else one step toward it.
uint16_t ApproachAngle(int32_t target, int32_t step, int32_t current);
int32_t SignedAngleDelta(int32_t a, int32_t b);
uint16_t AngleDifference(int32_t a, int32_t b);
// Angle between unit vectors; with an axis, 0x10000 - angle when axis . (b x a) < 0.
int32_t AngleBetweenVectors(const VxVector* axis, const VxVector* a, const VxVector* b);
// Writes out->y (heading) and out->z (elevation) of the direction, less the
// reference's when one is given; out->x is not written.
void DirectionAngles(const VxVector* v, const VxVector* reference, VxAngle3* out);
float FloorModulo(float a, float b);  // a - b floor(a / b); 0 when b = 0
float ApproachValue(float current, float target, float step);

// ---- Vectors and curves ----
float RelativeDot(const VxVector* origin, const VxVector* p, const VxVector* q);
void VectorDifference(VxVector* out, const VxVector* a, const VxVector* b);
float PointDistance(const VxVector* a, const VxVector* b);
void CubicBezierPoint(const VxVector* p0, const VxVector* p1, const VxVector* p2, const VxVector* p3, VxVector* out,
                      float t);
void TriangleNormal(const VxVector* a, const VxVector* b, const VxVector* c, VxVector* out);
// Line nearly parallel to the plane (|cos| < 0.025): the distance of its point
// from the plane, the foot written to out. Otherwise out = the intersection
// (when out is given) and 0.
float vxLinePlaneIntersection(VxVector* out, const VxLine* line, const VxPlane* plane);
// The cross product of the edges from a to b and from a to c (not normalised).
void vxNormalFromPoints(const VxVector* a, const VxVector* b, const VxVector* c, VxVector* out);

// ---- Object trees and matrices ----
// Lists the tree whose root is array[counter], depth first, a node before its
// children and its children before its next sibling; returns the final
// counter. capacity is the number of entries the array holds: nodes past it
// are not stored or walked.
int32_t ListObjectTree(VxObject** array, int32_t counter, int32_t capacity);
int32_t PushUnitMatrix();

// ---- Drawing-control words ----
void SaveStripFlagMasks();
void RestoreStripFlagMasks();
void OrStripFlagMasks(uint32_t andBits, uint32_t orBits);
void SaveMaterialFlags();
void ResetMaterialFlags();
uint32_t SetMaterialFlags(uint32_t bits);
void ClearMaterialFlags(uint32_t bits);
void SetMaterialColorOffset(float alpha, float red, float green, float blue);
void vxBeginColorOverride(float value);
void vxEndColorOverride();

// ---- Camera motions ----
// 40 bytes: eye, look vector, roll and view angle (angle units), 8 bytes more.
struct CameraDefaults {
    VxVector eye;
    VxVector look;
    int32_t roll;
    int32_t viewAngle;
    uint32_t spare[2];
};
static_assert(sizeof(CameraDefaults) == 40, "camera defaults are 40 bytes");
void vxEvalCameraMotion(VxVector* eye, VxVector* look, int32_t* roll, int32_t* viewAngle,
                        const CameraDefaults* defaults, const VxMotion* motion, float frame);
void vxSetViewFromCameraMotion(const CameraDefaults* defaults, const VxMotion* motion, float frame);
const CameraDefaults* vxLastCameraDefaults();

// ---- Text ----
// %c %d %u %x %X %s with the flags "-", "+", "0" and a width; any other
// conversion writes an empty field and consumes one argument. Writes at most
// capacity - 1 characters and a terminating zero; returns the length written.
int32_t FormatString(char* buffer, size_t capacity, const char* format, ...);
