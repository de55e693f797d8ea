// The common particle effects: static emitter records (texture run, animation
// speed, motion constants, blend mode and update routine), the update routines
// they use, the single-particle spawners and the composite spawners that lay
// particles out on a ring, a rectangle outline or a random direction.
//
// Every spawner takes one node from the particle core; null (no core task, pool
// and heap exhausted) is never an error for the caller.
#pragma once
#include <cstdint>

#include "port/vx_math.h"
#include "src/kernel/particlecore.h"

struct VxTexlist;

// Motion constants of an emitter, kept in its five parameter words: end frame
// (integer), frame speed, damping, drift and growth (floats).
struct EmitterMotion {
    int32_t endFrame;
    float frameSpeed;
    float damping;
    float drift;
    float growth;
};
EmitterMotion GetEmitterMotion(const ParticleEmitter* emitter);
void SetEmitterMotion(ParticleEmitter* emitter, const EmitterMotion& motion);

// Update routines (1 keeps the particle, 0 removes it).
int32_t ParticleUpdateBasic(ParticleEmitter* emitter, ParticleNode* p);
int32_t ParticleUpdateFade(ParticleEmitter* emitter, ParticleNode* p);
int32_t ParticleUpdateGravity(ParticleEmitter* emitter, ParticleNode* p);
int32_t ParticleUpdateFloorSlide(ParticleEmitter* emitter, ParticleNode* p);
int32_t ParticleUpdateFloorFade(ParticleEmitter* emitter, ParticleNode* p);
int32_t ParticleUpdateDrift(ParticleEmitter* emitter, ParticleNode* p);
// Moves as the basic update, but never below the floor height kept in the
// particle's depth offset field (it lands there and its fall stops), and
// fades on its last texture.
int32_t ParticleUpdateFloorHold(ParticleEmitter* emitter, ParticleNode* p);

// The emitters, by name.
enum CommonEmitterId : int32_t {
    kEmitRingSparkle,
    kEmitRingSparkleFast,
    kEmitDarkSmoke,
    kEmitDarkSmokeFalling,
    kEmitSmokePuff,
    kEmitBrownDust,
    kEmitBrownDustFalling,
    kEmitSmokePuffNear,
    kEmitSmokePuffOffset,
    kEmitSmokePuffOffsetGravity,
    kEmitPaleDust,
    kEmitSoil,
    kEmitExplosionSprite,
    kEmitRocketThrust,
    kEmitRocketThrustTrail,
    kEmitRocketThrustBurst,
    kEmitBreakPowder,
    kEmitSnowPowder,
    kEmitGreenPowder,
    kEmitBreathPuff,
    kEmitFlame,
    kEmitTwinkle,
    kEmitMote,
    kEmitLaunchSmoke,
    kCommonEmitterCount
};
ParticleEmitter* CommonEmitter(int32_t id);

// The texture runs the emitters draw from, named as in the common effect
// texture list. `AssignCommonEffectTextures` gives them the textures of a loaded
// list (entries matched by name); `ClearCommonEffectTextures` forgets them.
void AssignCommonEffectTextures(const VxTexlist* loaded);
void ClearCommonEffectTextures();
// The texture run of a family: "ring", "dust", "tsuchi_yama", "exp",
// "roketthrust", "snowp", "flame", "kiran", "sikake_37_32", "bomb".
VxTexlist* CommonEffectTexrun(const char* family);

// Single-particle spawners.
ParticleNode* SpawnRingSparkle(const VxVector* position, const VxVector* velocity, float size);
ParticleNode* SpawnRingSparkleFast(const VxVector* position, const VxVector* velocity, float size);
ParticleNode* SpawnDarkSmoke(const VxVector* position, const VxVector* velocity, float size);
ParticleNode* SpawnDarkSmokeFalling(const VxVector* position, const VxVector* velocity, float size);
ParticleNode* SpawnSmokePuff(const VxVector* position, const VxVector* velocity, float size);
ParticleNode* SpawnBrownDust(const VxVector* position, const VxVector* velocity, float size);
ParticleNode* SpawnBrownDustFalling(const VxVector* position, const VxVector* velocity, float size);
ParticleNode* SpawnSmokePuffNear(const VxVector* position, const VxVector* velocity, float size);
ParticleNode* SpawnSmokePuffOffset(const VxVector* position, const VxVector* velocity, float size, float depthOffset);
ParticleNode* SpawnSmokePuffOffsetGravity(const VxVector* position, const VxVector* velocity, float size,
                                          float depthOffset);
ParticleNode* SpawnPaleDust(const VxVector* position, const VxVector* velocity, float size);
ParticleNode* SpawnSoilChunk(const VxVector* position, const VxVector* velocity, float size);
// One falling debris particle: the soil chunk's emitter (damped by 0.98,
// pulled down 0.12 and shrunk 0.001 a frame) with a random roll within
// +-180 degrees and roll speed within +-0.4 degrees.
inline ParticleNode* SpawnFallingDebris(const VxVector* position, const VxVector* velocity, float size) {
    return SpawnSoilChunk(position, velocity, size);
}
ParticleNode* SpawnExplosionSprite(const VxVector* position, const VxVector* velocity, float size, float depthOffset);
ParticleNode* SpawnRocketThrust(const VxVector* position, const VxVector* velocity, float size);
ParticleNode* SpawnRocketThrustTrail(const VxVector* position, const VxVector* velocity, float size, float floorHeight);
// A launch smoke puff: white smoke with a random roll and spin that rises
// slowly, grows and never sinks below `floorHeight`; the caller may set the
// returned particle's colour.
ParticleNode* SpawnLaunchSmoke(const VxVector* position, const VxVector* velocity, float size, float floorHeight);
ParticleNode* SpawnRocketThrustBurst(const VxVector* position, const VxVector* velocity, float size, float floorHeight);
ParticleNode* SpawnBreakPowder(const VxVector* position, const VxVector* velocity, float size);
ParticleNode* SpawnSnowPowder(const VxVector* position, const VxVector* velocity, float size);
ParticleNode* SpawnGreenPowder(const VxVector* position, const VxVector* velocity, float size, float depthOffset);
// One poison bubble: the green powder (0xFF80FF50, a random roll within +-40
// degrees and a random roll speed) from the velocity and the position; `value`
// is the particle's depth offset.
inline ParticleNode* SpawnPoisonBubble(const VxVector* velocity, const VxVector* position, float size, float value) {
    return SpawnGreenPowder(position, velocity, size, value);
}
ParticleNode* SpawnBreathPuff(const VxVector* position, const VxVector* velocity, float size);
ParticleNode* SpawnFlame(const VxVector* position, const VxVector* velocity, float size);
ParticleNode* SpawnTwinkle(const VxVector* position, const VxVector* velocity, float size);
ParticleNode* SpawnFloatingMote(const VxVector* position, const VxVector* velocity, float size);

// Composite spawners.
void SpawnDarkSmokeRing(const VxVector* centre, const VxVector* baseVelocity, float radius, float size, int32_t count);
void SpawnMudRing(const VxVector* centre, const VxVector* baseVelocity, float radius, float size, int32_t count);
void SpawnBrownDustRing(int32_t count, const VxVector* centre, const VxVector* baseVelocity, float radius, float size);
void SpawnBrownDustFallingRing(int32_t count, const VxVector* centre, const VxVector* baseVelocity, float radius,
                               float size);
void SpawnSmokePuffRing(const VxVector* centre, float radius, float size, int32_t count);
void SpawnSmokePuffHexRing(const VxVector* centre, float radius, float size);
void SpawnSmokePuffRandomDir(const VxVector* centre, float offset, float speed, float size);
void SpawnSmokePuffRandomDirPlain(const VxVector* centre, float offset, float speed, float size);
void SpawnSmokePuffRectOutline(const VxVector* centre, float halfWidth, float halfDepth, const VxAngle3* angles,
                               float size, float density, float speed);
void SpawnDustRectOutline(const VxVector* centre, float halfWidth, float halfDepth, const VxAngle3* angles, float size,
                          float density, float speed);
void SpawnSmokePuffRectOutlineNear(const VxVector* centre, float halfWidth, float halfDepth, const VxAngle3* angles,
                                   float size, float density, float speed);
