// E AKAHIGE, the hovering gunship: patrols about its home on jets and carries
// three (variant 0) or six (variant 1) missiles on its hull, all launched
// when a player first lies straight ahead; they slide away, home in after 180
// frames and burst on contact, on a hit or after 300 frames of homing. A hit
// missile on the hull brings the gunship down.
//
// Debug output: "E AKAHIGE: launch" once when a gunship launches its
// missiles, "E AKAHIGE: defeated" when one is destroyed.
//
// Placement: scale x the variant 0 or 1 (others 0); scale y + 60 how far it
// may stray, its fraction x 200 the box top; scale z + 60 the sight, its
// fraction x 200 the box bottom; angles X and Z the patrol box (as E PELA's);
// angle Y heading and group id.
#pragma once
#include <cstdint>

#include "src/enemy/enemy.h"
#include "src/kernel/task.h"

struct VxObject;
struct VxChunkModel;

// Gunship states.
constexpr uint8_t kAkahigeLoad = 0;
constexpr uint8_t kAkahigePatrol = 1;
constexpr uint8_t kAkahigeAttack = 2;
constexpr uint8_t kAkahigeDestroyed = 3;
constexpr uint8_t kAkahigeLeaving = 4;

constexpr uint16_t kAkahigeReturnRequest = 0x1000;
constexpr uint16_t kAkahigePlayerNear = 0x2000;
constexpr uint16_t kAkahigeHullHit = 0x4000;
constexpr uint16_t kAkahigeMissileHoming = 0x8000;

// Missile states.
constexpr uint8_t kMissileOnHull = 0;
constexpr uint8_t kMissileLaunched = 1;
constexpr uint8_t kMissileHoming = 2;
constexpr uint8_t kMissileLargeBlast = 3;
constexpr uint8_t kMissileSmallBlast = 4;
constexpr uint8_t kMissileOver = 5;

// The load function and exec of "E AKAHIGE".
void EnemyAkahigeExec(Task* task);
void DisplayAkahige(Task* task);
void AkahigeMissileExec(Task* task);
void DisplayAkahigeMissile(Task* task);

// The variant of a placement's x scale: 1 for 1, else 0.
int32_t AkahigeVariantOfScale(float scaleX);

// The built-in bodies by variant, their debris lists, the missile, and the
// colours as drawn.
VxObject* AkahigeModelTree(int32_t variant);
VxChunkModel* const* AkahigeDebrisPieces(int32_t variant);
VxObject* AkahigeMissileModel();
extern const uint8_t kAkahigeBodyColours[2][3];
extern const uint8_t kAkahigeMissileColour[3];

extern EnemyTexHolder AkahigeTexHolder;  // "E_AKAHIGETEX"

// ---- Outside calls ----

// The sounds, effects and score E AKAHIGE and its missiles reach, gathered so
// that tests can record them in their order (as E PELA's).
struct AkahigeOutsideCalls {
    uint8_t (*soundOnceAt)(const VxVector* position, int32_t effect, uint32_t owner, int32_t volumeOffset,
                           int32_t frames);
    uint8_t (*soundTimedAt)(const VxVector* position, int32_t effect, uint32_t owner, int32_t priority,
                            int32_t volumeOffset, int32_t frames);
    void (*countDestructed)(int32_t points);
    void (*spawnDebris)(const ObjectWork* object, VxChunkModel* const* models, VxTexlist* texlist);
    Task* (*createBall)(int32_t player, VxObject* model, VxTexlist* texlist, const VxVector* scale,
                        const VxVector* offset);
    Task* (*createLight)(Task* parent, const VxVector* position, int32_t type);
    Task* (*createJet)(Task* parent, const VxVector* position, const VxVector* velocity, int32_t type);
    Task* (*createExplosion)(const VxVector* position, int32_t kind);
    void (*createSparks)(const VxVector* position, int32_t count);
    void (*explosionParticle)(const VxVector* position, float size);
    int32_t (*spinAttack)(Task* task);
    int32_t (*playerTouch)(Task* task);
    int32_t (*kind6Hit)(Task* task);
    // The debug output: one short line per event (the demo tests read them).
    void (*debugLine)(const char* line);
};
extern AkahigeOutsideCalls AkahigeCalls;
void ResetAkahigeCalls();
