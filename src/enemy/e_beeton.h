// E BEETON, the flying beetle gunship: hidden until a player enters its
// watched area, then it flies in along its heading to its home point, hovers
// there bobbing, turns to the nearest player and fires bursts of bullets;
// when the players leave it turns back to its heading and flies away. Two
// exhaust jets trail from its engines while it is active.
//
// Placement: x angle low byte the shots per burst (0 never fires); z angle
// low 16 bits the frames between bursts (at least 60); y angle high byte the
// heading, low byte the group id; x scale how far behind its home it starts;
// y scale the extra range kept while it attacks (then 1.0, the bob height);
// z scale whole part + 60 the watched range, fraction x 1000 the area's
// offset along the facing.
//
// A placement needs a positive x scale: the beetle reaches home when its
// distance to home falls below its speed, which a start at home (0) or beyond
// it (negative) never gives, and it then flies on along its heading.
//
// ObjectWork use: the next-action byte the countdown between the shots of a
// burst, the byte after the kind byte the shots of the current burst, the
// word after the flags the frame counter. Flag 0x1000 a player in range.
//
// Debug output (the sample demo's test reads it): "E BEETON: burst" once per
// burst begun (its first shot), "E BEETON: destroyed" once when defeated.
// Texture archive "E_BEETONTEX": entry "enemy_01".
#pragma once
#include <cstdint>

#include "port/vx_chunk.h"
#include "port/vx_math.h"
#include "port/vx_motion.h"
#include "port/vx_object.h"
#include "src/enemy/enemy.h"
#include "src/kernel/task.h"

struct VxTexlist;

// ObjectWork actions.
constexpr uint8_t kBeetonLoad = 0;
constexpr uint8_t kBeetonHidden = 1;
constexpr uint8_t kBeetonFlyingIn = 2;
constexpr uint8_t kBeetonAttacking = 3;
constexpr uint8_t kBeetonLeaving = 4;
constexpr uint8_t kBeetonDestroyed = 5;
constexpr uint8_t kBeetonGone = 6;

constexpr uint16_t kBeetonInRange = 0x1000;

// The exhaust record in the task's user-work slot (a tagged block freed with
// the task): the two exhaust points and their velocities in the world,
// written while the beetle is drawn.
struct BeetonExhaust {
    VxVector point[2];
    VxVector velocity[2];
};
// No pointer-sized member: the same 48 bytes in every build.
static_assert(sizeof(BeetonExhaust) == 48, "the exhaust record is 48 bytes");

// The load function of the row "E BEETON" and the exec.
void EnemyBeetonExec(Task* task);
void DisplayBeeton(Task* task);
// The beetle's exhaust record (null without one).
BeetonExhaust* GetBeetonExhaust(Task* task);

// ---- Built-in bodies ----

VxObject* BeetonModelTree();
VxChunkModel* const* BeetonDebrisPieces();
// Entries 0 idle, 1 arriving, 2 aiming, 3 leaving.
const EnemyMotionEntry* BeetonMotionTable();
extern const uint8_t kBeetonBodyColour[3];

extern EnemyTexHolder BeetonTexHolder;  // "E_BEETONTEX"

// ---- Outside calls ----

// The score, projectiles and jets the beetle reaches, gathered so that tests
// can record them in their order.
struct BeetonOutsideCalls {
    void (*countDestructed)(int32_t points);
    void (*fireBullet)(Task* parent, const VxVector* velocity, uint8_t landCheck, const VxVector* position);
    void (*spawnDebris)(const ObjectWork* object, VxChunkModel* const* models, VxTexlist* texlist);
    Task* (*createBall)(int32_t player, VxObject* model, VxTexlist* texlist, const VxVector* scale,
                        const VxVector* offset);
    Task* (*createJet)(Task* parent, const VxVector* position, int32_t type, const VxVector* velocity);
    int32_t (*spinAttack)(Task* task);
};
extern BeetonOutsideCalls BeetonCalls;
void ResetBeetonCalls();
