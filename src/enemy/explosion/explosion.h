// The explosion: three glowing layers that grow and fade over 45 to 180
// frames, with rings of dark smoke at fixed moments. No collision, no damage.
#pragma once
#include <cstdint>

#include "port/vx_math.h"
#include "src/enemy/enemy.h"

struct ExplosionWork {
    uint8_t finished;
    uint8_t kind;  // 0-9
    int16_t time;
    VxVector position;
    float layerSize[5];
    float layerGrowth[5];
    float layerAlpha[5];
};
static_assert(sizeof(ExplosionWork) == 76, "ExplosionWork is 76 bytes");

// A level-3 explosion of kind 0-9 at the position; null when it could not be
// made (nothing is shown).
Task* CreateExplosion(const VxVector* position, int32_t kind);
// Makes sure the explosion's texture list ("E_EXPTEX") is loaded for the stage.
void LoadExplosionTextures();
// The holder's destructor: releases "E_EXPTEX" and empties the holder.
void ReleaseExplosionTextures(Task* task);
void ExplosionExec(Task* task);
void DisplayExplosion(Task* task);
extern EnemyTexHolder ExplosionTexHolder;
