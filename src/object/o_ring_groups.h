// Triggered ring lines and circles: up to eight rings laid out on a line or a
// circle that appear only once something is switched on, one after another by
// their distance from an origin, as a wave. "PDDRNGL" and "PDDRNGC" wait for a
// slot of the eight-slot pedestal (angle Z & 7); "SWDRNGL" and "SWDRNGC" for a
// switch channel (angle Z & 15). Each ring is a ring object linked back to the
// group; collected rings are remembered in the placement's saved byte (bit
// 7 - i for ring i), and the group is gone for good once all are collected.
//
// Placement: angles X and Y turn the layout; scale X spacing (line) or radius
// (circle) minus 10; scale Y the line's arc height or the circle's extra
// turns; scale Z the count (1-8).
//
// Stage data: none.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_math.h"
#include "src/kernel/task.h"
#include "src/object/o_degring_linear.h"

constexpr uint8_t kTrigRingsWaiting = 0, kTrigRingsAppearing = 1, kTrigRingsPlaced = 2;
constexpr uint32_t kTrigRingAlive = 0x1;
constexpr int32_t kTrigRingsCounterMax = 20000;

// The group's record (176 bytes in the velocity slot).
struct TriggeredRingGroup {
    RingLineEntry entries[8];
    VxVector points[8];
    VxVector origin;
    uint32_t pad;  // the allocation's last word
};
KORVALE_ASSERT_LAYOUT32(sizeof(TriggeredRingGroup) == 176, "TriggeredRingGroup is 176 bytes");
TriggeredRingGroup* TriggeredRingGroupOf(Task* task);

void PedestalRingLine(Task* task);    // "PDDRNGL"
void PedestalRingCircle(Task* task);  // "PDDRNGC"
void SwitchRingLine(Task* task);      // "SWDRNGL"
void SwitchRingCircle(Task* task);    // "SWDRNGC"
void PedestalRingLineExec(Task* task);
void PedestalRingCircleExec(Task* task);
void SwitchRingLineExec(Task* task);
void SwitchRingCircleExec(Task* task);
void TriggeredRingsDisplay(Task* task);
void PedestalRingsDestructor(Task* task);
void SwitchRingsDestructor(Task* task);
