// Stage 8's gas tank ("TANK") and crate ("BOMBE").
//
// The tank takes two counted attacks of the players: a hit counts only when
// more than 5 frames passed since the last counted one (and its counter starts
// at 0 at each load, so a hit in the first 5 frames after a load is not
// counted). The first counted hit makes its upper part wobble (a spring), dark
// smoke fall from its side now and then and its tint blink red; the second
// bursts it: 20 points, six pieces, effect 0x1022, and its placement is gone
// for good. Its damage is kept in the placement's saved byte, so a tank left
// behind comes back as damaged as it was.
//
// The crate bursts at the first attack: 20 points, six pieces, the break sound
// of kind 9, gone for good.
//
// ObjectWork of the tank: next-action byte = damage, fourth byte = frames
// since the last counted hit (up to 120), action byte = blink phase (0 to 3),
// scale y = blink fraction, scale z = the tint (an ARGB word in the float's
// place). The spare words hold the body and part models, the user-work slot
// their texture list (stage data: the destructor clears the slot).
#pragma once
#include <cstdint>

#include "port/vx_math.h"
#include "src/kernel/task.h"
#include "src/stagecommon/gas_tank_parts.h"

struct CollisionShape;

// The wobble record in the velocity-work slot.
struct TankWobble {
    VxVector speed;
    VxVector offset;
};
static_assert(sizeof(TankWobble) == 24, "TankWobble is 24 bytes");

constexpr int32_t kTankScore = 20;
constexpr int32_t kTankHitEffect = 0x1011;
constexpr int32_t kTankBurstEffect = 0x1022;
constexpr int32_t kTankHitGap = 5;       // a hit counts only after more frames than this
constexpr uint8_t kTankCountMost = 120;  // the frames-since-hit count stops here
constexpr float kTankHitKick = 1.5f;     // wobble speed y a counted hit adds
constexpr float kTankSmokeChance = 0.07f;
constexpr float kTankSmokeHeight = 21.5f;  // between damage levels
constexpr float kTankSmokeSide = 15.0f;    // the smoke point's distance from the axis
constexpr uint32_t kTankWhite = kGasTankWhite;
constexpr uint32_t kTankRed = kGasTankRed;
constexpr uint32_t kTankDarkRed = kGasTankDarkRed;
constexpr float kTankBlinkUp = kGasTankBlinkUp;
constexpr float kTankBlinkDown = kGasTankBlinkDown;
// The burst of both: the pieces' speed, spin and lift, and their flags.
constexpr float kBurstSpeed = 0.9f;
constexpr float kBurstSpin = 0.5f;
constexpr float kTankBurstLift = 0.8f;
constexpr float kBombeBurstLift = 0.7f;
constexpr uint32_t kBurstPieceFlags = 0x70u;
constexpr int32_t kBombeScore = 20;
constexpr int32_t kBombeBreakKind = 9;

// The collision shapes (class 4): upright cylinders.
extern const CollisionShape kTankShape;
extern const CollisionShape kBombeShape;

void TankLoad(Task* task);  // "TANK"
void TankExec(Task* task);
void TankDisplay(Task* task);
void TankDestructor(Task* task);  // keeps the damage in the slot, frees the wobble record, clears the list slot
// Where damage level i smokes from: (kTankSmokeSide, 21.5 i, 0) turned by
// i x 0x8000 + the Y angle about the tank's position.
VxVector TankSmokePoint(const Task* task, int32_t level);
TankWobble* TankWobbleOf(const Task* task);
uint32_t TankTint(const Task* task);

void BombeLoad(Task* task);  // "BOMBE"
void BombeExec(Task* task);
void BombeDisplay(Task* task);

// The plain boxes drawn for missing models (ARGB).
constexpr uint32_t kTankPlainColour = 0xFFB0B8C0u;
constexpr uint32_t kBombePlainColour = 0xFF9C7448u;
