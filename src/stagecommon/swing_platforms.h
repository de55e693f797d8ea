// The swinging platforms of the desert and the compound: stage 21's "ASHIBA"
// (a swing sideways along its facing and a bob) and stage 23's "UGOKIDAI"
// (a bob only; stage 48 places the same). Both move by the frame counter
// alone, so equal platforms stay in step however often they unload; a land
// node follows the platform, the carry records hand each frame's move to
// the riders, and a ground shade stays at the placed height.
//
// Placement: angle x: ASHIBA low byte the sideways speed h, high byte the
// bob speed v; UGOKIDAI the whole word the bob speed v. Angle y: high byte
// the facing, low byte the phase p. Angle z: low byte mod 6 the kind;
// ASHIBA's bit 8 turns the drawn model a quarter turn more. Scale x: the
// size (scale x + 1 in both horizontal axes); scale y the bob amplitude A;
// scale z the sideways amplitude B (ASHIBA).
//
// The golem arenas' own "UGOKIDAI" is another object (src/boss/golem).
#pragma once
#include <cstdint>

#include "port/vx_math.h"
#include "src/kernel/task.h"

struct VxChunkModel;

namespace desert {

constexpr int32_t kPlatformKinds = 6;
constexpr uint16_t kPlatformNearFlag = 0x100;
constexpr uint32_t kPlatformDrawControl = 0x2400;
constexpr uint32_t kPlatformCollisionFlags = 0x28000001u;
// The near radius of ASHIBA and its light radius.
constexpr float kAshibaNearRadius = 86.0f;
constexpr float kAshibaLightRadius = 71.0f;

// UGOKIDAI's radius of kind k (71, 71, 87, 71, 71, 87), for any k.
float UgokidaiKindRadius(int32_t kind);

// The laws: the platform's offset from its base at frame F.
// ASHIBA: t = cos(16 h F + 256 p) B, w = (cos(16 v F + 256 p) - 1) A,
// (sin(yaw) t, w, cos(yaw) t).
VxVector AshibaOffset(const ObjectWork& placed, uint32_t frame);
// UGOKIDAI: (0, (cos(v F + 256 p) - 1) A, 0).
VxVector UgokidaiOffset(const ObjectWork& placed, uint32_t frame);

// The base position a platform keeps in its user-work slot (null without).
VxVector* PlatformBase(Task* task);

// The rows' load functions and the slots they set.
void ObjectAshiba(Task* task);
void ObjectAshibaSwingExec(Task* task);
void ObjectAshibaDisplay(Task* task);
void ObjectUgokidai(Task* task);
void ObjectUgokidaiExec(Task* task);
void ObjectUgokidaiDisplay(Task* task);

// The ground shade (a chunk model) at the current matrix scaled by the
// vector, its bounding radius multiplied by the largest component while it
// draws. Without a model a plain shade is drawn.
void DrawGroundShadeScaled(const VxVector& scale, VxChunkModel* shade);

}  // namespace desert
