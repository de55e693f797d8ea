// Rings: the placed ring "RING", the hidden ring "SG_RING" that only a player
// with the sunglasses sees, the scattered ring "Tobitiri" that flies out of a
// hit player (or out of a ring whose floor vanished), the collect sparkle, the
// shield magnet, and the one ring-model task that draws every ring from one
// list in one pass with three levels of detail and a floor-mark pass.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_math.h"
#include "port/vx_object.h"
#include "src/kernel/task.h"

struct VxChunkModel;

// A ring's own record (the aux-work slot; freed by `ReleaseRing`).
struct RingWork {
    float spin;          // degrees (scattered rings)
    float restHeight;    // scattered rings: the floor when the flight ended
    int32_t frozenBorn;  // the freeze byte at creation (scattered rings)
    uint32_t flags;      // bit 0: hangs in mid-air, never looks for a floor
};
static_assert(sizeof(RingWork) == 16, "RingWork is 16 bytes");

// The scattered ring's floor record (user-work slot).
struct TobitiriFloor {
    float floor;      // along the gravity axis
    float countdown;  // to the next floor scan
};

// The draw record of one ring.
struct RingModel {
    VxObject object;  // flag bit 3 hidden; model = alive marker; sibling = next record
    VxAngle3 floorAngles;
    float floorHeight;  // kNoFloorMark (either sign) = none
};
KORVALE_ASSERT_LAYOUT32(sizeof(RingModel) == 68, "RingModel is 68 bytes");
constexpr uint32_t kRingModelHidden = 0x8;

// The ring-model list.
extern RingModel* RingModelHead;
extern uint8_t RingModelsDirty;
extern Task* RingModelTask;

// The floor-phase counter (0..8).
extern int32_t RingFloorPhase;

// Bit p while player p sees hidden objects; the show-hidden flag draws them in
// every view.
extern uint8_t HiddenObjectMask;
extern uint8_t ShowHiddenObjects;

// The ring models the data gives (near, middle, far, the floor mark, and the
// hidden ring's model); null draws nothing.
extern VxChunkModel* RingLodModels[3];
extern VxChunkModel* RingFloorMarkModel;
extern VxChunkModel* HiddenRingModel;

// State values.
constexpr uint8_t kRingStart = 0, kRingIdle = 1, kRingLineChild = 2, kRingGone = 3;
constexpr uint8_t kTobitiriNew = 0, kTobitiriFlying = 1, kTobitiriResting = 2, kTobitiriExpired = 3,
                  kTobitiriCollected = 4;

void Ring(Task* task);
void SGRing(Task* task);
void DisplaySGRing(Task* task);
void Tobitiri(Task* task);
// The ring-loss hook's default: the hit player loses every ring, up to 20 fly
// out; a player without rings dies unless it is a walker.
void ScatterPlayerRings(int32_t player);
// A scattered ring at the position with the heading (angle units); null when
// it cannot be made.
Task* CreateTobitiri(const VxVector* position, int32_t heading);
void SpawnRingCollectSparkle(Task* ring);
int32_t AttractRingToPlayer(Task* ring);
int32_t GetGravityAxis(const VxVector* gravity);

RingModel* AllocRingModel();
void CreateRingModelTask();
void RingModelExec(Task* task);
void DisplayRingModels(Task* task);
void DisplayRingFloorMarks(Task* task);
void FreeRingModels(Task* task);
void ReleaseRing(Task* task);

// Ring-line children (see o_degring_linear.h). The link lives in the ring's
// velocity-work slot, which the ring does not own; only these read or write it.
struct RingLineEntry;
// The entry of a linked child, else null.
RingLineEntry* RingLineLinkOf(Task* ring);
// Links a ring not yet started (state 0) to the entry and makes it a line
// child (state 2): the entry names the ring, the ring's destructor clears it.
void LinkRingToLine(Task* ring, RingLineEntry* entry);
// Drops the link (the entry is left as it is).
void UnlinkRingFromLine(Task* ring);

// The ring's record and model (null when absent).
RingWork* RingWorkOf(Task* ring);
RingModel* RingModelOf(Task* ring);
