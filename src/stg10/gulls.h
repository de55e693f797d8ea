// "KAMOME": stage 10's flock of gulls wheeling round a box of sky. Each bird
// flies toward a target point inside the box, flaps when it loses speed,
// glides and banks as it turns, and picks a new target when it arrives or
// grows bored; the flock cries now and then (effect 12 at a random point of
// its box). Scenery: no collision.
//
// Placement: position = the flock's origin; scale x, y, z = the half sizes of
// its box (a target's x comes from the z half size turned a quarter, so the
// targets keep to the box when x and z are equal); the low byte of the x
// angle = number of gulls - 1, fixed at load (the exec then cuts the stored
// angle to at most 20). The GullFlock is a tagged block in the task's
// velocity-work slot, the gulls a zeroed tagged block it points to; the
// destructor frees both and clears the slot.
//
// The gull model (a tree of mesh models), its wing-beat motion (frames 0 to
// 9) and its texture list are stage data (src/stg10/stg10_data.h). Without
// the model each gull draws as a plain box; without a sound motion the model
// draws in its own pose (each said once).
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_math.h"
#include "src/kernel/task.h"

// One gull (positions relative to the flock's origin; angles 65,536 a turn).
struct Gull {
    VxVector position;
    VxVector target;
    VxVector velocity;
    float wingPower;  // the speed the bird tries to hold
    int32_t pitch, yaw, roll;
    float flapFrame;   // frame of the wing-beat motion, 0 to 9
    int32_t retarget;  // frames to the next target (counts down past 0)
    int32_t flap;      // frames left of the current flap
};
KORVALE_ASSERT_LAYOUT32(sizeof(Gull) == 64, "Gull is 64 bytes");

struct GullFlock {
    Gull* gulls;
    int32_t count;
};
KORVALE_ASSERT_LAYOUT32(sizeof(GullFlock) == 8, "GullFlock is 8 bytes");

constexpr int32_t kGullEffectCry = 12;
constexpr float kGullCryChance = 0.03f;
constexpr float kGullMaxSpeed = 2.5f;
constexpr float kGullArriveDistance = 70.0f;
// The stored x angle's cap after load.
constexpr int32_t kGullStoredAngleCap = 20;
// The steering turns the heading at most this far from the velocity's.
constexpr int32_t kGullMaxTurn = 9102;
// The pitch's limit and the step each angle moves toward its target a frame.
constexpr int32_t kGullPitchLimit = 10922;
constexpr int32_t kGullAngleStep = 1456;
// A gull at most this deep behind the camera plane (view-space z) is drawn.
constexpr float kGullDrawDepth = 25.0f;
// The wing-beat motion's last frame; the flap frame wraps past it.
constexpr float kGullLastFlapFrame = 9.0f;

// The load (the object list's first exec): range test; the flock of (x angle
// & 0xFF) + 1 gulls, each given a target, a start within 1.25 x the box, a
// small velocity, 20 more frames before its first re-target and some wing
// power. Without memory it frees its task.
void ObjectGullFlock(Task* task);
void GullFlockExec(Task* task);
void GullFlockDisplay(Task* task);
void GullFlockDestructor(Task* task);

// A new target in the flock's box, more wing power and a re-target time of
// 120 to 1,119 frames (five draws of crt::rand: y, z, the quarter turn, the
// power, the time).
void RetargetGull(const Task* flock, Gull* gull);
// Steers the gull toward its target: the steering vector turned to within
// kGullMaxTurn of the velocity's heading (the wanted roll minus that turn),
// scaled to the wing power, its upward part halved and a downward one x 0.7,
// added to the velocity. Returns the roll the gull turns toward.
int32_t SteerGull(Gull* gull);
// One frame of a gull (the exec's steps for it).
void StepGull(const Task* flock, Gull* gull);

// The flock's record, or null.
GullFlock* GullFlockOf(const Task* task);
