// Stage 22's stackable signal crate ORI (object row 17): a crate that stands
// in stacks and bursts on a signal of its channel (angle z, low five bits, so
// channels 31 and 63 are one) after a delay of 0.6 frames per unit of its
// distance from the signalling object, so that a row of crates goes off like
// a chain. The crates standing on a burst one drop 20 units and land with a
// puff of dust; a crate respawned after its supports burst stands 20 lower
// per recorded drop (the stacked-object registry keeps the drops in its
// placement slot). Bit 0 of angle x: the pieces fall without a floor.
//
// The signal cell (one pointer) is a block in the velocity-work slot; the
// user-work slot holds the floor height below the crate (-1,000,000 until
// measured), the task's second spare word the burst delay. ObjectWork: next-
// action byte the state (0 standing, 1 bursting, 2 gone), the word after the
// flags counts frames, scale y the pending drop, scale z the fall speed.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_math.h"
#include "src/kernel/task.h"

struct CollisionShape;

namespace stg22 {

void LoadSignalCrate(Task* task);  // "ORI"
void SignalCrateExec(Task* task);
void SignalCrateDisplay(Task* task);
void ReleaseSignalCrate(Task* task);

struct SignalCrateWork {
    const VxVector* signal;
};
KORVALE_ASSERT_LAYOUT32(sizeof(SignalCrateWork) == 4, "the crate's signal cell is one pointer");

constexpr uint8_t kCrateStanding = 0, kCrateBursting = 1, kCrateGone = 2;
constexpr float kCrateNoFloor = -1000000.0f;
constexpr float kCrateDelayPerUnit = 0.6f;
constexpr int32_t kCrateScore = 20, kCratePuffs = 14, kCrateClass = 4;
constexpr int32_t kCratePieceRows = 3;
constexpr int32_t kCratePieceCounts[kCratePieceRows] = {16, 4, 4};
extern const CollisionShape kSignalCrateShape;

// The crate's floor height (kCrateNoFloor until measured), burst delay and
// signal.
float SignalCrateFloor(const Task* task);
int32_t SignalCrateDelay(const Task* task);
const VxVector* SignalCrateSignal(const Task* task);

}  // namespace stg22
