// "STEP" and "STEPB": the hovering platforms of the last story stage. One
// program serves both: a platform stands still, follows a timed back-and-forth
// path on the global clock (lift, shuttle or quarter arc), or waits for a
// rider and carries him up or down. Every platform bobs, hums, carries its
// riders and is a solid dynamic collision; "STEP" has a second box under its
// floor, "STEPB" draws with the land drawing bits.
//
// Placement: angle x bits 0-3 (mod 6) the mode, bits 8-15 n of the call
// radius 20 n + 20; angle y the facing; angle z the path direction; scale x
// the travel A, scale y the speed S (used as S + 0.1), scale z the wait W
// (used as trunc(W + 0.1) frames).
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_math.h"
#include "port/vx_object.h"
#include "src/kernel/task.h"

struct VxTexlist;

// The step work (its own tagged block, held in the task's velocity-work slot).
struct StepWork {
    VxObject collision;  // copy of the platform's collision object
    uint32_t collisionSpare;
    VxVector start;
    VxVector far;
    int32_t swing;     // mode 3
    float bob;         // added to y for drawing and collision
    int32_t bobPhase;  // angle units
    float fraction;    // mode 2
};
KORVALE_ASSERT_LAYOUT32(sizeof(StepWork) == 96, "StepWork is 96 bytes");

constexpr float kStepDefaultRangeSquared = 168100.0f;
// Lift state bits (the ObjectWork's next-action byte).
constexpr uint8_t kStepAtFar = 0x1;
constexpr uint8_t kStepMoving = 0x2;
// Flag of the ObjectWork: a player is near.
constexpr uint16_t kStepNearFlag = 0x100;
// The rest timer (ObjectWork byte 3): set at load in modes 4 and 5, capped.
constexpr uint8_t kStepRestAtLoad = 120;
constexpr uint8_t kStepRestCap = 125;
constexpr uint8_t kStepRestNeeded = 30;  // a ride starts above it
// Sound effects of the stage table.
constexpr int32_t kStepHumEffect = 10;
constexpr int32_t kStepLiftMoveEffect = 0x11;
constexpr int32_t kStepLiftStopEffect = 0x12;
// Radius used for the "player near" test of a platform without collision model.
constexpr float kStepPlainRadius = 30.0f;

// The placement fields as the platform reads them.
struct StepParams {
    int32_t mode;  // 0-5
    int32_t callN;
    int32_t facing;
    int32_t direction;
    float travel;  // A
    float speed;   // S
    float wait;    // W
};
StepParams StepParamsOf(const ObjectWork& placed);

// The timed path of modes 1-3: the wait in frames and the half cycle P (at
// least 1 frame, so a short travel with no wait still has a cycle).
struct StepTiming {
    int32_t wait;
    int32_t half;
};
StepTiming StepTimingOf(const StepParams& p);
// The path fraction 0..1 of modes 1-3 at clock T.
float StepPathFraction(const StepParams& p, uint32_t frame);
// The position of modes 0-3 at clock T (start and far point given).
VxVector StepTimedPosition(const StepParams& p, const VxVector& start, const VxVector& far, uint32_t frame);
// The far point: start + (A, 0, 0) turned about y by the path direction
// (the start point itself when A is below 0.1).
VxVector StepFarPoint(const StepParams& p, const VxVector& start);
// (len, 0, 0) turned about y by the angle.
VxVector StepTurnedX(float length, int32_t angle);
// The bob of a platform whose start point is `start`, at clock T.
float StepBob(const VxVector& start, uint32_t frame);

// The collision attribute flags for a collision model of radius r.
uint32_t StepCollisionAttributes(float radius);

// Load functions, exec, displays, destructor and the box child's exec.
void ObjectStep(Task* task);
void ObjectStepB(Task* task);
void ObjectStepExec(Task* task);
void ObjectStepDisplay(Task* task);
void ObjectStepBDisplay(Task* task);
void ObjectStepDestroy(Task* task);
void ObjectStepBoxExec(Task* task);

// The platform's step work, or null.
StepWork* StepWorkOf(Task* task);

// The models, collision templates and texture lists (index 0 "STEP", 1
// "STEPB"), taken from the stage data unless the override is set. A missing
// model draws as a plain box; a missing collision template leaves the
// platform unsolid. StepLookNow looks the names up; each platform's load
// does, and the displays draw with what the last load found.
struct StepLook {
    VxObject* model[2];
    VxObject* collision[2];
    VxTexlist* texlist[2];
};
extern const StepLook* StepLookOverride;
StepLook StepLookNow();
