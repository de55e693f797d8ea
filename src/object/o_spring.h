// Springs and launchers: the objects that throw a player. The ground spring
// ("SPRA") throws along its up axis; the directional spring ("SPRB") also locks
// the controls; the triple-coil spring ("3SPRING") throws like a board; the
// dash panel ("KASOKU") knocks a grounded player along it; the jump ramp
// ("BIGJUMP") is solid ground that pushes whoever lands on it; the hidden
// springs ("SG_SPRA", "SG_SPRB") exist only for players who see hidden objects.
// Each launch comes with a sound and a rumble.
//
// Placement (p1, p2, p3 = scale X, Y, Z; angles orient: rotate Z, then X, then Y):
//   SPRA, SG_SPRA: p1 the bounce angle (overwritten at start), p2 speed - 5.
//   SPRB, SG_SPRB: p1 control-lock frames (negative counts as 0), p2 speed - 5.
//   3SPRING: p1 speed - 5.
//   KASOKU: p1 speed (0 or less: 14), p2 lock frames, taken as the ceiling (0 or less: 60).
//   BIGJUMP: p1 forward push, p2 lock frames as the ceiling (negative: lock of
//   the absolute value without the jump action), p3 upward push - 3.2.
//
// A spring keeps its state in its ObjectWork and plain values in three work
// slots (cleared by its destructor before the task is freed): action byte the
// state, next-action byte the triggering player, the fourth byte the re-trigger
// counter (frames since the last contact, capped at 50), the word after the
// flags the grow counter (while not 0 the spring draws at 1/counter size and
// the counter falls by one a frame). Bounce angle a: scale X (SPRA, SG_SPRA) or
// the aux-work slot (SPRB, SG_SPRB); bounce step: scale Z; amplitude: the
// user-work slot; displacement d: the velocity-work slot.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "src/kernel/task.h"

struct KeyAnimation;
struct VxChunkModel;

constexpr uint8_t kSpringStart = 0, kSpringWaiting = 1, kSpringLaunching = 2, kSpringGone = 3;
constexpr int32_t kSpringSound = 0x1000;
constexpr int32_t kDashPanelSound = 0x1003;
// The grow counter an object that creates a spring as its child sets.
constexpr uint16_t kSpringGrowFrames = 40;
// The dash panel's "no last player".
constexpr uint8_t kDashPanelNoPlayer = 13;

// Load functions of the object-list rows.
void SpringA(Task* task);
void SpringB(Task* task);
void SGSpringA(Task* task);
void SGSpringB(Task* task);
void ThreeSpring(Task* task);
void DashPanel(Task* task);
void BigJump(Task* task);

// The launches: mode 0 throws like SPRA, mode 1 like SPRB. The hidden springs'
// launch centres the player even when it has missed and sets no talk request.
void SpringLaunch(Task* task, int32_t mode);
void SGSpringLaunch(Task* task, int32_t mode);

void DisplaySpringA(Task* task);
void DisplaySpringB(Task* task);
void DisplaySGSpringA(Task* task);
void DisplaySGSpringB(Task* task);

void ThreeSpringExec(Task* task);
void DisplayThreeSpring(Task* task);
void FreeThreeSpring(Task* task);
void ThreeSpringLaunch(Task* task, int32_t player);

void DisplayDashPanel(Task* task);
void ReleaseDashPanel(Task* task);

void BigJumpExec(Task* task);
void BigJumpPush(Task* task, int32_t player);
void DisplayBigJump(Task* task);
void ReleaseBigJump(Task* task);

// The springs' plain values.
struct SpringBounce {
    float angle;  // a, degrees
    float step;   // degrees a frame
    float amplitude;
    float displacement;  // d: the coil's stretch and the plate's lift (0.1 while launching)
};
SpringBounce GetSpringBounce(const Task* task);

// The triple spring's record (the velocity-work slot): a damped wobble and one
// re-trigger byte per player.
struct ThreeSpringWobble {
    float velocity;
    float offset;
    uint8_t retrigger[2];
    uint8_t spare[2];
};
KORVALE_ASSERT_LAYOUT32(sizeof(ThreeSpringWobble) == 12, "ThreeSpringWobble is 12 bytes");
ThreeSpringWobble* ThreeSpringWobbleOf(const Task* task);

// The dash panel's launch cool-down (frames).
int32_t DashPanelCooldown(const Task* task);

// The jump ramp's push timer of player 0 or 1 (the task's spare words) and its
// land object (the user-work slot, or null when the data lacks the ramp's
// template or no land object was free).
int32_t BigJumpPushTimer(const Task* task, int32_t player);
struct LandObjectNode;
LandObjectNode* BigJumpLandObject(const Task* task);

// Whether a texture scroll's key table fits the data module and its model: the
// table's header, every group's header and keys inside the module (at most 4096
// groups, keys and vertices a group), and the strip entries each group names
// inside the model's polygon data. The animation record itself is the
// caller's to check; a table or polygon data that is not there does not fit.
bool KeyTableFitsModel(const KeyAnimation* a, const VxChunkModel* model);
