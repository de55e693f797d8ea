// The rolling vine ("ROLTUTA   " on stages 3 and 4): a short vine hanging
// from the rim of an invisible wheel. A player touching its end takes hold;
// the wheel rolls along, carrying the rider round it while the vine swings
// outward, and at the end of the roll the rider is thrown forward.
//
// Placement: X angle the hub's tilt above the placement and the swing
// amplitude; Y angle the roll's direction; Z angle (signed 16 bits) adds
// (value + 1) x 0.1 to the throw speed; scale X the wheel radius; scale Y + 1
// the length factor (the hub stands (scale Y + 1) x 100 away); scale Z the
// turns before the roll ends.
//
// Shared records: the ObjectWork's byte after the kind byte (`character`)
// holds the rider's number; the task's second spare word keeps in its first
// byte the TimeStopMask seen at the grab; stage 3 counts held frames (to 30)
// in its second byte and sets its third once it has thrown; stage 4 counts
// held frames (to 600) in its upper 16 bits.
//
// Stage differences (stage 3 / stage 4): grab timer at load 30 / 0; a touch
// in the 30-frame wait restarts it / is ignored; left alone after the wait the
// vine keeps its roll / returns to rest; the roll restarts at the grab / is
// kept; hold offset (-2, -7, 0) / (0, 0, 0) with the rider's angles adjusted
// by (0, 0, 0) / (-2, -7, 0); the roll sound from frame 30 with one owner and
// volume +120 / restarted every 120 frames at volume 0; grab vibration 2 / 1
// frames; throw vibration (15, 0, 4) / (30, 0, 5); after a throw the vine
// frees itself / stays.
//
// A wheel radius of 0 or a length factor of 0 makes that frame's roll and
// bend steps 0 (no division by zero): the vine hangs and releases by its
// speed rules.
#pragma once
#include <cstdint>

#include "port/vx_math.h"
#include "port/vx_object.h"
#include "src/kernel/task.h"

struct RollingVineWork {
    VxVector hub;
    VxObject* nodes;  // the vine's own copy of the 8-node chain
    int32_t nodeCount;
    int32_t tipAngleA;
    int32_t tipAngleB;
    VxVector tip;
    int32_t grabTimer;   // frames since the release, up to 30; -1 while held
    int32_t rollAngle;   // the wheel's turn so far (16-bit units)
    int32_t swingAngle;  // the vine's outward swing (16-bit units)
    float lastSwing;     // degrees
    float swingStep;     // degrees
    float rollSpeed;     // rim speed, units per frame
    float rollEnd;       // (trunc(scale Z) + 1) x 360 degrees
    float easeStart;     // scale Z x 360 degrees
    float rolled;        // degrees rolled since the grab
    float amplitude;     // the X angle in degrees
    int32_t stage;       // 3 or 4
};

// The loaders (the object lists' load entries; first exec of the task).
void RolTutaLoad(Task* task);       // stage 3
void RolTutaLoadStg04(Task* task);  // stage 4
void RollingVineExec(Task* task);
void RollingVineDisplay(Task* task);
void RollingVineDestructor(Task* task);

RollingVineWork* RollingVineWorkOf(Task* task);

// Bends the node copies: every node's rotation enabled, its X offset the
// length factor x the chain shape's; node 0 Y angle 0 and Z angle the swing;
// later nodes Y angle the turn and Z angle the step (halved, truncated, for
// the last).
void BendRollingVine(VxObject* nodes, int32_t count, int32_t step, int32_t turn, int32_t swing, float lengthFactor);
// The tip: from the hub, about Y by the placement's Y angle and the roll
// angle, out by the wheel radius, about Z by -0x4000, then nodes 0..lastIndex-1;
// the tip from node lastIndex - 1.
void SolveRollingVineTip(const Task* task, const VxVector& hub, const VxObject* nodes, int32_t lastIndex, float radius,
                         int32_t rollAngle, VxVector* tip, int32_t* angleA, int32_t* angleB);

constexpr int32_t kRollingVineWait = 30;
constexpr float kRollingVineNear = 4000.0f;
constexpr float kRollingVineGrabRadiusSquared = 100.0f;
constexpr float kRollingVineMinSpeed = 3.0f, kRollingVineMaxSpeed = 10.0f;
constexpr uint8_t kRollingVineHoldMotion = 185;
