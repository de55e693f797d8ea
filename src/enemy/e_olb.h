// E OLB, the squat robot on a wheel, in five types chosen by its placement:
//   0 roller (rolls about its home, spots a player, aims and charges with its
//   jets burning, brakes after passing him), 1 the same in its second body
//   (three shapes, its own texture list), 2 stands still, 3 bomber (turns to
//   the nearest player and lobs bombs), 4 slope rider (rolls and charges,
//   slides down steep slopes, throws non-spinning attackers back).
//
// Placement: x scale the type (cut toward zero; outside 0-4 counts as 0); y
// scale the bomber's pause in frames; z scale the territory (sight and near
// ranges (z + 80) squared); x angle low byte the bomber's bomb kind 0-4
// (larger counts as 0); y angle the heading, its low byte the group id (types
// 0-3). The robot is put on the floor below at load.
//
// ObjectWork use: the action byte is the state, the next-action byte the
// type, the byte after the kind byte (`character`) the throw-back guard
// (type 4), the 16-bit word after the flags (`spare`) the timer.
//
// Debug output (the sample demo's test reads it): one line per event, "E OLB:
// spotted" when a roller starts aiming, "E OLB: bomb" when a bomber throws,
// "E OLB: throw back" when the slope rider throws an attacker back, "E OLB:
// defeated" when one is destroyed.
#pragma once
#include <cstdint>

#include "port/vx_chunk.h"
#include "port/vx_math.h"
#include "port/vx_motion.h"
#include "port/vx_object.h"
#include "src/enemy/enemy.h"
#include "src/kernel/task.h"

struct VxTexlist;

// States (the ObjectWork action byte).
constexpr uint8_t kOlbLoad = 0;
constexpr uint8_t kOlbRolling = 1;
constexpr uint8_t kOlbTurning = 2;
constexpr uint8_t kOlbAiming = 3;
constexpr uint8_t kOlbCharging = 4;
constexpr uint8_t kOlbBraking = 5;
constexpr uint8_t kOlbBomber = 6;
constexpr uint8_t kOlbStanding = 7;
constexpr uint8_t kOlbStopping = 8;
constexpr uint8_t kOlbFalling = 9;
constexpr uint8_t kOlbDefeated = 11;

// The load function of the rows "E OLB", "E OLB_F" and "E OLB_N", and the exec.
void EnemyOlbExec(Task* task);
void DisplayEnemyOlb(Task* task);

// The type of a placement's x scale: its whole part when 0 to 4, else 0.
int32_t OlbTypeOfScale(float scaleX);

// The model and motion sets: first (types 0 and 2), second (type 1), bomber
// (type 3), fourth (type 4).
VxObject* OlbModelTree(int32_t type);
const EnemyMotionEntry* OlbMotionTable(int32_t type);
// The null-terminated debris piece list of a type.
VxChunkModel* const* OlbDebrisPieces(int32_t type);
// The wheel of a type's tree. Its key animation, evaluated at the wheel angle
// before each draw, steps the blue byte of the wheel's colour through 0x30 to
// 0xAF, one step per 256 units of the angle (so the shade runs round as the
// wheel turns).
VxChunkModel* OlbWheelModel(int32_t type);
// The main body block's colour by set (first, second, bomber, fourth), as
// drawn; pictures test them.
extern const uint8_t kOlbBodyColours[4][3];

extern EnemyTexHolder OlbTexHolder;     // "E_OLBTEX"
extern EnemyTexHolder OlbAltTexHolder;  // "E_T_OLBTEX" (type 1)
// The two holders' destructors.
void ReleaseEnemyOlbTextures(Task* task);
void ReleaseEnemyOlbAltTextures(Task* task);

// ---- Outside calls ----

// The effects, sounds, pads, score and projectiles E OLB reaches, gathered so
// that tests can record them in their order.
struct OlbOutsideCalls {
    uint8_t (*soundAt)(const VxVector* position, int32_t effect, uint32_t owner, int32_t priority,
                       int32_t volumeOffset);
    // The charge sound held on the task.
    uint8_t (*holdOnTask)(Task* task, int32_t effect, int32_t volumeOffset);
    void (*stopOwner)(uint32_t owner);
    void (*vibrate)(int32_t player, int32_t value, int32_t frames, int32_t strength);
    void (*knockBack)(const VxVector* localSpeed, const VxAngle3* angles, int32_t player, int16_t noControlFrames);
    void (*countDestructed)(int32_t points);
    Task* (*createBomb)(Task* parent, const VxVector* position, int32_t kind, int32_t variant);
    Task* (*createJet)(Task* parent, const VxVector* position, int32_t type, const VxVector* velocity);
    void (*spawnDebris)(const ObjectWork* object, VxChunkModel* const* models, VxTexlist* texlist);
    Task* (*createBall)(int32_t player, VxObject* model, VxTexlist* texlist, const VxVector* scale,
                        const VxVector* offset);
    // 1 when the task's hit came from a spin attack (the score doubles).
    int32_t (*spinAttack)(Task* task);
    // The player number of the collision's last partner, or -1 without one.
    int32_t (*lastPartnerPlayer)(Task* task);
    // 1 when the collision touched something of class 4 this frame.
    int32_t (*touchedClass4)(Task* task);
    void (*debugLine)(const char* line);
};
extern OlbOutsideCalls OlbCalls;
void ResetOlbCalls();
