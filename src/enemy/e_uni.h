// E UNI, the round walker: it wanders about its home point, turns back at
// the edge of its home range, a wall or a ledge, and chases a player it sees
// near home. Four satellites circle it: variant 0 four spikes (a four-frame
// motion) on tilted orbits, variant 1 four glowing orbs on a flat orbit that
// spread out while it chases and burst when hit or at a wall. Hitting the body
// destroys it; its satellites end the frame after.
//
// Placement: x scale the variant (cut toward zero; 1 gives the orbs, anything
// else the spikes); z scale widens the home range ((z scale + 80)^2); y angle
// the heading (low byte the group id). The body is dropped to the floor
// below its placement.
//
// ObjectWork use: action the state, next-action the variant (the satellites:
// their index 3 down to 0), flags 0x1000 destroyed (the satellites watch it).
// Satellites: scale x the distance from the body, angles x and y the place on
// the orbit, scale y the spike's animation frame, the byte after the kind
// byte (`character`) the orb's glow counter, `work6` of its EnemyWork the
// orb's texture phase.
//
// Debug output (agreed with the sample demo): "E UNI: destroyed" once when
// the body is destroyed, "E UNI: spike burst" once per spike that bursts.
#pragma once
#include <cstdint>

#include "port/vx_chunk.h"
#include "port/vx_math.h"
#include "port/vx_motion.h"
#include "port/vx_object.h"
#include "src/enemy/enemy.h"
#include "src/kernel/task.h"

struct VxTexlist;

// States (the body's action byte).
constexpr uint8_t kUniLoad = 0;
constexpr uint8_t kUniWalking = 1;
constexpr uint8_t kUniTurning = 2;
constexpr uint8_t kUniChasing = 3;
constexpr uint8_t kUniDestroyed = 4;

constexpr uint16_t kUniDestroyedFlag = 0x1000;

// The load function of the row "E UNI" and the body's exec.
void EnemyUniExec(Task* task);
void DisplayUni(Task* task);
// The satellites' execs and displays.
void EnemyUniSpikeExec(Task* task);
void EnemyUniOrbExec(Task* task);
void DisplayUniSpike(Task* task);
void DisplayUniOrb(Task* task);

// The variant of a placement's x scale: 1 when its whole part is 1, else 0.
int32_t UniVariantOfScale(float scaleX);

// ---- Built-in models ----

// The body trees by variant, their debris lists (null-terminated), the spike
// tree and its four-frame motion, the orb.
VxObject* UniBodyTree(int32_t variant);
VxChunkModel* const* UniDebrisPieces(int32_t variant);
VxObject* UniSpikeTree();
VxMotion* UniSpikeMotion();
VxObject* UniOrbTree();
// Colours as drawn: the bodies by variant, the spike, the orb.
extern const uint8_t kUniBodyColours[2][3];
extern const uint8_t kUniSpikeColour[3];
extern const uint8_t kUniOrbColour[3];

extern EnemyTexHolder UniTexHolder;    // "E_UNITEX"
extern EnemyTexHolder GhoraTexHolder;  // "E_GHORATEX"

// ---- Outside calls ----

// The sounds, score, effects and debris E UNI reaches, gathered so that tests
// can record them in their order.
struct UniOutsideCalls {
    uint8_t (*soundAt)(const VxVector* position, int32_t effect, uint32_t owner, int32_t priority,
                       int32_t volumeOffset);
    void (*countDestructed)(int32_t points);
    int32_t (*spinAttack)(Task* task);
    void (*spawnDebris)(const ObjectWork* object, VxChunkModel* const* models, VxTexlist* texlist);
    Task* (*createBall)(int32_t player, VxObject* model, VxTexlist* texlist, const VxVector* scale,
                        const VxVector* offset);
    void (*explosionParticle)(const VxVector* position, float size);
    void (*snowPowder)(const VxVector* position, const VxVector* velocity, float size);
    void (*debugLine)(const char* line);
};
extern UniOutsideCalls UniCalls;
void ResetUniCalls();
