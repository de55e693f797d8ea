// The forest's rain: one "AmeExec" task per player keeps a cloud of raindrops
// in a ball of radius 200 round the point midway between the player and its
// camera (PlayerCameraMidpoint). The drops keep their places in the world as
// that point moves, fall 3.0 to 5.0 units a frame by layer (five layers, layer
// k 3.0 + 0.5 k; none while time is stopped, when they only follow the
// point), and a drop that leaves the ball comes back in on its far side. They
// are drawn in the fourth display pass as thin additive streaks, rolled with
// the viewport's camera and shortened as it looks up or down, in the player's
// own viewport only.
//
// The task's ObjectWork keeps the reference point of the last frame in its
// position and the player number in its fourth byte; its action byte non-zero
// freezes and hides the rain. The record (a tagged block in the velocity-work
// slot) holds the drops (offsets from the reference point, layer after
// layer), the drops of each layer and the creator's slot for the task, which
// the destructor clears while it still holds the task.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_math.h"

struct Task;
struct VxTexlist;

constexpr float kRainRadius = 200.0f;
constexpr int32_t kRainLayers = 5;
// The fall of layer 0 a frame and the extra fall of each later layer.
constexpr float kRainFall = 3.0f;
constexpr float kRainLayerFall = 0.5f;
// A reference point that moves farther than this in one frame has jumped:
// the drops are left as they are that frame.
constexpr float kRainJump = 100.0f;
// The drops a present player gets in one-player and in two-player play.
constexpr int32_t kRainDropsOnePlayer = 3000;
constexpr int32_t kRainDropsTwoPlayers = 300;
// The streak's half width, and its half height |cos(pitch) x 2.3| + 0.05.
constexpr float kRainHalfWidth = 0.05f;
constexpr float kRainStreakLength = 2.3f;

struct RainWork {
    VxVector* drops;        // kRainLayers x dropsPerLayer offsets from the reference point
    int32_t dropsPerLayer;  // the drop count / 5, rounded down
    Task** ownerSlot;       // the creator's slot for the task, or null
};
KORVALE_ASSERT_LAYOUT32(sizeof(RainWork) == 12, "RainWork is three words");

// The streak's texture list (texture 0 is drawn); the stage sets it from its
// data while it runs. Null, or a list without that texture: nothing is drawn.
extern VxTexlist* RainTexlist;

// Starts player's rain of `count` drops (the remainder of count / 5 dropped),
// every drop at a random point of the ball: null, and nothing left behind,
// when the player does not exist or an allocation fails. The task is stored
// in `ownerSlot` when given.
Task* CreateRain(int32_t player, int32_t count, Task** ownerSlot);

// One frame of the drops: each layer's drops take `step` with the layer's
// extra fall (0.5 k lower, unless `timeStopped`); a drop that would leave the
// ball becomes (its step - its offset) instead. The step of the exec is the
// old reference point minus the new one, 3.0 lower while time runs.
void MoveRainDrops(RainWork* work, const VxVector& step, bool timeStopped);

// The task's functions (the display runs in the fourth display pass).
void AmeExec(Task* task);
void RainDisplay(Task* task);
void RainDestructor(Task* task);
// The task's record, or null.
RainWork* RainWorkOf(Task* task);
