// Sight, range and turning services shared by enemies: whether a player is
// in sight or near, the yaw toward a point and turns limited to `turnStep`,
// leashes that keep an enemy near its `home`, a random wander point, turns
// from an enemy's own frame into the world, and the pointing of a shot at the
// nearest player with limited pitch and yaw.
//
// Angles are 16-bit; yaw 0 faces +x and yaw 0x4000 faces -z. The yaw from a
// position toward a point is trunc(atan2(dx, dz) x 65536 / 2 pi) - 0x4000; the
// services keep it (in `targetAngle` and in the facing) as an unsigned 16-bit
// value. The services read the players' state, write only the fields each one
// names, and leave the matrix stack as they found it.
#pragma once
#include <cstdint>

#include "port/vx_math.h"
#include "src/enemy/enemy.h"
#include "src/kernel/task.h"

// ObjectWork flags the services read and write.
constexpr uint16_t kEnemyReturnHome = 0x1000;  // set by UpdateReturnRequest
constexpr uint16_t kEnemyPlayerNear = 0x2000;  // set by the enemy itself

// ---- Sight and range (all 0 while a mini event plays or the stage is cleared) ----

// 1 or 2 (player 0 or 1, plus one) for the first player, in the order 0, 1,
// inside `nearRange2` (3D) or inside `sightRange2` and within `sightAngle` of
// the facing; 0 when none. Missing players are skipped.
int32_t FindPlayerInSight(const EnemyWork* enemy, const ObjectWork* object);
// 1 when player 0 lies horizontally inside `nearRange2` of the position, 2
// when player 1 does (player 1 wins when both do), else 0.
int32_t FindPlayerNear(const EnemyWork* enemy, const ObjectWork* object);
// As FindPlayerNear, measured from `home`.
int32_t FindPlayerNearHome(const EnemyWork* enemy);
// As FindPlayerNear, measured from `home` plus `homeOffset` (x and z).
int32_t FindPlayerNearArea(const EnemyWork* enemy);
// The squared 3D distance between the player and the object; 0 for a player
// that does not exist (and, as every test here, during a mini event).
float PlayerDistanceSquared(int32_t player, const ObjectWork* object);
// 1 when the point projects through the current matrix to screen x 0 to 640
// and y 0 to 400 (640 x 480 units, both ends included), else 0.
int32_t IsPointOnScreen(const VxVector* point);

// ---- Yaw and turning ----
// Each "angle" service writes `targetAngle` and returns |s16(facing -
// targetAngle)|; each "turn" service calls it, turns the facing by at most
// `turnStep` toward it and returns the same difference.
uint16_t AngleToTarget(const ObjectWork* object, EnemyWork* enemy);
uint16_t TurnToTarget(EnemyWork* enemy, ObjectWork* object);
uint16_t AngleToHome(const ObjectWork* object, EnemyWork* enemy);
uint16_t TurnToHome(EnemyWork* enemy, ObjectWork* object);
// Toward the player's position. A player that does not exist is not read:
// `targetAngle` becomes the facing (the turn then keeps it) and 0 is returned.
uint16_t AngleToPlayer(const ObjectWork* object, int32_t player, EnemyWork* enemy);
uint16_t TurnToPlayer(EnemyWork* enemy, int32_t player, ObjectWork* object);
// Nothing while frozen; the return-home request turns toward `home`, else the
// player-near flag turns toward the nearest player (0 or 1).
void TurnByRequest(ObjectWork* object, EnemyWork* enemy);

// ---- Leashes ----
// When the position lies `radius` or more from `home` (3D), its x and z are
// put on that sphere along the direction from `home`; y is kept.
void LeashToHome(const EnemyWork* enemy, ObjectWork* object, float radius);
// The same in the horizontal plane.
void LeashToHomeFlat(ObjectWork* object, const EnemyWork* enemy, float radius);
// Beyond `float1` of `home` the return-home request is set for 90 to 209
// frames (`work5`); inside, `work5` counts down and the request ends once it
// has run out. Nothing while frozen.
void UpdateReturnRequest(EnemyWork* enemy, ObjectWork* object);
// Walks by `velocity` (held in the facing frame, x clamped to 0.1 to 0.4) at
// `home`'s height, then leashes to `float1`; with |`float1`| below 10 it only
// keeps the height. Nothing while frozen.
void MoveInFacingFrame(EnemyWork* enemy, ObjectWork* object);

// ---- Points ----
// `target` = a random point near `home` (within a tenth of the near range
// each way), `targetAngle` the yaw toward it.
void RandomWanderPoint(EnemyWork* enemy, const ObjectWork* object);
// `target` = the player's position plus one of four offsets (slots 0 to 3)
// turned by the camera's yaw. Nothing for a player that does not exist.
void SetTargetAroundPlayer(int32_t player, int32_t slot, EnemyWork* enemy);
// The watched area from the fraction of scale z (x 1000): `homeOffset` that
// far ahead of `home` (or behind it), scale z keeping its whole part.
void DecodeAreaOffset(ObjectWork* object, EnemyWork* enemy);
void DecodeAreaOffsetBehind(ObjectWork* object, EnemyWork* enemy);
// In place: the point turned about y by the facing and moved to the position;
// the vector only turned.
void LocalToWorldPoint(const ObjectWork* object, VxVector* point);
void LocalToWorldVector(const ObjectWork* object, VxVector* vector);
// The same with all three angles: turned about y first, then x, then z.
void LocalToWorldPoint3(const ObjectWork* object, VxVector* point);
void LocalToWorldVector3(const ObjectWork* object, VxVector* vector);

// ---- Pointing at the nearest player ----
// Turns the vector (in place) by the pitch and yaw toward the nearest
// player's centre seen from `from`: the pitch within +-6144, the yaw within
// 2048 of the facing. The object is not changed. Without a player the yaw is
// the facing and the pitch 0.
void AimShotAtPlayer(const VxVector* from, const ObjectWork* object, VxVector* vector);
// A player's centre: the world centre of its first collision shape, or its
// position when it has none.
VxVector EnemyPlayerCentre(const ObjectWork* player);
// As AimShotAtPlayer from the object's position, the pitch within 1024 of its
// x angle and the yaw within 256 of its facing; the object takes the pitch
// and yaw, and `out` the muzzle direction (2.4, 0, 0) turned by them.
void TurnAimToPlayer(ObjectWork* object, VxVector* out);
