// The ghost boss's inner calls: the view of its records every state step
// takes, the common steps the states share (bob, head wobble, accelerate,
// height follow, near check, companion check, hum) and the thirteen state
// functions (bogy_states.cpp). Only the boss's own files include it.
#pragma once

#include <cstdint>

#include "port/vx_math.h"
#include "src/boss/murkane/bogy.h"

struct Task;
struct ObjectWork;
struct MoveWork;
struct BossWork;
struct MotionControl;
struct VxObject;
struct VxMotion;

namespace bogy {

// The boss's records, taken once a step.
struct Boss {
    Task* task;
    ObjectWork* o;
    BossWork* bw;
    MoveWork* m;
    BogyWork* w;
    MotionControl* c;
};
// False when the task is not a whole boss.
bool Take(Task* task, Boss* out);
inline BogyMoveFields F(const Boss& b) { return BogyMove(b.m); }

// ---- the motion table rows
constexpr int kMotionRows = 24;
enum Motion : int32_t {
    kMotionIdle = 0,
    kMotionThrowRaise = 3,
    kMotionThrow = 5,
    kMotionDescend = 6,
    kMotionSweep = 7,
    kMotionShrink = 8,
    kMotionShrinkEnd = 9,
    kMotionDrift = 11,
    kMotionDriftFast = 12,
    kMotionCaughtA = 13,
    kMotionCaughtB = 14,
    kMotionRegrow = 15,
    kMotionLunge = 16,
    kMotionKnocked = 17,
    kMotionCircleStart = 18,
    kMotionCircle = 19,
    kMotionWarp = 20,
    kMotionSweepEnd = 21,
    kMotionWarpEnd = 22,
    kMotionStill = 23,
};
void SetMotion(const Boss& b, int32_t row);
void Blend(const Boss& b, int32_t row);
void BlendFrames(const Boss& b, int32_t row, int32_t frames);
// The motion runs the row with no blend going.
bool MotionIs(const Boss& b, int32_t row);
// The row has reached its end (the end flag of the last step) or holds it.
bool MotionEnded(const Boss& b);
bool MotionHeld(const Boss& b);

// ---- the arena's sound rows and the boss's voices
enum Effect : int32_t {
    kEffectHit = 0,
    kEffectDefeat = 1,
    kEffectRegrowWait = 8,
    kEffectSwoop = 10,
    kEffectBowl = 12,
    kEffectLand = 13,
    kEffectSweep = 14,
    kEffectHum = 16,
    kEffectShrinkStart = 17,
    kEffectRoam = 18,
    kEffectFlap = 19,
};
void PlayEffect(const Boss& b, int32_t effect, int32_t volumeOffset, int32_t frames = 0, int32_t priority = 0);
void PlayEffectAtBoss(const Boss& b, int32_t effect, int32_t volumeOffset, int32_t frames, int32_t priority = 0);
void Voice(int32_t voice);

// ---- player 0
ObjectWork* Player0();
// The fifth word of player 0's physics block (3.0 without a player record).
float PlayerSpeed();
float XZDistance(const VxVector& a, const VxVector& b);
int32_t AngleXZ(const VxVector& from, const VxVector& to);  // the yaw from one to the other
int32_t Signed16(int32_t angle);
// A player hit on the boss's collision in the last pass.
bool TouchedByPlayer0(const Boss& b);

// ---- common steps
void Bob(const Boss& b, float base, float random);
void HeadWobble(const Boss& b);
void CalmHead(const Boss& b);
void ResetHeadWobble(const Boss& b);
void Accelerate(const Boss& b, float value);
void HeightFollow(const Boss& b);
// True when it sent the boss to state 7 (a near player within `lunge`).
bool NearCheck(const Boss& b, float lunge = 100.0f);
// 1 state 3, -1 state 8, 0 nothing.
int32_t CompanionCheck(const Boss& b);
void Hum(const Boss& b);
// Turns the yaw toward the angle by the step; with a limit, keeps it within
// the limit of the track direction.
void TurnTo(const Boss& b, int32_t angle, int32_t step);
void TurnToPlayer(const Boss& b, int32_t step);
void TurnToTrack(const Boss& b, int32_t step);
float HorizontalSpeed(const Boss& b);
void SetSpeedFactor(const Boss& b, float factor);
// The bowls left in the volley (the second byte of the BossWork's word 0).
uint8_t BowlsLeft(const Boss& b);
void SetBowlsLeft(const Boss& b, uint8_t n);
// The next pattern by the class of the current one (states 3, 5 and 7).
void ChooseNextPattern(const Boss& b);
// The shapes' flags and levels.
void EnableShapes(const Boss& b, int first, int last, bool enable);
void ShapeAttack(const Boss& b, int first, int last, int32_t level);
void ShapeDefence(const Boss& b, int shape, int32_t level);
// The viewpoint nearest a point.
VxVector NearestViewpoint(const Boss& b, const VxVector& point);
// The track circle about the centre at the radius, in the boss's direction.
VxVector OnCircle(const VxVector& point, float radius);
// The sand timer's state byte (255 without one) and frames left (0 without).
uint8_t SandState(const Boss& b);
float SandLeft(const Boss& b);
void KillAttack(const Boss& b);
void KillCamera(const Boss& b);

// ---- the states (bogy_states.cpp)
void RunState(const Boss& b);
// The roam target away from the player (state 10); false when it chose none.
bool ChooseRoamTarget(const Boss& b);

// ---- the floor image (bogy_floor_image.cpp)
// The silhouette model and motion (null when the data lacks them).
VxObject* SilhouetteModel();
VxMotion* SilhouetteMotion();

}  // namespace bogy
