// The dropping weight "BUNCHIN": a heavy block that hangs above its rest
// position and drops onto it, by mode: over and over, when a player stands
// beneath it, or under a switch. It is a moving solid that players stand on;
// a player caught under it while it comes down is put on top. It lands with a
// bounce, a ring of dust, a sound and a rumble of the pads of players nearby;
// its lamps blink while it is armed. A top-down picture of the block falls on
// the ground under it as its shade.
//
// Stage data (fixture::AddBunchinStageData, tools/fixture/hazards_data.h
// writes a sample): the chunk models "korvaleBunchinTop", "korvaleBunchinLampA",
// "korvaleBunchinLampB", "korvaleBunchinBlock", "korvaleBunchinShade" (the
// projection mesh) and the land node "korvaleBunchinLand" (its solid).
//
// Set-file reading: position the rest position; angle Y the heading; scale X,
// Z the footprint (half width (scale X + 1) x 20, half depth (scale Z + 1) x
// 20; both held to 0..300); scale Y the raise height (the block hangs
// |scale Y| + 30 above its rest); angle X bits 0-1 the mode, bit 8 no lift
// onto the top; angle Z low byte the switch channel (32 and more read 31).
//
// ObjectWork use: requested-action byte (`nextAction`) the state; the word
// after the flags (`spare`) the landed-frame counter; flag 0x100 while a
// player is near the solid.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "src/kernel/task.h"
#include "port/vx_math.h"
#include "port/vx_object.h"
#include "src/land/land.h"
#include "src/object/topdown_target.h"

// States.
constexpr uint8_t kBunchinTop = 0, kBunchinRising = 1, kBunchinFalling = 2, kBunchinLanded = 3;
// Modes (angle X bits 0-1).
constexpr int32_t kBunchinRepeat = 0, kBunchinOnPlayer = 1, kBunchinHoldOnSwitch = 2, kBunchinDropOnSwitchOff = 3;
constexpr uint16_t kBunchinNoLift = 0x100;
constexpr int32_t kBunchinLandSound = 0x1004;
constexpr int32_t kBunchinShadeSize = 32;
constexpr float kBunchinMaxScale = 300.0f;

// The block's record in the velocity-work slot.
struct BunchinWork {
    float h;                        // height above the rest position
    LandObjectNode solid;           // the moving solid
    float floorLevel;               // f: the lower shape's level while falling
    TopDownProjectionTarget shade;  // the top-down picture
};
// 152 bytes with a 56-byte model object; the project's object is 52.
KORVALE_ASSERT_LAYOUT32(sizeof(BunchinWork) == 148, "the block's record is 148 bytes");

// The models: the top, the two lamps, the block and the projection mesh.
// Tests may set overrides in place of the data's (and of its land model).
constexpr int32_t kBunchinModelTop = 0, kBunchinModelLampA = 1, kBunchinModelLampB = 2, kBunchinModelBlock = 3,
                  kBunchinModelShade = 4, kBunchinModelCount = 5;
struct VxChunkModel;
extern VxChunkModel* BunchinModelOverrides[kBunchinModelCount];
extern VxObject* BunchinSolidOverride;

// 1 when the point, moved into the frame of a box centred at `centre` and
// turned by `yaw` about y, lies strictly inside |x| < a, |y| < b, |z| < c.
int32_t PointInTurnedBox(const VxVector* centre, int32_t yaw, const VxVector* point, float a, float b, float c);
// The switch channel a placement's angle Z gives.
int32_t BunchinChannel(int32_t angleZ);

// The object-list row "BUNCHIN" (work flags 6: ObjectWork and TaskAuxWork).
void ObjectBunchin(Task* task);
void BunchinExec(Task* task);
void DisplayBunchin(Task* task);
void BunchinShadePass(Task* task);  // the pre-display: the top-down picture
void BunchinDestructor(Task* task);
BunchinWork* BunchinWorkOf(const Task* task);
// The fall speed kept with the task.
float BunchinFallSpeed(const Task* task);
