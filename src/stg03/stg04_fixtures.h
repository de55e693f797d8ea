// Stage 4's torch "TAIMATU", waterfall "TAKI" and stone gate "SLGATE".
//
// The torch lights each player within 50 units of the point 30 above its foot
// with a flickering light entry a frame (the data module's light template,
// weakened by distance), crackles for as long as it lives (sound 0x4 held at
// its position, ended by its destructor) and draws its flame in the third
// display pass as an additive billboard of sixteen textures, one a frame,
// with fog off. Its collision: the pole and a sphere at the flame.
//
// The waterfall runs its water texture down by scale x V units a frame
// (wrapping every 512) over a second, fixed model.
//
// The gate is solid scenery: a land-pool copy of its collision object in the
// dynamic collision list (in the velocity-work slot; null when the pool or
// the list was full, or the data lacks the object: then drawn, never solid),
// switched on (ObjectWork flag 0x100) while a player is within its radius + 5
// of its centre.
//
// Each leaves when out of its placement's range (168100 without a slot).
#pragma once
#include <cstdint>

#include "port/vx_math.h"

struct Task;

constexpr float kStg04FixtureRangeSquared = 168100.0f;  // without a slot

// ---- Torch ----
constexpr int32_t kStg04TorchCrackleEffect = 0x4;
constexpr float kStg04TorchLightLift = 30.0f;  // the light's source above the foot
constexpr float kStg04TorchLightRange = 50.0f;
constexpr int32_t kStg04TorchFlameTextures = 16;
constexpr float kStg04TorchFlameLift = 56.8f;
constexpr float kStg04TorchFlameHalf = 14.0f;
constexpr uint32_t kStg04TorchFlameBlendBits = 0x84000000u;  // additive
constexpr uint32_t kStg04TorchAfterBlendBits = 0x94000000u;
// The flame texture drawn at a stage frame count.
int32_t TorchFlameTexture(uint32_t stageFrame);

void LoadTorch(Task* task);  // "TAIMATU"
void TorchExec(Task* task);
void TorchDisplay(Task* task);
void TorchFlameDisplay(Task* task);  // display pass 3
void TorchDestructor(Task* task);

// ---- Waterfall ----
// The water's V offset at a stage frame count for a scale x (the speed,
// truncated to a whole number): the 16-bit product wrapped to 0..511.
int16_t WaterfallVOffset(float scaleX, uint32_t stageFrame);

void LoadWaterfall(Task* task);  // "TAKI"
void WaterfallDisplay(Task* task);

// ---- Stone gate ----
constexpr float kStoneGateNearMargin = 5.0f;
// The dynamic entry's attribute by the collision model's radius.
uint32_t StoneGateAttribute(float radius);

void LoadStoneGate(Task* task);  // "SLGATE"
void GateExec(Task* task);
void GateDisplay(Task* task);
void GateDestructor(Task* task);
