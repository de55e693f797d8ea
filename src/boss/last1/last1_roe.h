// The first final boss's roe rain and breath smoke, in their waiting form:
// the roe manager keeps its state (the boss's throw state 2 with its timer,
// then finished, state 4; told to end, state 5, it reports finished); the
// breath puffs, bursts and the air current's particles make nothing yet.
#pragma once
#include <cstdint>

#include "port/vx_math.h"

struct Task;
struct BL1SphereRow;

// The manager states.
enum : uint8_t {
    kBL1RoeScatter = 0,
    kBL1RoeWaiting = 1,
    kBL1RoeThrowing = 2,
    kBL1RoeFinishedState = 4,
    kBL1RoeEnding = 5,
};

// A child of the boss (null when it cannot be made). `rows` (may be null) are
// the first `rowCount` body sphere rows the eggs keep out of; `allAround` 1 is
// the last roe attack's mode.
Task* CreateBL1RoeManager(Task* boss, int32_t rowCount, int32_t allAround, const BL1SphereRow* rows);
void BL1RoeManagerExec(Task* task);
// The throw: state 2 with the turn timer.
void BL1RoeStartThrow(Task* manager, int32_t timer);
// Told to end: state 5, step 0.
void BL1RoeEnd(Task* manager);
// 1 when the manager is finished (it is then ended, and in the all-around
// mode the updraft is told to finish); 0 otherwise; 1 without a manager.
int32_t BL1RoeFinished(Task* manager);

// The breath smoke from `point` along `direction` over `travel` (nothing yet).
void SpawnBL1BreathPuff(const VxVector* point, const VxVector* direction, float travel);
void SpawnBL1BreathBurst(const VxVector* point, const VxVector* direction, float travel);
// The air current's particles of a glide segment (none yet).
Task* CreateBL1Tube(Task* segment);
