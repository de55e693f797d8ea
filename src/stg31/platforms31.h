// Stage 31's platforms: ASHIBA (row 74) slides to and fro, drops away after
// player 0 has stood on it, or stands; FALLASHIBA (row 75) is a bridge that
// crumbles from its ends inward once player 0 has stood on it for 11 frames.
//
// Both are solid ground through the dynamic collision list: each keeps a copy
// of its kind's collision node (stage data) placed at the platform, tested
// only while a player is near.
#pragma once
#include <cstdint>

#include "port/vx_math.h"
#include "src/kernel/task.h"

struct VxObject;

namespace stg31 {

// ---- ASHIBA
// The mode of parameter 1: 0 or 1 sliding, 2 dropping, 3 standing.
int32_t AshibaMode(float parameter1);
// The sliding speed of parameter 2 (0.1 larger in magnitude; 0 gives -0.1).
float AshibaSpeed(float parameter2);
// The half period of a slide: trunc((|parameter 3| + 10) / |s|) frames.
int32_t AshibaHalfPeriod(float parameter3, float speed);
// The slide's offset along the placement's local X axis at frame f (0 when
// the half period is 0: such a platform stands at its placement).
float AshibaSlideOffset(float speed, int32_t halfPeriod, uint32_t f);
// The dropping mode's wait and sinking speed.
constexpr int32_t kAshibaDropWait = 60;
constexpr float kAshibaSinkSpeed = 0.8f;
void LoadAshiba(Task* task);
void CreateAshibaPlatform(Task* task);
void AshibaPlatformExec(Task* task);
void AshibaPlatformDisplay(Task* task);
void AshibaPlatformDestructor(Task* task);

// ---- FALLASHIBA
constexpr int32_t kFallAshibaStandFrames = 10;  // the collapse starts on the frame after this many
constexpr int32_t kFallAshibaLastFrame = 1200;  // removed for good past it
constexpr uint16_t kFallAshibaEffect = 0x01;
// The collapse front at collapse frame c for a point d of the bridge's own
// frame: c - (100 - |(d.x, d.y, 2 d.z)|) x 1.5 (the point falls once it is
// above 0).
float FallAshibaFront(int32_t c, const VxVector& d);
// The height of a piece at p.y after e frames of its fall (e > 0).
float FallAshibaPieceHeight(float y, float e);
void LoadFallAshiba(Task* task);
void FallAshibaExec(Task* task);
void FallAshibaDisplay(Task* task);
void FallAshibaDestructor(Task* task);
// The bridge's collapse frame (0 while whole).
int32_t FallAshibaCollapseFrame(const Task* task);

}  // namespace stg31
