// Stage 25's chamber decorations (also stage 59's): the scorpion (row 90
// "SCORPION"), the insect (row 91 "BUG"), the round shade decal (row 70
// "SHADE") and the electric spark (row 80 "BIRIBIRI"). They are drawn where
// they are placed; only the insect has a collision and only the spark makes
// a sound.
//
// Placement: position and angles X, Y, Z (the model's orientation); the
// variant is trunc(|parameter z|) mod the kind's count. Scorpion: scaled
// (x + 1, x + 1, 1) by parameter x, turned -90 degrees more about X when
// parameter y's integer part is odd, lit by the nearest lights. Insect:
// scaled uniformly by x + 1 (its collision too), untouchable when parameter
// y's integer part is odd. Shade: stretched by (x + 1, 1, y + 1); variant 0
// large, 1 small. Spark: one of 64 frames a frame from a random phase, a
// billboard drawn additively; player 0 within 120 hears it.
#pragma once
#include <cstdint>

#include "src/kernel/task.h"

constexpr int32_t kScorpionVariants = 6, kInsectVariants = 6, kShadeVariants = 2;
constexpr int32_t kSparkFrames = 64;
constexpr float kScorpionLightRadius = 30.0f;
constexpr float kInsectCollisionRadius = 12.5f;
constexpr float kSparkHearing = 120.0f;
constexpr int32_t kSparkEffect = 0x0007;
constexpr uint32_t kSparkColour = 0xA0C0A0A0u;
// The plain shapes' colours (ARGB) for missing models.
constexpr uint32_t kScorpionPlainColour = 0xFF503020u;
constexpr uint32_t kInsectPlainColour = 0xFF304020u;
constexpr uint32_t kShadePlainColour = 0x80000000u;
constexpr uint32_t kSparkPlainColour = 0xFFA0C0FFu;

// Load functions of the rows.
void LoadObjectScorpion(Task* task);  // "SCORPION"
void LoadObjectInsect(Task* task);    // "BUG"
void LoadObjectShade(Task* task);     // "SHADE"
void LoadObjectBiribiri(Task* task);  // "BIRIBIRI"

namespace stg25 {
void ObjectScorpionDisplay(Task* task);
void ObjectInsectExec(Task* task);
void ObjectInsectDisplay(Task* task);
void ObjectShadeDisplay(Task* task);
void ObjectBiribiriExec(Task* task);
void ObjectBiribiriDisplay(Task* task);
// Whether a parameter's integer part is odd (the scorpion's turn, the
// insect's switched-off collision); NaN and huge values count as even.
bool ChamberParameterOdd(float value);
// The spark's random phase (0..63) and the frame it shows at a stage frame.
int32_t SparkPhase(const Task* task);
int32_t SparkFrame(int32_t phase, uint32_t stageFrame);
}  // namespace stg25
