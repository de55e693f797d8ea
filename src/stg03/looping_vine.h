// The looping vine ("ROLTUTAT "): a vine hanging from a hub high above the
// placement. A rider who catches its end is swung forward and up round the
// hub in a vertical circle, the vine wrapping round the hub in pieces of 60
// degrees (at most nine), and is thrown off when the turn reaches the
// placement's release angle (0x18000 - Z angle).
//
// Placement: X angle (unsigned 16 bits, negated) the resting swing; scale X
// the degrees the swing goes beyond rest before the loop begins; Y angle the
// plane of the swing; scale Y + 1 the length factor (the hub stands
// (scale Y + 1) x 285 + 210 above); scale Z the extra throw speed.
//
// Records: the holder's number in the ObjectWork's next-action byte; the
// task's second spare word keeps in its first byte the TimeStopMask seen at
// the grab and in its third the thrown flag. A length of 0 makes that frame's
// swing steps 0.
#pragma once
#include <cstdint>

#include "port/vx_math.h"
#include "port/vx_object.h"
#include "src/kernel/task.h"

struct LoopingVineWork {
    VxVector hub;
    VxObject* nodes;
    int32_t nodeCount;
    int32_t tipAngleA;
    int32_t tipAngleB;
    VxVector tip;
    int32_t grabTimer;  // 30 at load, -1 while held
    int32_t turn;       // how far the swing has gone round (16-bit units)
    int32_t swing;      // the hanging angle (16-bit units)
    int32_t frames;     // every active frame
    float speed;
};

void RolTutaTLoad(Task* task);  // stage 3's "ROLTUTAT "
void LoopingVineExec(Task* task);
void LoopingVineDisplay(Task* task);
void LoopingVineDestructor(Task* task);
LoopingVineWork* LoopingVineWorkOf(Task* task);

// Nodes 0-3: rotation on, X offset the length factor x the static chain's, Y
// angle 0, Z angle swing / 3. Nodes 4-12 wrap the turn in pieces of 10922
// (n = turn / 10922, r = turn % 10922: node 4 + k gets 10922 for k < n, r for
// k = n, else 0, as its Z angle). Nodes 13-16: Y angle the sway, Z angle the
// step, both halved for the end node.
void BendLoopingVine(int32_t turn, VxObject* nodes, int32_t count, int32_t step, int32_t sway, int32_t swing,
                     float lengthFactor);
// From the hub, about Y by the Y angle and about Z by -0x4000, then the
// first `lastIndex` nodes; the tip from node lastIndex - 1.
void SolveLoopingVineTip(const Task* task, const VxVector& hub, const VxObject* nodes, int32_t lastIndex, VxVector* tip,
                         int32_t* angleA, int32_t* angleB);

// The hub height (scale Y + 1) x 285 + 210 shared with the twining vine.
float LoopingVineLength(float scaleY);
constexpr int32_t kLoopingVinePiece = 10922;
constexpr int32_t kLoopingVineWrapNodes = 9;
constexpr float kLoopingVineMinSpeed = 3.0f, kLoopingVineMaxSpeed = 30.0f;
constexpr uint8_t kLoopingVineHoldMotion = 186;
