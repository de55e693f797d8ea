// The enemy bomb: a round bomb that enemies lob at the nearest player, drop,
// hold in their hands or set off at once. It falls, bounces with a squash,
// comes to rest, ticks down a fuse that flashes red ever faster and explodes
// into a growing damage sphere with an explosion, sparks, scrap and a rumble.
// Kinds: 0 plain, 1 contact, 2 large, 3 pillar, 4 the ring a monkey holds.
#pragma once
#include <cstdint>

#include "port/vx_math.h"
#include "src/enemy/enemy.h"
#include "src/kernel/task.h"

// Kinds (the ObjectWork next-action byte).
constexpr uint8_t kBombPlain = 0;
constexpr uint8_t kBombContact = 1;
constexpr uint8_t kBombLarge = 2;
constexpr uint8_t kBombPillar = 3;
constexpr uint8_t kBombRing = 4;
// States (the ObjectWork action byte).
constexpr uint8_t kBombFlying = 0;
constexpr uint8_t kBombResting = 1;
constexpr uint8_t kBombExploding = 2;
constexpr uint8_t kBombPillarBlast = 3;
constexpr uint8_t kBombWaiting = 4;
constexpr uint8_t kBombDone = 5;
// Variants of CreateEnemyBomb.
constexpr int32_t kBombLob = 0;
constexpr int32_t kBombDrop = 1;
constexpr int32_t kBombHeld = 2;
constexpr int32_t kBombExplodeNow = 3;
// The held flag of the ObjectWork flags.
constexpr uint16_t kBombHeldFlag = 0x8000;

// A bomb of the kind at the position: a child of `parent` when given, else a
// level-3 task. Kind 4 first chooses: a plain bomb 95 times in 100; else a
// ring held in the hand (variant 2) or a scattered ring (counted in
// `ScatteredRingCount`, src/player/score.h), whose task is returned. Null when no
// task could be had.
Task* CreateEnemyBomb(Task* parent, const VxVector* position, int32_t kind, int32_t variant);
// Collision set, EnemyWork (not for kind 4), velocity and state by variant.
void SetupEnemyBomb(Task* task, int32_t variant);
// Loads "E_BOMTEX" and the explosion's list, whichever is not loaded yet.
void LoadEnemyBombTextures();

void EnemyBombExecutor(Task* task);
void DisplayEnemyBomb(Task* task);
void DisplayRestingBomb(Task* task);

// The red flash of a bomb that has just come to rest, around its draw: with
// `flash` set, the colour override is added to the material colour (red up,
// the rest down) for the draw; then the fog is set again and the draw flags
// and the override put back.
struct BombFlash {
    bool flash;
    uint32_t flags;
    float override[4];
};
BombFlash BeginBombFlash(bool flash);
void EndBombFlash(const BombFlash& saved);
void DisplayContactBomb(Task* task);
void DisplayRingBomb(Task* task);
void DisplayPillarBlast(Task* task);

// The holder of "E_BOMTEX" (slot 13 of the enemy texture holders).
extern EnemyTexHolder EnemyBombTexHolder;
