// The twining vine ("KARAMI "): a vine wound round an invisible trunk. A
// rider who catches its end makes it unwind: he circles the trunk as the
// vine unwraps and leans outward, and once it has unwound to the placement's
// limit he swings out and is thrown at scale Z - 3.0.
//
// Placement: X angle (unsigned 16 bits) the unwinding limit; Z angle bit 15
// mirrors the vine, its low 15 bits are the lean amplitude; Y angle the base
// heading; scale X the trunk radius; scale Y + 1 the length factor (hub
// (scale Y + 1) x 285 + 210 above); scale Z the throw bonus.
//
// Sound where the rules divide: a limit of 0 gives a lean of 0 (the swing
// starts at once, nothing unwinds); the wrap's piece count
// trunc(pi / 15 / cos(0x4000 - lean) + 1) is clamped to 1..9 in floating
// point before truncating (at rest the cosine is 0); a length of 0 makes that
// frame's steps 0.
#pragma once
#include <cstdint>

#include "port/vx_math.h"
#include "port/vx_object.h"
#include "src/kernel/task.h"

struct TwiningVineWork {
    VxVector hub;
    VxObject* nodes;
    int32_t nodeCount;
    int32_t tipAngleA;
    int32_t tipAngleB;
    VxVector tip;
    int32_t grabTimer;  // 30 at load, -1 while held
    int32_t swing;      // the swing-out after unwinding (16-bit units)
    int32_t lean;       // 16-bit units
    int32_t unwound;    // 16-bit units
    float step;         // degrees changed this frame
    float speed;
};

void KaramiLoad(Task* task);  // stage 3's "KARAMI "
void TwiningVineExec(Task* task);
void TwiningVineDisplay(Task* task);
void TwiningVineDestructor(Task* task);
TwiningVineWork* TwiningVineWorkOf(Task* task);

// The wrap's piece count for a lean: trunc(clamp(pi / 15 / cos(0x4000 - lean)
// + 1, 1, 9)); 9 for a cosine at or below 0 (a vine at rest).
int32_t TwiningVinePieces(int32_t lean);
// The lean for an unwound angle: trunc(sin(unwound / limit x 0x4000) x
// amplitude), 0 when the limit is 0.
int32_t TwiningVineLean(int32_t unwound, int32_t limit, int32_t amplitude);
void BendTwiningVine(int32_t swing, int32_t lean, VxObject* nodes, int32_t count, int32_t sway, int32_t bend,
                     float lengthFactor, bool mirrored);
void SolveTwiningVineTip(const Task* task, const VxVector& hub, const VxObject* nodes, int32_t lastIndex, float radius,
                         int32_t unwound, bool mirrored, VxVector* tip, int32_t* angleA, int32_t* angleB);

constexpr float kTwiningVineMinSpeed = 4.0f, kTwiningVineMaxSpeed = 30.0f;
constexpr float kTwiningVineThrowSpeed = -3.0f;
constexpr int32_t kTwiningVineMostPieces = 9;
