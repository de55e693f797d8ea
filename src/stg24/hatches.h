// Stage 24's blow-out hatches ("HATCH_A" in a floor, row 66; "HATCH_B" in a
// wall, row 67). A hatch stays shut while a dynamite of its group (the low
// byte of the placement's X angle; 0: no group, never opens) lives. When the
// group's last dynamite is gone it blows open: a puff at its blast point, the
// lid first moving back (speed -1.5, recovering by x 0.99 + 0.1 a frame) and
// then away, a pop-up part bouncing to 10, a hiss renewed every frame, and an
// air stream (35 points spiralling into the opening) as its child. Once the
// lid has travelled more than 25 the hatch sucks: its force callback, summed
// by the stage's exec for each player, pulls players toward the opening and
// flags one drawn into it (the stage starts that player's miss). A dynamite
// of the group living again shuts the hatch with everything reset; the wall
// hatch then frees its air stream, the floor hatch keeps it.
//
// The hatch is dynamic land (a copy of its kind's collision node, solid while
// a player is within 100 and the lid has not moved away). Its record
// (HatchWork) lives in the velocity-work slot; the force callback and the
// force-field list's link live in the task's two spare words, as every force
// field keeps them (src/object/o_asioto.h). ObjectWork action: 0 shut, 1 open.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_math.h"
#include "port/vx_object.h"
#include "src/kernel/task.h"

struct ForceFieldResult;

namespace stg24 {

// The hatch's record: its collision node (a VxObject and the word after it),
// two spare words, then the lid's speed and travel and the pop-up part's
// offset and speed.
struct HatchWork {
    VxObject node;
    uint32_t nodeWord;
    uint32_t spareWords[2];
    float lidSpeed;
    float lidTravel;
    float popOffset;
    float popSpeed;
};
KORVALE_ASSERT_LAYOUT32(sizeof(HatchWork) == 80, "HatchWork is 80 bytes");

constexpr int32_t kHatchAirPoints = 35;
// The air stream's record (the effect task's velocity-work slot): its points,
// their life counters and their count.
struct HatchAirWork {
    VxVector* points;
    uint16_t* lives;
    uint32_t count;
};
KORVALE_ASSERT_LAYOUT32(sizeof(HatchAirWork) == 12, "HatchAirWork is 12 bytes");

void LoadObjectHatchA(Task* task);
void LoadObjectHatchB(Task* task);
void ObjectHatchAExec(Task* task);
void ObjectHatchBExec(Task* task);
void ObjectHatchADisplay(Task* task);
void ObjectHatchBDisplay(Task* task);
// Remove the node from the dynamic collision list, leave the force-field
// list, free HatchWork and clear its slot.
void ObjectHatchADestroy(Task* task);
void ObjectHatchBDestroy(Task* task);
// The force callbacks (see the definitions): nothing unless the hatch is
// open and its lid has travelled more than 25.
void HatchAForce(Task* task, const VxVector* query, ForceFieldResult* result);
void HatchBForce(Task* task, const VxVector* query, ForceFieldResult* result);

// The air stream at `position` with `angles`, `length` long, its points
// `size` across: a child of `parent`, or without one a level-3 task
// "HatchAirExec" (range-checked once here). Null when it cannot be made
// (nothing is left behind then).
Task* CreateHatchAir(const VxAngle3* angles, const VxVector* position, float length, float size, Task* parent);
void HatchAirExec(Task* task);
void HatchAirDisplay(Task* task);
// Frees the points, the counters and HatchAirWork, and clears the slot.
void HatchAirDestroy(Task* task);
// One point of a stream of length L: at distance 0.07 L + L u (flags bit 1:
// anywhere along it) or 0.07 L + L (0.8 + 0.2 u) (its far end), turned about X
// by -40..40 and about Y by -45..45 degrees; its life the frames a point
// shrinking by 0.96 a frame needs to reach 0.07 L (1..65,000); with flags bit
// 0 the point starts at that inner end.
void SpawnHatchAirParticle(VxVector* point, uint16_t* life, float length, int32_t flags);
// One step of the spiral: rotate Z by 172 units, scale (0.985, 0.985, 0.96).
void HatchAirStepMatrix(VxMatrix* out);

HatchWork* HatchWorkOf(const Task* hatch);
HatchAirWork* HatchAirWorkOf(const Task* air);
// The stream length and particle size kept in the effect task's spare words.
float HatchAirLength(const Task* air);
float HatchAirSize(const Task* air);

// The values.
constexpr float kHatchSuckTravel = 25.0f;
constexpr float kHatchSolidDistance = 100.0f;
constexpr float kHatchLidStart = -1.5f, kHatchLidDecay = 0.99f, kHatchLidPull = 0.1f, kHatchLidMost = 5000.0f;
constexpr float kHatchPopTop = 10.0f, kHatchPopPull = 0.5f, kHatchPopDecay = 0.992f, kHatchPopBounce = -0.6f;
constexpr float kHatchBlastSize = 18.0f;
constexpr int32_t kHatchHiss = 0x09, kHatchHissFrames = 10;
constexpr float kHatchAirLength = 80.0f, kHatchAirSize = 0.5f;
constexpr int32_t kHatchAirTurn = 172;
constexpr float kHatchAirShrinkXY = 0.985f, kHatchAirShrinkZ = 0.96f;
constexpr int32_t kHatchAirUnseenFrames = 3;
constexpr uint32_t kHatchAirInnerColour = 0xFFDFDFDFu, kHatchAirOuterColour = 0xFFFFFFFFu;
constexpr uint32_t kHatchLampDark = 0xFF101010u, kHatchLampLit = 0xFFFFFFFFu;
constexpr uint32_t kHatchLandAttributes = 0x40000001u;

}  // namespace stg24
