// Stage 43's (and stage 53's) hazards: the laser turret "LAZER" and the
// floating meteors "METEOBULLET" and "METEOBULLET2". Load functions run the
// range check first (the slot's range, 168,100 without one).
//
// "LAZER": waits scale y frames, charges its glow (+0.9 a frame to 10), holds
// 10 frames and fires a beam (FireEnemyLaser) from (0, 45, scale x + 15)
// along (0, 0, scale z + 1), both turned by the turret (roll angle z, pitch
// the high byte of angle x, heading angle y; the direction also by the beam
// yaw, the low byte of angle x x 256), then cools for 10 frames and lets its
// glow fall by 1.5 a frame. Its target part (a breakable part) broken by the
// walker wrecks it: pieces, 20 points, state 4 for good; the destroyed flag
// is kept in the placement slot's saved byte, so that a turret loaded again
// starts wrecked, fires nothing and scores nothing.
// Meteors: tumble in place; a hit of the walker's attack flashes them and
// counts once (a three-frame cool-down: hits on following frames count
// once); the fourth hit bursts them (15 fragments, 20 points), a player
// touching one bursts it at once and rumbles player 0's pad (6 / 20).
// "METEOBULLET2" with scale x of at least 1 is large: it bursts after 2 hits
// into 10 fragments; it makes no particles and draws under stage light 3.
#pragma once
#include <cstdint>

#include "port/vx_math.h"
#include "src/kernel/task.h"

namespace stg43 {

// Turret states (ObjectWork byte 0).
enum : uint8_t { kTurretWait = 0, kTurretCharge = 1, kTurretHold = 2, kTurretCool = 3, kTurretDestroyed = 4 };
constexpr float kTurretGlowStep = 0.9f, kTurretGlowTop = 10.0f, kTurretGlowFall = 1.5f;
constexpr int32_t kTurretHoldFrames = 10, kTurretCoolFrames = 10;
constexpr int32_t kTurretScore = 20;
constexpr int32_t kTurretFragments = 12;

constexpr int32_t kMeteorHumEffect = 10, kMeteorHitEffect = 11, kMeteorBurstEffect = 12;
constexpr uint8_t kMeteorCoolDown = 3;
constexpr int32_t kMeteorHits = 4, kMeteorLargeHits = 2;
constexpr int32_t kMeteorFragments = 15, kMeteorLargeFragments = 10;
constexpr int32_t kMeteorRamStrength = 6, kMeteorRamValue = 20;
constexpr int32_t kMeteorScore = 20;
constexpr uint32_t kMeteorParticleColour = 0xFF3020FFu;  // alpha 255, red 48, green 32, blue 255

// The beam's origin and direction of a turret in the world.
void TurretBeam(const ObjectWork* turret, VxVector* origin, VxVector* direction);

void ObjectLaserTurret(Task* task);  // "LAZER"
void LaserTurretExec(Task* task);
void LaserTurretDisplay(Task* task);
void LaserTurretDestructor(Task* task);

void ObjectMeteor(Task* task);   // "METEOBULLET"
void ObjectMeteor2(Task* task);  // "METEOBULLET2"
void Meteor43Exec(Task* task);
void Meteor43Display(Task* task);
// 1 for a "METEOBULLET2" placement that is large (scale x at least 1).
bool Meteor43IsLarge(const Task* task);

}  // namespace stg43
