// Stage 40's gravity cylinders (rows 70 and 76 to 78 of its list).
//
// FCG_CYL0 / FCG_CYL1: a turning cylinder that players run about. Placement:
// the cylinder's centre; angle y's high byte turns it about Y, its low byte
// is the volumes' priority (0 highest); angle z tilts it about Z; angle x's
// low 16 bits are the carrying speed theta (units a frame); scale z is the
// zone's outer radius. Each cylinder makes an invisible gravity volume for
// each player (player 1's a child of player 0's), which steers its player's
// gravity toward the axis while the player is on the zone's wall and carries
// a player touching it about the axis; the managers of gravity_cylinder.h
// arbitrate overlapping zones. FCG_CYL1 also has a solid body (a land child
// of the body's collision mesh). The ring's texture runs through eight
// textures from 7 (FCG_CYL0) or 8 (FCG_CYL1); the body turns by theta / 10 a
// frame, the rotor by 512. The first player's volume hums (stage effect 0)
// while a player is within 300.
//
// FCG_CYL_PARTS: a small solid fitting whose collision is registered every
// frame.
//
// FCG_CYL_SPARK: a spark source with a beam and three arcs that makes ten
// damaging spheres while a player is within 150 and frees them once none is;
// it crackles (stage effect 1) every frame for as long as it lives.
#pragma once
#include <cstdint>

#include "src/kernel/task.h"

namespace stg40 {

// The volumes' shape: kind 17 (a volume) of size a 30, half height b 78.
constexpr float kCylinderBodyRadius = 30.0f;
constexpr float kCylinderHalfHeight = 78.0f;
constexpr float kCylinderWallInset = 5.0f;
constexpr float kCylinderTopWiden = 13.5f;
constexpr int32_t kCylinderWallMax = 100;
constexpr float kCylinderHumNear = 300.0f;
constexpr int32_t kCylinderHumFrames = 80;
constexpr float kSparkNear = 150.0f;
constexpr int32_t kSparkFrames = 30;
constexpr int32_t kSparkPoints = 10;
constexpr int32_t kCylinderRingFirstTexture0 = 7;
constexpr int32_t kCylinderRingFirstTexture1 = 8;
constexpr int32_t kCylinderRotorStep = 512;
// Stage effects of the stage's table.
constexpr uint16_t kCylinderHumEffect = 0x0000;
constexpr uint16_t kSparkEffect = 0x0001;

// The ring's texture number at a frame: first + (frame / 2) mod 8.
int32_t CylinderRingTexture(int32_t first, uint32_t frame);

void LoadGravityCylinder0(Task* task);  // "FCG_CYL0" (its load function and exec)
void GravityCylinder0Display(Task* task);
void GravityCylinder0SortedDisplay(Task* task);
void LoadGravityCylinder1(Task* task);  // "FCG_CYL1"
void GravityCylinder1Display(Task* task);
void GravityCylinder1SortedDisplay(Task* task);
void LoadCylinderVolume(Task* task);
void CylinderVolumeExec(Task* task);
void LoadCylinderParts(Task* task);  // "FCG_CYL_PARTS"
void CylinderPartsDisplay(Task* task);
void LoadCylinderSpark(Task* task);  // "FCG_CYL_SPARK"
void CylinderSparkExec(Task* task);
void CylinderSparkDisplay(Task* task);

}  // namespace stg40
