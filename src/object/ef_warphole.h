// The warp hole: a star-like field of 254 points that swirl into (mode 0) or
// out of (mode 1) a centre, owned by one task "WpHoleExec" (level 3). An
// object that owns it creates it and may write its glow level; the hole lives
// until its range check or its owner frees it.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_math.h"
#include "src/kernel/task.h"

struct VxTexlist;

constexpr int32_t kWarpHolePoints = 254;

// The record (held in the task's aux work slot): the points, their
// countdowns, the count and the owner's slot (or null).
struct WarpHoleRecord {
    VxVector* points;
    uint16_t* countdowns;
    int32_t count;
    Task** ownerSlot;
    uint32_t spare;
};
KORVALE_ASSERT_LAYOUT32(sizeof(WarpHoleRecord) == 20, "WarpHoleRecord is 20 bytes");

// The hole's radius and point size (the task's user work).
struct WarpHoleSizes {
    float radius;
    float pointSize;
};

// Seeds one point for radius R: length L = 0.07 R + R x (rand with flags bit
// 1, else 0.8 + 0.2 rand), turned by two random angles; the countdown is the
// frames a point shrinking by 0.96 needs to reach 0.07 R (1..65000); with
// flags bit 0 the point starts at that inner end.
void SeedWarpHolePoint(VxVector* point, uint16_t* countdown, float radius, int32_t flags);

// Makes the hole at the position: null when it is out of range at once or an
// allocation fails (nothing is left then). Stores the task in the owner's slot.
Task* CreateWarpHole(int32_t mode, const VxVector* position, float radius, float pointSize, Task** ownerSlot);
void WpHoleExec(Task* task);
void DrawWarpHole(Task* task);
void FreeWarpHole(Task* task);

// The hole's pieces (null without them).
WarpHoleRecord* WarpHoleOf(Task* task);
WarpHoleSizes* WarpHoleSizesOf(Task* task);
// The glow level, 0..1, that the owner writes (the task's last word).
float WarpHoleGlow(const Task* task);
void SetWarpHoleGlow(Task* task, float glow);
// The matrix one exec applies to the points for the mode.
void WarpHoleStepMatrix(int32_t mode, VxMatrix* out);

// The glow's texture list ("sikake_33_128"); Assign takes it from a loaded list.
VxTexlist* WarpHoleGlowTexlist();
void AssignWarpHoleGlowTexture(const VxTexlist* loaded);
