// Short-lived common character effects: puffs thrown off a character (drawn as
// coloured points), wave ribbons trailing two limb points, muzzle and impact
// flashes (three small burst models) and speed lines around a fast character.
// Each is one level-3 task with its record in the user slot; none keeps a
// pointer to its creator, and each ends by its own counter or when its owner's
// ObjectWork is gone.
#pragma once
#include <cstdint>

#include "port/vx_math.h"
#include "src/kernel/task.h"

struct VxObject;

// The puff record (kept in the task's user slot as the memory manager's block).
struct PowderRecord {
    int8_t owner;
    uint8_t pad;
    int16_t life;
    uint32_t colour;  // ARGB
    VxVector position;
    VxVector velocity;
};
static_assert(sizeof(PowderRecord) == 32, "PowderRecord is 32 bytes");

struct LineRecord {
    int8_t owner;
    uint8_t pad;
    int16_t life;
    uint32_t colour;  // ARGB
    VxVector start;
    VxVector end;
};
static_assert(sizeof(LineRecord) == 32, "LineRecord is 32 bytes");

struct WaveRecord {
    uint8_t state;  // 0 edge A follows limb A, 1 limb B, 2 frozen
    int8_t owner;
    uint16_t age;
    uint32_t colour;  // ARGB
    float burstScale;
    VxVector a0, b0, a1, b1;
};

// `count` "PowderExecute" tasks (none for 0 or less); stops at the first
// allocation failure.
void CreatePowder(const VxVector* position, int32_t count, const VxVector* velocity, int32_t owner);
void PowderExecute(Task* task);
void PowderDisplay(Task* task);

// The two display bytes the ribbons read: while the first is 1 and the second
// 0, a ribbon is drawn in the views below its owner's number before it freezes.
extern uint8_t DisplayFlag1;
extern uint8_t DisplayFlag2;

// Two "WaveExecute" ribbons, one per limb point of the owner.
void CreateWaves(int32_t owner);
void WaveExecute(Task* task);
void WaveDisplay(Task* task);

// Flashes: along a direction (3 frames), a spark (1 frame) and a burst with
// random angles (1 frame).
void CreateGunfireFlash(const VxVector* direction, const VxVector* position);
void CreateGunfireSpark(const VxVector* direction, const VxVector* position);
void CreateGunfireBurst(const VxVector* position);
void GunfireExecute(Task* task);
void GunfireDisplay(Task* task);
// The burst models: 0 A, 1 B, 2 C.
VxObject* BurstObject(int32_t which);

// `count` "LineExecute" tasks around the base point.
void CreateSpeedLines(int32_t owner, int32_t count, const VxVector* base, const VxVector* velocity);
void LineExecute(Task* task);
void LineDisplay(Task* task);
