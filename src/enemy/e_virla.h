// E VIRLA, the hovering gun robot on a rotor. It guards a circle round its
// placement, follows the height of the player it sees, turns toward him and
// fires its weapon: bullet bursts, a charging laser or a capture shot. Some
// types stand, some roam, some first rise (or sink) to the far end of their
// height band once a player comes near.
//
// Debug output (for the demo test): "E VIRLA: state N" when the robot has
// loaded and each time its state changes after (1 standing, 2 roaming, 3
// arriving, 4 destroyed), and "E VIRLA: destroyed" once when it is destroyed.
//
// Placement: x angle bits 0-3 the type (above 9 counts as 0), bit 4 dust at
// the ground, bit 5 bullets without ground checks, bits 8-15 the laser length;
// z angle low byte the shots per burst (bullet types) or its low 16 bits the
// pause (laser types); y angle the heading (low byte the group id); scale x
// the shot speed; scale y the height band (home y to home y + scale y); scale
// z the territory radius - 80.
//
// ObjectWork use: action byte the state, next-action byte the type, byte 3
// (`character`) the shots of the current burst, the 16-bit word after the
// flags (`spare`) the frames since the last weapon cycle. Flags 0x1000
// outside the territory, 0x2000 a player in sight, 0x4000 dust, 0x800 a child
// laser charging, 0x400 a capture shot caught a player.
#pragma once
#include <cstdint>

#include "port/vx_math.h"
#include "port/vx_object.h"
#include "src/enemy/enemy.h"
#include "src/kernel/task.h"

struct VxChunkModel;
struct VxTexlist;
struct KeyAnimation;

// States (the ObjectWork action byte).
constexpr uint8_t kVirlaLoad = 0;
constexpr uint8_t kVirlaStanding = 1;
constexpr uint8_t kVirlaRoaming = 2;
constexpr uint8_t kVirlaArriving = 3;
constexpr uint8_t kVirlaDefeated = 4;
constexpr uint8_t kVirlaLeaving = 5;

constexpr uint16_t kVirlaOutside = 0x1000;
constexpr uint16_t kVirlaSeesPlayer = 0x2000;
constexpr uint16_t kVirlaDust = 0x4000;

// The load function (and exec) of the rows "E VIRLA", "E VIRLA_F", "E VIRLA_N".
void EnemyVirlaExec(Task* task);
void DisplayEnemyVirla(Task* task);
// The destructor of the "E_VIRLATEX" holder.
void ReleaseEnemyVirlaTextures(Task* task);

// The type of a placement's x angle: bits 0-3, above 9 counted as 0.
int32_t VirlaTypeOfAngle(int32_t angleX);

// ---- Built-in body ----

// The nodes of the body tree by role.
enum VirlaNode : int32_t {
    kVirlaNodeBody = 0,
    kVirlaNodeRotor = 1,
    kVirlaNodeEye = 2,
    kVirlaNodeBulletGun = 3,
    kVirlaNodeCaptureGun = 4,
    kVirlaNodeLaserGun = 5,
    kVirlaNodeCount = 6
};
VxObject* VirlaModelTree();
VxObject* VirlaNode(int32_t role);
// The eye's chunk model and its texture animation (a stepped pattern on the
// eye's colour, run at `work5`).
VxChunkModel* VirlaEyeModel();
const KeyAnimation* VirlaEyeAnimation();
// The debris pieces of a weapon group (0 none, 1 laser, 2 capture, 3 bullets),
// null-terminated.
VxChunkModel* const* VirlaDebrisPieces(int32_t group);
int32_t VirlaWeaponGroup(int32_t type);
const EnemyMotionEntry* VirlaMotionTable();
// The body's colour as built (pictures test it), and the guns' colours by
// weapon group 1 to 3 (index 0 unused).
extern const uint8_t kVirlaBodyColour[3];
extern const uint8_t kVirlaGunColours[4][3];

extern EnemyTexHolder VirlaTexHolder;  // "E_VIRLATEX"

// ---- Outside calls (shared with E UZ) ----

// The sounds, pads, score, knock-backs, projectiles, effects and collision
// answers the gun robots reach, gathered so that tests can record them.
struct GunRobotOutsideCalls {
    uint8_t (*holdSoundOnTask)(Task* task, int32_t effect, int32_t volumeOffset);
    uint8_t (*soundAt)(const VxVector* position, int32_t effect, uint32_t owner, int32_t priority,
                       int32_t volumeOffset);
    uint8_t (*sound)(int32_t effect, uint32_t owner, int32_t priority, int32_t volumeOffset);
    void (*vibrate)(int32_t player, int32_t value, int32_t frames, int32_t strength);
    void (*knockBack)(const VxVector* localSpeed, const VxAngle3* angles, int32_t player, int16_t noControlFrames);
    void (*countDestructed)(int32_t points);
    int32_t (*spinAttack)(Task* task);
    void (*fireBullet)(Task* parent, const VxVector* velocity, uint8_t landCheck, const VxVector* position);
    Task* (*createLaser)(Task* parent, const VxVector* position, float length, const VxVector* velocity);
    void (*aimLaser)(Task* parent, const VxVector* position, const VxVector* velocity);
    void (*fireCapture)(Task* parent, const VxVector* position, const VxVector* velocity);
    void (*spawnDebris)(const ObjectWork* object, VxChunkModel* const* models, VxTexlist* texlist);
    Task* (*createBall)(int32_t player, VxObject* model, VxTexlist* texlist, const VxVector* scale,
                        const VxVector* offset);
    Task* (*createJet)(Task* parent, const VxVector* position, int32_t type, const VxVector* velocity);
    Task* (*createLight)(Task* parent, const VxVector* position, int32_t type);
    void (*smokeRing)(const VxVector* centre, float radius, float size, int32_t count);
    // 1 when a player's shape touched the robot this frame.
    int32_t (*playerTouch)(Task* task);
    // 1 when anything touched the robot this frame (`CollisionWasHit`).
    int32_t (*wasHit)(Task* task);
    // The player number of the next pending player hit's task as that task
    // says it (`CollisionNextPlayerHitTask`), -1 without one; the robots
    // check it before use.
    int32_t (*hitPlayerNumber)(Task* task);
    // 1 when something other than a player touched the robot this frame.
    int32_t (*otherTouch)(Task* task);
};
extern GunRobotOutsideCalls GunRobotCalls;
void ResetGunRobotCalls();
