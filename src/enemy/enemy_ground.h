// Enemy ground, ceiling and wall response. Enemies and enemy projectiles do
// not use the players' physics: after moving themselves each frame they call
// EnemyProbeSurfaces, EnemyCeilingStep, EnemyGroundStep and EnemyWallStep in
// that order. The steps push the enemy out of the ceiling, the ground and the
// walls by a share of the overlap per frame (30 or 35 percent), bounce and damp
// its velocity, tilt it to the slope when asked, stop it at ledges when asked
// and turn it away from the walls it runs into. EnemySquashStep is the
// squash-and-stretch spring a hit starts.
//
// The probe's hits come from the land's surrounding-surfaces query: a
// direction with nothing found keeps found 0 and its +-1,000,000 coordinate,
// so an empty floor lies far below and an empty ceiling far above.
#pragma once

#include "src/enemy/enemy.h"
#include "src/kernel/task.h"

// The probe point = the position + `probeOffset` turned by the object's angles
// (y first, then x, then z); then the nearest surfaces around it.
// `ProbeAllSurfaces` includes the entries the ordinary query skips and sets
// `ProbeOnSpecial` by whether such an entry gave the floor.
void EnemyProbeSurfaces(EnemyWork* enemy, const ObjectWork* object);
// A ceiling below the probe point + `ceilingClearance` stops the upward speed
// and pushes the enemy down by 0.3 of the overlap (`HitCeiling`).
void EnemyCeilingStep(EnemyWork* enemy, ObjectWork* object);
// The edge guard, then the floor: bounce, friction, 0.3 of the overlap up,
// the slope tilt, `groundNormal`, `OnGround`.
void EnemyGroundStep(EnemyWork* enemy, ObjectWork* object);
// The four walls facing the probe push the enemy out by 0.35 of the overlap
// with `wallRadius`; moving into one reflects the speed along its normal
// (scaled by `wallBounce`) and turns the facing by `wallTurnStep`.
void EnemyWallStep(EnemyWork* enemy, ObjectWork* object);
// The spring: scale y follows `squashSpeed` toward 1 (clamped to 0.3 to 1.7),
// scale x = 2 - scale y.
void EnemySquashStep(EnemyWork* enemy, ObjectWork* object);
