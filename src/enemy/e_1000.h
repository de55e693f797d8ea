// E 1000, the robot gunner with two guns, in two variants chosen by its
// placement: 0 stands and raises its guns when a player comes near, 1 flies
// on jets round its home, chases a player it sees and fires while flying.
//
// Placement: x scale the variant (cut toward zero; others give 0); y scale the
// bullet speed (then 1.0, the flyer's bob height); z scale the ranges
// ((z scale + 60) squared); x angle low byte the volleys per burst (signed; 0
// or less never fires); z angle (signed 16 bits) the frames between bursts
// (at least 60); y angle the heading, its low byte the group id.
//
// ObjectWork use: the next-action byte the variant, the byte after the kind
// byte the volleys of the current burst, the word after the flags the timer.
// Flags 0x1000 return home, 0x2000 a player detected.
//
// Debug output (the sample demo's test reads it): "E 1000: volley" once per
// volley fired, "E 1000: destroyed" once when defeated.
// Texture archive "E_1000TEX": entries "e1000_flame" (the jet flame) and
// "enemy_01".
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
constexpr uint8_t kE1000Load = 0;
constexpr uint8_t kE1000Wait = 1;
constexpr uint8_t kE1000Stand = 2;
constexpr uint8_t kE1000Patrol = 3;
constexpr uint8_t kE1000Attack = 4;
constexpr uint8_t kE1000Destroyed = 5;
constexpr uint8_t kE1000Gone = 6;

constexpr uint16_t kE1000ReturnHome = 0x1000;
constexpr uint16_t kE1000Detected = 0x2000;

// The gunner's own record, hung in the task's user-work slot (freed with the
// task). The muzzles are world positions written by the draw's node callback.
struct E1000Work {
    int16_t wanderCountdown;
    int16_t pad;
    int32_t pitch;  // the body pitch, -0x2800 to 0x2800
    VxVector muzzleA;
    VxVector muzzleB;
};
// No pointer-sized member: the same 32 bytes in every build.
static_assert(sizeof(E1000Work) == 32, "E1000Work is 32 bytes");

// The load function of the row "E 1000" and the exec.
void EnemyE1000Exec(Task* task);
void DisplayEnemyE1000(Task* task);
// The node callback installed for the draw: the guns follow the body pitch
// and report their muzzles, the jet node's matrix is kept for the flame.
void E1000NodeCallback(VxObject* node);

// The gunner's record (null without one).
E1000Work* GetE1000Work(Task* task);

// ---- Built-in bodies ----

// The body tree: the body block with two gun nodes (guns A and B) and a jet
// node below.
VxObject* E1000ModelTree();
VxObject* E1000GunNode(int32_t gun);
VxObject* E1000JetNode();
// The jet-flame model (ten vertices with texture coordinates).
VxChunkModel* E1000FlameModel();
// The null-terminated debris piece list.
VxChunkModel* const* E1000DebrisPieces();
const EnemyMotionEntry* E1000MotionTable();
// The body's colour as drawn, and the flame's.
extern const uint8_t kE1000BodyColour[3];
extern const uint8_t kE1000FlameColour[3];
// The flame's fixed texture-coordinate offsets (u, v) of its ten vertices.
extern const int16_t kE1000FlameUv[10][2];

extern EnemyTexHolder E1000TexHolder;  // "E_1000TEX"

// ---- Outside calls ----

// The sounds, score and projectiles the gunner reaches, gathered so that
// tests can record them in their order.
struct E1000OutsideCalls {
    uint8_t (*holdSoundOnTask)(Task* task, int32_t effect, int32_t volumeOffset);
    void (*countDestructed)(int32_t points);
    void (*fireBullet)(Task* parent, const VxVector* velocity, uint8_t landCheck, const VxVector* position);
    void (*spawnDebris)(const ObjectWork* object, VxChunkModel* const* models, VxTexlist* texlist);
    Task* (*createBall)(int32_t player, VxObject* model, VxTexlist* texlist, const VxVector* scale,
                        const VxVector* offset);
    int32_t (*spinAttack)(Task* task);
};
extern E1000OutsideCalls E1000Calls;
void ResetE1000Calls();
