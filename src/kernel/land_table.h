// The land table records: a stage's land as the data module or stage code
// gives it (native little-endian records with 32-bit pointers). The land
// manager (src/land/land.h) draws and collides them; the sort queue's task
// draws the first entries of a table sorted with the translucent draws
// (src/kernel/vx_sortqueue.h).
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_object.h"

struct VxTexlist;
struct VxMotion;

// One land entry (32 bytes): a bounding sphere around one model node.
struct LandEntry {
    float centreX, centreY, centreZ;
    float radius;
    Ref32<VxObject> object;
    uint32_t reserved;
    uint32_t groups;      // visibility groups; 0 = always eligible
    uint32_t attributes;  // kLand* bits
};

// Land attribute word.
constexpr uint32_t kLandSolid = 0x00000001u;
constexpr uint32_t kLandWater = 0x00002002u;     // any of these bits: water
constexpr uint32_t kLandCollided = 0x00002003u;  // any of these bits: collided
constexpr uint32_t kLandNoPointLights = 0x00008000u;
constexpr uint32_t kLandFogOff = 0x00400000u;
constexpr uint32_t kLandReachFarClip = 0x00800000u;
constexpr uint32_t kLandMoving = 0x08000000u;
constexpr uint32_t kLandRotatedCentre = 0x10000000u;
constexpr uint32_t kLandDrawn = 0x80000000u;
// Material attribute bit: the polygon is hit from both sides.
constexpr uint32_t kLandDoubleSided = 0x00800000u;

// An animated piece of land (20 bytes).
struct LandAnimation {
    float frame;
    float step;
    float frameCount;
    Ref32<VxObject> tree;
    Ref32<VxMotion> motion;
};

// The land table (32 bytes).
struct LandTable {
    int16_t entryCount;
    int16_t visibleCount;  // entries before it are drawn, the rest collided; negative: all both
    int16_t reserved;
    int16_t animationCount;
    uint16_t flags;
    uint16_t textureRefCount;  // managers that have loaded the texture list
    float drawDistance;
    Ref32<LandEntry> entries;
    Ref32<LandAnimation> animations;
    Ref32<const char> textureName;  // texture archive, or null
    Ref32<VxTexlist> texlist;
};

static_assert(sizeof(LandEntry) == 32, "LandEntry is 32 bytes");
static_assert(sizeof(LandTable) == 32, "LandTable is 32 bytes");
static_assert(sizeof(LandAnimation) == 20, "LandAnimation is 20 bytes");
