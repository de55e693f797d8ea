// "UGOKIDAI": the moving stone platform of the golem arenas. It bobs on a
// cosine (dipping up to twice its depth below its placed height and back),
// carries whoever stands on it and draws a ground shade that stays at its
// placed height.
//
// Placement: Z angle low byte mod 6 the kind (0 and 3 the first shape, 1 and 4
// the second, 2 and 5 the third); X angle the bob speed in angle units a
// frame; Y angle low byte x 256 the phase, high byte the yaw; scale z the bob
// depth; scale x the width factor (the solid's X and Z scale are
// (scale x + 1) x 1.1).
#pragma once
#include <cstdint>

#include "port/vx_math.h"
#include "src/kernel/task.h"

struct LandObjectNode;
struct VxObject;
struct VxTexlist;

// The platform's record in its task's user-work slot (its own block).
struct UgokidaiWork {
    VxVector base;  // placed position
    int32_t kind;   // 0-5
    int32_t bobSpeed;
    int32_t phase;
    int32_t yaw;
    float depth;
    float width;  // the solid's X and Z scale
    LandObjectNode* land;
};
static_assert(sizeof(UgokidaiWork) == 40 || sizeof(void*) != 4, "UgokidaiWork keeps its 32-bit layout");

constexpr float kUgokidaiDefaultRangeSquared = 168100.0f;
constexpr float kUgokidaiLandDrop = 10.0f;
constexpr uint16_t kUgokidaiNearFlag = 0x100;
// Collision radius of each kind's shape.
float UgokidaiRadius(int32_t kind);
// The settings a set entry gives, read from the placed object record.
UgokidaiWork UgokidaiSettings(const ObjectWork& placed);
// Height of a platform at a frame count.
float UgokidaiHeight(const UgokidaiWork& w, uint32_t frame);

// The object-list load function (the golem lists' row 45).
void ObjectUgokidai(Task* task);
void UgokidaiExec(Task* task);
void UgokidaiDisplay(Task* task);
UgokidaiWork* UgokidaiOf(Task* task);

// The data the platforms draw and collide with: per kind a mesh (node with a
// mesh model), per shape a land template, the ground shade (node with a chunk
// model) and the texture list. Taken from the data module unless the
// override is set.
struct UgokidaiLook {
    const VxObject* models[6];
    const VxObject* templates[3];
    const VxObject* shade;
    VxTexlist* texlist;
};
extern const UgokidaiLook* UgokidaiLookOverride;
