// Stage 18's solid props, pots and the pool:
// - solid props ("PALM", "CANOE", "CHIN", "CHIN2", "CHIN3", "SHELF"): a land
//   object from the prop's template at k = scale x + 1, solid while a player
//   is within its near radius;
// - the stake ("STAKE"): a collision pole;
// - the breakable pot ("TSUBO"): broken by the diggers' and punchers' attacks
//   into six pieces; broken, it stays broken (its slot's saved byte 1);
// - the small pot ("MINITSUBO"): carried and thrown through the common
//   carriable exec;
// - the pool ("POOL"): a rim of four boxes scaled by k in x and z (not in
//   height), a floor child with a land object, a basin and a water surface.
#pragma once
#include <cstdint>

#include "src/kernel/task.h"

struct CollisionShape;

namespace stg18 {

enum class PropKind : uint8_t { Palm, Canoe, Chin, Chin2, Chin3, Shelf };
constexpr int32_t kPropKindCount = 6;
// The near radius of a prop kind for size k.
float PropNearRadius(PropKind kind, float k);
// The dynamic-collision attribute of a prop kind.
uint32_t PropAttribute(PropKind kind);

constexpr int32_t kPotSound = 7, kPotSoundVolume = 25;
constexpr int32_t kPotPieceCount = 6;
constexpr uint8_t kPotWhole = 0, kPotBroken = 1;
constexpr int32_t kPoolRimBoxes = 4;

void ObjectPalm_stg18(Task* task);
void ObjectCanoe(Task* task);
void ObjectChin(Task* task);
void ObjectChin2(Task* task);
void ObjectChin3(Task* task);
void ObjectShelf(Task* task);
void PropExec(Task* task);
void PropDisplay(Task* task);

void ObjectStake(Task* task);
void StakeDisplay(Task* task);

void ObjectTsubo_stg18(Task* task);
void ObjectTsuboExec_stg18(Task* task);
void ObjectTsuboDisplay_stg18(Task* task);
void BreakTsubo(Task* task);

void ObjectMiniTsubo(Task* task);
void MiniTsuboDisplay(Task* task);

void ObjectPool(Task* task);
void PoolDisplay(Task* task);
void PoolWaterDisplay(Task* task);
void ObjectPoolFloorExec(Task* task);
// The rim's four boxes for size k (centres x, z and half sizes x, z times k).
void PoolRimShapes(float k, CollisionShape out[kPoolRimBoxes]);

}  // namespace stg18
