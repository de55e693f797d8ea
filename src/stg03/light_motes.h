// Stage 3's floating lights: one "HosiExec" task per player keeps a cloud of
// small glowing motes in a ball of radius 250 round the point midway between
// the player and its camera. The motes keep their places in the world as the
// centre moves (one that leaves the ball comes back in on the opposite side),
// drift slowly upward and sway in ten groups, and are drawn as small additive
// sprites in that player's viewport only.
//
// The task's ObjectWork keeps the centre of the previous frame in its
// position and the player index in its spare word; its action byte non-zero
// freezes and hides the cloud. The record (a tagged block in the
// velocity-work slot) holds the points (offsets from the centre), the points
// of each of the ten groups and the creator's slot for the task, which the
// destructor clears while it still holds the task.
//
// The centre, the ball's random points and their step are shared with the
// forest's rain and another stage's lights: PlayerCameraMidpoint,
// RandomPointInBall, AllocPointsInBall and StepPointsInBall.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_math.h"

struct Task;
struct VxTexlist;

constexpr float kLightMoteRadius = 250.0f;
constexpr int32_t kLightMoteGroups = 10;
// A centre that moves farther than this in one frame has jumped: the points
// are left as they are that frame.
constexpr float kLightMoteJump = 100.0f;
// The points a player gets in one-player and in two-player play.
constexpr int32_t kLightMotesOnePlayer = 1800;
constexpr int32_t kLightMotesTwoPlayers = 1000;
// The motes' colour (ARGB), drawn added to the picture.
constexpr uint32_t kLightMoteColour = 0xD0FF5000u;

struct LightMoteWork {
    VxVector* points;  // perGroup x 10 offsets from the centre
    int32_t perGroup;  // the requested count / 10, rounded down
    Task** ownerSlot;  // the creator's slot for the task, or null
};
KORVALE_ASSERT_LAYOUT32(sizeof(LightMoteWork) == 12, "LightMoteWork is three words");

// The motes' texture list (texture 0 is drawn); the stage sets it from its
// data while it runs. Null, or a list without that texture: nothing is drawn.
extern VxTexlist* LightMoteTexlist;

// The midpoint of the player's position and its camera's eye when the player
// has a camera, else the player's position; (0, 0, 0) without the player.
// Returns `out`.
VxVector* PlayerCameraMidpoint(VxVector* out, int32_t player);
// A point uniformly in the ball of the radius: points are drawn in the cube
// [-radius, radius]^3 (x, y, z, each from one crt::rand) until one lies
// within the radius. Returns `out`.
VxVector* RandomPointInBall(VxVector* out, float radius);
// `count` points, each at a random point of the ball of the radius
// (RandomPointInBall, in order), in a zero-filled tagged block of `source` and
// `line`: null when the block cannot be had.
VxVector* AllocPointsInBall(uint32_t count, float radius, const char* source, int32_t line);
// One frame of `count` offsets from a ball's centre: each takes `step`, and
// one that would leave the ball of the radius becomes (step - offset)
// instead, back in on the opposite side.
void StepPointsInBall(VxVector* points, int32_t count, const VxVector& step, float radius);
// 0.15 sin(368 a) + 0.1 sin(176 a) + 0.25 sin(21 a), each product a 16-bit
// angle: the motes' sway.
float SumOfThreeSines(uint32_t a);

// Starts the player's cloud of `count` points (rounded down to a multiple of
// ten) placed at random in the ball round PlayerCameraMidpoint: null, and
// nothing left behind, when the player does not exist or an allocation
// fails. The task is stored in `ownerSlot` when given.
Task* StartFloatingLights(int32_t player, int32_t count, Task** ownerSlot);

// The task's functions (the display runs in the third display pass).
void LightMoteExec(Task* task);
void LightMoteDisplay(Task* task);
void LightMoteDestructor(Task* task);
// The task's record, or null.
LightMoteWork* LightMoteWorkOf(Task* task);
