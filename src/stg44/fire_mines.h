// Two hazards of stages 44 and 50.
//
// "FIREBALL", the fire mine: a player coming within scale x + 30 arms it;
// armed, it blinks red and bursts 120 frames later (when its timer passes
// 120), whoever stays near; a touch bursts it at once. A burst throws 20
// fragments (5 of the first model, 15 of the second), each with stage effect
// 9 at the mine, and spends its placement (it does not come back).
//
// "FB2", an anchor that keeps one fireball circling a looped path round it:
// the path (the running stage's `Stg44Data::OrbitPath`, kind 1) turned by the
// anchor's angles (Z, Y, X) and scaled by its scale z + 1, walked at scale y
// + 0.5 units a frame. Scale z at least 1 gives the fireball the large
// collision sphere. The anchor draws nothing; a lost fireball comes back the
// next frame.
//
// Task records: the mine's ObjectWork (its word after the flags the timer, 0
// until armed; byte 1 the burst flag); the fireball's `OrbitRecord` in its
// velocity-work slot. Both shed fast explosion particles (chance 0.2) drawn
// with crt::rand.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "src/kernel/task.h"

namespace stg44 {

constexpr float kMineReach = 30.0f;  // added to scale x
constexpr int32_t kMineFuseFrames = 120;
constexpr int32_t kMinePieces = 20, kMineFirstPieces = 5;
constexpr int32_t kMineBurstEffect = 9;
constexpr int32_t kMineBurstVolume = -45;
constexpr float kMineRadius = 30.0f;
constexpr float kFireballSmallRadius = 20.0f, kFireballLargeRadius = 40.0f;
constexpr float kFireSparkChance = 0.2f;
constexpr uint32_t kFireSparkColour = 0xFF3020FFu;  // alpha 255, red 48, green 32, blue 255
constexpr uint32_t kMineHotColour = 0xFFFF2020u;    // (255, 32, 32)
constexpr int32_t kMinePulseStep = 1280;            // angle units a timer frame
constexpr int32_t kOrbitSpinX = 182, kOrbitSpinY = 127, kOrbitSpinZ = 18;

// The orbiting fireball's record.
struct OrbitRecord {
    int32_t index;
    float fraction;
};
KORVALE_ASSERT_LAYOUT32(sizeof(OrbitRecord) == 8, "the orbit record is 8 bytes");

// The mine's colour at timer t: white at 0, else white toward (255, 32, 32)
// by max(0, sin(1280 t)).
uint32_t FireMineColour(int32_t timer);

void ObjectFireMine(Task* task);  // "FIREBALL"
void FireMineExec(Task* task);
void FireMineDisplay(Task* task);

void ObjectFireOrbit(Task* task);  // "FB2": the load stays the anchor's exec
void ObjectOrbitingFireball(Task* task);
void OrbitingFireballExec(Task* task);
void OrbitingFireballDisplay(Task* task);
void OrbitingFireballDestructor(Task* task);
// The fireball's record, or null.
OrbitRecord* OrbitRecordOf(const Task* task);
// Advances the fireball along its anchor's path by the distance and places it.
void PlaceOnOrbit(Task* fireball, float distance);

}  // namespace stg44
