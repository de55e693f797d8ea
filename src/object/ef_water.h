// Water effects: splash particles and rings, the per-player splash task for
// players landing in or running through shallow water ("SplashExec"), the
// expanding ripple ring ("ObjectWaterripple") and the splash crown of a body
// hitting the water, which also throws drops and ripples.
#pragma once
#include <cstdint>

#include "port/vx_math.h"
#include "src/kernel/task.h"

struct ParticleNode;
struct ParticleEmitter;
struct VxTexlist;
struct VxObject;

// The splash texture list (pasha01, pasha03, water01-water08).
constexpr uint32_t kSplashTextureCount = 10;
extern VxTexlist SplashTexlist;
// Loads the stage's splash pack into SplashTexlist: "BSPLASHDL" on stage 18,
// "BSPLASHLB1" on stages 34, 37, 38 and 65, "BSPLASH" elsewhere; never more
// than the list's 10 entries. The result of the texture-list load.
int32_t LoadSplashTextures();
// The pack LoadSplashTextures reads on a stage.
const char* SplashPackForStage(int32_t stage);

// The colour of the stage splash particles, set by StartSplash.
extern uint32_t SplashColour;
uint32_t SplashColourForStage(int32_t stage);

enum WaterEmitterId : int32_t { kEmitSplash, kEmitSplashSlow, kEmitSplashStage, kEmitWaterDrop, kWaterEmitterCount };
ParticleEmitter* WaterEmitter(int32_t id);

ParticleNode* SpawnSplash(const VxVector* position, const VxVector* velocity, float size);
ParticleNode* SpawnSplashTinted(const VxVector* position, const VxVector* velocity, float size);
ParticleNode* SpawnStageSplash(const VxVector* position, const VxVector* velocity, float size);
ParticleNode* SpawnWaterDrop(const VxVector* position, const VxVector* velocity, float size);
// `count` stage splashes round the centre: angles from 0 in steps of
// 65536 / count, each jittered by up to half a step; offset (0, 0, radius) and
// local velocity (0, 0.03 x size, 0.07 x size) turned by the angle, plus the
// base velocity.
void SpawnSplashRing(const VxVector* centre, const VxVector* baseVelocity, float radius, float size, int32_t count);

// The per-player splash task; null when the player's slot is taken.
extern Task* SplashTasks[2];
Task* StartSplash(int32_t player);
void SplashExec(Task* task);
// The water depth under which a player's landings and steps splash.
constexpr float kSplashDepth = 3.0f;

// Non-zero while the running stage has a water surface (ripples of the crown).
extern uint8_t StageHasWaterSurface;
// The ripple ring's model tree: set here, it stands in for the data module's
// common ripple model, which each ripple takes when it is made (none: nothing drawn).
extern VxObject* WaterRippleModel;
// The ripple's one-texture list ("watercolumn01"); its entry stays empty (the
// model's own colours) until the water object pack is loaded or a loaded list
// that holds the texture is assigned.
extern VxTexlist WaterRippleTexlist;
void AssignWaterRippleTexture(const VxTexlist* loaded);
// The water objects' texture pack ("objtex_water", our own): "watercolumn01"
// first. Loaded with the common object textures; 1 when it was there, 0 when
// it is missing (said once; ripples then draw untextured).
inline constexpr const char* kWaterObjectTexturePack = "objtex_water";
int32_t LoadWaterObjectTextures();
void ReleaseWaterObjectTextures();

// The splash crown's model tree and shape motion (11 frames): set here, they
// stand in for the data module's, which each crown takes when it is made (no
// model: nothing drawn; no shape motion: the tree drawn as it stands).
struct VxShapeMotion;
extern VxObject* WaterCrownModel;
extern const VxShapeMotion* WaterCrownShape;
// The crown task's record in its user work: its height (strength x 0.8) and
// the data module's model and shape motion taken when it was made.
struct WaterCrownRecord {
    float height;
    VxObject* model;
    const VxShapeMotion* shape;
};

// A ripple at `position`: growth = growth->x (default 0.025) per frame up to the
// end scale growth->z (default 1.0), then a fade over 25 frames.
Task* CreateWaterRipple(const VxVector* position, const VxVector* growth, float startScale);
// The splash crown of size a (when a > 0), drops and, on water stages, three
// ripples for a strength b (when b > 0).
Task* CreateWaterSplash(const VxVector* position, const VxAngle3* angles, float size, float strength);
// The hook forms (slots 7 and 9 of the common object hooks).
void StartWaterRipple(const VxVector* position, const VxVector* growth, float startScale);
void StartWaterSurfaceEffect(const VxVector* position, const VxAngle3* angles, float size, float strength);

// The ripple task's record in its user work.
struct WaterRippleRecord {
    float growth;
    float endScale;
    float fade;
};
void WaterRippleStep(Task* task);
void DrawWaterRipple(Task* task);
void WaterSplashCrownExec(Task* task);
// The crown's display (pass 3): the model at its motion frame, textured by
// entry counter / 4 of the splash list (pasha01, then pasha03), faded by the
// alpha while the counter is above 3 (else a fixed -0.3), scaled (size,
// height, size); then once more as a wide flat layer (x 1.3, 0.3, 1.3).
void DrawWaterSplash(Task* task);
