// The hammers of the road stages: the press block HAMMER (stages 13, 14 and
// 17), the spinning HAMMER2 (stage 14) and the pendulum HAMMER3 (stage 17).
// All three are moving ground: each registers its head as a dynamic land
// object, reports the head's movement in its task's carry records so riders
// move with it, and keeps flag 0x100 of its ObjectWork while a player is near.
//
// HAMMER placement: position = the head's rest position; angle X low byte =
// pause frames at each end, high byte non-zero = the stroke goes up; angle Y
// low byte = phase in 256ths of the cycle, angle Y & 0xff00 = heading; angle Z
// = speed in angle units a frame (its unsigned low 16 bits; stage 17: its low
// 12 bits, the top four bits switch on the floor marker); scale X, Y = size;
// scale Z = stroke length. The head moves on the global frame clock, so equal
// placements move alike and a reloaded hammer resumes where the clock says.
//
// HAMMER2: position = the hub; angle X = spin rate; angle Y = heading.
// HAMMER3: position = the hinge base; angle X & 0x3ff0 = slant; angle Y =
// heading; angle Z low byte = dynamite group (0: the stage's release hook).
#pragma once
#include <cstdint>

#include "port/vx_math.h"
#include "src/kernel/task.h"

struct LandObjectNode;

// ---- Loads (first execs), execs, displays and destructors ----
void ObjectHammer(Task* task);    // stage 13
void ObjectHammer14(Task* task);  // stage 14: still while the freeze byte is set, glow
void ObjectHammer17(Task* task);  // stage 17: 12-bit speed, floor marker, glow
void ObjectHammerExec(Task* task);
void ObjectHammerDisplay(Task* task);
void ObjectHammerDestructor(Task* task);

void ObjectHammer2(Task* task);
void ObjectHammer2Exec(Task* task);
void ObjectHammer2Display(Task* task);
void ObjectHammer2Destructor(Task* task);

void ObjectHammer3(Task* task);
void ObjectHammer3Exec(Task* task);
void ObjectHammer3Display(Task* task);
void ObjectHammer3Destructor(Task* task);

// ---- The press cycle ----
// Speed of a HAMMER placement: angle Z's unsigned low 16 bits (stage 17: & 0xfff),
// so the half cycle below never turns negative.
uint32_t HammerSpeed(int32_t angleZ, bool stage17);
// Frames of one half of the cycle's moving part: 0x8000 / speed, 0x8000 for
// speed 0, at least 1 (a speed above 0x8000 still takes a frame a half).
int32_t HammerHalfFrames(uint32_t speed);
// The cycle step: action byte = half (0 or 1), 16-bit counter = frames into the
// moving part, timer byte = pause frames left (the head waits at the end of the
// half it has just finished) for the given frame clock.
void UpdateHammerCycle(Task* task, uint32_t frame);
// The head's offset from its rest position for the task's current cycle state.
float HammerOffset(const Task* task);
// The head's collision node (velocity-work slot), or null.
LandObjectNode* HammerHeadNode(const Task* task);

// ---- HAMMER3 ----
enum Hammer3State : uint8_t { kHammer3Held = 0, kHammer3Falling = 1, kHammer3Settling = 2, kHammer3Rest = 3 };
constexpr uint8_t kHammer3NoRequest = 255;
constexpr int32_t kHammer3StrikeEffect = 5;
constexpr int32_t kHammer3StrikeVolume = 25;
constexpr int32_t kHammer2Effect = 4;
constexpr int32_t kHammer2EffectFrames = 5;
// Our choices where the hammer's laws leave room: the slanted head's launch
// speed, the strike vibration along the strike line and the end of the
// settling swings.
struct Hammer3Tuning {
    float headLaunchSpeed;     // v of the slanted head's swing
    float vibrationRange;      // players nearer the strike line than this vibrate
    int32_t vibrationValue;    // Vibrate's second value
    int32_t strengthNear;      // at the line
    int32_t strengthFar;       // at the range
    float restArmSpeed;        // a rebound slower than this (angle units a frame) ends the swings
    int32_t settleFrameLimit;  // frames after the strike by which the hammer rests in any case
};
extern const Hammer3Tuning kHammer3Tuning;
// The state record of a HAMMER3 (user-work slot).
struct Hammer3Work {
    VxMatrix pose;               // translate, heading, swing, slant
    float armAngle, armSpeed;    // angle units, angle units a frame
    float headAngle, headSpeed;  // likewise
    float offset, jolt;          // vertical offset of the hammer and its decaying jolt
    int32_t settleFrames;        // frames since the strike
    LandObjectNode* head;        // the head's collision node
    Task* collisionChild;
    VxVector headPos;  // the head node's centre last frame
};
Hammer3Work* Hammer3WorkOf(const Task* task);
// The stage's release hook for hammers without a group (null: none).
using HammerReleaseHook = int32_t (*)(const VxVector* position);
extern HammerReleaseHook Hammer3ReleaseHook;
// The dynamite count of a group; tests may replace it.
extern int32_t (*Hammer3DynamiteCount)(int32_t group);
