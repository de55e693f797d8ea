// Ring lines and circles: one placement that stands for up to eight rings laid
// out on a line (optionally rising along a quarter sine) or on a circle. The
// group keeps one child ring (the placed ring's exec) for every ring still to
// be collected, remembers across unloading which were taken (the placement
// slot's saved byte, bit 7 - i for ring i) and is gone for good once all are.
//
// Placement: scale X p1 (spacing or radius, minus 10), scale Y p2 (the line's
// arc height; the circle's extra turns), scale Z p3 (the ring count, 1-8).
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_math.h"
#include "src/kernel/task.h"

// One ring of a group: bit 1 of the flags marks it collected; the child ring
// task while one exists. A child keeps a pointer to its entry (see o_ring.h).
struct RingLineEntry {
    uint32_t flags;
    Task* task;
};
constexpr uint32_t kRingLineCollected = 0x2;

// The group's record (the velocity-work slot).
struct RingGroup {
    RingLineEntry entries[8];
    VxVector positions[8];
};
KORVALE_ASSERT_LAYOUT32(sizeof(RingGroup) == 160, "RingGroup is eight entries and eight positions");

void RingLinear(Task* task);  // load functions of the object-list rows
void RingCircle(Task* task);
void RingGroupExec(Task* task);
void FreeRingGroup(Task* task);  // destructor
// Allocates the record, stores the ring count (1-8, from p3) in the object's
// fourth byte and marks the rings the placement slot's saved byte says were
// collected. Null when the record cannot be allocated.
RingGroup* AllocRingGroup(Task* task);
RingGroup* RingGroupOf(Task* task);
int32_t RingGroupCount(const Task* task);
void CalcRingLinePositions(Task* task);
void CalcRingCirclePositions(Task* task);
