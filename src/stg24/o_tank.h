// Stage 24's tank with valves ("TANK", row 88): a horizontal tank with four
// valves on its shell. Each valve is a child target that one hit destroys;
// the tank then bounces, smokes from the broken valve and glows red in a slow
// pulse. When all four are gone it bursts into fifteen pieces (20 points, the
// break sound of kind 3, controller pulses 5, 2, 10, 55) and is gone for good.
// The broken valves' mask lives in the placement's saved byte, so a tank made
// again keeps its damage (and with all four gone bursts at once).
//
// ObjectWork of the tank: action = the glow state (0-3), next-action = the
// valve mask, the byte after the kind = last frame's mask, scale y = the
// glow's blend, scale z = the glow colour (an ARGB word in the float's place).
// Of a valve: the byte after the kind = its index.
#pragma once
#include <cstdint>

#include "port/vx_math.h"
#include "src/kernel/task.h"
#include "platform/layout.h"

struct CollisionShape;

namespace stg24 {

// The bounce record (the velocity-work slot): velocity, then offset.
struct TankBounce {
    VxVector velocity;
    VxVector offset;
};
KORVALE_ASSERT_LAYOUT32(sizeof(TankBounce) == 24, "the bounce record is two vectors");

void LoadObjectTank(Task* task);
void TankExec(Task* task);
void TankDisplay(Task* task);
// Frees the valves, keeps the mask in the placement's saved byte, frees the
// bounce record and clears its slot.
void TankDestroy(Task* task);
void LoadTankValve(Task* task);
void TankValveExec(Task* task);

// Valve i's point: the tank's position, turned about Z by i quarter turns plus
// the heading, applied to (0, 15, 7.5 i - 15), then 13.5 up; at a heading
// other than 0 the heading-0 points turned about Y with the model. `turn`
// (when not null) is turned by the same turn.
VxVector* GetTankValvePoint(const Task* tank, int32_t valve, VxVector* out, VxVector* turn);

TankBounce* TankBounceOf(const Task* tank);
uint32_t TankGlowColour(const Task* tank);

constexpr int32_t kTankValves = 4;
constexpr uint8_t kTankAllValves = 0x0F;
constexpr int32_t kTankScore = 20;
constexpr int32_t kTankValveBreakKind = 2, kTankBurstBreakKind = 3;
constexpr float kTankValveKick = 1.5f;
constexpr float kTankSmokeChance = 0.07f;
constexpr float kTankBodyLift = 13.5f;
constexpr uint32_t kTankWhite = 0xFFFFFFFFu, kTankRed = 0xFFFF1E1Eu, kTankDark = 0xFF301010u;
constexpr uint32_t kTankBurstFlags = 0x8070u;
constexpr int32_t kTankPieceCount = 15;
constexpr uint32_t kTankPlainColour = 0xFF8C969Eu;

extern const CollisionShape kTankShape;
extern const CollisionShape kTankValveShape;

}  // namespace stg24
