// E SARU, the monkey: it runs round a circle about its home point, hopping,
// now and then turning round. A variant-0 monkey that sees a player near
// stops, faces the nearest player and throws bombs of its placement's kind;
// with large bombs it raises the bomb overhead and either throws it or blows
// itself up with it. A thrown bomb that hurts a player makes it laugh.
// Variants 1 and 2 only run their circle.
//
// Placement: x scale the variant (cut toward zero; 0 to 2, others 0); x angle
// bits 8-11 raise dust when hopping, bits 12-15 drop to the floor below
// first, low byte the bomb kind (variant 0; 0 to 4, others 0); z angle low
// 16 bits the delay before each throw; y scale widens the circle (radius
// y scale + 40); z scale the sight ((z scale + 80)^2).
//
// ObjectWork use: action the state, next-action the variant, flags 0x1000 a
// player near, 0x2000 a bomb held, `spare` the frame counter. The task's
// second spare word remembers the bomb last held or thrown; the monkey drops
// that reference whenever the bomb ends (frozen or not), so it never reads a
// freed bomb.
//
// Debug output (agreed with the sample demo): "E SARU: throw" once per bomb
// thrown, "E SARU: laugh" when a thrown bomb hurt a player, "E SARU:
// destroyed" once when destroyed.
#pragma once
#include <cstdint>

#include "port/vx_chunk.h"
#include "port/vx_math.h"
#include "port/vx_motion.h"
#include "port/vx_object.h"
#include "src/enemy/enemy.h"
#include "src/kernel/task.h"

struct VxTexlist;

// States (the action byte).
constexpr uint8_t kSaruLoad = 0;
constexpr uint8_t kSaruCircling = 1;
constexpr uint8_t kSaruAttacking = 2;
constexpr uint8_t kSaruCirclingOnly = 3;
constexpr uint8_t kSaruDestroyed = 4;

constexpr uint16_t kSaruPlayerNear = 0x1000;
constexpr uint16_t kSaruHolding = 0x2000;

// The load function of the row "E SARU" and its exec.
void EnemySaruExec(Task* task);
void DisplaySaru(Task* task);
// The monkey's destructor: the common enemy destructor, and the remembered
// bomb let go of.
void EnemySaruDestructor(Task* task);

// The variant of a placement's x scale: its whole part when 0 to 2, else 0.
int32_t SaruVariantOfScale(float scaleX);
// The bomb the monkey remembers (null when none).
Task* SaruRememberedBomb(const Task* task);

// ---- Built-in model ----

VxObject* SaruModelTree();
// The hand node of the tree (its motion gives the held bomb's point).
VxObject* SaruHandNode();
const EnemyMotionEntry* SaruMotionTable();
VxChunkModel* const* SaruDebrisPieces();
extern const uint8_t kSaruBodyColour[3];

extern EnemyTexHolder SaruTexHolder;  // "E_SARUTEX"

// ---- Outside calls ----

struct SaruOutsideCalls {
    Task* (*createBomb)(Task* parent, const VxVector* position, int32_t kind, int32_t variant);
    Task* (*createTobitiri)(const VxVector* position, int32_t heading);
    void (*addScatteredRing)();
    uint8_t (*sound)(int32_t effect, uint32_t owner, int32_t priority, int32_t volumeOffset);
    void (*countDestructed)(int32_t points);
    int32_t (*spinAttack)(Task* task);
    void (*spawnDebris)(const ObjectWork* object, VxChunkModel* const* models, VxTexlist* texlist);
    Task* (*createBall)(int32_t player, VxObject* model, VxTexlist* texlist, const VxVector* scale,
                        const VxVector* offset);
    void (*smokePuff)(const VxVector* position, const VxVector* velocity, float size);
    void (*debugLine)(const char* line);
};
extern SaruOutsideCalls SaruCalls;
void ResetSaruCalls();
