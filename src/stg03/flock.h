// "KAZANI": stage 3's flock of small flying creatures wandering in a box round
// their placement. Each member flies toward a random target in the box,
// turning toward it at most 45 degrees a step, slowing near it and picking a
// new target when it arrives or its countdown runs out; members bob and flap
// as they fly. No collision.
//
// Placement: the x angle's low byte + 1 members; scale x, y, z size the box.
// The task's velocity-work slot holds the FlockWork (freed, and the slot
// cleared, by the destructor). Draws use the creature's body and two wings
// (shared with the dragonfly, dragonfly.h), a plain box without the body.
#pragma once
#include <cstdint>

#include "port/vx_math.h"

struct Task;

// One member (64 bytes). Offsets are from the placement; angles in 16-bit
// units.
struct FlockMember {
    VxVector offset;
    VxVector target;
    VxVector velocity;
    float wingSpeed;
    int32_t pitch, heading, roll;
    float wingPhase;
    int32_t retarget;  // frames to the next target
    int32_t flap;      // frames of the running flap
};
static_assert(sizeof(FlockMember) == 64, "FlockMember is 64 bytes");

// The record in the velocity-work slot.
struct FlockWork {
    FlockMember* members;  // `count` members (an allocator block)
    int32_t count;
};

// The limits of the members' flight.
constexpr float kFlockMaxSpeed = 3.0f;
constexpr int32_t kFlockMaxTurn = 8192;         // one steering step (45 degrees)
constexpr int32_t kFlockPitchLimit = 0xE38;     // wanted pitch
constexpr int32_t kFlockPitchRollStep = 0x5B0;  // smoothing clamps
constexpr int32_t kFlockHeadingStep = 0x444;
constexpr float kFlockArriveDistance = 70.0f;
// The exec cuts the stored x angle to its low byte and caps it at this.
constexpr int32_t kFlockStoredAngleCap = 20;
// Members farther than this in view depth are not drawn.
constexpr float kFlockDrawDepth = 25.0f;

// The loader: range test, the record with its members (each: a target, a
// random offset within 1.25 x the box, a small random velocity, a starting
// flap and wing speed). Without memory the loader tries again next frame.
void LoadWanderingFlock(Task* task);
void FlockExec(Task* task);
void FlockDisplay(Task* task);   // the bodies
void FlockDisplay3(Task* task);  // the wings
void FlockDestructor(Task* task);

// A new target for the member in the task's box, more wing speed and a new
// retarget countdown (five draws of crt::rand in that order).
void PickFlockTarget(const Task* task, FlockMember* member);
// Adds a push of the wing speed toward the target to the velocity, turned at
// most 45 degrees from the present horizontal heading (straight at the target
// while it hovers), an upward push halved and a downward one x 0.7; the roll
// becomes minus half the turn (x 0.97 while it hovers).
void SteerFlockMember(FlockMember* member);
// One frame of a member (the exec's steps for it).
void StepFlockMember(const Task* task, FlockMember* member);

// The flock's record, or null.
FlockWork* FlockWorkOf(const Task* task);
