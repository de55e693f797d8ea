// The golem's small routines: the shock wave a hand raises on a foothold, the
// distance-scaled camera shake with its rumble, the angle-turn step, two smoke
// spawners that puff around a point, and the scaled drawing routines the golem
// pieces and other stage objects share.
#pragma once
#include <cstdint>

#include "port/vx_math.h"
#include "src/boss/common/scaled_draw.h"
#include "src/land/c_colli.h"
#include "src/kernel/task.h"

struct KeyAnimation;
struct VxChunkModel;
struct VxMeshModel;
struct VxMotion;
struct VxObject;
struct VxShapeMotion;

// One per shock wave, held in the wave task's user-work slot (its own block).
struct ShockWaveWork {
    float wavePower;  // growth of the wave per frame, decays
    float ringPower;  // growth of the ring and of the collision, decays
    float waveAlpha;
    float ringAlpha;
    VxVector waveScale;
    VxVector ringScale;
    int32_t ringAngle;
    int32_t ringSpin;  // units per frame, decays
    int32_t frame;
};
static_assert(sizeof(ShockWaveWork) == 52, "ShockWaveWork keeps its 32-bit layout");

constexpr float kFootholdRadius = 210.0f;
constexpr int32_t kShockWaveLastFrame = 53;   // freed after the 54th frame
constexpr int32_t kShockWaveWaveFrames = 40;  // the wave is drawn before this frame
constexpr int32_t kShockWaveRingStart = 10;   // the ring grows from this frame
constexpr int32_t kShockWaveCollisionClass = 4;
extern const CollisionShape kShockWaveShape;

// Height of a shock wave on a foothold of that level: 200, 185, then 170.
float ShockWaveHeight(int32_t level);
ShockWaveWork* ShockWaveOf(Task* task);
void ShockWaveExec(Task* task);
void ShockWaveDisplay(Task* task);
// The wave task `CreateShockWave` made (null when none was made); a diagnostic.
Task* CreateShockWaveTask(Task* golem, int32_t level);

// The strength of the rumble of ShakeCameraByDistance at distance d (before
// the rumble's own clamp): trunc(18 / (d / 10)) beyond 10, else 18.
int32_t ShakeRumbleStrength(float distance);
// The camera shake request of kinds 2 and 3: camera 0 shakes with the strength.
void RequestCameraShake(int32_t kind, float strength);

// A smoke puff at the centre plus (0, 0, distance) turned by a random yaw of
// 120-240 degrees and a random pitch of 0-60 degrees.
void SpawnSmokePuffAround(const VxVector* centre, const VxVector* velocity, float distance, float size);
void SpawnSmokePuffType2Around(const VxVector* centre, const VxVector* velocity, float distance, float size);

// Scaled draws: the model's bounding radius is multiplied by the largest scale
// component for the call and restored after (DrawChunkModelScaled and the
// other scaled draws come from scaled_draw.h).
void DrawMeshModelScaledLit(const VxVector* scale, const VxVector* position, const VxAngle3* angles,
                            VxMeshModel* model);
void DrawShapeMotionScaled(VxObject* object, const VxVector* scale, const VxMotion* motion, const VxShapeMotion* shape,
                           float frame);
// The common explosion model (a fireball sphere of radius 5.0, built in code)
// textured by "bombfire" of the explosion textures, at the current matrix
// times a uniform scale. Without the explosion textures (none loaded, or
// "bombfire" missing from them) the same sphere is drawn untextured, in its
// material colour.
void DrawExplosionModelScaled(float scale);
// The explosion model itself, with texture coordinates: bands of u around the
// sphere (one texture width per turn) and v from the top pole to the bottom.
VxChunkModel* ExplosionModel();
// Its texture animation: "bombfire" scrolls round the sphere and downward,
// kExplosionScrollU and kExplosionScrollV coordinate units (1/255 of the
// texture) per frame of time. Evaluate it with EvalKeyAnimation on
// ExplosionModel().
const KeyAnimation* ExplosionKeyAnimation();
constexpr int32_t kExplosionScrollU = 8;
constexpr int32_t kExplosionScrollV = 4;

// A plain block drawn where a model is missing: half width and half depth
// `radius`, height 2 x `halfHeight`, standing on the current origin.
void DrawGolemPlainBlock(float radius, float halfHeight, uint32_t colour);
