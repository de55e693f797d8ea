// A cloud of floating specks that hangs in the water round the point between
// player 0 and the camera: the specks are kept relative to that centre and
// drift with a slow swirl; one that leaves the sphere comes back near its
// rim. Stages that show such a cloud keep their own record and task; these
// are the step and the draw they share.
#pragma once
#include <cstdint>

#include "port/vx_math.h"

struct ObjectWork;
struct VxTexlist;

// The swirl's strength at a frame: the sum of the three sines' rows.
float SpeckCloudSway(uint32_t frame);

// One step: the centre (the ObjectWork's position) moves to the midpoint and
// the specks take the opposite step; while the action byte is 0 (shown) they
// also drift with the swirl of the frame, and one outside the radius comes
// back at a random point just inside it.
void StepSpeckCloud(ObjectWork* o, VxVector* specks, int32_t count, uint32_t frame, float radius);

// How a stage draws its cloud: the texture list (the first texture; null
// leaves the current one), the billboards' half size and colour, and
// whether the list's blend bits are set first.
struct SpeckCloudLook {
    VxTexlist* texlist;
    float halfSize;
    uint32_t colour;
    bool setBlend;
};
// Draws the specks as billboards round the centre with the fog off (it is
// turned back on after).
void DrawSpeckCloud(const VxVector& centre, const VxVector* specks, int32_t count, const SpeckCloudLook& look);
