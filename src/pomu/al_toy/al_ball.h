// The ball toy of the three gardens: it rolls and bounces on the garden's
// ground, is pushed along by whatever walks into it, gets a strong kick from a
// kicking shape, floats in water, can be carried by the player or held by a
// creature, and tells the creatures when it rolls fast or floats.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_math.h"

struct Task;

// The ball's states (its ObjectWork action byte).
enum AlBallState : uint8_t {
    kBallAtRest = 0,
    kBallRolling = 1,
    kBallCarried = 2,  // in the player's hands
    kBallHeld = 3,     // held by a creature (set from outside the ball)
};

// The roll record, in the task's user-work slot.
struct AlBallRoll {
    float inverseRadius;  // 0.6667: the ball rolls with radius 1.5
    uint32_t spare;
    int32_t rollAngle;  // this frame's turn, 65,536 a turn
    VxVector rollAxis;
    VxMatrix orientation;
};
KORVALE_ASSERT_LAYOUT32(sizeof(AlBallRoll) == 72, "the ball's roll record is 72 bytes");

// Registry kind in the toy category, and the command words a holding
// creature writes into the ball's registry entry (kBallPlayedOut the ball
// sends back to the holder when its hold periods are used up).
constexpr int32_t kBallRegistryKind = 4;
constexpr int32_t kBallCommandPlaying = 2;
constexpr int32_t kBallCommandLetGo = 3;
constexpr int32_t kBallCommandPlayedOut = 4;
// Partner kinds the ball looks for on its shape 1.
constexpr int32_t kBallKickKind = 129;
constexpr int32_t kBallHighlightKind = 150;

// The running ball (null when none) and the two flags the creatures read:
// in water (cleared at the start of every ball frame, set while it floats)
// and rolling fast (rolling and faster than 0.4). The ball's destructor
// clears all three.
extern Task* ALO_BallTask;
extern uint8_t ALO_BallInWater;
extern uint8_t ALO_BallRollingFast;

// Creates the ball ("ALO_Ball", level 2) at the position with the start
// velocity (null: at rest) and clears the in-water flag. Null when a task or
// a work cannot be had.
Task* ALO_CreateBall(const VxVector* position, const VxVector* velocity);
// The first exec: collision, contact kind, the registry entry and the global
// pointer; then AL_BallExec.
void ALO_Ball(Task* task);
void AL_BallExec(Task* task);
void AL_BallDisplay(Task* task);
void AL_BallDestructor(Task* task);
// The ball's roll record, or null for a task that is not a ball.
AlBallRoll* AL_BallRollOf(Task* task);

// The three ball models (a VxObject node whose model is a chunk model), one
// per garden 1 to 3; tests put models of their own in place of the finds.
constexpr int32_t kBallModelCount = 3;
extern const void* GardenBallModelOverride[kBallModelCount];
