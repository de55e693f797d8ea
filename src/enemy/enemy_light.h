// Enemy lights and jets: two small effect tasks enemies make many times a
// second. A light is a short glow that fades where it was made; a jet is a
// puff that drifts along a velocity while it fades. Both carry only an
// ObjectWork:
//   next-action byte  the type (fade speed and size);
//   spare word        frames lived;
//   angles            (jets) the velocity, three floats in place of the angles;
//   position          the centre;
//   scale x / y / z   intensity (1.0 at creation), fade per frame, size.
//
// Lights are not drawn one by one: each light's display queues a particle,
// and one level-5 draw task "EnemyLightPtclDrawExec" draws the whole queue
// as camera-facing quads in one batch later in the same pass. A light that
// finds the queue full draws itself at once.
#pragma once
#include <cstdint>

#include "port/vx_math.h"
#include "src/enemy/enemy.h"
#include "src/kernel/task.h"

struct EnemyLightParticle {
    uint32_t colour;  // low byte the light type, high byte the alpha
    VxVector position;
};
static_assert(sizeof(EnemyLightParticle) == 16, "EnemyLightParticle is 16 bytes");

constexpr int32_t kEnemyLightQueueSize = 512;
extern EnemyLightParticle EnemyLightParticles[kEnemyLightQueueSize];
extern int32_t EnemyLightParticleCount;
// The draw task while it exists.
extern Task* EnemyLightDrawTask;

// A light at the position: a child of `parent` when given, else a level-3
// task "EnemyLightExecutor". Null when no task or ObjectWork can be had.
Task* CreateEnemyLight(Task* parent, const VxVector* position, int32_t type);
// Intensity 1.0, fade and size by the type, display and empty destructor.
void InitEnemyLight(Task* task);
void EnemyLightExecutor(Task* task);
void DisplayEnemyLight(Task* task);

// A jet at the position drifting by `velocity` per frame; as CreateEnemyLight
// otherwise ("EnemyJetExecutor"). Draws one random number for its size.
Task* CreateEnemyJet(Task* parent, const VxVector* position, int32_t type, const VxVector* velocity);
void InitEnemyJet(Task* task);
void EnemyJetExecutor(Task* task);
void DisplayEnemyJet(Task* task);

// Makes sure the light or the jet texture list is loaded for the stage.
void LoadEnemyLightTextures();
void LoadEnemyJetTextures();
void ReleaseEnemyLightTextures(Task* task);
void ReleaseEnemyJetTextures(Task* task);

// Queues one particle; 1 when queued, 0 when the queue already holds 512.
// Creates the draw task when there is none.
int32_t QueueEnemyLightParticle(int32_t type, const VxVector* position, uint32_t colour);
// The draw task's display: draws and empties the queue.
void DrawEnemyLightParticles(Task* task);
void EnemyLightDrawTaskDestructor(Task* task);

// The particle half-size and the light's own sprite size of a light type.
float EnemyLightHalfSize(int32_t type);
float EnemyLightSize(int32_t type);
float EnemyLightFade(int32_t type);

// The light's own draw, used when the queue is full: one additive sprite of
// the light's size at its position.
void DrawEnemyLightAlone(Task* task);

extern EnemyTexHolder EnemyLightTexHolder;
extern EnemyTexHolder EnemyJetTexHolder;
// The program-data list loader (vxLoadTexlist), replaceable by tests.
extern int32_t (*EnemyLightLoadTexlist)(VxTexlist* list);
// Primitives handed to the vertex stream by light and jet drawing since the
// last reset (a measure of draw calls).
extern uint32_t EnemyLightPrimitiveCount;
