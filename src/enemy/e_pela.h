// E PELA, the flying carrier: cruises on jets about its home, bobbing, and
// carries small mines (src/enemy/e_pela_mine.h) that it lets go when a player
// first lies straight ahead; type 3 carries none and fires three lasers.
//
// Debug output (the sample demo's test reads the first): "E PELA: release"
// once when a carrier lets its mines go, "E PELA: lasers" when type 3 fires,
// "E PELA: defeated" when one is destroyed.
//
// Placement: scale x the type 0-3 (others 0); scale y the leash radius - 60
// (type 3: the shot speed), its fraction x 200 the patrol box's top above
// home; scale z the territory - 60, its fraction x 200 the box's bottom below
// home; angle X the box in x (high byte x 2 centre, low byte x 2 half width;
// type 3: the low byte the laser length); angle Z the box in z (type 3: the
// low 16 bits the pause between volleys); angle Y heading and group id.
#pragma once
#include <cstdint>

#include "src/enemy/enemy.h"
#include "src/kernel/task.h"

struct VxObject;
struct VxChunkModel;

// ObjectWork actions.
constexpr uint8_t kNamieLoad = 0;
constexpr uint8_t kNamiePatrol = 1;
constexpr uint8_t kNamieAttack = 2;
constexpr uint8_t kNamieDefeated = 3;
constexpr uint8_t kNamieLeaving = 4;

constexpr uint16_t kNamieLaserCharging = 0x0800;
constexpr uint16_t kNamieReturnRequest = 0x1000;
constexpr uint16_t kNamiePlayerInSight = 0x2000;
constexpr uint16_t kNamieCarrierDown = 0x4000;
constexpr uint16_t kNamieAttackOver = 0x8000;

// The load function and exec of "E PELA", "E PELA_F" and "E PELA_N".
void EnemyNamieExec(Task* task);
void DisplayEnemyNamie(Task* task);

// The type of a placement's x scale: its whole part when 0 to 3, else 0.
int32_t NamieTypeOfScale(float scaleX);
// The number of mines a type carries (0: 3, 1: 6, 2: 9, 3 and others: 0).
int32_t NamieMineCount(int32_t type);

// The built-in model trees by type, their debris piece lists, and the body
// colour of each type as drawn.
VxObject* NamieModelTree(int32_t type);
VxChunkModel* const* NamieDebrisPieces(int32_t type);
extern const uint8_t kNamieBodyColours[4][3];

extern EnemyTexHolder NamieTexHolder;  // "E_NAMITEX"
// The holder's destructor.
void ReleaseEnemyNamieTextures(Task* task);

// ---- Outside calls ----

// The sounds, effects, score and projectiles E PELA and its mines reach,
// gathered so that tests can record them in their order.
struct NamieOutsideCalls {
    uint8_t (*soundOnceAt)(const VxVector* position, int32_t effect, uint32_t owner, int32_t volumeOffset,
                           int32_t frames);
    uint8_t (*soundOnce)(int32_t effect, uint32_t owner, int32_t frames);
    void (*countDestructed)(int32_t points);
    void (*spawnDebris)(const ObjectWork* object, VxChunkModel* const* models, VxTexlist* texlist);
    Task* (*createBall)(int32_t player, VxObject* model, VxTexlist* texlist, const VxVector* scale,
                        const VxVector* offset);
    Task* (*createLight)(Task* parent, const VxVector* position, int32_t type);
    Task* (*createJet)(Task* parent, const VxVector* position, const VxVector* velocity, int32_t type);
    Task* (*createLaser)(Task* parent, const VxVector* position, float length, const VxVector* velocity);
    Task* (*createExplosion)(const VxVector* position, int32_t kind);
    void (*createSparks)(const VxVector* position, int32_t count);
    void (*explosionParticle)(const VxVector* position, float size);
    int32_t (*spinAttack)(Task* task);
    // 1 when a player (or an object naming one) touched the task this frame.
    int32_t (*playerTouch)(Task* task);
    // 1 when the task's next class-1 partner is an object of kind 6.
    int32_t (*kind6Hit)(Task* task);
    // The debug output: one short line per event (the demo tests read them).
    void (*debugLine)(const char* line);
};
extern NamieOutsideCalls NamieCalls;
void ResetNamieCalls();
