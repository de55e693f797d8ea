// The turning platforms "KAITEN": stage 21's turntable (turned by the frame
// counter, a burning hub that hurts, a second solid part turned with it, a
// hum and a crackle) and stage 23's rolling drum (stage 48 places it too):
// it swings and bobs as ASHIBA (swing_platforms.h), rolls about its long
// axis on its own and settles flat under a player standing on it.
//
// Turntable placement: angle x the turn step a frame, angle z bit 0 turns it
// the other way, angle y the starting angle, scale x the size (scale x + 1).
// Drum placement: as ASHIBA's for the swing and the bob, angle z the roll
// speed s.
#pragma once
#include <cstdint>

#include "port/vx_math.h"
#include "src/kernel/task.h"

struct VxChunkModel;
struct VxMeshModel;
struct VxTexlist;

namespace desert {

// The drum's kind byte: a player standing on an object of this kind is on a
// drum.
constexpr uint8_t kDrumKind = 26;
// The player action the drum never carries.
constexpr uint8_t kDrumUncarriedAction = 51;
constexpr float kDrumNearRadius = 86.0f;
constexpr float kTurntableLightRadius = 150.0f;

// The turntable's step a frame (angle x, negated by angle z bit 0) and its
// angle at frame F (step x F + angle y, 16 bits).
int32_t TurntableStep(const ObjectWork& placed);
int32_t TurntableAngle(const ObjectWork& placed, uint32_t frame);

void ObjectTurntable(Task* task);
void ObjectTurntableExec(Task* task);
void ObjectTurntableDisplay(Task* task);
// How the turntable draws, for the platforms that spin alike: the mesh (with
// its list when there is one) at the current matrix, scaled by the size and
// lit by the point lights within the radius of the position, turned by yaw;
// the glow at the current matrix made to face the camera (the view-space
// point without rotation), drawn additively with its list, scaled by the size.
void DrawSpinningMesh(VxMeshModel* mesh, VxTexlist* list, const VxVector& at, int32_t yaw, float lightRadius,
                      float size);
void DrawSpinningGlow(VxChunkModel* glow, VxTexlist* list, float size);
// The load of the turntable's second part (a child; its exec is
// FollowTurntable of stage_execs.h).
void ObjectTurntablePart(Task* task);

// The drum's roll (the 16-bit word after the ObjectWork flags).
inline uint16_t& DrumRoll(ObjectWork* o) { return o->spare; }
// One frame's roll by itself: d = |sin(roll + s) - sin(roll)| (at least
// 0.001 while s is not 0), roll + d x 4096.
uint16_t DrumSelfRoll(uint16_t roll, int32_t speed);

void ObjectRollingDrum(Task* task);
void ObjectRollingDrumExec(Task* task);
void ObjectRollingDrumDisplay(Task* task);

}  // namespace desert
