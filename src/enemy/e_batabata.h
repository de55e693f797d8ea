// E BATABATA, the swooping flyer: hidden until a player enters its watched
// area, it appears high on one side of its home point, dives along a parabola
// through home, climbs out on the other side and disappears, to swoop again
// 180 frames later. It can be hit only while it swoops.
//
// Placement: x scale R, the half-width of the swoop; y scale H, the height of
// its ends above home; z scale whole part + 60 the watched range, fraction x
// 1000 the area's distance from home along the facing; the swoop heading is
// the y angle with its low byte cleared plus the z angle; the y angle's low
// byte the group id.
//
// ObjectWork use: the word after the flags the frame counter. Flag 0x1000 a
// player in the area.
//
// Debug output (the sample demo's test reads it): "E BATABATA: swoop" once
// per swoop begun, "E BATABATA: destroyed" once when defeated. Texture
// archive "E_BATATEX": entry "enemy_01".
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
constexpr uint8_t kBatabataLoad = 0;
constexpr uint8_t kBatabataHidden = 1;
constexpr uint8_t kBatabataDiving = 2;
constexpr uint8_t kBatabataClimbing = 3;
constexpr uint8_t kBatabataDestroyed = 4;
constexpr uint8_t kBatabataGone = 5;

constexpr uint16_t kBatabataInArea = 0x1000;

// The load function of the row "E BATABATA" and the exec.
void EnemyBatabataExec(Task* task);
void DisplayBatabata(Task* task);

// ---- Built-in bodies ----

VxObject* BatabataModelTree();
VxChunkModel* const* BatabataDebrisPieces();
// Entries 0 flying, 1 climbing away.
const EnemyMotionEntry* BatabataMotionTable();
extern const uint8_t kBatabataBodyColour[3];

extern EnemyTexHolder BatabataTexHolder;  // "E_BATATEX"

// ---- Outside calls ----

// The score and projectiles the flyer reaches, gathered so that tests can
// record them in their order.
struct BatabataOutsideCalls {
    void (*countDestructed)(int32_t points);
    void (*spawnDebris)(const ObjectWork* object, VxChunkModel* const* models, VxTexlist* texlist);
    Task* (*createBall)(int32_t player, VxObject* model, VxTexlist* texlist, const VxVector* scale,
                        const VxVector* offset);
    int32_t (*spinAttack)(Task* task);
};
extern BatabataOutsideCalls BatabataCalls;
void ResetBatabataCalls();
